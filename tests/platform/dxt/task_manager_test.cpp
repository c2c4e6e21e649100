// The task manager: its workers, the events and ids of scheduled tasks, and waits that run out.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dxt/task_manager.h"
#include "platform/win/sync.h"

namespace {

using winplat::ComPtr;

// Tasks that note their thread and wait at a gate until it opens.
struct Gate {
  // Guards open and threads. ran is atomic because the tests read it without the lock.
  std::mutex lock;
  std::condition_variable opened;
  // Open by default, so tasks run straight through unless a test closes the gate first.
  bool open = true;
  std::set<std::thread::id> threads;
  std::atomic<int> ran{0};
};

// Notes its thread before waiting, so a test can count tasks that have started but not finished.
// The run counts only if the flag go_on points to is still set once the gate opens.
void GatedTask(void* data, BOOL* go_on) {
  auto* gate = static_cast<Gate*>(data);
  std::unique_lock<std::mutex> held(gate->lock);
  gate->threads.insert(std::this_thread::get_id());
  gate->opened.wait(held, [&] { return gate->open; });
  if (*go_on) ++gate->ran;
}

struct Events {
  explicit Events(ULONG n) {
    // Manual-reset events that start out set, so finding one unset proves that the manager reset
    // it.
    for (ULONG i = 0; i < n; ++i) handles.push_back(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  }
  ~Events() {
    for (HANDLE h : handles) CloseHandle(h);
  }
  std::vector<HANDLE> handles;
};

TEST(TaskManager, RunsTasksOnItsWorkersSettingTheirEvents) {
  ComPtr<IDXTaskManager> manager;
  ASSERT_EQ(winplat::CreateTaskManager(4, manager.Put()), S_OK);
  ULONG processors = 0;
  ASSERT_EQ(manager->QueryNumProcessors(&processors), S_OK);
  EXPECT_EQ(processors, 4u);

  Gate gate;
  gate.open = false;
  std::vector<DXTMTASKINFO> tasks(4, DXTMTASKINFO{GatedTask, &gate, nullptr, 0, nullptr});
  Events events(4);
  std::vector<DWORD> ids(4);
  // Every task waits until the others have started: they run on four threads at once.
  std::thread opener([&] {
    for (;;) {
      std::lock_guard<std::mutex> held(gate.lock);
      if (gate.threads.size() == 4) {
        gate.open = true;
        gate.opened.notify_all();
        return;
      }
    }
  });
  EXPECT_EQ(manager->ScheduleTasks(tasks.data(), events.handles.data(), ids.data(), 4, INFINITE), S_OK);
  opener.join();
  EXPECT_EQ(gate.ran, 4);
  EXPECT_EQ(gate.threads.size(), 4u);
  EXPECT_FALSE(gate.threads.count(std::this_thread::get_id())) << "not on the caller's thread";
  for (HANDLE e : events.handles) EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(std::set<DWORD>(ids.begin(), ids.end()).size(), 4u);

  // The gate is still open, so this task runs through at once and brings the count to five.
  EXPECT_EQ(manager->ScheduleTasks(tasks.data(), nullptr, nullptr, 1, INFINITE), S_OK) << "events and ids optional";
  EXPECT_EQ(gate.ran, 5);
}

// A wait that runs out answers so; the tasks go on and set their events when they end.
TEST(TaskManager, WaitPeriodRunsOut) {
  ComPtr<IDXTaskManager> manager;
  ASSERT_EQ(winplat::CreateTaskManager(2, manager.Put()), S_OK);
  Gate gate;
  gate.open = false;
  const DXTMTASKINFO task{GatedTask, &gate, nullptr, 0, nullptr};
  Events events(1);
  // The gate is closed, so the task cannot end within the 20 ms wait.
  EXPECT_EQ(manager->ScheduleTasks(&task, events.handles.data(), nullptr, 1, 20), DXTERR_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(events.handles[0], 0), WAIT_TIMEOUT) << "reset when the task was queued";
  {
    std::lock_guard<std::mutex> held(gate.lock);
    // Set under the mutex, so a task cannot test the flag, miss the change and then sleep through
    // the notification.
    gate.open = true;
  }
  gate.opened.notify_all();
  // Also keeps gate alive long enough: the task uses it and must end before this function returns.
  EXPECT_EQ(WaitForSingleObject(events.handles[0], INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.ran, 1);
}

TEST(TaskManager, RefusesTasksItCannotRun) {
  ComPtr<IDXTaskManager> manager;
  ASSERT_EQ(winplat::CreateTaskManager(1, manager.Put()), S_OK);
  Gate gate;
  // The first task could run, the second has no function. The batch is refused as a whole, before
  // its first task starts.
  const DXTMTASKINFO bad[] = {{GatedTask, &gate, nullptr, 0, nullptr}, {nullptr, &gate, nullptr, 0, nullptr}};
  EXPECT_EQ(manager->ScheduleTasks(bad, nullptr, nullptr, 2, INFINITE), E_INVALIDARG);
  EXPECT_EQ(manager->ScheduleTasks(bad, nullptr, nullptr, 0, INFINITE), E_INVALIDARG);
  const DXTMTASKINFO with_routine{GatedTask, &gate, [](DWORD) {}, 0, nullptr};
  EXPECT_EQ(manager->ScheduleTasks(&with_routine, nullptr, nullptr, 1, INFINITE), E_NOTIMPL);
  EXPECT_EQ(gate.ran, 0) << "nothing was queued";
}

}  // namespace
