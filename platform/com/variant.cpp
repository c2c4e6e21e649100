/*
 * Owns, copies and converts VARIANT values. VariantChangeType reads a reference through
 * Dereferenced, then either copies the value, when it already has the asked type, or hands it to
 * Convert. Numeric targets go through one double from NumberOf, which is then rounded or
 * range-checked as the target needs; texts come from ToText and interfaces from ToInterface. The
 * result is built in a local VARIANT and stored only at the end, so that the source may also be
 * the destination.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/dispatch.h"

namespace {

bool IsKnownByValue(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return true;
    default:
      return false;
  }
}

bool IsKnown(VARTYPE vt) {
  if (vt & VT_BYREF) {
    const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
    return base == VT_UI1 || base == VT_I4 || base == VT_UI4;
  }
  return IsKnownByValue(vt);
}

// The value a reference points at, as a value of its own.
VARIANT Dereferenced(const VARIANT& v) {
  VARIANT out;
  VariantInit(&out);
  switch (v.vt & ~VT_BYREF) {
    case VT_UI1:
      // A byte is widened because VT_UI1 is not a type known by value: a reference to 200 becomes
      // a VT_UI4 of 200, which Convert can handle.
      out.vt = VT_UI4;
      out.ulVal = *v.pbVal;
      break;
    case VT_I4:
      out.vt = VT_I4;
      out.lVal = *v.plVal;
      break;
    case VT_UI4:
      out.vt = VT_UI4;
      out.ulVal = *v.pulVal;
      break;
  }
  return out;
}

// Only text is lowered, and only A to Z, so word must already be lower case ASCII.
bool EqualsNoCase(std::u16string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

// A number written in the C locale, with surrounding spaces.
HRESULT ParseNumber(BSTR text, double* out) {
  std::u16string_view view = winplat::BstrView(text);
  while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
  if (EqualsNoCase(view, "true")) {
    *out = -1;
    return S_OK;
  }
  if (EqualsNoCase(view, "false")) {
    *out = 0;
    return S_OK;
  }
  std::string narrow;
  for (char16_t c : view) {
    // Without this test the narrowing below would turn U+0131 into '1', its low byte being 0x31.
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    narrow.push_back(static_cast<char>(c));
  }
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
  if (first != last && *first == '+') ++first;
  if (first == last) return DISP_E_TYPEMISMATCH;
  const auto [end, ec] = std::from_chars(first, last, *out);
  if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // The parse must reach last, or "12abc" would be read as 12.
  if (ec != std::errc() || end != last) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Any number-like value as a double.
HRESULT NumberOf(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_I4:
      *out = v.lVal;
      return S_OK;
    case VT_UI4:
      *out = v.ulVal;
      return S_OK;
    case VT_R4:
      *out = v.fltVal;
      return S_OK;
    case VT_R8:
      *out = v.dblVal;
      return S_OK;
    case VT_BOOL:
      *out = v.boolVal ? -1 : 0;
      return S_OK;
    case VT_BSTR:
      return ParseNumber(v.bstrVal, out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Rounds first and checks the range after, so the limits apply to the rounded value: for VT_I4,
// 2147483647.4 gives 2147483647, while 2147483647.5 rounds to 2147483648 and overflows. For
// VT_UI4, -0.5 rounds to zero and is accepted. NaN needs its own test because it compares false
// with both limits.
HRESULT ToInteger(double x, double lo, double hi, double* out) {
  if (std::isnan(x)) return DISP_E_OVERFLOW;
  const double r = std::nearbyint(x);  // the default rounding mode rounds half to even
  if (r < lo || r > hi) return DISP_E_OVERFLOW;
  *out = r;
  return S_OK;
}

// digits counts significant digits: 7 for a float and 15 for a double keep binary noise out of the
// text, so the double 0.1 + 0.2 comes out as 0.3. The exponent form gets a capital E, as in 1E+20.
BSTR TextOf(double x, int digits) {
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, digits);
  std::u16string text;
  for (const char* p = buf; p != result.ptr; ++p) text.push_back(static_cast<char16_t>(*p == 'e' ? 'E' : *p));
  return winplat::BstrFromText(text);
}

BSTR TextOfInteger(long long x) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, x);
  std::u16string text(buf, result.ptr);
  return winplat::BstrFromText(text);
}

HRESULT ToText(const VARIANT& v, USHORT flags, BSTR* out) {
  switch (v.vt) {
    case VT_EMPTY:
      *out = SysAllocStringLen(nullptr, 0);
      break;
    case VT_I4:
      *out = TextOfInteger(v.lVal);
      break;
    case VT_UI4:
      *out = TextOfInteger(v.ulVal);
      break;
    case VT_R4:
      *out = TextOf(v.fltVal, 7);
      break;
    case VT_R8:
      *out = TextOf(v.dblVal, 15);
      break;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL)
        *out = winplat::BstrFromText(v.boolVal ? u"True" : u"False");
      else
        *out = winplat::BstrFromText(v.boolVal ? u"-1" : u"0");
      break;
    case VT_BSTR:
      *out = winplat::BstrFromText(winplat::BstrView(v.bstrVal));
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  return *out ? S_OK : E_OUTOFMEMORY;
}

// A null pointer stays null and only its type changes. Otherwise QueryInterface supplies the
// pointer together with a reference, which out then owns and VariantClear later releases.
HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  out->vt = vt;
  IUnknown* object = v.vt == VT_UNKNOWN ? v.punkVal : v.pdispVal;
  if (!object) {
    out->punkVal = nullptr;
    return S_OK;
  }
  void* p = nullptr;
  if (FAILED(object->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p))) return DISP_E_TYPEMISMATCH;
  if (vt == VT_UNKNOWN)
    out->punkVal = static_cast<IUnknown*>(p);
  else
    out->pdispVal = static_cast<IDispatch*>(p);
  return S_OK;
}

HRESULT Convert(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT* out) {
  // Null has no number, text or interface to give, so it converts only to itself or to VT_EMPTY.
  if (v.vt == VT_NULL && vt != VT_NULL && vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
  out->vt = vt;
  double x = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
      return S_OK;
    case VT_I4:
      if (FAILED(hr = NumberOf(v, &x)) || FAILED(hr = ToInteger(x, -2147483648.0, 2147483647.0, &x))) return hr;
      out->lVal = static_cast<LONG>(x);
      return S_OK;
    case VT_UI4:
      if (FAILED(hr = NumberOf(v, &x)) || FAILED(hr = ToInteger(x, 0.0, 4294967295.0, &x))) return hr;
      out->ulVal = static_cast<ULONG>(x);
      return S_OK;
    case VT_R4:
      if (FAILED(hr = NumberOf(v, &x))) return hr;
      // Infinity and NaN pass, as a float can hold them; only a finite value beyond the largest
      // float is refused.
      if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(x);
      return S_OK;
    case VT_R8:
      if (FAILED(hr = NumberOf(v, &x))) return hr;
      out->dblVal = x;
      return S_OK;
    case VT_BOOL:
      if (FAILED(hr = NumberOf(v, &x))) return hr;
      out->boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VT_BSTR:
      return ToText(v, flags, &out->bstrVal);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ToInterface(v, vt, out);
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

// Overwrites without freeing, so a VARIANT that owns a text or an interface must go through
// VariantClear instead.
void VariantInit(VARIANT* v) {
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!IsKnown(v->vt)) return DISP_E_BADVARTYPE;
  // A reference type still carries its VT_BYREF bit here, so it matches no case and only the
  // VARIANT itself is reset.
  switch (v->vt) {
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    case VT_DISPATCH:
      if (v->pdispVal) v->pdispVal->Release();
      break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnown(src->vt)) return DISP_E_BADVARTYPE;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  // The text is duplicated before dest is cleared, so running out of memory leaves dest intact.
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = winplat::BstrFromText(winplat::BstrView(src->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  }
  if (const HRESULT hr = VariantClear(dest); FAILED(hr)) {
    if (copy.vt == VT_BSTR) SysFreeString(copy.bstrVal);
    return hr;
  }
  if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) copy.punkVal->AddRef();
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnown(src->vt) || !IsKnownByValue(vt)) return DISP_E_BADVARTYPE;
  // value borrows the text or interface of src without a reference of its own, so it must not be
  // cleared.
  const VARIANT value = (src->vt & VT_BYREF) ? Dereferenced(*src) : *src;
  VARIANT result;
  VariantInit(&result);
  if (value.vt == vt) {
    if (const HRESULT hr = VariantCopy(&result, &value); FAILED(hr)) return hr;
  } else if (const HRESULT hr = Convert(value, flags, vt, &result); FAILED(hr)) {
    return hr;
  }
  // dest may be src: the result was made before dest is cleared.
  if (const HRESULT hr = VariantClear(dest); FAILED(hr)) {
    // result already owns its text or reference, which would leak if dest cannot be cleared.
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}
