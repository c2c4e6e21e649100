// Hosts that end with the engine library still loaded, run as child processes: whatever the
// host did before, the process's exit detaches the library cleanly, with status 0 and not a
// word on the error stream (where the sanitizers report).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Exit {
  int status = -1;
  int signal = 0;
  std::string errors;
};

Exit RunHost(const std::string& way) {
  std::string pattern = (fs::temp_directory_path() / "orv-exit-XXXXXX").string();
  Exit exit;
  if (!mkdtemp(pattern.data())) return exit;
  const fs::path scratch = pattern;
  const std::string errors = (scratch / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string host = ORV_EXIT_HOST;
  std::string folder = scratch.string();
  char* argv[] = {host.data(), const_cast<char*>(way.c_str()), folder.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, host.c_str(), &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    if (waitpid(child, &status, 0) == child) {
      if (WIFEXITED(status)) exit.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errors);
  exit.errors.assign(std::istreambuf_iterator<char>(in), {});
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return exit;
}

class EngineExit : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineExit, EndsCleanWithTheLibraryLoaded) {
  const Exit exit = RunHost(GetParam());
  EXPECT_EQ(exit.signal, 0) << "the host died by a signal";
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.errors, "");
}

// Only rendered; holding a transition object; after an editor session with exclusive preview;
// and with the library freed before the end, as a careful host does.
INSTANTIATE_TEST_SUITE_P(Hosts, EngineExit, ::testing::Values("render", "object", "editor", "unload"));

}  // namespace
