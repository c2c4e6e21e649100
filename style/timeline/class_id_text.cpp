/*
 * Converts class ids to narrow text and back through wide strings, turning a failure into an empty
 * text or the null GUID instead of an error code.
 */
#include "style/timeline/class_id_text.h"

#include <string>

#include "platform/com/guid.h"
#include "platform/win/codepage.h"

namespace {

constexpr int kClassTextChars = 50;

// One buffer for the whole module, as callers expect: they use the text before the next call.
char g_class_text[kClassTextChars];

}  // namespace

const char* ClsidToString(REFCLSID clsid) {
  OLECHAR wide[kClassTextChars];
  const int n = StringFromGUID2(clsid, wide, kClassTextChars);
  // The count n includes the terminating null, so the conversion ends the narrow text as well.
  const int written = n > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, n, g_class_text, kClassTextChars, nullptr,
                                                  nullptr)
                            : 0;
  if (written <= 0) g_class_text[0] = '\0';
  return g_class_text;
}

GUID StringToGuid(const char* text) {
  GUID clsid = GUID_NULL;
  if (!text) return clsid;
  std::u16string wide;
  for (int i = 0; i < kClassTextChars && text[i]; ++i)
    wide += static_cast<char16_t>(winplat::Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
  if (FAILED(CLSIDFromString(wide.c_str(), &clsid))) clsid = GUID_NULL;
  return clsid;
}
