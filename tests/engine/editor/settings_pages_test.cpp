// The effect settings dialog and its pages: the page value records against the settings
// (with the pages' rounding and defaults), scripted runs of the dialog, the geometry dialogs,
// and pinned pictures of every page.
#include "engine/editor/settings_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "editor_fixture.h"
#include "engine/core/catalogue/catalogue.h"
#include "engine/store/host_values.h"
#include "engine/store/registry_values.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/paint.h"
#include "platform/win/scratch_dir.h"

namespace {

using winplat::ui::driver::Click;
using winplat::ui::driver::Pump;
using winplat::ui::driver::Type;
namespace script = winplat::ui::script;

// Returns a fresh record by value, because FxSettingsInit fills one in place through a pointer.
// Tests that loop over cases call it once per case, so nothing stored by one case can satisfy the
// next.
FxSettings Defaults() {
  FxSettings s;
  FxSettingsInit(&s);
  return s;
}

// ---- page keyframes ------------------------------------------------------------------------

TEST(PageKeyframe, EveryCurveByteComesBackAndThePageDefaultSteamingIs127) {
  // Runs all 256 byte values through the page's form and back. The page keeps curve values as
  // fractions of 1, so this proves that turning a byte into a fraction and back loses nothing,
  // whatever the value.
  FxKeyframe fx{};
  FxKeyframeSetDefaults(&fx);
  for (int b = 0; b < 256; ++b) {
    // The type is kept to 0..11 by the remainder, while the other members take the full byte
    // range. The end runs backwards as 255 - b, so start and end differ in each pass and a swap of
    // the two would show: b = 10 gives start 10 and end 245.
    for (FxDynamic& d : fx.dynamic) d = {static_cast<std::uint8_t>(b % 12), static_cast<std::uint8_t>(b),
                                         static_cast<std::uint8_t>(255 - b), static_cast<std::uint8_t>(b),
                                         static_cast<std::uint8_t>(b)};
    PageKeyframe k{};
    PageKeyframeFromFx(&fx, &k);
    // Starts from a full copy and wipes just the curves. The members outside the curves therefore
    // match already, and the comparison passes only if PageKeyframeToFx wrote all the curve bytes
    // back itself.
    FxKeyframe back = fx;
    std::memset(back.dynamic, 0, sizeof back.dynamic);
    PageKeyframeToFx(&k, &back);
    EXPECT_EQ(back, fx) << "byte " << b;
  }
  PageKeyframe k;
  PageKeyframeSetDefaults(&k);
  // fx still holds the curves of the last pass, b = 255, with an end of 0 and a steaming of 255.
  // Neither equals the expected 255 and 127, so both values below must come from the page
  // defaults.
  PageKeyframeToFx(&k, &fx);
  EXPECT_EQ(fx.dynamic[0].steaming, 127);
  EXPECT_EQ(fx.dynamic[0].end, 255);
}

// Swapping and reversing are separate steps. PageKeyframeSwapGeometry exchanges the rotations but
// leaves the curves with their own record, and PageKeyframeReverseDynamics then turns a's curves
// round. Start and end are mirrored and trade places: 0.2..0.6 becomes 1 - 0.6 = 0.4 to 1 - 0.2 =
// 0.8. The type goes over to its counterpart, here 2 to 3.
TEST(PageKeyframe, SwappingSidesReversesTheStartCurves) {
  PageKeyframe a, b;
  PageKeyframeSetDefaults(&a);
  PageKeyframeSetDefaults(&b);
  a.rotation = 100;
  b.rotation = 200;
  a.dynamics[0] = {2, 0.2f, 0.6f, 1, 0.5f};
  PageKeyframeSwapGeometry(&a, &b);
  PageKeyframeReverseDynamics(&a);
  EXPECT_EQ(a.rotation, 200);
  EXPECT_EQ(b.rotation, 100);
  EXPECT_EQ(a.dynamics[0].type, 3);
  EXPECT_FLOAT_EQ(a.dynamics[0].start, 0.4f);
  EXPECT_FLOAT_EQ(a.dynamics[0].end, 0.8f);
}

// ---- load and store ------------------------------------------------------------------------

class PageValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogueInit();
    context_ = EditorContextCreate();
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override { EditorContextFree(context_); }
  EditorContext* context_ = nullptr;
};

// A load followed by a store is deliberately not an exact round trip for a source layer. A layer
// of kind none loads as Video-A and is stored as such, and play mode and loop count are set back
// to forward and 1 by the store, whatever the layer held before.
TEST_F(PageValuesTest, SourceLayersComeBackAsTheirChoice) {
  FxSettings s = Defaults();
  FxLayer& a = FxSettingsSources(&s)->source_a;
  a.kind = LAYER_NONE;
  SourcePageValues v;
  SourcePageValuesInit(&v);
  SourcePageLoad(context_, &v, &a);
  EXPECT_EQ(v.choice, CHOICE_VIDEO_A);
  SourcePageStore(&v, &a);
  EXPECT_EQ(a.kind, LAYER_VIDEO_A);
  EXPECT_EQ(a.play_mode, PLAY_FORWARD);

  a.kind = LAYER_FILE;
  // A layer names its file by a catalogue id, not by a path. The path is registered first and its
  // id stored, and SourcePageLoad turns the id back into the text checked below.
  a.entry = CatalogueEntryIdOf(CatalogueFile("c:\\pics\\wave.tga"));
  a.play_mode = PLAY_BACKWARD;
  a.loops = 3;
  SourcePageLoad(context_, &v, &a);
  EXPECT_EQ(v.choice, CHOICE_FILE);
  EXPECT_STREQ(v.file, "c:\\pics\\wave.tga");
  SourcePageStore(&v, &a);
  EXPECT_EQ(a.kind, LAYER_FILE);
  EXPECT_EQ(a.play_mode, PLAY_FORWARD);
  EXPECT_EQ(a.loops, 1);
  // The loaded name belongs to the test, since the record is a plain value that frees nothing when
  // it goes out of scope.
  ContextStringFree(context_, v.file);
}

// The page has no mode field of its own: MixerPageStore derives the mode from the mask and texture
// choices. Without a mask it is a plain fade. A mask with no texture, a colour or a picture gives
// PLAIN, COLOR or TEXTURE, and an alpha file as mask gives the AM form of the same three.
TEST_F(PageValuesTest, MixerModesFollowTheTwoChoices) {
  struct Case {
    std::uint16_t mask, texture, mode;
    std::uint8_t texture_kind;
  };
  const Case cases[] = {
      {CHOICE_NONE, CHOICE_COLOUR, MODE_FADE, LAYER_NONE},
      {CHOICE_FILE, CHOICE_NONE, MODE_PLAIN, LAYER_NONE},
      {CHOICE_FILE, CHOICE_COLOUR, MODE_COLOR, LAYER_NONE},
      {CHOICE_VIDEO_A, CHOICE_VIDEO_B, MODE_TEXTURE, LAYER_VIDEO_B},
      {CHOICE_ALPHA_FILE, CHOICE_NONE, MODE_AM, LAYER_NONE},
      {CHOICE_ALPHA_FILE, CHOICE_COLOUR, MODE_AMCOLOR, LAYER_NONE},
      {CHOICE_ALPHA_FILE, CHOICE_FILE, MODE_AMTEXTURE, LAYER_FILE},
  };
  for (const Case& c : cases) {
    FxSettings s = Defaults();
    // Cleared first so that the kind checked after the store shows whether the store touched the
    // layer. A colour or no texture must leave it at none, and a picture texture must fill it in.
    FxSettingsMixer(&s)->texture.kind = LAYER_NONE;
    MixerPageValues v;
    MixerPageValuesInit(&v);
    v.mask_choice = c.mask;
    v.texture_choice = c.texture;
    v.brightness = 32768;
    MixerPageStore(&v, &s);
    EXPECT_EQ(FxSettingsMixer(&s)->mode, c.mode) << c.mask << "/" << c.texture;
    EXPECT_EQ(FxSettingsMixer(&s)->texture.kind, c.texture_kind) << c.mask << "/" << c.texture;
    MixerPageValues back;
    MixerPageValuesInit(&back);
    MixerPageLoad(context_, &back, &s);
    EXPECT_EQ(back.mask_choice, c.mask);
    // A fade has no place for a texture, so a choice made without a mask is lost in the settings.
    // The first case stores a colour and cannot get it back, which is why the check is skipped
    // there.
    if (c.mask != CHOICE_NONE) {
      EXPECT_EQ(back.texture_choice, c.texture);
    }
    // Both records are freed string by string right after the copy. The copy must therefore
    // duplicate the file names, because a shared pointer would be freed twice by the loop.
    MixerPageValuesCopy(context_, &v, &back);
    for (MixerPageValues* r : {&v, &back}) {
      ContextStringFree(context_, r->mask_file);
      ContextStringFree(context_, r->texture_file);
    }
  }
}

// Turning a value into a percent drops the fraction: 1 of 65535 is 0.0015 % and shows as 0, and
// 32768 is 50.0008 % and shows as 50. The page's brightness is unsigned while the settings keep a
// signed softness around the middle, so 50 % is 32768 - 32768 = 0 and the ends are -32768 and
// 32767.
TEST_F(PageValuesTest, MixerPercentsAndBrightness) {
  EXPECT_EQ(MixerPercentOf(65535), 100);
  EXPECT_EQ(MixerPercentOf(1), 0);
  EXPECT_EQ(MixerPercentOf(32768), 50);
  FxSettings s = Defaults();
  MixerPageValues v;
  MixerPageValuesInit(&v);
  v.mask_choice = CHOICE_VIDEO_A;
  for (const auto& [percent, soft] : {std::pair{50, 0}, {0, -32768}, {100, 32767}}) {
    v.brightness = MixerValueOfPercent(percent);
    MixerPageStore(&v, &s);
    EXPECT_EQ(FxSettingsMixer(&s)->soft, soft) << percent;
  }
  // A mask pushes the plain cross-fade to the end.
  EXPECT_EQ(FxSettingsDiffusor(&s)->fade_time.start_time, FX_TIME_END);
}

