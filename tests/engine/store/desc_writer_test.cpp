// The description writer: golden files, read-write-read over every fixture, the canonical
// forms of the format, everything it writes reading back, and failed writes.
#include "engine/store/desc_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/editor_context.h"
#include "engine/store/package_table.h"
#include "platform/win/scratch_dir.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

// Sets the writer's clock for the test's duration.
class ClockScope {
 public:
  explicit ClockScope(DescClockFn clock) { DescWriterSetClock(clock); }
  // Runs even when an ASSERT leaves the test early, so a fixed time set by one test cannot stay in
  // force for the next.
  ~ClockScope() { DescWriterSetClock(nullptr); }
};

// Builds the node in two steps, first made from the data and then appended, and returns it so that
// it can serve as the next parent. A null parent is how NewRoot makes the root. An effect may be
// added without settings: it is then written as one with default settings, a lone MODE_FADE line.
FxNode* AddNode(FxTree* tree, FxNode* parent, std::uint8_t kind, const char* label, std::uint8_t flags = 0,
                const FxSettings* settings = nullptr) {
  // The braces clear the whole struct, so the texts not set here stay null. The writer treats a
  // null label differently from an empty one, which makes this matter.
  FxNodeData data{};
  data.texts[FX_LANG_ENG].label = label;
  data.kind = kind;
  data.flags = flags;
  data.settings = settings;
  FxNode* node = FxNodeNew(tree, &data);
  FxNodeAppend(tree, node, parent);
  return node;
}

FxNode* NewRoot(FxTree* tree) { return AddNode(tree, nullptr, FX_NODE_GROUP, "Root"); }

// The text after the head (from "ORV_SETTINGS").
std::string Body(const std::string& text) {
  // Without the marker the whole text is returned, so a failed write, which WriteText reports as
  // "<write failed>", shows up in the caller's comparison instead of turning into an empty string.
  const std::size_t at = text.find("ORV_SETTINGS\n");
  return at == std::string::npos ? text : text.substr(at);
}

// The text without its date line (the sixth).
std::string WithoutDate(const std::string& text) {
  std::size_t start = 0;
  // Each pass steps over one newline. After five passes start is at the first character of line
  // six, past the notice, the URL, the product line and the two blank lines between them.
  for (int line = 1; line < 6 && start != std::string::npos; ++line) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  // The newline at end stays in, so the date line becomes an empty line and the lines after it
  // keep their numbers.
  return text.substr(0, start) + text.substr(end);
}

// A layer's source in words: the entry's name, for a list the members too, since a list
// read again is a new list of the same name and members.
std::string SourceText(const FxLayer& layer) {
  CatalogueEntry* entry = CatalogueEntryFromId(layer.entry);
  std::string name = CatalogueEntryName(entry, 0);
  // The last '@' is the one that counts, since a list's own name may contain one: "x@y@3e9" is cut
  // to "x@y". An entry without members keeps its full name, whatever it contains.
  const std::size_t at = name.rfind('@');
  if (at == std::string::npos || CatalogueEntryKind(entry) != CATALOGUE_DIRECTORY || !entry->member_count) return name;
  name.resize(at);
  // Members count from 1, as index 0 is the entry's own name. A list "x@y" of two pictures gives
  // "x@y|1.png|2.png", so a changed order of members is seen as a difference too.
  for (std::uint32_t i = 1; i <= entry->member_count; ++i) name += std::string("|") + CatalogueEntryNameNoList(entry, i);
  return name;
}

// The settings as the format carries them: window flags are in no file, and entries compare
// by their sources.
void ExpectSameSettings(const FxSettings* a, const FxSettings* b) {
  // Works on copies, because the steps below clear entries and flags, and the trees being compared
  // must keep theirs.
  FxSettings x, y;
  FxSettingsCopy(&x, a);
  FxSettingsCopy(&y, b);
  FxLayer* layers[2][6];
  FxWindow* windows[2][5];
  int side = 0;
  for (FxSettings* s : {&x, &y}) {
    FxSources& src = *FxSettingsSources(s);
    FxOverlay& o = *FxSettingsOverlay(s);
    FxMixer& m = *FxSettingsMixer(s);
    // Both sides fill their arrays in the same order, so index i means the same layer in each. The
    // number in a failure message follows this order: layer 3 is overlay_msk, layer 5 the mixer's
    // texture.
    FxLayer* l[6] = {&src.source_a, &src.source_b, &o.overlay_gfx, &o.overlay_msk, &m.alpha_msk, &m.texture};
    FxWindow* w[5] = {&src.window_a, &src.window_b, &o.overlay_fade, &m.alpha_time, &FxSettingsDiffusor(s)->fade_time};
    std::copy(l, l + 6, layers[side]);
    std::copy(w, w + 5, windows[side]);
    ++side;
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(SourceText(*layers[0][i]), SourceText(*layers[1][i])) << "layer " << i;
    // Entry ids may differ between two reads of the same source. Once the names have been compared
    // the ids are cleared, so that the final comparison looks at the remaining fields alone.
    layers[0][i]->entry = layers[1][i]->entry = 0;
  }
  for (int i = 0; i < 5; ++i) windows[0][i]->flags = windows[1][i]->flags = 0;
  // Must come last: before the entries and window flags are cleared, settings that are the same in
  // the file could still compare unequal.
  EXPECT_TRUE(FxSettingsEqual(&x, &y));
}

