// The source page: one picture layer's source and its motion from the START to the END
// keyframe, with an animated preview, the geometry canvas, number fields with trackbars and
// the motion curves of six channels. The same procedure runs the Video-A and Video-B tabs and
// the modal move dialog of the mixer's and the overlay's layers.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/geometry_canvas.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace {

// Edits one layer's START and END keyframes in a working copy held by the single g_page state.
// Input arrives through kHandlers from the fields, trackbars, combos, side tab and canvas; each
// handler changes the working values, then brings the other controls and the preview into line.
// Previews are built into the shared g_preview, either as the full motion or, while something is
// dragged, as a still of the edited keyframe. StartPage must run before the window is created,
// because the window procedure and its handlers take everything from g_page.
constexpr int kPreview = 103;
constexpr int kCanvas = 104;
constexpr int kChoice = 109;
constexpr int kFileField = 107;
constexpr int kFileButton = 108;
constexpr int kSideTab = 122;
constexpr int kCurveBox = 123;
constexpr int kChannelBox = 134;
constexpr int kOptionsButton = 101;
constexpr int kSwingButton = 135;
constexpr int kTimingButton = 137;
constexpr PageFileField kFile{kFileField, kFileButton, "", FILE_REQUEST_PICTURE_COLOUR};

// ---- templates -----------------------------------------------------------------------------

// The controls both dialogs share; the move dialog adds its two buttons.
#define SOURCE_PAGE_ITEMS                                                                                       \
  TemplateTab(kSideTab, 4, 4, 184, 14), TemplateCanvas(kCanvas, 4, 20, 184, 118),                              \
      TemplatePreview(kPreview, 194, 4, 122, 86), TemplateGroup(102, 194, 100, 122, 42),                        \
      TemplateCombo(kChoice, 200, 111, 110, true), TemplateEdit(kFileField, 200, 126, 90),                      \
      TemplateButton(kFileButton, 294, 125, 16), TemplateGroup(110, 4, 142, 96, 48),                            \
      TemplateTrackbar(105, 8, 152, 56, 14), TemplateEdit(111, 66, 153, 30),                                   \
      TemplateButton(kOptionsButton, 8, 171, 88), TemplateGroup(112, 104, 142, 104, 48),                       \
      TemplateLabel(300, 108, 155, 18), TemplateTrackbar(113, 126, 152, 44, 14), TemplateEdit(114, 172, 153, 32), \
      TemplateLabel(301, 108, 173, 18), TemplateTrackbar(115, 126, 170, 44, 14), TemplateEdit(116, 172, 171, 32), \
      TemplateGroup(117, 212, 142, 104, 48), TemplateLabel(302, 216, 155, 18),                                  \
      TemplateTrackbar(118, 234, 152, 44, 14), TemplateEdit(119, 280, 153, 32), TemplateLabel(303, 216, 173, 18), \
      TemplateTrackbar(120, 234, 170, 44, 14), TemplateEdit(121, 280, 171, 32),                                \
      TemplateGroup(106, 4, 192, 312, 30), TemplateCombo(kChannelBox, 10, 204, 92, true),                      \
      TemplateCombo(kCurveBox, 106, 204, 92, true), TemplateButton(kTimingButton, 202, 203, 48),               \
      TemplateButton(kSwingButton, 252, 203, 62)

const DLGITEMTEMPLATE kPageItems[] = {SOURCE_PAGE_ITEMS};
const DLGITEMTEMPLATE kMoveItems[] = {SOURCE_PAGE_ITEMS, TemplateButton(IDOK, 4, 228, 50),
                                      TemplateButton(IDCANCEL, 60, 228, 50)};
#undef SOURCE_PAGE_ITEMS

const DLGTEMPLATE kPageTemplate{kPageStyle, 0, std::size(kPageItems), 0, 0, 320, 226, nullptr, "Grafik Auswahl",
                                8, "MS Sans Serif", kPageItems};
