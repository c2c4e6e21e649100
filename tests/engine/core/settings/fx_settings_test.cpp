/*
 * Runs the settings functions on small hand-built inputs and compares the results mostly byte by
 * byte, so reserved bytes and header offsets count as much as named fields. Helpers build two
 * starting points: a block of defaults, and a marked block whose merge parts differ from them.
 * Normalisation tests take a default or marked block, alter it, write down the expected block
 * before the call, then compare. Merge tests apply a source or an edit to a marked or default
 * target, so a part copied by mistake, or left behind, shows up as a differing byte. Most tests
 * are tables of cases, with the case name or number traced into the failure message.
 */
#include "engine/core/settings/fx_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

// Index of the first byte at which two blocks differ, -1 when they are equal.
template <class T>
long FirstDiff(const T& a, const T& b) {
  // Reading through unsigned char sees the whole object representation, reserved arrays and
  // padding included, which a comparison field by field would skip. T has to be a plain block of
  // bytes for this to mean anything.
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  // The result is an offset, so a difference in the very first byte gives 0. That is why equality
  // is reported as -1, and why callers compare with -1 instead of testing for zero.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    if (pa[i] != pb[i]) return static_cast<long>(i);
  return -1;
}

// A settings block in memory full of stale bytes.
struct DirtyBlock {
  // A plain unsigned char array has alignment 1, so alignas is needed before an FxSettings may be
  // placed in it.
  alignas(FxSettings) unsigned char raw[sizeof(FxSettings)];
  // Points into raw of this same object. A copied DirtyBlock would still point at the block of the
  // one it was copied from, so the tests keep it as a local and never copy it.
  FxSettings* s;
  // The order matters: the placement new creates the object first, and the fill comes afterwards,
  // so whatever the constructor wrote is overwritten as well. Until an init or a copy has run,
  // each field reads as 0xAB bytes, the header offsets included, and the accessors must not be
  // used.
  DirtyBlock() : s(new (raw) FxSettings) { std::memset(raw, 0xAB, sizeof(raw)); }
};

FxSettings Defaults() {
  FxSettings s;
  // The local starts out indeterminate, so the result rests on the init call writing the entire
  // block. Returning by value is fine because the sub-records are found by offsets relative to the
  // block, not by absolute addresses.
  FxSettingsInit(&s);
  return s;
}

FxLayer DefaultLayer(std::uint8_t kind) {
  FxLayer l;
  // Zeroing first gives the fields not set below, such as loops, entry, extras and reserved, a
  // known value. Without it the byte comparisons of layers would depend on stack contents.
  std::memset(&l, 0, sizeof(l));
  l.kind = kind;
  FxKeyframeSetDefaults(&l.start);
  FxKeyframeSetDefaults(&l.end);
  return l;
}

// A layer that differs from every default in its source part and in its geometry.
void MarkLayer(FxLayer* l, int seed) {
  // The first five assignments touch the source half of the layer, the last three its geometry
  // half, matching CopySource and CopyGeometry. The seed keeps layers apart, so a copy from the
  // wrong layer is noticed: seed 3 gives loops 43, entry 1003, rotation 5003 and move_x -303.
  // Loops is stored in one byte, so a seed above 215 would wrap.
  l->kind = LAYER_DIR;
  l->play_mode = PLAY_PONGPING;
  l->loops = static_cast<std::uint8_t>(40 + seed);
  l->entry = static_cast<CatalogueEntryId>(1000 + seed);
  l->extras = EXTRAS_BACKGROUND_FILL_BLACK;
  l->start.rotation = 5000 + seed;
  l->end.move_x = -300 - seed;
  l->reserved[0] = 0x5A;
}

// Settings in which every merge part differs from the defaults.
FxSettings Marked() {
  // Starting from the defaults leaves the stage flags, the reserved words and the overlay options
  // at their default values. Tests that expect an option bit to arrive in a marked target depend
  // on that.
  FxSettings s = Defaults();
  // The accessors return pointers into s, so writing through these references edits the block that
  // is returned.
  FxSources& src = *FxSettingsSources(&s);
  MarkLayer(&src.source_a, 1);
  MarkLayer(&src.source_b, 2);
  src.window_a = {1000, 2000, 1};
  src.window_b = {1100, 2100, 1};
  src.l0_moreframes = 33;
  FxOverlay& ov = *FxSettingsOverlay(&s);
  MarkLayer(&ov.overlay_gfx, 3);
  MarkLayer(&ov.overlay_msk, 4);
  ov.overlay_fade = {3000, 4000, 1};
  ov.overlay_fademax = 0x1234;
  ov.level = 0x4321;
  FxDiffusor& df = *FxSettingsDiffusor(&s);
  df.fade_time = {500, 600, 1};
  df.soft = 900;
  df.random = 901;
  df.rotation = -902;
  df.borleft = 903;
  df.borright = 904;
  df.bortop = 905;
  df.borbottom = 906;
  df.preframes = 907;
  FxMixer& mx = *FxSettingsMixer(&s);
  MarkLayer(&mx.alpha_msk, 5);
  mx.alpha_time = {700, 800, 1};
  mx.level = 0x111;
  mx.soft = -0x222;
  mx.mode = MODE_AMCOLOR;
  // The low byte is deliberately not zero: normalisation clears it, turning 0x00ABCDEF into
  // 0x00ABCD00, so a marked block is not yet in normalised form.
  mx.color = 0x00ABCDEF;
  MarkLayer(&mx.texture, 6);
  return s;
}

void CopyGeometry(FxLayer& dst, const FxLayer& src) {
  // The merges treat a layer as two halves that travel whole. This one holds both keyframes and
  // also the reserved bytes, so a change in reserved alone moves the keyframes too.
  dst.start = src.start;
  dst.end = src.end;
  std::memcpy(dst.reserved, src.reserved, sizeof(dst.reserved));
}

