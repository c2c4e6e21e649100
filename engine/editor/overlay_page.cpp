// The overlay page: the graphic laid over the mixed picture and the punch mask that cuts it
// out, their play mode, loops and common motion, the fade-in and fade-out window, the
// coverage and the mask level. Its quick choice copies the motion to another layer of the
// effect at once.
#include <iterator>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/editor_commands.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/menu_table.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"

namespace {

// The rest of the page's controls keep plain numbers, such as 115 to 128. A changed id has to be
// followed through the template, the labels, the help rows, the percent rows and EnableControls.
constexpr int kPreview = 101;
constexpr int kGfxBox = 103;
constexpr int kMaskBox = 107;
constexpr int kPlayBox = 111;
constexpr int kLoops = 113;
constexpr int kMove = 112;
constexpr int kQuick = 114;
constexpr int kGfxGroup = 102;
constexpr int kMaskGroup = 106;
// The field id comes first, then its button. The graphic's chooser asks for
// FILE_REQUEST_PICTURE_COLOUR, the mask's passes no flags.
constexpr PageFileField kGfxFile{109, 108, "Grafik", FILE_REQUEST_PICTURE_COLOUR};
constexpr PageFileField kMaskFile{105, 104, "Mask", 0};

// The order of the items is also the tab order of the dialog.
const DLGITEMTEMPLATE kItems[] = {
    TemplatePreview(kPreview, 4, 4, 150, 96),
    TemplateGroup(kGfxGroup, 160, 4, 156, 76),
    TemplateCombo(kGfxBox, 166, 15, 144, true),
    TemplateEdit(109, 166, 31, 124),
    TemplateButton(108, 294, 30, 16),
    TemplateCheck(125, 166, 47, 140),
    TemplateButton(kMove, 166, 60, 68),
    TemplateButton(kQuick, 238, 60, 72),
    TemplateGroup(kMaskGroup, 160, 82, 156, 76),
    TemplateCombo(kMaskBox, 166, 93, 144, false),
    TemplateEdit(105, 166, 109, 124),
    TemplateButton(104, 294, 108, 16),
    TemplateCheck(115, 166, 125, 82),
    TemplateCheck(126, 252, 125, 60),
    TemplateLabel(301, 166, 141, 58),
    TemplateTrackbar(127, 226, 138, 50, 14),
    TemplateEdit(128, 278, 140, 32),
    TemplateGroup(110, 4, 110, 150, 46),
    TemplateCombo(kPlayBox, 10, 121, 138, true),
    TemplateLabel(300, 10, 139, 50),
    TemplateEdit(kLoops, 62, 137, 30),
    TemplateGroup(120, 4, 160, 100, 30),
    TemplateTrackbar(117, 8, 170, 60, 14),
    TemplateEdit(116, 70, 171, 30),
    TemplateGroup(121, 108, 160, 100, 30),
    TemplateTrackbar(118, 112, 170, 60, 14),
    TemplateEdit(119, 174, 171, 30),
    TemplateGroup(124, 212, 160, 104, 30),
    TemplateTrackbar(123, 216, 170, 62, 14),
    TemplateEdit(122, 280, 171, 30),
};
const DLGTEMPLATE kTemplate{kPageStyle, 0, std::size(kItems), 0, 0, 320, 194, nullptr, "OverlayReq", 8,
                            "MS Sans Serif", kItems};
// Lists the template under the number that OverlayPageRunModal passes on. A tab gets its template
// from its caller instead.
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kOverlayPageDialog), &kTemplate, DialogTemplateSize(kTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

const LabelRow kLabels[] = {{"Overlay-Grafik", 102},  {"Stanz-Maske", 106},        {"Schnellwahl ...", 114},
                            {"Bewegung ...", 112},    {"Grafik invertieren", 115}, {"Grafik invertieren", 125},
                            {"Deckung", 124},         {"Use MixMask", 126},        {"Ablauf", 110},
                            {"Durchl\xE4ufe", 300},      {"KonturSchaerfe", 301},     {"Fade IN", 120},
                            {"Fade OUT", 121},        {nullptr, 0}};
// The second column is the value behind a row: ComboSelectByData finds the row by it and
// ComboGetSelectedData brings it back into gfx_choice. Rows can therefore change places without
// changing what a stored choice means.
const ComboRow kGfxRows[] = {{"none", CHOICE_NONE, 3},
                             {"Video-Source-A", CHOICE_VIDEO_A, 1},
                             {"Video-Source-B", CHOICE_VIDEO_B, 2},
                             {"File", CHOICE_FILE, 4},
                             {"ColorRangeFile", CHOICE_COLOUR, 5},
                             {nullptr, 0, 0}};
const ComboRow kMaskRows[] = {{"none", CHOICE_NONE, 3},
                              {"Video-Source-A", CHOICE_VIDEO_A, 1},
                              {"Video-Source-B", CHOICE_VIDEO_B, 2},
                              {"File", CHOICE_FILE, 4},
                              {nullptr, 0, 0}};
const ComboRow kPlayRows[] = {{"Play forward", PLAY_FORWARD, 18},
                              {"Play backward", PLAY_BACKWARD, 19},
                              {"Play Ping-Pong", PLAY_PINGPONG, 20},
                              {"Play Pong-Ping", PLAY_PONGPING, 21},
                              {nullptr, 0, 0}};
const std::uint16_t kGfxBoxIds[] = {kGfxBox, 0};
const std::uint16_t kPlayBoxIds[] = {kPlayBox, 0};
// The mask box is missing here because its template item passes false where these two pass true.
// The flag and this table have to change together.
const IconComboTable kOwnerDrawn[] = {{kGfxBoxIds, kGfxRows}, {kPlayBoxIds, kPlayRows}};
// Control id, then help topic. A trackbar and its field share a topic, as 117 and 116 share 75,
// and an id without a row opens no help.
const int kHelp[][2] = {{101, 57}, {103, 58}, {104, 62}, {105, 63}, {107, 61}, {108, 59}, {109, 60},
                        {111, 64}, {112, 65}, {113, 66}, {114, 74}, {115, 93}, {125, 93}, {116, 75},
                        {117, 75}, {118, 76}, {119, 76}, {122, 91}, {123, 91}, {126, 92}, {127, 90}, {128, 90}};

// Quick-choice rows: the layer the motion goes to.
constexpr WORD kToMixerMask = 1;
constexpr WORD kToVideoA = 2;
constexpr WORD kToVideoB = 3;
constexpr WORD kToMixerTexture = 4;
// The literal is split after \xFC because the b and e that follow are hex digits and would be read
// as part of the escape. The ids follow the constants, not the order of the rows, so texture is
// second in the menu but has id 4.
const MenuRow kQuickMenu[] = {{"Bewegung \xFC" "bertragen nach Mixer-Maske", MENU_ITEM, kToMixerMask, nullptr},
                              {"Bewegung \xFC" "bertragen nach Mixer-Texture", MENU_ITEM, kToMixerTexture, nullptr},
                              {"Bewegung \xFC" "bertragen nach Video-A", MENU_ITEM, kToVideoA, nullptr},
                              {"Bewegung \xFC" "bertragen nach Video-B", MENU_ITEM, kToVideoB, nullptr},
                              {nullptr, 0, 0, nullptr}};

// The four percent values: the trackbar, its field and what dragging it shows.
enum class Still { kFadeWindow, kFadeMax, kLevel };
using PercentRow = PagePercentRow<OverlayPageValues, Still>;
// The trackbar comes first, then its field, whichever number is higher. Fade start and fade end
// share one kind of still because both are points in time.
const PercentRow kPercentRows[] = {
    {117, 116, &OverlayPageValues::fade_start, Still::kFadeWindow},
    {118, 119, &OverlayPageValues::fade_end, Still::kFadeWindow},
    {123, 122, &OverlayPageValues::fade_max, Still::kFadeMax},
    {127, 128, &OverlayPageValues::mask_level, Still::kLevel},
};
// The page values keep the 16-bit form, 0 to 65535. Percent exists only in the controls, and these
// two functions convert between them.
const PagePercents<OverlayPageValues, Still> kPercents{kPercentRows, OverlayPercentOf, OverlayValueOfPercent};

using OverlayPageState = PageState<OverlayPageValues, std::uint8_t>;
// One state serves both the tab and the modal form, and kHandlers points into it, so just one
// overlay page can be open at a time.
OverlayPageState g_page;
// OverlayPagePreview returns the address of this object, so its contents last until the next call.
FxSettings g_preview;
// Kept apart from g_preview so that the changes made for a drag still do not leak into the running
// preview or into a caller's settings.
FxSettings g_still;

void ShowPreview(OverlayPageState* p) { OverlayPagePreview(p->context, p->window, p->values); }

// Shows a single frame while a trackbar is dragged. It works on a fresh copy of the current
// settings with the page's values stored over them, simplifies that copy, and leaves both the
// current settings and the page values as they were.
void ShowStill(OverlayPageState* p, const PercentRow& row, std::uint16_t value) {
  FxSettingsCopy(&g_still, p->context->current);
  OverlayPageStore(p->values, &g_still);
  FxOverlay* o = FxSettingsOverlay(&g_still);
  // The full time range replaces the stored fade times in this copy. A dragged fade time is shown
  // through the position of the still instead.
  o->overlay_fade.start_time = 0;
  o->overlay_fade.end_time = FX_TIME_END;
  PageStillWithoutDiffusion(&g_still);
  PageStillOverlayOnce(&g_still);
  // g_still is refilled in place on each drag step, so its address cannot tell new contents from
  // old. The cache is emptied before the control draws.
  PreviewCacheFlush();
  switch (row.still) {
    case Still::kFadeWindow:
      // The value itself becomes the position, from 0.0 to 1.0: a fade start dragged to 32768
      // shows the effect at about 0.5.
      WinViewSetEffectStill(p->window, kPreview, &g_still, 1, static_cast<float>(value) / 65535.0f);
      break;
    case Still::kFadeMax:
      o->overlay_fademax = value;
      // Coverage and mask level are not times, so the middle of the effect stands for them.
      WinViewSetEffectMiddle(p->window, kPreview, &g_still);
      break;
    case Still::kLevel:
      o->level = value;
      WinViewSetEffectMiddle(p->window, kPreview, &g_still);
      break;
  }
}

// Null and the empty string both count as no name; null is tested before the pointer is read.
bool HasName(const char* file) { return file && *file; }

// Works from the page values alone and not from the controls, so a handler has to store its change
// before calling this. Call it after a change to a choice, a file name or the mix-mask flag. The
// zero closes the id list of a call.
void EnableControls(OverlayPageState* p) {
  const OverlayPageValues* v = p->values;
  EditorContext* c = p->context;
  HWND w = p->window;
  // A colour-range graphic also names a file in the same field, so both choices open the field and
  // its button.
  const bool gfx_file = v->gfx_choice == CHOICE_FILE || v->gfx_choice == CHOICE_COLOUR;
  const bool mask = v->mask_choice != CHOICE_NONE;
  DialogEnableItems(c, w, gfx_file, 109, 108, 0);
  // Motion, quick choice and the inverse check of the graphic need a graphic and a mask together;
  // either one alone leaves them grey.
  DialogEnableItems(c, w, v->gfx_choice != CHOICE_NONE && mask, kMove, kQuick, 125, 0);
  DialogEnableItems(c, w, v->mask_choice == CHOICE_FILE, 105, 104, 0);
  DialogEnableItems(c, w, mask, 115, 126, 0);
  DialogEnableItems(c, w, mask && (v->flags & OVERLAY_PAGE_MIX_MASK), 127, 128, 0);
  DialogEnableItems(c, w, mask, 117, 118, 123, 116, 119, 122, 0);
  // Play mode and loops need a named file behind a chosen graphic. Video-Source-A with a named
  // mask file turns them on, Video-Source-A with Video-Source-B as mask does not, and a mask file
  // without a graphic does not either.
  const bool playable = (gfx_file && HasName(v->gfx_file)) ||
                        (v->mask_choice == CHOICE_FILE && HasName(v->mask_file) && v->gfx_choice != CHOICE_NONE);
  DialogEnableItems(c, w, playable, kPlayBox, kLoops, 0);
}

// Setting the text of an edit field raises EN_UPDATE, which would come back through Command as if
// the user had typed. DropFiles therefore raises the busy counter around this call, and InitPage
// clears it only afterwards.
void ShowValues(OverlayPageState* p) {
  const OverlayPageValues* v = p->values;
  ComboSelectByData(p->context, p->window, kGfxBox, v->gfx_choice);
  ComboSelectByData(p->context, p->window, kMaskBox, v->mask_choice);
  ComboSelectByData(p->context, p->window, kPlayBox, v->play_mode);
  DialogSetShortPath(p->context, p->window, 109, v->gfx_file);
  DialogSetShortPath(p->context, p->window, 105, v->mask_file);
  // A stored loop count of 0 is shown as 1; the stored value is not changed here.
  DialogSetInt(p->context, p->window, kLoops, v->loops < 1 ? 1 : v->loops);
  DialogSetCheck(p->context, p->window, 125, (v->flags & OVERLAY_PAGE_GFX_INVERSE) ? BST_CHECKED : BST_UNCHECKED);
  DialogSetCheck(p->context, p->window, 115, (v->flags & OVERLAY_PAGE_MASK_INVERSE) ? BST_CHECKED : BST_UNCHECKED);
  DialogSetCheck(p->context, p->window, 126, (v->flags & OVERLAY_PAGE_MIX_MASK) ? BST_CHECKED : BST_UNCHECKED);
}

// Written with the busy counter at zero: the handlers store the shown whole percent again.
void ShowPercents(OverlayPageState* p) { PagePercentsShow(p->context, p->window, kPercents, p->values); }

// Lends the overlay's motion to the motion dialog in the form of source page values. Just start
// and end come back, and only when the result is 1, so another result leaves the page as it was.
INT_PTR RunMove(OverlayPageState* p) {
  OverlayPageValues* v = p->values;
  SourcePageValues local;
  SourcePageValuesInit(&local);
  local.choice = v->gfx_choice;
  local.play_mode = v->play_mode;
  local.start = v->start;
  local.end = v->end;
  // A null window builds the settings without showing them. The result is g_preview, which stays
  // in use as the base while the dialog runs.
  const FxSettings* base = OverlayPagePreview(p->context, nullptr, v);
  std::uint8_t role = ROLE_OVERLAY_GFX;
  const char* file = v->gfx_file;
  // A colour-range graphic goes to the dialog as a plain file, with the mask's file and the mask's
  // role. The motion still returns to the same start and end.
  if (v->gfx_choice == CHOICE_COLOUR) {
    local.choice = CHOICE_FILE;
    file = v->mask_file;
    role = ROLE_OVERLAY_MASK;
  }
  // The local values own a copy of the name, so the page's own string is not lent out. It is freed
  // below whatever the dialog returns.
  local.file = ContextStringDup(p->context, file);
  const INT_PTR result = PageRunMove(p->context, p->window, &local, role, base);
  if (result == 1) {
    v->start = local.start;
    v->end = local.end;
  }
  ContextStringFree(p->context, local.file);
  return result;
}

// The motion of the overlay goes straight into the chosen layer of the current settings.
int QuickChoice(OverlayPageState* p) {
  POINT at{};
  DialogGetItemOrigin(p->window, kQuick, &at);
  const int picked = MenuTrack(p->context, p->window, kQuickMenu, at.x, at.y);
  // Zero means that no row was picked, which is why the menu ids begin at 1.
  if (!picked) return 0;
  // Built from the page values, so a motion not yet stored in the current settings is the one
  // copied. The layer below is a reference into g_preview and has to be read before the next
  // preview is built.
  const FxSettings* shown = OverlayPagePreview(p->context, p->window, p->values);
  const FxLayer& gfx = FxSettingsOverlay(shown)->overlay_gfx;
  FxSettings* current = p->context->current;
  FxLayer* target = nullptr;
  switch (picked) {
    case kToMixerMask:
      target = &FxSettingsMixer(current)->alpha_msk;
      break;
    case kToMixerTexture:
      target = &FxSettingsMixer(current)->texture;
      break;
    case kToVideoA:
      target = &FxSettingsSources(current)->source_a;
      break;
    case kToVideoB:
      target = &FxSettingsSources(current)->source_b;
      break;
    default:
      return 0;
  }
  // Nothing but the two ends of the motion is written; the target layer keeps its source, file,
  // play mode and loops.
  target->start = gfx.start;
  target->end = gfx.end;
  return 1;
}

// The refresh runs after a cancelled choice too. The last argument holds the previews while the
// chooser is open.
void PickFile(OverlayPageState* p, const PageFileField& field, char** file) {
  PagePickFile(p->context, p->window, field, file, true);
  EnableControls(p);
  ShowPreview(p);
}

// A typed file name is taken when its field loses the focus; only a usable picture refreshes.
void FileFieldLeft(OverlayPageState* p, int id) {
  OverlayPageValues* v = p->values;
  // The typed text is already in the page values when the check reports on it, so a rejected name
  // stays stored and merely skips the refresh.
  if (PageCheckFile(p->context, p->window, id, id == kGfxFile.field ? &v->gfx_file : &v->mask_file)) {
    EnableControls(p);
    ShowPreview(p);
  }
}

// A folder dropped outside the two groups may hold the graphic and its mask side by side, in
// "Gfx" and "Alpha" sub-folders.
void DropPair(OverlayPageState* p, CatalogueEntry* entry) {
  OverlayPageValues* v = p->values;
  char gfx[2048];
  char alpha[2048];
  CatalogueEntry* gfx_entry = nullptr;
  // gfx_entry stays null when no pair is found or when the graphic folder gives no entry. The
  // dropped item itself then becomes the graphic.
  if (DropResolveGfxAlpha(CatalogueEntryName(entry, 0), "Gfx", "Alpha", gfx, sizeof gfx, alpha, sizeof alpha))
    gfx_entry = CatalogueDirectory(gfx);
  if (!gfx_entry) {
    ContextStringSet(p->context, &v->gfx_file, CatalogueEntryName(entry, 0));
  } else {
    ContextStringSet(p->context, &v->gfx_file, CatalogueEntryName(gfx_entry, 0));
    // The mask changes only when its folder gives an entry as well; otherwise the former mask file
    // and choice stay beside the new graphic.
    if (CatalogueEntry* alpha_entry = CatalogueDirectory(alpha)) {
      ContextStringSet(p->context, &v->mask_file, CatalogueEntryName(alpha_entry, 0));
      v->mask_choice = CHOICE_FILE;
    }
  }
}

// PageDispatch calls this with an entry that is not null and the control under the drop. A drop on
// the mask group changes the mask, one on the graphic group the graphic, and one anywhere else may
// change both.
void DropFiles(int target, CatalogueEntry* entry) {
  OverlayPageState* p = &g_page;
  OverlayPageValues* v = p->values;
  ++p->busy;
  if (target == kMaskGroup) {
    ContextStringSet(p->context, &v->mask_file, CatalogueEntryName(entry, 0));
    v->mask_choice = CHOICE_FILE;
  } else {
    if (target == kGfxGroup)
      ContextStringSet(p->context, &v->gfx_file, CatalogueEntryName(entry, 0));
    else
      DropPair(p, entry);
    // A colour-range graphic stays one.
    if (v->gfx_choice != CHOICE_COLOUR) v->gfx_choice = CHOICE_FILE;
  }
  ShowValues(p);
  // Lowered before the refresh, so that the page takes commands again. Each raise needs its
  // matching drop, or Command stays deaf.
  --p->busy;
  EnableControls(p);
  ShowPreview(p);
}

// Reads the state of the box instead of toggling the bit, so the two cannot drift apart. The other
// bits are kept: flags 5 with bit 1 unchecked become 4.
void SetFlag(OverlayPageState* p, int id, std::uint8_t bit) {
  OverlayPageValues* v = p->values;
  v->flags = DialogIsChecked(p->context, p->window, id) == BST_CHECKED ? v->flags | bit
                                                                        : static_cast<std::uint8_t>(v->flags & ~bit);
}

INT_PTR Command(OverlayPageState* p, WORD id, WORD code) {
  // Non-zero busy means the page is writing its own controls, and a null window means it is
  // closed; in both cases the notification is not the user's.
  if (p->busy || !p->window) return 0;
  // OK and Cancel end the page only in its modal form; in a tab the ids go on through the normal
  // tests.
  if (p->modal && PageEndModal(p->window, id)) return 1;
  OverlayPageValues* v = p->values;
  if (code == EN_UPDATE) {
    if (PagePercentEdited(p->context, p->window, kPercents, v, id)) ShowPreview(p);
    if (id == kLoops) {
      const int typed = DialogGetInt(p->context, p->window, kLoops);
      // The count is held in a byte from 1 to 255: 0 becomes 1 and 300 becomes 255. The field
      // keeps what was typed, so the caret is not disturbed.
      v->loops = static_cast<std::uint8_t>(typed < 2 ? 1 : typed > 255 ? 255 : typed);
      EnableControls(p);
      ShowPreview(p);
    }
    return 1;
  }
  if (code == CBN_SELCHANGE) {
    // Both boxes are read whichever one changed, which keeps the two choices in step with the
    // screen.
    if (id == kGfxBox || id == kMaskBox) {
      v->gfx_choice = static_cast<std::uint16_t>(ComboGetSelectedData(p->window, kGfxBox));
      v->mask_choice = static_cast<std::uint16_t>(ComboGetSelectedData(p->window, kMaskBox));
    } else if (id == kPlayBox) {
      v->play_mode = static_cast<std::uint8_t>(ComboGetSelectedData(p->window, kPlayBox));
    } else {
      return 0;
    }
    EnableControls(p);
    ShowPreview(p);
    return 1;
  }
  if (code == EN_KILLFOCUS && (id == kGfxFile.field || id == kMaskFile.field)) {
    FileFieldLeft(p, id);
    return 1;
  }
  if (code == EN_KILLFOCUS && PagePercentLeft(p->context, p->window, kPercents, id, p->busy)) return 1;
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case kGfxFile.button:
      PickFile(p, kGfxFile, &v->gfx_file);
      return 1;
    case kMaskFile.button:
      PickFile(p, kMaskFile, &v->mask_file);
      return 1;
    case 125:
      SetFlag(p, id, OVERLAY_PAGE_GFX_INVERSE);
      ShowPreview(p);
      return 1;
    case 115:
      SetFlag(p, id, OVERLAY_PAGE_MASK_INVERSE);
      ShowPreview(p);
      return 1;
    // Unlike the two inverse flags, this one decides whether the level trackbar and its field are
    // usable, so the controls are set again as well.
    case 126:
      SetFlag(p, id, OVERLAY_PAGE_MIX_MASK);
      EnableControls(p);
      ShowPreview(p);
      return 1;
    // The command counts as handled even when the dialog is cancelled; only the refresh depends on
    // the result.
    case kMove:
      if (RunMove(p) == 1) {
        EnableControls(p);
        ShowPreview(p);
      }
      return 1;
    case kQuick:
      if (QuickChoice(p)) {
        EnableControls(p);
        ShowPreview(p);
      }
      return 1;
    default:
      return 0;
  }
}

