// Text services of the style modules: conversions between the ANSI code page and UTF-16,
// fields of delimited texts, replacements, font descriptions and the escaped form of the
// text effect. Numbers in texts are read the same whatever the process's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/gdi.h"
#include "platform/win/win_types.h"

class StringUtil {
 public:
  StringUtil();
  virtual ~StringUtil() = default;

  std::u16string ToWide(std::string_view text) const;
  // Characters the code page lacks become '?'.
  std::string ToNarrow(std::u16string_view text) const;

 private:
  UINT code_page_;
};

// Field `index` (from 0) of text split at separator. Field i begins one character after
// separator i - 1, so the rest of a longer separator opens the next field; past the last
// field the last one answers. An empty text gives an empty text.
std::string GetDelimitedField(std::string_view text, int index, std::string_view separator);
std::u16string GetDelimitedField(std::u16string_view text, int index, std::u16string_view separator);
std::string GetCommaField(std::string_view text, int index);
std::u16string GetCommaField(std::u16string_view text, int index);

// Replaces every occurrence of search, left to right; the scan resumes after each inserted
// replacement. An empty search changes nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);
void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement);

// A decimal number as the C runtime's _wtol reads it: white space, an optional sign, digits up
// to the first other character; no digits read 0, and values beyond 32 bits stop at the
// nearest limit.
LONG ReadDecimalLong(std::u16string_view text);

// The 14 comma-separated fields of a font description ("-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial"):
// height, width, escapement, orientation, weight, italic, underline, strike-out, character
// set, output precision, clip precision, quality, pitch and family, then the face name (cut
// to 31 characters). Each number is stored in its field's width.
void ParseLogFont(LOGFONTA* font, std::u16string_view text);

// Plain text as the text effect reads it: markup and control characters escaped, wrapped in
// braces.
void EscapeText(std::u16string& text);
