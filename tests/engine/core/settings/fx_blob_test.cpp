/*
 * Checks the binary form of an effect's settings against words written by hand, by decoding
 * hand-built blobs and by sending settings through both directions. A blob is a run of tagged
 * items, each closed by 0, and groups nest further items; strings are not padded, so the words
 * after them may be unaligned. Picture sources travel as names and become catalogue entries again,
 * which is why the fixture opens a catalogue and a pool before a test. Files and directories get
 * their old entry id back, but a decoded list is a new entry, and the round trips allow for that
 * before they compare.
 */
#include "engine/core/settings/fx_blob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/catalogue/catalogue.h"

namespace {

using Words = std::vector<std::uint32_t>;

// A blob written by hand: words, strings and raw bytes.
struct BlobBytes {
  // The methods append here and return the object, so a blob can be written as one chain of calls.
  // Nothing is checked or padded, which is what lets the tests build broken data.
  std::vector<std::uint8_t> bytes;

  BlobBytes& W(std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t w : words) Raw(&w, sizeof w);
    return *this;
  }
  BlobBytes& W(const Words& words) {
    for (std::uint32_t w : words) Raw(&w, sizeof w);
    return *this;
  }
  // A string piece: 2, n, the characters and a zero byte.
  BlobBytes& S(const std::string& text) {
    // The length counts the zero byte, so a name of one letter has n = 2. The next word starts
    // right behind the string, on whatever byte that is.
    W({2, static_cast<std::uint32_t>(text.size() + 1)});
    Raw(text.c_str(), text.size() + 1);
    return *this;
  }
  BlobBytes& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
};

// A rest of fewer than four bytes is dropped, so a comparison of words alone would miss trailing
// bytes. Behind a string whose size is not a multiple of 4 the words no longer line up with the
// items.
Words WordsOf(const std::vector<std::uint8_t>& bytes) {
  Words w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

FxSettings Defaults() {
  FxSettings s;
  FxSettingsInit(&s);
  return s;
}

// Starts from fresh defaults, so whatever the blob leaves out reads as its default. The decoder
// gets no pool, and the result is 1 for success and 0 for failure.
int Decode(const std::vector<std::uint8_t>& bytes, FxSettings* out) {
  FxSettingsInit(out);
  const FxBlobBuffer b{nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  return FxBlobDecode(out, &b);
}

CatalogueEntry* EntryOf(const FxLayer& layer) { return CatalogueEntryFromId(layer.entry); }

std::string EntryName(const FxLayer& layer) { return CatalogueEntryName(EntryOf(layer), 0); }

std::string Hex(unsigned long v) {
  // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
  // The 16 digits of a 64-bit value fit into the 20 characters.
  char text[20];
  return std::string(text, std::to_chars(text, text + sizeof text, v, 16).ptr);
}

// Every test runs on a catalogue of its own.
class BlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CatalogueInit(), 1);
    pool_ = PoolCreate(nullptr, 1024, 0);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    PoolDelete(pool_);
    CatalogueFree();
  }

  std::vector<std::uint8_t> Encode(const FxSettings& s) {
    FxBlobBuffer b{pool_, nullptr, 0};
    // EXPECT is used because ASSERT cannot leave a function that returns a value. The bytes are
    // then copied out, so the result does not depend on how long the pool lives.
    EXPECT_EQ(FxBlobEncode(&s, &b), 1);
    return std::vector<std::uint8_t>(b.data, b.data + b.length);
  }

  // A list as the decoder makes it: a directory entry named with an '@' suffix, and members.
  CatalogueEntryId List(const std::string& name, const std::vector<std::string>& members) {
    // The encoder drops the name from the '@' on, so this suffix does not reach a blob. The
    // decoder puts a hexadecimal number in its place.
    CatalogueEntry* list = CatalogueDirectory((name + "@(test)").c_str());
    for (const std::string& m : members) CatalogueEntryAppend(list, CatalogueFile(m.c_str()));
    return CatalogueEntryIdOf(list);
  }

  Pool* pool_ = nullptr;
};

// ---- The default effect ----------------------------------------------------------------------

// A layer at its defaults: IMAGE with kind, play mode and loops, GEOMETRY with two keyframes
// that hold only their six empty dynamic groups, and EXTRAS.
Words DefaultLayerWords(std::uint32_t tag, std::uint32_t kind) {
  const Words keyframe_members = {61, 0, 62, 0, 63, 0, 64, 0, 65, 0, 66, 0};
  // The first two words open the layer and its IMAGE group, the three triples hold kind, play mode
  // and loops, and the 0 at word 11 closes the group. 17 and 49 open GEOMETRY and the START
  // keyframe, which puts the first keyframe member at word 14.
  Words w = {tag, 16, 44, kind, 0, 45, 0, 0, 53, 0, 0, 0, 17, 49};
  w.insert(w.end(), keyframe_members.begin(), keyframe_members.end());
  // The 0 closes START and 50 opens the END keyframe.
  w.insert(w.end(), {0, 50});
  w.insert(w.end(), keyframe_members.begin(), keyframe_members.end());
  // Two zeros close END and GEOMETRY. EXTRAS, 51, holds the single member 52 with the value 0, and
  // the last three zeros end that member, the group and the layer.
  w.insert(w.end(), {0, 0, 51, 52, 0, 0, 0, 0});
  return w;
}

// Pins the format itself. If the encoder and the decoder changed a tag or an order together, a
// round trip would still pass, but this comparison would not.
TEST_F(BlobTest, TheDefaultEffectEncodesToTheGoldenWords) {
  Words golden;
  auto add = [&](const Words& w) { golden.insert(golden.end(), w.begin(), w.end()); };
  add(DefaultLayerWords(21, 3));
  add(DefaultLayerWords(22, 4));
  add({23, 0, 0});
  add(DefaultLayerWords(24, 0));
  add(DefaultLayerWords(25, 0));
  // A colour takes five words: the tag, the type word 4, the value and two zeros.
  add({26, 4, 0, 0, 0});
  // A window is a group with a start, 42, and an end, 43, each closed by its own 0; the last 0
  // closes the group. Unlike keyframe members, these are written even at their defaults.
  add({27, 42, 0, 0, 43, 65535, 0, 0});
  add({28, 0, 0, 29, 0, 0, 30, 3, 0});
  add({32, 42, 0, 0, 43, 65535, 0, 0});
  add({33, 0, 0, 34, 0, 0, 35, 0, 0, 36, 0, 0, 37, 0, 0, 38, 0, 0, 39, 0, 0, 55, 0, 0});
  add(DefaultLayerWords(40, 0));
  add(DefaultLayerWords(41, 0));
  add({54, 42, 0, 0, 43, 65535, 0, 0});
  // The default options write neither 71 nor 72, so the blob ends here.
  add({56, 0x8000, 0});

  const FxSettings defaults = Defaults();
  const std::vector<std::uint8_t> blob = Encode(defaults);
  ASSERT_EQ(blob.size(), golden.size() * 4);
  EXPECT_EQ(WordsOf(blob), golden);

  FxSettings back;
  ASSERT_EQ(Decode(blob, &back), 1);
  EXPECT_EQ(FxSettingsEqual(&back, &defaults), 1);
}

