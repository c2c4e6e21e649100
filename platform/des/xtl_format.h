// The timeline's XML text (XTL): its names and its number forms, shared by the writer and the
// reader.
//
//   <timeline framerate>
//     <group type framerate previewmode buffering priority clsid userid>
//       <mediatype major subtype format fixedsize temporal samplesize>
//         <videoinfo source target bitrate biterrorrate frametime width height planes bitcount
//                    compression imagesize xpels ypels clrused clrimportant/>
//       | <waveformat tag channels rate avgbytes blockalign bits/>
//       | <format data/>                 any other block, as hexadecimal bytes
//       </mediatype>
//       <composition priority clsid userid> ... </composition>
//       <track priority clsid userid>
//         <clip start stop mstart mstop src clsid userid> <effect .../> </clip>
//         <effect start stop priority clsid userid/>
//         <transition start stop clsid userid swapinputs cutsonly cutpoint/>
//       </track>
//     </group>
//   </timeline>
//
// A node's properties come first among its children, then its media type (groups), its layers
// or sources, its effects and its transitions:
//
//   <param name dispid type value> <at time value type/> <linear time value type/> </param>
//
// "at" is a value that takes effect at its time, "linear" one reached by interpolation; the
// param's own value is its first value, at time 0, when that is a jump. A key names its type
// only when it differs from the param's. Attributes come in the order listed; clsid, userid,
// dispid and cutpoint only when set.
//
// Times are reference times written exactly as seconds with seven decimals ("-1.2500000");
// frame rates are the shortest decimal text that reads back to the same double; everything is
// written without regard to the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/des/timeline.h"

namespace winplat::des {

// The element of a node of the kind ("clip" for a source).
const char* XtlElementName(TIMELINE_MAJOR_TYPE kind);

std::string XtlTime(std::int64_t reference_time);
// Also accepts fewer than seven decimals, or none; false for anything else or out of range.
bool ParseXtlTime(std::string_view text, std::int64_t* out);

std::string XtlNumber(double value);
std::string XtlNumber(std::int64_t value);
// The whole text must be the number.
bool ParseXtlNumber(std::string_view text, double* out);
bool ParseXtlNumber(std::string_view text, std::int64_t* out);

}  // namespace winplat::des
