#include "style/timeline/localized_text.h"

#include <cstring>

#include "platform/win/codepage.h"

namespace {

// Process-wide and unlocked: the style and text objects that set and read it are used from
// one thread at a time.
std::int32_t g_language = kDefaultTextLanguage;

const LocalizedTextEntry* FindRow(const LocalizedTextEntry* table, std::int32_t language) {
  for (const LocalizedTextEntry* row = table; row->langid != 0; ++row) {
    if (row->langid == language) return row;
  }
  return nullptr;
}

}  // namespace

bool LocalizedText::Lookup(BSTR* out) const {
  if (!table_) {
    *out = SysAllocString(u"");
    return false;
  }
  const LocalizedTextEntry* row = FindRow(table_, g_language);
  const bool found = row != nullptr;
  if (!row) row = FindRow(table_, kDefaultTextLanguage);
  if (!row) row = table_;
  const char* text = row->text ? row->text : "";
  *out = winplat::BstrFromText(winplat::Utf8ToUtf16(std::string_view(text, std::strlen(text))));
  return found;
}

bool LocalizedText::GetText(BSTR* out) const {
  if (!out) return false;
  return Lookup(out);
}

void SetLocalizedTextLanguage(std::int32_t language) { g_language = language; }

std::int32_t GetLocalizedTextLanguage() { return g_language; }