TEST_F(BlobTest, TheEmptyBlobDecodesToTheDefaults) {
  FxSettings s;
  FxSettingsInit(&s);
  const FxBlobBuffer empty{nullptr, nullptr, 0};
  ASSERT_EQ(FxBlobDecode(&s, &empty), 1);
  const FxSettings defaults = Defaults();
  // Compares raw bytes, so an empty blob has to leave the record exactly as the initialisation
  // made it.
  EXPECT_EQ(std::memcmp(&s, &defaults, sizeof s), 0);
}

// ---- Keyframes and dynamics -------------------------------------------------------------------

// The START keyframe of SOURCE_A comes first in every blob: its members begin at word 14 and
// end before the first dynamic group (61).
Words StartKeyframeMembers(const Words& blob) {
  Words members;
  // Word 14 holds only while SOURCE_A has no picture source, since that would be written before
  // GEOMETRY. The scan stops at the first word equal to 61, so the values used in the cases must
  // not be 61.
  for (std::size_t i = 14; i < blob.size() && blob[i] != 61; ++i) members.push_back(blob[i]);
  return members;
}

// The words of one dynamic group of SOURCE_A's START keyframe, without tag and closing 0.
Words DynamicGroupMembers(const Words& blob, std::uint32_t tag) {
  std::size_t i = 14;
  while (blob[i] != 61) ++i;
  // Members are triples of tag, value and 0, so a 0 in the place of a tag ends the group: from 61,
  // 69, 7, 0, 0 the result is 69, 7, 0. The tag asked for must be one of the six, 61 to 66, which
  // are written even when empty; with another the loop would run past the end.
  for (;;) {
    const std::uint32_t group = blob[i++];
    Words members;
    while (blob[i] != 0) {
      members.insert(members.end(), {blob[i], blob[i + 1], blob[i + 2]});
      i += 3;
    }
    ++i;
    if (group == tag) return members;
  }
}

