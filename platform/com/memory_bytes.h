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

// A new stream over the bytes, positioned at their start.
HRESULT OpenMemoryStream(std::shared_ptr<SharedBytes> bytes, IStream** out);

}  // namespace winplat
