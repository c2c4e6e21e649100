// The registry's file format, UTF-8 text in the registration-file style:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Example]
//   @="default value"
//   "Text"="C:\\Program Files\\x"        REG_SZ; backslash and quote are escaped
//   "Count"=dword:0000002a                REG_DWORD
//   "Bytes"=hex:01,02,ff                  REG_BINARY; long lists continue after ",\"
//   "Other"=hex(7):61,00,62,00,00         any other type by number; text types as UTF-8
//
// Every key has its section (so empty keys are kept); a root has one only when it holds
// values. Lines starting with ';' are comments. A text with control characters is written as
// hex(1) so that every value stays on its own lines.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/registry_tree.h"

namespace winplat::reg {

// Files and imported texts beyond this size are refused, and no write makes a file larger.
constexpr size_t kMaxFileBytes = 64u << 20;

struct ParseProblem {
  size_t line = 0;
  std::string what;
};

// Reads a whole text into the tree, adding to what it holds. A text of nothing but white
// space is an empty registry. On malformed text returns false with the line and the reason;
// the tree is then partly filled and should be dropped.
bool ParseText(std::string_view text, Tree* tree, ParseProblem* problem);

// The whole tree, header included.
std::string FormatTree(const Tree& tree);
// One key and everything below it, header included; path is the key's full name
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Example").
std::string FormatKey(const Key& key, const std::string& path);

}  // namespace winplat::reg
