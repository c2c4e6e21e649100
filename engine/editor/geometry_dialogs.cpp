// The four small geometry dialogs of a layer: border, flip and tiles ("GfxOptions"), the time
// span of a motion curve ("Timing"), its oscillation and damping ("Swing") and the four corner
// points ("Koors"). Each edits its caller's record in place and calls the record's callback
// after every change, so that the caller previews live; Cancel puts the values back.
#include <algorithm>
#include <iterator>
#include <span>

#include "engine/editor/editor_session.h"
#include "engine/editor/menu_table.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/resources.h"

namespace {

// The four dialogs give this one id to their reset buttons, so no other control of theirs may take
// 107. Each command handler tests for it together with BN_CLICKED.
constexpr int kReset = 107;

// ---- templates -----------------------------------------------------------------------------

const DLGITEMTEMPLATE kGfxOptionsItems[] = {
    TemplateGroup(105, 6, 4, 140, 30),     TemplateTrackbar(102, 10, 15, 90, 14), TemplateEdit(101, 104, 16, 36),
    TemplateGroup(106, 6, 38, 140, 30),    TemplateTrackbar(103, 10, 49, 90, 14), TemplateEdit(104, 104, 50, 36),
    TemplateGroup(111, 152, 4, 100, 30),   TemplateCombo(110, 158, 15, 88, true),
    TemplateGroup(112, 152, 38, 100, 64),  TemplateLabel(300, 158, 51, 54),       TemplateEdit(109, 214, 49, 32),
    TemplateLabel(301, 158, 67, 54),       TemplateEdit(114, 214, 65, 32),        TemplateCombo(113, 158, 83, 88, true),
    TemplateButton(IDOK, 6, 108, 50),      TemplateButton(IDCANCEL, 60, 108, 50), TemplateButton(kReset, 202, 108, 50),
};
// "Timing" and "Swing" look alike: two sliders, each in its group, over the buttons.
const DLGITEMTEMPLATE kTwoSliderItems[] = {
    TemplateGroup(105, 6, 4, 160, 30),  TemplateTrackbar(102, 10, 15, 110, 14), TemplateEdit(101, 124, 16, 36),
    TemplateGroup(106, 6, 38, 160, 30), TemplateTrackbar(103, 10, 49, 110, 14), TemplateEdit(104, 124, 50, 36),
    TemplateButton(IDOK, 6, 74, 50),    TemplateButton(IDCANCEL, 60, 74, 50),   TemplateButton(kReset, 116, 74, 50),
};

// One corner of "Koors": its group and, per axis, check box, field and quick-choice button.
struct CornerIds {
  // The rows of kCorners fill these members by position: for each axis the check box, then the
  // field, then the button, and the two label ids last. Moving a member here silently rewires
  // every row.
  int group;
  int x_check, x_field, x_button;
  int y_check, y_field, y_button;
  int x_label, y_label;
};
// The row index is the corner number used throughout: it also indexes request->corners, the bits
// of request->checks, kCornerDefaults and the saved values. The ids do not rise with it, since
// corner 2 holds 123 to 129 and corner 3 holds 116 to 122, so a corner cannot be computed from an
// id.
const CornerIds kCorners[4] = {
    {105, 108, 101, 102, 106, 104, 103, 301, 302},
    {110, 111, 109, 112, 115, 114, 113, 303, 304},
    {124, 125, 123, 126, 129, 128, 127, 305, 306},
    {117, 118, 116, 119, 122, 121, 120, 307, 308},
};
// Where each corner's group sits in the dialog: left top, right top, right bottom, left bottom.
#define KOORS_CORNER(n, gx, gy)                                                                                 \
  TemplateGroup(kCorners[n].group, gx, gy, 150, 44), TemplateCheck(kCorners[n].x_check, gx + 6, gy + 12, 10),    \
      TemplateLabel(kCorners[n].x_label, gx + 18, gy + 13, 24), TemplateEdit(kCorners[n].x_field, gx + 44, gy + 11, 40), \
      TemplateButton(kCorners[n].x_button, gx + 88, gy + 10, 58),                                                \
      TemplateCheck(kCorners[n].y_check, gx + 6, gy + 28, 10), TemplateLabel(kCorners[n].y_label, gx + 18, gy + 29, 24), \
      TemplateEdit(kCorners[n].y_field, gx + 44, gy + 27, 40), TemplateButton(kCorners[n].y_button, gx + 88, gy + 26, 58)
// Each use of the macro yields nine controls, so the four corners give 36 entries and the seven
// buttons bring the array to 43. The template takes its count from std::size and follows any
// change here.
const DLGITEMTEMPLATE kKoorsItems[] = {
    KOORS_CORNER(0, 6, 4),
    KOORS_CORNER(1, 160, 4),
    KOORS_CORNER(2, 160, 72),
    KOORS_CORNER(3, 6, 72),
    TemplateButton(130, 133, 50, 44),
    TemplateButton(133, 86, 52, 44, 14),
    TemplateButton(132, 180, 52, 44, 14),
    TemplateButton(131, 133, 120, 44),
    TemplateButton(IDOK, 6, 140, 50),
    TemplateButton(IDCANCEL, 60, 140, 50),
    TemplateButton(kReset, 260, 140, 50),
};
#undef KOORS_CORNER

const DLGTEMPLATE kGfxOptionsTemplate{kModalStyle, 0, std::size(kGfxOptionsItems), 0, 0, 258, 128, nullptr,
                                      "GfxOptions", 8, "MS Sans Serif", kGfxOptionsItems};
// This template and the next use the same item array. The items hold no captions, so the two
// dialogs become distinguishable when CommonStart writes the texts of their own label rows over
// groups 105 and 106.
const DLGTEMPLATE kTimingTemplate{
    kModalStyle, 0, std::size(kTwoSliderItems), 0, 0, 172, 94, nullptr, "Timing", 8, "MS Sans Serif", kTwoSliderItems};
const DLGTEMPLATE kSwingTemplate{
    kModalStyle, 0, std::size(kTwoSliderItems), 0, 0, 172, 94, nullptr, "Swing", 8, "MS Sans Serif", kTwoSliderItems};
const DLGTEMPLATE kKoorsTemplate{kModalStyle, 0, std::size(kKoorsItems), 0, 0, 316, 160, nullptr, "Koors", 8,
                                 "MS Sans Serif", kKoorsItems};
// The ids are the same ones that kDialogs hands to RunDialog, so a new dialog needs a row in both
// tables.
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kGfxOptionsDialog), &kGfxOptionsTemplate, DialogTemplateSize(kGfxOptionsTemplate)},
    {RT_DIALOG, MAKEINTRESOURCEA(kTimingDialog), &kTimingTemplate, DialogTemplateSize(kTimingTemplate)},
    {RT_DIALOG, MAKEINTRESOURCEA(kSwingDialog), &kSwingTemplate, DialogTemplateSize(kSwingTemplate)},
    {RT_DIALOG, MAKEINTRESOURCEA(kKoorsDialog), &kKoorsTemplate, DialogTemplateSize(kKoorsTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// ---- what the four share -------------------------------------------------------------------

// A number field with the trackbar beside it, which runs from 0.
struct Slider {
  int field;
  int trackbar;
  // For a percent slider one trackbar step is one percent, because SliderMoved copies the position
  // straight into the field. A maximum of 50 therefore ends at the fraction 0.5.
  int maximum;
  int page;
  bool whole;  // the field shows whole numbers, else a percent with two decimals
};

// What the four dialogs do alike, told apart by their row of kDialogs (below them): the
// template and procedure they run with, their captions, the title when the caller gives none
// (null: the template's), their sliders and their help topics by control.
struct GeometryDialog {
  int resource;
  DLGPROC procedure;
  const LabelRow* labels;
  const char* fallback_title;
  // The order carries meaning: the handlers take index 0 as the first value of their record and
  // index 1 as the second, for instance start and end.
  std::span<const Slider> sliders;
  std::span<const int[2]> help;
};

struct DialogCommon {
  // Set by RunPlaced before the window exists, together with the context, so even messages that
  // arrive ahead of WM_INITDIALOG find both.
  const GeometryDialog* row;  // its row of kDialogs
  EditorContext* context;
  HWND window;
  const char* title;
  bool placed;
  POINT at;
  // While this is above zero, field notifications are taken as echoes of the dialog's own writes
  // and ignored. It is a counter, so raised sections can nest: it starts at 1, WM_INITDIALOG sets
  // it to 0, and each later section adds and removes its own 1.
  int busy;
};

// Event 1 reports a changed value, 2 the start of a trackbar drag and 3 the end of one. The record
// must hold the new value before this is called, since the callback is given no values of its own.
void Notify(GeometryCallback callback, void* user, int event) {
  if (callback) callback(event, 0, user);
}

// WM_INITDIALOG: placed, with captions, title and the sliders' trackbars.
void CommonStart(DialogCommon* d, HWND window) {
  // Stored before anything else, because the field helpers, EndOn and CommonMessage work on
  // d->window and not on the window passed to the procedure.
  d->window = window;
  DialogInitIcon(d->context, window);
  if (d->placed) SetWindowPos(window, nullptr, d->at.x, d->at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  DialogApplyLabels(d->context, window, d->row->labels);
  const char* title = d->title ? d->title : d->row->fallback_title;
  if (title) SetWindowTextA(window, title);
  for (const Slider& slider : d->row->sliders)
    TrackbarSetup(d->context, window, slider.trackbar, 0, slider.maximum, slider.page);
}

// What the four answer alike once their own messages are done: help and the close box.
INT_PTR CommonMessage(DialogCommon* d, UINT message, LPARAM lparam) {
  switch (message) {
    case WM_HELP: return PageShowHelp(d->context, d->window, lparam, d->row->help.data(), d->row->help.size());
    // The close box ends with 0, the same result as Cancel, so the Run functions put the values
    // back for it too.
    case WM_CLOSE: CloseDialog(d->window, 0); return 1;
    default: return 0;
  }
}

// The slider whose field, or whose trackbar, the control is: its index, or -1.
int SliderOfField(const DialogCommon* d, int id) {
  // The position in the span is returned rather than the slider itself, so that callers can choose
  // the record member by it. A dialog with an empty span, such as Koors, gets -1 for any id.
  const std::span<const Slider> sliders = d->row->sliders;
  for (std::size_t k = 0; k < sliders.size(); ++k)
    if (sliders[k].field == id) return static_cast<int>(k);
  return -1;
}
int SliderOfTrackbar(const DialogCommon* d, int id) {
  const std::span<const Slider> sliders = d->row->sliders;
  for (std::size_t k = 0; k < sliders.size(); ++k)
    if (sliders[k].trackbar == id) return static_cast<int>(k);
  return -1;
}

// A percent field read back as a float held within 0..100 (held first: a float cannot take
// every double).
float PercentField(const DialogCommon* d, int id) {
  return static_cast<float>(std::clamp(DialogGetDouble(d->context, d->window, id), 0.0, 100.0));
}

// The slider's trackbar follows its percent field, and the fraction comes back.
float FractionFromField(DialogCommon* d, int slider) {
  const Slider& s = d->row->sliders[slider];
  const float percent = PercentField(d, s.field);
  // The trackbar takes the whole percent while the returned fraction keeps the decimals: a typed
  // 12.75 puts the bar at 12 and returns 0.1275.
  TrackbarSetPos(d->context, d->window, s.trackbar, static_cast<int>(percent));
  return percent / 100.0f;
}

// WM_HSCROLL: the field of the slider whose trackbar moved shows its position. The slider's
// index with the position, or -1 for a control that is no slider's.
int SliderMoved(DialogCommon* d, LPARAM bar, int* position) {
  // The message names the trackbar by window handle, so its id is looked up first. On -1 the
  // position is left unwritten, and callers must return before they use it.
  const int slider = SliderOfTrackbar(d, GetDlgCtrlID(reinterpret_cast<HWND>(bar)));
  if (slider < 0) return -1;
  const Slider& s = d->row->sliders[slider];
  *position = TrackbarGetPos(d->context, d->window, s.trackbar);
  // Writing the field makes it send EN_UPDATE. With busy raised that echo is dropped; otherwise
  // the record would be set and the callback called once through the field and again by the caller
  // of this function.
  ++d->busy;
  if (s.whole)
    DialogSetInt(d->context, d->window, s.field, *position);
  else
    DialogSetDouble(d->context, d->window, s.field, *position);
  --d->busy;
  return slider;
}

void WritePercent(DialogCommon* d, int id, double fraction) { DialogSetDouble(d->context, d->window, id, fraction * 100.0); }

INT_PTR EndOn(DialogCommon* d, WORD id) {
  // The notification code is not looked at, only the id. The result 1 means the dialog is closing,
  // and callers must then leave the rest of the command alone.
  if (id != IDOK && id != IDCANCEL) return 0;
  CloseDialog(d->window, id == IDOK ? 1 : 0);
  return 1;
}

INT_PTR RunPlaced(DialogCommon* d, const GeometryDialog& row, EditorContext* context, const char* title,
                  const POINT* at, HWND parent) {
  *d = DialogCommon{};
  d->row = &row;
  d->context = context;
  d->title = title;
  d->placed = at != nullptr;
  if (at) d->at = *at;
  // Controls can send notifications while the dialog is being created, before its fields hold the
  // record's values. Starting at 1 keeps such messages from overwriting the record.
  d->busy = 1;
  return RunDialog(d->row->resource, parent, d->row->procedure);
}

// ---- GfxOptions ----------------------------------------------------------------------------

struct GfxOptionsState {
  DialogCommon d;
  GfxOptionsRecord* record;
  GfxOptionsRecord saved;
  bool dragging;
};
// The procedure finds its state here and not through the window, so one run of this dialog must
// end before the next one starts. The other three dialogs keep their state in the same way.
GfxOptionsState g_gfx;

const LabelRow kGfxLabels[] = {{"Ok", IDOK},
                               {"Cancel", IDCANCEL},
                               {"Reset", kReset},
                               {"Rand linke/rechts", 105},
                               {"Rand oben/unten", 106},
                               {"Kacheln", 112},
                               {"Spiegeln", 111},
                               {"horz. Kacheln", 300},
                               {"vert. Kacheln", 301},
                               {nullptr, 0}};
const ComboRow kFlipRows[] = {
    {"nicht", 0, 0}, {"horizontal", 1, 29}, {"vertikal", 2, 30}, {"diagonal", 3, 31}, {nullptr, 0, 0}};
const std::uint16_t kFlipBoxes[] = {110, 113, 0};
const IconComboTable kFlipCombos{kFlipBoxes, kFlipRows};
const int kGfxHelp[][2] = {{101, 84}, {102, 84}, {103, 85}, {104, 85}, {109, 87}, {110, 86}, {113, 89}, {114, 88}};
const Slider kGfxSliders[] = {{101, 102, 50, 5, false}, {104, 103, 50, 5, false}};

void GfxWriteFields(GfxOptionsState* s) {
  // No guard is raised here: with busy at 0 each percent field written answers with EN_UPDATE, and
  // handling that is what moves its trackbar. The record must therefore be complete before this is
  // called, as the echoes read the fields back into it.
  DialogCommon* d = &s->d;
  const GfxOptionsRecord* r = s->record;
  WritePercent(d, 101, r->border_x);
  WritePercent(d, 104, r->border_y);
  DialogSetInt(d->context, d->window, 109, r->tiles_x);
  DialogSetInt(d->context, d->window, 114, r->tiles_y);
  ComboSelectByData(d->context, d->window, 110, static_cast<std::uint32_t>(r->flip));
  ComboSelectByData(d->context, d->window, 113, static_cast<std::uint32_t>(r->tiles_flip));
}

void GfxEnableTilesFlip(GfxOptionsState* s) {
  // The flip of the tiles can be chosen once there is more than one tile in some direction: 1 by 1
  // disables box 113, 2 by 1 enables it. A value chosen earlier stays in the record while the box
  // is disabled. The closing 0 ends the list of ids.
  DialogEnableItems(s->d.context, s->d.window, s->record->tiles_x > 1 || s->record->tiles_y > 1, 113, 0);
}

// Holds the count within 1..100, so 0 and negative input become 1 and 250 becomes 100. The typed
// text is not rewritten, so the field can show a number other than the one stored.
std::int32_t TilesOf(int typed) { return typed < 2 ? 1 : typed > 100 ? 100 : typed; }

// A command's change: 1 when the record changed.
int GfxChange(GfxOptionsState* s, WORD id, WORD code) {
  DialogCommon* d = &s->d;
  GfxOptionsRecord* r = s->record;
  const int slider = SliderOfField(d, id);
  if (code == EN_UPDATE && slider >= 0) {
    // PercentField allows up to 100 percent, but a border ends at half: a typed 70 comes back as
    // 0.7 and is stored as 0.5.
    const double border = std::clamp(static_cast<double>(FractionFromField(d, slider)), 0.0, 0.5);
    (slider == 0 ? r->border_x : r->border_y) = border;
    return 1;
  }
  if (code == EN_UPDATE && (id == 109 || id == 114)) {
    (id == 109 ? r->tiles_x : r->tiles_y) = TilesOf(DialogGetInt(d->context, d->window, id));
    return 1;
  }
  if (code == CBN_SELCHANGE && (id == 110 || id == 113)) {
    (id == 110 ? r->flip : r->tiles_flip) = static_cast<std::int32_t>(ComboGetSelectedData(d->window, id));
    return 1;
  }
  if (code == BN_CLICKED && id == kReset) {
    // All six values are set before the fields are written, because each field write can come
    // straight back as EN_UPDATE and notify the client while the rest is still to be written. The
    // client then sees the reset record from the first call on.
    r->border_x = r->border_y = 0.0;
    r->tiles_x = r->tiles_y = 1;
    r->flip = r->tiles_flip = 0;
    GfxWriteFields(s);
    return 1;
  }
  return 0;
}

void GfxTrackbar(GfxOptionsState* s, LPARAM bar, WORD code) {
  int position = 0;
  const int slider = SliderMoved(&s->d, bar, &position);
  if (slider < 0) return;
  (slider == 0 ? s->record->border_x : s->record->border_y) = position / 100.0;
  // A drag reports 2 for its first TB_THUMBTRACK, 1 for those that follow and 3 for TB_ENDTRACK. A
  // click beside the thumb or an arrow key gives 1 and then 3, so an end can arrive without a
  // start.
  int event = 1;
  if (code == TB_THUMBTRACK && !s->dragging) {
    s->dragging = true;
    event = 2;
  } else if (code == TB_ENDTRACK) {
    s->dragging = false;
    event = 3;
  }
  Notify(s->record->callback, s->record->user, event);
}

INT_PTR GfxOptionsDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  GfxOptionsState* s = &g_gfx;
  DialogCommon* d = &s->d;
  switch (message) {
    case WM_INITDIALOG:
      CommonStart(d, window);
      // The combo boxes need their rows before GfxWriteFields can select one by its data value.
      ComboFill(d->context, window, 110, kFlipRows);
      ComboFill(d->context, window, 113, kFlipRows);
      // Released before the fields are written and not after: the trackbars get their first
      // positions from the EN_UPDATE answers, which a raised busy would swallow. The client is
      // therefore notified while the dialog opens.
      d->busy = 0;
      GfxWriteFields(s);
      GfxEnableTilesFlip(s);
      return 0;
    // An owner-drawn combo box asks for its measurements while it is being created, ahead of
    // WM_INITDIALOG. d->window is still null then, so the window of the message is passed on.
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      return ComboOwnerDraw(d->context, &kFlipCombos, window, message, wparam, lparam);
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      if (EndOn(d, id)) return 1;
      // Only the two notifications that the dialog's own writes can cause are dropped; button
      // clicks pass even while busy is raised.
      if (d->busy && (HIWORD(wparam) == EN_UPDATE || HIWORD(wparam) == CBN_SELCHANGE)) return 1;
      if (GfxChange(s, id, HIWORD(wparam))) Notify(s->record->callback, s->record->user, 1);
      if (!d->busy) GfxEnableTilesFlip(s);
      return 1;
    }
    case WM_HSCROLL: GfxTrackbar(s, lparam, LOWORD(wparam)); return 1;
    default: return CommonMessage(d, message, lparam);
  }
}

// ---- Timing --------------------------------------------------------------------------------

struct TimingState {
  DialogCommon d;
  TimingRecord* record;
  TimingRecord saved;
};
TimingState g_timing;

const LabelRow kTimingLabels[] = {{"Ok", IDOK},           {"Cancel", IDCANCEL}, {"Reset", kReset},
                                  {"Startpunkt", 105},    {"Endpunkt", 106},    {nullptr, 0}};
const int kTimingHelp[][2] = {{101, 96}, {102, 96}, {103, 95}, {104, 95}};
const Slider kTimingSliders[] = {{101, 102, 100, 5, false}, {104, 103, 100, 5, false}};

void TimingWriteFields(TimingState* s) {
  // Start and end are independent of each other: typing 80 and 20 stores 0.8 and 0.2, with no
  // exchange or limit between them.
  WritePercent(&s->d, 101, s->record->start);
  WritePercent(&s->d, 104, s->record->end);
}

INT_PTR TimingDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TimingState* s = &g_timing;
  DialogCommon* d = &s->d;
  TimingRecord* r = s->record;
  switch (message) {
    case WM_INITDIALOG:
      CommonStart(d, window);
      // As in GfxOptions, busy falls before the fields are written, so that the EN_UPDATE answers
      // set both trackbars.
      d->busy = 0;
      TimingWriteFields(s);
      return 0;
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      const WORD code = HIWORD(wparam);
      if (EndOn(d, id)) return 1;
      // A command can change the record by a typed field or by the reset button. Everything else,
      // including focus notifications and echoes under busy, leaves through the last branch
      // without a callback.
      const int slider = SliderOfField(d, id);
      if (code == EN_UPDATE && !d->busy && slider >= 0) {
        (slider == 0 ? r->start : r->end) = FractionFromField(d, slider);
      } else if (code == BN_CLICKED && id == kReset) {
        // The reset covers the whole curve, 0 to 100 percent. The members are set first, so the
        // echoes of TimingWriteFields read back the same values.
        r->start = 0.0f;
        r->end = 1.0f;
        TimingWriteFields(s);
      } else {
        return 1;
      }
      Notify(r->callback, r->user, 1);
      return 1;
    }
    case WM_HSCROLL: {
      int position = 0;
      const int slider = SliderMoved(d, lparam, &position);
      if (slider < 0) return 1;
      (slider == 0 ? r->start : r->end) = static_cast<float>(position) / 100.0f;
      Notify(r->callback, r->user, 1);
      return 1;
    }
    default: return CommonMessage(d, message, lparam);
  }
}