TEST(PagePercents, PercentsOutsideTheRangeHoldAtTheirEnds) {
  // The three pages each have a conversion of their own with the same signature, so one function
  // pointer can walk through them all and hold them to one rule.
  for (auto* convert : {MixerValueOfPercent, RauchValueOfPercent, OverlayValueOfPercent}) {
    // The percent has to be limited before it is scaled. 40000 * 65535 is about 2.6 billion, more
    // than a signed 32-bit int holds, so limiting the product afterwards would come too late.
    for (const auto& [percent, value] : {std::pair{999, 65535}, {150, 65535}, {40000, 65535}, {-5, 0}, {100, 65535}}) {
      EXPECT_EQ(convert(percent), value) << percent;
    }
  }
}

TEST_F(PageValuesTest, DiffusorRotationBordersAndSwitch) {
  struct Case {
    int position;
    std::int32_t rotation;
    std::int16_t stored;
  };
  // The trackbar has 201 positions for a 16-bit range, so its middle lands on -1 and not on 0: 100
  // * 65535 / 200 is 32767 once cut, less 32768. The settings hold an eighth of the page's value,
  // with the division cut towards zero. That makes -1 a stored 0, where a right shift would have
  // left -1, and the ends become 4095 and -4096.
  for (const Case& c : {Case{100, -1, 0}, Case{200, 32767, 4095}, Case{0, -32768, -4096}}) {
    EXPECT_EQ(RauchRotationOfPosition(c.position), c.rotation) << c.position;
    FxSettings s = Defaults();
    RauchPageValues v{};
    v.flags = RAUCH_PAGE_ON;
    v.rotation = c.rotation;
    RauchPageStore(&v, &s);
    EXPECT_EQ(FxSettingsDiffusor(&s)->rotation, c.stored);
  }
  // A full 16-bit diffusor rotation fits the page's value and comes back unchanged.
  FxSettings s = Defaults();
  FxDiffusor* d = FxSettingsDiffusor(&s);
  d->rotation = -32768;
  // Some softness is needed for the page to open switched on. With none the store below would
  // write a rotation of 0 instead of the value under test.
  d->soft = 100;
  RauchPageValues v{};
  RauchPageLoad(context_, &v, &s);
  // The page's value is eight times the stored one: -32768 * 8 = -262144. It does not fit 16 bits,
  // so the page record needs its wider member for it.
  EXPECT_EQ(v.rotation, -262144);
  RauchPageStore(&v, &s);
  EXPECT_EQ(d->rotation, -32768);

  // Only a rotation: the page opens switched off; switched off it stores zeros.
  d->soft = 0;
  FxSettingsSources(&s)->l0_moreframes = 7;
  RauchPageLoad(context_, &v, &s);
  EXPECT_EQ(v.flags & RAUCH_PAGE_ON, 0u);
  RauchPageStore(&v, &s);
  EXPECT_EQ(d->rotation, 0);
  EXPECT_EQ(FxSettingsSources(&s)->l0_moreframes, 0);
  // The store clears the frames in the settings but leaves the page record alone, so the 7 loaded
  // while the page was off is still there.
  EXPECT_EQ(v.lead_out, 7);

  RauchPageValues zero{};
  // The result tells whether anything was filled in: 1 for an empty record, and 0 on the second
  // call because the values are there by then. 13107 is exactly 20 % of 65535, and 3276 is 5 %
  // (3276.75) with the fraction dropped.
  EXPECT_EQ(RauchPageApplyDefaults(&zero), 1);
  EXPECT_EQ(zero.left, 13107);
  EXPECT_EQ(zero.bottom, 13107);
  EXPECT_EQ(zero.softness, 3276);
  EXPECT_EQ(RauchPageApplyDefaults(&zero), 0);
}

// A colour range has no layer kind of its own. It is stored as a file layer plus an option bit,
// and the load must look at the bit to tell it from an ordinary picture. The start rotation also
// reaches the mask's keyframe, even with no mask chosen, and comes back into the page's single
// start keyframe.
TEST_F(PageValuesTest, OverlayColourRangeLoopsAndPercents) {
  FxSettings s = Defaults();
  OverlayPageValues v;
  OverlayPageValuesInit(&v);
  v.gfx_choice = CHOICE_COLOUR;
  v.mask_choice = CHOICE_NONE;
  v.loops = 4;
  v.start.rotation = 1234;
  ContextStringSet(context_, &v.gfx_file, "c:\\pics\\range.tga");
  OverlayPageStore(&v, &s);
  const FxOverlay* o = FxSettingsOverlay(&s);
  EXPECT_EQ(o->overlay_gfx.kind, LAYER_FILE);
  EXPECT_NE(o->options & OVERLAY_OPTION_COLORRANGE, 0u);
  EXPECT_EQ(o->overlay_msk.start.rotation, 1234);
  EXPECT_EQ(o->overlay_gfx.loops, 4);
  OverlayPageValues back;
  OverlayPageValuesInit(&back);
  OverlayPageLoad(context_, &back, &s);
  EXPECT_EQ(back.gfx_choice, CHOICE_COLOUR);
  EXPECT_STREQ(back.gfx_file, "c:\\pics\\range.tga");
  EXPECT_EQ(back.start.rotation, 1234);
  // A mask level of 32767 shows as 49 % and becomes 32112; a coverage of 32768 stays.
  EXPECT_EQ(OverlayPercentOf(OVERLAY_LEVEL_DEFAULT), 49);
  // Percent to value rounds to the nearest, while value to percent cuts off. 32767 is 49.9992 %
  // and is cut to 49, and 49 % is 32112.15, stored as 32112.
  EXPECT_EQ(OverlayValueOfPercent(49), 32112);
  // 32768 survives where 32767 does not: it is just above 50 %, is cut to 50, and 50 % is 32767.5,
  // which rounds up to 32768 again.
  EXPECT_EQ(OverlayValueOfPercent(OverlayPercentOf(0x8000)), 0x8000);
  for (OverlayPageValues* r : {&v, &back}) {
    ContextStringFree(context_, r->gfx_file);
    ContextStringFree(context_, r->mask_file);
  }
}

// ---- the dialog ----------------------------------------------------------------------------

class SettingsDialogTest : public EditorControlsTest {
 protected:
  void SetUp() override {
    EditorControlsTest::SetUp();
    InitCommonControls();
    CatalogueInit();
    FxSettingsInit(context_->current);
  }
  // Clicks the tab's label in a tab control of the window (the dialog's is 101).
  static void ClickTab(HWND dialog, int tab, int id = 101) {
    HWND tabs = GetDlgItem(dialog, id);
    RECT r{};
    SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
    Click(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Pump();
  }
  // Asks the dialog module for the page now shown and ignores the argument. A change of tab closes
  // the old page, so a handle fetched before ClickTab on the dialog must be fetched again
  // afterwards.
  static HWND Page(HWND) { return SettingsDialogPage(); }
  // Setting the text makes the edit control notify its page just as typing does, so the page takes
  // in the value. Pump then handles whatever that has put in the message queue.
  static void SetField(HWND page, int id, const char* text) {
    SetDlgItemTextA(page, id, text);
    Pump();
  }
};

TEST_F(SettingsDialogTest, EveryPageIsPinned) {
  FxSettingsMixer(context_->current)->mode = MODE_COLOR;
  FxSettingsMixer(context_->current)->alpha_msk.kind = LAYER_VIDEO_B;
  // Bytes from the top are blue, green and red, with the lowest byte left out of the colour: here
  // blue 0x20, green 0xC0 and red 0x40. Three different values let a mix-up of channels show in
  // the picture.
  FxSettingsMixer(context_->current)->color = 0x20C04000;
  script::Dialog([&](HWND dialog) {
    EXPECT_EQ(SettingsDialogCurrentTab(), TAB_VIDEO_A);
    const char* names[] = {"settings_video_a", "settings_video_b", "settings_mixer", "settings_rauch",
                           "settings_overlay"};
    for (int tab = 0; tab < kSettingsTabCount; ++tab) {
      ClickTab(dialog, tab);
      EXPECT_EQ(SettingsDialogCurrentTab(), tab);
      // The preview is moved on by hand and its messages are handled before the picture is taken,
      // so that the new frame is on the screen when it is compared.
      PreviewStep(context_);
      Pump();
      ExpectPinnedSnapshot(dialog, names[tab]);
    }
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
}

// The fourth argument chooses what button 102 means. With 1 it is labelled for updating an
// existing effect and ends the dialog with SETTINGS_UPDATE, and with 0 it offers a new effect. The
// last argument is the effect's name, which goes into the caption in quotes.
TEST_F(SettingsDialogTest, ButtonsCaptionAndResults) {
  script::Dialog([&](HWND dialog) {
    char text[128];
    GetDlgItemTextA(dialog, 102, text, sizeof text);
    EXPECT_STREQ(text, "Aktualisieren");
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "Effekt - Einstellungen f\xFCr \"Welle\"");
    Click(GetDlgItem(dialog, 102));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_RAUCH, 1, "Welle"), SETTINGS_UPDATE);
  script::Dialog([&](HWND dialog) {
    char text[64];
    GetDlgItemTextA(dialog, 102, text, sizeof text);
    EXPECT_STREQ(text, "Neuer Effekt");
    Click(GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_MIXER, 0, nullptr), SETTINGS_CANCEL);
}

// Follows one value through its three holders: the field on the page, the settings being edited,
// and the state kept from the opening of the dialog. A page passes its fields to the settings when
// it closes, whether by a change of tab or by the end of the dialog.
TEST_F(SettingsDialogTest, PagesWriteWhenTheyCloseAndRestoreShowsTheOpening) {
  FxSettingsSources(context_->current)->source_a.start.rotation = 0;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    // 25 % of a turn on the rotation field of Video-A.
    SetField(page, 111, "25");
    EXPECT_EQ(FxSettingsSources(context_->current)->source_a.start.rotation, 0);
    ClickTab(dialog, TAB_MIXER);
    // The change of tab has closed the page and so written it: a quarter of 65536 is 16384.
    EXPECT_EQ(FxSettingsSources(context_->current)->source_a.start.rotation, 16384);
    ClickTab(dialog, TAB_VIDEO_A);
    page = Page(dialog);
    char text[32];
    GetDlgItemTextA(page, 111, text, sizeof text);
    EXPECT_STREQ(text, "25.00");
    // Button 103 goes back to the settings as they were when the dialog opened, not when this page
    // opened. The page opened on 25.00 and still has to show 0.00.
    Click(GetDlgItem(dialog, 103));
    Pump();
    GetDlgItemTextA(page, 111, text, sizeof text);
    EXPECT_STREQ(text, "0.00");
    // Restoring changes the page alone. The settings keep 16384 until the page is written by OK,
    // which is why the check after the dialog finds 0.
    EXPECT_EQ(FxSettingsSources(context_->current)->source_a.start.rotation, 16384);
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
  // The last page shown is written when the dialog ends.
  EXPECT_EQ(FxSettingsSources(context_->current)->source_a.start.rotation, 0);
}

TEST_F(SettingsDialogTest, StartAndEndeEditsBothSidesUntilItIsLeft) {
  FxLayer& a = FxSettingsSources(context_->current)->source_a;
  a.end.rotation = 1000;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    // Tab control 122 belongs to the page and picks the side being edited: 0 is the start, 1 the
    // end and 2 both together.
    ClickTab(page, 2, 122);
    SetField(page, 111, "50");
    ClickTab(dialog, TAB_MIXER);
    // Half a turn is 32768 and goes to both sides, replacing the end's 1000.
    EXPECT_EQ(a.start.rotation, 32768);
    EXPECT_EQ(a.end.rotation, 32768);
    ClickTab(dialog, TAB_VIDEO_A);
    page = Page(dialog);
    SetField(page, 111, "25");
    // Leaving "Start and Ende" gives END back as it was when this page opened.
    ClickTab(page, 1, 122);
    Click(GetDlgItem(dialog, IDOK));
  });
  RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr);
  EXPECT_EQ(a.start.rotation, 16384);
  // The end goes back to 32768, which the page found when it opened for the second time, and not
  // to the 1000 from before the dialog. The 25 % typed in between stays on the start side alone.
  EXPECT_EQ(a.end.rotation, 32768);
}

