/*
 * Runs real timers whose callbacks report through a Probe, then checks what timeKillEvent answers
 * and whether calls still arrive. The callbacks run while the test goes on, so the tests wait for
 * a condition and don't count on an exact moment. A Probe lives on the test's stack, so its timer
 * has to be dead before the test returns.
 */
#include "platform/win/mm_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits for a condition, giving up after a long time so that a fault fails the test instead
// of hanging it; no speed is measured.
template <typename Pred>
bool Eventually(Pred pred) {
  // 2000 rounds of 5 ms make a limit of about 10 seconds.
  for (int i = 0; i < 2000 && !pred(); ++i) std::this_thread::sleep_for(5ms);
  return pred();
}

// Shared by the callback and the test while both run, hence the atomics. hold_ms is set before the
// timer starts; the callbacks write the rest.
struct Probe {
  std::atomic<int> calls{0};
  std::atomic<bool> in_callback{false};
  std::atomic<bool> callback_done{false};
  std::atomic<int> hold_ms{0};
  std::atomic<UINT> seen_id{0};
};

// calls and callback_done are set before in_callback is cleared, so a test that sees the callback
// end can rely on the other two.
void CountCall(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* probe = reinterpret_cast<Probe*>(user);
  probe->seen_id = id;
  probe->in_callback = true;
  probe->callback_done = false;
  if (probe->hold_ms) std::this_thread::sleep_for(std::chrono::milliseconds(probe->hold_ms.load()));
  ++probe->calls;
  probe->callback_done = true;
  probe->in_callback = false;
}

// A kill that waited for the running callback to end would wait for itself here.
void KillOwnTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* probe = reinterpret_cast<Probe*>(user);
  ++probe->calls;
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR) << "a kill from the callback returns at once";
}

TEST(MultimediaTimer, PeriodicCallsUntilKilled) {
  Probe probe;
  const UINT id = timeSetEvent(5, 1, CountCall, reinterpret_cast<DWORD_PTR>(&probe),
                               TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(Eventually([&] { return probe.calls >= 3; }));
  EXPECT_EQ(probe.seen_id, id);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  const int after_kill = probe.calls;
  // Six periods long, enough for a surviving timer to show itself.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(probe.calls, after_kill) << "no call after the kill has returned";
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM) << "a killed timer is gone";
}

TEST(MultimediaTimer, KillWaitsForARunningCallback) {
  Probe probe;
  // The callback sleeps for 200 ms, so a kill made as soon as in_callback is seen lands in the
  // middle of it.
  probe.hold_ms = 200;
  const UINT id = timeSetEvent(1, 1, CountCall, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([&] { return probe.in_callback.load(); }));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_FALSE(probe.in_callback) << "the kill returned while the callback was still running";
  EXPECT_TRUE(probe.callback_done);
}

TEST(MultimediaTimer, KillFromTheCallbackItself) {
  Probe probe;
  const UINT id = timeSetEvent(1, 1, KillOwnTimer, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([&] { return probe.calls >= 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MultimediaTimer, OneShotCallsOnceAndEnds) {
  Probe probe;
  const UINT id = timeSetEvent(1, 0, CountCall, reinterpret_cast<DWORD_PTR>(&probe), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([&] { return probe.calls >= 1; }));
  // The id may still be known for a moment after the call; the loop tries until it is gone.
  EXPECT_TRUE(Eventually([&] { return timeKillEvent(id) == MMSYSERR_INVALPARAM; }));
  EXPECT_EQ(probe.calls, 1);
}

TEST(MultimediaTimer, RefusedArguments) {
  Probe probe;
  const auto user = reinterpret_cast<DWORD_PTR>(&probe);
  EXPECT_EQ(timeSetEvent(0, 0, CountCall, user, TIME_PERIODIC), 0u) << "no delay";
  EXPECT_EQ(timeSetEvent(kMaxTimerDelay + 1, 0, CountCall, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, user, TIME_PERIODIC), 0u) << "no callback";
  EXPECT_EQ(timeSetEvent(10, 0, CountCall, user, TIME_PERIODIC | 0x10), 0u) << "an event instead of a callback";
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(probe.calls, 0);
}

TEST(MultimediaTimer, IdsAreNotReused) {
  Probe probe;
  // A delay of a second leaves time to kill both timers before their first call.
  const UINT a = timeSetEvent(1000, 0, CountCall, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
  ASSERT_EQ(timeKillEvent(a), TIMERR_NOERROR);
  const UINT b = timeSetEvent(1000, 0, CountCall, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
  EXPECT_NE(a, b);
  EXPECT_EQ(timeKillEvent(a), MMSYSERR_INVALPARAM) << "the old id names nothing";
  EXPECT_EQ(timeKillEvent(b), TIMERR_NOERROR);
}

}  // namespace