// ---- Swing ---------------------------------------------------------------------------------

struct SwingState {
  DialogCommon d;
  SwingRecord* record;
  SwingRecord saved;
};
SwingState g_swing;

const LabelRow kSwingLabels[] = {{"Ok", IDOK},          {"Cancel", IDCANCEL}, {"Reset", kReset},
                                 {"Schwingungen", 105}, {"D\xE4mpfung", 106},    {nullptr, 0}};
const int kSwingHelp[][2] = {{101, 82}, {102, 82}, {103, 83}, {104, 83}};
// The oscillations as a whole number, the damping as a percent.
const Slider kSwingSliders[] = {{101, 102, 20, 1, true}, {104, 103, 100, 5, false}};

void SwingWriteFields(SwingState* s) {
  DialogSetInt(s->d.context, s->d.window, 101, s->record->oscillation);
  WritePercent(&s->d, 104, s->record->steaming);
}

INT_PTR SwingDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  SwingState* s = &g_swing;
  DialogCommon* d = &s->d;
  SwingRecord* r = s->record;
  switch (message) {
    case WM_INITDIALOG:
      CommonStart(d, window);
      // Bit 0 of curve_class enables the oscillation controls and bit 1 the damping controls, so a
      // class of 2 leaves only the damping editable. Disabled fields are still filled and keep
      // their values in the record.
      DialogEnableItems(d->context, window, (r->curve_class & 1) != 0, 102, 101, 0);
      DialogEnableItems(d->context, window, (r->curve_class & 2) != 0, 103, 104, 0);
      d->busy = 0;
      SwingWriteFields(s);
      return 0;
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      const WORD code = HIWORD(wparam);
      if (EndOn(d, id)) return 1;
      if (code == EN_UPDATE && !d->busy && id == 101) {
        const int typed = DialogGetInt(d->context, window, 101);
        // Typing reaches further than the trackbar: the field accepts 0..100 while the bar ends at
        // 20. A typed 50 is stored as 50 with the bar at its end, and the next move of the bar
        // brings the value back within 0..20.
        r->oscillation = typed < 1 ? 0 : typed > 100 ? 100 : typed;
        TrackbarSetPos(d->context, window, 102, r->oscillation);
      } else if (code == EN_UPDATE && !d->busy && id == 104) {
        r->steaming = FractionFromField(d, 1);  // the damping's slider
      } else if (code == BN_CLICKED && id == kReset) {
        r->oscillation = 1;
        r->steaming = 0.5f;
        SwingWriteFields(s);
      } else {
        return 1;
      }
      Notify(r->callback, r->user, 1);
      return 1;
    }
    case WM_HSCROLL: {
      int position = 0;
      const int slider = SliderMoved(d, lparam, &position);
      if (slider < 0) return 1;
      // The oscillation is a plain count and takes the position as it is; the damping is a
      // fraction, so position 35 becomes 0.35.
      if (slider == 0)
        r->oscillation = position;
      else
        r->steaming = static_cast<float>(position) / 100.0f;
      Notify(r->callback, r->user, 1);
      return 1;
    }
    default: return CommonMessage(d, message, lparam);
  }
}

