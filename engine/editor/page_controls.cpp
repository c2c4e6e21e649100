// What every page of the settings dialog is made of: trackbars with ticks at tenths, tab
// controls from tables, placing a page in its parent's tab area, previews with their position
// bar, the messages every page handles alike, file fields with their choosers, checks and
// drops, and the template items of the editor's own controls.
#include <algorithm>
#include <string>

#include "engine/core/render/preview_frame.h"
#include "engine/editor/editor_commands.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/geometry_canvas.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"

// Sets the range before the ticks, because a tick outside the range is refused. The maximum must
// not be below the minimum, or the unsigned span wraps.
int TrackbarSetup(EditorContext*, HWND window, int id, int minimum, int maximum, int page) {
  SendDlgItemMessageA(window, id, TBM_SETRANGEMAX, FALSE, maximum);
  SendDlgItemMessageA(window, id, TBM_SETRANGEMIN, FALSE, minimum);
  SendDlgItemMessageA(window, id, TBM_SETPAGESIZE, 0, page);
  SendDlgItemMessageA(window, id, TBM_SETLINESIZE, 0, 1);
  const unsigned span = static_cast<unsigned>(maximum - minimum);
  // Multiplying before dividing keeps rounding from adding up: a span of 255 puts ticks at 25, 51,
  // 76 and so on to 229, where steps of 25 would end at 225. The two ends get no tick here.
  for (unsigned k = 1; k <= 9; ++k)
    SendDlgItemMessageA(window, id, TBM_SETTIC, 0, static_cast<LPARAM>(minimum + static_cast<int>(k * span / 10)));
  return 1;
}

// TBM_SETPOS sends no scroll message, so a position set here does not come back as a movement by
// the user.
int TrackbarSetPos(EditorContext*, HWND window, int id, int position) {
  SendDlgItemMessageA(window, id, TBM_SETPOS, TRUE, position);
  return 1;
}

int TrackbarGetPos(EditorContext*, HWND window, int id) {
  return static_cast<int>(SendDlgItemMessageA(window, id, TBM_GETPOS, 0, 0));
}

// Reads the field as a number held between low and high, with low not above high. It parses the
// text itself only to catch numbers too long for an int, and leaves the rest to DialogGetInt.
int PageTypedInt(EditorContext* context, HWND window, int field, int low, int high) {
  char text[64] = "";
  GetDlgItemTextA(window, field, text, sizeof text);
  // Digits too many for any number still say which end they go to.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  while (*p == '0') ++p;
  // Counting starts after the sign and leading zeros, so 0000000000042 counts as two digits and is
  // read normally.
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  const char* end = p;
  while (*p == ' ' || *p == '\t') ++p;
  // Nine digits fit an int, ten may not. With limits 0 and 100, 12345678901 gives 100 and
  // -12345678901 gives 0; text with anything else after the digits goes on to DialogGetInt.
  if (end - digits > 9 && !*p) return negative ? low : high;
  const int typed = DialogGetInt(context, window, field);
  return typed < low ? low : typed > high ? high : typed;
}

// The trackbar follows the typing but the field is left alone: 150 gives 100 and moves the
// trackbar to 100 while the field still reads 150.
int PagePercentTyped(EditorContext* context, HWND window, int field, int trackbar) {
  const int percent = PageTypedInt(context, window, field, 0, 100);
  TrackbarSetPos(context, window, trackbar, percent);
  return percent;
}

