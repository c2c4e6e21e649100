/*
 * Loads the probe modules and watches them from outside: their entry point writes the handle it
 * was given into environment variables, which can still be read after the module is gone. Loads
 * are counted, so each successful LoadLibraryA needs its FreeLibrary; a test that left one out
 * would keep the module attached for the next. The order of events at detach and process exit is
 * seen from a forked child through a pipe.
 */
#include "platform/win/modules.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/error.h"
#include "platform/win/path_map.h"

namespace {

using AddFn = std::int32_t (*)(std::int32_t, std::int32_t);

// An unset variable and an empty one look alike, which the tests read as "not reported".
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Uses the same %p form as the probe's entry point, so that the two texts can be compared.
std::string HandleText(HMODULE module) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(module));
  return text;
}

class ModuleLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The marks of an earlier test outlive its module and would pass for this one's.
    unsetenv("ORV_PROBE_ATTACHED");
    unsetenv("ORV_PROBE_DETACHED");
  }
};

TEST_F(ModuleLoader, AttachDetachAndCountedLoads) {
  HMODULE first = LoadLibraryA(ORV_PROBE_MODULE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Env("ORV_PROBE_ATTACHED"), HandleText(first)) << "the entry point gets the module's handle";
  // Cleared so that a second attach would show.
  unsetenv("ORV_PROBE_ATTACHED");

  HMODULE second = LoadLibraryA(ORV_PROBE_MODULE);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Env("ORV_PROBE_ATTACHED"), "") << "a module already loaded is not attached again";
  EXPECT_TRUE(DisableThreadLibraryCalls(first));

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Env("ORV_PROBE_DETACHED"), "") << "one load is still held";
  ASSERT_NE(GetProcAddress(second, "Probe_Add"), nullptr);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Env("ORV_PROBE_DETACHED"), HandleText(first));

  // Two loads and two frees bring the count to zero, so the handle has lost its meaning.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetProcAddress(first, "Probe_Add"), nullptr) << "a freed handle is refused";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// What a child process that loads the probe reports of its detach and its static object's
// destructor, in their order, when it frees the probe (or not) and then exits.
std::string DetachOrderInChild(bool free_first) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // Set before the load, so that the descriptor's number is there when the detach and the
    // destructor look for it.
    setenv("ORV_PROBE_ORDER_FD", std::to_string(fds[1]).c_str(), 1);
    HMODULE m = LoadLibraryA(ORV_PROBE_MODULE);
    if (!m) _exit(2);
    if (free_first) FreeLibrary(m);
    // exit runs the static destructors; _exit would end the child without them and their line
    // would be missing.
    std::exit(0);
  }
  // The read below ends when no write end is open any more, so the parent must give up its own.
  close(fds[1]);
  std::string lines;
  char buffer[64];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines += "child failed";
  return lines;
}

// As on the platform, a module's detach comes before its static objects are destroyed, once:
// when the last load is freed, and at the process's exit with the module still loaded, as
// most hosts leave their modules.
TEST_F(ModuleLoader, DetachRunsOnceBeforeTheModulesStatics) {
  EXPECT_EQ(DetachOrderInChild(true), "detach\nstatics\n") << "freed";
  EXPECT_EQ(DetachOrderInChild(false), "detach\nstatics\n") << "loaded at exit";
}

TEST_F(ModuleLoader, ExportsByPlainAndDecoratedNames) {
  HMODULE m = LoadLibraryA(ORV_PROBE_MODULE);
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* name;
    bool found;
  };
  // A decorated name is the plain one with @ and digits. The number isn't compared with the
  // function's arguments, so @0 works as well as @8. malloc exists in the process but isn't an
  // export of this module.
  const Case cases[] = {
      {"Probe_Add", true},     {"Probe_Add@8", true},   {"Probe_Add@0", true},
      {"Probe_Add@", false},   {"Probe_Add@8x", false}, {"@8", false},
      {"Probe_Sub@8", false},  {"malloc", false},        {"ProbeMain", false},
  };
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    FARPROC p = GetProcAddress(m, c.name);
    EXPECT_EQ(p != nullptr, c.found) << c.name;
    if (!c.found) {
      EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << c.name;
    }
  }
  auto add = reinterpret_cast<AddFn>(GetProcAddress(m, "Probe_Add@8"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);
  EXPECT_EQ(GetProcAddress(m, reinterpret_cast<LPCSTR>(std::uintptr_t(1))), nullptr) << "ordinals are not supported";
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(ModuleLoader, FileNameIsAWindowsPathOfTheSameFile) {
  HMODULE m = LoadLibraryA(ORV_PROBE_MODULE);
  ASSERT_NE(m, nullptr);
  char name[1024];
  const DWORD n = GetModuleFileNameA(m, name, sizeof name);
  ASSERT_GT(n, 2u);
  EXPECT_EQ(name[1], ':');
  EXPECT_EQ(std::string(name).find('/'), std::string::npos);

  // Loading by the Windows path finds the same module.
  HMODULE again = LoadLibraryA(name);
  EXPECT_EQ(again, m);
  EXPECT_TRUE(FreeLibrary(again));

  // A buffer one short is filled, terminated and reported full.
  std::string cut(n, 'x');
  // n characters and a zero need n + 1 bytes, so n bytes hold n - 1 characters and the zero.
  EXPECT_EQ(GetModuleFileNameA(m, cut.data(), n), n);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(cut.c_str()), std::string(name, n - 1));

  char program[1024];
  EXPECT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u) << "null names the program";
  // 16 is a made-up handle that no load returned.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(std::uintptr_t(16)), program, sizeof program), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(ModuleLoader, FailedAttachFailsTheLoadAfterItsDetach) {
  EXPECT_EQ(LoadLibraryA(ORV_PROBE_FAILING_MODULE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_NE(Env("ORV_PROBE_ATTACHED"), "");
  // Both marks hold the same handle: the failed attach is followed by a detach of that instance.
  EXPECT_EQ(Env("ORV_PROBE_DETACHED"), Env("ORV_PROBE_ATTACHED"));
}

TEST_F(ModuleLoader, MissingFilesAndBadNames) {
  // Kept in a variable because the table holds a bare pointer into it.
  const std::string missing = std::string(ORV_PROBE_MODULE) + ".missing";
  struct Case {
    const char* path;
    DWORD error;
  };
  const Case cases[] = {
      {missing.c_str(), ERROR_MOD_NOT_FOUND},
      {"liborv-no-such-module.so", ERROR_MOD_NOT_FOUND},
      {"C:\\no\\such\\folder\\module.so", ERROR_MOD_NOT_FOUND},
      {"", ERROR_INVALID_PARAMETER},
      {"\\\\server\\share\\module.so", ERROR_BAD_NETPATH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadLibraryA(c.path), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(Env("ORV_PROBE_ATTACHED"), "");
}

}  // namespace
