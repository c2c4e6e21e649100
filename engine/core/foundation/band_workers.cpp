#include "engine/core/foundation/band_workers.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/foundation/processor_count.h"

namespace {

constexpr int kMostThreads = 64;

std::atomic<int> g_set_count{0};

// ORV_BAND_WORKERS, else the processor count. A value that is no count is refused aloud, so
// that a mistyped one cannot pass for a run with the count it meant.
int EnvironmentCount() {
  static const int count = [] {
    const int processors = std::min(ProcessorCount(), kMostThreads);
    const char* text = std::getenv("ORV_BAND_WORKERS");
    if (!text || !*text) return processors;
    const char* end = text + std::strlen(text);
    int n = 0;
    const auto [at, error] = std::from_chars(text, end, n);
    if (error == std::errc() && at == end && n >= 1 && n <= kMostThreads) return n;
    std::fprintf(stderr, "Orvalis: ORV_BAND_WORKERS=%s is not 1 to %d; bands use %d threads\n", text, kMostThreads,
                 processors);
    return processors;
  }();
  return count;
}

// The worker threads, made when a job first needs them and kept to the end of the process.
// Several jobs may be open at once (a render under the engine lock beside the conversion of a
// frame that another thread rendered before): every worker takes bands of the oldest job that
// has some left, and every caller draws its own job's bands as well.
class Workers {
 public:
  struct Job {
    std::int32_t count;
    int bands;
    BandFn body;
    void* context;
    int next_band = 0;
    int done_bands = 0;
  };

  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // false when no worker thread can be started: the caller then draws its bands itself.
  bool Run(Job* job, int helpers) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!Grow(helpers)) return false;
      helpers_ = helpers;
      jobs_.push_back(job);
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    while (job->next_band < job->bands) DrawBand(job, lock);
    finished_.wait(lock, [&] { return job->done_bands == job->bands; });
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), job));
    return true;
  }

 private:
  // Under the mutex: at least helpers threads. false when no thread can be started.
  bool Grow(int helpers) {
    try {
      while (static_cast<int>(threads_.size()) < helpers) {
        const int index = static_cast<int>(threads_.size());
        threads_.emplace_back([this, index] { Serve(index); });
      }
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Under the mutex, which is let go while the band is drawn: the next band of job.
  void DrawBand(Job* job, std::unique_lock<std::mutex>& lock) {
    const int band = job->next_band++;
    lock.unlock();
    const auto begin = static_cast<std::int32_t>(std::int64_t(job->count) * band / job->bands);
    const auto end = static_cast<std::int32_t>(std::int64_t(job->count) * (band + 1) / job->bands);
    job->body(job->context, begin, end);
    lock.lock();
    if (++job->done_bands == job->bands) finished_.notify_all();
  }

  // Under the mutex: the oldest job with a band left, or null.
  Job* Open() const {
    for (Job* job : jobs_)
      if (job->next_band < job->bands) return job;
    return nullptr;
  }

  // Worker index helps while the threads a job may use (the caller's and helpers_) include it.
  void Serve(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      wake_.wait(lock, [&] { return stopping_ || (index < helpers_ && (job = Open()) != nullptr); });
      if (stopping_) return;
      DrawBand(job, lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  int helpers_ = 0;
  std::vector<Job*> jobs_;
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

}  // namespace

int BandWorkerCount() {
  const int set = g_set_count.load();
  return set > 0 ? set : EnvironmentCount();
}

void BandWorkersSet(int count) { g_set_count.store(std::clamp(count, 0, kMostThreads)); }

void BandsRun(std::int32_t count, std::int32_t min_band, BandFn body, void* context) {
  if (count <= 0) return;
  const std::int32_t most = count / std::max<std::int32_t>(min_band, 1);
  const int bands = static_cast<int>(std::min<std::int32_t>(most, BandWorkerCount()));
  Workers::Job job{count, bands, body, context};
  if (bands < 2 || !TheWorkers().Run(&job, BandWorkerCount() - 1)) body(context, 0, count);
}
