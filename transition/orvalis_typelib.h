// The transition module's type library: the transition's dual interface with its base, the
// two classes, and the library's identity. Dispatch serves the interface from these tables.
#pragma once

#include "platform/com/typelib.h"

extern const winplat::InterfaceInfo kIDXEffectInfo;
extern const winplat::InterfaceInfo kIDXTOrvalisInfo;
extern const winplat::TypeLibrary kOrvalisLibrary;
