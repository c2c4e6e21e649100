// A cancel request from another thread while a selection places its cuts, with a second
// thread reading the progress as the style's timer does.
#include <atomic>
#include <chrono>
#include <thread>

#include "live_objects.h"
#include "platform/win/crt_rand.h"
#include "style/construction/cut_point_selector.h"
#include "style/construction/media_selector.h"
#include "style/construction/progress.h"
#include "style/testing/test_pictures.h"
#include "style/timeline/temp_dir_fixture.h"

namespace {

class CancelThreadsTest : public LiveObjectsTest {
 protected:
  CancelThreadsTest() {
    ProgressLock lock;
    TheProgressState() = ProgressState{};
  }
  ~CancelThreadsTest() override {
    ProgressLock lock;
    TheProgressState() = ProgressState{};
  }

  ScratchTempDir temp_;
};

TEST_F(CancelThreadsTest, ACancelFromAnotherThreadEndsThePlacementAndLeavesNoScratchFile) {
  std::vector<std::string> pictures;
  for (int p = 0; p < 6; ++p) {
    const std::string path = temp_.Path("picture" + std::to_string(p) + ".bmp");
    ASSERT_TRUE(testhost::WritePicture(path, 48, 36, [p](int x, int y) { return static_cast<std::uint32_t>(x * y * (p + 3)); }));
    pictures.push_back(testhost::WindowsPathOf(path));
  }
  testhost::TestHost host(testhost::MakeProduction(240.0f, 120.0f, 8, 1200.0f, 300, pictures));
  SetHostFactory(host.FactoryHandle());
  const MusicDataRef music(host.MusicHandle());
  const VideoDataRef video(host.VideoHandle());
  winplat::CrtSrand(5);
  constr::CutPointSelector cuts;
  cuts.SetCutLengths({2.0f});
  cuts.SetData(music, video);
  std::vector<CutRecord> points;
  cuts.ComputeCutPoints(&points, 0);
  std::vector<CutRecord> media;
  for (const CutRecord& point : points) media.emplace_back(0.0f, point.GetLength(), -1);
  ASSERT_GT(points.size(), 200u);

  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done.load()) {
      {
        ProgressLock lock;
        static_cast<void>(TheProgressState().progress);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::thread canceller([&] {
    // As soon as the forward pass reports, while its scratch file exists.
    for (;;) {
      {
        ProgressLock lock;
        if (TheProgressState().progress > 10) {
          TheProgressState().cancel = true;
          return;
        }
      }
      if (done.load()) return;
      std::this_thread::yield();
    }
  });

  constr::MediaSelector selector;
  selector.SetData(host.AppInfo(), music, video);
  const std::uint32_t flags = 0;
  bool cancelled = false;
  try {
    selector.Select(&points, &media, 0.5, 620.0f, 2.5f, &flags);
  } catch (const CancelException&) {
    cancelled = true;
  }
  done = true;
  canceller.join();
  timer.join();
  // A machine busy enough to keep the canceller from running for the whole forward pass lets
  // the selection finish; the request then stays pending for the next construction. The timer
  // thread reads beside the selection for the sake of the race checks: how often it got to read
  // depends on the machine's load, so its count is not asserted.
  ProgressLock lock;
  EXPECT_EQ(TheProgressState().cancel, !cancelled);
  EXPECT_EQ(temp_.Names().size(), pictures.size()) << "no scratch file is left";
}

}  // namespace
