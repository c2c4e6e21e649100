/*
 * Keeps the shared progress record behind one mutex, which every free function here except the
 * accessor TheProgressState locks for its whole call.
 */
#include "style/construction/progress.h"

namespace {

std::mutex& ProgressMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void ProgressState::Update(int stage, int new_maximum) {
  // From 0, stage 5 is stored as 6; reporting 5 again stores 5.
  progress = progress < stage ? stage + 1 : stage;
  maximum = new_maximum;
}

void ProgressState::RaiseCancel() {
  // Cleared before the throw, or the next construction would be cancelled too.
  cancel = false;
  throw CancelException();
}

ProgressState& TheProgressState() {
  static ProgressState state;
  return state;
}

ProgressLock::ProgressLock() : lock_(ProgressMutex()) {}

ProgressLock::~ProgressLock() = default;

void SetProgress(int stage, int maximum) {
  ProgressLock lock;
  ProgressState& state = TheProgressState();
  state.Update(stage, maximum);
  if (state.cancel) state.RaiseCancel();
}

void ReportProgress(int stage, int maximum) {
  ProgressLock lock;
  TheProgressState().Update(stage, maximum);
}

void CheckCancel() {
  ProgressLock lock;
  ProgressState& state = TheProgressState();
  if (state.cancel) state.RaiseCancel();
}
