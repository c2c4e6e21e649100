// Probes for classes outside the module: whether one can be created and what its dispatch
// interface knows. The objects made for a probe are released at once.
#pragma once

#include "platform/com/bstr.h"

// Whether an object of the class can be created (in any server context) with its IDispatch.
bool CanCreateObject(REFCLSID clsid);
// Whether the class can be created and the IDispatch of a second object of it knows the
// member name (in the system default locale). Frees name.
bool HasDispatchMember(REFCLSID clsid, BSTR name);
