// The editing services' module: the timeline, the property setter, the media detector and the
// stand-ins of the outside classes that timelines name, each created by class id through the
// registry once the module is registered (DllRegisterServer).
#pragma once

#include <span>

#include "platform/com/server.h"

namespace winplat::des {

// A class of the module.
struct DesClass {
  const CLSID* clsid;
  const char* name;  // the name its registration gives it
  bool stand_in;     // an outside class the module stands in for
  HRESULT (*create)(ComServer& server, IUnknown* outer, REFIID iid, void** out);
};

std::span<const DesClass> DesClasses();

// Writes or removes the registration of one class of the module, so that a test can take an
// outside class away and see how its callers fare without it. E_INVALIDARG for a class the
// module does not have.
HRESULT UpdateClassRegistry(REFCLSID clsid, BOOL register_class);

// The module's server, for the objects it makes on its own (the XTL reader's timelines).
ComServer& DesServer();

}  // namespace winplat::des
