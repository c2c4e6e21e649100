// Names compared without regard to case through the ISO 8859-1 (Latin-1) case tables.
#pragma once

#include <array>

namespace compare_no_case_detail {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    t[c] = static_cast<unsigned char>(capital ? c + 0x20 : c);
  }
  return t;
}

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool small = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    t[c] = static_cast<unsigned char>(small ? c - 0x20 : c);
  }
  return t;
}

}  // namespace compare_no_case_detail

// 'A'..'Z' and 0xC0..0xDE (0xD7 excepted) to their small letters; every other byte to itself.
inline constexpr std::array<unsigned char, 256> kLowerCaseTable = compare_no_case_detail::MakeLowerTable();
// 'a'..'z' and 0xE0..0xFE (0xF7 excepted) to their capitals; every other byte (0xDF and
// 0xFF included) to itself.
inline constexpr std::array<unsigned char, 256> kUpperCaseTable = compare_no_case_detail::MakeUpperTable();

// 0 when the two texts are equal after upper-casing both, else the difference of the first
// unequal upper-cased bytes (as unsigned values).
int CompareNoCase(const char* a, const char* b);
// The order of names in listings and indexes: the same as CompareNoCase.
int CompareNames(const char* a, const char* b);
// CompareNoCase over at most n characters; 0 when n < 1.
int CompareNoCaseN(const char* a, const char* b, int n);
