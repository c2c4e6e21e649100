// Mouse capture, the cursor, and the state of keys and buttons.
#pragma once

#include "platform/ui/messages.h"

// Mouse messages go to the capture window wherever the pointer is, until it is released.
// WM_CAPTURECHANGED tells the window that loses the capture.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Leave tracking: WM_MOUSELEAVE is posted once to the window when the pointer leaves its
// client area (onto another window or part, off every window, or when another window holds
// the capture), at once when the pointer is not there when asked. One window is tracked at a
// time. Only TME_LEAVE, with TME_CANCEL or TME_QUERY, is known; anything else is refused.
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
BOOL TrackMouseEvent(TRACKMOUSEEVENT* event);

// The system's cursors (LoadCursorA with a null module).
inline LPCSTR MakeCursorName(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
inline const LPCSTR IDC_ARROW = MakeCursorName(32512);
inline const LPCSTR IDC_IBEAM = MakeCursorName(32513);
inline const LPCSTR IDC_WAIT = MakeCursorName(32514);
inline const LPCSTR IDC_CROSS = MakeCursorName(32515);
inline const LPCSTR IDC_SIZENWSE = MakeCursorName(32642);
inline const LPCSTR IDC_SIZENESW = MakeCursorName(32643);
inline const LPCSTR IDC_SIZEWE = MakeCursorName(32644);
inline const LPCSTR IDC_SIZENS = MakeCursorName(32645);
inline const LPCSTR IDC_SIZEALL = MakeCursorName(32646);
inline const LPCSTR IDC_NO = MakeCursorName(32648);
inline const LPCSTR IDC_HAND = MakeCursorName(32649);

// A system cursor; null with ERROR_RESOURCE_NAME_NOT_FOUND for one that does not exist or
// for a module's own cursor resources, which no module here has.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Answers the cursor shown before; the real display shows the new one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* point);

// Bit 15: the key is down; bit 0: it is toggled. As of the input messages the thread has read.
short GetKeyState(int vk);
// The same state; this platform has no input that the thread has not been given.
short GetAsyncKeyState(int vk);
