// The values a property setter holds, as the timeline's text shows them: each value type has
// a name and a locale-free text form that reads back to the same value.
//
//   VT_I4 "long", VT_UI4 "unsigned", VT_R4 "float", VT_R8 "double" (decimal, the shortest
//   text that reads back exactly), VT_BOOL "bool" ("true", "false"), VT_BSTR "text" (UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace winplat::des {

// Whether a property may hold values of the type.
bool IsPropertyType(VARTYPE vt);

// The type's name and the value's text; false for a type a property cannot hold, or for text
// that holds a lone surrogate (no UTF-8 can carry it).
bool PropertyValueText(const VARIANT& value, const char** type, std::string* text);
// The value of a type name and a text, into a cleared *out; false when either is not one of
// the forms above.
bool ParsePropertyValue(std::string_view type, std::string_view text, VARIANT* out);

// UTF-16 text as UTF-8; false for text with a lone surrogate.
bool Utf8Of(std::u16string_view text, std::string* out);

}  // namespace winplat::des