// In an AM mode the alpha part lies in the mixer's mode and the layer itself is a plain file. The
// move dialog is given the layer and shows CHOICE_FILE, so its OK must not lead the page to store
// the mode of an ordinary file mask.
TEST_F(SettingsDialogTest, MoveDialogOfAnAlphaMaskKeepsItsKind) {
  FxMixer* m = FxSettingsMixer(context_->current);
  m->mode = MODE_AM;
  m->alpha_msk.kind = LAYER_FILE;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    // The inner script has to be in place before the button is clicked, since the click opens a
    // second modal dialog and the rest of this callback waits until that one has closed.
    script::Dialog([&](HWND move) {
      char caption[32];
      GetWindowTextA(move, caption, sizeof caption);
      EXPECT_STREQ(caption, "Bewegung");
      EXPECT_EQ(ComboGetSelectedData(move, 109), CHOICE_FILE);
      SetDlgItemTextA(move, 111, "10");
      Pump();
      ExpectPinnedSnapshot(move, "move_dialog");
      Click(GetDlgItem(move, IDOK));
    });
    Click(GetDlgItem(page, 109));
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_MIXER, 0, nullptr), SETTINGS_OK);
  EXPECT_EQ(m->mode, MODE_AM);
  // Ten percent of a turn is 6553.6, and the fraction is dropped.
  EXPECT_EQ(m->alpha_msk.start.rotation, 6553);
}

// The page's preview stands still while the move dialog of one of its layers is open.
TEST_F(SettingsDialogTest, MoveDialogsOfTheMixerAndOverlayHoldThePagesPreview) {
  FxMixer* m = FxSettingsMixer(context_->current);
  m->mode = MODE_TEXTURE;
  m->alpha_msk.kind = LAYER_VIDEO_A;
  m->texture.kind = LAYER_VIDEO_B;
  FxOverlay* o = FxSettingsOverlay(context_->current);
  o->overlay_gfx.kind = LAYER_VIDEO_B;
  o->overlay_msk.kind = LAYER_VIDEO_A;
  // One row per button that opens a move dialog: the tab it is on, the control showing that page's
  // preview, and the button. The mixer has two of them for the same preview, one for each of its
  // layers.
  struct Case {
    int tab;
    int preview;
    int button;
  };
  const Case cases[] = {{TAB_MIXER, 128, 109}, {TAB_MIXER, 128, 132}, {TAB_OVERLAY, 101, 112}};
  script::Dialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "tab " << c.tab << ", button " << c.button);
      ClickTab(dialog, c.tab);
      HWND page = Page(dialog);
      ASSERT_NE(page, nullptr);
      // The ticker is looked up before the move dialog opens and then watched through the same
      // pointer, so both checks speak of the page's own preview and not of the one inside the move
      // dialog.
      const TickerNode* ticker = WinViewInstanceOf(GetDlgItem(page, c.preview))->ticker;
      ASSERT_NE(ticker, nullptr);
      script::Dialog([&](HWND move) {
        EXPECT_EQ(ticker->paused, 1) << "held while the move dialog is open";
        Click(GetDlgItem(move, IDCANCEL));
      });
      Click(GetDlgItem(page, c.button));
      Pump();
      EXPECT_EQ(ticker->paused, 0) << "running again once it closed";
    }
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
}

// Typed numbers are held to their ranges while the field keeps what was typed; words that
// read as no finite number count as 0.
TEST_F(SettingsDialogTest, NumberFieldsHoldTheirRangesAndTheTrackbarsFollow) {
  // The trackbar position and the stored value are separate expectations because the field reaches
  // further than the trackbar. 5000 % is held at 4000 %, which is 40 turns or 40 * 65536 =
  // 2621440, while the trackbar stops at its end. A scale of -50 % is stored as -32768 although
  // the trackbar can show no less than 0.
  struct Case {
    int field;
    const char* typed;
    int trackbar;
    int position;
    std::int32_t FxKeyframe::*member;
    std::int32_t stored;
  };
  const Case cases[] = {
      {111, "5000", 105, 100, &FxKeyframe::rotation, 2621440},  // 40 turns
      {119, "-50", 118, 0, &FxKeyframe::scale_x, -32768},
      {116, "nan", 115, 50, &FxKeyframe::move_y, 0},
      {114, "-inf", 113, 50, &FxKeyframe::move_x, 0},
      {121, "infinity", 120, 0, &FxKeyframe::scale_y, 0},
  };
  FxLayer& b = FxSettingsSources(context_->current)->source_b;
  // Set to something other than 0, so that the zeros expected for "nan" and "-inf" prove that the
  // fields were written and not just left alone.
  b.start.move_x = b.start.move_y = 1000;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
      SetField(page, c.field, c.typed);
      EXPECT_EQ(SendDlgItemMessageA(page, c.trackbar, TBM_GETPOS, 0, 0), c.position) << c.typed;
    }
    Click(GetDlgItem(dialog, IDOK));
  });
  RunSettingsDialog(context_, nullptr, TAB_VIDEO_B, 0, nullptr);
  // The stored values can be checked only now, since the page writes them when it closes. The
  // member pointer in each row picks the keyframe member to compare.
  for (const Case& c : cases) EXPECT_EQ(b.start.*c.member, c.stored) << c.typed;
}

TEST_F(SettingsDialogTest, DiffusorSwitchPutsBackDefaults) {
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    // An empty diffusor opens switched off. Clicking the box with no values in the page is what
    // brings in the defaults.
    EXPECT_EQ(IsDlgButtonChecked(page, 101), BST_UNCHECKED);
    Click(GetDlgItem(page, 101));
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  // The script is only registered so far, so clearing the diffusor here still comes before the
  // dialog reads it.
  FxDiffusor* d = FxSettingsDiffusor(context_->current);
  *d = FxDiffusor{};
  RunSettingsDialog(context_, nullptr, TAB_RAUCH, 0, nullptr);
  EXPECT_EQ(d->borleft, 13107);
  EXPECT_EQ(d->bortop, 13107);
  // The page puts back 3276 (5 %) and shows it; the shown field stores its whole percent again.
  EXPECT_EQ(d->soft, 3277);
}