// Equal trees: kinds, flags, texts and settings, node by node in order.
void ExpectSameTree(FxNode* a, FxNode* b) {
  // The kind is checked fatally because it decides below whether settings are compared. The ASSERT
  // leaves this call only; the callers further up the recursion go on with the next sibling.
  ASSERT_EQ(a->kind, b->kind);
  EXPECT_EQ(a->flags, b->flags);
  for (int slot = 0; slot < 4; ++slot) {
    // A missing label and an empty one are different things in the format: the empty one has a
    // line of its own, the missing one has none. Null and "" must therefore not match here.
    EXPECT_EQ(a->texts[slot].label == nullptr, b->texts[slot].label == nullptr);
    if (a->texts[slot].label && b->texts[slot].label) {
      EXPECT_STREQ(a->texts[slot].label, b->texts[slot].label);
    }
    // For comments null and "" count as the same. The writer leaves out an empty comment, and
    // gives a node without any text an empty one, so either form can come back as the other.
    const bool ca = a->texts[slot].comment && *a->texts[slot].comment;
    const bool cb = b->texts[slot].comment && *b->texts[slot].comment;
    EXPECT_EQ(ca, cb);
    if (ca && cb) {
      EXPECT_STREQ(a->texts[slot].comment, b->texts[slot].comment);
    }
  }
  if (a->kind == FX_NODE_EFFECT) ExpectSameSettings(a->settings, b->settings);
  FxNode* ca = FxNodeFirstChild(a);
  FxNode* cb = FxNodeFirstChild(b);
  for (; ca && cb; ca = FxNodeNextSibling(ca), cb = FxNodeNextSibling(cb)) ExpectSameTree(ca, cb);
  // The loop stops at the end of the shorter list of children. If one node has three children and
  // the other two, one pointer is still set here and the check fails.
  EXPECT_EQ(ca == nullptr, cb == nullptr);
}

// Every store file of the fixtures and of the sample store.
std::vector<std::string> StoreFiles() {
  std::vector<std::string> files;
  for (const std::string& dir : {FixtureDir(), SourceDir() + "/data/store"}) {
    // A folder that does not exist is skipped, since the directory iterator would throw on it.
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".dat") files.push_back(e.path().string());
  }
  return files;
}

