// Find: searches the effect tree by name from the node after the last one found, and starts
// again from the top, with a beep, once nothing more is found.
#include <cstdio>
#include <cstring>

#include "engine/editor/dialog_kit.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "engine/store/fx_tree.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

constexpr int kText = 109;
constexpr int kKind = 101;
constexpr int kLabel = 300;
// g_text has two bytes more than this, one for an appended "*" and one for the terminator.
constexpr std::size_t kTextMax = 126;

const ComboRow kKindRows[] = {{"nur nach Effekten suchen", FX_FIND_EFFECTS, 0},
                              {"nur nach Gruppen suchen", FX_FIND_GROUPS, 0},
                              {"nach Gruppen und Effekten suchen", FX_FIND_EFFECTS | FX_FIND_GROUPS, 0},
                              {nullptr, 0, 0}};
const std::uint16_t kOwnerDrawn[] = {kKind, 0};
const IconComboTable kKindCombo{kOwnerDrawn, kKindRows};
const LabelRow kCaptions[] = {{"Weitersuchen", IDOK}, {"Cancel", IDCANCEL}, {"Suchen nach", kLabel}, {nullptr, 0}};

struct FindState {
  EditorContext* context;
  FindRequest request;
  const char* title;
  const POINT* position;
  bool initialised;
};
// RunDialog is given no user data, so FindProc reads its state from here; just one Find can run at
// a time.
FindState g_find;
// What the user searched last, for the whole process: the text with a "*" appended when it
// holds no wildcard, and the kinds.
char g_text[kTextMax + 2];
// 0 means that no choice was made yet and is read as both kinds.
std::uint32_t g_kinds = 0;

// "Rot" becomes "Rot*", while "R?t" stays as typed. The copy stops at kTextMax characters, so
// strcat has room for the star.
void RememberText(const char* text) {
  std::snprintf(g_text, kTextMax + 1, "%s", text);
  if (!std::strpbrk(g_text, "*?")) std::strcat(g_text, "*");
}

// On a hit, current moves to the found node before the callback runs, so the callback can read it
// from the request. A miss puts it back to the root, where the next search then starts.
void Search() {
  FindRequest& r = g_find.request;
  if (!r.tree || !r.tree->root) return;
  FxNode* start = r.current ? r.current : r.tree->root;
  FxNode* found = FxTreeFindByName(start, g_text, g_kinds ? g_kinds : FX_FIND_EFFECTS | FX_FIND_GROUPS);
  if (found) {
    r.current = found;
    if (r.callback) r.callback(1, 0, r.user);
  } else {
    r.current = r.tree->root;
    MessageBeep(MB_OK);
  }
}

INT_PTR FindProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  EditorContext* context = g_find.context;
  switch (message) {
    case WM_INITDIALOG: {
      g_find.initialised = true;
      DialogInitIcon(context, dialog);
      if (g_find.position)
        SetWindowPos(dialog, nullptr, g_find.position->x, g_find.position->y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      DialogApplyLabels(context, dialog, kCaptions);
      SetWindowTextA(dialog, g_find.title ? g_find.title : "Suchen ...");
      ComboFill(context, dialog, kKind, kKindRows);
      ComboSelectByData(context, dialog, kKind, g_kinds ? g_kinds : FX_FIND_EFFECTS | FX_FIND_GROUPS);
      DialogSetText(context, dialog, kText, g_text, 0);
      DialogFocusSelectAll(context, dialog, kText);
      // FALSE keeps the focus that DialogFocusSelectAll has just set; TRUE would let Windows give
      // it to the default control.
      return FALSE;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      return ComboOwnerDraw(context, &kKindCombo, dialog, message, wparam, lparam);
    case WM_HELP: {
      const int id = reinterpret_cast<const HELPINFO*>(lparam)->iCtrlId;
      const int topic = id == IDOK ? 105 : id == kKind ? 103 : id == kText ? 104 : 0;
      if (topic) ShowHelpPopup(context, dialog, topic);
      return TRUE;
    }
    case WM_COMMAND:
      // Edit controls can send EN_CHANGE while the dialog is still being created; accepting it
      // would overwrite the remembered text before it is shown.
      if (!g_find.initialised) return FALSE;
      switch (LOWORD(wparam)) {
        case kText:
          // The text is remembered at each edit, so it survives Cancel too.
          if (HIWORD(wparam) == EN_CHANGE) {
            char text[kTextMax + 1] = "";
            GetDlgItemTextA(dialog, kText, text, sizeof text);
            RememberText(text);
          }
          return TRUE;
        case kKind:
          if (HIWORD(wparam) == CBN_SELCHANGE) g_kinds = ComboGetSelectedData(dialog, kKind);
          return TRUE;
        // The dialog stays open after a search, so repeated presses step on from the node found
        // last.
        case IDOK:
          Search();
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

// The request is copied, but title and position are kept as pointers and must stay valid until the
// dialog closes. state_request points into g_find only while the modal dialog runs, so it is set
// before RunDialog and cleared after it.
INT_PTR RunFindDialog(EditorContext* context, HWND owner, const char* title, const FindRequest* request,
                      FindRequest** state_request, const POINT* position) {
  g_find = {context, *request, title, position, false};
  if (state_request) *state_request = &g_find.request;
  const INT_PTR result = RunDialog(kFindDialogResource, owner, FindProc);
  if (state_request) *state_request = nullptr;
  return result;
}
