/*
 * Drives the Win32 mutex and event calls from two threads, so that ownership, time-outs and
 * wake-ups show up as return codes. The second thread is joined before its result is read, which
 * keeps the plain result variables free of races. Handle checks then cover closed, null and
 * wrong-kind handles and the refusal of named objects.
 */
#include "platform/win/sync.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win/error.h"
#include "platform/win/find.h"

namespace {

// Waits on a new thread and joins it, so r is complete on return. A mutex it acquired is released
// on that same thread; otherwise the thread's end would leave the mutex abandoned and spoil the
// caller's next wait.
DWORD WaitFromOtherThread(HANDLE h, DWORD ms) {
  DWORD r = 0;
  std::thread([&] {
    r = WaitForSingleObject(h, ms);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
  }).join();
  return r;
}

TEST(Mutex, RecursiveOwnershipAndRefusedForeignRelease) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  // Created owned, the mutex is held at one level; this wait by its owner succeeds at once and
  // makes it two, so two releases are needed below.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitFromOtherThread(m, 20), WAIT_TIMEOUT);

  BOOL released = TRUE;
  DWORD error = 0;
  // The last error belongs to the calling thread, so it is read inside the lambda, before the
  // thread ends.
  std::thread([&] {
    released = ReleaseMutex(m);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error, ERROR_NOT_OWNER);

  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitFromOtherThread(m, 20), WAIT_TIMEOUT) << "one level is still held";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_EQ(WaitFromOtherThread(m, 20), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(m));
}

TEST(Mutex, AbandonedByAnEndedThread) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  // The thread ends while it still owns the mutex, which is what makes the mutex abandoned.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED) << "the next owner hears of it";
  EXPECT_EQ(WaitFromOtherThread(m, 20), WAIT_TIMEOUT) << "and owns the mutex";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the abandoned state is reported once";
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Mutex, WaiterGetsTheMutexWhenReleased) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  DWORD r = 0;
  std::thread waiter([&] {
    r = WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
  });
  // The pause lets the waiter block first; if it starts later, it finds the mutex free and gets
  // the same result.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ReleaseMutex(m);
  waiter.join();
  EXPECT_EQ(r, WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(KernelHandles, StaleAndForeignHandlesAreRefused) {
  HANDLE a = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(a));
  HANDLE b = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_NE(a, b) << "a closed handle's value is not given out again";
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(a));
  EXPECT_FALSE(CloseHandle(a));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  EXPECT_FALSE(FindClose(b)) << "a mutex is no find handle";
  EXPECT_TRUE(CloseHandle(b));

  SetLastError(0);
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Global\\named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// A manual-reset event stays set for every waiter until reset; an auto-reset one lets one
// waiter through and resets itself.
TEST(Event, ManualAndAutoReset) {
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  DWORD r = 0;
  std::thread waiter([&] { r = WaitForSingleObject(manual, INFINITE); });
  // Works whether the waiter is already blocked or not yet waiting, since the event stays set.
  EXPECT_TRUE(SetEvent(manual));
  waiter.join();
  EXPECT_EQ(r, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "still set";
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0) << "created set";
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT) << "reset by the wait it let through";
  EXPECT_FALSE(ReleaseMutex(automatic)) << "an event is no mutex";
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_TRUE(CloseHandle(automatic));
  EXPECT_FALSE(SetEvent(manual)) << "closed";
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "named"), nullptr);
}

}  // namespace
