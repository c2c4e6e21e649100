/*
 * Implements the platform's mutexes and events with a std::mutex and a condition variable in each
 * object. The std::mutex only guards the object's fields during a call; owning a platform mutex
 * means being recorded in owner and count. A second record, the per-thread list from
 * ThreadMutexes, lets a thread's end abandon what it still holds, so taking and fully releasing a
 * mutex must update both. WaitForSingleObject tries the handle as an event first, then as a mutex.
 */
#include "platform/win/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/error.h"

namespace {

constexpr std::uint32_t kMaxRecursion = 0x7FFFFFFF;

struct MutexObject : winplat::KernelObject {
  MutexObject() : KernelObject(winplat::KernelType::kMutex) {}
  std::mutex lock;
  std::condition_variable freed;
  std::thread::id owner;  // default id: nobody
  std::uint32_t count = 0;
  bool abandoned = false;
};

// The mutexes a thread owns. When the thread ends, each one it still holds becomes
// abandoned: free again, and the next owner hears of it through WAIT_ABANDONED.
struct OwnedMutexes {
  // The shared pointers keep an owned mutex alive even if its handle is closed, so the destructor
  // can still lock it.
  std::vector<std::shared_ptr<MutexObject>> held;
  ~OwnedMutexes() {
    const auto me = std::this_thread::get_id();
    for (auto& m : held) {
      std::lock_guard<std::mutex> g(m->lock);
      if (m->owner != me) continue;
      m->owner = std::thread::id();
      m->count = 0;
      m->abandoned = true;
      m->freed.notify_one();
    }
  }
};

OwnedMutexes& ThreadMutexes() {
  // Built on a thread's first use and destroyed when that thread ends, which is what triggers the
  // abandoning.
  thread_local OwnedMutexes owned;
  return owned;
}

std::shared_ptr<MutexObject> LookupMutex(HANDLE handle) {
  // The static cast relies on the lookup being limited to kMutex, the type MutexObject registers
  // itself with.
  return std::static_pointer_cast<MutexObject>(winplat::KernelLookup(handle, winplat::KernelType::kMutex));
}

struct EventObject : winplat::KernelObject {
  explicit EventObject(bool manual, bool set)
      : KernelObject(winplat::KernelType::kEvent), manual_reset(manual), signalled(set) {}
  std::mutex lock;
  std::condition_variable changed;
  const bool manual_reset;
  bool signalled;
};

std::shared_ptr<EventObject> LookupEvent(HANDLE handle) {
  return std::static_pointer_cast<EventObject>(winplat::KernelLookup(handle, winplat::KernelType::kEvent));
}

DWORD WaitForEvent(EventObject& e, DWORD milliseconds) {
  std::unique_lock<std::mutex> lk(e.lock);
  auto is_set = [&] { return e.signalled; };
  // INFINITE needs its own branch: as a plain number of milliseconds it would run out after about
  // 49 days. Both waits test the flag before sleeping, so a timeout of 0 just polls.
  if (milliseconds == INFINITE) {
    e.changed.wait(lk, is_set);
  } else if (!e.changed.wait_for(lk, std::chrono::milliseconds(milliseconds), is_set)) {
    return WAIT_TIMEOUT;
  }
  // The reset happens under the lock that saw the flag set, so no second waiter can pass on the
  // same signal.
  if (!e.manual_reset) e.signalled = false;
  return WAIT_OBJECT_0;
}

}  // namespace

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initial_owner, LPCSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto m = std::make_shared<MutexObject>();
  // Ownership is set before the handle exists, so no other thread can take the mutex first and no
  // lock is needed.
  if (initial_owner) {
    m->owner = std::this_thread::get_id();
    m->count = 1;
    ThreadMutexes().held.push_back(m);
  }
  HANDLE h = winplat::KernelInsert(m);
  // Without a handle the mutex can never be released, so its list entry is taken back.
  if (!h && initial_owner) {
    auto& held = ThreadMutexes().held;
    held.erase(std::find(held.begin(), held.end(), m));
  }
  return h;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (auto e = LookupEvent(handle)) return WaitForEvent(*e, milliseconds);
  auto m = LookupMutex(handle);
  if (!m) return WAIT_FAILED;
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lk(m->lock);
  // The owner must not reach the wait below: count is not 0, so it would be waiting for itself.
  // Returning here also keeps a mutex in the list once, however deep the recursion.
  if (m->owner == me) {
    if (m->count >= kMaxRecursion) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return WAIT_FAILED;
    }
    ++m->count;
    return WAIT_OBJECT_0;
  }
  auto is_free = [&] { return m->count == 0; };
  if (milliseconds == INFINITE) {
    m->freed.wait(lk, is_free);
  } else if (!m->freed.wait_for(lk, std::chrono::milliseconds(milliseconds), is_free)) {
    return WAIT_TIMEOUT;
  }
  m->owner = me;
  m->count = 1;
  const bool was_abandoned = m->abandoned;
  // Clearing the flag makes the abandonment known to one new owner only; later ones get
  // WAIT_OBJECT_0.
  m->abandoned = false;
  lk.unlock();
  ThreadMutexes().held.push_back(std::move(m));
  return was_abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
  auto m = LookupMutex(handle);
  if (!m) return FALSE;
  {
    std::lock_guard<std::mutex> g(m->lock);
    if (m->owner != std::this_thread::get_id()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    // Only the last level frees the mutex: a count of 2 drops to 1 and the thread remains the
    // owner. One waiter is woken, since only one can take it.
    if (--m->count > 0) return TRUE;
    m->owner = std::thread::id();
    m->freed.notify_one();
  }
  auto& held = ThreadMutexes().held;
  auto it = std::find(held.begin(), held.end(), m);
  if (it != held.end()) held.erase(it);
  return TRUE;
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return winplat::KernelInsert(std::make_shared<EventObject>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE handle) {
  auto e = LookupEvent(handle);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> g(e->lock);
  // Signals are not counted: setting an auto-reset event twice before anyone waits lets one waiter
  // through. With nobody waiting the flag stays for the next wait.
  e->signalled = true;
  if (e->manual_reset)
    e->changed.notify_all();
  else
    e->changed.notify_one();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto e = LookupEvent(handle);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> g(e->lock);
  // A waiter already notified but not yet holding the lock finds the flag cleared and goes on
  // waiting.
  e->signalled = false;
  return TRUE;
}