// A number typed outside its field's range is held to it at once, trackbar and value, while the
// field keeps what is typed, so typing on goes where the cursor is; the field shows the held
// number once the focus leaves it.
TEST_F(SettingsDialogTest, TypedValuesOutsideTheirRangeAreHeldAndShownAsHeldWhenLeft) {
  struct Case {
    int tab;
    int field;
    int trackbar;
    const char* typed;  // after the field's text "85", the cursor at its end
    const char* shown;  // once the focus left the field
    int position;
    int (*stored)(FxSettings* s);
    int want;
  };
  // The unary plus promotes the 16-bit member to int. The lambda then returns exactly int, without
  // which it would not convert to the function pointer in the table.
  const auto fade_max = [](FxSettings* s) { return +FxSettingsOverlay(s)->overlay_fademax; };
  const auto fade_end = [](FxSettings* s) { return +FxSettingsOverlay(s)->overlay_fade.end_time; };
  // "\b" stands for the backspace key, and without it the keys are added after "85": "57" makes
  // 8557, held at 100. Other rows check long digit strings, leading zeros, words and negative
  // numbers. The expected value follows the field's own scale, so the mixer's 0 % brightness is
  // -32768. Field 120 counts frames and not percents, and so shows 65535 with its trackbar at 100.
  const Case cases[] = {
      {TAB_OVERLAY, 119, 118, "57", "100", 100, fade_end, 65535},
      {TAB_OVERLAY, 119, 118, "1234567890123", "100", 100, fade_end, 65535},
      {TAB_OVERLAY, 119, 118, "\b\b00000000000005", "5", 5, fade_end, 3277},
      {TAB_OVERLAY, 122, 123, "\b\bnan", "0", 0, fade_max, 0},
      {TAB_OVERLAY, 122, 123, "\b\b-5", "0", 0, fade_max, 0},
      {TAB_OVERLAY, 116, 117, "0", "100", 100,
       [](FxSettings* s) { return +FxSettingsOverlay(s)->overlay_fade.start_time; }, 65535},
      {TAB_OVERLAY, 128, 127, "\b\b-5", "0", 0, [](FxSettings* s) { return +FxSettingsOverlay(s)->level; }, 0},
      {TAB_MIXER, 113, 115, "9", "100", 100, [](FxSettings* s) { return +FxSettingsMixer(s)->level; }, 65535},
      {TAB_MIXER, 114, 112, "\b\b-5", "0", 0, [](FxSettings* s) { return +FxSettingsMixer(s)->soft; }, -32768},
      {TAB_MIXER, 121, 120, "000", "100", 100, [](FxSettings* s) { return +FxSettingsMixer(s)->alpha_time.end_time; },
       65535},
      {TAB_RAUCH, 105, 104, "0", "100", 100, [](FxSettings* s) { return +FxSettingsDiffusor(s)->soft; }, 65535},
      {TAB_RAUCH, 107, 106, "\b\b-5", "0", 0, [](FxSettings* s) { return +FxSettingsDiffusor(s)->random; }, 0},
      {TAB_RAUCH, 118, 117, "\b\b-5", "0", 0, [](FxSettings* s) { return +FxSettingsSources(s)->l0_moreframes; }, 0},
      {TAB_RAUCH, 120, 108, "00000", "65535", 100, [](FxSettings* s) { return +FxSettingsDiffusor(s)->preframes; },
       65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << c.tab << " field " << c.field << " typed " << c.typed);
    FxSettingsInit(context_->current);
    FxDiffusor* d = FxSettingsDiffusor(context_->current);
    // Softness and borders are set so that the diffusor page opens switched on with its values in
    // place. An empty diffusor would open it switched off and store zeros.
    d->soft = 6553;
    d->borleft = d->borright = d->bortop = d->borbottom = 13107;
    FxOverlay* o = FxSettingsOverlay(context_->current);
    o->overlay_msk.kind = LAYER_VIDEO_A;
    o->options |= 1;  // "Use MixMask": the mask level can be typed
    script::Dialog([&](HWND dialog) {
      HWND page = Page(dialog);
      ASSERT_NE(page, nullptr);
      HWND field = GetDlgItem(page, c.field);
      SetField(page, c.field, "85");
      SetFocus(field);
      // Puts the cursor behind "85", because setting the text does not leave it there and the keys
      // that follow must be added at the end.
      SendMessageA(field, EM_SETSEL, 2, 2);
      // Keeps its own record of what the field should hold, key by key. Comparing the two at the
      // end catches a page that puts the held number into the field while the user is still
      // typing.
      std::string typed = "85";
      for (const char* k = c.typed; *k; ++k) {
        if (*k == '\b') {
          winplat::ui::driver::PressKey(VK_BACK);
          typed.pop_back();
        } else {
          winplat::ui::driver::Type(std::string(1, *k));
          typed += *k;
        }
      }
      char text[32];
      GetDlgItemTextA(page, c.field, text, sizeof text);
      EXPECT_EQ(std::string(text), typed) << "the field took back what was typed";
      DWORD from = 0;
      DWORD to = 0;
      SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      // The cursor has to stand behind the last key. A page that rewrote the field would move it,
      // and the next key would land in the wrong place.
      EXPECT_EQ(from, typed.size());
      EXPECT_EQ(SendDlgItemMessageA(page, c.trackbar, TBM_GETPOS, 0, 0), c.position);
      // Moving the focus to the trackbar is what makes the field give up the typed text and show
      // the number that was held all along.
      SetFocus(GetDlgItem(page, c.trackbar));
      Pump();
      GetDlgItemTextA(page, c.field, text, sizeof text);
      EXPECT_STREQ(text, c.shown);
      SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      // The cursor keeps its place unless the new text is too short for it: after "8557" it stands
      // at 4, and "100" lets it stand at 3.
      EXPECT_EQ(from, std::min(typed.size(), std::string(c.shown).size())) << "the cursor stays where it was";
      Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(RunSettingsDialog(context_, nullptr, c.tab, 0, nullptr), SETTINGS_OK);
    EXPECT_EQ(c.stored(context_->current), c.want);
  }
}

// A motion carried over from the menu goes straight into the other layer of the settings, unlike
// typed values, which wait for their page to close. The check therefore stands inside the script,
// while the overlay page is still open.
TEST_F(SettingsDialogTest, QuickChoiceMovesTheMotionAtOnce) {
  FxOverlay* o = FxSettingsOverlay(context_->current);
  o->overlay_gfx.kind = LAYER_VIDEO_B;
  o->overlay_msk.kind = LAYER_VIDEO_A;
  o->overlay_gfx.start.rotation = 4096;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    script::Menu([](const winplat::ui::MenuView& menu) {
      EXPECT_EQ(menu.rows.size(), 4u);
      // The literal is split after \xFC because the letters that follow it, "b" and "e", are
      // hexadecimal digits too and would otherwise be read as part of the same escape.
      EXPECT_EQ(menu.rows[2].text, "Bewegung \xFC" "bertragen nach Video-A");
      return 2u;
    });
    Click(GetDlgItem(page, 114));
    Pump();
    EXPECT_EQ(FxSettingsSources(context_->current)->source_a.start.rotation, 4096);
    Click(GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_OVERLAY, 0, nullptr), SETTINGS_CANCEL);
}

// ---- trackbar drags ------------------------------------------------------------------------

// Presses a trackbar's thumb and moves it to a fraction of its channel, the button held.
POINT GrabThumb(HWND bar, double fraction) {
  RECT thumb{}, channel{};
  SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  const POINT to{channel.left + static_cast<LONG>((channel.right - channel.left) * fraction), from.y};
  winplat::ui::driver::MouseButton(bar, from, WM_LBUTTONDOWN);
  winplat::ui::driver::MoveMouse(bar, to);
  return to;
}
int Position(HWND bar) { return static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0)); }

class TrackbarDragTest : public SettingsDialogTest {
 protected:
  static const WinViewInstance* Shown(HWND page, int preview) { return WinViewInstanceOf(GetDlgItem(page, preview)); }
  // The red of the preview's picture near its left edge: the left of input A is dark, input B
  // is red all over.
  static int RedAtLeft(HWND page, int preview) {
    HWND control = GetDlgItem(page, preview);
    const WinViewInstance* v = WinViewInstanceOf(control);
    HDC dc = GetDC(control);
    // The picture is centred in its control, so half of the unused width is skipped, and two
    // pixels more to be clear of the edge. The height is taken at the middle.
    const COLORREF c = GetPixel(dc, (v->client_width - v->picture_width) / 2 + 2, v->client_height / 2);
    ReleaseDC(control, dc);
    return GetRValue(c);
  }
};

// While a window trackbar is held, the preview shows a still of the middle frame with the fade
// closed to a single instant at the dragged time. The middle frame then lies wholly on one side of
// it: at 30 % the change to B is over by the middle, and at 70 % it has not begun.
TEST_F(TrackbarDragTest, TheMixersWindowTrackbarsShowTheMiddleFrameOfTheWindowDragged) {
  FxSettings* s = context_->current;
  FxSettingsMixer(s)->mode = MODE_FADE;
  FxSettingsDiffusor(s)->fade_time = {6553, 58982, 0};  // 10 % .. 90 %
  int dragged = -1;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    HWND fade_start = GetDlgItem(page, 123);
    // The whole cross-fade before the middle shows B there, after it A.
    for (const auto& [fraction, b_shown] : {std::pair{0.3, true}, {0.7, false}}) {
      SCOPED_TRACE(testing::Message() << "dragged to " << fraction);
      const POINT at = GrabThumb(fade_start, fraction);
      const WinViewInstance* v = Shown(page, 128);
      ASSERT_EQ(v->content.kind, WINVIEW_EFFECT_STILL) << "a still while the thumb is held";
      EXPECT_EQ(v->position, v->frame_count / 2);
      const FxDiffusor* shown = FxSettingsDiffusor(&v->content.effect.settings);
      EXPECT_EQ(shown->fade_time.start_time, shown->fade_time.end_time) << "the window closed on the dragged time";
      if (b_shown)
        EXPECT_GT(RedAtLeft(page, 128), 200);
      else
        EXPECT_LT(RedAtLeft(page, 128), 60);
      winplat::ui::driver::MouseButton(fade_start, at, WM_LBUTTONUP);
      // The view is the same object before and after the release, so the change of its content
      // kind shows that the animation came back in place.
      EXPECT_EQ(v->content.kind, WINVIEW_EFFECT) << "animated again once let go";
    }
    dragged = Position(fade_start);
    char text[16];
    GetDlgItemTextA(page, 124, text, sizeof text);
    EXPECT_EQ(text, std::to_string(dragged)) << "the field follows the thumb";
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_MIXER, 0, nullptr), SETTINGS_OK);
  // The last drag stops near 70 %, still before the end at 90 %. The end must come out unchanged:
  // 90 % is 58981.5 and rounds to the 58982 it started with.
  EXPECT_EQ(FxSettingsDiffusor(s)->fade_time.start_time, MixerValueOfPercent(dragged));
  EXPECT_EQ(FxSettingsDiffusor(s)->fade_time.end_time, MixerValueOfPercent(90));
}

