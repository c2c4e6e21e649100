// The XTL reader: the XML text of xtl_format.h back into a timeline, for checking saved
// timelines with the validator.
//
// The reader takes what the writer writes and nothing else: every attribute the writer always
// writes must be there, and an element, attribute or text of any other kind is refused. It
// builds the model as the text gives it, without the checks of the timeline's own methods,
// so that the validator can report what is wrong with a timeline: priorities come from the
// file (the children of a node are put in their order), clips and transitions are kept in
// time order.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/des/timeline.h"

namespace winplat::des {

// Nodes may nest this deep below the timeline element.
constexpr int kXtlMaxDepth = 64;

// A new timeline of this library in *out; false, with *problem giving the line and the reason,
// for text that is not such XTL (malformed XML, unknown names, values that do not read,
// children a node cannot hold, nesting beyond kXtlMaxDepth).
bool ReadXtl(std::string_view text, ComPtr<IAMTimeline>* out, std::string* problem);

}  // namespace winplat::des
