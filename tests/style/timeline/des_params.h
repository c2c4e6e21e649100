// Reading back what an effect parameter wrote: a node's properties as the timeline's XML text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/des/property_setter_object.h"
#include "platform/des/xtl_write.h"

// The node's properties as param elements, or "none" when it has no property setter.
inline std::string ParamsOf(IAMTimelineObj* node) {
  winplat::ComPtr<IPropertySetter> setter;
  if (node->GetPropertySetter(setter.Put()) != S_OK || !setter) return "none";
  std::vector<winplat::des::Property> properties;
  EXPECT_EQ(winplat::des::PropertiesOf(setter.Get(), &properties), S_OK);
  std::string text, problem;
  EXPECT_TRUE(winplat::des::WriteXtlParams(properties, 0, &text, &problem)) << problem;
  return text;
}