// ---- Koors ---------------------------------------------------------------------------------

struct KoorsState {
  DialogCommon d;
  KoorsRequest* request;
  // The coordinates are saved apart from the request because the request holds only pointers to
  // them; a copy of the request would preserve the addresses and not the numbers.
  double saved[4][2];
};
KoorsState g_koors;

// The corners of the unit square in the corner order of kCorners, used by the reset and by the
// quick choice.
constexpr double kCornerDefaults[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr WORD kQuickRow = 900;

const LabelRow kKoorsLabels[] = {{"Ok", IDOK},          {"Cancel", IDCANCEL},  {"Reset", kReset},
                                 {"LeftTop", 105},      {"RightTop", 110},     {"LeftBottom", 117},
                                 {"RightBottom", 124},  {"Left", 133},         {"Right", 132},
                                 {"Top", 130},          {"Bottom", 131},       {"Schnellwahl ...", 102},
                                 {"Schnellwahl ...", 103}, {"Schnellwahl ...", 112}, {"Schnellwahl ...", 113},
                                 {"Schnellwahl ...", 126}, {"Schnellwahl ...", 127}, {"Schnellwahl ...", 119},
                                 {"Schnellwahl ...", 120}, {"Horz", 301},      {"Horz", 303},
                                 {"Horz", 305},         {"Horz", 307},         {"Vert", 302},
                                 {"Vert", 304},         {"Vert", 306},         {"Vert", 308},
                                 {nullptr, 0}};
const MenuRow kQuickMenu[] = {{"Grundzustand herstellen", MENU_ITEM, kQuickRow, nullptr}, {nullptr, 0, 0, nullptr}};

// Every corner's horizontal controls, its vertical ones, and the four buttons that move the
// checked corners.
const int kKoorsHelp[][2] = {{101, 80}, {102, 80}, {108, 80}, {109, 80}, {111, 80}, {112, 80}, {116, 80},
                             {118, 80}, {119, 80}, {123, 80}, {125, 80}, {126, 80}, {103, 79}, {104, 79},
                             {106, 79}, {113, 79}, {114, 79}, {115, 79}, {120, 79}, {121, 79}, {122, 79},
                             {127, 79}, {128, 79}, {129, 79}, {130, 78}, {131, 78}, {132, 78}, {133, 78}};

bool Checked(const KoorsState* s, int id) { return DialogIsChecked(s->d.context, s->d.window, id) == BST_CHECKED; }

void KoorsWriteFields(KoorsState* s) {
  // The guard is essential here, since one EN_UPDATE makes KoorsCommand read every field. After
  // the first x is written, its echo would otherwise copy the old text of the y field over c[1]
  // before that value had been shown.
  ++s->d.busy;
  for (int n = 0; n < 4; ++n) {
    const double* c = s->request->corners[n];
    if (!c) continue;
    DialogSetDouble(s->d.context, s->d.window, kCorners[n].x_field, c[0] * 100.0);
    DialogSetDouble(s->d.context, s->d.window, kCorners[n].y_field, c[1] * 100.0);
  }
  --s->d.busy;
}

void KoorsFollowChecks(KoorsState* s) {
  for (int n = 0; n < 4; ++n) {
    // A corner that is not offered was disabled by KoorsShowChecks and must stay so, whatever its
    // check boxes say.
    if (!s->request->corners[n]) continue;
    const CornerIds& ids = kCorners[n];
    DialogEnableItems(s->d.context, s->d.window, Checked(s, ids.x_check), ids.x_field, ids.x_button, 0);
    DialogEnableItems(s->d.context, s->d.window, Checked(s, ids.y_check), ids.y_field, ids.y_button, 0);
  }
}

void KoorsShowChecks(KoorsState* s) {
  for (int n = 0; n < 4; ++n) {
    const CornerIds& ids = kCorners[n];
    const int offered = s->request->corners[n] != nullptr;
    // Bit n of checks stands for corner n and sets both of its axes: a value of 5 checks corners 0
    // and 2. Later clicks are read from the boxes themselves and are not written back to checks.
    const int checked = offered && (s->request->checks >> n & 1);
    DialogEnableItems(s->d.context, s->d.window, offered, ids.x_check, ids.y_check, 0);
    DialogSetCheck(s->d.context, s->d.window, ids.x_check, checked ? BST_CHECKED : BST_UNCHECKED);
    DialogSetCheck(s->d.context, s->d.window, ids.y_check, checked ? BST_CHECKED : BST_UNCHECKED);
    DialogEnableItems(s->d.context, s->d.window, checked, ids.x_field, ids.x_button, ids.y_field, ids.y_button, 0);
  }
}

void KoorsNotify(KoorsState* s) { Notify(s->request->callback, s->request->user, 1); }

// The quick choice of one coordinate's button: 1 when a row was chosen.
int KoorsQuickChoice(KoorsState* s, int button) {
  for (int n = 0; n < 4; ++n) {
    const CornerIds& ids = kCorners[n];
    // Finds corner and axis from the button. Any other control, such as a check box, matches no
    // corner and falls out of the loop with 0, which tells KoorsCommand to refresh the enabled
    // fields instead.
    const int axis = button == ids.x_button ? 0 : button == ids.y_button ? 1 : -1;
    if (axis < 0 || !s->request->corners[n]) continue;
    POINT at{};
    DialogGetItemOrigin(s->d.window, button, &at);
    // The menu runs its own message loop until it is closed, so pausing and resuming must stay
    // paired around it. The test for a dismissed menu comes after the resume for that reason.
    PreviewPauseAll(s->d.context);
    const int picked = MenuTrack(s->d.context, s->d.window, kQuickMenu, at.x, at.y);
    PreviewResumeAll(s->d.context);
    if (picked != kQuickRow) return 0;
    s->request->corners[n][axis] = kCornerDefaults[n][axis];
    return 1;
  }
  return 0;
}

// Moves every offered corner whose check of that axis is set.
void KoorsNudge(KoorsState* s, int axis, double delta) {
  for (int n = 0; n < 4; ++n) {
    double* c = s->request->corners[n];
    // The check boxes are per axis, so a corner can follow the sideways buttons and ignore the
    // vertical ones. The sum has no limits: three steps of -0.1 from 0 put the corner at about
    // -0.3, outside the frame.
    if (c && Checked(s, axis ? kCorners[n].y_check : kCorners[n].x_check)) c[axis] += delta;
  }
}

void KoorsCommand(KoorsState* s, WORD id, WORD code) {
  if (code == EN_UPDATE) {
    // A change in one field reads all offered corners again, so the others take on their
    // displayed, rounded values as well. Input is not limited: -20 becomes -0.2. The fields are
    // not rewritten here, which leaves half-typed text alone.
    for (int n = 0; n < 4; ++n) {
      double* c = s->request->corners[n];
      if (!c) continue;
      c[0] = DialogGetDouble(s->d.context, s->d.window, kCorners[n].x_field) / 100.0;
      c[1] = DialogGetDouble(s->d.context, s->d.window, kCorners[n].y_field) / 100.0;
    }
    KoorsNotify(s);
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kReset:
      // The reset moves every offered corner, whether or not its boxes are checked.
      for (int n = 0; n < 4; ++n)
        if (double* c = s->request->corners[n]) {
          c[0] = kCornerDefaults[n][0];
          c[1] = kCornerDefaults[n][1];
        }
      break;
    case 130:
      // y grows downwards, so the button for the top subtracts. A step of 0.1 is ten percent of
      // the frame.
      KoorsNudge(s, 1, -0.1);
      break;
    case 131:
      KoorsNudge(s, 1, 0.1);
      break;
    case 132:
      KoorsNudge(s, 0, 0.1);
      break;
    case 133:
      KoorsNudge(s, 0, -0.1);
      break;
    default:
      // Check boxes and quick-choice buttons both arrive here. When no menu row was chosen no
      // coordinate has changed, so the fields and the client are left alone and only the enabled
      // states are refreshed.
      if (KoorsQuickChoice(s, id)) break;
      KoorsFollowChecks(s);
      return;
  }
  KoorsWriteFields(s);
  KoorsNotify(s);
}

INT_PTR KoorsDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KoorsState* s = &g_koors;
  DialogCommon* d = &s->d;
  switch (message) {
    case WM_INITDIALOG:
      CommonStart(d, window);
      KoorsShowChecks(s);
      KoorsWriteFields(s);
      d->busy = 0;
      return 0;
    case WM_COMMAND:
      // Unlike the other dialogs this one drops every command while busy, because any EN_UPDATE
      // would read all the fields.
      if (d->busy) return 1;
      if (EndOn(d, LOWORD(wparam))) return 1;
      KoorsCommand(s, LOWORD(wparam), HIWORD(wparam));
      return 1;
    default: return CommonMessage(d, message, lparam);
  }
}