void CopySource(FxLayer& dst, const FxLayer& src) {
  // The other half of a layer. Together with CopyGeometry it has to cover what a merge may copy; a
  // field added to FxLayer belongs in exactly one of the two, or the expected blocks in the merge
  // tests go wrong.
  dst.kind = src.kind;
  dst.play_mode = src.play_mode;
  dst.loops = src.loops;
  dst.entry = src.entry;
  dst.extras = src.extras;
}

// ---- The record ----------------------------------------------------------------------------

TEST(FxSettingsRecord, InitOverStaleMemoryGivesTheDefaults) {
  DirtyBlock dirty;
  FxSettingsInit(dirty.s);
  FxSettings clean;
  // SetDefaults is run on zeroed memory here, while Init runs on 0xAB bytes. Equal results show
  // that Init also clears the bytes to which SetDefaults gives no value, such as reserved space.
  std::memset(&clean, 0, sizeof(clean));
  FxSettingsSetDefaults(&clean);
  EXPECT_EQ(FirstDiff(*dirty.s, clean), -1);

  const FxSettings& s = clean;
  // The head resolves into the block, sub-records in layout order.
  const auto* base = reinterpret_cast<const unsigned char*>(&s);
  // The order checked is sources, overlay, mixer, diffusor, which differs from the order in which
  // the tests usually name them.
  const auto* src = reinterpret_cast<const unsigned char*>(FxSettingsSources(&s));
  const auto* ov = reinterpret_cast<const unsigned char*>(FxSettingsOverlay(&s));
  const auto* mx = reinterpret_cast<const unsigned char*>(FxSettingsMixer(&s));
  const auto* df = reinterpret_cast<const unsigned char*>(FxSettingsDiffusor(&s));
  EXPECT_TRUE(base < src && src < ov && ov < mx && mx < df);
  // The last sub-record ends exactly where the block ends, so there is no tail padding and nothing
  // may be appended after the diffusor without changing this check.
  EXPECT_EQ(df + sizeof(FxDiffusor), base + sizeof(FxSettings));

  EXPECT_EQ(FxSettingsSources(&s)->flags, FX_STAGE_ON);
  EXPECT_EQ(FxSettingsOverlay(&s)->flags, FX_STAGE_ON);
  EXPECT_EQ(FxSettingsMixer(&s)->flags, FX_STAGE_ON);
  EXPECT_EQ(FxSettingsDiffusor(&s)->flags, FX_STAGE_ON);
  EXPECT_EQ(FxSettingsSources(&s)->source_a.kind, LAYER_VIDEO_A);
  EXPECT_EQ(FxSettingsSources(&s)->source_b.kind, LAYER_VIDEO_B);
  EXPECT_EQ(FxSettingsMixer(&s)->mode, MODE_FADE);
  EXPECT_EQ(FxSettingsOverlay(&s)->overlay_fademax, 0x8000);
  EXPECT_EQ(FxSettingsOverlay(&s)->level, 0x7FFF);
  // The default window spans the whole 16-bit range, 0 to 65535, with no flag set. The same value
  // is expected in all five windows of the block.
  const FxWindow full = {0, 65535, 0};
  for (const FxWindow* w : {&FxSettingsSources(&s)->window_a, &FxSettingsSources(&s)->window_b,
                            &FxSettingsOverlay(&s)->overlay_fade, &FxSettingsMixer(&s)->alpha_time,
                            &FxSettingsDiffusor(&s)->fade_time})
    EXPECT_TRUE(*w == full);

  // The end keyframe of the texture is checked as a sample, since it sits deep inside the last
  // layer of the mixer. Its corners span a square of 65536 units, the same number as the unscaled
  // factor.
  const FxKeyframe& k = FxSettingsMixer(&s)->texture.end;
  EXPECT_EQ(k.scale_x, 65536);
  EXPECT_EQ(k.scale_y, 65536);
  EXPECT_TRUE(k.vertex[VERTEX_DB] == (FxPoint{65536, 0}));
  EXPECT_TRUE(k.vertex[VERTEX_DC] == (FxPoint{65536, 65536}));
  EXPECT_TRUE(k.vertex[VERTEX_DD] == (FxPoint{0, 65536}));
  EXPECT_EQ(k.tiles_x, 1);
  EXPECT_EQ(k.tiles_y, 1);
  for (const FxDynamic& d : k.dynamic) EXPECT_TRUE(d == (FxDynamic{0, 0, 255, 1, 128}));
}

TEST(FxSettingsRecord, InitThenNormalizeLeavesTheBytes) {
  // The defaults must be a fixed point of normalisation. If they were not, resetting an unused
  // part to its default would produce a value that the next pass changes again.
  FxSettings s = Defaults();
  const FxSettings before = s;
  FxSettingsNormalize(&s);
  EXPECT_EQ(FirstDiff(s, before), -1);
}

TEST(FxSettingsRecord, CopyAtAnotherAddressIsEqualBytewise) {
  const FxSettings source = Marked();
  // Taken before the copy so that the end of the test can prove that edits to the target do not
  // reach the source.
  const FxSettings snapshot = source;
  DirtyBlock target;
  FxSettingsCopy(target.s, &source);
  EXPECT_EQ(FirstDiff(*target.s, source), -1);  // head included
  EXPECT_EQ(FxSettingsEqual(target.s, &source), 1);
  // Compares with an address inside target.raw, so an accessor that still resolved into the source
  // block would be caught even though the contents are equal.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(FxSettingsMixer(target.s)),
            target.raw + offsetof(FxSettings, mixer_data));

  // XOR guarantees a change whatever the old value was: 0x00ABCDEF becomes 0x00AACDEF. With the
  // rotation step from 5001 to 5002 below, exactly two sub-records differ, which gives the two
  // bits expected from the diff.
  FxSettingsMixer(target.s)->color ^= 0x00010000;
  FxSettingsSources(target.s)->source_a.start.rotation += 1;
  EXPECT_EQ(FirstDiff(source, snapshot), -1);
  EXPECT_EQ(FxSettingsDiff(target.s, &source), FX_DIFF_MIXER | FX_DIFF_SOURCES);
}