// The overlay's fade trackbars do not show the middle frame. They show the frame at the time
// dragged to, with the fade opened to the whole length, so that the graphic can be judged at the
// moment its fade starts or ends.
TEST_F(TrackbarDragTest, TheOverlaysFadeTrackbarsShowTheFrameAtTheTimeDragged) {
  FxOverlay* o = FxSettingsOverlay(context_->current);
  o->overlay_gfx.kind = LAYER_VIDEO_B;
  o->overlay_msk.kind = LAYER_VIDEO_A;
  o->overlay_fade = {6553, 58981, 0};
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    for (const int bar_id : {117, 118}) {
      SCOPED_TRACE(testing::Message() << "trackbar " << bar_id);
      HWND bar = GetDlgItem(page, bar_id);
      const POINT at = GrabThumb(bar, 0.3);
      const WinViewInstance* v = Shown(page, 101);
      ASSERT_EQ(v->content.kind, WINVIEW_EFFECT_STILL);
      const std::uint16_t time = OverlayValueOfPercent(Position(bar));
      // The expected frame repeats the page's arithmetic, including the cut to a whole frame. At
      // position 30 the time is 19661, and the frame is the one three tenths of the way through.
      EXPECT_EQ(v->position, static_cast<std::uint32_t>(v->frame_count * (time / 65535.0f)));
      const FxOverlay* shown = FxSettingsOverlay(&v->content.effect.settings);
      EXPECT_EQ(shown->overlay_fade.start_time, 0) << "the graphic shows unfaded";
      EXPECT_EQ(shown->overlay_fade.end_time, 65535);
      winplat::ui::driver::MouseButton(bar, at, WM_LBUTTONUP);
      EXPECT_EQ(v->content.kind, WINVIEW_EFFECT);
    }
    // The coverage shows the middle frame.
    HWND coverage = GetDlgItem(page, 123);
    const POINT at = GrabThumb(coverage, 0.8);
    const WinViewInstance* v = Shown(page, 101);
    EXPECT_EQ(v->position, v->frame_count / 2);
    EXPECT_EQ(FxSettingsOverlay(&v->content.effect.settings)->overlay_fademax,
              OverlayValueOfPercent(Position(coverage)));
    winplat::ui::driver::MouseButton(coverage, at, WM_LBUTTONUP);
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_OVERLAY, 0, nullptr), SETTINGS_OK);
  // Both trackbars were pulled to 30 % of channels with the same scale, so the fade's start and
  // end meet. An empty fade like this is kept as it is.
  EXPECT_EQ(o->overlay_fade.start_time, o->overlay_fade.end_time) << "both dragged to the same place";
}

TEST_F(TrackbarDragTest, ASourcePagesTrackbarShowsTheEditedKeyframeStill) {
  FxLayer& a = FxSettingsSources(context_->current)->source_a;
  a.end.rotation = 16384;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    ClickTab(page, 1, 122);  // "End position"
    HWND rotation = GetDlgItem(page, 105);
    const POINT at = GrabThumb(rotation, 0.75);
    const WinViewInstance* v = Shown(page, 103);
    ASSERT_EQ(v->content.kind, WINVIEW_EFFECT_STILL);
    EXPECT_EQ(v->position, v->frame_count / 2);
    // The layer stands still in its END keyframe with the rotation dragged to.
    const FxLayer& shown = FxSettingsSources(&v->content.effect.settings)->source_b;
    EXPECT_EQ(shown.start, shown.end);
    // The trackbar's middle is no rotation and its ends are a full turn either way, so position p
    // means 2p - 100 percent. Position 75 is 50 %, or 32768.
    const std::int32_t dragged = static_cast<std::int32_t>((2.0 * Position(rotation) - 100.0) * 65536.0 / 100.0);
    EXPECT_EQ(shown.end.rotation, dragged);
    winplat::ui::driver::MouseButton(rotation, at, WM_LBUTTONUP);
    EXPECT_EQ(v->content.kind, WINVIEW_EFFECT);
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
  EXPECT_NE(a.end.rotation, 16384);
  EXPECT_EQ(a.start.rotation, 0) << "only the edited side";
}

// ---- the pages on their own ----------------------------------------------------------------

class PageRunModalTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    // The window class must be registered before CreateWindowExA can name it.
    Recorder::Register();
    owner_ = CreateWindowExA(0, "Recorder", "owner", WS_POPUP | WS_VISIBLE, 200, 150, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    // What a page that took its owner for the settings dialog would read as its place.
    SetWindowLongPtrA(owner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&decoy_));
  }
  // A page run on its own is a captioned window of its own, centred on its owner.
  void ExpectOnItsOwn(HWND page, const char* caption) const {
    EXPECT_EQ(GetWindowLongA(page, GWL_STYLE) & WS_CHILD, 0);
    char text[64];
    GetWindowTextA(page, text, sizeof text);
    EXPECT_STREQ(text, caption);
    RECT own{}, owner{};
    GetWindowRect(page, &own);
    GetWindowRect(owner_, &owner);
    // A tolerance of one pixel is allowed because halving an odd width or height drops a half.
    EXPECT_NEAR((own.left + own.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((own.top + own.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
  }
  HWND owner_ = nullptr;
  RECT decoy_{300, 250, 301, 251};
};

// With two separate records the page copies the source into the working one and edits just that.
// The file name is duplicated in the copy, so the caller has two sets of strings to free.
TEST_F(PageRunModalTest, TheMixerPageEditsACopyAndReturnIsOk) {
  MixerPageValues source;
  MixerPageValuesInit(&source);
  source.mask_choice = CHOICE_FILE;
  source.sharpness = MixerValueOfPercent(20);
  ContextStringSet(context_, &source.mask_file, "c:\\pics\\mask.tga");
  MixerPageValues working;
  MixerPageValuesInit(&working);
  script::Dialog([&](HWND page) {
    ExpectOnItsOwn(page, "GfxMixer");
    char text[64];
    GetDlgItemTextA(page, 102, text, sizeof text);
    EXPECT_STREQ(text, "c:\\pics\\mask.tga");
    SetField(page, 113, "30");
    winplat::ui::driver::PressKey(VK_RETURN);
  });
  EXPECT_EQ(MixerPageRunModal(context_, owner_, &source, &working), 1);
  EXPECT_EQ(working.sharpness, MixerValueOfPercent(30));
  EXPECT_EQ(source.sharpness, MixerValueOfPercent(20)) << "the source is left as it was";
  ASSERT_NE(working.mask_file, nullptr);
  EXPECT_NE(working.mask_file, source.mask_file) << "the copy owns its own strings";
  EXPECT_STREQ(working.mask_file, "c:\\pics\\mask.tga");
  for (MixerPageValues* v : {&source, &working}) {
    ContextStringFree(context_, v->mask_file);
    ContextStringFree(context_, v->texture_file);
  }
}

// The same record is passed as source and as working copy. Cancelling then returns 0 but undoes
// nothing: the typed 40 % stays in the record. A caller who wants the old values back after a
// cancel has to pass two records.
TEST_F(PageRunModalTest, TheRauchPageRunsOnOneRecordAndEscapeIsCancel) {
  RauchPageValues values{};
  values.flags = RAUCH_PAGE_ON;
  values.softness = RauchValueOfPercent(10);
  values.left = values.right = values.top = values.bottom = 13107;
  script::Dialog([&](HWND page) {
    ExpectOnItsOwn(page, "RauchGenerator");
    SetField(page, 107, "40");
    winplat::ui::driver::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(RauchPageRunModal(context_, owner_, &values, &values), 0);
  EXPECT_EQ(values.randomness, RauchValueOfPercent(40)) << "the caller's record was the working one";
  EXPECT_EQ(values.softness, RauchValueOfPercent(10));
}

TEST_F(PageRunModalTest, TheOverlayPageEndsWithTheCloseBoxAndOkButtonsEndIt) {
  OverlayPageValues source;
  OverlayPageValuesInit(&source);
  source.gfx_choice = CHOICE_VIDEO_B;
  source.mask_choice = CHOICE_VIDEO_A;
  OverlayPageValues working;
  OverlayPageValuesInit(&working);
  script::Dialog([&](HWND page) {
    ExpectOnItsOwn(page, "OverlayReq");
    EXPECT_EQ(ComboGetSelectedData(page, 103), CHOICE_VIDEO_B);
    SetField(page, 122, "75");
    PostMessageA(page, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(OverlayPageRunModal(context_, owner_, &source, &working), 0);
  // The close box counts as a cancel, yet the working record still holds what was typed. The
  // result alone tells the caller whether to use it.
  EXPECT_EQ(working.fade_max, OverlayValueOfPercent(75));
  EXPECT_EQ(source.fade_max, OVERLAY_FADEMAX_DEFAULT);
  // The page's move dialog runs from the page on its own as from the tab.
  script::Dialog([&](HWND page) {
    script::Dialog([&](HWND move) {
      SetField(move, 111, "10");
      Click(GetDlgItem(move, IDOK));
    });
    Click(GetDlgItem(page, 112));
    Pump();
    SendMessageA(page, WM_COMMAND, IDOK, 0);
  });
  // The second run starts from the unchanged source again and ends with 1. The move dialog's 10 %
  // has then gone through the page into the working record, as 6553.
  EXPECT_EQ(OverlayPageRunModal(context_, owner_, &source, &working), 1);
  EXPECT_EQ(working.start.rotation, 6553);
  for (OverlayPageValues* v : {&source, &working}) {
    ContextStringFree(context_, v->gfx_file);
    ContextStringFree(context_, v->mask_file);
  }
}

// ---- the canvas of the source pages --------------------------------------------------------

class PageCanvasTest : public SettingsDialogTest {
 protected:
  static constexpr int kCanvas = 104;
  static WinPosCanvas* CanvasOn(HWND page) { return WinPosCanvasOf(GetDlgItem(page, kCanvas)); }
  static CanvasPoint Corner(HWND page, int n) { return CanvasOn(page)->quad->quad.corners[n]; }
  static CanvasPoint Centre(HWND page) { return CanvasOn(page)->quad->quad.centre; }
  // Presses the mouse on a canvas point, moves it by (dx, dy) pixels and lets go there.
  static void DragBy(HWND page, CanvasPoint from, int dx, int dy) {
    const POINT p = WinPosPixel(CanvasOn(page), from);
    winplat::ui::driver::Drag(GetDlgItem(page, kCanvas), p, {p.x + dx, p.y + dy}, 3);
  }
  // A corner of the unit square moved by pixels, in 16.16, on a canvas of the default geometry.
  static FxPoint Moved(HWND page, FxPoint corner, int dx, int dy) {
    // unit_x and unit_y are the pixels that the unit square takes up on the canvas, so a distance
    // in pixels divided by them is a fraction of the picture. On a canvas with 100 pixels to the
    // unit, 10 pixels are 0.1, or 6553 in 16.16.
    const WinPosCanvas* c = CanvasOn(page);
    return {corner.x + static_cast<std::int32_t>(dx / c->unit_x * 65536),
            corner.y + static_cast<std::int32_t>(dy / c->unit_y * 65536)};
  }
  // Two steps of 1/65536 are allowed, enough for the roundings on the way from pixels to the
  // canvas's fractions and on to fixed point, and far less than a pixel.
  static void ExpectCorners(const FxKeyframe& k, const FxPoint (&want)[4], const char* what) {
    for (int n = 0; n < 4; ++n) {
      EXPECT_NEAR(k.vertex[n].x, want[n].x, 2) << what << " corner " << n;
      EXPECT_NEAR(k.vertex[n].y, want[n].y, 2) << what << " corner " << n;
    }
  }
  static constexpr FxPoint kUnitSquare[4] = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
};

TEST_F(PageCanvasTest, DraggingEachHandleMovesItsOwnCornerAndItStaysThere) {
  // Each handle goes its own way, so that a corner taken for another shows.
  const POINT moves[4] = {{10, 6}, {-8, 12}, {14, -4}, {-6, -10}};
  FxPoint want[4];
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(testing::Message() << "handle " << n);
      // The target must be taken before the drag, because Corner reads the canvas as it is at the
      // moment and moves along with the handle.
      const POINT target{WinPosPixel(CanvasOn(page), Corner(page, n)).x + moves[n].x,
                         WinPosPixel(CanvasOn(page), Corner(page, n)).y + moves[n].y};
      want[n] = Moved(page, kUnitSquare[n], moves[n].x, moves[n].y);
      DragBy(page, Corner(page, n), moves[n].x, moves[n].y);
      const POINT shown = WinPosPixel(CanvasOn(page), Corner(page, n));
      EXPECT_NEAR(shown.x, target.x, 1) << "the handle stays where it was let go";
      EXPECT_NEAR(shown.y, target.y, 1);
    }
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
  ExpectCorners(FxSettingsSources(context_->current)->source_a.start, want, "START");
}

TEST_F(PageCanvasTest, DraggingTheQuadMovesAllFourCornersAndStartAndEndeTakesThemToo) {
  FxPoint want[4];
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    ClickTab(page, 2, 122);  // "Start and Ende"
    // Kept before the drag as the reference for the two checks after it. They look at a corner
    // although the centre was dragged, to show that the whole quad moved and kept its shape.
    const CanvasPoint corner = Corner(page, 2);
    for (int n = 0; n < 4; ++n) want[n] = Moved(page, kUnitSquare[n], -24, 12);
    DragBy(page, Centre(page), -24, 12);
    EXPECT_NEAR(Corner(page, 2).x, corner.x - 24 / CanvasOn(page)->unit_x, 1e-4)
        << "the quad stays where it was let go";
    EXPECT_NEAR(Corner(page, 2).y, corner.y + 12 / CanvasOn(page)->unit_y, 1e-4);
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_B, 0, nullptr), SETTINGS_OK);
  const FxLayer& b = FxSettingsSources(context_->current)->source_b;
  ExpectCorners(b.start, want, "START");
  ExpectCorners(b.end, want, "END");
}

TEST_F(PageCanvasTest, TheMenusCornerResetPutsBackEveryCornerOfBothSides) {
  FxLayer& a = FxSettingsSources(context_->current)->source_a;
  // Two opposite corners are moved on both sides. The canvas check below looks at corner 0 alone,
  // while the checks after the dialog cover all four corners of start and end.
  for (FxKeyframe* k : {&a.start, &a.end}) {
    k->vertex[0] = {6554, 13107};
    k->vertex[2] = {72090, 58982};
  }
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    ClickTab(page, 2, 122);
    script::Menu(935u);  // "Grundzustand" > "Eckpunkte"
    winplat::ui::driver::RightClick(GetDlgItem(page, kCanvas), {3, 3});
    Pump();
    EXPECT_DOUBLE_EQ(Corner(page, 0).x, 0.0) << "the canvas shows the reset left top corner";
    EXPECT_DOUBLE_EQ(Corner(page, 0).y, 0.0);
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
  ExpectCorners(a.start, kUnitSquare, "START");
  ExpectCorners(a.end, kUnitSquare, "END");
}

// A percentage is scaled to 16.16 in a 32-bit integer, and these numbers do not fit: 1e7 % is
// 100000 * 65536, about 6.6 billion. They have to be held at the integer's limits before the
// conversion, which is undefined in C++ for a value out of range. Corner coordinates that were not
// typed keep their places.
TEST_F(PageCanvasTest, CornersTypedBeyondTheKeyframesRangeHoldAtItsEnds) {
  FxLayer& a = FxSettingsSources(context_->current)->source_a;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    script::Menu(947u);  // "Edit..."
    script::Dialog([&](HWND koors) {
      SetField(koors, 101, "1e7");    // left top x, in percent
      SetField(koors, 121, "-1e12");  // left bottom y
      Click(GetDlgItem(koors, IDOK));
    });
    winplat::ui::driver::RightClick(GetDlgItem(page, kCanvas), {3, 3});
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
  EXPECT_EQ(a.start.vertex[0].x, INT32_MAX);
  EXPECT_EQ(a.start.vertex[0].y, 0);
  EXPECT_EQ(a.start.vertex[3].y, INT32_MIN);
  EXPECT_EQ(a.start.vertex[2].x, 65536);
}

// The graphic and its mask share one motion in the move dialog, so a single drag must put the same
// corners into both layers. The changes pass through two OKs, that of the move dialog into the
// page and that of the settings dialog into the settings.
TEST_F(PageCanvasTest, TheOverlaysMoveDialogDragsTheGraphicAndItsMaskByTheCentre) {
  FxOverlay* o = FxSettingsOverlay(context_->current);
  o->overlay_gfx.kind = LAYER_VIDEO_B;
  o->overlay_msk.kind = LAYER_VIDEO_A;
  FxPoint want[4];
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    script::Dialog([&](HWND move) {
      for (int n = 0; n < 4; ++n) want[n] = Moved(move, kUnitSquare[n], 20, 16);
      DragBy(move, Centre(move), 20, 16);
      Click(GetDlgItem(move, IDOK));
    });
    Click(GetDlgItem(page, 112));
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_OVERLAY, 0, nullptr), SETTINGS_OK);
  ExpectCorners(o->overlay_gfx.start, want, "graphic");
  ExpectCorners(o->overlay_msk.start, want, "mask");
}

// ---- files on the pages --------------------------------------------------------------------

class PageFilesTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    for (const char* name : {"one.ppm", "two.ppm"}) scratch_.Write(std::string("work/") + name, kPicture);
    scratch_.MakeDir("work/set/Gfx");
    scratch_.MakeDir("work/set/Alpha");
    scratch_.Write("work/notes.txt", "no picture");
  }
  static std::string NameOf(const FxLayer& layer) {
    // A layer holds an id and not a name, so the path is looked up in the catalogue. It is
    // returned as a std::string, which keeps its own copy of the text.
    return CatalogueEntryName(CatalogueEntryFromId(layer.entry), 0);
  }
  // Drops the files at the centre of a control of the page.
  static void DropOn(HWND page, int id, std::initializer_list<std::string> files) {
    HWND control = GetDlgItem(page, id);
    ASSERT_TRUE(winplat::ui::driver::DropFiles(control, winplat::ui::driver::Centre(control), files));
  }
  // A complete binary PPM: a header for 2 by 2 pixels and then 12 bytes, three for each of the
  // four pixels. The bytes are the character "0", so the picture is an even grey.
  static constexpr const char* kPicture = "P6\n2 2\n255\n000000000000";
  ScratchDir scratch_;
};

// Drops a file on the page of each tab in turn and checks the combo box at once and the settings
// at the end. The mixer starts with an alpha mask and no texture. The picture dropped as texture
// turns the mode from AM into AMTEXTURE, and the one dropped as mask must keep it there.
TEST_F(PageFilesTest, DropsOnThePagesSetTheirFiles) {
  FxSettings* s = context_->current;
  FxSettingsMixer(s)->mode = MODE_AM;
  FxSettingsMixer(s)->alpha_msk.kind = LAYER_VIDEO_A;
  FxSettingsOverlay(s)->overlay_gfx.kind = LAYER_VIDEO_B;
  script::Dialog([&](HWND dialog) {
    // Video-A: any drop makes the layer a picture file.
    DropOn(Page(dialog), 104, {"T:\\work\\one.ppm"});
    EXPECT_EQ(ComboGetSelectedData(Page(dialog), 109), CHOICE_FILE);
    // Mixer: on the contour colouring the texture, elsewhere the mask, which stays an alpha file.
    ClickTab(dialog, TAB_MIXER);
    DropOn(Page(dialog), 129, {"T:\\work\\two.ppm"});
    EXPECT_EQ(ComboGetSelectedData(Page(dialog), 108), CHOICE_FILE);
    DropOn(Page(dialog), 128, {"T:\\work\\one.ppm"});
    EXPECT_EQ(ComboGetSelectedData(Page(dialog), 104), CHOICE_ALPHA_FILE);
    // Overlay: a folder with "Gfx" and "Alpha" beside each other gives the graphic and its mask.
    ClickTab(dialog, TAB_OVERLAY);
    DropOn(Page(dialog), 101, {"T:\\work\\set"});
    EXPECT_EQ(ComboGetSelectedData(Page(dialog), 103), CHOICE_FILE);
    EXPECT_EQ(ComboGetSelectedData(Page(dialog), 107), CHOICE_FILE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Page(dialog), 112)));
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_A, 0, nullptr), SETTINGS_OK);
  const FxSources* src = FxSettingsSources(s);
  EXPECT_EQ(src->source_a.kind, LAYER_FILE);
  EXPECT_EQ(NameOf(src->source_a), "T:\\work\\one.ppm");
  const FxMixer* m = FxSettingsMixer(s);
  EXPECT_EQ(m->mode, MODE_AMTEXTURE);
  EXPECT_EQ(NameOf(m->texture), "T:\\work\\two.ppm");
  EXPECT_EQ(NameOf(m->alpha_msk), "T:\\work\\one.ppm");
  const FxOverlay* o = FxSettingsOverlay(s);
  EXPECT_EQ(o->overlay_gfx.kind, LAYER_FILE);
  EXPECT_EQ(o->overlay_msk.kind, LAYER_FILE);
  EXPECT_EQ(NameOf(o->overlay_gfx), "T:\\work\\set\\Gfx");
  EXPECT_EQ(NameOf(o->overlay_msk), "T:\\work\\set\\Alpha");
}