// ---- the four side by side -----------------------------------------------------------------

enum GeometryKind { GEOMETRY_GFX_OPTIONS, GEOMETRY_TIMING, GEOMETRY_SWING, GEOMETRY_KOORS };
// Indexed by GeometryKind, so the rows must keep the order of the enum. The table stands below the
// procedures because it takes their addresses, and the procedures reach their row through d->row.
const GeometryDialog kDialogs[] = {
    {kGfxOptionsDialog, GfxOptionsDialogProc, kGfxLabels, nullptr, kGfxSliders, kGfxHelp},
    {kTimingDialog, TimingDialogProc, kTimingLabels, nullptr, kTimingSliders, kTimingHelp},
    {kSwingDialog, SwingDialogProc, kSwingLabels, nullptr, kSwingSliders, kSwingHelp},
    {kKoorsDialog, KoorsDialogProc, kKoorsLabels, "Edit", {}, kKoorsHelp},
};

// Runs a dialog on a working copy of the source record; Cancel puts the values back.
template <typename State, typename Record>
INT_PTR RunRecordDialog(State* s, GeometryKind kind, EditorContext* context, HWND parent, const char* title,
                        const Record* source, Record* working, const POINT* at) {
  *working = *source;
  // The record must be in place before RunPlaced, since the procedures read it from the first
  // message on.
  s->record = working;
  s->saved = *working;
  const INT_PTR result = RunPlaced(&s->d, kDialogs[kind], context, title, at, parent);
  // Cancel and the close box both give 0. The restore calls no callback, so a caller with a live
  // preview has to refresh it itself on that result.
  if (result == 0) *working = s->saved;
  return result;
}

}  // namespace