TEST(FxSettingsRecord, RawCopyResolvesIntoItselfAndFixPointersRepairsAHead) {
  const FxSettings source = Marked();
  DirtyBlock copy;
  // A bare memcpy brings the header along without any adjustment. The overlay must still resolve
  // into the copy, which holds because the header stores distances from the start of the block.
  std::memcpy(copy.raw, &source, sizeof(source));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(FxSettingsOverlay(copy.s)),
            copy.raw + offsetof(FxSettings, overlay_data));

  // With the four offsets at zero the accessors are unusable until FixPointers has run. The byte
  // comparison then shows that it restores the same offsets and leaves the payload alone.
  copy.s->sources_offset = copy.s->overlay_offset = copy.s->diffusor_offset = copy.s->mixer_offset = 0;
  FxSettingsFixPointers(copy.s);
  EXPECT_EQ(FirstDiff(*copy.s, source), -1);
}

TEST(FxSettingsRecord, ReverseMixerWindowSetsOneBit) {
  FxSettings s = Defaults();
  FxSettings expected = s;
  // The expected value is written directly into the member, not through the function under test.
  // Assignment suffices because the default window has no flags.
  expected.mixer_data.alpha_time.flags = WINDOW_REVERSE;
  FxSettingsReverseMixerWindow(&s);
  EXPECT_EQ(FirstDiff(s, expected), -1);
  // The second call must leave the bit set. The function sets the direction and does not toggle
  // it, so calling it twice does not restore the forward window.
  FxSettingsReverseMixerWindow(&s);
  EXPECT_EQ(FirstDiff(s, expected), -1);
}

// ---- Comparison ----------------------------------------------------------------------------

TEST(FxSettingsCompare, DiffNamesTheChangedSubRecords) {
  struct Case {
    const char* name;
    // Receives a marked block and alters it in place. The mask lists the sub-records it touched,
    // and 0 stands for no change.
    std::function<void(FxSettings&)> change;
    unsigned mask;
  };
  const std::vector<Case> cases = {
      {"nothing", [](FxSettings&) {}, 0},
      {"mixer colour", [](FxSettings& s) { FxSettingsMixer(&s)->color = 0x00FF0000; }, FX_DIFF_MIXER},
      {"sources more frames", [](FxSettings& s) { FxSettingsSources(&s)->l0_moreframes = 2; },
       FX_DIFF_SOURCES},
      {"sources reserved block", [](FxSettings& s) { FxSettingsSources(&s)->reserved[211] = 1; },
       FX_DIFF_SOURCES},
      {"overlay strength", [](FxSettings& s) { FxSettingsOverlay(&s)->overlay_fademax = 1; },
       FX_DIFF_OVERLAY},
      {"diffusor random", [](FxSettings& s) { FxSettingsDiffusor(&s)->random = 1; }, FX_DIFF_DIFFUSOR},
      {"diffusor stage off", [](FxSettings& s) { FxSettingsDiffusor(&s)->flags = 0; }, FX_DIFF_DIFFUSOR},
      {"mixer window direction", [](FxSettings& s) { FxSettingsMixer(&s)->alpha_time.flags ^= WINDOW_REVERSE; },
       FX_DIFF_MIXER},
      {"texture curve and source entry",
       [](FxSettings& s) {
         // One change reaches into two sub-records, so the bits have to be combined. It also shows
         // that a value deep in a curve of a keyframe is seen by the comparison.
         FxSettingsMixer(&s)->texture.start.dynamic[DYNAMIC_VERTEXD].end = 3;
         FxSettingsSources(&s)->source_b.entry = 9;
       },
       FX_DIFF_MIXER | FX_DIFF_SOURCES},
      {"all four",
       [](FxSettings& s) {
         FxSettingsSources(&s)->window_b.end_time = 1;
         FxSettingsOverlay(&s)->overlay_msk.extras = 1;
         FxSettingsMixer(&s)->mode = MODE_AM;
         FxSettingsDiffusor(&s)->reserved2 = 1;
       },
       FX_DIFF_SOURCES | FX_DIFF_OVERLAY | FX_DIFF_MIXER | FX_DIFF_DIFFUSOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are rebuilt for each case, so a change cannot leak into the next one.
    const FxSettings a = Marked();
    FxSettings b = Marked();
    c.change(b);
    EXPECT_EQ(FxSettingsDiff(&a, &b), c.mask);
    // The difference has to be symmetric, hence the call with the arguments swapped. Equal then
    // follows from the mask: 1 for an empty mask, otherwise 0.
    EXPECT_EQ(FxSettingsDiff(&b, &a), c.mask);
    EXPECT_EQ(FxSettingsEqual(&a, &b), c.mask == 0 ? 1 : 0);
  }
}

TEST(FxSettingsCompare, LayerEqualSeesEveryPart) {
  struct Case {
    const char* name;
    // Alters a single field of a copy of the marked layer, so an ignored field would make its own
    // case fail and no other change could hide it.
    std::function<void(FxLayer&)> change;
  };
  const std::vector<Case> cases = {
      {"kind", [](FxLayer& l) { l.kind = LAYER_FILE; }},
      {"play mode", [](FxLayer& l) { l.play_mode = PLAY_BACKWARD; }},
      {"entry", [](FxLayer& l) { l.entry += 1; }},
      {"start curve", [](FxLayer& l) { l.start.dynamic[DYNAMIC_ROTATION].steaming = 3; }},
      {"end corner", [](FxLayer& l) { l.end.vertex[VERTEX_DD].y = 7; }},
      {"extras", [](FxLayer& l) { l.extras = EXTRAS_INVERSE; }},
      {"reserved", [](FxLayer& l) { l.reserved[7] = 1; }},
  };
  FxLayer a = DefaultLayer(LAYER_DIR);
  MarkLayer(&a, 0);
  // A plain copy must compare equal first; otherwise the unequal results below would prove
  // nothing.
  FxLayer same = a;
  EXPECT_EQ(FxLayerEqual(&a, &same), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxLayer b = a;
    c.change(b);
    EXPECT_EQ(FxLayerEqual(&a, &b), 0);
  }
}

// ---- Normalisation -------------------------------------------------------------------------

TEST(FxSettingsNormalize, MixerModeKeepsOnlyWhatItUses) {
  struct Case {
    std::uint16_t mode;
    // Which values survive. The alpha column covers three things at once: the alpha mask layer,
    // the level and the alpha window. In this table softness is kept exactly where a colour or a
    // texture is kept. The last row, mode 9, is none of the listed modes and keeps nothing but its
    // own number.
    bool alpha, color, texture, soft, fade_time;
  };
  const Case cases[] = {
      {MODE_PLAIN, true, false, false, false, false},
      {MODE_COLOR, true, true, false, true, false},
      {MODE_TEXTURE, true, false, true, true, false},
      {MODE_FADE, false, false, false, false, true},
      {MODE_AM, true, false, false, false, true},
      {MODE_AMCOLOR, true, true, false, true, true},
      {MODE_AMTEXTURE, true, false, true, true, true},
      {9, false, false, false, false, false},
  };
  const FxSettings def = Defaults();
  const FxMixer& dmx = *FxSettingsMixer(&def);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FxSettings s = Defaults();
    // Stays bound to the block through the normalisation, so the reads after the call see the
    // normalised mixer.
    FxMixer& mx = *FxSettingsMixer(&s);
    mx.mode = c.mode;
    mx.alpha_msk.kind = LAYER_FILE;
    mx.alpha_msk.entry = 7;
    mx.alpha_msk.start.move_x = 100;
    mx.level = 100;
    mx.alpha_time = {100, 200, WINDOW_REVERSE};
    mx.texture.kind = LAYER_FILE;
    mx.texture.entry = 8;
    mx.color = 0x00112233;
    mx.soft = -5;
    // This window lives in the diffusor although the mixer mode decides whether it is kept, so
    // normalising the mixer reaches into a second sub-record.
    FxSettingsDiffusor(&s)->fade_time = {10, 20, 0};
    // Snapshot of the values as set. After the call each field is compared either with this one or
    // with the defaults, depending on its column.
    const FxSettings set = s;
    const FxMixer& smx = *FxSettingsMixer(&set);

    FxSettingsNormalize(&s);
    EXPECT_EQ(mx.mode, c.mode);
    EXPECT_EQ(FxLayerEqual(&mx.alpha_msk, c.alpha ? &smx.alpha_msk : &dmx.alpha_msk), 1);
    EXPECT_EQ(mx.level, c.alpha ? smx.level : dmx.level);
    EXPECT_TRUE(mx.alpha_time == (c.alpha ? smx.alpha_time : dmx.alpha_time));
    // A kept colour loses its low byte, so 0x00112233 becomes 0x00112200. A colour the mode does
    // not use goes back to the default as a whole.
    EXPECT_EQ(mx.color, c.color ? smx.color & 0xFFFFFF00u : dmx.color);
    EXPECT_EQ(FxLayerEqual(&mx.texture, c.texture ? &smx.texture : &dmx.texture), 1);
    EXPECT_EQ(mx.soft, c.soft ? smx.soft : dmx.soft);
    EXPECT_TRUE(FxSettingsDiffusor(&s)->fade_time ==
                (c.fade_time ? FxSettingsDiffusor(&set)->fade_time : FxSettingsDiffusor(&def)->fade_time));
    // Masks out the two sub-records the mode may affect. What remains must be zero, so the sources
    // and the overlay are untouched by a mode change.
    EXPECT_EQ(FxSettingsDiff(&s, &set) & ~(FX_DIFF_MIXER | FX_DIFF_DIFFUSOR), 0u);
  }
}

