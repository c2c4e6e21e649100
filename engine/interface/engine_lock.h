// The engine lock that serialises the exported functions: a recursive mutex owned by a thread,
// made at the library's attach and closed at its detach, and the holds of it that the exports
// take.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Makes the lock (library attach) and closes it (detach).
void EngineLockCreate();
void EngineLockClose();

// The lock: null before attach and after detach.
HANDLE EngineMutex();

// How long Orv_ObtainFx waits for the engine lock before it refuses.
inline constexpr std::uint32_t kObtainWaitMs = 5000;

// One hold of the engine lock, given back when it ends unless it was handed on.
class EngineLockHold {
 public:
  // Waits without limit.
  EngineLockHold();
  // Waits at most the given time.
  explicit EngineLockHold(std::uint32_t milliseconds);
  ~EngineLockHold();
  EngineLockHold(const EngineLockHold&) = delete;
  EngineLockHold& operator=(const EngineLockHold&) = delete;

  // Whether the lock was obtained (and is still held by this hold).
  bool held() const { return held_; }
  // Gives the hold back now.
  void Release();
  // Hands the hold on: it outlasts this object, and its new keeper gives it back.
  void Keep() { held_ = false; }

 private:
  bool held_;
};
