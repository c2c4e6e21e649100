// The registrar: runs a module's registry script to write its registration, or to take back
// what the script wrote.
//
// A script is a list of root blocks, each a tree of keys:
//
//   HKCR
//   {
//     Sample.Thing.1 = s 'Sample Thing'
//     {
//       CLSID = s '{5A3E1D20-7C41-4B8E-9A61-0D52E4173C90}'
//     }
//     NoRemove CLSID
//     {
//       ForceRemove {5A3E1D20-7C41-4B8E-9A61-0D52E4173C90} = s 'Sample Thing'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Both'
//         }
//       }
//     }
//   }
//
// Roots are HKCR, HKCU and HKLM (or their full names). A key is its name, optionally its
// default value ("= s 'text'" or "= d 'number'") and optionally a block of subkeys and
// values; "val name = type 'data'" sets a named value. Names and data are bare words or
// quoted with ' (a doubled '' stands for one quote). Types: s (REG_SZ), d (REG_DWORD, decimal
// or 0x hexadecimal). Words compare without case.
//
// Registration creates every key and sets every value; a ForceRemove key is first deleted
// with everything below it; a Delete key is deleted with everything below it and not made.
// Unregistration takes back what the script wrote, bottom-up: a ForceRemove key goes with
// everything below it; other keys lose the values the script names (a NoRemove key keeps its
// default value) and, once they hold no subkeys and no values, are deleted, unless marked
// NoRemove. Keys and values the script does not name are left alone, and a Delete key is
// not touched. What is missing is passed over.
//
// %NAME% in a name or in data is replaced by the value given for NAME (%% is one %). The
// replaced text is taken as it is: it is never read as script.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/com/com_types.h"
#include "platform/win/registry.h"

namespace winplat {

struct ScriptReplacement {
  std::string_view name;  // without the % signs, compared without case
  std::string value;      // code page 1252 text
};

// The script is UTF-8 text whose names and data code page 1252 can show. A malformed script
// (or one naming an unknown replacement) changes nothing and answers DISP_E_EXCEPTION with
// *problem saying which line and why; a failing registry call answers its error as a
// result. Registration stops at its first failure; unregistration goes on and answers the
// first one.
HRESULT RunRegistryScript(std::string_view script, bool register_entries,
                          std::span<const ScriptReplacement> replacements, std::string* problem = nullptr);

// A number as registry key names write locales and versions: lower-case hexadecimal
// without leading zeros ("409", "1").
std::string RegistryHexName(DWORD value);

// Deletes a key with everything below it; ERROR_FILE_NOT_FOUND when it is missing.
LONG DeleteRegistryTree(HKEY parent, const std::string& name);
// Deletes a key that holds no subkeys and no values; ERROR_SUCCESS when it holds some or is
// missing.
LONG DeleteRegistryKeyIfEmpty(HKEY parent, const std::string& name);

}  // namespace winplat
