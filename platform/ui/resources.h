// Module resources: dialog templates, strings, icons and bitmaps, found by type and name in
// the module that owns them.
//
// A module lists its resources in a table of its own (ResourceEntry) and registers it with a
// static winplat::ModuleResources object in one of its sources; the object registers the
// table for the module that holds it and withdraws it when the module is unloaded. Types and
// names are numbers (MAKEINTRESOURCEA) or strings; the string "#123" names number 123.
//
// What the data of each type is here:
// - RT_DIALOG: a DLGTEMPLATE (dialog_template.h) with its items; its size is the table's.
// - RT_STRING: one string per entry, named by its string id: code page 1252 text with its
//   terminating zero (LoadString reads them; they are not grouped in blocks of 16).
// - RT_GROUP_ICON: an icon as PNG bytes, at any size; LoadIcon and LoadImage resample it.
// - RT_BITMAP: a bitmap as PNG bytes.
// - any other type: bytes the module reads itself (LockResource).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ui/ui_types.h"

inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCEA(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCEA(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCEA(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCEA(6);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(10);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCEA(14);
inline const LPCSTR RT_VERSION = MAKEINTRESOURCEA(16);

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

// Null with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND. A null module is
// the program itself, which registers resources like any module.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// Copies string id into buffer (size characters with the terminator) and answers the count
// copied; 0 when the module has no such string.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDI_ERROR = IDI_HAND;
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline const LPCSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCEA(32516);
inline const LPCSTR IDI_INFORMATION = IDI_ASTERISK;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;

// An icon of the module at the system's icon size (32 x 32), shared: every call answers the
// same handle, which is never destroyed. A null module names the system's icons (IDI_*).
HICON LoadIconA(HINSTANCE module, LPCSTR name);
// IMAGE_ICON at cx x cy (0 and LR_DEFAULTSIZE: the system's size; 0 without it: the picture's
// own size) or IMAGE_BITMAP. With LR_SHARED the handle is shared as LoadIcon's; without it
// the caller destroys it (DestroyIcon, DeleteObject).
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// A new bitmap that the caller deletes.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);

namespace winplat {

struct ResourceEntry {
  LPCSTR type;
  LPCSTR name;
  const void* data;
  DWORD size;
};

// Registers the table for the module that holds this object, for the object's lifetime.
class ModuleResources {
 public:
  ModuleResources(const ResourceEntry* entries, std::size_t count);
  ~ModuleResources();
  ModuleResources(const ModuleResources&) = delete;
  ModuleResources& operator=(const ModuleResources&) = delete;

 private:
  HMODULE module_;
  const ResourceEntry* entries_;
};

}  // namespace winplat