TEST(FxSettingsNormalize, LayerKinds) {
  // kCleared means the layer falls back to an empty one, kVideo that playback settings are
  // dropped, and kKept that the source half stays as given.
  enum Outcome { kCleared, kVideo, kKept };
  struct Case {
    std::uint8_t kind;
    Outcome outcome;
  };
  const Case cases[] = {{0, kCleared}, {1, kKept},     {2, kCleared}, {3, kVideo},     {4, kVideo},
                        {5, kKept},    {6, kCleared},  {7, kCleared}, {255, kCleared}};
  // Its kind is a video kind, yet a cleared layer is expected to end as LAYER_NONE. So clearing
  // takes the keyframes from this default but not its kind.
  const FxLayer def = DefaultLayer(LAYER_VIDEO_A);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    FxLayer l = DefaultLayer(c.kind);
    l.play_mode = PLAY_PINGPONG;
    l.loops = 3;
    l.entry = 9;
    l.extras = EXTRAS_INVERSE;
    l.reserved[2] = 4;
    l.start.rotation = 1234;
    l.start.border_x = 50;
    l.start.tiles_x = 3;
    l.start.flip = FLIP_H | TILESFLIP_H;
    // The start keyframe keeps its border, tiles, flip and curve, so these values are chosen to
    // survive: with three tiles across, the horizontal tile flip has an effect, and curve type 7
    // uses its last two values.
    l.start.dynamic[DYNAMIC_MOVEH] = {7, 10, 200, 3, 90};
    l.end.rotation = 4321;
    l.end.vertex[VERTEX_DA] = {16, 32};
    l.end.border_y = 60;
    l.end.flip = FLIP_V;
    l.end.tiles_y = 4;
    l.end.dynamic[DYNAMIC_SCALEV] = {7, 10, 200, 3, 90};

    // Applies to the kept and the video kinds. In the end keyframe the border, flip, tile count
    // and curve go back to defaults, while its rotation of 4321 and its corner remain, as do the
    // values of the start keyframe.
    FxLayer expected = l;
    expected.end.border_y = 0;
    expected.end.flip = 0;
    expected.end.tiles_y = 1;
    expected.end.dynamic[DYNAMIC_SCALEV] = FX_DYNAMIC_DEFAULT;
    if (c.outcome == kVideo) {
      // Play mode and loop count are reset for the video kinds, while entry 9 and the extras are
      // still expected unchanged.
      expected.play_mode = PLAY_FORWARD;
      expected.loops = 0;
    }
    // Has to come last, since it replaces the whole expectation, reserved bytes and start keyframe
    // included.
    if (c.outcome == kCleared) expected = DefaultLayer(LAYER_NONE);

    FxLayerNormalize(&def, &l);
    EXPECT_EQ(FirstDiff(l, expected), -1);
  }
}

