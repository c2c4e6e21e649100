// Painting: what waits to be repainted, WM_PAINT and WM_ERASEBKGND, and the device contexts
// of windows.
//
// Each top-level window has one 32-bit surface of its window's size. A window's device
// context draws into its top-level window's surface at the window's client origin, clipped to
// what of its client area its parents leave visible, less its children when it has
// WS_CLIPCHILDREN and less the siblings in front of it when it has WS_CLIPSIBLINGS; the DC of
// BeginPaint is further clipped to the area that waited to be repainted.
//
// Invalidating a window without WS_CLIPCHILDREN invalidates its children under the area too,
// since its painting covers them.
#pragma once

#include "platform/ui/messages.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still has to be erased (WM_ERASEBKGND answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Sends WM_NCPAINT when the frame waits to be drawn and WM_ERASEBKGND when the background
// waits to be erased, and validates the window.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC of the client area (null window: the whole screen, drawing into nothing visible).
HDC GetDC(HWND hwnd);
// A DC of the whole window, frame included.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// rect null: the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The bounding box of what waits to be repainted; FALSE when nothing does.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window waits to be repainted.
BOOL UpdateWindow(HWND hwnd);

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Regions are not supported: region must be null.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// Moves the pixels of the client area (or of scroll, clipped to clip) by (dx, dy); with
// SW_INVALIDATE the uncovered part waits to be repainted (erased with SW_ERASE), and with
// SW_SCROLLCHILDREN the children move along. update_region must be null; update receives the
// uncovered part's bounding box. Answers SIMPLEREGION, NULLREGION, or ERROR.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update, UINT flags);
