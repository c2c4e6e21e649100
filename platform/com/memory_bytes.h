// Bytes in memory that several streams share: a memory stream and its clones, or the streams
// that a memory storage opens on one of its elements. Inside the component layer only.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/stream.h"

namespace winplat {

struct SharedBytes {
  std::mutex lock;
  std::vector<char> bytes;
};

// Fills the name of a Stat record for an element that has none: the empty text in task
// memory, unless flags hold STATFLAG_NONAME.
HRESULT SetUnnamed(STATSTG* stat, DWORD flags);

// A new stream over the bytes, positioned at their start.
HRESULT OpenMemoryStream(std::shared_ptr<SharedBytes> bytes, IStream** out);

}  // namespace winplat