TEST(FxSettingsNormalize, KeyframeCurvesByType) {
  struct Case {
    std::uint8_t type;
    // The fourth value of a curve is the oscillation and the fifth the steaming. In these rows
    // oscillation is kept from type 6 on and steaming from type 2 on.
    bool keeps_oscillation, keeps_steaming;
  };
  const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {5, false, true},
                        {6, true, true},   {11, true, true}};
  FxKeyframe def;
  FxKeyframeSetDefaults(&def);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    FxKeyframe k = def;
    for (FxDynamic& d : k.dynamic) d = {c.type, 10, 200, 4, 9};
    FxKeyframeNormalize(&def, &k);
    for (const FxDynamic& d : k.dynamic) {
      // A dropped oscillation becomes 1 and a dropped steaming becomes 128, the defaults. Type 5
      // turns {5, 10, 200, 4, 9} into {5, 10, 200, 1, 9}, type 0 turns it into {0, 10, 200, 1,
      // 128}, and type 6 changes nothing. The first three values are kept in each row.
      EXPECT_TRUE(d == (FxDynamic{c.type, 10, 200, static_cast<std::uint8_t>(c.keeps_oscillation ? 4 : 1),
                                  static_cast<std::uint8_t>(c.keeps_steaming ? 9 : 128)}));
    }
  }
}

TEST(FxSettingsNormalize, KeyframeTilesAndTileFlips) {
  struct Case {
    std::uint8_t tiles_x, tiles_y, flip;
    // A count of 0 becomes 1. A tile flip needs more than one tile along its own axis: for 1 by 3
    // tiles and flip 0x0F the horizontal tile flip goes and the vertical one stays. The flips of
    // the whole picture do not depend on the counts.
    std::uint8_t want_x, want_y, want_flip;
  };
  const Case cases[] = {
      {0, 0, 0x0F, 1, 1, FLIP_H | FLIP_V},
      {1, 3, 0x0F, 1, 3, FLIP_H | FLIP_V | TILESFLIP_V},
      {2, 1, 0x0F, 2, 1, FLIP_H | FLIP_V | TILESFLIP_H},
      {4, 4, 0x0F, 4, 4, 0x0F},
      {1, 1, FLIP_V, 1, 1, FLIP_V},
  };
  FxKeyframe def;
  FxKeyframeSetDefaults(&def);
  for (const Case& c : cases) {
    // The casts are needed because a std::uint8_t would be streamed as a character instead of a
    // number.
    SCOPED_TRACE(testing::Message() << int(c.tiles_x) << "x" << int(c.tiles_y) << " flip " << int(c.flip));
    FxKeyframe k = def;
    k.tiles_x = c.tiles_x;
    k.tiles_y = c.tiles_y;
    k.flip = c.flip;
    FxKeyframeNormalize(&def, &k);
    EXPECT_EQ(k.tiles_x, c.want_x);
    EXPECT_EQ(k.tiles_y, c.want_y);
    EXPECT_EQ(k.flip, c.want_flip);
  }
}

TEST(FxSettingsNormalize, Overlay) {
  // The overlay needs both a picture and a mask of a known kind, otherwise it falls back to the
  // defaults completely. With both present, the level is kept if its option bit is set, and the
  // strip bit resets the geometry of the picture.
  enum Outcome { kDefault, kLevelReset, kLevelKept, kStripGeometryReset };
  struct Case {
    const char* name;
    std::uint8_t gfx, msk;
    std::uint32_t options;
    Outcome outcome;
  };
  const Case cases[] = {
      {"picture without mask", LAYER_FILE, LAYER_NONE, OVERLAY_OPTION_LEVEL, kDefault},
      {"mask without picture", LAYER_NONE, LAYER_DIR, 0, kDefault},
      {"unknown picture kind", 2, LAYER_FILE, OVERLAY_OPTION_LEVEL, kDefault},
      {"level not given", LAYER_FILE, LAYER_VIDEO_B, 0, kLevelReset},
      {"level given", LAYER_DIR, LAYER_FILE, OVERLAY_OPTION_LEVEL, kLevelKept},
      {"colour strip", LAYER_FILE, LAYER_FILE, OVERLAY_OPTION_LEVEL | OVERLAY_OPTION_COLORRANGE,
       kStripGeometryReset},
  };
  const FxSettings def = Defaults();
  const FxOverlay& dov = *FxSettingsOverlay(&def);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxSettings s = Defaults();
    FxOverlay& ov = *FxSettingsOverlay(&s);
    ov.flags = 0;  // the stage switch is never normalised
    ov.overlay_gfx.kind = c.gfx;
    // An entry is given just to the file and directory kinds. Video, empty and unknown kinds stay
    // at 0 here, so the expectations do not hinge on what happens to an entry such a kind does not
    // need.
    ov.overlay_gfx.entry = c.gfx == LAYER_FILE || c.gfx == LAYER_DIR ? 21 : 0;
    ov.overlay_gfx.start.scale_x = 2 * FX_ONE;
    ov.overlay_gfx.reserved[0] = 1;
    ov.overlay_msk.kind = c.msk;
    ov.overlay_msk.entry = c.msk == LAYER_FILE || c.msk == LAYER_DIR ? 22 : 0;
    ov.overlay_msk.start.move_y = FX_ONE / 2;
    ov.overlay_fade = {1000, 60000, 0};
    ov.options = c.options;
    ov.overlay_fademax = 0x7FFF;
    ov.level = 0x100;

    // Copied before the call, so each outcome below needs to state just what normalisation
    // changes.
    FxOverlay expected = ov;
    switch (c.outcome) {
      case kDefault:
        expected = dov;
        // The defaults have the stage switched on, but the switch set above must survive even a
        // full reset, so it is put back into the expectation.
        expected.flags = 0;
        break;
      case kLevelReset:
        // Without the option bit the level of 0x100 gives way to the default 0x7FFF. The fade
        // window and the strength stay as set.
        expected.level = dov.level;
        break;
      case kLevelKept:
        break;
      case kStripGeometryReset:
        // Resets the doubled scale and the reserved byte of the picture. Its kind and entry stay,
        // and so does the geometry of the mask.
        CopyGeometry(expected.overlay_gfx, dov.overlay_gfx);
        break;
    }
    FxSettingsNormalize(&s);
    EXPECT_EQ(FirstDiff(ov, expected), -1);
  }
}

