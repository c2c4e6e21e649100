// A locale whose numbers use a decimal comma, for tests of code that must not depend on the
// locale. Debian installs no such locale by default, so one with only its numeric category is
// made with localedef in a scratch folder (LOCPATH names it) for the C library; the test
// skips, saying why, when that cannot be done. The C++ global locale gets the same numbers
// from a facet of its own: a named C++ locale would be opened through newlocale, which keeps
// memory it never frees when LOCPATH is set.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

struct CommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class CommaLocale {
 public:
  CommaLocale() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-locale-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::ofstream(dir_ + "/comma.def") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                           "grouping 3;3\nEND LC_NUMERIC\n";
    const std::string command = "localedef -c -i '" + dir_ + "/comma.def' -f ANSI_X3.4-1968 '" + dir_ +
                                "/xx_XX' >/dev/null 2>&1";
    // Exit status 1 says the locale was made with warnings (for the categories left out).
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return;
    setenv("LOCPATH", dir_.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "xx_XX")) return;
    previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    entered_ = true;
  }
  ~CommaLocale() {
    if (entered_) {
      std::locale::global(previous_);
      std::setlocale(LC_NUMERIC, "C");
    }
    unsetenv("LOCPATH");
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // Whether the comma locale is in force; when not, the caller skips.
  bool entered() const { return entered_; }

 private:
  std::string dir_;
  bool entered_ = false;
  std::locale previous_;
};

// Enters a comma-decimal locale for the rest of the scope, or skips the test.
#define ORV_IN_COMMA_LOCALE(name)                                                          \
  CommaLocale name;                                                                        \
  if (!name.entered()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef)"; \
  ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the C library reads a decimal comma"
