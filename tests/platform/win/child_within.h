// Runs a check in a forked child that its alarm stops, so that a call which hangs fails the
// test rather than the whole run. The body answers how many of its checks failed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

inline ::testing::AssertionResult ChildPassesWithin(unsigned seconds, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    alarm(seconds);
    const int failures = body();
    _exit(failures > 100 ? 100 : failures);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "waitpid failed";
  if (WIFSIGNALED(status))
    return ::testing::AssertionFailure() << "the child was stopped by signal " << WTERMSIG(status)
                                         << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << WEXITSTATUS(status) << " checks failed";
  return ::testing::AssertionSuccess();
}
