/*
 * Converts between variants and a pair of type name and text, for the six variant types a property
 * may hold. kTypes decides which types are accepted and supplies the names for output, while
 * PropertyValueText and ParsePropertyValue each branch on the types themselves. A new type
 * therefore has to be added in all three places.
 */
#include "platform/des/property_values.h"

#include <charconv>

#include "platform/win/registry_encoding.h"

namespace winplat::des {

namespace {

struct TypeName {
  VARTYPE vt;
  const char* name;
};

constexpr TypeName kTypes[] = {
    {VT_I4, "long"}, {VT_UI4, "unsigned"}, {VT_R4, "float"}, {VT_R8, "double"}, {VT_BOOL, "bool"}, {VT_BSTR, "text"},
};

// The overload follows T, so a float 0.1 prints as "0.1" and not as the longer digits of its
// double value.
template <typename T>
std::string NumberText(T value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, *out);
  // The whole text must be consumed: "12" is read, while "12x", " 12", "+12" and the empty text
  // fail, as does a number out of range for T.
  return ec == std::errc() && end == last && first != last;
}

}  // namespace

bool IsPropertyType(VARTYPE vt) {
  for (const TypeName& t : kTypes) {
    if (t.vt == vt) return true;
  }
  return false;
}

bool Utf8Of(std::u16string_view text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Steps over the low half of a valid pair, such as D83D DE00, which would otherwise be taken
      // for a lone surrogate on the next pass.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
  }
  *out = reg::Utf8FromUtf16(text);
  return true;
}

// Both outputs stay unwritten on failure, which lets a caller preset fallback texts.
bool PropertyValueText(const VARIANT& value, const char** type, std::string* text) {
  switch (value.vt) {
    case VT_I4: *text = NumberText(value.lVal); break;
    case VT_UI4: *text = NumberText(value.ulVal); break;
    case VT_R4: *text = NumberText(value.fltVal); break;
    case VT_R8: *text = NumberText(value.dblVal); break;
    case VT_BOOL: *text = value.boolVal ? "true" : "false"; break;
    case VT_BSTR:
      if (!Utf8Of(BstrView(value.bstrVal), text)) return false;
      break;
    default: return false;
  }
  for (const TypeName& t : kTypes) {
    if (t.vt == value.vt) *type = t.name;
  }
  return true;
}

bool ParsePropertyValue(std::string_view type, std::string_view text, VARIANT* out) {
  // Built in a local and handed over by plain assignment, so *out is not cleared first and takes
  // ownership of any BSTR.
  VARIANT v;
  VariantInit(&v);
  bool read = false;
  if (type == "long") {
    v.vt = VT_I4;
    read = ParseNumber(text, &v.lVal);
  } else if (type == "unsigned") {
    v.vt = VT_UI4;
    read = ParseNumber(text, &v.ulVal);
  } else if (type == "float") {
    v.vt = VT_R4;
    read = ParseNumber(text, &v.fltVal);
  } else if (type == "double") {
    v.vt = VT_R8;
    read = ParseNumber(text, &v.dblVal);
  } else if (type == "bool") {
    v.vt = VT_BOOL;
    read = text == "true" || text == "false";
    v.boolVal = text == "true" ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (type == "text") {
    if (!reg::IsValidUtf8(text)) return false;
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromText(reg::Utf16FromUtf8(text));
    read = v.bstrVal != nullptr;
  }
  // Also catches an unknown type name, which leaves read false. Nothing needs freeing here, as a
  // failed read never holds a BSTR.
  if (!read) return false;
  *out = v;
  return true;
}

}  // namespace winplat::des
