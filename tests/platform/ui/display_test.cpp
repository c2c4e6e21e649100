// The real display under Xvfb: a program shows a dialog through SDL2, the screen shows
// exactly the dialog's snapshot, and a click that xdotool makes reaches its OK button. The
// test skips, saying why, when Xvfb cannot start.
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

TEST(RealDisplay, ADialogShowsItsSnapshotAndTakesAClick) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not start here, so the real display is not tried";
  const std::string snapshot = "display_probe.png";
  const std::string screen = "display_screen.png";
  std::remove(snapshot.c_str());
  // X11 and SDL keep some of their allocations until the process ends; the probe's leak check
  // would blame them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> env =
      Environment({"DISPLAY=" + server.display(), std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  fcntl(out[0], F_SETFD, FD_CLOEXEC);
  const pid_t probe = Start({ORV_DISPLAY_PROBE, snapshot}, env, out[1]);
  close(out[1]);
  ASSERT_GT(probe, 0);
  std::istringstream where(ReadLine(out[0], 30));
  std::string word;
  long x = 0, y = 0, w = 0, h = 0, bx = 0, by = 0;
  where >> word >> x >> y >> w >> h;
  ASSERT_EQ(word, "window") << "the probe did not show its dialog";
  where >> word >> bx >> by;

  // The real window appears when the probe's loop first waits; its pixels are the snapshot's.
  long differing = -1;
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  for (const auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end && differing != 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (RunToEnd({"import", "-display", server.display(), "-window", "root", "-crop", crop, "+repage", screen}, env) == 0) {
      differing = Differing(screen, snapshot);
    }
  }
  EXPECT_EQ(differing, 0) << "the screen differs from the snapshot; see " << screen << " and " << snapshot;

  EXPECT_EQ(RunToEnd({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"}, env), 0);
  EXPECT_EQ(ReadLine(out[0], 30), "clicked");
  int status = 0;
  waitpid(probe, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
}

}  // namespace
