// The XTL writer: a timeline as the XML text of xtl_format.h.
#pragma once

#include <string>
#include <vector>

#include "platform/des/property_setter_object.h"
#include "platform/des/timeline.h"

namespace winplat::des {

class Timeline;

// False, with *problem saying where, when a text of the timeline cannot be written: UTF-16
// with a lone surrogate, a character XML cannot hold, or a property setter that gives no
// properties.
bool WriteXtl(const Timeline& timeline, std::string* out, std::string* problem);
// The same through the interface; false for a timeline of another library.
bool WriteXtl(IAMTimeline* timeline, std::string* out, std::string* problem);
// Properties as param elements, indented for the depth (levels of two spaces).
bool WriteXtlParams(const std::vector<Property>& properties, int depth, std::string* out, std::string* problem);

}  // namespace winplat::des
