#include "style/timeline/param_properties.h"

#include <cstring>
#include <string>

#include "platform/com/runtime.h"

namespace destl {

namespace {

constexpr std::size_t kInitialValues = 260;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether a saved timeline can hold the character (a surrogate only as half of a pair).
bool IsHoldable(char16_t c) {
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  return c != 0xFFFE && c != 0xFFFF && !IsHighSurrogate(c) && !IsLowSurrogate(c);
}

// The text up to its first zero without the characters that a saved timeline cannot hold:
// control characters other than tab, line feed and carriage return, halves of surrogate pairs
// standing alone and the non-characters U+FFFE and U+FFFF. One of them would lose the whole
// timeline when it is saved. (The text effect's escapes have turned the control characters
// they name into escapes before its text gets here.)
std::u16string HoldableText(const OLECHAR* text) {
  std::u16string holdable;
  for (const OLECHAR* c = text; *c; ++c) {
    if (IsHighSurrogate(*c) && IsLowSurrogate(c[1])) {
      holdable.append(c, 2);
      ++c;
    } else if (IsHoldable(*c)) {
      holdable += *c;
    }
  }
  return holdable;
}

DEXTER_VALUE ZeroValue() {
  DEXTER_VALUE value;
  std::memset(&value, 0, sizeof value);
  return value;
}

}  // namespace

ParamProperties::ParamProperties(IAMTimelineObj* target) : target_(target), values_(kInitialValues, ZeroValue()) {
  if (FAILED(CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                              setter_.PutVoid())))
    setter_.Reset();
}

ParamProperties::~ParamProperties() {
  for (ULONG i = 0; i < count_; ++i) VariantClear(&values_[i].v);
}

HRESULT ParamProperties::Flush() {
  if (count_ == 0) return S_OK;
  DEXTER_PARAM param;
  param.Name = winplat::BstrFromText(name_);
  param.dispID = 0;
  param.nValues = static_cast<LONG>(count_);
  const HRESULT hr = setter_->AddProp(param, values_.data());
  SysFreeString(param.Name);
  for (ULONG i = 0; i < count_; ++i) VariantClear(&values_[i].v);
  count_ = 0;
  return hr;
}

DEXTER_VALUE* ParamProperties::Append(VARTYPE type, REFERENCE_TIME time, BYTE interpolate) {
  if (!setter_) return nullptr;
  if (count_ == values_.size()) values_.resize(values_.size() * 2, ZeroValue());
  DEXTER_VALUE* value = &values_[count_++];
  value->v.vt = type;
  value->rt = time;
  value->dwInterp = interpolate ? DEXTERF_INTERPOLATE : DEXTERF_JUMP;
  return value;
}

void ParamProperties::Begin(std::u16string_view name) {
  if (!setter_) return;
  Flush();
  name_ = name;
}

int ParamProperties::BeginText(std::u16string_view name, const OLECHAR* text) {
  Begin(name);
  AddTextKey(0, text, 0);
  return 0;
}

int ParamProperties::BeginLong(std::u16string_view name, LONG value) {
  Begin(name);
  AddLongKey(0, value, 0);
  return 0;
}

int ParamProperties::BeginFloat(std::u16string_view name, float value) {
  Begin(name);
  AddFloatKey(0, value, 0);
  return 0;
}

int ParamProperties::BeginDouble(std::u16string_view name, double value) {
  Begin(name);
  AddDoubleKey(0, value, 0);
  return 0;
}

void ParamProperties::AddTextKey(REFERENCE_TIME time, const OLECHAR* text, BYTE interpolate) {
  if (DEXTER_VALUE* value = Append(VT_BSTR, time, interpolate))
    value->v.bstrVal = text ? winplat::BstrFromText(HoldableText(text)) : nullptr;
}

void ParamProperties::AddLongKey(REFERENCE_TIME time, LONG value, BYTE interpolate) {
  if (DEXTER_VALUE* record = Append(VT_I4, time, interpolate)) record->v.lVal = value;
}

void ParamProperties::AddFloatKey(REFERENCE_TIME time, float value, BYTE interpolate) {
  if (DEXTER_VALUE* record = Append(VT_R4, time, interpolate)) record->v.fltVal = value;
}

void ParamProperties::AddDoubleKey(REFERENCE_TIME time, double value, BYTE interpolate) {
  if (DEXTER_VALUE* record = Append(VT_R8, time, interpolate)) record->v.dblVal = value;
}

void ParamProperties::Commit() {
  if (!setter_ || count_ == 0) return;
  Flush();
  if (target_) target_->SetPropertySetter(setter_.Get());
}

}  // namespace destl
