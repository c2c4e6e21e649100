// Buttons: push and default push buttons (with text or an icon), check boxes, radio buttons
// and group boxes, in the classic look.
#include <algorithm>

#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/resources.h"

namespace {

using winplat::ui::ControlOf;

// Without this style bit the parent hears nothing of focus changes, and a double click on anything
// but a radio button counts as another press.
constexpr DWORD kNotify = 0x4000;  // BS_NOTIFY
constexpr int kBoxSize = 13;

// The state of one button window. pushed is the pressed look; tracking is true only from a mouse
// press until its release or the loss of capture, so pushed without tracking means the space key
// or BM_SETSTATE set it. Nothing in the button code destroys the icon or bitmap handle.
struct Button : winplat::ui::ControlBase {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool tracking = false;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

// Read from the window style on every call, so a type changed by BM_SETSTYLE takes effect with the
// next message or paint.
DWORD Type(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false); }

// An automatic radio button that is clicked checks itself and unchecks the other radio
// buttons of its group.
void CheckInGroup(HWND hwnd) {
  const HWND parent = GetParent(hwnd);
  HWND other = hwnd;
  // The walk through the group wraps around, so coming back to hwnd ends it; a null result ends it
  // too.
  while ((other = GetNextDlgGroupItem(parent, other, FALSE)) && other != hwnd) {
    if (IsRadio(Type(other))) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

// The check state changes before the parent gets BN_CLICKED, so a handler that asks for
// BM_GETCHECK sees the new value. Types that are not automatic only notify and leave the check to
// the parent.
void Click(HWND hwnd, Button& b) {
  switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX:
      SendMessageA(hwnd, BM_SETCHECK, b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Steps 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
      SendMessageA(hwnd, BM_SETCHECK, (b.check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      CheckInGroup(hwnd);
      break;
    default:
      break;
  }
  winplat::ui::NotifyCommand(hwnd, BN_CLICKED);
}

std::string Text(HWND hwnd) {
  winplat::ui::WindowPtr w = winplat::ui::Peek(hwnd);
  return w ? w->text : std::string();
}

void DrawLabel(HDC dc, HWND hwnd, const std::string& text, RECT r, UINT format) {
  if (IsWindowEnabled(hwnd)) {
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), -1, &r, format);
  } else {
    winplat::ui::DrawDisabledText(dc, text, r, format);
  }
}

void PaintPush(HDC dc, HWND hwnd, const Button& b, RECT r) {
  const bool focused = GetFocus() == hwnd;
  // A default button, or a push button while it has the focus, gets a one-pixel black frame; the
  // face is then drawn inside it.
  if (Type(hwnd) == BS_DEFPUSHBUTTON || (focused && IsPush(Type(hwnd)))) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (b.pushed ? DFCS_PUSHED : 0));
  RECT content = r;
  // Only the content moves with the press; the focus rectangle further down is taken from r and
  // stays in place.
  if (b.pushed) OffsetRect(&content, 1, 1);
  if ((Style(hwnd) & BS_ICON) && b.icon) {
    ICONINFO info{};
    // Used as the size when the icon's own cannot be read.
    int w = 32;
    int h = 32;
    if (GetIconInfo(b.icon, &info)) {
      BITMAP bm{};
      GetObjectA(info.hbmColor, sizeof bm, &bm);
      w = bm.bmWidth;
      h = bm.bmHeight;
      // GetIconInfo hands out new bitmaps that the caller owns; without these deletions every
      // paint would leak two.
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    const int x = content.left + (content.right - content.left - w) / 2;
    const int y = content.top + (content.bottom - content.top - h) / 2;
    if (IsWindowEnabled(hwnd)) {
      DrawIconEx(dc, x, y, b.icon, w, h, 0, nullptr, DI_NORMAL);
    } else {
      winplat::ui::DrawDisabledIcon(dc, x, y, b.icon, w, h);
    }
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(dc, hwnd, Text(hwnd), content, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (focused) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

void PaintBox(HDC dc, HWND hwnd, const Button& b, RECT r) {
  const bool radio = IsRadio(Type(hwnd));
  const bool left_text = (Style(hwnd) & BS_LEFTTEXT) != 0;
  // Centres the box vertically: in a client area 20 high the top is (20 - 13) / 2 = 3 and the
  // bottom 16. The right and bottom edges are set below, once the side is known.
  RECT box{r.left, r.top + (r.bottom - r.top - kBoxSize) / 2, r.left + kBoxSize, 0};
  if (left_text) box.left = r.right - kBoxSize;
  box.right = box.left + kBoxSize;
  box.bottom = box.top + kBoxSize;
  UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (b.check == BST_CHECKED) state |= DFCS_CHECKED;
  // The indeterminate mark needs both flags: the three-state kind of box, shown as checked.
  if (b.check == BST_INDETERMINATE) state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (b.pushed || !IsWindowEnabled(hwnd)) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  RECT text = r;
  if (left_text) {
    text.right = box.left - 4;
  } else {
    text.left = box.right + 4;
  }
  const std::string label = Text(hwnd);
  DrawLabel(dc, hwnd, label, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (GetFocus() == hwnd && !label.empty()) {
    // DT_CALCRECT changes the rectangle it is given, so a copy is measured. With text.left 17 and
    // a label 40 by 16 in a height of 20, the focus rectangle runs from 16 to 58 across and from 1
    // to 19 down, one pixel outside the label.
    RECT measured = text;
    DrawTextA(dc, label.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    const int h = measured.bottom - measured.top;
    RECT f{text.left - 1, text.top + (text.bottom - text.top - h) / 2 - 1, measured.right + 1, 0};
    f.bottom = f.top + h + 2;
    DrawFocusRect(dc, &f);
  }
}

void PaintGroup(HDC dc, HWND hwnd, RECT r, HBRUSH background) {
  const std::string label = Text(hwnd);
  const SIZE s = winplat::ui::TextSize(reinterpret_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)), label);
  RECT frame = r;
  // Lowers the top edge to the middle of the label's height, so that the line runs into the label
  // at half height.
  frame.top += s.cy / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (label.empty()) return;
  // The patch wipes out the etched line behind the label, so it must be filled after DrawEdge. For
  // a label 40 wide at r.left 0 it spans 8 to 52 and the text starts at 10, leaving two pixels
  // free on each side.
  RECT text{r.left + 8, r.top, r.left + 8 + s.cx + 4, r.top + s.cy};
  FillRect(dc, &text, background);
  OffsetRect(&text, 2, 0);
  DrawLabel(dc, hwnd, label, text, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

void Paint(HWND hwnd, Button& b, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  const DWORD type = Type(hwnd);
  // The font must be selected before any painting, since PaintGroup measures its label with the
  // font current in dc; the old one goes back at the end.
  const HGDIOBJ old_font = SelectObject(dc, winplat::ui::FontOf(b));
  const HBRUSH background = winplat::ui::ParentBrush(hwnd, dc, IsPush(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  if (type == BS_GROUPBOX) {
    // A group box does not fill its whole client area, which would paint over the controls
    // standing inside it.
    PaintGroup(dc, hwnd, r, background);
  } else {
    FillRect(dc, &r, background);
    if (IsCheck(type) || IsRadio(type)) {
      PaintBox(dc, hwnd, b, r);
    } else if (type != BS_OWNERDRAW) {
      PaintPush(dc, hwnd, b, r);
    }
  }
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                      (b.pushed ? ODS_SELECTED : 0u) | (GetFocus() == hwnd ? ODS_FOCUS : 0u) |
                          (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED),
                      hwnd, dc, r, 0};
    // di lives on the stack; that is enough because SendMessageA returns only after the parent has
    // handled the message.
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  }
  SelectObject(dc, old_font);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Button* b = ControlOf<Button>(hwnd);
  if (!b) return 0;
  LRESULT result = 0;
  if (winplat::ui::FontMessage(hwnd, *b, message, wparam, lparam, &result)) return result;
  const DWORD type = Type(hwnd);
  switch (message) {
    case WM_CREATE:
      if (Style(hwnd) & BS_ICON) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // A window name such as "#101" names an icon resource by number; with any other name the
        // icon stays null until BM_SETIMAGE supplies one.
        if (cs->lpszName && cs->lpszName[0] == '#') b->icon = LoadIconA(cs->hInstance, cs->lpszName);
      }
      return 0;
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // Lets the mouse reach the windows beneath, so controls inside the frame can be clicked.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case BM_GETCHECK:
      return b->check;
    case BM_SETCHECK:
      // Setting the value it already has does nothing, neither a repaint nor a change of tab stop.
      if ((IsCheck(type) || IsRadio(type)) && b->check != wparam) {
        b->check = static_cast<UINT>(wparam) & 3;
        if (IsRadio(type)) {
          const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
          // The tab stop follows the check, so that the Tab key enters a radio group at its
          // checked button.
          SetWindowLongA(hwnd, GWL_STYLE, b->check ? (style | static_cast<LONG>(WS_TABSTOP)) : (style & ~static_cast<LONG>(WS_TABSTOP)));
        }
        Redraw(hwnd);
      }
      return 0;
    case BM_GETSTATE:
      return b->check | (b->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      b->pushed = wparam != 0;
      Redraw(hwnd);
      return 0;
    case BM_SETSTYLE: {
      const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
      // Only the type bits are replaced; the other style bits in wparam are ignored.
      SetWindowLongA(hwnd, GWL_STYLE, (style & ~static_cast<LONG>(BS_TYPEMASK)) | static_cast<LONG>(wparam & BS_TYPEMASK));
      if (lparam) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Click(hwnd, *b);
      return 0;
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(wparam == IMAGE_ICON ? static_cast<HANDLE>(b->icon) : static_cast<HANDLE>(b->bitmap));
    case BM_SETIMAGE: {
      HANDLE old;
      if (wparam == IMAGE_ICON) {
        old = b->icon;
        b->icon = reinterpret_cast<HICON>(lparam);
      } else {
        old = b->bitmap;
        b->bitmap = reinterpret_cast<HBITMAP>(lparam);
      }
      Redraw(hwnd);
      // The previous handle goes back to the sender, which may still have to destroy it.
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      if (message == WM_LBUTTONDBLCLK && (IsRadio(type) || (Style(hwnd) & kNotify))) {
        winplat::ui::NotifyCommand(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      SetFocus(hwnd);
      // With the capture held, moves and the release arrive here even when the pointer has left
      // the button.
      SetCapture(hwnd);
      b->tracking = true;
      b->pushed = true;
      Redraw(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking) {
        RECT r;
        GetClientRect(hwnd, &r);
        // The coordinates are signed: with the mouse captured, a pointer left of or above the
        // button gives negative values.
        const bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        if (inside != b->pushed) {
          b->pushed = inside;
          Redraw(hwnd);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b->tracking) return 0;
      const bool inside = b->pushed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler then finds no
      // press to cancel.
      b->tracking = false;
      b->pushed = false;
      ReleaseCapture();
      Redraw(hwnd);
      // Click comes last because the parent's handler can do anything, even destroy this window; b
      // is not touched afterwards.
      if (inside) Click(hwnd, *b);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture taken away in the middle of a press cancels it without a click.
      if (b->tracking) {
        b->tracking = false;
        b->pushed = false;
        Redraw(hwnd);
      }
      return 0;
    case WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; the test for pushed ignores the repeats.
      if (wparam == static_cast<WPARAM>(VK_SPACE) && !b->pushed) {
        b->pushed = true;
        Redraw(hwnd);
      }
      return 0;
    case WM_KEYUP:
      if (wparam == static_cast<WPARAM>(VK_SPACE) && b->pushed) {
        b->pushed = false;
        Redraw(hwnd);
        Click(hwnd, *b);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Losing the focus cancels a press made with the space bar, so the later key release does
      // not click. A mouse press is left to WM_CAPTURECHANGED.
      if (message == WM_KILLFOCUS && b->pushed && !b->tracking) b->pushed = false;
      Redraw(hwnd);
      if (Style(hwnd) & kNotify) winplat::ui::NotifyCommand(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT:
      // The default procedure stores the text first, so that the repaint shows the new label.
      DefWindowProcA(hwnd, message, wparam, lparam);
      Redraw(hwnd);
      return TRUE;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *b, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterButtonClass() {
  // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all. The redraw styles repaint the whole
  // button on a change of size, which centred content needs.
  RegisterSystemClass(WC_BUTTONA, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ButtonProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace winplat::ui
