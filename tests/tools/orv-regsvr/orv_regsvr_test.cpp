// orv-regsvr run as a setup runs it, on the sample server, with orv-reg reading back what it
// wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/com_fixture.h"
#include "platform/com/sample_server.h"

namespace {

// Runs command lines through the shell and checks their exit status and combined output. The one
// test registers a module in a scratch registry, dumps the class key to show it was written,
// unregisters the module and expects the same dump to fail. These steps depend on their order,
// since they share the registry file that env puts before each command. Runs that must fail
// follow: status 1 for a module that cannot be used, 2 for a call without arguments.
struct ToolRun {
  int status;
  std::string output;
};

ToolRun Command(const std::string& command) {
  ToolRun run{-1, {}};
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
  // pclose waits for the shell and returns a wait status, not an exit code, so the code is
  // unpacked below; a command ended by a signal reports -1, as a failed popen does.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(OrvRegsvr, RegistersAndUnregistersAModule) {
  ScratchRegistry registry;
  const std::string env = "ORV_REGISTRY='" + registry.file() + "' ";
  const std::string key = "'HKCR\\CLSID\\" + winplat::GuidText(CLSID_SampleThing) + "\\InprocServer32'";

  const ToolRun registered = Command(env + ORV_REGSVR_TOOL " '" ORV_SAMPLE_SERVER "'");
  ASSERT_EQ(registered.status, 0) << registered.output;
  EXPECT_NE(registered.output.find("DllRegisterServer succeeded"), std::string::npos) << registered.output;
  const ToolRun dump = Command(env + ORV_REG_TOOL " dump " + key);
  ASSERT_EQ(dump.status, 0) << dump.output;
  EXPECT_NE(dump.output.find("\"ThreadingModel\"=\"Both\""), std::string::npos) << dump.output;

  const ToolRun unregistered = Command(env + ORV_REGSVR_TOOL " -u '" ORV_SAMPLE_SERVER "'");
  ASSERT_EQ(unregistered.status, 0) << unregistered.output;
  EXPECT_NE(Command(env + ORV_REG_TOOL " dump " + key).status, 0) << "the class key is gone";

  const ToolRun missing = Command(env + ORV_REGSVR_TOOL " /no/such/module.so");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("cannot be loaded"), std::string::npos) << missing.output;
  const ToolRun no_entry = Command(env + ORV_REGSVR_TOOL " '" ORV_PLAIN_MODULE "'");
  EXPECT_EQ(no_entry.status, 1);
  EXPECT_NE(no_entry.output.find("has no DllRegisterServer"), std::string::npos) << no_entry.output;
  EXPECT_EQ(Command(ORV_REGSVR_TOOL).status, 2);
}

}  // namespace
