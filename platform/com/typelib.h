// A module's type library, kept as typed tables in the module: the library's identity, its
// interfaces with their dispatch members, and its classes. Registration writes the
// library's keys under HKEY_CLASSES_ROOT\TypeLib and, for each dual interface, its key under
// HKEY_CLASSES_ROOT\Interface; the dispatch members serve IDispatch (dispatch.h).
#pragma once

#include <span>
#include <string>

#include "platform/com/variant.h"

namespace winplat {

struct DispatchMember;

// A method of an interface by the place of its entry in the interface's table of functions,
// counted with the three IUnknown operations at its start.
struct MethodSlot {
  const char* name;
  int slot;
};

struct InterfaceInfo {
  const IID* iid;
  const char* name;
  const char* description;
  bool dual;
  const InterfaceInfo* base;                // the interface it extends, when it is in the library
  std::span<const DispatchMember> members;  // its own members, after those of base
  // The methods of a custom (not dual) interface that the library declares, by their slots.
  std::span<const MethodSlot> methods = {};
};

struct CoclassInfo {
  const CLSID* clsid;
  const char* name;
  const char* description;
  const InterfaceInfo* default_interface;  // null when the class has none in the library
};

struct TypeLibrary {
  GUID libid;
  WORD major;
  WORD minor;
  LCID lcid;
  const char* name;
  const char* description;
  std::span<const InterfaceInfo* const> interfaces;
  std::span<const CoclassInfo> coclasses;
};

// Writes TypeLib\{libid}\<major>.<minor> (default: the description) with its FLAGS, HELPDIR
// and <lcid>\win64 (the module's path) keys, and Interface\{iid} (default: the name) with
// ProxyStubClsid, ProxyStubClsid32 and TypeLib (the libid, "Version" = the version) for each
// dual interface. module_path is the Windows path of the module that holds the library.
HRESULT RegisterTypeLibrary(const TypeLibrary& library, const std::string& module_path);
// Removes the version's key, the library's key once it is empty, and the Interface keys of
// the library's dual interfaces that still name this library; TypeLib and Interface
// themselves go when nothing is left in them.
HRESULT UnregisterTypeLibrary(const TypeLibrary& library);

}  // namespace winplat
