/*
 * Converts, splits, replaces and escapes text for the style modules. The narrow and wide forms of
 * the field and replacement functions share one template each, so both follow the same rules.
 * ParseLogFont builds on these pieces: it cuts out comma fields, reads numbers with
 * ReadDecimalLong and converts the face name with StringUtil. EscapeText is a fixed sequence of
 * ReplaceAll calls, each working on the result of the one before.
 */
#include "style/timeline/string_util.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/win/codepage.h"

namespace {

// Walks from separator to separator and stops early when none is left, which is why a too large
// index gives the last field: index 5 of "a,b" is "b". The start moves on by one character, not by
// the separator's length, so field 1 of "a--b" split at "--" is "-b". An empty separator makes the
// whole text one field, and a negative index acts as 0.
template <typename Char>
std::basic_string<Char> DelimitedField(std::basic_string_view<Char> text, int index,
                                       std::basic_string_view<Char> separator) {
  using View = std::basic_string_view<Char>;
  if (text.empty()) return {};
  std::size_t start = 0;
  std::size_t end = separator.empty() ? View::npos : text.find(separator);
  for (int i = 0; i < index && end != View::npos; ++i) {
    start = end + 1;
    end = text.find(separator, start);
  }
  if (end == View::npos) end = text.size();
  return std::basic_string<Char>(text.substr(start, end - start));
}

template <typename Char>
void Replace(std::basic_string<Char>& text, std::basic_string_view<Char> search,
             std::basic_string_view<Char> replacement) {
  // An empty search would match at each position and the loop would never end.
  if (search.empty()) return;
  // Resuming behind the inserted text is what lets "&" become "&amp;" without finding its own "&"
  // again.
  for (std::size_t at = text.find(search); at != std::basic_string<Char>::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}

}  // namespace

StringUtil::StringUtil() : code_page_(CP_ACP) {}

std::u16string StringUtil::ToWide(std::string_view text) const {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int n = static_cast<int>(text.size());
  // The first call only measures, the second fills. The length is passed explicitly, so no
  // terminator is counted and embedded nulls are converted like other characters. A conversion
  // that fails measures 0 and gives an empty string.
  std::u16string out(static_cast<std::size_t>(MultiByteToWideChar(code_page_, MB_PRECOMPOSED, text.data(), n,
                                                                  nullptr, 0)),
                     u'\0');
  MultiByteToWideChar(code_page_, MB_PRECOMPOSED, text.data(), n, out.data(), static_cast<int>(out.size()));
  return out;
}

std::string StringUtil::ToNarrow(std::u16string_view text) const {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int n = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(code_page_, 0, text.data(), n, nullptr, 0, nullptr,
                                                               nullptr)),
                  '\0');
  WideCharToMultiByte(code_page_, 0, text.data(), n, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  return out;
}

std::string GetDelimitedField(std::string_view text, int index, std::string_view separator) {
  return DelimitedField(text, index, separator);
}

std::u16string GetDelimitedField(std::u16string_view text, int index, std::u16string_view separator) {
  return DelimitedField(text, index, separator);
}

// The character type is spelled out because it cannot be deduced from a plain string literal.
std::string GetCommaField(std::string_view text, int index) { return DelimitedField<char>(text, index, ","); }

std::u16string GetCommaField(std::u16string_view text, int index) {
  return DelimitedField<char16_t>(text, index, u",");
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  Replace(text, search, replacement);
}

void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement) {
  Replace(text, search, replacement);
}

LONG ReadDecimalLong(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Holding the value at 2147483648 keeps a long run of digits from overflowing, yet leaves room
    // for the negative limit: "-99999999999" still ends at -2147483648, and the positive form is
    // cut to 2147483647 below.
    if (value > 1LL + INT32_MAX) value = 1LL + INT32_MAX;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

// A description with too few fields repeats its last one: "-16,0,Arial" reads 0 for the later
// numbers, as "Arial" has no digits, and still finds the face name. An empty text gives zeros and
// an empty name.
void ParseLogFont(LOGFONTA* font, std::u16string_view text) {
  auto number = [text](int field) { return ReadDecimalLong(GetCommaField(text, field)); };
  // Only the low eight bits are kept, so 256 is stored as 0.
  auto byte = [&number](int field) { return static_cast<BYTE>(number(field)); };
  font->lfHeight = number(0);
  font->lfWidth = number(1);
  font->lfEscapement = number(2);
  font->lfOrientation = number(3);
  font->lfWeight = number(4);
  font->lfItalic = byte(5);
  font->lfUnderline = byte(6);
  font->lfStrikeOut = byte(7);
  font->lfCharSet = byte(8);
  font->lfOutPrecision = byte(9);
  font->lfClipPrecision = byte(10);
  font->lfQuality = byte(11);
  font->lfPitchAndFamily = byte(12);
  const std::string face = StringUtil().ToNarrow(GetCommaField(text, 13));
  // The limit counts bytes in the code page and leaves room for the terminator.
  const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::memcpy(font->lfFaceName, face.data(), n);
  font->lfFaceName[n] = '\0';
}

void EscapeText(std::u16string& text) {
  // The order matters: backslashes of the text pass through "&backslash;" so that only they
  // end doubled, and the quotes that the backslash step leaves are escaped as markup last.
  static constexpr std::u16string_view kSteps[][2] = {
      {u"&", u"&amp;"},          {u"\\", u"&backslash;"}, {u"\a", u"\\a"},      {u"\b", u"\\b"},
      {u"\f", u"\\f"},           {u"\n", u"\\n"},         {u"\r", u"\\r"},      {u"\t", u"\\t"},
      {u"\v", u"\\v"},           {u"?", u"\\?"},          {u"'", u"\\'"},       {u"\"", u"\\\""},
      {u"&backslash;", u"\\\\"}, {u"<", u"&lt;"},         {u">", u"&gt;"},      {u"\"", u"&quot;"},
  };
  // A quote becomes \" and then \&quot; in the last step. A literal "&backslash;" in the text is
  // not mistaken for the placeholder, because its "&" has already become "&amp;".
  for (const auto& step : kSteps) ReplaceAll(text, step[0], step[1]);
  text = u"{" + text + u"}";
}
