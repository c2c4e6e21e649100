// Dialog templates as typed tables: the dialog's style, size in dialog units, caption and font
// followed by its items, each with its class (a standard control, a common control or a
// class that a module registers), text, style bits, id and rectangle in dialog units.
//
// The records start with the fields that callers read on the platform (style, extended
// style, item count, x, y, cx, cy), so a locked template's size is read the usual way. A
// static with SS_ICON or SS_BITMAP names its picture in its text ("#5": resource 5).
#pragma once

#include "platform/ui/ui_types.h"

constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
  LPCSTR windowClass;
  LPCSTR title;
};

struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;  // number of items
  short x;
  short y;
  short cx;
  short cy;
  LPCSTR windowClass;  // null: the dialog class
  LPCSTR title;
  WORD pointsize;      // with DS_SETFONT
  LPCSTR typeface;     // with DS_SETFONT
  const DLGITEMTEMPLATE* items;
};

using LPCDLGTEMPLATEA = const DLGTEMPLATE*;
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// The size in bytes a template's resource entry gives (the template and its items).
constexpr DWORD DialogTemplateSize(const DLGTEMPLATE& t) {
  return static_cast<DWORD>(sizeof(DLGTEMPLATE) + t.cdit * sizeof(DLGITEMTEMPLATE));
}
