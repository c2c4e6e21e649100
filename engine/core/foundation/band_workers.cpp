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
class Workers {
 public:
  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // false when another job runs: the caller then draws its bands itself.
  bool Run(std::int32_t count, int bands, BandFn body, void* context) {
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true)) return false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!Grow(bands - 1)) {
        lock.unlock();
        busy_.store(false);
        return false;
      }
      job_ = {count, bands, body, context};
      next_band_ = 0;
      done_bands_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    DrawBands();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [&] { return done_bands_ == job_.bands; });
    }
    busy_.store(false);
    return true;
  }

 private:
  struct Job {
    std::int32_t count;
    int bands;
    BandFn body;
    void* context;
  };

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

  // Takes bands of the current job until none is left.
  void DrawBands() {
    for (;;) {
      int band;
      Job job;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (next_band_ >= job_.bands) return;
        band = next_band_++;
        job = job_;
      }
      const auto begin = static_cast<std::int32_t>(std::int64_t(job.count) * band / job.bands);
      const auto end = static_cast<std::int32_t>(std::int64_t(job.count) * (band + 1) / job.bands);
      job.body(job.context, begin, end);
      bool last;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        last = ++done_bands_ == job.bands;
      }
      if (last) finished_.notify_all();
    }
  }

  // Worker index helps with jobs of more than index + 1 bands.
  void Serve(int index) {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index + 1 < job_.bands); });
        if (stopping_) return;
        seen = generation_;
      }
      DrawBands();
    }
  }

  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  std::uint64_t generation_ = 0;
  Job job_{};
  int next_band_ = 0;
  int done_bands_ = 0;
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
  if (bands < 2 || !TheWorkers().Run(count, bands, body, context)) body(context, 0, count);
}
