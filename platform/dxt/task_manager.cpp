/*
 * Runs callers' task procedures on a pool of threads that starts with the first call.
 * ScheduleTasks turns each task into a Job on one shared queue, Work takes jobs from its front on
 * every worker thread, and the Batch shared by one call's jobs counts down to wake the caller
 * waiting on it. The manager's lock covers the queue, the pool and the ids, while each Batch has a
 * lock of its own, so a waiting caller does not hold up the queue.
 */
#include "platform/dxt/task_manager.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/com/server.h"
#include "platform/win/sync.h"
#include "platform/win/sysinfo.h"

namespace winplat {

namespace {

// The tasks of one ScheduleTasks call that have not ended yet.
struct Batch {
  std::mutex lock;
  std::condition_variable ended;
  ULONG left;
};

struct Job {
  // A copy, so the caller's array may go once ScheduleTasks returns; what pTaskData points to must
  // last until the task has ended.
  DXTMTASKINFO task;
  HANDLE event;
  // Shared, so the count outlives a caller that timed out or did not wait.
  std::shared_ptr<Batch> batch;
};

class TaskManager final : public IDXTaskManager, public RefCountedObject {
 public:
  explicit TaskManager(ULONG processors) : processors_(processors) {}
  ~TaskManager() override {
    {
      // Set under the lock, or a worker that has just tested the flag and is about to sleep could
      // miss the wake-up.
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IDXTaskManager, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT QueryNumProcessors(ULONG* count) override {
    if (!count) return E_POINTER;
    *count = processors_;
    return S_OK;
  }

  HRESULT ScheduleTasks(const DXTMTASKINFO* tasks, HANDLE* events, DWORD* task_ids, ULONG count,
                        ULONG wait_period) override {
    if (!tasks || count == 0) return E_INVALIDARG;
    // All tasks are checked before the first is queued, so a refusal leaves none of them running.
    for (ULONG i = 0; i < count; ++i) {
      if (!tasks[i].pfnTaskProc) return E_INVALIDARG;
      if (tasks[i].pfnCompletionAPC) return E_NOTIMPL;
    }
    auto batch = std::make_shared<Batch>();
    batch->left = count;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (const HRESULT hr = StartWorkers(); FAILED(hr)) return hr;
      for (ULONG i = 0; i < count; ++i) {
        HANDLE event = events ? events[i] : nullptr;
        // Reset before the job is queued: done later, it could wipe out the signal of a task that
        // had already ended.
        if (event) ResetEvent(event);
        if (task_ids) task_ids[i] = next_id_;
        ++next_id_;
        queue_.push_back(Job{tasks[i], event, batch});
      }
    }
    queued_.notify_all();
    if (wait_period == 0) return S_OK;
    std::unique_lock<std::mutex> held(batch->lock);
    const auto all_ended = [&] { return batch->left == 0; };
    if (wait_period == INFINITE) {
      batch->ended.wait(held, all_ended);
      return S_OK;
    }
    return batch->ended.wait_for(held, std::chrono::milliseconds(wait_period), all_ended) ? S_OK : DXTERR_TIMEOUT;
  }

 private:
  // Called with the lock held.
  HRESULT StartWorkers() {
    try {
      while (workers_.size() < processors_) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // A smaller pool still serves the queue, and the next ScheduleTasks tries again for the
      // missing threads.
      if (workers_.empty()) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> held(lock_);
        queued_.wait(held, [&] { return stopping_ || !queue_.empty(); });
        // An empty queue here means stopping; queued jobs are run first even then.
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      BOOL go_on = TRUE;
      job.task.pfnTaskProc(job.task.pTaskData, &go_on);
      // Signalled before the count falls, so a wait that returns S_OK comes after every event of
      // its batch was set.
      if (job.event) SetEvent(job.event);
      std::lock_guard<std::mutex> guard(job.batch->lock);
      if (--job.batch->left == 0) job.batch->ended.notify_all();
    }
  }

  const ULONG processors_;
  std::mutex lock_;
  std::condition_variable queued_;
  std::deque<Job> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  DWORD next_id_ = 1;
};

}  // namespace

HRESULT CreateTaskManager(ULONG processors, IDXTaskManager** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (processors == 0) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    processors = info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
  }
  auto* manager = new (std::nothrow) TaskManager(processors);
  if (!manager) return E_OUTOFMEMORY;
  manager->AddRef();
  *out = manager;
  return S_OK;
}

}  // namespace winplat
