// Objects of the transition module taking and dropping the engine from several threads at
// once, as free-threaded objects do.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "binding_fixture.h"

namespace {

TEST(BindingThreads, ConcurrentLoadAndUnload) {
  ScratchRegistry registry;
  NameEngine(WindowsPath(ORV_FAKE_ENGINE));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&failures] {
      for (int i = 0; i < 100; ++i) {
        if (!EngineLoad()) {
          ++failures;
          continue;
        }
        if (EngineGetNumOfStoreFx(nullptr) != 18) ++failures;
        EngineUnload();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(Mapped(ORV_FAKE_ENGINE));
  EXPECT_EQ(Counts().loads.load(), Counts().frees.load());
  EXPECT_EQ(Attaches(), Detaches());
}

}  // namespace
