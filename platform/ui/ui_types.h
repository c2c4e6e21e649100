// Window-layer types shared by the window manager, the controls and the software GDI.
//
// Handles are opaque pointer-sized values. Window handles and GDI object handles are ids in
// per-process tables with a generation count, so a handle whose object is gone is refused and
// never names a later object.
#pragma once

#include <cstdint>

#include "platform/win/modules.h"
#include "platform/win/win_types.h"

struct HDC__;
struct HGDIOBJ__;
struct HICON__;
struct HMENU__;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HICON = HICON__*;
using HCURSOR = HICON;
using HMENU = HMENU__*;

using COLORREF = DWORD;  // 0x00BBGGRR

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

