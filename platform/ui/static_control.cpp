// Statics: text labels, icons and bitmaps (named by the text "#n" of their template item),
// rectangles, frames and etched lines. Mouse input passes through them unless SS_NOTIFY.
#include <algorithm>

#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/resources.h"

namespace {

using winplat::ui::ControlOf;

struct Static : winplat::ui::ControlBase {
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
DWORD Type(HWND hwnd) { return Style(hwnd) & SS_TYPEMASK; }

// Size of the bitmap if there is one, else of the icon; with neither, bm stays zeroed and the
// answer is 0 by 0.
SIZE PictureSize(HICON icon, HBITMAP bitmap) {
  BITMAP bm{};
  if (bitmap) {
    GetObjectA(bitmap, sizeof bm, &bm);
  } else if (icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return SIZE{0, 0};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    // GetIconInfo hands out new copies of both bitmaps, which the caller must delete; otherwise
    // each measuring would leak two.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// A picture static takes its picture's size, unless it centres the picture in its own size.
void FitToPicture(HWND hwnd, const Static& s) {
  if (Style(hwnd) & SS_CENTERIMAGE) return;
  const SIZE size = PictureSize(s.icon, s.bitmap);
  // A width of 0 means there is no picture, so text statics and pictures that failed to load keep
  // the size they were given.
  if (size.cx > 0) SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND hwnd, Static& s, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  const HGDIOBJ old_font = SelectObject(dc, winplat::ui::FontOf(s));
  const DWORD type = Type(hwnd);
  switch (type) {
    case SS_ICON:
    case SS_BITMAP: {
      FillRect(dc, &r, winplat::ui::ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
      const SIZE size = PictureSize(s.icon, s.bitmap);
      // Client rectangles start at 0, so right and bottom are the width and height. A picture 32
      // wide in a static 100 wide starts at (100 - 32) / 2 = 34; one larger than the static gets a
      // negative start and is cut evenly on both sides.
      const int x = (Style(hwnd) & SS_CENTERIMAGE) ? (r.right - size.cx) / 2 : 0;
      const int y = (Style(hwnd) & SS_CENTERIMAGE) ? (r.bottom - size.cy) / 2 : 0;
      if (type == SS_ICON && s.icon) {
        DrawIconEx(dc, x, y, s.icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
      } else if (s.bitmap) {
        HDC mem = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(mem, s.bitmap);
        BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
        // The bitmap is taken out of the memory DC before the DC goes, since a bitmap can be
        // selected into only one DC at a time and the next paint selects it again.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      break;
    }
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      FillRect(dc, &r, GetSysColorBrush(type == SS_BLACKRECT ? COLOR_WINDOWFRAME
                                        : type == SS_GRAYRECT ? COLOR_3DSHADOW
                                                              : COLOR_WINDOW));
      break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
      FrameRect(dc, &r, GetSysColorBrush(type == SS_BLACKFRAME ? COLOR_WINDOWFRAME
                                         : type == SS_GRAYFRAME ? COLOR_3DSHADOW
                                                                : COLOR_WINDOW));
      break;
    case SS_ETCHEDHORZ:
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      break;
    case SS_ETCHEDVERT:
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      break;
    case SS_ETCHEDFRAME:
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      break;
    default: {
      FillRect(dc, &r, winplat::ui::ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
      UINT format = DT_EXPANDTABS;
      // Left, centred and right text wraps at word breaks; the simple and no-wrap types stay on
      // one line.
      if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      if (type == SS_LEFT) format |= DT_LEFT | DT_WORDBREAK;
      if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_LEFT | DT_SINGLELINE;
      if (Style(hwnd) & SS_NOPREFIX) format |= DT_NOPREFIX;
      // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred text gives up
      // wrapping, whatever its type.
      if (Style(hwnd) & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
      winplat::ui::WindowPtr w = winplat::ui::Peek(hwnd);
      if (IsWindowEnabled(hwnd)) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, w->text.c_str(), -1, &r, format);
      } else {
        winplat::ui::DrawDisabledText(dc, w->text, r, format);
      }
      break;
    }
  }
  // The DC belongs to the caller and gets its former font back.
  SelectObject(dc, old_font);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Until a Static is attached to the window, messages are answered with 0 and do not reach the
  // default procedure.
  Static* s = ControlOf<Static>(hwnd);
  if (!s) return 0;
  LRESULT result = 0;
  // Font messages are tried first; when one is handled, its result is final and the switch is
  // skipped.
  if (winplat::ui::FontMessage(hwnd, *s, message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      // The window's text doubles as the resource name. An empty one loads nothing, and the
      // picture can be set later by message.
      const bool named = cs->lpszName && cs->lpszName[0];
      if (Type(hwnd) == SS_ICON && named) s->icon = LoadIconA(cs->hInstance, cs->lpszName);
      if (Type(hwnd) == SS_BITMAP && named) s->bitmap = LoadBitmapA(cs->hInstance, cs->lpszName);
      FitToPicture(hwnd, *s);
      return 0;
    }
    case WM_NCDESTROY:
      // A bitmap the static loaded from its name is its own; set pictures stay the caller's.
      if (s->bitmap && Type(hwnd) == SS_BITMAP && !winplat::ui::Peek(hwnd)->text.empty()) DeleteObject(s->bitmap);
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_NCHITTEST:
      // HTTRANSPARENT sends the hit test on to the window beneath, so a label does not block
      // clicks on what lies under it. With SS_NOTIFY the static takes them itself, which the click
      // cases below depend on.
      return (Style(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE old;
      // The two messages differ in layout: STM_SETICON has the icon in wParam, while STM_SETIMAGE
      // has the kind in wParam and the handle in lParam. Every kind but IMAGE_BITMAP goes to the
      // icon slot.
      if (message == STM_SETIMAGE && wparam == IMAGE_BITMAP) {
        old = s->bitmap;
        s->bitmap = reinterpret_cast<HBITMAP>(lparam);
      } else {
        old = s->icon;
        s->icon = reinterpret_cast<HICON>(message == STM_SETICON ? wparam : static_cast<WPARAM>(lparam));
      }
      // The static is resized before it is invalidated, so the repaint covers the new size.
      FitToPicture(hwnd, *s);
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
      // The previous handle goes back to the sender, who can then free it; it is not deleted here.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s->icon);
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(wparam == IMAGE_BITMAP ? static_cast<HANDLE>(s->bitmap) : static_cast<HANDLE>(s->icon));
    case WM_LBUTTONDOWN:
      if (Style(hwnd) & SS_NOTIFY) winplat::ui::NotifyCommand(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Style(hwnd) & SS_NOTIFY) winplat::ui::NotifyCommand(hwnd, STN_DBLCLK);
      return 0;
    case WM_SETTEXT:
      // The default procedure stores the text first, because Paint reads it from the window.
      DefWindowProcA(hwnd, message, wparam, lparam);
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
      return TRUE;
    default:
      // Everything else, painting included, goes to the shared control code, which gets Paint as a
      // callback bound to this window and its state.
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *s, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterStaticClass() {
  RegisterSystemClass(WC_STATICA, CS_DBLCLKS, StaticProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace winplat::ui
