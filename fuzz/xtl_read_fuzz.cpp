// The XTL reader over arbitrary bytes, with the validator and the coverage check over what it
// reads. Whatever reads and can be written again must read back to the same text: a
// difference is a finding too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_read.h"
#include "platform/des/xtl_write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace des = winplat::des;
  winplat::ComPtr<IAMTimeline> timeline;
  std::string problem, written, again;
  if (!des::ReadXtl(std::string_view(reinterpret_cast<const char*>(data), size), &timeline, &problem)) return 0;
  des::ValidateTimeline(timeline.Get());
  des::CoverageProblems(timeline.Get());
  if (!des::WriteXtl(timeline.Get(), &written, &problem)) return 0;
  winplat::ComPtr<IAMTimeline> reread;
  if (!des::ReadXtl(written, &reread, &problem) || !des::WriteXtl(reread.Get(), &again, &problem) || again != written)
    std::abort();
  return 0;
}