// Dragging the thumb shows stills, and the end of the movement brings back the running preview.
// Page and line steps store their value without a still and are shown when TB_ENDTRACK follows
// them.
void TrackbarMoved(OverlayPageState* p, int id, WORD code) {
  const PercentRow* row = PagePercentDragged(p->context, p->window, kPercents, p->values, id, p->busy);
  if (!row) return;
  if (code == TB_THUMBTRACK) ShowStill(p, *row, p->values->*row->member);
  if (code == TB_ENDTRACK) {
    PreviewCacheFlush();
    ShowPreview(p);
  }
}

// The lists must be filled before ShowValues runs, because it selects rows by their data.
void Setup(OverlayPageState* p) {
  DialogApplyLabels(p->context, p->window, kLabels);
  ComboFill(p->context, p->window, kGfxBox, kGfxRows);
  ComboFill(p->context, p->window, kMaskBox, kMaskRows);
  ComboFill(p->context, p->window, kPlayBox, kPlayRows);
  PagePercentsSetup(p->context, p->window, kPercents);
  DialogSetIconButton(p->context, p->window, kMaskFile.button, 24);
  DialogSetIconButton(p->context, p->window, kGfxFile.button, 24);
}

// PageDispatch has already stored the window handle. Values go in while echoes are ignored, then
// busy drops to zero, then the percents are written, which need their echoes. The result 1 lets
// Windows set the first focus.
INT_PTR InitPage(HWND window) {
  OverlayPageState* p = &g_page;
  PagePlace(p->context, window, p->modal);
  PagePreviewAttach(p->context, window, kPreview);
  Setup(p);
  ShowValues(p);
  p->busy = 0;
  ShowPercents(p);
  EnableControls(p);
  return 1;
}

