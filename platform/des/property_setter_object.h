// The property setter object: named properties, each a list of values at times.
#pragma once

#include <string>
#include <vector>

#include "platform/com/server.h"
#include "platform/des/journal.h"
#include "platform/des/property_setter.h"

namespace winplat::des {

// A value the setter owns.
struct PropertyValue {
  PropertyValue() { VariantInit(&v); }
  PropertyValue(const PropertyValue& other) = delete;
  PropertyValue(PropertyValue&& other) noexcept : v(other.v), rt(other.rt), interp(other.interp) {
    VariantInit(&other.v);
  }
  PropertyValue& operator=(const PropertyValue&) = delete;
  ~PropertyValue() { VariantClear(&v); }

  VARIANT v;
  REFERENCE_TIME rt = 0;
  DWORD interp = DEXTERF_JUMP;
};

struct Property {
  std::u16string name;
  DISPID dispid = 0;
  std::vector<PropertyValue> values;
};

class PropertySetter final : public IPropertySetter, public ObjectRoot, public Journaled {
 public:
  explicit PropertySetter(ComServer& server);

  // ---- the model ----
  const LONG gen_id;
  std::vector<Property> properties;  // in the order added

  std::string JournalName() const override;

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // ---- IPropertySetter ----
  HRESULT LoadXML(IUnknown* xml) override;
  HRESULT PrintXML(char* text, int size, int* printed, int indent) override;
  HRESULT CloneProps(IPropertySetter** clone, REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT AddProp(DEXTER_PARAM param, DEXTER_VALUE* values) override;
  HRESULT GetProps(LONG* count, DEXTER_PARAM** params, DEXTER_VALUE** values) override;
  HRESULT FreeProps(LONG count, DEXTER_PARAM* params, DEXTER_VALUE* values) override;
  HRESULT ClearProps() override;
  HRESULT SaveToBlob(LONG* size, BYTE** blob) override;
  HRESULT LoadFromBlob(LONG size, BYTE* blob) override;
  HRESULT SetProps(IUnknown* target, REFERENCE_TIME now) override;

  // A property from the caller's records, checked and copied (the checks of AddProp).
  static HRESULT MakeProperty(const DEXTER_PARAM& param, const DEXTER_VALUE* values, Property* out);
  // Adds or replaces by name.
  void Put(Property property);

 private:
  ~PropertySetter() override = default;
  HRESULT NotBuilt(const char* method) const;
};

// A copy of the properties of any property setter: read directly from one of this library,
// through GetProps from another.
HRESULT PropertiesOf(IPropertySetter* setter, std::vector<Property>* out);

}  // namespace winplat::des
