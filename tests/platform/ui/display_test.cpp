// The real display under Xvfb: a program shows a dialog through SDL2, the screen shows
// exactly the dialog's snapshot, and clicks that xdotool makes reach its OK button, its
// caption and its scroll bar, each counting once. The tests skip, saying why, when Xvfb
// cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/xvfb_support.h"

namespace {

using namespace xvfb_support;

// The probe on a fresh Xvfb, shown on the screen: where its parts are, and its lines.
class ProbeOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) GTEST_SKIP() << "Xvfb could not start here, so the real display is not tried";
    std::remove(kSnapshot);
    // X11 and SDL keep some of their allocations until the process ends; the probe's leak check
    // would blame them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_ = Environment(
        {"DISPLAY=" + server_.display(), std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    probe_ = Start({ORV_DISPLAY_PROBE, kSnapshot}, env_, out[1]);
    close(out[1]);
    out_ = out[0];
    ASSERT_GT(probe_, 0);
    std::istringstream where(ReadLine(out_, 30));
    std::string word;
    where >> word >> x_ >> y_ >> w_ >> h_;
    ASSERT_EQ(word, "window") << "the probe did not show its dialog";
    where >> word >> ok_.x >> ok_.y >> word >> caption_.x >> caption_.y >> word >> arrow_.x >> arrow_.y;
    ASSERT_EQ(word, "arrow");
    differing_ = -1;
    // The real window appears when the probe's loop first waits; its pixels are the snapshot's.
    const std::string crop =
        std::to_string(w_) + "x" + std::to_string(h_) + "+" + std::to_string(x_) + "+" + std::to_string(y_);
    for (const auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end && differing_ != 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", crop, "+repage", kScreen},
                   env_) == 0) {
        differing_ = Differing(kScreen, kSnapshot);
      }
    }
  }
  void TearDown() override {
    if (probe_ > 0) {
      if (waitpid(probe_, nullptr, WNOHANG) == 0) kill(probe_, SIGKILL);
      waitpid(probe_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // xdotool with these words; its status.
  int Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return RunToEnd(args, env_);
  }
  int ClickAt(POINT p) { return Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"}); }
  // The probe's status once it ended.
  int Status() {
    int status = 0;
    waitpid(probe_, &status, 0);
    probe_ = -1;
    return status;
  }

  static constexpr const char* kSnapshot = "display_probe.png";
  static constexpr const char* kScreen = "display_screen.png";
  Xvfb server_;
  std::vector<std::string> env_;
  pid_t probe_ = -1;
  int out_ = -1;
  long x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  POINT ok_{}, caption_{}, arrow_{};
  long differing_ = -1;
};

TEST_F(ProbeOnXvfb, ADialogShowsItsSnapshotAndTakesAClick) {
  EXPECT_EQ(differing_, 0) << "the screen differs from the snapshot; see " << kScreen << " and " << kSnapshot;
  EXPECT_EQ(ClickAt(ok_), 0);
  EXPECT_EQ(ReadLine(out_, 30), "clicked");
  const int status = Status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
}

// xdotool's click brings the press and the release together, as a tap or a fast click does:
// the gesture they start ends with them, and the next click reaches OK.
TEST_F(ProbeOnXvfb, AQuickClickOnTheCaptionOrAScrollBarCountsOnce) {
  ASSERT_EQ(differing_, 0) << "the dialog did not show";
  // A click on the caption, then the pointer elsewhere: the dialog stays where it is.
  ASSERT_EQ(ClickAt(caption_), 0);
  ASSERT_EQ(Xdotool({"mousemove", std::to_string(caption_.x + 80), std::to_string(caption_.y + 60)}), 0);
  // A click on the bar's down arrow scrolls one line.
  ASSERT_EQ(ClickAt(arrow_), 0);
  ASSERT_EQ(ClickAt(ok_), 0);
  ASSERT_EQ(ReadLine(out_, 30), "clicked") << "the click on OK was taken by the gesture before it";
  EXPECT_EQ(ReadLine(out_, 5), "at " + std::to_string(x_) + " " + std::to_string(y_) + " scrolled 1");
  const int status = Status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
}

}  // namespace
