// GUIDs as text: the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_types.h"

// Writes the braced upper-case form with its terminator (39 characters) into cch characters;
// the count written, terminator included, or 0 when it does not fit.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cch);
// The braced form in task memory (CoTaskMemFree).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// A class from its braced form, or from a ProgID registered under HKEY_CLASSES_ROOT. Null text
// gives CLSID_NULL. A text that is neither: CO_E_CLASSSTRING, *clsid := CLSID_NULL.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// An interface id from its braced form only: E_INVALIDARG for anything else.
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// HKEY_CLASSES_ROOT\<progid>\CLSID; CO_E_CLASSSTRING when the ProgID names no class.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);

namespace winplat {

// The braced upper-case form.
std::string GuidText(REFGUID guid);
// Parses the braced form (hex digits of either case); false for anything else.
bool ParseGuid(std::string_view text, GUID* out);
bool ParseGuid(std::u16string_view text, GUID* out);

}  // namespace winplat
