// Class ids as the narrow texts that effect descriptions and the timeline carry.
#pragma once

#include "platform/com/com_types.h"

// The braced upper-case form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} in one buffer of the
// module that the next call overwrites.
const char* ClsidToString(REFCLSID clsid);
// A class from its braced form (or a ProgID the registry knows), read from at most the first
// 50 characters; the null GUID for a text that names no class.
GUID StringToGuid(const char* text);