// Starts from a colour range graphic, which is a file layer with the option bit set. A folder
// dropped on its group replaces the file but must not turn the choice into an ordinary file. The
// text file dropped last is refused, so the folder is still the graphic at the end.
TEST_F(PageFilesTest, OverlayDropsOnItsGroupsAndAColourRangeGraphicStaysOne) {
  FxOverlay* o = FxSettingsOverlay(context_->current);
  o->overlay_gfx.kind = LAYER_FILE;
  o->overlay_gfx.entry = CatalogueEntryIdOf(CatalogueFile("T:\\work\\two.ppm"));
  o->options |= OVERLAY_OPTION_COLORRANGE;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ComboGetSelectedData(page, 103), CHOICE_COLOUR);
    DropOn(page, 106, {"T:\\work\\one.ppm"});
    DropOn(page, 102, {"T:\\work\\set\\Gfx"});
    EXPECT_EQ(ComboGetSelectedData(page, 103), CHOICE_COLOUR);
    // A file that is no picture is reported and changes nothing.
    script::MessageBox(IDOK);
    DropOn(page, 102, {"T:\\work\\notes.txt"});
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_OVERLAY, 0, nullptr), SETTINGS_OK);
  EXPECT_NE(o->options & OVERLAY_OPTION_COLORRANGE, 0u);
  EXPECT_EQ(NameOf(o->overlay_gfx), "T:\\work\\set\\Gfx");
  EXPECT_EQ(o->overlay_msk.kind, LAYER_FILE);
  EXPECT_EQ(NameOf(o->overlay_msk), "T:\\work\\one.ppm");
}

TEST_F(PageFilesTest, TypedFileNamesAreCheckedWhenTheFieldIsLeft) {
  FxMixer* m = FxSettingsMixer(context_->current);
  m->mode = MODE_PLAIN;
  m->alpha_msk.kind = LAYER_FILE;
  m->alpha_msk.entry = CatalogueEntryIdOf(CatalogueFile("T:\\work\\one.ppm"));
  std::string reported;
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    HWND field = GetDlgItem(page, 102);
    // The field needs the focus first, so that moving it to the combo box afterwards counts as
    // leaving the field. Setting the text alone starts no check.
    SetFocus(field);
    SetField(page, 102, "T:\\work\\notes.txt");
    script::MessageBox(IDOK, [&](const winplat::ui::MessageBoxView& box) { reported = box.text; });
    SetFocus(GetDlgItem(page, 104));
    Pump();
    // A search that may start at position 0 only is a test for the beginning of the text. What
    // follows the first line of the message is left open.
    EXPECT_EQ(reported.rfind("File <T:\\work\\notes.txt>\n", 0), 0u) << reported;
    SetFocus(field);
    SetField(page, 102, "T:\\work\\two.ppm");
    SetFocus(GetDlgItem(page, 104));
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_MIXER, 0, nullptr), SETTINGS_OK);
  EXPECT_EQ(NameOf(m->alpha_msk), "T:\\work\\two.ppm");
}

TEST_F(PageFilesTest, FileButtonsAndTheTextureSamplesDoubleClick) {
  FxMixer* m = FxSettingsMixer(context_->current);
  m->mode = MODE_TEXTURE;
  m->alpha_msk.kind = LAYER_VIDEO_A;
  m->texture.kind = LAYER_FILE;
  m->texture.entry = CatalogueEntryIdOf(CatalogueFile("T:\\work\\one.ppm"));
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    // The sample's double-click with a file texture: the file or folder menu, then the chooser.
    script::Menu([](const winplat::ui::MenuView& menu) {
      EXPECT_EQ(menu.rows.size(), 2u);
      EXPECT_EQ(menu.rows[0].text, "Datei w\xE4hlen ...");
      // The number is the menu's command and not the row: 1 belongs to rows[0] and leads to the
      // file chooser, and 2 leads to the folder chooser further down.
      return 1u;
    });
    script::OpenFile([](winplat::ui::FileDialogView& view) -> std::optional<std::string> {
      EXPECT_EQ(view.title, "Texture");
      return "T:\\work\\two.ppm";
    });
    winplat::ui::driver::DoubleClick(GetDlgItem(page, 129), winplat::ui::driver::Centre(GetDlgItem(page, 129)));
    Pump();
    char text[64];
    GetDlgItemTextA(page, 106, text, sizeof text);
    EXPECT_STREQ(text, "T:\\work\\two.ppm");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_MIXER, 0, nullptr), SETTINGS_OK);
  EXPECT_EQ(NameOf(m->texture), "T:\\work\\two.ppm");

  // With a colour texture the double-click picks the colour.
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    SendMessageA(GetDlgItem(page, 108), CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the selection without telling the parent window. The notification a
    // user's choice would send has to be sent by hand, or the page would not take up the new
    // choice.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(108, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 108)));
    script::Colour([](COLORREF) -> std::optional<COLORREF> { return RGB(10, 20, 30); });
    winplat::ui::driver::DoubleClick(GetDlgItem(page, 129), winplat::ui::driver::Centre(GetDlgItem(page, 129)));
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_MIXER, 0, nullptr), SETTINGS_OK);
  EXPECT_EQ(m->mode, MODE_COLOR);
  // The lowest byte of the stored colour is no colour channel and is shifted out. What is left is
  // a COLORREF: RGB(10, 20, 30) is 0x1E140A, with red in the lowest byte.
  EXPECT_EQ(m->color >> 8, 0x1E140Au);

  // The source page's button offers the same menu; a folder becomes the layer's file.
  script::Dialog([&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    SendMessageA(GetDlgItem(page, 109), CB_SETCURSEL, 2, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(109, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 109)));
    script::Menu(2u);
    script::Folder([](winplat::ui::FileDialogView&) -> std::optional<std::string> { return "T:\\work\\set"; });
    Click(GetDlgItem(page, 108));
    Pump();
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSettingsDialog(context_, nullptr, TAB_VIDEO_B, 0, nullptr), SETTINGS_OK);
  EXPECT_EQ(NameOf(FxSettingsSources(context_->current)->source_b), "T:\\work\\set");
}

// ---- the geometry dialogs ------------------------------------------------------------------

class GeometryDialogTest : public EditorControlsTest {
 protected:
  void SetUp() override {
    EditorControlsTest::SetUp();
    InitCommonControls();
  }
  // The callback stored in the records. It notes the event numbers in the order they arrive, in
  // the vector passed as user pointer, so a test can check which came first and last.
  static void Count(int event, int, void* user) { static_cast<std::vector<int>*>(user)->push_back(event); }
  // Drags the trackbar's thumb to a fraction of its channel and lets go: where it stopped.
  static int Drag(HWND dialog, int trackbar, double fraction) {
    HWND bar = GetDlgItem(dialog, trackbar);
    winplat::ui::driver::MouseButton(bar, GrabThumb(bar, fraction), WM_LBUTTONUP);
    return Position(bar);
  }
  static std::string Text(HWND dialog, int id) {
    char text[64];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
};

// A dragged trackbar shows its position in its field (a whole number, or a percent with two
// decimals) and puts it into the record; GfxOptions tells the caller where the drag began and
// ended.
TEST_F(GeometryDialogTest, DraggedTrackbarsWriteTheirFieldsAndTheRecord) {
  std::vector<int> events;
  GfxOptionsRecord g{Count, &events, 0.1, 0.1, 0, 1, 1, 0};
  int border = -1;
  script::Dialog([&](HWND dialog) {
    // Clears what the opening of the dialog reported, so that the first event left is the start of
    // the drag, 2, and the last is its end, 3.
    events.clear();  // the fields' first showing
    border = Drag(dialog, 103, 0.6);
    EXPECT_EQ(Text(dialog, 104), std::to_string(border) + ".00");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunGfxOptionsDialog(context_, nullptr, "Eigenschaften der Grafik", &g, &g, nullptr), 1);
  ASSERT_GT(border, 0);
  // The trackbar counts whole percents and the record holds a fraction, so position 30 becomes
  // 0.3. The other border was not touched and has to keep its 0.1.
  EXPECT_DOUBLE_EQ(g.border_y, border / 100.0);
  EXPECT_NEAR(g.border_x, 0.1, 1e-6);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), 2);
  EXPECT_EQ(events.back(), 3);

