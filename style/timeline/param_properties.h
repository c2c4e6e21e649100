// The timed properties of one timeline node, collected one parameter after the other and
// handed to the node as one property setter. A parameter begins with its static value (time
// 0, jump); further values follow at times counted in 100-ns units from the node's start,
// each jumping there or interpolated from the value before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/des/property_setter.h"
#include "platform/des/timeline.h"

namespace destl {

class ParamProperties {
 public:
  // Keeps a reference to the node and makes the property setter; when no setter can be made,
  // every later call does nothing.
  explicit ParamProperties(IAMTimelineObj* target);
  virtual ~ParamProperties();
  ParamProperties(const ParamProperties&) = delete;
  ParamProperties& operator=(const ParamProperties&) = delete;

  // Hand the current parameter to the setter and begin the next one. They answer 0 whatever
  // the setter said.
  int BeginText(std::u16string_view name, const OLECHAR* text);
  int BeginLong(std::u16string_view name, LONG value);
  int BeginFloat(std::u16string_view name, float value);
  int BeginDouble(std::u16string_view name, double value);

  // A further value of the current parameter; any non-zero interpolate interpolates. Texts
  // are copied up to their first zero.
  void AddTextKey(REFERENCE_TIME time, const OLECHAR* text, BYTE interpolate);
  void AddLongKey(REFERENCE_TIME time, LONG value, BYTE interpolate);
  void AddFloatKey(REFERENCE_TIME time, float value, BYTE interpolate);
  void AddDoubleKey(REFERENCE_TIME time, double value, BYTE interpolate);

  // Hands the current parameter over and gives the node the setter. Nothing when no
  // parameter was begun since the last commit, so a second commit changes nothing.
  void Commit();

 private:
  // Frees the values handed over; the next values start at index 0 again.
  HRESULT Flush();
  // The next value record, the array doubling when full.
  DEXTER_VALUE* Append(VARTYPE type, REFERENCE_TIME time, BYTE interpolate);
  void Begin(std::u16string_view name);

  winplat::ComPtr<IAMTimelineObj> target_;
  winplat::ComPtr<IPropertySetter> setter_;
  std::u16string name_;
  ULONG count_ = 0;
  std::vector<DEXTER_VALUE> values_;
};

}  // namespace destl
