#include "platform/win/mm_timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  UINT id;
  std::chrono::milliseconds period;
  bool periodic;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  std::mutex lock;
  std::condition_variable changed;
  bool killed = false;
  bool finished = false;
  std::thread::id thread;
};

// The live timers by id. Kept for the life of the process: timer threads may still be
// running while static objects are destroyed at exit.
struct TimerTable {
  std::mutex lock;
  std::map<UINT, std::shared_ptr<Timer>> timers;
  UINT last_id = 0;
};

TimerTable& Table() {
  static TimerTable* table = new TimerTable;
  return *table;
}

void Forget(UINT id) {
  TimerTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  table.timers.erase(id);
}

void Run(std::shared_ptr<Timer> timer) {
  std::unique_lock<std::mutex> hold(timer->lock);
  Clock::time_point due = Clock::now() + timer->period;
  while (!timer->killed) {
    if (timer->changed.wait_until(hold, due, [&] { return timer->killed; })) break;
    hold.unlock();
    timer->callback(timer->id, 0, timer->user, 0, 0);
    hold.lock();
    if (!timer->periodic) break;
    // A fixed rate; after a callback that overran whole periods the next call comes one
    // period after now rather than in a burst of the calls that were missed.
    due += timer->period;
    const Clock::time_point now = Clock::now();
    if (due < now) due = now + timer->period;
  }
  const bool by_itself = !timer->killed;
  timer->finished = true;
  timer->changed.notify_all();
  hold.unlock();
  if (by_itself) Forget(timer->id);
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT event) {
  if (!callback || delay == 0 || delay > kMaxTimerDelay) return 0;
  if (event & ~(TIME_PERIODIC | TIME_KILL_SYNCHRONOUS)) return 0;
  auto timer = std::make_shared<Timer>();
  timer->period = std::chrono::milliseconds(delay);
  timer->periodic = (event & TIME_PERIODIC) != 0;
  timer->callback = callback;
  timer->user = user;
  TimerTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  // Ids wrap after four thousand million timers; one still alive is skipped.
  do {
    timer->id = ++table.last_id;
  } while (timer->id == 0 || table.timers.count(timer->id));
  std::unique_lock<std::mutex> timer_hold(timer->lock);
  try {
    std::thread thread(Run, timer);
    timer->thread = thread.get_id();
    thread.detach();
  } catch (const std::system_error&) {
    return 0;
  }
  table.timers.emplace(timer->id, timer);
  return timer->id;
}

MMRESULT timeKillEvent(UINT timer_id) {
  std::shared_ptr<Timer> timer;
  {
    TimerTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.timers.find(timer_id);
    if (it == table.timers.end()) return MMSYSERR_INVALPARAM;
    timer = std::move(it->second);
    table.timers.erase(it);
  }
  std::unique_lock<std::mutex> hold(timer->lock);
  timer->killed = true;
  timer->changed.notify_all();
  if (std::this_thread::get_id() != timer->thread) {
    timer->changed.wait(hold, [&] { return timer->finished; });
  }
  return TIMERR_NOERROR;
}
