// Row bands on the band workers: every item drawn exactly once, whatever the count, the least
// band and the number of workers; callers on several threads at once all finish.
#include "engine/core/foundation/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// How many times each item of [0, count) was drawn, and on how many threads.
struct Coverage {
  explicit Coverage(std::int32_t count) : hits(static_cast<std::size_t>(count)) {}
  std::vector<std::atomic<int>> hits;
  std::atomic<int> bands{0};

  bool Once() const {
    for (const std::atomic<int>& h : hits)
      if (h.load() != 1) return false;
    return true;
  }
};

void Draw(Coverage* c, std::int32_t count, std::int32_t min_band) {
  BandsFor(count, min_band, [c](std::int32_t begin, std::int32_t end) {
    EXPECT_LT(begin, end);
    for (std::int32_t i = begin; i < end; ++i) c->hits[static_cast<std::size_t>(i)].fetch_add(1);
    c->bands.fetch_add(1);
  });
}

TEST(BandWorkers, EveryItemOnceInAtMostTheBandsAsked) {
  struct Case {
    int workers;
    std::int32_t count, min_band;
    int most_bands;
  };
  const Case cases[] = {{1, 1000, 1, 1},  {8, 1000, 1, 8},   {8, 1000, 400, 2}, {8, 7, 1, 7},
                        {3, 1080, 32, 3}, {8, 1, 1, 1},      {8, 0, 1, 0},      {64, 100, 0, 64},
                        {8, 31, 32, 1},   {2, 1 << 20, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.count << " items, bands of " << c.min_band);
    BandWorkersSet(c.workers);
    EXPECT_EQ(BandWorkerCount(), c.workers);
    Coverage coverage(c.count);
    Draw(&coverage, c.count, c.min_band);
    EXPECT_TRUE(coverage.Once());
    EXPECT_LE(coverage.bands.load(), c.most_bands);
    EXPECT_GE(coverage.bands.load(), c.count > 0 ? 1 : 0);
  }
  BandWorkersSet(0);
  EXPECT_GE(BandWorkerCount(), 1);
}

// Callers on several threads share the workers, and every job's items are drawn once.
TEST(BandWorkers, CallersOnSeveralThreadsAtOnce) {
  BandWorkersSet(4);
  constexpr int kCallers = 4;
  constexpr int kJobs = 200;
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&wrong, t] {
      for (int j = 0; j < kJobs; ++j) {
        const std::int32_t count = 1 + (j * 37 + t * 11) % 500;
        Coverage coverage(count);
        Draw(&coverage, count, 1 + j % 40);
        if (!coverage.Once()) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
  BandWorkersSet(0);
}

// A job whose bands hold every worker does not stop another thread's job: its caller draws its
// own bands. Here the first job's bands wait until the second job is done.
TEST(BandWorkers, AJobFinishesWhileAnotherHoldsTheWorkers) {
  BandWorkersSet(4);
  std::atomic<bool> second_done{false};
  std::atomic<int> first_bands{0};
  std::thread first([&] {
    BandsFor(4, 1, [&](std::int32_t, std::int32_t) {
      first_bands.fetch_add(1);
      while (!second_done.load()) std::this_thread::yield();
    });
  });
  while (first_bands.load() < 1) std::this_thread::yield();
  Coverage coverage(1000);
  Draw(&coverage, 1000, 1);
  EXPECT_TRUE(coverage.Once());
  second_done.store(true);
  first.join();
  EXPECT_EQ(first_bands.load(), 4);
  BandWorkersSet(0);
}

}  // namespace
