// The entry dialog: the name, comment and flag of a new, edited or cloned group or effect.
#include "engine/editor/dialog_kit.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "engine/store/editor_context.h"
#include "engine/store/editor_icons.h"

namespace {

constexpr int kName = 101;
constexpr int kNameBox = 102;
constexpr int kComment = 103;
constexpr int kCommentBox = 104;
constexpr int kFlag = 105;

const ComboRow kGroupRows[] = {{"Standard - Gruppe", ENTRY_FLAG_NONE, 9},
                               {"Gruppe mit Effekt verbinden", ENTRY_FLAG_ANCHOR, 32},
                               {nullptr, 0, 0}};
// The escape \xFC is one byte of the Western Windows code page and ends at the r; a letter from a
// to f behind such an escape would be read as part of it. The row with the null text ends the
// table.
const ComboRow kEffectRows[] = {{"Standard - Effekt", ENTRY_FLAG_NONE, 11},
                                {"Referenz f\xFCr Gruppe / Verbindungen", ENTRY_FLAG_ANCHOR, 34},
                                {"Effekt mit Referenz verbinden", ENTRY_FLAG_DELTA, 36},
                                {nullptr, 0, 0}};
const std::uint16_t kOwnerDrawn[] = {kFlag, 0};
const IconComboTable kGroupCombo{kOwnerDrawn, kGroupRows};
const IconComboTable kEffectCombo{kOwnerDrawn, kEffectRows};
const LabelRow kCaptions[] = {{"Ok", IDOK}, {"Cancel", IDCANCEL}, {"Effektname", kNameBox},
                              {"Kommentar-Beschreibung", kCommentBox}, {nullptr, 0}};

struct EntryState {
  EditorContext* context;
  int mode;
  const EntryRecord* entry;
  EntryRecord* result;
  bool initialised;
};
// The dialog procedure reads its input here, so one entry dialog can run at a time and the record
// must be filled before RunDialog.
EntryState g_entry;

const IconComboTable* Combo() { return g_entry.entry->kind == ENTRY_GROUP ? &kGroupCombo : &kEffectCombo; }

const char* Title(int mode) {
  switch (mode) {
    case ENTRY_MODE_NEW: return "Neuen Eintrag erstellen ...";
    case ENTRY_MODE_EDIT: return "Eintrag \xE4ndern ...";
    case ENTRY_MODE_CLONE: return "Geklonten Eintrag erstellen ...";
    default: return "???";
  }
}

INT_PTR EntryProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  EditorContext* context = g_entry.context;
  switch (message) {
    case WM_INITDIALOG: {
      g_entry.initialised = true;
      DialogApplyLabels(context, dialog, kCaptions);
      ComboFill(context, dialog, kFlag, Combo()->rows);
      // A missing or empty name is shown as -no name-, which is ordinary text: Ok without an edit
      // returns it as the name.
      const char* label = g_entry.entry->label;
      DialogSetText(context, dialog, kName, label && label[0] ? label : "-no name-", 0);
      DialogSetText(context, dialog, kComment, g_entry.entry->comment, 1);
      ComboSelectByData(context, dialog, kFlag, g_entry.entry->flag);
      DialogInitIcon(context, dialog);
      DialogFocusSelectAll(context, dialog, kName);
      SetWindowTextA(dialog, Title(g_entry.mode));
      // FALSE keeps the focus that was just set on the name; TRUE would let Windows choose the
      // focused control itself.
      return FALSE;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      return ComboOwnerDraw(context, Combo(), dialog, message, wparam, lparam);
    case WM_HELP:
      if (reinterpret_cast<const HELPINFO*>(lparam)->iCtrlId == kFlag) ShowHelpPopup(context, dialog, 81);
      return TRUE;
    case WM_COMMAND:
      // Controls can send notifications while the dialog is still being created, before
      // WM_INITDIALOG; those are not handled. Measuring has no such test because an owner-drawn
      // combo box can ask for its height that early.
      if (!g_entry.initialised) return FALSE;
      switch (LOWORD(wparam)) {
        case kFlag:
          // Written at once, so Cancel also finds it changed and RunEntryDialog restores it. The
          // two texts are read at Ok alone.
          if (HIWORD(wparam) == CBN_SELCHANGE)
            g_entry.result->flag = static_cast<std::uint8_t>(ComboGetSelectedData(dialog, kFlag));
          return TRUE;
        case IDOK:
          DialogGetTextAlloc(context, dialog, kName, &g_entry.result->label);
          DialogGetTextAlloc(context, dialog, kComment, &g_entry.result->comment);
          CloseDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          CloseDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int RunEntryDialog(EditorContext* context, HWND owner, int mode, const EntryRecord* entry, EntryRecord* result) {
  // Filled beforehand, so Ok without touching the combo box returns the entry's own flag.
  result->kind = entry->kind;
  result->flag = entry->flag;
  g_entry = {context, mode, entry, result, false};
  const INT_PTR answer = RunDialog(kEntryDialogResource, owner, EntryProc);
  if (answer != 1) result->flag = entry->flag;
  // An answer other than 1, a dialog that could not be created included, counts as Cancel.
  return answer == 1 ? 1 : 0;
}