TEST(FxSettingsNormalize, DiffusorNeedsDecayAndMovement) {
  struct Case {
    const char* name;
    std::uint16_t soft, random;
    std::int16_t rotation;
    std::uint16_t borders[4];
    // True when soft is not zero and the rotation or at least one border is not zero. Random does
    // not count as movement: soft 100 with random 7 is still dropped.
    bool kept;
  };
  const Case cases[] = {
      {"random alone", 0, 500, 0, {0, 0, 0, 0}, false},
      {"decay without movement", 100, 7, 0, {0, 0, 0, 0}, false},
      {"movement without decay", 0, 7, 30, {1, 2, 3, 4}, false},
      {"decay and rotation", 100, 7, -30, {0, 0, 0, 0}, true},
      {"decay and one border", 100, 0, 0, {0, 0, 1, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxSettings s = Defaults();
    FxDiffusor& df = *FxSettingsDiffusor(&s);
    df.soft = c.soft;
    df.random = c.random;
    df.rotation = c.rotation;
    df.borleft = c.borders[0];
    df.borright = c.borders[1];
    df.bortop = c.borders[2];
    df.borbottom = c.borders[3];
    df.preframes = 40;
    // Must survive in both outcomes. The default mixer mode is MODE_FADE, which uses this window,
    // and it does not belong to the trail values that are dropped.
    df.fade_time = {5, 50, 0};
    // Stored in the sources but dropped together with the trail, so the test compares the complete
    // settings block and not just the diffusor.
    FxSettingsSources(&s)->l0_moreframes = 12;

    FxSettings expected = s;
    if (!c.kept) {
      FxDiffusor& ex = *FxSettingsDiffusor(&expected);
      ex.soft = ex.random = ex.borleft = ex.borright = ex.bortop = ex.borbottom = ex.preframes = 0;
      ex.rotation = 0;
      FxSettingsSources(&expected)->l0_moreframes = 0;
    }
    FxSettingsNormalize(&s);
    EXPECT_EQ(FirstDiff(s, expected), -1);
  }
}

TEST(FxSettingsNormalize, IsIdempotentOnMarkedSettings) {
  // The number 12 is wrapped in std::uint16_t because the braced list needs one element type, that
  // of the mode constants. It stands for a mode outside the named ones.
  for (std::uint16_t mode : {MODE_PLAIN, MODE_TEXTURE, MODE_AMCOLOR, std::uint16_t{12}}) {
    SCOPED_TRACE(mode);
    FxSettings s = Marked();
    FxSettingsMixer(&s)->mode = mode;
    FxSettingsNormalize(&s);
    // Normalising resets unused parts, and a second pass must find nothing left to do. A reset
    // value that itself triggers another rule would show up here.
    const FxSettings once = s;
    FxSettingsNormalize(&s);
    EXPECT_EQ(FirstDiff(s, once), -1);
  }
}

// ---- Merges --------------------------------------------------------------------------------

TEST(FxSettingsMerge, LayerApplyChangesCopiesTheChangedHalves) {
  struct Case {
    const char* name;
    std::function<void(FxLayer&)> change;
    // Which half of the layer is expected in the target. The function compares base with edited;
    // the target's own values play no part in that decision.
    bool geometry, source;
  };
  const std::vector<Case> cases = {
      {"nothing", [](FxLayer&) {}, false, false},
      {"start keyframe", [](FxLayer& l) { l.start.rotation = 99; }, true, false},
      {"end curve", [](FxLayer& l) { l.end.dynamic[DYNAMIC_MOVEV].type = 4; }, true, false},
      {"reserved bytes", [](FxLayer& l) { l.reserved[5] = 9; }, true, false},
      {"entry", [](FxLayer& l) { l.entry = 77; }, false, true},
      {"loops", [](FxLayer& l) { l.loops = 2; }, false, true},
      {"extras", [](FxLayer& l) { l.extras = EXTRAS_BACKGROUND_FILL_WHITE; }, false, true},
      {"both", [](FxLayer& l) { l.kind = LAYER_DIR; l.end.scale_y = 3; }, true, true},
  };
  const FxLayer base = DefaultLayer(LAYER_FILE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxLayer edited = base;
    c.change(edited);
    FxLayer target = DefaultLayer(LAYER_FILE);
    // Marks both halves, so a half that should stay is recognisable. When just the entry changes
    // to 77, the whole source half still moves: loops goes from 49 to 0 and the kind from
    // LAYER_DIR to LAYER_FILE, while rotation 5009 stays.
    MarkLayer(&target, 9);
    FxLayer expected = target;
    if (c.geometry) CopyGeometry(expected, edited);
    if (c.source) CopySource(expected, edited);
    FxLayerApplyChanges(&base, &edited, &target);
    EXPECT_EQ(FirstDiff(target, expected), -1);
  }
}

TEST(FxSettingsMerge, ApplyNonDefaultCopiesEachChangedPartWhole) {
  struct Case {
    const char* name;
    std::function<void(FxSettings&)> change;  // on the defaults: the source
    std::function<void(FxSettings&, const FxSettings&)> copy;  // what reaches the target
  };
  // Generic lambdas, because the same accessors are needed for the writable block and for the
  // const one. The table captures them by reference, so they have to be declared before it and
  // live as long as it does.
  auto src = [](auto& s) { return FxSettingsSources(&s); };
  auto ov = [](auto& s) { return FxSettingsOverlay(&s); };
  auto mx = [](auto& s) { return FxSettingsMixer(&s); };
  auto df = [](auto& s) { return FxSettingsDiffusor(&s); };
  const std::vector<Case> cases = {
      {"defaults", [](FxSettings&) {}, [](FxSettings&, const FxSettings&) {}},
      {"source A geometry", [&](FxSettings& s) { src(s)->source_a.start.rotation = 77; },
       [&](FxSettings& t, const FxSettings& s) { CopyGeometry(src(t)->source_a, src(s)->source_a); }},
      {"source A file", [&](FxSettings& s) { src(s)->source_a.kind = LAYER_FILE; src(s)->source_a.entry = 3; },
       [&](FxSettings& t, const FxSettings& s) { CopySource(src(t)->source_a, src(s)->source_a); }},
      {"source B extras", [&](FxSettings& s) { src(s)->source_b.extras = EXTRAS_INVERSE; },
       [&](FxSettings& t, const FxSettings& s) { CopySource(src(t)->source_b, src(s)->source_b); }},
      {"window A start", [&](FxSettings& s) { src(s)->window_a.start_time = 5; },
       [&](FxSettings& t, const FxSettings& s) { src(t)->window_a = src(s)->window_a; }},
      {"window B flags", [&](FxSettings& s) { src(s)->window_b.flags = WINDOW_REVERSE; },
       [&](FxSettings& t, const FxSettings& s) { src(t)->window_b = src(s)->window_b; }},
      {"more frames", [&](FxSettings& s) { src(s)->l0_moreframes = 4; },
       [&](FxSettings& t, const FxSettings& s) { src(t)->l0_moreframes = src(s)->l0_moreframes; }},
      {"overlay picture with its strip bit",
       [&](FxSettings& s) {
         ov(s)->overlay_gfx.kind = LAYER_FILE;
         // Source half and strip bit change together here. The rows further down set one option
         // bit without touching a layer and expect that bit to arrive as well.
         ov(s)->options = OVERLAY_OPTION_COLORRANGE;
       },
       [&](FxSettings& t, const FxSettings& s) {
         CopySource(ov(t)->overlay_gfx, ov(s)->overlay_gfx);
         // The bit is added to the target's options, not assigned over them, so other bits in the
         // target are not lost.
         ov(t)->options |= OVERLAY_OPTION_COLORRANGE;
       }},
      {"overlay mask geometry", [&](FxSettings& s) { ov(s)->overlay_msk.end.move_y = 8; },
       [&](FxSettings& t, const FxSettings& s) { CopyGeometry(ov(t)->overlay_msk, ov(s)->overlay_msk); }},
      {"overlay level bit alone", [&](FxSettings& s) { ov(s)->options = OVERLAY_OPTION_LEVEL; },
       [&](FxSettings& t, const FxSettings&) { ov(t)->options |= OVERLAY_OPTION_LEVEL; }},
      {"overlay strip bit alone", [&](FxSettings& s) { ov(s)->options = OVERLAY_OPTION_COLORRANGE; },
       [&](FxSettings& t, const FxSettings&) { ov(t)->options |= OVERLAY_OPTION_COLORRANGE; }},
      {"overlay fade", [&](FxSettings& s) { ov(s)->overlay_fade.end_time = 9; },
       [&](FxSettings& t, const FxSettings& s) { ov(t)->overlay_fade = ov(s)->overlay_fade; }},
      {"overlay strength", [&](FxSettings& s) { ov(s)->overlay_fademax = 0x7FFF; },
       [&](FxSettings& t, const FxSettings& s) { ov(t)->overlay_fademax = ov(s)->overlay_fademax; }},
      {"overlay level", [&](FxSettings& s) { ov(s)->level = 1; },
       [&](FxSettings& t, const FxSettings& s) { ov(t)->level = ov(s)->level; }},
      {"cross-fade window", [&](FxSettings& s) { df(s)->fade_time.start_time = 11; },
       [&](FxSettings& t, const FxSettings& s) { df(t)->fade_time = df(s)->fade_time; }},
      {"one border", [&](FxSettings& s) { df(s)->borbottom = 3; },
       [&](FxSettings& t, const FxSettings& s) {
         // The four borders form one part. Changing borbottom to 3 also brings over the other
         // three, which replaces the marked 903, 904 and 905 with the source's defaults.
         df(t)->borleft = df(s)->borleft;
         df(t)->borright = df(s)->borright;
         df(t)->bortop = df(s)->bortop;
         df(t)->borbottom = df(s)->borbottom;
       }},
      {"trail decay", [&](FxSettings& s) { df(s)->soft = 12; },
       [&](FxSettings& t, const FxSettings& s) { df(t)->soft = df(s)->soft; }},
      {"trail shake", [&](FxSettings& s) { df(s)->random = 13; },
       [&](FxSettings& t, const FxSettings& s) { df(t)->random = df(s)->random; }},
      {"trail rotation", [&](FxSettings& s) { df(s)->rotation = -14; },
       [&](FxSettings& t, const FxSettings& s) { df(t)->rotation = df(s)->rotation; }},
      {"trail preframes", [&](FxSettings& s) { df(s)->preframes = 15; },
       [&](FxSettings& t, const FxSettings& s) { df(t)->preframes = df(s)->preframes; }},
      {"alpha window", [&](FxSettings& s) { FxSettingsReverseMixerWindow(&s); },
       [&](FxSettings& t, const FxSettings& s) { mx(t)->alpha_time = mx(s)->alpha_time; }},
      {"mixer level", [&](FxSettings& s) { mx(s)->level = 16; },
       [&](FxSettings& t, const FxSettings& s) { mx(t)->level = mx(s)->level; }},
      {"mixer softness", [&](FxSettings& s) { mx(s)->soft = -17; },
       [&](FxSettings& t, const FxSettings& s) { mx(t)->soft = mx(s)->soft; }},
      {"alpha mask brings its mode", [&](FxSettings& s) { mx(s)->alpha_msk.kind = LAYER_DIR; },
       [&](FxSettings& t, const FxSettings& s) {
         CopySource(mx(t)->alpha_msk, mx(s)->alpha_msk);
         // The mode travels with the mask even when it is itself at its default. The source has
         // MODE_FADE here, so the target's MODE_AMCOLOR is replaced by it.
         mx(t)->mode = mx(s)->mode;
       }},
      {"mode alone", [&](FxSettings& s) { mx(s)->mode = MODE_COLOR; },
       [&](FxSettings& t, const FxSettings& s) { mx(t)->mode = mx(s)->mode; }},
      {"colour", [&](FxSettings& s) { mx(s)->color = 0x00010203; },
       [&](FxSettings& t, const FxSettings& s) { mx(t)->color = mx(s)->color; }},
      {"texture geometry", [&](FxSettings& s) { mx(s)->texture.start.tiles_x = 3; },
       [&](FxSettings& t, const FxSettings& s) { CopyGeometry(mx(t)->texture, mx(s)->texture); }},
      {"flags and reserved words are never copied",
       [&](FxSettings& s) {
         // These differ from the defaults too, but they are no merge parts. The comparison
         // functions do count flags and reserved words, so two blocks can differ in a diff
         // although a merge has nothing to copy.
         src(s)->flags = ov(s)->flags = mx(s)->flags = df(s)->flags = 0;
         src(s)->spare = 1;
         src(s)->reserved[0] = 1;
         mx(s)->reserved = 1;
         df(s)->reserved1 = df(s)->reserved2 = 1;
       },
       [](FxSettings&, const FxSettings&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxSettings source = Defaults();
    c.change(source);
    FxSettings target = Marked();
    // Built separately from the target but with equal contents. The copy step then applies the
    // expected parts, and anything else the merge writes shows up as a difference.
    FxSettings expected = Marked();
    c.copy(expected, source);
    FxSettingsApplyNonDefault(&target, &source);
    EXPECT_EQ(FirstDiff(target, expected), -1);
  }
}

TEST(FxSettingsMerge, OverlayLayerChangeSetsItsOptionBitFromTheEdited) {
  FxSettings base = Defaults();
  FxOverlay& bov = *FxSettingsOverlay(&base);
  bov.overlay_gfx.kind = LAYER_FILE;
  bov.overlay_gfx.entry = 4;
  bov.options = OVERLAY_OPTION_COLORRANGE;
  FxOverlay edited = bov;
  // The entry change makes the picture count as changed, and the strip bit goes along with the
  // picture's source half.
  edited.overlay_gfx.entry = 5;
  edited.options = 0;

  FxOverlay target = *FxSettingsOverlay(&base);
  // Starts with both bits set. The strip bit has to be cleared because the edited overlay lacks
  // it, while the level bit is the same in base and edited and so has to stay.
  target.options = OVERLAY_OPTION_LEVEL | OVERLAY_OPTION_COLORRANGE;
  FxOverlayApplyChanges(&bov, &edited, &target);
  EXPECT_EQ(target.overlay_gfx.entry, 5u);
  EXPECT_EQ(target.options, OVERLAY_OPTION_LEVEL);
}

TEST(FxSettingsMerge, ApplyChangesComparesWithTheNormalisedBase) {
  // Edited settings equal to the normalised base change nothing.
  {
    FxSettings base = Marked();
    FxSettings edited = base;
    // A marked base is not normalised: its mode does not use the texture, and its colour has a low
    // byte. Compared with the raw base, this block would seem to contain edits; the expectation of
    // no change proves that the base is normalised first.
    FxSettingsNormalize(&edited);
    FxSettings target = Defaults();
    // A value found in neither base nor edited, so an unwanted copy of the colour would be
    // visible.
    FxSettingsMixer(&target)->color = 0x00777777;
    const FxSettings before = target;
    FxSettingsApplyChanges(&target, &base, &edited);
    EXPECT_EQ(FirstDiff(target, before), -1);

    // One edit on top of it reaches the target alone.
    FxSettingsMixer(&edited)->color = 0x00010101;
    FxSettingsApplyChanges(&target, &base, &edited);
    FxSettings expected = before;
    FxSettingsMixer(&expected)->color = 0x00010101;
    EXPECT_EQ(FirstDiff(target, expected), -1);
  }
  // A fading base still holding an alpha mask: normalising the base drops the mask, so an
  // unnormalised copy of the same base carries the mask into the target.
  {
    FxSettings base = Defaults();
    FxMixer& bmx = *FxSettingsMixer(&base);
    bmx.alpha_msk.kind = LAYER_FILE;
    bmx.alpha_msk.entry = 31;
    bmx.alpha_msk.start.rotation = 16384;
    const FxSettings edited = base;
    FxSettings target = Defaults();
    FxSettingsApplyChanges(&target, &base, &edited);
    // Both halves are checked: kind and entry belong to the source half, the rotation to the
    // geometry.
    EXPECT_EQ(FxLayerEqual(&FxSettingsMixer(&target)->alpha_msk, &bmx.alpha_msk), 1);
    EXPECT_EQ(FxSettingsMixer(&target)->mode, MODE_FADE);
    // The target began as defaults and the base was defaults plus the mask, so receiving the mask
    // makes the two equal.
    EXPECT_EQ(FxSettingsDiff(&target, &edited), 0u);
  }
  // The base itself is left as it was.
  {
    const FxSettings base = Marked();
    // Normalising has to happen on a private copy. If it were done in place, the base's colour
    // would lose its low byte, 0x00ABCDEF becoming 0x00ABCD00, and this snapshot would differ.
    const FxSettings snapshot = base;
    FxSettings target = Defaults();
    FxSettingsApplyChanges(&target, &base, &base);
    EXPECT_EQ(FirstDiff(base, snapshot), -1);
  }
}

}  // namespace