// 22 units taller than the page template, which leaves room for the two buttons at y 228.
const DLGTEMPLATE kMoveTemplate{kModalStyle, 0, std::size(kMoveItems), 0, 0, 320, 248, nullptr, "Bewegen", 8,
                                "MS Sans Serif", kMoveItems};
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kSourcePageDialog), &kPageTemplate, DialogTemplateSize(kPageTemplate)},
    {RT_DIALOG, MAKEINTRESOURCEA(kMoveDialog), &kMoveTemplate, DialogTemplateSize(kMoveTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// ---- tables --------------------------------------------------------------------------------

const LabelRow kLabels[] = {{"Quelle", 102},       {"Rotation", 110},       {"Lage", 112},   {"Gr\xF6\xDF" "e", 117},
                            {"Dynamik", 106},      {"Timing...", 137},      {"Ver\xE4nderung...", 135},
                            {"Eigenschaften", 101}, {"Hrz.", 300},          {"Hrz.", 302},   {"Vert.", 301},
                            {"Vert.", 303},        {nullptr, 0}};
// The caption row uses id 0, the same id as the end row, so only the null text can mark the end of
// the table.
const LabelRow kMoveLabels[] = {{"Ok", IDOK}, {"Cancel", IDCANCEL}, {"Bewegung", 0}, {nullptr, 0}};

const ComboRow kSourceRows[] = {{"Video-Source-A", CHOICE_VIDEO_A, 1},
                                {"Video-Source-B", CHOICE_VIDEO_B, 2},
                                {"File", CHOICE_FILE, 4},
                                {nullptr, 0, 0}};
// The rows must stay sorted by type without gaps: CurveTitle finds the name of type n at index n -
// 1. Type 0 has no row and is shown as type 1, linear.
const ComboRow kCurveRows[] = {{"linear", 1, 0},          {"beschleunigen", 2, 0},  {"verz\xF6gern", 3, 0},
                               {"beschleunigen-2", 4, 0}, {"verz\xF6gern-2", 5, 0},    {"prellen1-2", 6, 0},
                               {"feder1-2", 7, 0},        {"inv-prellen1-2", 8, 0}, {"inv-feder1-2", 9, 0},
                               {"schwingen1", 10, 0},     {"inv-schwingen1", 11, 0}, {nullptr, 0, 0}};
// A row's position, its data value and the index into PageKeyframe::dynamics are the same number.
// CurveTitle indexes this table directly with g_channel, so the rows can't be reordered on their
// own.
const ComboRow kChannelRows[] = {{"Rotation", 0, 0},           {"horz. Skalierung", 1, 0},
                                 {"vert. Skalierung", 2, 0},   {"horz. Verschiebung", 3, 0},
                                 {"vert. Verschiebung", 4, 0}, {"Eckpunkte", 5, 0},
                                 {nullptr, 0, 0}};
const ComboRow kSideRows[] = {
    {"Start position", 0, 6}, {"End position", 1, 7}, {"Start and Ende", 2, 8}, {nullptr, 0, 0}};
const std::uint16_t kSourceBox[] = {kChoice, 0};
const std::uint16_t kCurveBoxIds[] = {kCurveBox, 0};
const std::uint16_t kChannelBoxIds[] = {kChannelBox, 0};
const IconComboTable kOwnerDrawn[] = {{kSourceBox, kSourceRows}, {kCurveBoxIds, kCurveRows}, {kChannelBoxIds, kChannelRows}};

// Help topics by control: the tab page's and the move dialog's.
struct HelpRow {
  int id;
  int page_topic;
  int move_topic;
};
const HelpRow kHelp[] = {{101, 101, 101}, {103, 21, 21}, {104, 28, 28}, {105, 29, 29},  {111, 29, 29},
                         {107, 22, 27},   {108, 24, 26}, {109, 23, 25}, {113, 30, 30},  {114, 30, 30},
                         {115, 30, 30},   {116, 30, 30}, {118, 31, 31}, {119, 31, 31},  {120, 31, 31},
                         {121, 31, 31},   {123, 99, 99}, {134, 98, 98}, {135, 100, 100}, {137, 97, 97}};

// The number fields: rotation, move and scale, each with its trackbar.
enum class Unit { kRotation, kMove, kScale };
// One row ties a field and its trackbar to a keyframe member and to the canvas setter. The member
// holds 16.16 fixed point, while the field and to_canvas work in percent.
struct NumberRow {
  int field;
  int trackbar;
  Unit unit;
  std::int32_t PageKeyframe::*member;
  void (*to_canvas)(HWND, int, double);
};
const NumberRow kNumbers[] = {
    {111, 105, Unit::kRotation, &PageKeyframe::rotation, WinPosSetRotation},
    {114, 113, Unit::kMove, &PageKeyframe::move_x, WinPosSetMoveX},
    {116, 115, Unit::kMove, &PageKeyframe::move_y, WinPosSetMoveY},
    {119, 118, Unit::kScale, &PageKeyframe::scale_x, WinPosSetScaleX},
    {121, 120, Unit::kScale, &PageKeyframe::scale_y, WinPosSetScaleY},
};

// ---- state ---------------------------------------------------------------------------------

struct SourcePageState {
  HWND window;
  EditorContext* context;
  // Only read for its END keyframe here. For the tab it is the same object as working; for the
  // move dialog it is the caller's original, which the edits leave alone.
  SourcePageValues* source;
  // Every edit lands here, and the previews are built from it or from a changed copy of it.
  SourcePageValues* working;
  // The END keyframe from before the "both" side was chosen. SideChanged puts it back when that
  // side is left.
  PageKeyframe saved_end;
  // A nesting count, not a flag. While it is above zero Command ignores all notifications, so
  // values the page writes itself are not taken for user input.
  std::uint8_t busy;
  std::uint8_t modal;
  // Nonzero while a drag is under way: ShowPreviewOf then shows the edited keyframe as a still
  // instead of playing the motion.
  std::uint8_t still;
  std::uint8_t role;
  // The overlay's settings for the preview to build on. It may be null, and it is not read for
  // ROLE_LAYER.
  const FxSettings* base;
};

// There is one state for all uses of the page, and StartPage resets it whole, so only one page or
// dialog can be live on it at a time.
SourcePageState g_page;
// The selected curve channel, kept from one opening of a page to the next.
int g_channel = 0;

// Any side without the SIDE_END bit edits START. Callers that must also cover the "both" side
// mirror their change to END themselves, as WriteValue does.
PageKeyframe* EditedSide(SourcePageValues* v) { return v->side & SIDE_END ? &v->end : &v->start; }

// Types 0, 1 and anything outside 2 to 11 count as linear, so an unset type needs no special
// handling by the callers.
int CurveClassOf(std::int32_t type) {
  if (type >= 2 && type <= 5) return CURVE_EASE;
  if (type >= 6 && type <= 11) return CURVE_OSCILLATION;
  return CURVE_LINEAR;
}

// ---- preview effects -----------------------------------------------------------------------

FxSettings g_preview;

// Resets g_preview and returns the layer inside it that the caller must fill. The pointer is into
// the shared g_preview, so the next call wipes what was stored through it. A plain layer is shown
// as source B with source A off; the overlay roles start from base, when there is one, and return
// the graphic or the mask.
FxLayer* PreviewTarget(const SourcePageState* p) {
  FxSettingsInit(&g_preview);
  FxSettingsSources(&g_preview)->source_a.kind = LAYER_NONE;
  // Starting at FX_TIME_END keeps the mixer's alpha and the diffusor's fade out of the previewed
  // span.
  FxSettingsMixer(&g_preview)->alpha_time.start_time = FX_TIME_END;
  FxSettingsDiffusor(&g_preview)->fade_time.start_time = FX_TIME_END;
  if (p->role == ROLE_LAYER) return &FxSettingsSources(&g_preview)->source_b;
  if (p->base) FxSettingsCopy(&g_preview, p->base);
  FxOverlay* o = FxSettingsOverlay(&g_preview);
  return p->role == ROLE_OVERLAY_GFX ? &o->overlay_gfx : &o->overlay_msk;
}

// The graphic's mask moves with it, and plays as the overlay page's graphic does.
void FollowGraphic(const SourcePageState* p) {
  FxOverlay* o = FxSettingsOverlay(&g_preview);
  o->overlay_msk.start = o->overlay_gfx.start;
  o->overlay_msk.end = o->overlay_gfx.end;
  // Play mode and loop count are taken from base, whatever SourcePageStore has put into the
  // graphic layer.
  if (p->base) {
    const FxOverlay* b = FxSettingsOverlay(p->base);
    o->overlay_gfx.play_mode = b->overlay_gfx.play_mode;
    o->overlay_gfx.loops = b->overlay_gfx.loops;
  }
}

const FxSettings* BuildPreview(const SourcePageState* p, const SourcePageValues* v) {
  FxLayer* target = PreviewTarget(p);
  SourcePageStore(v, target);
  if (p->role == ROLE_OVERLAY_GFX) FollowGraphic(p);
  return &g_preview;
}

// Freezes the motion by giving START and END the same keyframe, the one being edited.
// FollowGraphic has to come after that, so the mask receives the frozen keyframes and not the
// moving ones.
const FxSettings* BuildKeyframePreview(const SourcePageState* p, const SourcePageValues* v) {
  FxLayer* target = PreviewTarget(p);
  SourcePageStore(v, target);
  const FxKeyframe edited = v->side & SIDE_END ? target->end : target->start;
  target->start = target->end = edited;
  if (p->role == ROLE_OVERLAY_GFX) FollowGraphic(p);
  if (p->role != ROLE_LAYER) {
    FxOverlay* o = FxSettingsOverlay(&g_preview);
    // The overlay's fade is stretched from 0 to FX_TIME_END with a fixed maximum of 0x8000, half
    // of 65536, replacing the fade that came from base.
    o->overlay_fademax = 0x8000;
    o->overlay_fade.start_time = 0;
    o->overlay_fade.end_time = FX_TIME_END;
    PageStillWithoutDiffusion(&g_preview);
  }
  PageStillOverlayOnce(&g_preview);
  return &g_preview;
}

// The values need not be the working ones: the sub-dialogs pass a changed copy to show settings
// that are not yet accepted.
void ShowPreviewOf(SourcePageState* p, const SourcePageValues* v) {
  if (!p->still) {
    PageShowEffect(p->context, p->window, kPreview, BuildPreview(p, v));
    return;
  }
  PreviewRestart(p->context);
  PreviewCacheFlush();
  WinViewSetEffectMiddle(p->window, kPreview, BuildKeyframePreview(p, v));
}

void ShowPreview(SourcePageState* p) { ShowPreviewOf(p, p->working); }

// ---- showing the values --------------------------------------------------------------------

double FieldOfKeyframe(std::int32_t v) { return static_cast<double>(v) * 100.0 / 65536.0; }

// Busy is not raised here. An EN_UPDATE caused by the new text therefore reaches NumberEdited,
// which places the trackbar, mirrors the value to END on the "both" side and shows the preview.
void ShowNumbers(SourcePageState* p) {
  const PageKeyframe* k = EditedSide(p->working);
  for (const NumberRow& row : kNumbers) DialogSetDouble(p->context, p->window, row.field, FieldOfKeyframe(k->*row.member));
}

void ShowGeometry(SourcePageState* p) {
  WinPosSetKeyframe(p->window, kCanvas, p->working->side & SIDE_END, EditedSide(p->working));
  ShowNumbers(p);
}

// Curves are read from the START keyframe whichever side is being edited, since the page keeps the
// dynamics of the whole motion there. The combo has no row for type 0, so that is shown as 1.
void ShowCurveType(SourcePageState* p) {
  const std::int32_t type = p->working->start.dynamics[g_channel].type;
  ComboSelectByData(p->context, p->window, kCurveBox, static_cast<std::uint32_t>(type == 0 ? 1 : type));
}

void ShowSource(SourcePageState* p) {
  // A choice without a row in the combo clears the selection, so that the box does not go on
  // showing an earlier source.
  if (!ComboSelectByData(p->context, p->window, kChoice, p->working->choice))
    SendDlgItemMessageA(p->window, kChoice, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  TabSetSel(p->context, p->window, kSideTab, p->working->side);
  DialogSetShortPath(p->context, p->window, kFileField, p->working->file);
}

// The overlay roles can't change their source, so all three source controls are off. For a layer
// the file controls follow the choice. The swing button needs a curve that is not linear on the
// selected channel, so this must run again after the channel or its type changes.
void EnableControls(SourcePageState* p) {
  if (p->role != ROLE_LAYER) {
    DialogEnableItems(p->context, p->window, 0, kChoice, kFileField, kFileButton, 0);
  } else {
    const int file = p->working->choice == CHOICE_FILE || p->working->choice == 5;
    DialogEnableItems(p->context, p->window, file, kFileField, kFileButton, 0);
  }
  const int curved = CurveClassOf(p->working->start.dynamics[g_channel].type) != CURVE_LINEAR;
  DialogEnableItems(p->context, p->window, curved, kSwingButton, 0);
  DialogEnableItems(p->context, p->window, 1, kTimingButton, 0);
}

void SelectChannel(SourcePageState* p) {
  ComboSelectByData(p->context, p->window, kChannelBox, static_cast<std::uint32_t>(g_channel));
  ShowCurveType(p);
}

// BuildPreview is called for what it does to g_preview, and its result is dropped. ShowPreview is
// not called directly either: it is reached when the rewritten number fields raise EN_UPDATE while
// busy is zero.
void Refresh(SourcePageState* p) {
  BuildPreview(p, p->working);
  ShowGeometry(p);
}

// ---- numbers and trackbars -----------------------------------------------------------------

void WriteValue(SourcePageState* p, const NumberRow& row, double value) {
  // Percent to 16.16, cut toward zero: 50 gives 32768, and 33.3 gives 21823. The limits in
  // NumberEdited keep the result well inside 32 bits.
  const auto fixed = static_cast<std::int32_t>(value * 65536.0 / 100.0);
  EditedSide(p->working)->*row.member = fixed;
  // On the "both" side the edited keyframe is START, and END must get the same value to stay equal
  // to it.
  if (p->working->side & SIDE_BOTH) p->working->end.*row.member = fixed;
  row.to_canvas(p->window, kCanvas, value);
}

// Takes a typed value through clamping, trackbar, keyframe and canvas to the preview. The text
// itself is left as typed, so the user is not interrupted while entering a number.
void NumberEdited(SourcePageState* p, const NumberRow& row) {
  double value = DialogGetDouble(p->context, p->window, row.field);
  const double limit = row.unit == Unit::kRotation ? 4000.0 : 3000.0;
  value = value < -limit ? -limit : value > limit ? limit : value;
  ++p->busy;
  // The trackbar runs from 0 to 100 in steps of two percent. A scale of 150 sits at 75, while a
  // move or rotation of 50 sits at 75 because its zero is in the middle, at 50. Values past the
  // ends stay in the field and the keyframe; only the thumb stops at the end.
  const double position = row.unit == Unit::kScale ? value * 0.5 : value * 0.5 + 50.0;
  TrackbarSetPos(p->context, p->window, row.trackbar, static_cast<int>(position));
  --p->busy;
  WriteValue(p, row, value);
  ShowPreview(p);
}

void TrackbarMoved(SourcePageState* p, const NumberRow& row, WORD code) {
  const int position = TrackbarGetPos(p->context, p->window, row.trackbar);
  // The inverse of the mapping in NumberEdited: position 75 is 150 for a scale and 50 for a move
  // or rotation.
  const double value = row.unit == Unit::kScale ? 2.0 * position : 2.0 * position - 100.0;
  // Without this the new text would come back as EN_UPDATE, and NumberEdited would set the
  // trackbar that the user is moving.
  ++p->busy;
  DialogSetDouble(p->context, p->window, row.field, value);
  --p->busy;
  // Other codes, such as keyboard steps, change only the text here; their value is stored when
  // TB_ENDTRACK follows.
  if (code == TB_THUMBTRACK) {
    WriteValue(p, row, value);
    p->still = 1;
    ShowPreview(p);
  } else if (code == TB_ENDTRACK) {
    WriteValue(p, row, value);
    ShowGeometry(p);
    // Cleared only after ShowGeometry, so previews raised by the rewritten fields are still frames
    // and the motion starts again once, with the final value.
    p->still = 0;
    ShowPreview(p);
  }
}

// ---- the geometry dialogs ------------------------------------------------------------------

// What a geometry dialog's callback previews: a copy of the working values with the dialog's
// values applied.
struct SubDialogLink {
  SourcePageState* page;
  void (*apply)(SubDialogLink* link, SourcePageValues* copy);
  void* record;
};

// Works on a copy, so a cancelled dialog leaves nothing behind in the working values. Event 2
// switches to still frames and event 3 back to motion; other events keep the current mode.
void SubDialogPreview(int event, int, void* user) {
  auto* link = static_cast<SubDialogLink*>(user);
  SourcePageValues copy = *link->page->working;
  link->apply(link, &copy);
  if (event == 2) link->page->still = 1;
  if (event == 3) link->page->still = 0;
  ShowPreviewOf(link->page, &copy);
}

void ApplyGfxOptions(const GfxOptionsRecord* r, PageKeyframe* k) {
  k->border_x = static_cast<std::int32_t>(r->border_x * 65536.0);
  k->border_y = static_cast<std::int32_t>(r->border_y * 65536.0);
  k->tiles_x = static_cast<std::uint8_t>(r->tiles_x);
  k->tiles_y = static_cast<std::uint8_t>(r->tiles_y);
  // Both flips share one byte, the tile flip above the two low bits: flip 1 with tiles_flip 2
  // gives 2 * 4 + 1 = 9. RunGfxOptions takes the byte apart with the two masks, so the layouts
  // must agree.
  k->flip = static_cast<std::uint8_t>(r->tiles_flip * 4 + r->flip);
}

// Changes only the channel selected by g_channel; the other channels keep their timing.
void ApplyTiming(const TimingRecord* r, PageKeyframe* k) {
  k->dynamics[g_channel].start = r->start;
  k->dynamics[g_channel].end = r->end;
}

void ApplySwing(const SwingRecord* r, PageKeyframe* k) {
  k->dynamics[g_channel].oscillation = r->oscillation;
  k->dynamics[g_channel].steaming = r->steaming;
}

// The corner dialog takes any number, so a corner is held to what 16.16 in 32 bits holds.
std::int32_t CornerOfDouble(double v) {
  // The clamp must come before the cast, because converting a double outside the range of the
  // integer is undefined. A corner of 32768.0 scales to 2147483648 and is held at 2147483647.
  return static_cast<std::int32_t>(std::clamp(v * 65536.0, -2147483648.0, 2147483647.0));
}

void ApplyCorners(const KoorsRequest* r, PageKeyframe* k) {
  for (int n = 0; n < 4; ++n) {
    k->corners[n][0] = CornerOfDouble(r->corners[n][0]);
    k->corners[n][1] = CornerOfDouble(r->corners[n][1]);
  }
}

// The dialog's title: the channel's name and its curve's.
void CurveTitle(char* title, std::size_t size) {
  // Type 0 and types outside the table fall back to the first row. For channel 2 with type 4 the
  // title reads "vert. Skalierung / beschleunigen-2".
  const std::int32_t type = g_page.working->start.dynamics[g_channel].type;
  const char* curve = kCurveRows[type >= 1 && type <= 11 ? type - 1 : 0].text;
  std::snprintf(title, size, "%s / %s", kChannelRows[g_channel].text, curve);
}

// Returns screen coordinates. The rectangle starts zeroed, so a missing button gives the point 0,
// 0.
POINT BelowButton(HWND window, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(window, id), &r);
  return {r.left, r.bottom};
}

// Border, tiling and flip are read from and written to START, whichever side is selected. The
// record carries the values into the dialog and back, and is applied to the working values only
// when the dialog returns 1.
void RunGfxOptions(SourcePageState* p) {
  const PageKeyframe& k = p->working->start;
  GfxOptionsRecord record{SubDialogPreview, nullptr, k.border_x / 65536.0, k.border_y / 65536.0, k.flip & FLIP_MASK,
                          k.tiles_x, k.tiles_y, (k.flip & TILESFLIP_MASK) >> TILESFLIP_SHIFT};
  SubDialogLink link{p, [](SubDialogLink* l, SourcePageValues* c) {
                       ApplyGfxOptions(static_cast<GfxOptionsRecord*>(l->record), &c->start);
                     }, &record};
  // Record and link point at each other, so this can only be set once the link exists. It must be
  // set before the dialog runs, since SubDialogPreview uses it unchecked.
  record.user = &link;
  RECT r{};
  GetWindowRect(p->window, &r);
  const POINT at{r.left - 4, r.top};
  if (RunGfxOptionsDialog(p->context, p->window, "Eigenschaften der Grafik", &record, &record, &at) == 1)
    ApplyGfxOptions(&record, &p->working->start);
  Refresh(p);
}

void RunTiming(SourcePageState* p) {
  const PageDynamic& d = p->working->start.dynamics[g_channel];
  TimingRecord record{SubDialogPreview, nullptr, d.start, d.end};
  SubDialogLink link{p, [](SubDialogLink* l, SourcePageValues* c) {
                       ApplyTiming(static_cast<TimingRecord*>(l->record), &c->start);
                     }, &record};
  record.user = &link;
  char title[96];
  CurveTitle(title, sizeof title);
  const POINT at = BelowButton(p->window, kTimingButton);
  if (RunTimingDialog(p->context, p->window, title, &record, &record, &at) == 1) ApplyTiming(&record, &p->working->start);
  // Runs after a cancel too, so that g_preview is rebuilt from the working values and not from the
  // dialog's last trial copy.
  Refresh(p);
}

void RunSwing(SourcePageState* p) {
  const PageDynamic& d = p->working->start.dynamics[g_channel];
  // The curve's class goes along with the values, so the dialog knows whether it is editing an
  // ease or an oscillation.
  SwingRecord record{SubDialogPreview, nullptr, CurveClassOf(d.type), d.oscillation, d.steaming};
  SubDialogLink link{p, [](SubDialogLink* l, SourcePageValues* c) {
                       ApplySwing(static_cast<SwingRecord*>(l->record), &c->start);
                     }, &record};
  record.user = &link;
  char title[96];
  CurveTitle(title, sizeof title);
  const POINT at = BelowButton(p->window, kSwingButton);
  if (RunSwingDialog(p->context, p->window, title, &record, &record, &at) == 1) ApplySwing(&record, &p->working->start);
  Refresh(p);
}

// Corners are also drawn on the canvas, so the trial copy is shown there first and then handed on
// to the common preview. The callback applies the corners twice, each time to a fresh copy of the
// working values.
void CornerPreview(int event, int zero, void* user) {
  auto* link = static_cast<SubDialogLink*>(user);
  SourcePageValues copy = *link->page->working;
  link->apply(link, &copy);
  WinPosSetKeyframe(link->page->window, kCanvas, copy.side & SIDE_END, EditedSide(&copy));
  SubDialogPreview(event, zero, user);
}

void RunCorners(SourcePageState* p) {
  PageKeyframe* k = EditedSide(p->working);
  double pairs[4][2];
  // The request stores only pointers to the rows of pairs, so the loop below can fill in the
  // numbers afterwards. The array has to outlive the dialog and the ApplyCorners call.
  KoorsRequest request{CornerPreview, nullptr, 0xF, {pairs[0], pairs[1], pairs[2], pairs[3]}};
  for (int n = 0; n < 4; ++n) {
    pairs[n][0] = k->corners[n][0] / 65536.0;
    pairs[n][1] = k->corners[n][1] / 65536.0;
  }
  SubDialogLink link{p, [](SubDialogLink* l, SourcePageValues* c) {
                       ApplyCorners(static_cast<KoorsRequest*>(l->record), EditedSide(c));
                     }, &request};
  request.user = &link;
  if (RunKoorsDialog(p->context, p->window, nullptr, &request, &request) == 1) {
    ApplyCorners(&request, k);
    ShowGeometry(p);
  } else {
    // The canvas and the preview show the old corners again.
    CornerPreview(1, 0, &link);
  }
}

// ---- canvas events -------------------------------------------------------------------------

void ShowNumbersCurvePreview(SourcePageState* p) {
  ShowNumbers(p);
  ShowCurveType(p);
  ShowPreview(p);
}

// Takes the user's actions on the canvas into the working values. The canvas is the source for
// drags and corner moves; for the copy, swap and reset commands the keyframes change first and
// ShowGeometry sends them back to it.
void CanvasEvent(int code, int sub, void* user) {
  auto* p = static_cast<SourcePageState*>(user);
  SourcePageValues* v = p->working;
  PageKeyframe* edited = EditedSide(v);
  switch (code) {
    case CANVAS_CHANGED:
      if (sub == 0) {
        WinPosGetTransform(p->window, kCanvas, edited);
        ShowNumbersCurvePreview(p);
      } else if (sub >= 1 && sub <= 4) {
        // The canvas names corners 1..4; its corner functions count them from 0.
        const int corner = sub - 1;
        WinPosGetCorner(p->window, kCanvas, edited, corner);
        // On the "both" side END takes the same corner, so the two keyframes don't drift apart.
        if (v->side & SIDE_BOTH) WinPosGetCorner(p->window, kCanvas, &v->end, corner);
        WinPosSetCorner(p->window, kCanvas, edited, corner);
        ShowPreview(p);
      }
      break;
    case CANVAS_DRAG_START:
    case CANVAS_DRAG_END:
      // Stills from the start of a drag, motion again from its end; the mode has to be set before
      // the preview below is shown.
      p->still = code == CANVAS_DRAG_START;
      ShowNumbersCurvePreview(p);
      break;
    case CANVAS_RESET_SIDE:
      PageKeyframeSetDefaults(edited);
      ShowGeometry(p);
      break;
    case CANVAS_EDIT_CORNERS:
      RunCorners(p);
      ShowNumbersCurvePreview(p);
      break;
    case CANVAS_TAKE_SIDE:
      // 0 reads the canvas into the edited side, 1 into START and 2 into END; larger numbers are
      // ignored.
      if (sub > 2) break;
      WinPosGetTransform(p->window, kCanvas, sub == 0 ? edited : sub == 1 ? &v->start : &v->end);
      ShowNumbersCurvePreview(p);
      break;
    case CANVAS_START_TO_END:
      PageKeyframeCopyGeometry(&v->start, &v->end);
      ShowGeometry(p);
      break;
    case CANVAS_END_TO_START:
      PageKeyframeCopyGeometry(&v->end, &v->start);
      ShowGeometry(p);
      break;
    case CANVAS_SWAP_SIDES:
      PageKeyframeSwapGeometry(&v->start, &v->end);
      // Swapping the two ends turns the path around, so the curves are reversed with it. They live
      // in START only, which is why END needs no such call.
      PageKeyframeReverseDynamics(&v->start);
      ShowGeometry(p);
      ShowCurveType(p);
      break;
    case CANVAS_RESET_DYNAMICS:
    case CANVAS_INVERT_DYNAMICS:
    case CANVAS_INVERT_MODE:
    case CANVAS_INVERT_TIME: {
      // Indexed by the distance from CANVAS_RESET_DYNAMICS, so the four codes must be consecutive
      // and in this order. Match by position and not by name: CANVAS_INVERT_DYNAMICS reverses, and
      // CANVAS_INVERT_MODE inverts.
      static void (*const kOps[])(PageKeyframe*) = {PageKeyframeResetDynamics, PageKeyframeReverseDynamics,
                                                   PageKeyframeInvertDynamics, PageKeyframeInvertTimes};
      kOps[code - CANVAS_RESET_DYNAMICS](&v->start);
      ShowNumbersCurvePreview(p);
      break;
    }
    default:
      break;
  }
}

// ---- messages ------------------------------------------------------------------------------

void SideChanged(SourcePageState* p) {
  SourcePageValues* v = p->working;
  const std::uint8_t before = v->side;
  v->side = static_cast<std::uint8_t>(TabGetSel(p->context, p->window, kSideTab));
  if ((before & SIDE_BOTH) && !(v->side & SIDE_BOTH)) v->end = p->saved_end;
  if (!(before & SIDE_BOTH) && (v->side & SIDE_BOTH)) p->saved_end = v->end;
  Refresh(p);
}

void ChoiceChanged(SourcePageState* p) {
  SourcePageValues* v = p->working;
  v->choice = static_cast<std::uint16_t>(ComboGetSelectedData(p->window, kChoice));
  // The curve box still shows the old channel's curve, so it must be stored before g_channel
  // changes. Going from channel 0 with type 4 to channel 2 writes 4 to channel 0 and then shows
  // the type of channel 2; in the other order, channel 2 would be overwritten with 4.
  v->start.dynamics[g_channel].type = static_cast<std::int32_t>(ComboGetSelectedData(p->window, kCurveBox));
  g_channel = static_cast<int>(ComboGetSelectedData(p->window, kChannelBox));
  ShowCurveType(p);
  EnableControls(p);
  Refresh(p);
}

void PickFile(SourcePageState* p) {
  if (PagePickFile(p->context, p->window, kFile, &p->working->file, false)) Refresh(p);
}

// A dropped file also switches the source to "File". ShowSource must carry that into the combo,
// because ChoiceChanged later reads the choice back from there.
void DropFiles(int, CatalogueEntry* entry) {
  SourcePageState* p = &g_page;
  ContextStringSet(p->context, &p->working->file, CatalogueEntryName(entry, 0));
  p->working->choice = CHOICE_FILE;
  ShowSource(p);
  EnableControls(p);
  Refresh(p);
}

// Fills the combos and the tab and sets the trackbar ranges. It must run before any value is
// shown, since selecting by data finds nothing in an empty box.
void Setup(SourcePageState* p) {
  DialogApplyLabels(p->context, p->window, kLabels);
  if (p->modal) DialogApplyLabels(p->context, p->window, kMoveLabels);
  ComboFill(p->context, p->window, kChoice, kSourceRows);
  ComboFill(p->context, p->window, kCurveBox, kCurveRows);
  ComboFill(p->context, p->window, kChannelBox, kChannelRows);
  TabFill(p->context, p->window, kSideTab, kSideRows);
  for (const NumberRow& row : kNumbers) TrackbarSetup(p->context, p->window, row.trackbar, 0, 100, 5);
  DialogSetIconButton(p->context, p->window, kFileButton, 24);
}

INT_PTR InitDialog(SourcePageState* p, HWND window) {
  PagePlace(p->context, window, p->modal);
  PagePreviewAttach(p->context, window, kPreview);
  SendDlgItemMessageA(window, kCanvas, WM_COMMAND, WINPOS_ATTACH, reinterpret_cast<LPARAM>(p->context));
  WinPosSetClientData(window, kCanvas, p);
  WinPosSetClientCallback(window, kCanvas, CanvasEvent);
  WinPosSetRole(window, kCanvas, p->role);
  // Covers a page that opens on the "both" side: leaving it then restores the END keyframe the
  // page started with.
  p->saved_end = p->source->end;
  Setup(p);
  ShowSource(p);
  EnableControls(p);
  SelectChannel(p);
  // StartPage set this to 1 so that notifications during the setup are ignored. It is released
  // before ShowGeometry, so that the first numbers can place their trackbars through NumberEdited.
  p->busy = 0;
  ShowGeometry(p);
  p->still = 0;
  ShowPreview(p);
  return 1;
}

// The busy test comes first, so text the page writes under it can't feed back. EN_UPDATE from a
// field outside kNumbers, such as the file field, is consumed without storing anything.
INT_PTR Command(SourcePageState* p, WORD id, WORD code) {
  if (p->busy) return 0;
  if (p->modal && PageEndModal(p->window, id)) return 1;
  if (code == EN_UPDATE) {
    for (const NumberRow& row : kNumbers)
      if (row.field == id) NumberEdited(p, row);
    return 1;
  }
  if (code == CBN_SELCHANGE && (id == kChoice || id == kCurveBox || id == kChannelBox)) {
    ChoiceChanged(p);
    return 1;
  }
  if (code != BN_CLICKED) return 0;
  if (id == kFileButton) PickFile(p);
  if (id == kOptionsButton) RunGfxOptions(p);
  if (id == kTimingButton) RunTiming(p);
  if (id == kSwingButton) RunSwing(p);
  return 1;
}

// The same control can have a different topic in the move dialog, so the column is picked by
// modal. Controls without a row show no help.
INT_PTR Help(SourcePageState* p, const HELPINFO* info) {
  for (const HelpRow& row : kHelp)
    if (row.id == info->iCtrlId) ShowHelpPopup(p->context, p->window, p->modal ? row.move_topic : row.page_topic);
  return 1;
}

void TrackbarMovedById(int id, WORD code) {
  for (const NumberRow& row : kNumbers)
    if (row.trackbar == id) TrackbarMoved(&g_page, row, code);
}

// Connects the shared page dispatcher to g_page. The window member is given by address because no
// code here sets it, yet Setup and the functions after it already use it during init.
const PageHandlers kHandlers{
    .init = [](HWND window) { return InitDialog(&g_page, window); },
    .command = [](WORD id, WORD code) { return Command(&g_page, id, code); },
    .scroll = TrackbarMovedById,
    .notify =
        [](const NMHDR* header) {
          if (header->idFrom == kSideTab && header->code == TCN_SELCHANGE) SideChanged(&g_page);
        },
    .drop = DropFiles,
    .close =
        [](HWND window) {
          // Only the move dialog closes itself, with result 0; the tab page ignores the request.
          if (g_page.modal) CloseDialog(window, 0);
        },
    .help = [](HWND, LPARAM help) { return Help(&g_page, reinterpret_cast<const HELPINFO*>(help)); },
    .window = &g_page.window,
    .owner_drawn = kOwnerDrawn,
};

INT_PTR SourcePageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PageDispatch(kHandlers, g_page.context, window, message, wparam, lparam);
}

void StartPage(EditorContext* context, SourcePageValues* source, SourcePageValues* working, std::uint8_t modal,
               std::uint8_t role, const FxSettings* base) {
  // Clears everything left from the previous page, including its window handle, which
  // SourcePageReload tests.
  g_page = SourcePageState{};
  g_page.context = context;
  g_page.source = source;
  g_page.working = working;
  g_page.busy = 1;
  g_page.modal = modal;
  g_page.role = role;
  g_page.base = base;
}

}  // namespace

// Source and working are the same object, so each edit changes the caller's values at once and
// there is nothing to accept or cancel. The values must live as long as the page.
HWND SourcePageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, SourcePageValues* values) {
  StartPage(context, values, values, 0, ROLE_LAYER, nullptr);
  return PageCreate(tmpl, parent, SourcePageProc);
}

// Edits a copy: working is filled from source before the dialog opens, and source is not written.
// The caller learns from the result whether to take over working.
INT_PTR RunMoveDialog(EditorContext* context, HWND parent, SourcePageValues* source, SourcePageValues* working,
                      std::uint8_t role, const FxSettings* base) {
  StartPage(context, source, working, 1, role, base);
  SourcePageValuesCopy(context, working, source);
  return RunDialog(kMoveDialog, parent, SourcePageProc);
}

// Replaces the working values from outside and redraws the controls. A page must have been started
// before, since context and working come from g_page. Without a window only the values are copied,
// and InitDialog shows them later.
void SourcePageReload(SourcePageValues* values) {
  SourcePageState* p = &g_page;
  SourcePageValuesCopy(p->context, p->working, values);
  if (!p->window) return;
  ShowSource(p);
  EnableControls(p);
  SelectChannel(p);
  p->busy = 0;
  ShowGeometry(p);
}
