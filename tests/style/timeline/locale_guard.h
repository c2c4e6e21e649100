// Runs a test under a named locale of the C library and of the C++ library, restoring the
// "C" locale afterwards. Tests of number reading and writing run under the "C" locale and
// under a locale whose decimal separator is a comma; a machine without that locale skips them
// (scripts/install-deps generates it).
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

inline constexpr const char* kCommaDecimalLocale = "de_DE.UTF-8";

class LocaleTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    std::locale::global(std::locale(GetParam()));
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), std::string(GetParam()) == "C" ? "." : ",");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
};

#define ORV_LOCALE_TESTS(suite) \
  INSTANTIATE_TEST_SUITE_P(Locales, suite, ::testing::Values("C", kCommaDecimalLocale))
