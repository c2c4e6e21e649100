// Unnamed mutexes with the platform's semantics: recursive for the owning thread, timed
// waits, an abandoned state when the owner ends while holding it, and a release by any other
// thread refused; and unnamed events, set and reset by any thread, that waits watch for.
// CloseHandle (kernel_objects.h) closes both.
#pragma once

#include "platform/win/kernel_objects.h"
#include "platform/win/win_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};

// A new mutex, owned by the caller when initial_owner is set. Named mutexes are not
// supported: null with ERROR_NOT_SUPPORTED when a name is given.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, LPCSTR name);
// Waits up to milliseconds (INFINITE: no limit) for the mutex or the event. For a mutex:
// WAIT_OBJECT_0 when the caller now owns it (one more level when it owned it already);
// WAIT_ABANDONED when it owns it and the previous owner ended while holding it. For an event:
// WAIT_OBJECT_0 once it is set; an auto-reset event is reset again for the one waiter that
// sees it. WAIT_TIMEOUT; WAIT_FAILED with the last error set for a handle that is neither.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Gives up one level of ownership. FALSE with ERROR_NOT_OWNER when the calling thread does
// not own the mutex.
BOOL ReleaseMutex(HANDLE handle);

// A new event: a manual-reset one stays set until ResetEvent, an auto-reset one wakes one
// waiter and resets itself. Named events are not supported: null with ERROR_NOT_SUPPORTED.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manual_reset, BOOL initial_state, LPCSTR name);
// FALSE with ERROR_INVALID_HANDLE for a handle that is no event.
BOOL SetEvent(HANDLE handle);
BOOL ResetEvent(HANDLE handle);
