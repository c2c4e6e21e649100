/*
 * Stores named lists of timed variant values and passes them over a COM interface as flat arrays
 * of records. Incoming records go through MakeProperty, which checks and deep-copies them, and
 * then through Put into the shared `properties` vector, which GetProps, PrintXML and PropertiesOf
 * read. Arrays handed out by GetProps belong to the caller, who returns them through FreeProps
 * with the same count, since that walk relies on the same layout. The interface methods that have
 * no implementation here all end in NotBuilt.
 */
#include "platform/des/property_setter_object.h"

#include <algorithm>
#include <cstring>

#include "platform/com/task_memory.h"
#include "platform/des/property_values.h"
#include "platform/des/xtl_write.h"

namespace winplat::des {

namespace {

// The property as the journal shows it: its name and its values with their times.
std::string PropertyText(const DEXTER_PARAM& param, const DEXTER_VALUE* values) {
  // Works on the caller's raw records, before any check, so null values or a count below 1 give
  // the name alone. Two values add, for example, " [double 0.5 @0 jump; double 1 @10000000
  // interpolate]".
  std::string text = JournalText(param.Name);
  if (!values || param.nValues < 1) return text;
  for (LONG i = 0; i < param.nValues; ++i) {
    const char* type = "?";
    std::string value = "?";
    // On failure neither output is written, so a value of an unsupported type, or text with a lone
    // surrogate, shows as "? ?".
    PropertyValueText(values[i].v, &type, &value);
    text += (i ? "; " : " [") + std::string(type) + ' ' + value + " @" + std::to_string(values[i].rt) +
            (values[i].dwInterp == DEXTERF_INTERPOLATE ? " interpolate" : " jump");
  }
  return text + ']';
}

}  // namespace

PropertySetter::PropertySetter(ComServer& server) : ObjectRoot(server), gen_id(NextObjectNumber()) {}

std::string PropertySetter::JournalName() const { return "setter#" + std::to_string(gen_id); }

HRESULT PropertySetter::NotBuilt(const char* method) const {
  return Call(method, [] { return E_NOTIMPL; });
}

HRESULT PropertySetter::QueryInterface(REFIID iid, void** out) {
  return QueryInterfaceFrom({{&IID_IPropertySetter, static_cast<IPropertySetter*>(this)}}, iid, out);
}

HRESULT PropertySetter::MakeProperty(const DEXTER_PARAM& param, const DEXTER_VALUE* values, Property* out) {
  // The count is checked before the resize below, where a negative number cast to size_t would
  // become a huge size.
  if (SysStringLen(param.Name) == 0 || param.nValues < 1) return E_INVALIDARG;
  if (!values) return E_POINTER;
  // Everything is built in a local, so a failure at any value leaves *out untouched and the copies
  // made so far are released by their destructors.
  Property property;
  property.name = BstrView(param.Name);
  property.dispid = param.dispID;
  property.values.resize(static_cast<size_t>(param.nValues));
  for (LONG i = 0; i < param.nValues; ++i) {
    const DEXTER_VALUE& in = values[i];
    if (!IsPropertyType(in.v.vt)) return DISP_E_BADVARTYPE;
    if (in.dwInterp != DEXTERF_JUMP && in.dwInterp != DEXTERF_INTERPOLATE) return E_INVALIDARG;
    PropertyValue& value = property.values[static_cast<size_t>(i)];
    // VariantCopy clears its destination first, which works because resize has already run
    // VariantInit on each element. Text gets its own BSTR, so the caller keeps ownership of its
    // records.
    const HRESULT hr = VariantCopy(&value.v, &in.v);
    if (FAILED(hr)) return hr;
    value.rt = in.rt;
    value.interp = in.dwInterp;
  }
  *out = std::move(property);
  return S_OK;
}

void PropertySetter::Put(Property property) {
  // Names are compared exactly, including case. A replaced property keeps its position in the
  // vector and loses all its former values; lists are not merged.
  const auto same = std::find_if(properties.begin(), properties.end(),
                                 [&](const Property& p) { return p.name == property.name; });
  if (same != properties.end())
    *same = std::move(property);
  else
    properties.push_back(std::move(property));
}

HRESULT PropertySetter::AddProp(DEXTER_PARAM param, DEXTER_VALUE* values) {
  return Call(
      "IPropertySetter::AddProp",
      [&]() -> HRESULT {
        Property property;
        const HRESULT hr = MakeProperty(param, values, &property);
        // Stored only once every value has been accepted and copied, so a rejected call leaves the
        // existing properties as they were.
        if (SUCCEEDED(hr)) Put(std::move(property));
        return hr;
      },
      [&] { return PropertyText(param, values); });
}

HRESULT PropertySetter::GetProps(LONG* count, DEXTER_PARAM** params, DEXTER_VALUE** values) {
  // Cleared ahead of the argument check, so a caller that passes one null pointer still finds the
  // other array pointer null.
  if (params) *params = nullptr;
  if (values) *values = nullptr;
  return Call("IPropertySetter::GetProps", [&]() -> HRESULT {
    if (!count || !params || !values) return E_POINTER;
    *count = 0;
    // The values of all properties share one array, in property order, and nValues tells where
    // each run ends. Properties with 2 and 3 values give 5 records, the second property starting
    // at index 2.
    size_t total = 0;
    for (const Property& p : properties) total += p.values.size();
    // No properties is a success with a zero count and null arrays, which FreeProps accepts back.
    if (properties.empty()) return S_OK;
    auto* out_params = static_cast<DEXTER_PARAM*>(CoTaskMemAlloc(properties.size() * sizeof(DEXTER_PARAM)));
    auto* out_values = static_cast<DEXTER_VALUE*>(CoTaskMemAlloc(total * sizeof(DEXTER_VALUE)));
    if (!out_params || !out_values) {
      // Either allocation may be the one that failed; CoTaskMemFree ignores null.
      CoTaskMemFree(out_params);
      CoTaskMemFree(out_values);
      return E_OUTOFMEMORY;
    }
    DEXTER_VALUE* next = out_values;
    for (size_t i = 0; i < properties.size(); ++i) {
      const Property& p = properties[i];
      out_params[i] = {BstrFromText(p.name), p.dispid, static_cast<LONG>(p.values.size())};
      for (const PropertyValue& v : p.values) {
        // The task memory is uninitialised, and VariantCopy would otherwise try to clear whatever
        // bytes it found there.
        VariantInit(&next->v);
        VariantCopy(&next->v, &v.v);
        next->rt = v.rt;
        next->dwInterp = v.interp;
        ++next;
      }
    }
    *count = static_cast<LONG>(properties.size());
    *params = out_params;
    *values = out_values;
    return S_OK;
  });
}

HRESULT PropertySetter::FreeProps(LONG count, DEXTER_PARAM* params, DEXTER_VALUE* values) {
  return Call(
      "IPropertySetter::FreeProps",
      [&]() -> HRESULT {
        if (count > 0 && (!params || !values)) return E_POINTER;
        // Mirrors the cursor of GetProps: it moves on by nValues for each property, so the params
        // array must still hold the counts it was returned with.
        DEXTER_VALUE* next = values;
        for (LONG i = 0; i < count; ++i) {
          SysFreeString(params[i].Name);
          for (LONG j = 0; j < params[i].nValues; ++j) VariantClear(&(next++)->v);
        }
        // The arrays go last, because the loop reads the names, counts and variants out of them.
        CoTaskMemFree(params);
        CoTaskMemFree(values);
        return S_OK;
      },
      count);
}

HRESULT PropertySetter::ClearProps() {
  return Call("IPropertySetter::ClearProps", [&] {
    properties.clear();
    return S_OK;
  });
}

HRESULT PropertiesOf(IPropertySetter* setter, std::vector<Property>* out) {
  // A null setter therefore yields an empty list and success. On failure the list may be partly
  // filled, so use it only when the result is a success.
  out->clear();
  if (!setter) return S_OK;
  if (const auto* own = dynamic_cast<const PropertySetter*>(setter)) {
    for (const Property& p : own->properties) {
      // The setter's own values seen as the records a caller hands over, and copied as such.
      std::vector<DEXTER_VALUE> records;
      // Shallow records: any BSTR in them still belongs to p.values, so they must not be cleared.
      // MakeProperty makes the real copies.
      for (const PropertyValue& v : p.values) records.push_back({v.v, v.rt, v.interp});
      BSTR name = BstrFromText(p.name);
      Property copy;
      const HRESULT hr =
          PropertySetter::MakeProperty({name, p.dispid, static_cast<LONG>(records.size())}, records.data(), &copy);
      // MakeProperty copies the name into a string of its own, so this BSTR is freed whether or
      // not it succeeded.
      SysFreeString(name);
      if (FAILED(hr)) return hr;
      out->push_back(std::move(copy));
    }
    return S_OK;
  }
  LONG count = 0;
  DEXTER_PARAM* params = nullptr;
  DEXTER_VALUE* values = nullptr;
  HRESULT hr = setter->GetProps(&count, &params, &values);
  if (FAILED(hr)) return hr;
  const DEXTER_VALUE* next = values;
  for (LONG i = 0; i < count && SUCCEEDED(hr); ++i) {
    Property property;
    hr = PropertySetter::MakeProperty(params[i], next, &property);
    // Steps over this property's run in the shared value array to reach the first value of the
    // next one.
    next += params[i].nValues;
    out->push_back(std::move(property));
  }
  // Runs after a failed conversion too, since the arrays are ours once GetProps succeeds. Its own
  // result is dropped so that hr still reports the conversion.
  setter->FreeProps(count, params, values);
  return hr;
}

HRESULT PropertySetter::PrintXML(char* text, int size, int* printed, int indent) {
  return Call(
      "IPropertySetter::PrintXML",
      [&]() -> HRESULT {
        if (!text || !printed) return E_POINTER;
        std::string xml;
        if (!WriteXtlParams(properties, std::max(indent, 0), &xml, nullptr)) return E_INVALIDARG;
        // The buffer must also take the terminating null: 10 bytes of XML need a size of at least
        // 11. Negative sizes are caught before the cast, and a buffer that is too small is left
        // unwritten, as is *printed.
        if (size < 0 || xml.size() >= static_cast<size_t>(size)) return E_OUTOFMEMORY;
        // The extra byte copies the terminator; the length reported in *printed leaves it out.
        std::memcpy(text, xml.c_str(), xml.size() + 1);
        *printed = static_cast<int>(xml.size());
        return S_OK;
      },
      size, indent);
}

HRESULT PropertySetter::LoadXML(IUnknown*) { return NotBuilt("IPropertySetter::LoadXML"); }
HRESULT PropertySetter::CloneProps(IPropertySetter**, REFERENCE_TIME, REFERENCE_TIME) {
  return NotBuilt("IPropertySetter::CloneProps");
}
HRESULT PropertySetter::SaveToBlob(LONG*, BYTE**) { return NotBuilt("IPropertySetter::SaveToBlob"); }
HRESULT PropertySetter::LoadFromBlob(LONG, BYTE*) { return NotBuilt("IPropertySetter::LoadFromBlob"); }
HRESULT PropertySetter::SetProps(IUnknown*, REFERENCE_TIME) { return NotBuilt("IPropertySetter::SetProps"); }

}  // namespace winplat::des