  events.clear();
  TimingRecord t{Count, &events, 0.2f, 0.6f};
  int start = -1;
  script::Dialog([&](HWND dialog) {
    events.clear();
    start = Drag(dialog, 102, 0.3);
    EXPECT_EQ(Text(dialog, 101), std::to_string(start) + ".00");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunTimingDialog(context_, nullptr, "Rotation / linear", &t, &t, nullptr), 1);
  EXPECT_FLOAT_EQ(t.start, static_cast<float>(start) / 100.0f);
  EXPECT_FLOAT_EQ(t.end, 0.6f);
  EXPECT_FALSE(events.empty()) << "the caller is told of the drag";

  // The oscillation curve is used because its count can be edited, which is not so for an ease
  // curve. The count is a whole number up to 20 and is shown without decimals, while the damping
  // is a percentage like the other fields.
  SwingRecord w{nullptr, nullptr, CURVE_OSCILLATION, 3, 0.2f};
  int oscillation = -1;
  int damping = -1;
  script::Dialog([&](HWND dialog) {
    oscillation = Drag(dialog, 102, 0.8);
    EXPECT_EQ(Text(dialog, 101), std::to_string(oscillation));
    damping = Drag(dialog, 103, 0.4);
    EXPECT_EQ(Text(dialog, 104), std::to_string(damping) + ".00");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSwingDialog(context_, nullptr, "Rotation / schwingen1", &w, &w, nullptr), 1);
  EXPECT_GT(oscillation, 3);
  EXPECT_LE(oscillation, 20);
  EXPECT_EQ(w.oscillation, oscillation);
  EXPECT_FLOAT_EQ(w.steaming, static_cast<float>(damping) / 100.0f);
}

// Help on a control of each dialog shows that control's topic. The help file is read once per
// process, so the dialogs run in a process of their own that finds one.
TEST_F(GeometryDialogTest, HelpShowsTheTopicOfTheControl) {
  // This style starts the test program anew for the child instead of merely forking. Nothing read
  // by earlier tests is then present, and the child's HostValuesRead finds the help file entered
  // just before it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir scratch;
  // Set before the child starts, so that it inherits the variable and keeps its registry values in
  // the scratch directory.
  setenv("ORV_REGISTRY", scratch.Fs("registry.reg").c_str(), 1);
  const auto child = [&] {
    RegistryWriteString(REGISTRY_KEY_MACHINE, "HelpFile", "T:\\help\\orvalis.hlp");
    HostValuesRead(nullptr);
    // What F1 on the control sends the dialog.
    const auto ask = [](HWND dialog, std::initializer_list<int> ids) {
      for (const int id : ids) {
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, id, GetDlgItem(dialog, id), 0, {}};
        SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      }
      Click(GetDlgItem(dialog, IDCANCEL));
    };
    winplat::ui::UiLogClear();
    GfxOptionsRecord g{nullptr, nullptr, 0.1, 0.1, 0, 2, 1, 0};
    script::Dialog([&](HWND dialog) { ask(dialog, {102, 113}); });
    RunGfxOptionsDialog(context_, nullptr, nullptr, &g, &g, nullptr);
    TimingRecord t{nullptr, nullptr, 0.2f, 0.6f};
    script::Dialog([&](HWND dialog) { ask(dialog, {104}); });
    RunTimingDialog(context_, nullptr, nullptr, &t, &t, nullptr);
    SwingRecord w{nullptr, nullptr, CURVE_OSCILLATION, 3, 0.2f};
    script::Dialog([&](HWND dialog) { ask(dialog, {101}); });
    RunSwingDialog(context_, nullptr, nullptr, &w, &w, nullptr);
    double c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    KoorsRequest k{nullptr, nullptr, 0xF, {c[0], c[1], c[2], c[3]}};
    script::Dialog([&](HWND dialog) { ask(dialog, {109, 121, 131, 300}); });
    RunKoorsDialog(context_, nullptr, nullptr, &k, &k);
    // Collects the topic numbers from the log lines that open a help popup, in the order asked.
    // Eight controls are asked but seven topics are expected, so one of them adds no such line.
    std::string topics;
    const std::string popup = "help \"T:\\help\\orvalis.hlp\" command 8 data ";
    for (const std::string& line : winplat::ui::UiLog())
      if (line.starts_with(popup)) topics += line.substr(popup.size()) + " ";
    std::fprintf(stderr, "topics shown: %s\n", topics.c_str());
    // The child's checks cannot reach the parent, so its exit code carries the result, and the
    // topics printed before it help to explain a failure. _Exit ends the process at once, without
    // running destructors or exit handlers.
    std::_Exit(topics == "84 89 95 82 80 79 78 " ? 0 : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
  unsetenv("ORV_REGISTRY");
}

// Borders are held to at most 50 % and tile counts to 1..100, with the record getting the held
// values. Control 113 is disabled for a single tile and becomes available once 250 typed tiles
// have been held to 100.
TEST_F(GeometryDialogTest, GfxOptionsClampsBordersAndTiles) {
  std::vector<int> events;
  GfxOptionsRecord r{Count, &events, 0.1, 0.1, 0, 1, 1, 0};
  script::Dialog([&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 113)));
    SetDlgItemTextA(dialog, 101, "75");
    // Read without a Pump: the edit control tells the dialog of its new text while the text is
    // being set, so the trackbar has already moved.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 102, TBM_GETPOS, 0, 0), 50);
    SetDlgItemTextA(dialog, 109, "0");
    SetDlgItemTextA(dialog, 114, "250");
    Pump();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 113)));
    ExpectPinnedSnapshot(dialog, "gfx_options");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunGfxOptionsDialog(context_, nullptr, "Eigenschaften der Grafik", &r, &r, nullptr), 1);
  EXPECT_DOUBLE_EQ(r.border_x, 0.5);
  EXPECT_EQ(r.tiles_x, 1);
  EXPECT_EQ(r.tiles_y, 100);
  EXPECT_FALSE(events.empty());
}

TEST_F(GeometryDialogTest, TimingTakesAWordThatIsNoNumberAsZero) {
  TimingRecord t{nullptr, nullptr, 0.2f, 0.6f};
  script::Dialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, 101, "nan");
    SetDlgItemTextA(dialog, 104, "1e300");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunTimingDialog(context_, nullptr, "Rotation / linear", &t, &t, nullptr), 1);
  EXPECT_FLOAT_EQ(t.start, 0.0f);
  EXPECT_FLOAT_EQ(t.end, 1.0f) << "a number too large for the field is held at 100 %";
}

TEST_F(GeometryDialogTest, TimingCancelRestoresAndSwingOffersDampingForEase) {
  TimingRecord t{nullptr, nullptr, 0.2f, 0.6f};
  script::Dialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, 101, "50");
    SetDlgItemTextA(dialog, 104, "90");
    // The dialog writes into the working record as soon as a field changes, so the caller sees the
    // new value while it is still open.
    EXPECT_FLOAT_EQ(t.start, 0.5f);
    Click(GetDlgItem(dialog, IDCANCEL));
  });
  // Source and working copy are one record here, and Cancel still gives back 0.2 and 0.6. The
  // dialog puts the opening values back itself, unlike the pages run on their own.
  EXPECT_EQ(RunTimingDialog(context_, nullptr, "Rotation / linear", &t, &t, nullptr), 0);
  EXPECT_FLOAT_EQ(t.start, 0.2f);
  EXPECT_FLOAT_EQ(t.end, 0.6f);

  SwingRecord s{nullptr, nullptr, CURVE_EASE, 3, 0.2f};
  script::Dialog([&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 101)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 104)));
    // Button 107 sets both values of the record, so the oscillation becomes 1 although its field
    // is disabled for this curve, and the damping becomes 50 %.
    Click(GetDlgItem(dialog, 107));
    ExpectPinnedSnapshot(dialog, "swing");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunSwingDialog(context_, nullptr, "Rotation / beschleunigen", &s, &s, nullptr), 1);
  EXPECT_EQ(s.oscillation, 1);
  EXPECT_FLOAT_EQ(s.steaming, 0.5f);
}

TEST_F(GeometryDialogTest, KoorsTopMovesOnlyTheCheckedCorners) {
  double c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The request holds pointers to the rows of c, so the dialog writes its result straight into the
  // test's array.
  KoorsRequest r{nullptr, nullptr, 0xF, {c[0], c[1], c[2], c[3]}};
  script::Dialog([&](HWND dialog) {
    // These clicks leave the left top corner as the one to be moved, and in its height alone,
    // which is why the field for its x is disabled afterwards.
    for (int id : {111, 115, 125, 129, 118, 122, 108}) Click(GetDlgItem(dialog, id));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 101)));
    Click(GetDlgItem(dialog, 130));
    ExpectPinnedSnapshot(dialog, "koors");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunKoorsDialog(context_, nullptr, nullptr, &r, &r), 1);
  // One click on button 130 moves the corner up by a tenth of the picture, from 0 to -0.1. Corners
  // may lie outside the unit square, and the others checked stay where they were.
  EXPECT_DOUBLE_EQ(c[0][1], -0.1);
  EXPECT_DOUBLE_EQ(c[1][1], 0.0);
  EXPECT_DOUBLE_EQ(c[3][1], 1.0);
}

}  // namespace