INT_PTR RunGfxOptionsDialog(EditorContext* context, HWND parent, const char* title, const GfxOptionsRecord* source,
                            GfxOptionsRecord* working, const POINT* at) {
  // RunPlaced clears only the common part of the state. A run that ended in the middle of a drag
  // would otherwise leave this set, and the next drag would never report its start.
  g_gfx.dragging = false;
  return RunRecordDialog(&g_gfx, GEOMETRY_GFX_OPTIONS, context, parent, title, source, working, at);
}

INT_PTR RunTimingDialog(EditorContext* context, HWND parent, const char* title, const TimingRecord* source,
                        TimingRecord* working, const POINT* at) {
  return RunRecordDialog(&g_timing, GEOMETRY_TIMING, context, parent, title, source, working, at);
}

INT_PTR RunSwingDialog(EditorContext* context, HWND parent, const char* title, const SwingRecord* source,
                       SwingRecord* working, const POINT* at) {
  return RunRecordDialog(&g_swing, GEOMETRY_SWING, context, parent, title, source, working, at);
}

INT_PTR RunKoorsDialog(EditorContext* context, HWND parent, const char* title, KoorsRequest* request,
                       KoorsRequest* working) {
  // This copies the pointers to the corners and not the coordinates, so edits reach the caller's
  // own numbers even through a separate working request. A caller may also pass the same object
  // twice.
  if (working != request) *working = *request;
  g_koors.request = working;
  for (int n = 0; n < 4; ++n)
    if (const double* c = working->corners[n]) {
      g_koors.saved[n][0] = c[0];
      g_koors.saved[n][1] = c[1];
    }
  const INT_PTR result = RunPlaced(&g_koors.d, kDialogs[GEOMETRY_KOORS], context, title, nullptr, parent);
  // The saved numbers are written back through the pointers. Corners that are null were neither
  // saved nor edited and are passed over.
  if (result == 0)
    for (int n = 0; n < 4; ++n)
      if (double* c = working->corners[n]) {
        c[0] = g_koors.saved[n][0];
        c[1] = g_koors.saved[n][1];
      }
  return result;
}
