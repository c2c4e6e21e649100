// The process's one table of kernel objects. A handle names a slot and the slot's
// generation; closing a handle moves the generation on, so a stale handle is refused and
// never names a later object.
#pragma once

#include <memory>

#include "platform/win/win_types.h"

// Closes a mutex or event handle. Find handles close with FindClose only. FALSE with
// ERROR_INVALID_HANDLE for a handle that names nothing it may close.
BOOL CloseHandle(HANDLE handle);

namespace winplat {

enum class KernelType { kMutex, kEvent, kFind };

struct KernelObject {
  explicit KernelObject(KernelType t) : type(t) {}
  virtual ~KernelObject() = default;
  const KernelType type;
};

// A new handle for the object; null with ERROR_NOT_ENOUGH_MEMORY when the table is full.
HANDLE KernelInsert(std::shared_ptr<KernelObject> object);
// The object a handle names when it is of the given type; null with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> KernelLookup(HANDLE handle, KernelType type);
// Forgets the handle when it names an object of the given type; the object lives on while
// someone still holds it (a thread waiting on it). FALSE with ERROR_INVALID_HANDLE.
BOOL KernelClose(HANDLE handle, KernelType type);

}  // namespace winplat
