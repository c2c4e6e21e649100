// The mixer page: the alpha mask that blends the two sources, its time window and contour
// sharpness, the colouring of the contour with its brightness, and the window of the plain
// cross-fade. A preview shows the mixed effect, a small one the contour colouring.
#include <iterator>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"

namespace {

// These ids tie the item template to the label, combo, help and percent tables below and to the
// switch in Command, so a control must be renumbered in all of them together.
constexpr int kPreview = 128;
constexpr int kSample = 129;
constexpr int kMaskBox = 104;
constexpr int kTextureBox = 108;
constexpr int kColourGroup = 110;
// Command id given to the sample view in InitPage. It lies outside the item ids, so Command can
// tell it from a real control.
constexpr int kSampleDoubleClick = 2000;
constexpr PageFileField kMaskFile{102, 103, "Maske", 0};
constexpr PageFileField kTextureFile{106, 107, "Texture", FILE_REQUEST_PICTURE_COLOUR};

// Item order is also the tab order of the dialog. Each percent value has a trackbar followed by
// its edit field, inside a group box of its own.
const DLGITEMTEMPLATE kItems[] = {
    TemplatePreview(kPreview, 4, 4, 150, 96),
    TemplateGroup(101, 160, 4, 156, 76),
    TemplateCombo(kMaskBox, 166, 15, 144, true),
    TemplateEdit(102, 166, 31, 124),
    TemplateButton(103, 294, 30, 16),
    TemplateCheck(116, 166, 47, 82),
    TemplateCheck(133, 252, 47, 58),
    TemplateButton(109, 166, 61, 60),
    TemplateGroup(130, 160, 82, 156, 28),
    TemplateTrackbar(115, 164, 92, 110, 14),
    TemplateEdit(113, 278, 93, 32),
    TemplateGroup(kColourGroup, 4, 110, 150, 78),
    TemplateCombo(kTextureBox, 10, 121, 104, true),
    TemplatePreview(kSample, 120, 120, 28, 22),
    TemplateEdit(106, 10, 139, 84),
    TemplateButton(107, 98, 138, 16),
    TemplateButton(127, 10, 156, 66),
    TemplateButton(132, 80, 156, 66),
    TemplateGroup(105, 4, 190, 150, 30),
    TemplateTrackbar(112, 8, 200, 104, 14),
    TemplateEdit(114, 116, 201, 32),
    TemplateGroup(111, 160, 112, 156, 28),
    TemplateTrackbar(118, 164, 122, 110, 14),
    TemplateEdit(119, 278, 123, 32),
    TemplateGroup(117, 160, 140, 156, 28),
    TemplateTrackbar(120, 164, 150, 110, 14),
    TemplateEdit(121, 278, 151, 32),
    TemplateGroup(131, 160, 168, 156, 28),
    TemplateTrackbar(123, 164, 178, 110, 14),
    TemplateEdit(124, 278, 179, 32),
    TemplateGroup(122, 160, 196, 156, 28),
    TemplateTrackbar(125, 164, 206, 110, 14),
    TemplateEdit(126, 278, 207, 32),
};
// The item count is taken from the array, so adding an item needs no second change here.
const DLGTEMPLATE kTemplate{kPageStyle, 0, std::size(kItems), 0, 0, 320, 226, nullptr, "GfxMixer", 8,
                            "MS Sans Serif", kItems};
// Offers the template under kMixerPageDialog, the id with which MixerPageRunModal opens the page.
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kMixerPageDialog), &kTemplate, DialogTemplateSize(kTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// Texts that Setup puts on the controls, up to the null row. The escape \xE4 is the a umlaut; the
// letter after it must not be a hex digit, or it would be read as part of the escape.
const LabelRow kLabels[] = {{"Eigenschaften der Maske", 101}, {"Grafik invertieren", 116},
                            {"grundieren", 133},              {"Bewegung ...", 109},
                            {"Bewegung ...", 132},            {"Kontursch\xE4rfe", 130},
                            {"Farbgebung der Kontur", 110},   {"Farbe w\xE4hlen ...", 127},
                            {"Helligkeit der Kontur", 105},   {"Startpunkt der Maske", 111},
                            {"Endpunkt der Maske", 117},      {"Fader Startzustand", 131},
                            {"Fader Endzustand", 122},        {nullptr, 0}};
// The second column is the choice stored in the page values: ShowValues selects a row by it and
// ChoicesChanged reads it back. Masks have two kinds of file but no plain colour.
const ComboRow kMaskRows[] = {{"none", CHOICE_NONE, 3},
                              {"Video-Source-A", CHOICE_VIDEO_A, 1},
                              {"Video-Source-B", CHOICE_VIDEO_B, 2},
                              {"Threshold file", CHOICE_FILE, 23},
                              {"Alpha file", CHOICE_ALPHA_FILE, 22},
                              {nullptr, 0, 0}};
// Unlike the mask, the texture can be a plain colour and has just one kind of file.
const ComboRow kTextureRows[] = {{"none", CHOICE_NONE, 3},
                                 {"Color", CHOICE_COLOUR, 1},
                                 {"Video-Source-A", CHOICE_VIDEO_A, 2},
                                 {"Video-Source-B", CHOICE_VIDEO_B, 4},
                                 {"File", CHOICE_FILE, 5},
                                 {nullptr, 0, 0}};
const std::uint16_t kMaskBoxIds[] = {kMaskBox, 0};
const std::uint16_t kTextureBoxIds[] = {kTextureBox, 0};
const IconComboTable kOwnerDrawn[] = {{kMaskBoxIds, kMaskRows}, {kTextureBoxIds, kTextureRows}};
// Pairs of control id and help topic. A trackbar and its field share a topic, as 113 and 115 do
// with 38.
const int kHelp[][2] = {{102, 35}, {103, 34}, {104, 33}, {106, 46}, {107, 47}, {108, 45}, {109, 36},
                        {112, 39}, {114, 39}, {113, 38}, {115, 38}, {116, 37}, {118, 40}, {119, 40},
                        {120, 41}, {121, 41}, {123, 42}, {124, 42}, {125, 43}, {126, 43}, {127, 48},
                        {128, 32}, {129, 44}, {133, 94}};

// The six percent values: the trackbar, its field and what dragging it shows.
enum class Still { kMaskWindow, kFadeWindow, kSharpness, kBrightness };
using PercentRow = PagePercentRow<MixerPageValues, Still>;
// One row serves a value in both directions, through its trackbar and its field. The last column
// selects the case in ShowStill, so both ends of a window share one.
const PercentRow kPercentRows[] = {
    {115, 113, &MixerPageValues::sharpness, Still::kSharpness},
    {112, 114, &MixerPageValues::brightness, Still::kBrightness},
    {118, 119, &MixerPageValues::mask_window_start, Still::kMaskWindow},
    {120, 121, &MixerPageValues::mask_window_end, Still::kMaskWindow},
    {123, 124, &MixerPageValues::fade_start, Still::kFadeWindow},
    {125, 126, &MixerPageValues::fade_end, Still::kFadeWindow},
};
const PagePercents<MixerPageValues, Still> kPercents{kPercentRows, MixerPercentOf, MixerValueOfPercent};

using MixerPageState = PageState<MixerPageValues>;
// The page's only state, used by the tab and by the modal dialog alike. The handlers in kHandlers
// are plain functions without a state parameter and find it here.
MixerPageState g_page;

// The custom colours of the colour dialog, kept for the process.
COLORREF g_custom_colours[16];

// Scratch effect for the previews, overwritten by each BuildPreview. It is static, so the pointer
// passed to the view outlives the call.
FxSettings g_preview;

// Gives the effect as it would look with the page's present values, without touching the current
// one. The copy must come first because it overwrites everything, and MixerPageStore last so that
// the page's values win over the copied ones.
const FxSettings* BuildPreview(MixerPageState* p) {
  FxSettingsCopy(&g_preview, p->context->current);
  PageStillWithoutDiffusion(&g_preview);
  FxSettingsOverlay(&g_preview)->overlay_gfx.kind = LAYER_NONE;
  MixerPageStore(p->values, &g_preview);
  return &g_preview;
}

void ShowPreview(MixerPageState* p) { PageShowEffect(p->context, p->window, kPreview, BuildPreview(p)); }

// The middle frame with the dragged value forced.
void ShowStill(MixerPageState* p, const PercentRow& row, std::uint16_t value) {
  // Starts again from the page's values, so that the value forced by an earlier drag step does not
  // linger.
  BuildPreview(p);
  FxMixer* m = FxSettingsMixer(&g_preview);
  switch (row.still) {
    case Still::kMaskWindow:
      // Start and end get the same value, which shrinks the window to a single point at the
      // dragged position.
      m->alpha_time.start_time = m->alpha_time.end_time = value;
      break;
    case Still::kFadeWindow:
      // The scratch copy is switched to the plain cross-fade, so the fade window is what the still
      // shows whatever mode the page's values gave.
      m->mode = MODE_FADE;
      FxSettingsDiffusor(&g_preview)->fade_time.start_time = value;
      FxSettingsDiffusor(&g_preview)->fade_time.end_time = value;
      break;
    case Still::kSharpness:
      m->level = value;
      break;
    case Still::kBrightness:
      // Shifts the unsigned range onto the signed one: 0 becomes -32768, 32768 becomes 0 and 65535
      // becomes 32767, so the result fits 16 bits.
      m->soft = static_cast<std::int16_t>(value - 32768);
      break;
  }
  WinViewSetEffectMiddle(p->window, kPreview, &g_preview);
}

// Fills the small sample from the texture choice alone; the mask plays no part in it.
void ShowTexture(MixerPageState* p) {
  const MixerPageValues* v = p->values;
  switch (v->texture_choice) {
    case CHOICE_NONE:
      WinViewClear(p->window, kSample, 1);
      break;
    case CHOICE_COLOUR:
      WinViewSetColour(p->window, kSample, v->colour, 1);
      break;
    case CHOICE_VIDEO_A:
    case CHOICE_VIDEO_B:
      // The input index is the distance from CHOICE_VIDEO_A, so source A is input 0.
      WinViewSetVideoSample(p->window, kSample, v->texture_choice - CHOICE_VIDEO_A, 1);
      break;
    default:
      // With no file name yet, the sample keeps what it showed before.
      if (v->texture_file) WinViewSetImageFile(p->window, kSample, v->texture_file, 1, 1);
      break;
  }
}

enum class Class { kNone, kColour, kVideo, kFile };

// Sorts a choice by its number: once none and colour are out, values up to CHOICE_VIDEO_B are
// video and higher ones are files. A new choice must be numbered to suit this, and the threshold
// and alpha files both land in kFile.
Class MaskClass(std::uint16_t choice) {
  if (choice == CHOICE_NONE) return Class::kNone;
  if (choice == CHOICE_COLOUR) return Class::kColour;
  return choice <= CHOICE_VIDEO_B ? Class::kVideo : Class::kFile;
}

Class TextureClass(std::uint16_t choice) {
  if (choice == CHOICE_NONE) return Class::kNone;
  if (choice == CHOICE_COLOUR) return Class::kColour;
  return choice <= CHOICE_VIDEO_B ? Class::kVideo : Class::kFile;
}

void EnableControls(MixerPageState* p) {
  const MixerPageValues* v = p->values;
  const Class mask = MaskClass(v->mask_choice);
  // Without a mask there is no contour to colour, so the texture counts as none and its controls
  // go grey, though the stored choice is kept.
  const Class texture = mask == Class::kNone ? Class::kNone : TextureClass(v->texture_choice);
  EditorContext* c = p->context;
  HWND w = p->window;
  // Each id list ends with 0. For a video mask with a colour texture, the mask's file controls
  // stay off, the motion, sharpness and mask window controls come on, and of the texture only the
  // colour button and the brightness are usable.
  DialogEnableItems(c, w, mask == Class::kFile, 102, 103, 0);
  DialogEnableItems(c, w, mask != Class::kNone, 116, 133, 109, 108, 115, 113, 118, 119, 120, 121, 129, 0);
  DialogEnableItems(c, w, texture == Class::kFile, 106, 107, 0);
  DialogEnableItems(c, w, texture == Class::kColour, 127, 0);
  DialogEnableItems(c, w, texture == Class::kFile || texture == Class::kVideo, 132, 0);
  // Brightness needs a texture and is not offered for an alpha-file mask.
  DialogEnableItems(c, w, texture != Class::kNone && v->mask_choice != CHOICE_ALPHA_FILE, 112, 114, 0);
  // The fade window is open to change in just two cases, no mask and an alpha-file mask.
  const int fader = v->mask_choice == CHOICE_NONE || v->mask_choice == CHOICE_ALPHA_FILE;
  DialogEnableItems(c, w, fader, 123, 124, 125, 126, 0);
}

// The fields are written with the busy counter at zero: each field's handler sets its trackbar
// and stores the shown whole percent again.
void ShowValues(MixerPageState* p) {
  const MixerPageValues* v = p->values;
  ComboSelectByData(p->context, p->window, kMaskBox, v->mask_choice);
  ComboSelectByData(p->context, p->window, kTextureBox, v->texture_choice);
  DialogSetShortPath(p->context, p->window, 102, v->mask_file);
  DialogSetShortPath(p->context, p->window, 106, v->texture_file);
  PagePercentsShow(p->context, p->window, kPercents, v);
  ShowTexture(p);
  // Comes after the percent fields, since their edit handler may have changed the stored values.
  ShowPreview(p);
  DialogSetCheck(p->context, p->window, 116, (v->flags & MIXER_PAGE_INVERSE) ? BST_CHECKED : BST_UNCHECKED);
  DialogSetCheck(p->context, p->window, 133, (v->flags & MIXER_PAGE_FILL) ? BST_CHECKED : BST_UNCHECKED);
}

// The move dialog of the mask (1) or the texture (2) layer.
INT_PTR RunMove(MixerPageState* p, int which) {
  // The references below bind to either the mask's or the texture's members, so one body serves
  // both layers and writes straight into the page values.
  MixerPageValues* v = p->values;
  std::uint16_t& choice = which == 1 ? v->mask_choice : v->texture_choice;
  PageKeyframe& start = which == 1 ? v->mask_start : v->texture_start;
  PageKeyframe& end = which == 1 ? v->mask_end : v->texture_end;
  char*& file = which == 1 ? v->mask_file : v->texture_file;
  // The move dialog works on this copy, so cancelling leaves the page values as they were.
  SourcePageValues local;
  SourcePageValuesInit(&local);
  // An alpha file is presented to the move dialog as an ordinary file; the original choice is
  // needed again when the result is taken over.
  local.choice = choice >= CHOICE_ALPHA_FILE ? CHOICE_FILE : choice;
  local.start = start;
  local.end = end;
  local.file = ContextStringDup(p->context, file);
  const INT_PTR result = PageRunMove(p->context, p->window, &local, ROLE_LAYER, nullptr);
  // Example: an alpha-file mask that comes back as CHOICE_FILE fails both tests below and keeps
  // its choice, while one that comes back as CHOICE_VIDEO_A passes the second and becomes video.
  if (result == 1) {
    // An alpha-file mask stays one unless a video input was chosen.
    if (choice < CHOICE_ALPHA_FILE || local.choice < CHOICE_FILE) choice = local.choice;
    start = local.start;
    end = local.end;
    // A null name from the dialog keeps the old file.
    if (local.file) ContextStringSet(p->context, &file, local.file);
  }
  // The name was duplicated for this call, so it is released on every outcome.
  ContextStringFree(p->context, local.file);
  return result;
}

// The platform's colour dialog, starting at the colour word's red, green and blue: 1 with the
// picked colour in bytes 1 to 3 of *colour (byte 0 kept), 0 on Cancel.
int ColourPick(MixerPageState* p, std::uint32_t* colour) {
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = p->window;
  choose.lpCustColors = g_custom_colours;
  // CC_RGBINIT makes the dialog start at rgbResult instead of its default colour.
  choose.Flags = CC_RGBINIT;
  // The colour word holds red one byte higher than a COLORREF does: 0x30201000 means red 0x10,
  // green 0x20 and blue 0x30, which gives 0x00302010 here.
  choose.rgbResult = RGB((*colour >> 8) & 0xFF, (*colour >> 16) & 0xFF, (*colour >> 24) & 0xFF);
  // Cancel and a dialog that failed to open take the same way out, with the colour unchanged.
  if (!ChooseColorA(&choose)) {
    CommDlgExtendedError();
    return 0;
  }
  *colour = (*colour & 0xFF) | static_cast<std::uint32_t>(GetRValue(choose.rgbResult)) << 8 |
            static_cast<std::uint32_t>(GetGValue(choose.rgbResult)) << 16 |
            static_cast<std::uint32_t>(GetBValue(choose.rgbResult)) << 24;
  return 1;
}

void PickColour(MixerPageState* p) {
  // Brackets the modal dialog. Begin and End must stay paired, and they do because ColourPick
  // returns here on Cancel too.
  PreviewBusyBegin(p->context);
  ColourPick(p, &p->values->colour);
  PreviewBusyEnd(p->context);
  ShowTexture(p);
  ShowPreview(p);
}

void PickMaskFile(MixerPageState* p) {
  PagePickFile(p->context, p->window, kMaskFile, &p->values->mask_file, true);
  ShowPreview(p);
}

void PickTextureFile(MixerPageState* p) {
  PagePickFile(p->context, p->window, kTextureFile, &p->values->texture_file, true);
  ShowTexture(p);
  ShowPreview(p);
}

// A typed file name is taken when its field loses the focus; only a usable picture refreshes.
void FileFieldLeft(MixerPageState* p, int id) {
  // Command calls this for the two file fields only, so an id other than the mask's means the
  // texture's.
  MixerPageValues* v = p->values;
  if (id == kMaskFile.field) {
    if (PageCheckFile(p->context, p->window, id, &v->mask_file)) ShowPreview(p);
  } else if (PageCheckFile(p->context, p->window, id, &v->texture_file)) {
    ShowTexture(p);
    ShowPreview(p);
  }
}

// Files dropped on the contour colouring become the texture, anywhere else the mask (an
// alpha-file mask stays one).
void DropFiles(int target, CatalogueEntry* entry) {
  MixerPageState* p = &g_page;
  MixerPageValues* v = p->values;
  if (target == kColourGroup || target == kSample) {
    // Only name 0 of the entry is used.
    ContextStringSet(p->context, &v->texture_file, CatalogueEntryName(entry, 0));
    v->texture_choice = CHOICE_FILE;
  } else {
    ContextStringSet(p->context, &v->mask_file, CatalogueEntryName(entry, 0));
    // Any choice numbered below CHOICE_FILE, such as none or video, turns into a file mask. The
    // texture above has no such test, as it has only one kind of file.
    if (v->mask_choice < CHOICE_FILE) v->mask_choice = CHOICE_FILE;
  }
  ShowValues(p);
  EnableControls(p);
  ShowPreview(p);
}

void ChoicesChanged(MixerPageState* p) {
  MixerPageValues* v = p->values;
  v->mask_choice = static_cast<std::uint16_t>(ComboGetSelectedData(p->window, kMaskBox));
  v->texture_choice = static_cast<std::uint16_t>(ComboGetSelectedData(p->window, kTextureBox));
  // A window with both ends at the same extreme never fades. Without a mask the cross-fade is the
  // only transition left, so 0 and 0 becomes 0 and FX_TIME_END, while a window with both ends at
  // some point in between is kept.
  const bool pinned = (v->fade_start == 0 && v->fade_end == 0) || (v->fade_start == FX_TIME_END && v->fade_end == FX_TIME_END);
  if (v->mask_choice == CHOICE_NONE && pinned) {
    v->fade_start = 0;
    v->fade_end = FX_TIME_END;
    // Needed only here, to bring the changed fade values into their fields and trackbars.
    ShowValues(p);
  }
  ShowTexture(p);
  ShowPreview(p);
  EnableControls(p);
}

// Notification codes are tested before ids, because the switch at the end looks at the id alone.
// The answer is 1 for a handled message and 0 for one left to the caller.
INT_PTR Command(MixerPageState* p, WORD id, WORD code) {
  // While the busy counter is set, messages caused by the page's own updates are dropped, as are
  // those that arrive before the window is known.
  if (p->busy || !p->window) return 0;
  // Closing commands go first, and only for the modal form; a tab has no buttons of its own to end
  // it.
  if (p->modal && PageEndModal(p->window, id)) return 1;
  MixerPageValues* v = p->values;
  // Claimed for every field, though the preview is refreshed only when a percent field took a new
  // value.
  if (code == EN_UPDATE) {
    if (PagePercentEdited(p->context, p->window, kPercents, v, id)) ShowPreview(p);
    return 1;
  }
  if (code == CBN_SELCHANGE && (id == kMaskBox || id == kTextureBox)) {
    ChoicesChanged(p);
    return 1;
  }
  if (code == EN_KILLFOCUS && (id == kMaskFile.field || id == kTextureFile.field)) {
    FileFieldLeft(p, id);
    return 1;
  }
  if (code == EN_KILLFOCUS && PagePercentLeft(p->context, p->window, kPercents, id, p->busy)) return 1;
  switch (id) {
    case kMaskFile.button:
      PickMaskFile(p);
      return 1;
    case kTextureFile.button:
      PickTextureFile(p);
      return 1;
    case 109:
    case 132:
      // Only an accepted move dialog, answer 1, changes the values. The controls are refreshed
      // too, since the source choice may have changed.
      if (RunMove(p, id == 109 ? 1 : 2) == 1) {
        ShowValues(p);
        ShowPreview(p);
        EnableControls(p);
      }
      return 1;
    case 116:
    case 133: {
      const std::uint32_t bit = id == 116 ? MIXER_PAGE_INVERSE : MIXER_PAGE_FILL;
      // Sets or clears just this option's bit and leaves the other flags alone.
      v->flags = DialogIsChecked(p->context, p->window, id) == BST_CHECKED ? v->flags | bit : v->flags & ~bit;
      ShowPreview(p);
      return 1;
    }
    case 127:
      PickColour(p);
      return 1;
    case kSampleDoubleClick:
      // At most one of the two runs, since picking a colour does not alter the choice. For a video
      // or no texture the double click does nothing but still counts as handled.
      if (v->texture_choice == CHOICE_COLOUR) PickColour(p);
      if (v->texture_choice == CHOICE_FILE) PickTextureFile(p);
      return 1;
    default:
      return 0;
  }
}

void TrackbarMoved(MixerPageState* p, int id, WORD code) {
  // Null for a trackbar that is not in the percent table; otherwise the value is read below
  // through the row's member pointer.
  const PercentRow* row = PagePercentDragged(p->context, p->window, kPercents, p->values, id, p->busy);
  if (!row) return;
  // Dragging shows a single still for each step, and the full preview is started once, when the
  // movement ends.
  if (code == TB_THUMBTRACK) ShowStill(p, *row, p->values->*row->member);
  if (code == TB_ENDTRACK) ShowPreview(p);
}

// Fills the combo boxes and sets the percent controls up. It must run before ShowValues, which can
// only select rows that exist.
void Setup(MixerPageState* p) {
  DialogApplyLabels(p->context, p->window, kLabels);
  ComboFill(p->context, p->window, kMaskBox, kMaskRows);
  ComboFill(p->context, p->window, kTextureBox, kTextureRows);
  PagePercentsSetup(p->context, p->window, kPercents);
  DialogSetIconButton(p->context, p->window, kMaskFile.button, 24);
  DialogSetIconButton(p->context, p->window, kTextureFile.button, 24);
}

INT_PTR InitPage(HWND window) {
  MixerPageState* p = &g_page;
  // Cleared first: Command ignores everything while it is nonzero, and the field updates that
  // ShowValues sets off have to get through.
  p->busy = 0;
  PagePlace(p->context, window, p->modal);
  PagePreviewAttach(p->context, window, kPreview);
  // The sample view receives its context through a WM_COMMAND with the pointer in lparam, before
  // anything is drawn in it.
  SendDlgItemMessageA(window, kSample, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(p->context));
  WinViewSetClickCommands(window, kSample, 0, kSampleDoubleClick);
  Setup(p);
  ShowValues(p);
  EnableControls(p);
  return 1;
}

// Connects the shared page dispatcher with this page. The lambdas capture nothing and add g_page
// to calls that carry only ids and codes.
const PageHandlers kHandlers{
    .init = InitPage,
    .command = [](WORD id, WORD code) { return Command(&g_page, id, code); },
    .scroll = [](int id, WORD code) { TrackbarMoved(&g_page, id, code); },
    .drop = DropFiles,
    .help_topics = kHelp,
    .window = &g_page.window,
    .owner_drawn = kOwnerDrawn,
};

INT_PTR MixerPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PageDispatch(kHandlers, g_page.context, window, message, wparam, lparam);
}

}  // namespace

// Opens the page as a tab on the caller's values. No copy is made here, so the values must live as
// long as the tab.
HWND MixerPageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, MixerPageValues* values) {
  return PageOpenTab(&g_page, context, values, tmpl, parent, MixerPageProc);
}

INT_PTR MixerPageRunModal(EditorContext* context, HWND parent, const MixerPageValues* source,
                          MixerPageValues* working) {
  // The dialog edits the working copy and leaves the source alone. When both are the same object
  // the copy is skipped and the edits go straight into it.
  if (working != source) MixerPageValuesCopy(context, working, source);
  return PageOpenModal(&g_page, context, working, kMixerPageDialog, parent, MixerPageProc);
}

void MixerPageReload(MixerPageValues* values) {
  MixerPageState* p = &g_page;
  // Context and target come from the page state, so the page must have been opened before.
  MixerPageValuesCopy(p->context, p->values, values);
  // With no window the values are still replaced, but there are no controls to refresh.
  if (!p->window) return;
  ShowValues(p);
  EnableControls(p);
}