TEST_F(BlobTest, KeyframeMembersAreWrittenOnlyWhenTheyDifferFromTheirDefaults) {
  constexpr std::int32_t kOne = FX_ONE;
  struct Case {
    const char* what;
    std::function<void(FxKeyframe&)> change;
    Words members;
  };
  // A pair is written whole as soon as one half differs: halving scale_x alone gives 47, 3, kOne /
  // 2, kOne, 0, 0. The vertices have defaults of their own. DC starts at (kOne, kOne), so setting
  // it to that writes nothing, while the same point would be a change for DA.
  const std::vector<Case> cases = {
      {"defaults", [](FxKeyframe&) {}, {}},
      {"rotation", [](FxKeyframe& k) { k.rotation = -70000; }, {46, static_cast<std::uint32_t>(-70000), 0}},
      {"scale x alone", [](FxKeyframe& k) { k.scale_x = kOne / 2; }, {47, 3, kOne / 2, kOne, 0, 0}},
      {"move", [](FxKeyframe& k) { k.move_y = -5; }, {48, 3, 0, static_cast<std::uint32_t>(-5), 0, 0}},
      {"border", [](FxKeyframe& k) { k.border_x = 99; }, {70, 3, 99, 0, 0, 0}},
      {"vertex DA", [](FxKeyframe& k) { k.vertex[VERTEX_DA] = {1, 2}; }, {57, 3, 1, 2, 0, 0}},
      {"vertex DB", [](FxKeyframe& k) { k.vertex[VERTEX_DB] = {kOne, 7}; }, {58, 3, kOne, 7, 0, 0}},
      {"vertex DC", [](FxKeyframe& k) { k.vertex[VERTEX_DC] = {kOne, kOne / 16}; }, {59, 3, kOne, kOne / 16, 0, 0}},
      {"vertex DC at its default", [](FxKeyframe& k) { k.vertex[VERTEX_DC] = {kOne, kOne}; }, {}},
      {"vertex DD", [](FxKeyframe& k) { k.vertex[VERTEX_DD] = {3, kOne}; }, {60, 3, 3, kOne, 0, 0}},
      {"tiles and every flip",
       [](FxKeyframe& k) {
         // The flip byte is split over two items: FLIP_H goes out as 75 with 1, and both tile
         // flips together as 76 with 3.
         k.tiles_x = 3;
         k.tiles_y = 2;
         k.flip = FLIP_H | TILESFLIP_H | TILESFLIP_V;
       },
       {73, 3, 0, 74, 2, 0, 75, 1, 0, 76, 3, 0}},
      {"vertical flip only", [](FxKeyframe& k) { k.flip = FLIP_V; }, {75, 2, 0}},
      {"all members in their order",
       [](FxKeyframe& k) {
         // The values 1 to 10 differ, so two members that changed places would be noticed. The
         // order is not that of the tag numbers: the border, 70, comes before the vertices, 57 to
         // 60.
         k.rotation = 1;
         k.scale_y = 2;
         k.move_x = 3;
         k.border_y = 4;
         k.vertex[VERTEX_DA].x = 5;
         k.vertex[VERTEX_DB].y = 6;
         k.vertex[VERTEX_DC].x = 7;
         k.vertex[VERTEX_DD].y = 8;
         k.tiles_x = 9;
         k.tiles_y = 10;
         k.flip = FLIP_V | TILESFLIP_V;
       },
       {46, 1, 0, 47, 3, kOne, 2, 0, 0, 48, 3, 3, 0, 0, 0, 70, 3, 0, 4, 0, 0, 57, 3, 5, 0, 0, 0,
        58, 3, kOne, 6, 0, 0, 59, 3, 7, kOne, 0, 0, 60, 3, 0, 8, 0, 0, 73, 9, 0, 74, 10, 0, 75, 2, 0,
        76, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s = Defaults();
    c.change(FxSettingsSources(&s)->source_a.start);
    const std::vector<std::uint8_t> blob = Encode(s);
    EXPECT_EQ(StartKeyframeMembers(WordsOf(blob)), c.members);
    FxSettings back;
    ASSERT_EQ(Decode(blob, &back), 1);
    EXPECT_EQ(FxSettingsEqual(&back, &s), 1);
  }
}

TEST_F(BlobTest, DynamicsTravelInTheirOwnGroupOrderWithOnlyTheirChangedMembers) {
  struct Case {
    const char* what;
    int index;            // in FxKeyframe::dynamic
    std::uint32_t group;  // its tag in the blob
    FxDynamic value;
    Words members;
  };
  // The five bytes of a dynamic travel as the members 69, 42, 43, 68 and 67, in this order, and
  // those at the defaults 0, 0, 255, 1 and 128 are left out. So 8, 0, 255, 3, 128 writes 69 with 8
  // and 68 with 3. An end of 200 has to stay 200; taken as a signed byte it would come out as -56.
  const std::vector<Case> cases = {
      {"rotation type", DYNAMIC_ROTATION, 61, {7, 0, 255, 1, 128}, {69, 7, 0}},
      {"move h start", DYNAMIC_MOVEH, 62, {0, 10, 255, 1, 128}, {42, 10, 0}},
      {"move v end 200, not sign-extended", DYNAMIC_MOVEV, 63, {0, 0, 200, 1, 128}, {43, 200, 0}},
      {"scale h swings", DYNAMIC_SCALEH, 64, {8, 0, 255, 3, 128}, {69, 8, 0, 68, 3, 0}},
      {"scale v rate", DYNAMIC_SCALEV, 65, {2, 0, 255, 1, 5}, {69, 2, 0, 67, 5, 0}},
      {"vertex, all members", DYNAMIC_VERTEXD, 66, {11, 1, 2, 3, 4}, {69, 11, 0, 42, 1, 0, 43, 2, 0, 68, 3, 0, 67, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s = Defaults();
    // The cases give the index in the record and the tag in the blob separately, so the test does
    // not assume that the two orders agree.
    FxSettingsSources(&s)->source_a.start.dynamic[c.index] = c.value;
    const std::vector<std::uint8_t> blob = Encode(s);
    const Words words = WordsOf(blob);
    // The other five groups must still be there but empty, which catches a change that lands in a
    // neighbouring group.
    for (std::uint32_t tag = 61; tag <= 66; ++tag)
      EXPECT_EQ(DynamicGroupMembers(words, tag), tag == c.group ? c.members : Words{}) << "group " << tag;
    FxSettings back;
    ASSERT_EQ(Decode(blob, &back), 1);
    EXPECT_EQ(FxSettingsEqual(&back, &s), 1);
  }
}

// ---- Values ------------------------------------------------------------------------------------

TEST_F(BlobTest, SignedValuesAreSignExtendedAndEveryValueIsTruncatedToItsField) {
  FxSettings s = Defaults();
  FxDiffusor& df = *FxSettingsDiffusor(&s);
  df.soft = 10;
  df.rotation = -300;
  FxMixer& mx = *FxSettingsMixer(&s);
  mx.mode = MODE_COLOR;
  mx.soft = -5;
  mx.color = 0xFFEEDD00u;
  const Words words = WordsOf(Encode(s));
  // Finds an item's words wherever they stand, so these checks do not depend on the order of the
  // items. It works on words because this blob contains no strings.
  auto holds = [&](const Words& item) { return std::search(words.begin(), words.end(), item.begin(), item.end()) != words.end(); };
  // -300 widened to 32 bits with its sign is 0xFFFFFED4. Without the sign the 16-bit field would
  // be written as 0x0000FED4. The -5 below becomes 0xFFFFFFFB in the same way.
  EXPECT_TRUE(holds({35, 0xFFFFFED4u, 0}));
  EXPECT_TRUE(holds({29, 0xFFFFFFFBu, 0}));
  EXPECT_TRUE(holds({26, 4, 0xFFEEDD00u, 0, 0}));

  // Values read back by their low bits whatever the high bits hold.
  struct Case {
    const char* what;
    Words blob;
    std::function<bool(FxSettings&)> check;
  };
  // A narrow field takes the low bits of its word: 0x0001FED4 leaves 0xFED4, again -300, and
  // 0x12345 becomes 0x2345. Of the flips, 0xFFFFFFF1 keeps its low two bits, 1, and 6 keeps 2,
  // which together give FLIP_H and TILESFLIP_V.
  const std::vector<Case> cases = {
      {"diffusor rotation", {33, 10, 0, 35, 0xFFFFFED4u, 0}, [](FxSettings& r) { return FxSettingsDiffusor(&r)->rotation == -300; }},
      {"diffusor rotation, high bits", {33, 10, 0, 35, 0x0001FED4u, 0}, [](FxSettings& r) { return FxSettingsDiffusor(&r)->rotation == -300; }},
      {"mixer soft", {30, 1, 0, 29, 0xFFFFFFFBu, 0}, [](FxSettings& r) { return FxSettingsMixer(&r)->soft == -5; }},
      {"mixer level u16", {30, 1, 0, 28, 0x12345u, 0}, [](FxSettings& r) { return FxSettingsMixer(&r)->level == 0x2345; }},
      {"mode u16", {30, 0x10009u, 0}, [](FxSettings& r) { return FxSettingsMixer(&r)->mode == 9; }},
      // Byte 0 of the colour is no colour: the decoded settings are normalised with it cleared.
      {"colour bytes 1 to 3", {30, 1, 0, 26, 4, 0xFFEEDD01u, 0, 0}, [](FxSettings& r) { return FxSettingsMixer(&r)->color == 0xFFEEDD00u; }},
      {"layer kind u8", {21, 16, 44, 0x104, 0, 0, 0}, [](FxSettings& r) { return FxSettingsSources(&r)->source_a.kind == LAYER_VIDEO_B; }},
      {"window times u16", {54, 42, 0x10005, 0, 43, 0x20006, 0, 0, 40, 16, 44, 3, 0, 0, 0, 41, 16, 44, 4, 0, 0, 0},
       [](FxSettings& r) { return FxSettingsOverlay(&r)->overlay_fade == FxWindow{5, 6, 0}; }},
      {"extras all 32 bits", {21, 51, 52, 0xDEADBEEF, 0, 0, 0},
       [](FxSettings& r) { return FxSettingsSources(&r)->source_a.extras == 0xDEADBEEFu; }},
      {"flips are ORed in, two bits each", {21, 17, 49, 73, 2, 0, 74, 2, 0, 75, 0xFFFFFFF1u, 0, 76, 6, 0, 0, 0, 0},
       [](FxSettings& r) { return FxSettingsSources(&r)->source_a.start.flip == (FLIP_H | TILESFLIP_V); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings r;
    ASSERT_EQ(Decode(BlobBytes().W(c.blob).bytes, &r), 1);
    EXPECT_TRUE(c.check(r));
  }
}

// ---- Overlay options -----------------------------------------------------------------------------

TEST_F(BlobTest, OverlayOptionItemsAreWrittenOnlyForTheirBits) {
  struct Case {
    std::uint32_t options;
    Words tail;  // what follows OVERLAY_FADEMAX
  };
  // The item for the colour range carries a 0 as its value, so its presence is what has to bring
  // the option bit back. When both bits are set, 71 comes before 72.
  const std::vector<Case> cases = {
      {0, {}},
      {OVERLAY_OPTION_COLORRANGE, {71, 0, 0}},
      {OVERLAY_OPTION_LEVEL, {72, 0x1234, 0}},
      {OVERLAY_OPTION_COLORRANGE | OVERLAY_OPTION_LEVEL, {71, 0, 0, 72, 0x1234, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    FxSettings s = Defaults();
    FxOverlay& ov = *FxSettingsOverlay(&s);
    ov.overlay_gfx.kind = LAYER_VIDEO_A;
    ov.overlay_msk.kind = LAYER_VIDEO_B;
    ov.options = c.options;
    ov.overlay_fademax = 0x7FFF;
    // Without its bit the level is not written and comes back as the default. It therefore has to
    // be the default from the start, or the comparison after decoding would fail.
    ov.level = (c.options & OVERLAY_OPTION_LEVEL) ? 0x1234 : OVERLAY_LEVEL_DEFAULT;
    const Words words = WordsOf(Encode(s));
    Words expected_end = {56, 0x7FFF, 0};
    expected_end.insert(expected_end.end(), c.tail.begin(), c.tail.end());
    // Ensures that the subtraction from the end below stays inside the vector. The tail is
    // compared up to the last word, so an additional item after it would fail too.
    ASSERT_GE(words.size(), expected_end.size());
    EXPECT_EQ(Words(words.end() - static_cast<long>(expected_end.size()), words.end()), expected_end);
    FxSettings back;
    ASSERT_EQ(Decode(BlobBytes().W(words).bytes, &back), 1);
    EXPECT_EQ(FxSettingsEqual(&back, &s), 1);
  }
}

// ---- Unknown tags and malformed data ----------------------------------------------------------

TEST_F(BlobTest, UnknownItemsAreSkippedAndDecodingGoesOn) {
  struct Case {
    const char* what;
    BlobBytes item;
  };
  // Behind an unknown tag the decoder walks typed pieces up to a 0. Types 1 and 4 carry one word,
  // 3 carries two, 2 a length and that many bytes, and other types nothing. The chain therefore
  // reads as 1 with 5, 3 with 1 and 2, the string, and 4 with 9. A 44 at the top level is read the
  // same way: a piece of type 1 holding 0, then the end.
  const std::vector<Case> cases = {
      {"pair piece", BlobBytes().W({99, 3, 10, 20, 0})},
      {"string piece, unaligned after it", BlobBytes().W({99}).S("abcd").W({0})},
      {"word piece", BlobBytes().W({99, 1, 7, 0})},
      {"colour piece", BlobBytes().W({99, 4, 0xFFFFFFFF, 0})},
      {"pieces without data", BlobBytes().W({99, 7, 8, 1000, 0})},
      {"a chain of pieces", BlobBytes().W({99, 1, 5, 3, 1, 2}).S("ab").W({4, 9, 0})},
      {"a member tag at the top level", BlobBytes().W({44, 1, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlobBytes blob = c.item;
    // A known item after the unknown one shows that the decoder resumed at the right byte. After
    // the string piece that byte is unaligned, since four characters and the zero byte make five.
    blob.W({30, 9, 0});
    FxSettings s;
    ASSERT_EQ(Decode(blob.bytes, &s), 1);
    EXPECT_EQ(FxSettingsMixer(&s)->mode, 9);
  }

  // Unknown members of groups are skipped alike, and the group goes on.
  FxSettings s;
  // The unknown members 99, 98, 97 and 96 stand in a window, an IMAGE group, a keyframe and a
  // dynamic group, in that order. 96 has no pieces at all, so its 0 follows at once. Each is
  // followed by a known member of the same group, and the checks below read those.
  ASSERT_EQ(Decode(BlobBytes()
                       .W({30, 0, 0})
                       .W({27, 99, 3, 1, 2, 0, 43, 100, 0, 0})
                       .W({21, 16, 98}).S("x").W({0, 44, 4, 0, 0, 0})
                       .W({22, 17, 49, 97, 1, 1, 0, 46, 5, 0, 61, 96, 0, 69, 6, 0, 0, 0, 0, 0})
                       .bytes,
                   &s),
            1);
  EXPECT_EQ(FxSettingsMixer(&s)->alpha_time.end_time, 100);
  EXPECT_EQ(FxSettingsSources(&s)->source_a.kind, LAYER_VIDEO_B);
  EXPECT_EQ(FxSettingsSources(&s)->source_b.start.rotation, 5);
  EXPECT_EQ(FxSettingsSources(&s)->source_b.start.dynamic[DYNAMIC_ROTATION].type, 6);
}

TEST_F(BlobTest, MalformedDataFailsToDecode) {
  struct Case {
    const char* what;
    BlobBytes blob;
  };
  // The cases break one rule at a time: a missing closing 0, a wrong type word, data cut short or
  // a length beyond the end. In the pair with a single 0, the tag 46 stands where the second one
  // belongs. The length 0xFFFFFFF0 is so large that adding it to an offset in 32 bits would wrap
  // around. Two bytes after a complete item are refused although they are zero.
  const std::vector<Case> cases = {
      {"value without its 0", BlobBytes().W({30, 1, 7})},
      {"value cut", BlobBytes().W({30, 1})},
      {"colour with a wrong type word", BlobBytes().W({26, 3, 5, 0, 0})},
      {"colour with a non-zero end", BlobBytes().W({26, 4, 5, 1, 0})},
      {"pair with a wrong type word", BlobBytes().W({21, 17, 49, 47, 4, 1, 1, 0, 0, 0, 0, 0})},
      {"pair with a single closing 0", BlobBytes().W({21, 17, 49, 47, 3, 1, 1, 0, 46, 5, 0, 0, 0, 0})},
      {"source with a wrong string type", BlobBytes().W({21, 16, 18, 1, 2, 0, 0, 0, 0, 0})},
      {"source string longer than the data", BlobBytes().W({21, 16, 18, 2, 100, 0})},
      {"source string without its zero byte", BlobBytes().W({21, 16, 18, 2, 3}).Raw("abc", 3).W({0, 0, 0})},
      {"source string of length 0", BlobBytes().W({21, 16, 18, 2, 0, 0, 0, 0})},
      {"source item without its 0", BlobBytes().W({21, 16, 18}).S("a.jpg").W({44, 1, 0, 0, 0})},
      {"group never closed", BlobBytes().W({27, 42, 1, 0})},
      {"a trailing part of a word", BlobBytes().W({30, 1, 0}).Raw("\0\0", 2)},
      {"unknown string piece beyond the data", BlobBytes().W({99, 2, 0xFFFFFFF0u, 0})},
      {"list member count beyond the data", BlobBytes().W({21, 16, 20}).S("l").W({5}).S("a.jpg").W({0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s;
    EXPECT_EQ(Decode(c.blob.bytes, &s), 0);
  }
}

// ---- Picture sources ---------------------------------------------------------------------------

TEST_F(BlobTest, SourcesBecomeCatalogueEntriesAgain) {
  FxSettings s = Defaults();
  FxSources& src = *FxSettingsSources(&s);
  src.source_a.kind = LAYER_FILE;
  // The names differ in kind as well as in text, and on decoding the item's tag, 18 for a file, 19
  // for a directory or 20 for a list, tells which sort of entry to make.
  src.source_a.entry = CatalogueEntryIdOf(CatalogueFile("T:\\pics\\a.jpg"));
  src.source_b.kind = LAYER_DIR;
  src.source_b.entry = CatalogueEntryIdOf(CatalogueDirectory("T:\\seq"));
  FxMixer& mx = *FxSettingsMixer(&s);
  mx.mode = MODE_PLAIN;
  mx.alpha_msk.kind = LAYER_DIR;
  mx.alpha_msk.entry = List("T:\\masks\\wipe", {"T:\\m\\1.png", "T:\\m\\2.png"});

  const std::vector<std::uint8_t> blob = Encode(s);
  // SOURCE_A's IMAGE group holds the file source after kind, play mode and loops.
  const std::vector<std::uint8_t> expected_a = BlobBytes().W({21, 16, 44, 1, 0, 45, 0, 0, 53, 0, 0, 18}).S("T:\\pics\\a.jpg").W({0, 0}).bytes;
  // Guards the comparison below, which reads as many bytes from the blob as the expected part has.
  ASSERT_GE(blob.size(), expected_a.size());
  EXPECT_TRUE(std::equal(expected_a.begin(), expected_a.end(), blob.begin()));
  // A list is its name without the suffix, the number of members and one string piece per member.
  // The search goes by bytes because the strings before it shift the words: the path of SOURCE_A
  // takes 14 bytes, which is no multiple of 4.
  const std::vector<std::uint8_t> list_item =
      BlobBytes().W({20}).S("T:\\masks\\wipe").W({2}).S("T:\\m\\1.png").S("T:\\m\\2.png").W({0}).bytes;
  EXPECT_NE(std::search(blob.begin(), blob.end(), list_item.begin(), list_item.end()), blob.end());

  FxSettings first;
  FxSettings second;
  ASSERT_EQ(Decode(blob, &first), 1);
  ASSERT_EQ(Decode(blob, &second), 1);
  for (const FxSettings* r : {&first, &second}) {
    // Files and directories are looked up by name, so both decodings arrive at the ids the
    // catalogue gave out before.
    EXPECT_EQ(FxSettingsSources(r)->source_a.entry, src.source_a.entry);
    EXPECT_EQ(FxSettingsSources(r)->source_b.entry, src.source_b.entry);
    EXPECT_EQ(FxSettingsSources(r)->source_b.kind, LAYER_DIR);
  }

  // Every decoded list is an entry of its own, named with the next suffix number.
  const FxLayer& l1 = FxSettingsMixer(&first)->alpha_msk;
  const FxLayer& l2 = FxSettingsMixer(&second)->alpha_msk;
  ASSERT_NE(l1.entry, l2.entry);
  const std::string n1 = EntryName(l1);
  const std::string n2 = EntryName(l2);
  const std::string base = "T:\\masks\\wipe@(";
  ASSERT_EQ(n1.rfind(base, 0), 0u) << n1;
  ASSERT_EQ(n2.rfind(base, 0), 0u) << n2;
  // Skips the name and the opening bracket and reads the number as hexadecimal; stoul stops at the
  // closing bracket. The second list must carry the next number, as it was decoded right after the
  // first.
  const unsigned long c1 = std::stoul(n1.substr(base.size()), nullptr, 16);
  const unsigned long c2 = std::stoul(n2.substr(base.size()), nullptr, 16);
  EXPECT_EQ(c2, c1 + 1);
  // The whole name is compared this time, so the number must be in lower case and without leading
  // zeros.
  EXPECT_EQ(n2, base + Hex(c2) + ")");
  for (const FxLayer* l : {&l1, &l2}) {
    // Frames of a list are its members, counted from 1.
    ASSERT_EQ(CatalogueFrameCount(EntryOf(*l)), 2u);
    EXPECT_STREQ(CatalogueEntryNameNoList(EntryOf(*l), 1), "T:\\m\\1.png");
    EXPECT_STREQ(CatalogueEntryNameNoList(EntryOf(*l), 2), "T:\\m\\2.png");
  }
  // Re-encoding writes the list's name without its suffix.
  EXPECT_EQ(Encode(second), blob);
}

TEST_F(BlobTest, ListNamesAreCutToLeaveRoomForTheirSuffix) {
  const std::string name(2040, 'n');
  FxSettings s;
  ASSERT_EQ(Decode(BlobBytes().W({21, 16, 20}).S(name).W({0, 0, 0, 0}).bytes, &s), 1);
  const std::string decoded = EntryName(FxSettingsSources(&s)->source_a);
  // A name holds at most 2047 characters, and 2036 of them leave 11 for the suffix: two for "@(",
  // up to eight hexadecimal digits and the closing bracket. Of the 2040 letters given here, four
  // are cut.
  ASSERT_EQ(decoded.rfind(std::string(2036, 'n') + "@(", 0), 0u);
  EXPECT_EQ(decoded.back(), ')');
  EXPECT_LE(decoded.size(), 2047u);
}

TEST_F(BlobTest, NamesLongerThanTheCatalogueTakesAreRefused) {
  // The limit does not count the zero byte, so the longer name differs from the accepted one by a
  // single character.
  const std::string fits(2047, 'a');
  const std::string too_long(2048, 'a');
  struct Case {
    const char* what;
    std::function<BlobBytes(const std::string&)> blob;
  };
  // The same name is put in the four places where a blob can hold one. A list name of 2047
  // characters is accepted as well, because it is cut to make room for the suffix.
  const std::vector<Case> cases = {
      {"file", [](const std::string& n) { return BlobBytes().W({21, 16, 18}).S(n).W({0, 0, 0}); }},
      {"directory", [](const std::string& n) { return BlobBytes().W({21, 16, 19}).S(n).W({0, 0, 0}); }},
      {"list", [](const std::string& n) { return BlobBytes().W({21, 16, 20}).S(n).W({0, 0, 0, 0}); }},
      {"list member", [](const std::string& n) { return BlobBytes().W({21, 16, 20}).S("l").W({1}).S(n).W({0, 0, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s;
    EXPECT_EQ(Decode(c.blob(fits).bytes, &s), 1);
    EXPECT_EQ(Decode(c.blob(too_long).bytes, &s), 0);
  }

  // A string that ends before its n bytes do is cut at its zero byte.
  FxSettings s;
  // The eight bytes are five characters, a zero byte and two more letters. It is enough that a
  // zero byte occurs within n, not that it comes last, and decoding goes on after all eight.
  ASSERT_EQ(Decode(BlobBytes().W({21, 16, 18, 2, 8}).Raw("a.jpg\0zz", 8).W({0, 0, 0}).bytes, &s), 1);
  EXPECT_EQ(EntryName(FxSettingsSources(&s)->source_a), "a.jpg");
}

TEST_F(BlobTest, SourcesFailWithoutACatalogue) {
  CatalogueFree();
  FxSettings s;
  EXPECT_EQ(Decode(BlobBytes().W({21, 16, 18}).S("a.jpg").W({0, 0, 0}).bytes, &s), 0);
  // A layer that names no picture needs no entry, so it decodes without a catalogue too.
  EXPECT_EQ(Decode(BlobBytes().W({21, 16, 44, 3, 0, 0, 0}).bytes, &s), 1);
  // Opened again so that TearDown has a catalogue to free.
  ASSERT_EQ(CatalogueInit(), 1);
}

TEST_F(BlobTest, ALayerWithoutAnEntryKeepsItsKindAndWritesNoSource) {
  FxSettings s = Defaults();
  FxSources& src = *FxSettingsSources(&s);
  src.source_a.kind = LAYER_FILE;
  src.source_b.kind = LAYER_DIR;
  src.source_b.entry = 0xFFFFFFF0u;  // an id no entry has
  const std::vector<std::uint8_t> blob = Encode(s);
  const Words words = WordsOf(blob);
  // The IMAGE group looks like that of a default layer apart from the kind: its closing 0 follows
  // directly after the loops, where a source item would otherwise stand.
  EXPECT_EQ(Words(words.begin(), words.begin() + 12), (Words{21, 16, 44, 1, 0, 45, 0, 0, 53, 0, 0, 0}));
  FxSettings back;
  ASSERT_EQ(Decode(blob, &back), 1);
  EXPECT_EQ(FxSettingsSources(&back)->source_a.kind, LAYER_FILE);
  EXPECT_EQ(FxSettingsSources(&back)->source_a.entry, 0u);
  EXPECT_EQ(FxSettingsSources(&back)->source_b.kind, LAYER_DIR);
  // The unknown id is not carried over. As no name was written for it, the layer comes back with
  // the entry 0.
  EXPECT_EQ(FxSettingsSources(&back)->source_b.entry, 0u);
}

// ---- Prefixes of a rich blob --------------------------------------------------------------------

TEST_F(BlobTest, EveryPrefixEndingInsideAnItemFailsAndItemBoundariesDecode) {
  FxSettings s = Defaults();
  FxSources& src = *FxSettingsSources(&s);
  src.source_a.kind = LAYER_FILE;
  src.source_a.entry = CatalogueEntryIdOf(CatalogueFile("T:\\pics\\odd name.tif"));
  // From here on members are moved away from their defaults, so that the blob contains signed
  // values, pairs, flips, dynamics, files, a directory and a list, and the cuts fall inside as
  // many forms as possible.
  src.source_a.start.rotation = -1234;
  src.source_a.start.vertex[VERTEX_DC] = {FX_ONE, FX_ONE / 16};
  src.source_a.start.tiles_x = 2;
  src.source_a.start.flip = FLIP_H | TILESFLIP_H;
  src.source_a.start.dynamic[DYNAMIC_MOVEV] = {9, 1, 200, 3, 7};
  src.source_a.end.move_x = 77;
  src.source_b.kind = LAYER_DIR;
  src.source_b.entry = CatalogueEntryIdOf(CatalogueDirectory("T:\\seq"));
  src.l0_moreframes = 4;
  FxMixer& mx = *FxSettingsMixer(&s);
  mx.mode = MODE_AMTEXTURE;
  mx.alpha_msk.kind = LAYER_DIR;
  mx.alpha_msk.entry = List("T:\\l", {"T:\\l\\a.png", "T:\\l\\bb.png", "T:\\l\\ccc.png"});
  mx.texture.kind = LAYER_FILE;
  mx.texture.entry = CatalogueEntryIdOf(CatalogueFile("T:\\tex.bmp"));
  mx.soft = -77;
  mx.level = 300;
  FxDiffusor& df = *FxSettingsDiffusor(&s);
  df.soft = 100;
  df.rotation = -3;
  df.borleft = 5;
  df.preframes = 20;
  FxOverlay& ov = *FxSettingsOverlay(&s);
  ov.overlay_gfx.kind = LAYER_FILE;
  ov.overlay_gfx.entry = CatalogueEntryIdOf(CatalogueFile("T:\\gfx.png"));
  ov.overlay_msk.kind = LAYER_VIDEO_A;
  ov.options = OVERLAY_OPTION_COLORRANGE | OVERLAY_OPTION_LEVEL;
  ov.level = 0x100;
  // Done before encoding because the decoder returns normalised settings, and the comparison at
  // the end would otherwise see differences that normalising makes.
  FxSettingsNormalize(&s);

  const std::vector<std::uint8_t> blob = Encode(s);
  // The 25 top-level tags in the order they are written, which is not numeric: 55 stands between
  // 39 and 40.
  const Words top_tags = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34,
                          35, 36, 37, 38, 39, 55, 40, 41, 54, 56, 71, 72};
  std::vector<std::size_t> decoded;
  for (std::size_t len = 0; len <= blob.size(); ++len) {
    FxSettings r;
    const std::vector<std::uint8_t> prefix(blob.begin(), blob.begin() + static_cast<long>(len));
    // Collects the lengths that decode. A cut within an item or a group has to fail, so each of
    // these lengths should be the offset at which the next top-level item starts.
    if (Decode(prefix, &r)) decoded.push_back(len);
  }
  // Prefixes decode only where a top-level item begins, and the whole blob.
  ASSERT_EQ(decoded.size(), top_tags.size() + 1);
  EXPECT_EQ(decoded.front(), 0u);
  EXPECT_EQ(decoded.back(), blob.size());
  for (std::size_t i = 0; i < top_tags.size(); ++i) {
    std::uint32_t tag;
    // Copied out because the strings before it can leave the tag on an unaligned address. The last
    // length is the end of the blob, where no tag stands, and the loop stops before it.
    std::memcpy(&tag, blob.data() + decoded[i], 4);
    EXPECT_EQ(tag, top_tags[i]) << "item " << i;
  }

  FxSettings back;
  ASSERT_EQ(Decode(blob, &back), 1);
  FxMixer& bmx = *FxSettingsMixer(&back);
  EXPECT_NE(bmx.alpha_msk.entry, mx.alpha_msk.entry);
  // The list was decoded into a new entry, so its id has to differ. Putting the old id back lets
  // the comparison cover the rest of the record.
  bmx.alpha_msk.entry = mx.alpha_msk.entry;
  EXPECT_EQ(FxSettingsEqual(&back, &s), 1);
}

// ---- Round trips -----------------------------------------------------------------------------------

class RandomSettings {
 public:
  // The three vectors must not be empty, since Layer draws an index modulo their size.
  RandomSettings(std::uint32_t seed, std::vector<CatalogueEntryId> files, std::vector<CatalogueEntryId> dirs,
                 std::vector<CatalogueEntryId> lists)
      : rng_(seed), files_(std::move(files)), dirs_(std::move(dirs)), lists_(std::move(lists)) {}

  // Goes through the record in a set order, and the order of the draws is part of the sequence:
  // adding or moving one changes the settings that follow from the same seed. The result is
  // normalised, as a decoded record is, so that the two can be compared.
  FxSettings Next() {
    FxSettings s = Defaults();
    FxSources& src = *FxSettingsSources(&s);
    Layer(src.source_a);
    Layer(src.source_b);
    src.l0_moreframes = Maybe16();
    FxOverlay& ov = *FxSettingsOverlay(&s);
    Layer(ov.overlay_gfx);
    Layer(ov.overlay_msk);
    Window(ov.overlay_fade);
    ov.options = Below(4);
    ov.overlay_fademax = Maybe16();
    ov.level = Maybe16();
    FxMixer& mx = *FxSettingsMixer(&s);
    Layer(mx.alpha_msk);
    Layer(mx.texture);
    Window(mx.alpha_time);
    mx.level = Maybe16();
    mx.soft = static_cast<std::int16_t>(Maybe16());
    mx.mode = static_cast<std::uint16_t>(Below(10));
    mx.color = Maybe32();
    FxDiffusor& df = *FxSettingsDiffusor(&s);
    Window(df.fade_time);
    df.soft = Maybe16();
    df.random = Maybe16();
    df.rotation = static_cast<std::int16_t>(Maybe16());
    df.borleft = Maybe16();
    df.borright = Maybe16();
    df.bortop = Maybe16();
    df.borbottom = Maybe16();
    df.preframes = Maybe16();
    FxSettingsNormalize(&s);
    return s;
  }

 private:
  // n must not be 0. The modulo makes small numbers slightly more likely, which does not matter
  // for these tests.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  bool Coin() { return rng_() & 1; }
  // Half of the values stay at 0 (mostly the default), so that omitted members are exercised.
  std::uint32_t Maybe32() { return Coin() ? 0 : static_cast<std::uint32_t>(rng_()); }
  // Cuts the drawn value to its low 16 bits, so a field can be 0 even when the coin chose a random
  // value.
  std::uint16_t Maybe16() { return static_cast<std::uint16_t>(Maybe32()); }
  std::uint8_t Maybe8() { return static_cast<std::uint8_t>(Maybe32()); }
  // Keeps the default half of the time. Unlike Maybe32 it works for members whose default is not
  // 0, such as the scales.
  std::int32_t Keep(std::int32_t def) { return Coin() ? def : static_cast<std::int32_t>(rng_()); }

  void Window(FxWindow& w) {
    w.start_time = Maybe16();
    w.end_time = Coin() ? FX_TIME_END : Maybe16();
  }

  void Keyframe(FxKeyframe& k) {
    k.rotation = Keep(0);
    k.scale_x = Keep(FX_ONE);
    k.scale_y = Keep(FX_ONE);
    k.move_x = Keep(0);
    k.move_y = Keep(0);
    for (FxPoint& v : k.vertex) {
      // The vertex itself supplies its default, which differs from one vertex to the next, so this
      // relies on Next starting from an initialised record.
      v.x = Keep(v.x);
      v.y = Keep(v.y);
    }
    k.border_x = Keep(0);
    k.border_y = Keep(0);
    k.flip = Maybe8() & 15;
    k.tiles_x = Coin() ? 1 : Maybe8();
    k.tiles_y = Coin() ? 1 : Maybe8();
    for (FxDynamic& d : k.dynamic) {
      // A skipped dynamic stays at its defaults and so gives an empty group.
      if (Coin()) continue;
      // Elements in braces are evaluated from left to right, so the five draws have a fixed order.
      // As function arguments they would not, and the sequence could change with the compiler.
      d = {static_cast<std::uint8_t>(Below(14)), Maybe8(), Maybe8(), Maybe8(), Maybe8()};
    }
  }

  void Layer(FxLayer& l) {
    static constexpr std::uint8_t kKinds[] = {LAYER_NONE, LAYER_FILE, LAYER_FILE, 2, LAYER_VIDEO_A,
                                              LAYER_VIDEO_B, LAYER_DIR, LAYER_DIR, LAYER_DIR, 9};
    // Kinds that stand several times in the table are drawn more often: of ten places LAYER_FILE
    // has two and LAYER_DIR three, since these are the ones that carry a source.
    l.kind = kKinds[Below(std::size(kKinds))];
    if (l.kind == LAYER_FILE) l.entry = files_[Below(static_cast<std::uint32_t>(files_.size()))];
    if (l.kind == LAYER_DIR) {
      // Directories and lists share the kind LAYER_DIR and differ by their entry alone, so both
      // must be drawn for it.
      const std::vector<CatalogueEntryId>& from = Coin() ? dirs_ : lists_;
      l.entry = from[Below(static_cast<std::uint32_t>(from.size()))];
    }
    l.play_mode = Maybe8();
    l.loops = Maybe8();
    l.extras = Maybe32();
    Keyframe(l.start);
    Keyframe(l.end);
  }

  std::mt19937 rng_;
  std::vector<CatalogueEntryId> files_;
  std::vector<CatalogueEntryId> dirs_;
  std::vector<CatalogueEntryId> lists_;
};

// A list decodes into a fresh entry: it matches the original when its name before the '@'
// and its members are the same.
bool SameList(CatalogueEntryId a, CatalogueEntryId b) {
  CatalogueEntry* ea = CatalogueEntryFromId(a);
  CatalogueEntry* eb = CatalogueEntryFromId(b);
  const std::string na = CatalogueEntryName(ea, 0);
  const std::string nb = CatalogueEntryName(eb, 0);
  // A name without an '@' is compared whole, as find then returns npos and substr takes
  // everything.
  if (na.substr(0, na.find('@')) != nb.substr(0, nb.find('@'))) return false;
  // The counts have to agree before the members are compared, otherwise a list that is the
  // beginning of the other would pass. The order of the members matters.
  const std::uint32_t count = CatalogueFrameCount(ea);
  if (CatalogueFrameCount(eb) != count) return false;
  for (std::uint32_t i = 1; i <= count; ++i)
    if (std::string(CatalogueEntryNameNoList(ea, i)) != CatalogueEntryNameNoList(eb, i)) return false;
  return true;
}

TEST_F(BlobTest, RandomNormalisedSettingsSurviveARoundTrip) {
  std::vector<CatalogueEntryId> files;
  std::vector<CatalogueEntryId> dirs;
  std::vector<CatalogueEntryId> lists;
  for (int i = 0; i < 12; ++i) {
    files.push_back(CatalogueEntryIdOf(CatalogueFile(("T:\\pics\\f" + std::to_string(i) + ".jpg").c_str())));
    dirs.push_back(CatalogueEntryIdOf(CatalogueDirectory(("T:\\seq" + std::to_string(i)).c_str())));
  }
  // An empty list is written with the count 0 and must come back as a list without members.
  lists.push_back(List("T:\\lists\\none", {}));
  lists.push_back(List("T:\\lists\\one", {"T:\\pics\\f1.jpg"}));
  // One member stands twice, which must be kept and not merged into one.
  lists.push_back(List("T:\\lists\\three", {"T:\\pics\\f2.jpg", "T:\\other\\x.png", "T:\\pics\\f2.jpg"}));
  // Bytes above 127 have to pass through unchanged. The literal is split after \xFC because the b
  // and e that follow are hexadecimal digits and would be read as part of the escape.
  lists.push_back(List("\xC4rger \xFC" "ber", {"T:\\pics\\\xE9t\xE9.png"}));

  // The seed is fixed, so a failing round can be repeated; the trace below names its number.
  RandomSettings gen(20240611u, files, dirs, lists);
  for (int n = 0; n < 10000; ++n) {
    SCOPED_TRACE(n);
    FxSettings s = gen.Next();
    const std::vector<std::uint8_t> blob = Encode(s);
    FxSettings back;
    ASSERT_EQ(Decode(blob, &back), 1);
    // The decoded settings encode to the same bytes, lists included.
    ASSERT_EQ(Encode(back), blob);
    const std::pair<FxLayer*, const FxLayer*> layers[] = {
        {&FxSettingsSources(&back)->source_a, &FxSettingsSources(&s)->source_a},
        {&FxSettingsSources(&back)->source_b, &FxSettingsSources(&s)->source_b},
        {&FxSettingsOverlay(&back)->overlay_gfx, &FxSettingsOverlay(&s)->overlay_gfx},
        {&FxSettingsOverlay(&back)->overlay_msk, &FxSettingsOverlay(&s)->overlay_msk},
        {&FxSettingsMixer(&back)->alpha_msk, &FxSettingsMixer(&s)->alpha_msk},
        {&FxSettingsMixer(&back)->texture, &FxSettingsMixer(&s)->texture},
    };
    for (const auto& [decoded, original] : layers) {
      // The id is replaced only after name and members have been found equal. A list that was
      // decoded wrongly keeps its new id and fails the comparison below.
      if (decoded->entry != original->entry && SameList(decoded->entry, original->entry))
        decoded->entry = original->entry;
    }
    ASSERT_EQ(FxSettingsEqual(&back, &s), 1);
  }
}

// ---- Buffer growth and memory --------------------------------------------------------------------

TEST_F(BlobTest, LargeBlobsGrowTheBuffer) {
  std::vector<std::string> members;
  // Forty names of 304 or 305 characters, each with two words and a zero byte around it, make
  // 12550 bytes, which is already more than the 3 * 4096 expected. The letter repeats after 26
  // names, but the number at the end keeps them distinct.
  for (int i = 0; i < 40; ++i) members.push_back("T:\\" + std::string(300, char('a' + i % 26)) + std::to_string(i));
  FxSettings s = Defaults();
  FxSources& src = *FxSettingsSources(&s);
  src.source_a.kind = LAYER_DIR;
  src.source_a.entry = List("T:\\big", members);
  src.source_b.kind = LAYER_FILE;
  // Three characters and 2044 more make 2047, the longest name the catalogue takes. The check
  // after it makes sure that an entry really came of it.
  src.source_b.entry = CatalogueEntryIdOf(CatalogueFile(("T:\\" + std::string(2044, 'z')).c_str()));
  ASSERT_NE(src.source_b.entry, 0u);

  const std::vector<std::uint8_t> blob = Encode(s);
  EXPECT_GT(blob.size(), 3u * 4096);
  FxSettings back;
  ASSERT_EQ(Decode(blob, &back), 1);
  EXPECT_EQ(Encode(back), blob);
  EXPECT_EQ(FxSettingsSources(&back)->source_b.entry, src.source_b.entry);
  EXPECT_EQ(CatalogueFrameCount(EntryOf(FxSettingsSources(&back)->source_a)), 40u);
}

// Puddle allocation that succeeds a given number of times.
int g_puddles_left = 0;
Puddle* LimitedPuddleAlloc(Pool* pool, std::uint32_t size) {
  if (g_puddles_left <= 0) return nullptr;
  --g_puddles_left;
  return PuddleAlloc(pool, size);
}

TEST_F(BlobTest, RunningOutOfMemoryWhileEncodingFailsAndLeavesTheDescriptor) {
  FxSettings s = Defaults();
  FxSources& src = *FxSettingsSources(&s);
  src.source_a.kind = LAYER_DIR;
  // The same member thirty times: 503 characters, the zero byte and two words are 512 bytes each,
  // so the list alone needs 15360 bytes.
  src.source_a.entry = List("T:\\big", std::vector<std::string>(30, "T:\\" + std::string(500, 'q')));

  // With 0 the first allocation through the hook fails; with 1 and 2 the encoder gets started and
  // runs out while the blob is growing.
  for (int puddles : {0, 1, 2}) {
    SCOPED_TRACE(puddles);
    Pool* pool = PoolCreate(nullptr, 1024, 0);
    // The hook is put in after the pool has been created, so what PoolCreate itself allocates is
    // not counted.
    pool->puddle_alloc = LimitedPuddleAlloc;
    g_puddles_left = puddles;
    // Its address and the odd length serve as marks. Both must still be in the descriptor after
    // the failure, so a caller does not end up with a pointer to half a blob.
    const std::uint8_t marker = 0;
    FxBlobBuffer b{pool, &marker, 12345};
    EXPECT_EQ(FxBlobEncode(&s, &b), 0);
    EXPECT_EQ(b.data, &marker);
    EXPECT_EQ(b.length, 12345u);
    PoolDelete(pool);
  }

  // Encoding needs a pool for its result and reports failure without one, whereas decoding works
  // with a null pool.
  FxBlobBuffer no_pool{nullptr, nullptr, 0};
  EXPECT_EQ(FxBlobEncode(&s, &no_pool), 0);
}

}  // namespace
