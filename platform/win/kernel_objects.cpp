#include "platform/win/kernel_objects.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win/error.h"

namespace {

struct Slot {
  std::shared_ptr<winplat::KernelObject> object;
  std::uint32_t generation = 1;
};

// A slot whose generation would reach this value is retired instead of reused, so that no
// handle value ever comes back and no handle equals INVALID_HANDLE_VALUE.
constexpr std::uint32_t kLastGeneration = 0xFFFFFFFEu;
constexpr std::size_t kMaxSlots = 0x7FFFFFFF;

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
};

Table& TheTable() {
  static Table* table = new Table;  // lives until the process ends: handles outlive statics
  return *table;
}

HANDLE Encode(std::uint32_t index, std::uint32_t generation) {
  return reinterpret_cast<HANDLE>((std::uint64_t(generation) << 32) | (std::uint64_t(index) + 1));
}

// The slot a handle names, or null when the handle is stale or malformed.
Slot* Decode(Table& t, HANDLE h) {
  const auto v = reinterpret_cast<std::uint64_t>(h);
  const auto low = static_cast<std::uint32_t>(v);
  const auto generation = static_cast<std::uint32_t>(v >> 32);
  if (low == 0 || low > t.slots.size()) return nullptr;
  Slot& s = t.slots[low - 1];
  if (!s.object || s.generation != generation) return nullptr;
  return &s;
}

}  // namespace

namespace winplat {

HANDLE KernelInsert(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    t.slots.emplace_back();
    index = static_cast<std::uint32_t>(t.slots.size() - 1);
  }
  Slot& s = t.slots[index];
  s.object = std::move(object);
  return Encode(index, s.generation);
}

std::shared_ptr<KernelObject> KernelLookup(HANDLE handle, KernelType type) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  Slot* s = Decode(t, handle);
  if (!s || s->object->type != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return s->object;
}

BOOL KernelClose(HANDLE handle, KernelType type) {
  std::shared_ptr<KernelObject> dropped;  // released outside the table's lock
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  Slot* s = Decode(t, handle);
  if (!s || s->object->type != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dropped = std::move(s->object);
  s->object.reset();
  const auto index = static_cast<std::uint32_t>(s - t.slots.data());
  if (s->generation < kLastGeneration) {
    ++s->generation;
    t.free.push_back(index);
  }
  return TRUE;
}

}  // namespace winplat

BOOL CloseHandle(HANDLE handle) {
  return winplat::KernelClose(handle, winplat::KernelType::kMutex) ||
         winplat::KernelClose(handle, winplat::KernelType::kEvent);
}
