// The process-wide progress of a construction and its cancel request.
//
// One record per process, shared by every style object: the construction writes its stage,
// the progress timer reads it from its own thread, and a cancel request may come from any
// thread. All access goes through ProgressLock.
#pragma once

#include <mutex>
#include <stdexcept>

class CancelException : public std::logic_error {
 public:
  CancelException() : std::logic_error("Cancel request") {}
};

struct ProgressState {
  int progress = 0;
  int maximum = 100;
  bool cancel = false;

  // Caller holds ProgressLock. A stage already reached is stored one higher, so the timer
  // sees the construction move on.
  void Update(int stage, int new_maximum);
  // Caller holds ProgressLock: clears the request, so one request cancels one construction.
  [[noreturn]] void RaiseCancel();
};

// The process-wide record; read and write it only under a ProgressLock.
ProgressState& TheProgressState();

class ProgressLock {
 public:
  ProgressLock();
  ~ProgressLock();
  ProgressLock(const ProgressLock&) = delete;
  ProgressLock& operator=(const ProgressLock&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
};

// Stores the stage, then throws CancelException when a cancel request is pending.
void SetProgress(int stage, int maximum);
// Stores the stage; never throws.
void ReportProgress(int stage, int maximum);
// Throws CancelException when a cancel request is pending.
void CheckCancel();