// There is no notify, close or help handler; PageDispatch tests for those. The window pointer
// leads into g_page, so opening and destroying the dialog keep its handle current.
const PageHandlers kHandlers{
    .init = InitPage,
    .command = [](WORD id, WORD code) { return Command(&g_page, id, code); },
    .scroll = [](int id, WORD code) { TrackbarMoved(&g_page, id, code); },
    .drop = DropFiles,
    .help_topics = kHelp,
    .window = &g_page.window,
    .owner_drawn = kOwnerDrawn,
};

// Owner-drawn boxes send WM_MEASUREITEM before WM_INITDIALOG, so g_page needs its context before
// the window is created.
INT_PTR OverlayPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PageDispatch(kHandlers, g_page.context, window, message, wparam, lparam);
}

}  // namespace

// Lays the page values over a copy of the current settings, so trying things out does not alter
// the current ones. With a null window the copy is built and returned but not shown.
const FxSettings* OverlayPagePreview(EditorContext* context, HWND window, const OverlayPageValues* values) {
  FxSettingsCopy(&g_preview, context->current);
  OverlayPageStore(values, &g_preview);
  if (window) PageShowEffect(context, window, kPreview, &g_preview);
  return &g_preview;
}

// The handlers write to the values the page was opened with, so these must outlive it.
HWND OverlayPageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, OverlayPageValues* values) {
  return PageOpenTab(&g_page, context, values, tmpl, parent, OverlayPageProc);
}

// The page edits the working values. While they are a separate object, the source stays untouched
// whatever the user does; when both are the same object, no copy is needed.
INT_PTR OverlayPageRunModal(EditorContext* context, HWND parent, const OverlayPageValues* source,
                            OverlayPageValues* working) {
  if (working != source) OverlayPageValuesCopy(context, working, source);
  return PageOpenModal(&g_page, context, working, kOverlayPageDialog, parent, OverlayPageProc);
}

// Takes new values from outside into the set the page already holds, so the page must have been
// opened once. Without a window the values are still taken over, and just the display is skipped.
void OverlayPageReload(OverlayPageValues* values) {
  OverlayPageState* p = &g_page;
  OverlayPageValuesCopy(p->context, p->values, values);
  if (!p->window) return;
  ShowValues(p);
  EnableControls(p);
  ShowPercents(p);
  ShowPreview(p);
}
