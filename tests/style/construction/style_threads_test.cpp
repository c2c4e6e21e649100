// The style object's second thread: progress reaches the sink from the timer's thread while a
// construction runs and never after it returns, a cancel from another thread ends it, and the
// sink may be taken away while the timer reports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "style/definitions/kelvane_a.h"
#include "style_fixture.h"

namespace {

using winplat::ComPtr;
using namespace std::chrono_literals;

// Keeps every report with the thread it came from.
class ThreadSink final : public IPLStyleEvent {
 public:
  struct Report {
    LONG progress, maximum;
    std::thread::id thread;
  };
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IPLStyleEvent, this}}, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT Fire(LONG progress, LONG maximum) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back({progress, maximum, std::this_thread::get_id()});
    return S_OK;
  }
  std::vector<Report> Reports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  ULONG Refs() const { return refs_; }

 private:
  std::atomic<ULONG> refs_{1};
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
};

testhost::Fixture Production() {
  testhost::Fixture f = testhost::MakeProduction(30.0f, 120.0f, 2, 90.0f, 8, {});
  f.preferences.flags = 0x1;
  return f;
}

using StyleThreadsTest = StyleTest;

TEST_F(StyleThreadsTest, ProgressFromTheTimerAndNoneAfterReturn) {
  testhost::TestHost host(Production());
  // The host takes its time at the start of the make: the timer reports meanwhile.
  host.Log().OnCall("IVideoData::Prepare", 1, [] { std::this_thread::sleep_for(1300ms); });
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  ThreadSink sink;
  ASSERT_EQ(style->Initialize(), S_OK);
  ASSERT_EQ(style->Advise(&sink, nullptr), S_OK);
  ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
  const std::vector<ThreadSink::Report> at_return = sink.Reports();
  ASSERT_GE(at_return.size(), 2u);
  EXPECT_NE(at_return.front().thread, std::this_thread::get_id()) << "the timer's thread";
  EXPECT_EQ(at_return.front().maximum, 100);
  EXPECT_EQ(at_return.back().thread, std::this_thread::get_id());
  EXPECT_EQ(at_return.back().progress, 100);
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(sink.Reports().size(), at_return.size()) << "a report after the make returned";
  style->UnAdvise(1);
  EXPECT_EQ(sink.Refs(), 1u) << "every reference the style took is given back";
}

TEST_F(StyleThreadsTest, CancelFromAnotherThread) {
  testhost::TestHost host(Production());
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  host.Log().OnCall("IVideoData::Prepare", 1, [&style] {
    std::thread other([&style] { style->CancelConstruction(); });
    other.join();
  });
  ThreadSink sink;
  ASSERT_EQ(style->Initialize(), S_OK);
  ASSERT_EQ(style->Advise(&sink, nullptr), S_OK);
  EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_FALSE);
  ASSERT_FALSE(sink.Reports().empty());
  EXPECT_EQ(sink.Reports().back().progress, 0);
  EXPECT_EQ(sink.Reports().back().maximum, 0);
  EXPECT_EQ(TempFiles(), 0) << "a scratch file stayed";
  style->UnAdvise(1);
}

// The host advises and unadvises from another thread while the timer reports.
TEST_F(StyleThreadsTest, UnadviseWhileTheTimerReports) {
  testhost::TestHost host(Production());
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  ThreadSink sink;
  host.Log().OnCall("IVideoData::Prepare", 1, [&] {
    std::thread other([&] {
      for (int i = 0; i < 25; ++i) {
        style->Advise(&sink, nullptr);
        std::this_thread::sleep_for(30ms);
        style->UnAdvise(1);
        std::this_thread::sleep_for(30ms);
      }
    });
    other.join();
  });
  ASSERT_EQ(style->Initialize(), S_OK);
  EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
  EXPECT_EQ(sink.Refs(), 1u);
}

}  // namespace
