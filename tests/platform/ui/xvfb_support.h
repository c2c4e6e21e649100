// What the real-display tests share: starting programs with an environment of their own,
// reading their lines, ending them when a test fails, comparing PNG pictures, and an Xvfb
// server on a free display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"

extern char** environ;

namespace xvfb_support {

using Clock = std::chrono::steady_clock;

inline std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& x : extra) {
    const std::string key = x.substr(0, x.find('=') + 1);
    for (std::string& e : env) {
      if (e.rfind(key, 0) == 0) e = x;
    }
    if (std::none_of(env.begin(), env.end(), [&](const std::string& e) { return e == x; })) env.push_back(x);
  }
  return env;
}

// Starts a program; its standard output goes to out_fd when that is not -1.
inline pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const pid_t pid = Start(args, env, -1);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One line from a pipe, waiting at most seconds; empty when none came.
inline std::string ReadLine(int fd, int seconds) {
  std::string line;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

inline HBITMAP ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  return bytes.empty() ? nullptr : GdiBitmapFromPng(bytes.data(), bytes.size());
}

// The number of pixels that differ between two pictures of the same size; -1 when either is
// missing or the sizes differ.
inline long Differing(const std::string& a_path, const std::string& b_path) {
  HBITMAP a = ReadPng(a_path);
  HBITMAP b = ReadPng(b_path);
  long differing = -1;
  if (a && b) {
    BITMAP ia{};
    BITMAP ib{};
    GetObjectA(a, sizeof ia, &ia);
    GetObjectA(b, sizeof ib, &ib);
    if (ia.bmWidth == ib.bmWidth && ia.bmHeight == ib.bmHeight) {
      HDC da = CreateCompatibleDC(nullptr);
      HDC db = CreateCompatibleDC(nullptr);
      HGDIOBJ oa = SelectObject(da, a);
      HGDIOBJ ob = SelectObject(db, b);
      differing = 0;
      for (int y = 0; y < ia.bmHeight; ++y) {
        for (int x = 0; x < ia.bmWidth; ++x) differing += GetPixel(da, x, y) != GetPixel(db, x, y);
      }
      SelectObject(da, oa);
      SelectObject(db, ob);
      DeleteDC(da);
      DeleteDC(db);
    }
  }
  if (a) DeleteObject(a);
  if (b) DeleteObject(b);
  return differing;
}

// Ends a program the test started when the test stops at a failed step, so that none outlives
// the test and holds its output open; pid -1 once the test has seen it end.
struct ChildGuard {
  pid_t pid;
  ~ChildGuard() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class Xvfb {
 public:
  // Starts a server on a free display; display() is empty when it could not start.
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_ = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                 Environment({}), -1);
    close(fds[1]);
    if (pid_ > 0) {
      const std::string number = ReadLine(fds[0], 20);
      if (!number.empty()) display_ = ":" + number;
    }
    close(fds[0]);
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace xvfb_support
