// Module versions: the version block a module carries as its RT_VERSION resource number 1, and
// the calls by which a host reads it from the module's file.
//
// A block is a tree of nodes. Each node is: its length in bytes with its children (16 bits),
// the length of its value (16 bits: characters with the terminator for a text, bytes
// otherwise), its type (16 bits: 1 a text, 0 bytes), its key in UTF-16 with a terminator,
// zero bytes up to a multiple of 4, its value, zero bytes up to a multiple of 4, then its
// children one after the other. The root, "VS_VERSION_INFO", holds the fixed information
// (VS_FIXEDFILEINFO); its children are "StringFileInfo", which holds one table of named texts
// per language and code page (keyed "040904B0" for language 0x0409 and code page 0x04B0), and
// "VarFileInfo", whose "Translation" lists the (language, code page) pairs as 16-bit pairs.
//
// All lengths are little-endian; blocks are read with every length checked against the node
// that holds it, so a malformed block answers "not found", never an overrun.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/resources.h"

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VOS__WINDOWS32 = 0x00000004;
constexpr DWORD VFT_DLL = 0x00000002;
constexpr WORD VS_VERSION_INFO = 1;

// The fixed part of a version: numbers as two 32-bit halves, major.minor in the high half and
// build.revision in the low half.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The size of the version block of the module file `path` (loaded for the look, and freed
// again); *handle is set to 0. 0 with the loader's error when the file is no module, or
// ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND when it carries no version.
DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
// Copies the version block into data. FALSE with ERROR_INSUFFICIENT_BUFFER when size is
// smaller than the block, or with the errors above.
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
// Finds a value of a block by its path: "\" the fixed information, "\VarFileInfo\Translation",
// "\StringFileInfo\040904B0\ProductName" (keys compare without case). *value points into the
// block; *length is the value's length (characters with the terminator for a text, bytes
// otherwise). FALSE when the path names nothing or the block is malformed.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR path, LPVOID* value, UINT* length);

namespace winplat {

// A module's version, as its version block states it.
struct VersionDescription {
  VS_FIXEDFILEINFO fixed;
  WORD language;
  WORD code_page;
  // The named texts of the one table, in order; an empty text is kept as an entry.
  std::vector<std::pair<std::u16string, std::u16string>> texts;
};

// The version block of the description, for a module's RT_VERSION resource.
std::vector<BYTE> BuildVersionBlock(const VersionDescription& description);

}  // namespace winplat
