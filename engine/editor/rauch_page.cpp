// The diffusor page ("Rauch"): softness, randomness, rotation, the four borders and the lead-in
// and lead-out frames. The page keeps the diffusor usable by putting back default borders and
// softness whenever the user would zero them.
#include <iterator>

#include "engine/core/render/preview_frame.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/resources.h"

namespace {

constexpr int kPreview = 116;
constexpr int kOn = 101;

const DLGITEMTEMPLATE kItems[] = {
    TemplateCheck(kOn, 4, 4, 120),
    TemplateTrackbar(109, 22, 18, 65, 14),
    TemplateTrackbar(110, 87, 18, 65, 14),
    TemplateTrackbar(111, 4, 36, 16, 96, true),
    TemplateTrackbar(112, 154, 36, 16, 96, true),
    TemplatePreview(kPreview, 22, 36, 130, 96),
    TemplateGroup(102, 176, 4, 140, 30),
    TemplateTrackbar(104, 180, 14, 96, 14),
    TemplateEdit(105, 280, 15, 32),
    TemplateGroup(103, 176, 36, 140, 30),
    TemplateTrackbar(106, 180, 46, 96, 14),
    TemplateEdit(107, 280, 47, 32),
    TemplateGroup(113, 176, 68, 140, 30),
    TemplateTrackbar(114, 180, 78, 96, 14),
    TemplateEdit(115, 280, 79, 32),
    TemplateGroup(119, 176, 100, 140, 30),
    TemplateTrackbar(117, 180, 110, 70, 14),
    TemplateEdit(118, 252, 111, 28),
    TemplateLabel(300, 284, 113, 28),
    TemplateGroup(121, 176, 132, 140, 30),
    TemplateTrackbar(108, 180, 142, 70, 14),
    TemplateEdit(120, 252, 143, 28),
    TemplateLabel(301, 284, 145, 28),
};
const DLGTEMPLATE kTemplate{kPageStyle, 0, std::size(kItems), 0, 0, 320, 166, nullptr, "RauchGenerator", 8,
                            "MS Sans Serif", kItems};
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kRauchPageDialog), &kTemplate, DialogTemplateSize(kTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// The row with the null text ends the table. In "Intensit\xE4t" the hex escape stops at the t
// because that is no hex digit; a letter from a to f there would be swallowed by it.
const LabelRow kLabels[] = {{"Rauch verwenden", 101},
                            {"Nachlauf/Auslauf", 119},
                            {"Vorbereitung", 121},
                            {"Frames", 300},
                            {"Frames", 301},
                            {"Drehimpuls", 113},
                            {"Intensit\xE4t der Rauchentwicklung", 102},
                            {"Zufall", 103},
                            {nullptr, 0}};
// Pairs of control id and help topic; a trackbar and its field share one topic, as 104 and 105
// share 55.
const int kHelp[][2] = {{101, 50}, {104, 55}, {105, 55}, {106, 56}, {107, 56}, {108, 102}, {120, 102}, {109, 53},
                        {110, 53}, {111, 52}, {112, 52}, {114, 54}, {115, 54}, {116, 49},  {117, 51},  {118, 51}};

// The values with a field; the rotation has its own conversions.
enum class Kind { kPercent, kFrames, kRotation };
// Ties a trackbar to its field and its value, so that FieldEdited, TrackbarMoved and ShowValues
// work from the same table.
struct FieldRow {
  int trackbar;
  int field;
  Kind kind;
  std::uint16_t RauchPageValues::*member;  // null for the rotation
};
const FieldRow kFields[] = {
    {104, 105, Kind::kPercent, &RauchPageValues::softness},
    {106, 107, Kind::kPercent, &RauchPageValues::randomness},
    {114, 115, Kind::kRotation, nullptr},
    {117, 118, Kind::kFrames, &RauchPageValues::lead_out},
    {108, 120, Kind::kFrames, &RauchPageValues::lead_in},
};
// The borders have only a trackbar; left and top run the other way.
struct BorderRow {
  int trackbar;
  // When set, the position is 100 minus the percent, both when shown and when read back.
  bool inverted;
  std::uint16_t RauchPageValues::*member;
};
const BorderRow kBorders[] = {
    {109, true, &RauchPageValues::left},
    {110, false, &RauchPageValues::right},
    {111, true, &RauchPageValues::top},
    {112, false, &RauchPageValues::bottom},
};

using RauchPageState = PageState<RauchPageValues>;
// The tab and the modal dialog share this one state, so only one of them can be in use at a time.
RauchPageState g_page;
// The view is handed the address of this copy; static storage keeps it valid after ShowPreview
// returns.
FxSettings g_preview;

// Builds the preview from the editor's current settings with the page's values written over them,
// leaving the current settings untouched. The copy has to come first, or it would overwrite the
// page's values. The tick count and the preview cache are reset before the view gets the new
// effect.
void ShowPreview(RauchPageState* p) {
  FxSettingsCopy(&g_preview, p->context->current);
  FxSettingsOverlay(&g_preview)->overlay_gfx.kind = LAYER_NONE;
  RauchPageStore(p->values, &g_preview);
  PreviewRestart(p->context);
  PreviewCacheFlush();
  WinViewSetPosition(p->window, kPreview, 0);
  WinViewSetEffect(p->window, kPreview, &g_preview);
}

// The rotation must keep its own case, since its row has a null member that may not be
// dereferenced.
int ShownOf(const FieldRow& row, const RauchPageValues* v) {
  switch (row.kind) {
    case Kind::kPercent:
      return RauchPercentOf(v->*row.member);
    case Kind::kFrames:
      return v->*row.member;
    case Kind::kRotation:
      return RauchPercentOfRotation(v->rotation);
  }
  return 0;
}

int BorderPosition(const BorderRow& row, const RauchPageValues* v) {
  const int percent = RauchPercentOf(v->*row.member);
  // A left border of 30 % stands at position 70, a right border of 30 % at position 30.
  return row.inverted ? 100 - percent : percent;
}

// The fields are written with the busy counter at zero: their handlers set the trackbars and
// store the shown whole percent again.
void ShowValues(RauchPageState* p) {
  for (const BorderRow& row : kBorders) TrackbarSetPos(p->context, p->window, row.trackbar, BorderPosition(row, p->values));
  // The trackbars of these fields are not set here. With the busy counter raised, Command would
  // return before FieldEdited and they would keep their old positions.
  for (const FieldRow& row : kFields) DialogSetInt(p->context, p->window, row.field, ShownOf(row, p->values));
  DialogSetCheck(p->context, p->window, kOn, (p->values->flags & RAUCH_PAGE_ON) ? BST_CHECKED : BST_UNCHECKED);
}

// The check box is not in the list, so a page that is switched off can be switched on again. The 0
// ends the list.
void EnableControls(RauchPageState* p) {
  DialogEnableItems(p->context, p->window, (p->values->flags & RAUCH_PAGE_ON) != 0, 104, 105, 106, 107, 114, 115,
                    109, 110, 111, 112, 118, 117, 108, 120, 0);
}

// Does nothing when no value had to be replaced. Otherwise ShowValues writes the fields, which
// leads through FieldEdited back to here; that nesting ends when RauchPageApplyDefaults returns 0.
void ApplyDefaults(RauchPageState* p) {
  if (!RauchPageApplyDefaults(p->values)) return;
  ShowValues(p);
  ShowPreview(p);
}

void FieldEdited(RauchPageState* p, const FieldRow& row) {
  RauchPageValues* v = p->values;
  int position = 0;
  switch (row.kind) {
    case Kind::kPercent:
      position = PageTypedInt(p->context, p->window, row.field, 0, 100);
      v->*row.member = RauchValueOfPercent(position);
      break;
    case Kind::kFrames:
      // The limit is the largest number the 16-bit member holds, while the trackbar is set up for
      // 0 to 100. A typed 250 is therefore stored as 250 although the trackbar cannot show it.
      position = PageTypedInt(p->context, p->window, row.field, 0, 0xFFFF);
      v->*row.member = static_cast<std::uint16_t>(position);
      break;
    case Kind::kRotation: {
      // The rotation holds itself to +-99 %.
      const int typed = DialogGetInt(p->context, p->window, row.field);
      v->rotation = RauchRotationOfPercent(typed);
      position = RauchPositionOfPercent(typed);
      break;
    }
  }
  // Command ignores notifications while the counter is above zero, so moving the trackbar cannot
  // start another edit.
  ++p->busy;
  TrackbarSetPos(p->context, p->window, row.trackbar, position);
  --p->busy;
  ApplyDefaults(p);
  ShowPreview(p);
}

// Stores the new position and copies it to the field, if there is one. Ids found in neither table
// leave the values and the preview alone.
void TrackbarMoved(RauchPageState* p, int id, WORD code) {
  RauchPageValues* v = p->values;
  bool found = false;
  for (const BorderRow& row : kBorders)
    if (row.trackbar == id) {
      const int position = TrackbarGetPos(p->context, p->window, row.trackbar);
      // The inverse of BorderPosition: an inverted trackbar at 70 stores 30 %.
      v->*row.member = RauchValueOfPercent(row.inverted ? 100 - position : position);
      found = true;
    }
  for (const FieldRow& row : kFields)
    if (row.trackbar == id) {
      const int position = TrackbarGetPos(p->context, p->window, row.trackbar);
      int shown = position;
      // The rotation's trackbar runs from 0 to 200, so its position is not the percent shown and
      // needs converting for both the value and the field.
      if (row.kind == Kind::kRotation) {
        v->rotation = RauchRotationOfPosition(position);
        shown = RauchPercentOfPosition(position);
      } else {
        v->*row.member = row.kind == Kind::kPercent ? RauchValueOfPercent(position) : static_cast<std::uint16_t>(position);
      }
      // Passing the busy counter lets the write stay out of FieldEdited, which would convert the
      // shown number a second time.
      PageSetIntQuietly(p->context, p->window, row.field, shown, p->busy);
      found = true;
    }
  if (!found) return;
  // Values and fields follow the drag, but this rebuild waits for its end because it flushes the
  // preview cache. If ApplyDefaults then replaces a value, it builds the preview again with the
  // default in it.
  if (code == TB_ENDTRACK) ShowPreview(p);
  ApplyDefaults(p);
}

INT_PTR Command(RauchPageState* p, WORD id, WORD code) {
  // Notifications caused by the page's own quiet writes end here.
  if (p->busy) return 0;
  // In the modal dialog the closing buttons come before the page's own controls.
  if (p->modal && PageEndModal(p->window, id)) return 1;
  if (code == EN_UPDATE) {
    for (const FieldRow& row : kFields)
      if (row.field == id) FieldEdited(p, row);
    return 1;
  }
  if (code == EN_KILLFOCUS) {
    // The rotation holds itself; the others show what they hold.
    for (const FieldRow& row : kFields)
      if (row.field == id && row.kind != Kind::kRotation) {
        PageFieldLeft(p->context, p->window, id, 0, row.kind == Kind::kPercent ? 100 : 0xFFFF, p->busy);
        return 1;
      }
  }
  if (id == kOn && code == BN_CLICKED) {
    const bool on = DialogIsChecked(p->context, p->window, kOn) == BST_CHECKED;
    p->values->flags = on ? p->values->flags | RAUCH_PAGE_ON : p->values->flags & ~RAUCH_PAGE_ON;
    // The controls follow the new flag before the defaults and the preview are worked out from it.
    EnableControls(p);
    ApplyDefaults(p);
    ShowPreview(p);
    return 1;
  }
  return 0;
}

// Runs before ShowValues because a trackbar clips a position to the range it has at that moment; a
// rotation at 150 needs the range of 200 in place.
void Setup(RauchPageState* p) {
  DialogApplyLabels(p->context, p->window, kLabels);
  for (const FieldRow& row : kFields)
    TrackbarSetup(p->context, p->window, row.trackbar, 0, row.kind == Kind::kRotation ? 200 : 100,
                  row.kind == Kind::kRotation ? 20 : 10);
  for (const BorderRow& row : kBorders) TrackbarSetup(p->context, p->window, row.trackbar, 0, 100, 10);
}

INT_PTR InitPage(HWND window) {
  RauchPageState* p = &g_page;
  PagePlace(p->context, window, p->modal);
  PagePreviewAttach(p->context, window, kPreview);
  // Must be zero before ShowValues, whose field writes have to pass through Command.
  p->busy = 0;
  Setup(p);
  ShowValues(p);
  EnableControls(p);
  ShowPreview(p);
  return 1;
}

// The lambdas capture nothing and so convert to plain function pointers, bound to g_page.
// PageDispatch gets the address of its window member, through which Setup and ShowValues reach the
// controls.
const PageHandlers kHandlers{
    .init = InitPage,
    .command = [](WORD id, WORD code) { return Command(&g_page, id, code); },
    .scroll = [](int id, WORD code) { TrackbarMoved(&g_page, id, code); },
    .help_topics = kHelp,
    .window = &g_page.window,
};

INT_PTR RauchPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PageDispatch(kHandlers, g_page.context, window, message, wparam, lparam);
}

}  // namespace

HWND RauchPageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, RauchPageValues* values) {
  return PageOpenTab(&g_page, context, values, tmpl, parent, RauchPageProc);
}

INT_PTR RauchPageRunModal(EditorContext* context, HWND parent, const RauchPageValues* source,
                          RauchPageValues* working) {
  // The dialog edits the working copy, so the source keeps its values whatever the user does.
  // Passing the same pointer twice edits the source directly.
  if (working != source) *working = *source;
  return PageOpenModal(&g_page, context, working, kRauchPageDialog, parent, RauchPageProc);
}

void RauchPageReload(RauchPageValues* values) {
  RauchPageState* p = &g_page;
  // The values are taken over even when no window is open. p->values must already point to the
  // page's values, since it is written before the window check.
  if (p->values != values) *p->values = *values;
  if (!p->window) return;
  ShowValues(p);
  EnableControls(p);
  ShowPreview(p);
}