// Replaces what was typed by the value really held, for example 0150 by 100, and keeps the caret
// near its place.
void PageShowHeldInt(EditorContext* context, HWND window, int field, int value) {
  char text[64] = "";
  GetDlgItemTextA(window, field, text, sizeof text);
  const std::string shown = std::to_string(value);
  // Equal text is not written again, which saves an EN_UPDATE and a caret jump. The comparison is
  // by characters, so 007 is still replaced by 7.
  if (shown == text) return;
  DWORD from = 0;
  DWORD to = 0;
  // Read before the text is set, because setting it resets the selection.
  SendDlgItemMessageA(window, field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  DialogSetInt(context, window, field, value);
  const auto length = static_cast<DWORD>(shown.size());
  // The old selection may lie past the shorter text: a caret at 4 in 0150 lands at 3 in 100.
  SendDlgItemMessageA(window, field, EM_SETSEL, std::min(from, length), std::min(to, length));
}

// The rows end at the first null text. A tab's index is its row number; the data column plays no
// part here.
void TabFill(EditorContext* context, HWND window, int id, const ComboRow* rows) {
  SendDlgItemMessageA(window, id, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(context->image_list));
  for (int i = 0; rows[i].text; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<char*>(rows[i].text);
    // Icons count from 1 in the tables and from 0 in the image list, so icon 0 becomes -1, which
    // means no image.
    item.iImage = static_cast<int>(rows[i].icon) - 1;
    SendDlgItemMessageA(window, id, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

// No selection is reported as -1; callers get the first tab instead and can use the result as an
// index.
int TabGetSel(EditorContext*, HWND window, int id) {
  const LRESULT selected = SendDlgItemMessageA(window, id, TCM_GETCURSEL, 0, 0);
  return selected < 0 ? 0 : static_cast<int>(selected);
}

void TabSetSel(EditorContext*, HWND window, int id, int index) {
  SendDlgItemMessageA(window, id, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

// Finds the module by the address of its own code, so templates come from the module holding the
// pages even if that is not the program itself.
HINSTANCE PageModule() { return winplat::ModuleOfAddress(reinterpret_cast<const void*>(&PageCreate)); }

// The control under a drop and the catalogue entry the dropped files make (null: the drop gave
// none); the drop is finished.
CatalogueEntry* PageDropEntry(EditorContext* context, HWND window, HDROP drop, int* target) {
  // The control first: making the entry finishes the drop.
  *target = DropTargetControl(context, window, drop);
  return DropFilesToEntry(context, window, drop);
}

}  // namespace

// Returns null when the template is missing or cannot be loaded; PageCreate and PageRunModal both
// test for it.
const DLGTEMPLATE* PageTemplate(int number) {
  HINSTANCE module = PageModule();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(static_cast<WORD>(number)), RT_DIALOG);
  HGLOBAL data = found ? LoadResource(module, found) : nullptr;
  return data ? static_cast<const DLGTEMPLATE*>(LockResource(data)) : nullptr;
}

HWND PageCreate(const DLGTEMPLATE* tmpl, HWND parent, DLGPROC procedure) {
  if (!tmpl) return nullptr;
  return CreateDialogIndirectParamA(PageModule(), tmpl, parent, procedure, 0);
}

// A missing template gives -1, the same value the Windows call returns on failure. The style is
// changed in a local copy because the template is shared with the tab form.
INT_PTR PageRunModal(int number, HWND parent, DLGPROC procedure) {
  const DLGTEMPLATE* page = PageTemplate(number);
  if (!page) return -1;
  // The page's template made a window of its own: the same controls under a caption.
  DLGTEMPLATE modal = *page;
  modal.style = kModalStyle;
  return DialogBoxIndirectParamA(PageModule(), &modal, parent, procedure, 0);
}

void PagePlace(EditorContext* context, HWND page, bool modal) {
  // Only the settings dialog keeps a page rectangle in its user data: a page on its own
  // leaves its parent's alone.
  if (modal) {
    DialogInitIcon(context, page);
    return;
  }
  // The parent's user data is a pointer to its tab area and must stay valid while pages are
  // opened. If it is null, the page stays where its template puts it; the size is not touched
  // either way.
  const auto* area = reinterpret_cast<const RECT*>(GetWindowLongPtrA(GetParent(page), GWLP_USERDATA));
  if (area) SetWindowPos(page, nullptr, area->left, area->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// OK closes with 1 and Cancel with 0. The return value tells the command handler whether the id
// was used up.
int PageEndModal(HWND page, WORD id) {
  if (id != IDOK && id != IDCANCEL) return 0;
  CloseDialog(page, id == IDOK ? 1 : 0);
  return 1;
}

// An id missing from the table shows nothing, yet the message still counts as handled.
INT_PTR PageShowHelp(EditorContext* context, HWND window, LPARAM help, const int (*topics)[2], std::size_t rows) {
  const int id = reinterpret_cast<const HELPINFO*>(help)->iCtrlId;
  for (std::size_t i = 0; i < rows; ++i)
    if (topics[i][0] == id) ShowHelpPopup(context, window, topics[i][1]);
  return 1;
}

// The first table that accepts the message ends the search; 0 leaves it to the default handling.
INT_PTR PageOwnerDraw(EditorContext* context, const IconComboTable* tables, std::size_t count, HWND window,
                      UINT message, WPARAM wparam, LPARAM lparam) {
  for (std::size_t i = 0; i < count; ++i)
    if (ComboOwnerDraw(context, &tables[i], window, message, wparam, lparam)) return 1;
  return 0;
}

// The control gets its context first, then the switch for the position bar; both travel as
// WM_COMMAND codes.
void PagePreviewAttach(EditorContext* context, HWND window, int id) {
  SendDlgItemMessageA(window, id, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(context));
  SendDlgItemMessageA(window, id, WM_COMMAND, WINVIEW_POSITION_BAR, 1);
}

// Pages reuse one settings object for many previews, so the restart and the flush come before the
// control gets it again.
void PageShowEffect(EditorContext* context, HWND window, int id, const FxSettings* settings) {
  PreviewRestart(context);
  PreviewCacheFlush();
  WinViewSetEffect(window, id, settings);
}

// Changes the given settings in place, so pass a scratch copy such as the one a page keeps for
// stills.
void PageStillWithoutDiffusion(FxSettings* settings) {
  FxDiffusor* d = FxSettingsDiffusor(settings);
  d->soft = d->borleft = d->borright = d->bortop = d->borbottom = 0;
}

// One forward pass makes a position in the effect the same share of the clip. With three loops,
// halfway would fall in the middle of the second pass.
void PageStillOverlayOnce(FxSettings* settings) {
  FxOverlay* o = FxSettingsOverlay(settings);
  for (FxLayer* layer : {&o->overlay_gfx, &o->overlay_msk}) {
    layer->play_mode = PLAY_FORWARD;
    layer->loops = 1;
  }
}

// A page must supply window, init, command and scroll, which are used without a test; drop,
// notify, help and close may be null.
INT_PTR PageDispatch(const PageHandlers& page, EditorContext* context, HWND window, UINT message, WPARAM wparam,
                     LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      *page.window = window;
      // The handle is stored before this call because filling controls already sends WM_COMMAND,
      // whose handlers read it. Drops are accepted only after init has finished.
      const INT_PTR focus = page.init(window);
      if (page.drop) DragAcceptFiles(window, TRUE);
      return focus;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      return PageOwnerDraw(context, page.owner_drawn.data(), page.owner_drawn.size(), window, message, wparam, lparam);
    case WM_TIMER:
      PreviewTick(context);
      return 1;
    case WM_COMMAND:
      return page.command(LOWORD(wparam), HIWORD(wparam));
    case WM_NOTIFY:
      if (page.notify) page.notify(reinterpret_cast<const NMHDR*>(lparam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // For a trackbar lparam is its window and the low word the TB_ code, so one handler serves
      // both directions.
      page.scroll(GetDlgCtrlID(reinterpret_cast<HWND>(lparam)), LOWORD(wparam));
      return 1;
    case WM_DROPFILES: {
      if (!page.drop) return 0;
      int target = 0;
      if (CatalogueEntry* entry = PageDropEntry(context, window, reinterpret_cast<HDROP>(wparam), &target))
        page.drop(target, entry);
      return 1;
    }
    case WM_HELP:
      // A page's own help handler takes the place of the topic table.
      if (page.help) return page.help(window, lparam);
      return PageShowHelp(context, window, lparam, page.help_topics.data(), page.help_topics.size());
    case WM_CLOSE:
      // Without a close handler the dialog's default turns the message into an IDCANCEL command,
      // which ends a modal page through PageEndModal.
      if (!page.close) return 0;
      page.close(window);
      return 1;
    case WM_DESTROY:
      *page.window = nullptr;
      return 0;
    default:
      return 0;
  }
}

// Returns 1 only when the chooser succeeded and gave a name; otherwise the caller's string and the
// field stay as they were. The pause is lifted on both paths.
int PagePickFile(EditorContext* context, HWND window, const PageFileField& field, char** file, bool pause_previews) {
  if (pause_previews) PreviewBusyBegin(context);
  FileRequest request{field.title, *file, window, static_cast<std::uint16_t>(field.button), field.flags, nullptr};
  const int picked = PickFileOrFolder(context, &request) && request.result;
  if (picked) {
    ContextStringSet(context, file, request.result);
    DialogSetShortPath(context, window, field.field, *file);
  }
  // Freed only after the caller's string has been set from it, and on a cancelled choice too.
  ContextStringFree(context, request.result);
  if (pause_previews) PreviewBusyEnd(context);
  return picked;
}

// The field's text replaces the caller's string before the check, so the string changes even when
// the result is 0. A null string is checked as an empty one.
int PageCheckFile(EditorContext* context, HWND window, int field, char** file) {
  DialogGetTextAlloc(context, window, field, file);
  return GraphicsFileCheckReport(context, window, *file ? *file : "");
}

// The same values are passed as source and as working set, so the dialog edits them in place and
// the caller must look at the result before using them. Previews rest while it is open.
INT_PTR PageRunMove(EditorContext* context, HWND page, SourcePageValues* layer, std::uint8_t role,
                    const FxSettings* base) {
  PreviewPauseAll(context);
  const INT_PTR result = RunMoveDialog(context, page, layer, layer, role, base);
  PreviewResumeAll(context);
  return result;
}

DLGITEMTEMPLATE TemplateTrackbar(WORD id, short x, short y, short cx, short cy, bool vertical) {
  return {TBS_AUTOTICKS | (vertical ? TBS_VERT : TBS_HORZ) | WS_TABSTOP | WS_VISIBLE, 0, x, y, cx, cy, id,
          TRACKBAR_CLASSA, ""};
}

// The item starts without tabs; TabFill adds them once the dialog exists.
DLGITEMTEMPLATE TemplateTab(WORD id, short x, short y, short cx, short cy) {
  return {WS_TABSTOP | WS_VISIBLE, 0, x, y, cx, cy, id, WC_TABCONTROLA, ""};
}

// The window class must be registered before a dialog with this item is created. Without
// WS_TABSTOP the Tab key passes it by.
DLGITEMTEMPLATE TemplatePreview(WORD id, short x, short y, short cx, short cy) {
  return {WS_VISIBLE, WS_EX_CLIENTEDGE, x, y, cx, cy, id, kWinViewClass, ""};
}

DLGITEMTEMPLATE TemplateCanvas(WORD id, short x, short y, short cx, short cy) {
  return {WS_VISIBLE | WS_BORDER, 0, x, y, cx, cy, id, kWinPosClass, ""};
}
