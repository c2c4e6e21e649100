// Texts a style shows in the user's language: tables of (language id, UTF-8 text) rows, and
// the one language that every table of the module answers in, set by the last locale setter
// of any style or text object.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"

struct LocalizedTextEntry {
  std::int32_t langid;  // 0 ends a table
  const char* text;     // UTF-8
};

constexpr std::int32_t kDefaultTextLanguage = 1033;

class LocalizedText {
 public:
  explicit LocalizedText(const LocalizedTextEntry* table = nullptr) : table_(table) {}

  // The table is not copied: it must outlive the object.
  void SetTable(const LocalizedTextEntry* table) { table_ = table; }
  // A new string with the text of the current language, else of 1033, else of the first row;
  // true only when the current language itself was found. Without a table: an empty string
  // and false.
  bool Lookup(BSTR* out) const;
  // Lookup into *out, which is overwritten without being freed. False for a null out.
  bool GetText(BSTR* out) const;

 private:
  const LocalizedTextEntry* table_;
};

// Sets the language of every LocalizedText of the module.
void SetLocalizedTextLanguage(std::int32_t language);
// The language the last SetLocalizedTextLanguage set (1033 before any).
std::int32_t GetLocalizedTextLanguage();
