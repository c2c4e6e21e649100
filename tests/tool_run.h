// Running a command-line tool of ours as a user or a script runs it, in a scratch folder of
// its own.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-tool-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A word of a shell command, quoted.
inline std::string ShellWord(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ToolRun {
  int status = -1;     // the exit status, -1 when the tool did not end normally
  std::string output;  // what it printed, errors included
};

// Runs the tool with the arguments (each one word), with environment assignments
// ("NAME=value") put before it.
inline ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}) {
  std::string command;
  for (const std::string& e : env) command += e.substr(0, e.find('=') + 1) + ShellWord(e.substr(e.find('=') + 1)) + " ";
  command += ShellWord(tool);
  for (const std::string& a : args) command += " " + ShellWord(a);
  ToolRun run;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