TEST(DescWriter, GoldenFiles) {
  // The golden files are compared byte for byte, date line included, so the time has to be the
  // same on every run.
  ClockScope clock(FixedClock);
  const struct {
    const char* fixture;
    bool with_context;
  } cases[] = {{"rich", false}, {"packages", true}, {"hand_edited", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    CatalogueScope catalogue;
    // Made for every case, since its store is the tree that is read into. The context itself goes
    // to the reader and the writer only where the case asks for it.
    EditorContext* context = EditorContextCreate();
    ASSERT_EQ(DescReadFile(c.with_context ? context : nullptr, (FixtureDir() + "/" + c.fixture + ".dat").c_str(),
                           context->store),
              1);
    EXPECT_EQ(WriteText(context->store->root, c.with_context ? context : nullptr, c.with_context),
              ReadFileBytes(SourceDir() + "/tests/engine/store/golden/" + c.fixture + ".golden"));
    EditorContextFree(context);
  }
}

TEST(DescWriter, ReadWriteReadGivesTheSameTreeAndText) {
  const std::vector<std::string> files = StoreFiles();
  // The golden test alone uses three fixtures, so fewer files mean a wrong path. Without this
  // check an empty list would let the test pass with nothing tested.
  ASSERT_GE(files.size(), 3u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CatalogueScope catalogue;
    MessageCapture capture;
    EditorContext* context = EditorContextCreate();
    ASSERT_EQ(DescReadFile(context, file.c_str(), context->store), 1) << capture.last();
    const std::string first = WriteText(context->store->root, context, 1);
    EditorContext* again = EditorContextCreate();
    // The text is read into a second context, so nothing left from the first read can hide
    // something the writer lost.
    ASSERT_EQ(ReadText(first, again->store, again), 1) << capture.last();
    ExpectSameTree(context->store->root, again->store->root);
    // An unused package slot is null, which std::string cannot be built from. It is compared as an
    // empty string instead.
    for (int i = 0; i < kPackageSlots; ++i)
      EXPECT_EQ(std::string(PackageGet(context, i) ? PackageGet(context, i) : ""),
                std::string(PackageGet(again, i) ? PackageGet(again, i) : ""));
    const std::string second = WriteText(again->store->root, again, 1);
    // The clock is not fixed here, so the two writes may fall in different seconds and the date
    // line is taken out. Everything else must match to the byte, including spacing that the tree
    // comparison cannot see.
    EXPECT_EQ(WithoutDate(second), WithoutDate(first));
    // Whatever the file read looked like, it is saved with version 2 in its head.
    EXPECT_NE(first.find("VERSION = 2\n"), std::string::npos);
    EditorContextFree(again);
    EditorContextFree(context);
  }
}

TEST(DescWriter, HeadAndTheSmallestTrees) {
  ClockScope clock(FixedClock);
  TreeHolder t;
  FxNode* root = NewRoot(t.tree);
  // The root counts as a group in the head but has no block of its own, hence Groups=1 above an
  // empty body. The umlaut in the month is the single byte E4, not a UTF-8 pair.
  EXPECT_EQ(WriteText(root),
            "/* do not touch */\n\n/* URL: http://www.kelvane.example/orvalis */\n\n"
            "/* Orvalis Effekt-Engine 2.0 */\n/* Samstag 07-M\xE4r-2009 09:05:03 */\n\n\n"
            "VERSION = 2\n\n/* Groups=1 FXs=0 */\n\n\n\nORV_SETTINGS\n/* end */");

  FxNode* group = AddNode(t.tree, root, FX_NODE_GROUP, "(new group)");
  AddNode(t.tree, group, FX_NODE_EFFECT, "(new effect)", FX_NODE_ANCHOR);
  const std::string text = WriteText(root);
  // Two groups are the root and the new one.
  EXPECT_NE(text.find("/* Groups=2 FXs=1 */"), std::string::npos);
  EXPECT_EQ(Body(text),
            "ORV_SETTINGS\n"
            "\tDIR\n\t{\n\t\tENG_LABEL=\"(new group)\"\n"
            "\t\tITEM : ANCHOR\n\t\t{\n\t\t\tENG_LABEL=\"(new effect)\"\n"
            "\t\t\tFXSETTINGS\n\t\t\t{\n\t\t\t\tMODE_FADE\n\t\t\t}\n"
            "\t\t}\n\t}\n/* end */");

  // A node that is not a root is written itself, at the first level.
  EXPECT_EQ(Body(WriteText(group)).substr(0, 20), "ORV_SETTINGS\n\tDIR\n\t{");
  // Written from the group, the count covers that group and what is below it: the root above it is
  // gone, so Groups drops from 2 to 1 while FXs stays 1.
  EXPECT_NE(WriteText(group).find("/* Groups=1 FXs=1 */"), std::string::npos);
}

TEST(DescWriter, NodeHeadsAndStrings) {
  // The escape literal in the second case is split before the 3, because a hex escape takes in
  // every hex digit that follows and would otherwise read \x1b3 as one character.
  const struct {
    const char* what;
    const char* label;
    const char* comment;
    const char* expected;  // the label and comment lines
  } cases[] = {
      {"quote, backslash and TAB escaped, CR left out", "a\"b\\c\td\re", nullptr,
       "\t\tENG_LABEL=\"a\\\"b\\\\c\\tde\"\n"},
      {"LF, ESC and no-break space escaped", "1\n2\x1b" "3\xA0", "x",
       "\t\tENG_LABEL=\"1\\n2\\e3\\\xA0\"\n\t\tENG_COMMENT=\"x\"\n"},
      {"BEL, BS and FF left out: the reader has no escape for them", "\a1\b2\f3", nullptr, "\t\tENG_LABEL=\"123\"\n"},
      {"empty label written, empty comment not", "", "", "\t\tENG_LABEL=\"\"\n"},
      {"no label at all: an empty comment keeps the node readable", nullptr, nullptr, "\t\tENG_COMMENT=\"\"\n"},
      {"comment alone", nullptr, "only", "\t\tENG_COMMENT=\"only\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TreeHolder t;
    FxNode* root = NewRoot(t.tree);
    // Filled by hand because AddNode sets no comment, and the cases need null and empty comments
    // kept apart.
    FxNodeData data{};
    data.texts[FX_LANG_ENG] = {c.label, c.comment};
    data.kind = FX_NODE_GROUP;
    FxNodeAppend(t.tree, FxNodeNew(t.tree, &data), root);
    const std::string text = WriteText(root);
    EXPECT_EQ(Body(text), std::string("ORV_SETTINGS\n\tDIR\n\t{\n") + c.expected + "\t}\n/* end */");
    TreeHolder back;
    // Every form must also be readable, which matters most for the node without label and comment:
    // its empty comment line is there for the reader's sake.
    EXPECT_EQ(ReadText(text, back.tree), 1);
  }
}

// Shows the fixed order of the languages, with the label before the comment in each. A null string
// gives no line, so Italian has only its comment here and German only its label.
TEST(DescWriter, LanguageSlotsAndFlags) {
  TreeHolder t;
  FxNode* root = NewRoot(t.tree);
  FxNodeData data{};
  data.texts[FX_LANG_ENG] = {"e", "ec"};
  data.texts[FX_LANG_GER] = {"g", nullptr};
  data.texts[FX_LANG_ITA] = {nullptr, "ic"};
  data.texts[FX_LANG_FRA] = {"f", nullptr};
  // These texts have no keyword in the format and must leave no trace in the output.
  data.texts[FX_LANG_NONE] = {"no keyword", "none either"};
  data.kind = FX_NODE_GROUP;
  // ANCHOR and DELTA become words after the node's keyword. The view flag is not stored, so no
  // third word may appear.
  data.flags = FX_NODE_ANCHOR | FX_NODE_DELTA | FX_NODE_VIEW_FILLED;
  FxNodeAppend(t.tree, FxNodeNew(t.tree, &data), root);
  EXPECT_EQ(Body(WriteText(root)),
            "ORV_SETTINGS\n\tDIR : ANCHOR DELTA\n\t{\n\t\tENG_LABEL=\"e\"\n\t\tENG_COMMENT=\"ec\"\n"
            "\t\tGER_LABEL=\"g\"\n\t\tITA_COMMENT=\"ic\"\n\t\tFRA_LABEL=\"f\"\n\t}\n/* end */");
}

TEST(DescWriter, LongStringsAreCutWhereTheReaderStops) {
  TreeHolder t;
  FxNode* root = NewRoot(t.tree);
  const std::string long_label(1500, 'z');
  AddNode(t.tree, root, FX_NODE_GROUP, long_label.c_str());
  const std::string text = WriteText(root);
  TreeHolder back;
  ASSERT_EQ(ReadText(text, back.tree), 1);
  // Of the 1500 characters 1023 come back and the last 477 are lost. The read must still succeed,
  // so the cut may not damage the closing quote or what follows it.
  EXPECT_EQ(std::string(ChildAt(back.root(), {0})->texts[FX_LANG_ENG].label), long_label.substr(0, 1023));
}

// Settings of one effect as the writer puts them between "FXSETTINGS\n\t\t{\n" and its end.
std::string SettingsText(const FxSettings& s) {
  TreeHolder t;
  FxNode* root = NewRoot(t.tree);
  AddNode(t.tree, root, FX_NODE_EFFECT, "e", 0, &s);
  const std::string text = WriteText(root);
  const std::string open = "\t\tFXSETTINGS\n\t\t{\n";
  // The effect hangs directly below the root, so its settings block is indented by two tabs. As it
  // is the only node, the end marker below can include the closing lines of the whole file.
  const std::size_t from = text.find(open) + open.size();
  const std::size_t to = text.find("\t\t}\n\t}\n/* end */");
  TreeHolder back;
  // Every test that uses this helper thereby checks that its settings can be read as well. EXPECT
  // is used because an ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(ReadText(text, back.tree), 1);
  return text.substr(from, to - from);
}

TEST(DescWriter, DefaultsAreLeftOut) {
  FxSettings s;
  FxSettingsInit(&s);
  // The mode is written even when it is the default, so a settings block is never empty.
  EXPECT_EQ(SettingsText(s), "\t\t\tMODE_FADE\n");
  // Window flags are not part of the format.
  FxSettingsReverseMixerWindow(&s);
  EXPECT_EQ(SettingsText(s), "\t\t\tMODE_FADE\n");
}

TEST(DescWriter, KeyframeLines) {
  // A curve's values are type, start, end, oscillation and steaming. Each is left out at its
  // default: {1, 0, 200, 1, 128} leaves TYPE and END. In the linear case the 7 and 9 do not save
  // the curve, since type 1 from 0 to 255 is dropped as a whole.
  const struct {
    const char* what;
    void (*change)(FxKeyframe&);
    const char* expected;  // the keyframe's lines, or "" for no GEOMETRY block
  } cases[] = {
      {"one curve on the first line", [](FxKeyframe& k) { k.dynamic[DYNAMIC_MOVEH] = {1, 0, 200, 1, 128}; },
       "\t\t\t\t\t\tDYNAMIC_MOVEH { TYPE=1 END=200 }\n"},
      {"linear curve over the whole time is not written",
       [](FxKeyframe& k) { k.dynamic[DYNAMIC_MOVEH] = {1, 0, 255, 7, 9}; }, ""},
      {"plain values share the first line, curves and corners follow on lines of their own",
       [](FxKeyframe& k) {
         k.rotation = -5;
         // Only one of the pair is changed, yet both are written: TILES {2,1} shows the untouched
         // second value, 1.
         k.tiles_x = 2;
         // One field holds the bits for both kinds of flip, and the writer splits them into the
         // words FLIP and TILESFLIP.
         k.flip = FLIP_V | TILESFLIP_H;
         k.dynamic[DYNAMIC_SCALEV] = {7, 1, 254, 2, 3};
         k.vertex[VERTEX_DC] = {1, 2};
       },
       "\t\t\t\t\t\tROTATION=-5 TILES {2,1} FLIP = \"V\" TILESFLIP = \"H\" \n"
       "\t\t\t\t\t\tDYNAMIC_SCALEV { TYPE=7 START=1 END=254 OSCILLATION=2 STEAMING=3 }\n"
       "\t\t\t\t\t\tVERTEX_DC {1,2}\n"},
      {"flip bits the format does not carry", [](FxKeyframe& k) { k.flip = 0xF0; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s;
    FxSettingsInit(&s);
    // Only the start keyframe of the first source is touched, so the block around the expected
    // lines has a START and no END. Where nothing is expected, the GEOMETRY and SOURCE_A blocks
    // around it must be missing too.
    c.change(FxSettingsSources(&s)->source_a.start);
    const std::string expected =
        *c.expected ? std::string("\t\t\tSOURCE_A {\n\t\t\t\tGEOMETRY {\n\t\t\t\t\tSTART {\n") + c.expected +
                          "\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t\tMODE_FADE\n"
                    : "\t\t\tMODE_FADE\n";
    EXPECT_EQ(SettingsText(s), expected);
  }
}

TEST(DescWriter, LayersAndStages) {
  CatalogueScope catalogue;
  const struct {
    const char* what;
    void (*change)(FxSettings&);
    const char* expected;
  } cases[] = {
      {"overlay mask level only with its option bit",
       [](FxSettings& s) {
         FxOverlay& o = *FxSettingsOverlay(&s);
         o.overlay_msk.kind = LAYER_VIDEO_B;
         o.level = 77;
       },
       "\t\t\tMODE_FADE\n\t\t\tOVERLAY_MSK {\n\t\t\t\tIMAGE { VIDEO_B }\n\t\t\t}\n"},
      {"overlay mask level with its option bit",
       [](FxSettings& s) {
         FxOverlay& o = *FxSettingsOverlay(&s);
         o.overlay_msk.kind = LAYER_VIDEO_B;
         o.options = OVERLAY_OPTION_LEVEL;
         o.level = 77;
       },
       "\t\t\tMODE_FADE\n\t\t\tOVERLAY_MSK {\n\t\t\t\tIMAGE { VIDEO_B }\n\t\t\t\tLEVEL=77\n\t\t\t}\n"},
      {"no mask of NONE, whatever its option bit",
       [](FxSettings& s) {
         FxOverlay& o = *FxSettingsOverlay(&s);
         o.options = OVERLAY_OPTION_LEVEL;
         o.level = 77;
       },
       "\t\t\tMODE_FADE\n"},
      {"the alpha mask is not written under MODE_FADE",
       [](FxSettings& s) { FxSettingsMixer(&s)->alpha_msk.kind = LAYER_VIDEO_A; }, "\t\t\tMODE_FADE\n"},
      {"an unknown mode is an empty word, its colour and texture left out",
       [](FxSettings& s) {
         FxMixer& m = *FxSettingsMixer(&s);
         // No mode has this number, so the line holds its three tabs and no word. The level does
         // not depend on the mode and still follows as LEVEL=1.
         m.mode = 9;
         m.color = 0x10203040;
         m.texture.kind = LAYER_VIDEO_A;
         m.level = 1;
       },
       "\t\t\t\n\t\t\tLEVEL=1\n"},
      {"a layer of an unknown kind is written as NONE",
       [](FxSettings& s) { FxSettingsSources(&s)->source_a.kind = 2; },
       "\t\t\tSOURCE_A {\n\t\t\t\tIMAGE { NONE }\n\t\t\t}\n\t\t\tMODE_FADE\n"},
      {"play mode, loops and extras",
       [](FxSettings& s) {
         FxLayer& b = FxSettingsSources(&s)->source_b;
         b.kind = LAYER_FILE;
         b.entry = CatalogueEntryIdOf(CatalogueFile("D:\\gfx\\a b.png"));
         b.play_mode = PLAY_PINGPONG;
         b.loops = 2;
         // With both fill bits set only BACKGROUND_FILL_BLACK is written. The inverse bit is
         // clear, which shows up as the word NO_INVERSE once there is an EXTRAS block at all.
         b.extras = EXTRAS_BACKGROUND_FILL_WHITE | EXTRAS_BACKGROUND_FILL_BLACK;
       },
       "\t\t\tSOURCE_B {\n\t\t\t\tIMAGE { FILE=\"D:\\\\gfx\\\\a b.png\" PLAY_PINGPONG LOOPS=2 }\n"
       "\t\t\t\tEXTRAS { NO_INVERSE BACKGROUND_FILL_BLACK }\n\t\t\t}\n\t\t\tMODE_FADE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s;
    FxSettingsInit(&s);
    c.change(s);
    EXPECT_EQ(SettingsText(s), c.expected);
  }
}

// The format carries bytes 1 to 3 of the mixer's colour word; byte 0, which effect records
// may carry, no stage reads, and normalised settings hold it cleared, so that they still
// compare equal after a save and a reload.
TEST(DescWriter, NormalisedColourWordsReadBackEqual) {
  for (const std::uint16_t mode : {MODE_COLOR, MODE_AMCOLOR})
    for (const std::uint32_t color : {0x000000FFu, 0x12345678u, 0xFFFFFF01u, 0xFFFFFF00u}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", colour " << std::hex << color);
      FxSettings s;
      FxSettingsInit(&s);
      FxSettingsMixer(&s)->mode = mode;
      FxSettingsMixer(&s)->color = color;
      // Has to come before the node is made. 0x12345678 becomes 0x12345600 here; with the 78 left
      // in, the tree would hold a byte the file cannot carry and the comparison below would fail.
      FxSettingsNormalize(&s);
      EXPECT_EQ(FxSettingsMixer(&s)->color, color & 0xFFFFFF00u);
      TreeHolder t;
      FxNode* root = NewRoot(t.tree);
      AddNode(t.tree, root, FX_NODE_EFFECT, "e", 0, &s);
      TreeHolder back;
      ASSERT_EQ(ReadText(WriteText(root), back.tree), 1);
      const FxNode* read = FxNodeFirstChild(back.tree->root);
      ASSERT_NE(read, nullptr);
      ExpectSameSettings(read->settings, &s);
    }
}

// One settings block written on its own: at the outermost level, and read back the same from
// a file that holds nothing but an effect around it.
TEST(DescWriter, SettingsBlockReadsBackTheSame) {
  CatalogueScope catalogue;
  const struct {
    const char* what;
    void (*change)(FxSettings&);
  } cases[] = {
      {"defaults", [](FxSettings&) {}},
      {"sources with geometry, extra frames and a picture",
       [](FxSettings& s) {
         FxSources& src = *FxSettingsSources(&s);
         src.l0_moreframes = 12;
         src.source_a.start.rotation = -300;
         src.source_a.end.dynamic[DYNAMIC_MOVEV] = {2, 10, 240, 3, 64};
         // One corner value is too large for 16 bits and the other is negative, so a narrower or
         // unsigned type on the way would be noticed.
         src.source_a.end.vertex[VERTEX_DB] = {70000, -5};
         src.source_b.kind = LAYER_FILE;
         src.source_b.entry = CatalogueEntryIdOf(CatalogueFile("D:\\gfx\\star.png"));
         src.source_b.play_mode = PLAY_PONGPING;
         src.source_b.loops = 3;
         src.source_b.extras = EXTRAS_INVERSE;
       }},
      {"fade window and diffusor",
       [](FxSettings& s) {
         FxDiffusor& d = *FxSettingsDiffusor(&s);
         d.fade_time = {1000, 60000, 0};
         d.soft = 5;
         d.rotation = -7;
         d.borbottom = 300;
         d.preframes = 9;
       }},
      {"textured mixer with mask, window, level and softness",
       [](FxSettings& s) {
         FxMixer& m = *FxSettingsMixer(&s);
         m.mode = MODE_AMTEXTURE;
         m.alpha_msk.kind = LAYER_VIDEO_B;
         m.alpha_msk.start.tiles_x = 3;
         m.alpha_time = {5, 65000, 0};
         m.texture.kind = LAYER_VIDEO_A;
         m.level = 200;
         m.soft = -12;
       }},
      {"coloured mixer", [](FxSettings& s) {
         FxMixer& m = *FxSettingsMixer(&s);
         m.mode = MODE_COLOR;
         // The lowest byte is zero on purpose, as the format carries only the upper three and
         // anything else would not come back.
         m.color = 0x80402000;
       }},
      {"overlay with graphic, mask level, colour range, window and strength",
       [](FxSettings& s) {
         FxOverlay& o = *FxSettingsOverlay(&s);
         o.overlay_gfx.kind = LAYER_DIR;
         o.overlay_gfx.entry = CatalogueEntryIdOf(CatalogueDirectory("D:\\gfx\\frames"));
         o.overlay_gfx.loops = 2;
         o.overlay_gfx.end.flip = FLIP_H | TILESFLIP_V;
         o.overlay_msk.kind = LAYER_VIDEO_A;
         o.options = OVERLAY_OPTION_LEVEL | OVERLAY_OPTION_COLORRANGE;
         // Comes back only because the level option bit is set in the line above; without it the
         // writer leaves the level out.
         o.level = 99;
         o.overlay_fade = {100, 200, 0};
         o.overlay_fademax = 0x9000;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FxSettings s;
    FxSettingsInit(&s);
    c.change(s);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(DescWriteSettingsBlock(stream, &s), 1);
    // The buffer and its size are only reliable after the stream is flushed or closed, so the
    // close comes before the copy. The buffer then belongs to the caller, who frees it.
    std::fclose(stream);
    const std::string block(buffer, size);
    std::free(buffer);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // block begins with these two lines.
    EXPECT_EQ(block.rfind("FXSETTINGS\n{\n", 0), 0u) << block;
    EXPECT_EQ(block.substr(block.size() - 2), "}\n");
    // The same lines as inside a stored effect, two levels further in there.
    std::string nested;
    // Puts two tabs before each line, its newline included, which gives the indentation the block
    // has inside an effect below the root.
    for (std::size_t at = 0; at < block.size();) {
      const std::size_t end = block.find('\n', at) + 1;
      nested += "\t\t" + block.substr(at, end - at);
      at = end;
    }
    EXPECT_EQ(nested, "\t\tFXSETTINGS\n\t\t{\n" + SettingsText(s) + "\t\t}\n");

    TreeHolder back;
    // The block is put into an effect at the outermost level, with no head and no indentation,
    // neither of which the reader needs.
    ASSERT_EQ(ReadText("ORV_SETTINGS\nITEM\n{\nENG_LABEL=\"e\"\n" + block + "}\n", back.tree), 1) << block;
    const FxNode* read = FxNodeFirstChild(back.root());
    ASSERT_NE(read, nullptr);
    ExpectSameSettings(read->settings, &s);
  }
  FxSettings defaults;
  FxSettingsInit(&defaults);
  // A stream opened for reading refuses writes, so the function must notice the error and return
  // 0.
  std::FILE* read_only = std::fopen("/dev/null", "rb");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(DescWriteSettingsBlock(read_only, &defaults), 0);
  std::fclose(read_only);
}

TEST(DescWriter, ListsAndFoldersNamedWithAt) {
  ScratchDir scratch;
  scratch.MakeDir("pics@home");
  scratch.Write("pics@home/1.png", "x");
  CatalogueScope catalogue;
  TreeHolder t;
  // The two sources differ in form: DIR= names a folder, while DIR with a name and braces is an
  // explicit list. Both names contain an '@', which must not make the writer take the folder for a
  // list.
  ASSERT_EQ(ReadText(std::string("ORV_SETTINGS ITEM { ENG_LABEL=\"e\" FXSETTINGS { ") +
                         "SOURCE_A { IMAGE { DIR=\"T:\\\\pics@home\" } } " +
                         "SOURCE_B { IMAGE { DIR \"x@y\" { \"1.png\" \"2.png\" } } } } }",
                     t.tree),
            1);
  // An explicit list without members is written as the directory entry it is.
  FxMixer& mixer = *FxSettingsMixer(ChildAt(t.root(), {0})->settings);
  mixer.mode = MODE_TEXTURE;
  mixer.texture.kind = LAYER_DIR;
  // The name looks as if it ended in a list's suffix, but the entry has no members, so the name is
  // written whole.
  mixer.texture.entry = CatalogueEntryIdOf(CatalogueDirectory("nothing@here@3e9"));

  const std::string text = WriteText(t.root());
  EXPECT_NE(text.find("IMAGE { DIR=\"T:\\\\pics@home\" }"), std::string::npos) << text;
  EXPECT_NE(text.find("IMAGE { DIR \"x@y\" { \"1.png\" \"2.png\" }  }"), std::string::npos) << text;
  EXPECT_NE(text.find("IMAGE { DIR=\"nothing@here@3e9\" }"), std::string::npos) << text;
  TreeHolder back;
  EXPECT_EQ(ReadText(text, back.tree), 1);
  // A second round must give the same text. If the part after a list's '@' got into the file, the
  // name would grow with every save.
  EXPECT_EQ(WithoutDate(WriteText(back.root())), WithoutDate(text));
}

TEST(DescWriter, PackageStringsAreEscaped) {
  EditorContext* context = EditorContextCreate();
  PackageAddQuiet(context, "Odd \"name\\.4");
  PackageAddQuiet(context, "Plain.1");
  AddNode(context->store, nullptr, FX_NODE_GROUP, "Root");
  const std::string text = WriteText(context->store->root, context, 1);
  // The quote and the backslash get a backslash in front, as in labels, and the packages stand
  // ahead of the settings.
  EXPECT_NE(text.find("PACKAGES\n{\n\t\"Odd \\\"name\\\\.4\"\n\t\"Plain.1\"\n}\n\n\n\nORV_SETTINGS"),
            std::string::npos)
      << text;
  EditorContext* back = EditorContextCreate();
  ASSERT_EQ(ReadText(text, back->store, back), 1);
  EXPECT_STREQ(PackageGet(back, 0), "Odd \"name\\.4");
  // The version is the number after the last dot, and the escaped characters before it do not
  // disturb it.
  EXPECT_EQ(PackageVersion(back, 0), 4);
  EditorContextFree(back);
  EditorContextFree(context);
}

TEST(DescWriter, TreesDeeperThanTheReaderTakesAreNotWritten) {
  // Counts the groups below the root, each inside the one before. 31 levels are written and read
  // back; one more is refused by the writer, so no file comes about that could not be loaded.
  for (int levels : {31, 32}) {
    SCOPED_TRACE(levels);
    TreeHolder t;
    FxNode* node = NewRoot(t.tree);
    for (int i = 0; i < levels; ++i) node = AddNode(t.tree, node, FX_NODE_GROUP, "g");
    const std::string text = WriteText(t.root());
    if (levels == 31) {
      TreeHolder back;
      EXPECT_EQ(ReadText(text, back.tree), 1);
    } else {
      EXPECT_EQ(text, "<write failed>");
    }
  }
}

TEST(DescWriterFiles, WriteReplacesOnlyWhenComplete) {
  ScratchDir scratch;
  TreeHolder t;
  AddNode(t.tree, NewRoot(t.tree), FX_NODE_EFFECT, "e");
  scratch.Write("old.dat", "old contents");
  scratch.Write("blocker", "a file where a folder should be");

  // The target already exists with other contents, so success here means it was replaced as a
  // whole.
  EXPECT_EQ(DescWriteTree(nullptr, scratch.Win("old.dat").c_str(), t.root()), 1);
  EXPECT_EQ(WithoutDate(scratch.Read("old.dat")), WithoutDate(WriteText(t.root())));

  // The parent of this path is a plain file, so nothing can be created below it.
  EXPECT_EQ(DescWriteTree(nullptr, scratch.Win("blocker\\new.dat").c_str(), t.root()), 0);
  EXPECT_EQ(DescWriteTree(nullptr, scratch.Win("missing\\folder\\new.dat").c_str(), t.root()), 0);
  EXPECT_EQ(DescWriteTree(nullptr, "C:\\dev\\full", t.root()), 0);
  // A null tree is refused, and so is the tree without a root below. Neither may leave an x.dat
  // behind, which the listing at the end checks.
  EXPECT_EQ(DescWriteSettingsFile(nullptr, scratch.Win("x.dat").c_str(), nullptr), 0);
  TreeHolder empty;
  EXPECT_EQ(DescWriteSettingsFile(nullptr, scratch.Win("x.dat").c_str(), empty.tree), 0);
  // Nothing but the files made above is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(scratch.dir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The listing has to be sorted first, since a directory is iterated in no particular order. The
  // exact match also rules out leftover temporary files from the failed writes.
  EXPECT_EQ(names, (std::vector<std::string>{"blocker", "old.dat"}));
}

// A store of the longest name the file system allows is written beside its temporary file.
TEST(DescWriterFiles, TheLongestNameIsWritten) {
  ScratchDir scratch;
  TreeHolder t;
  AddNode(t.tree, NewRoot(t.tree), FX_NODE_EFFECT, "e");
  // 251 characters and the extension make 255, so a temporary name formed by adding to this one
  // would be too long to create.
  const std::string name = std::string(251, 's') + ".dat";
  ASSERT_EQ(DescWriteTree(nullptr, scratch.Win(name).c_str(), t.root()), 1);
  EXPECT_EQ(WithoutDate(scratch.Read(name)), WithoutDate(WriteText(t.root())));
  // One entry in the folder means the temporary file is gone after the write.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir()), fs::directory_iterator()), 1);
}

}  // namespace
