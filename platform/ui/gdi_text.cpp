// Text on DCs: single runs at a point, formatted lines in a rectangle, extents and metrics.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ui/font.h"
#include "platform/ui/gdi_internal.h"

using namespace winplat::gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Stands for no clipping. A quarter of the int range keeps the arithmetic from overflowing: right
// - left is 1073741823, about half of INT_MAX.
constexpr RECT kNoLimit{INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4};

// Null when the DC has no font or none can be resolved; the callers then fail without drawing.
FontInstance* FontOf(const Dc& dc) { return dc.font ? ResolveFont(dc.font->logfont) : nullptr; }

// The next pen position after c; tabs jump to the next multiple of tab_width from start when
// tab_width is not 0.
int Advance(FontInstance& font, unsigned char c, int pen, int start, int tab_width) {
  // With start 10 and tab width 16, a pen at 37 goes to 10 + (27 / 16 + 1) * 16 = 42. A pen
  // already on a stop moves to the next one, so 42 goes to 58.
  if (c == '\t' && tab_width > 0) return start + ((pen - start) / tab_width + 1) * tab_width;
  return pen + font.GlyphOf(c).advance;
}

// Sums advances, not inked pixels. Tab stops count from the start of the text, as in DrawRun, so a
// measured run and a drawn one end at the same place.
int TextWidth(FontInstance& font, std::string_view text, int tab_width) {
  int pen = 0;
  for (unsigned char c : text) pen = Advance(font, c, pen, 0, tab_width);
  return pen;
}

// Draws a run with its top-left at device (x, y); marks are the indices of characters to
// underline. Glyphs are kept inside limit.
void DrawRun(Dc& dc, FontInstance& font, int x, int y, std::string_view text, const INT* advances,
             const std::vector<int>& marks, const RECT& limit, int tab_width) {
  const FontMetrics& m = font.Metrics();
  const std::uint32_t ink = PixelOf(dc.text_colour);
  const int baseline = y + m.ascent;
  int pen = x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const Glyph& g = font.GlyphOf(c);
    // A glyph without ink, such as a space, only moves the pen.
    if (!g.coverage.empty()) {
      BlendCoverage(dc, pen + g.left, baseline - g.top, g.coverage.data(), g.width, g.rows, g.width, ink, limit);
    }
    // The caller's advances, when given, replace both the font's own and the tab stops, and must
    // hold one entry per character.
    const int next = advances ? pen + advances[i] : Advance(font, c, pen, x, tab_width);
    // The line runs from this pen position to the next, so it covers the whole advance and not
    // just the ink.
    if (std::find(marks.begin(), marks.end(), static_cast<int>(i)) != marks.end()) {
      const int top = baseline + m.underline_offset;
      FillDevice(dc, Intersect(RECT{pen, top, next, top + m.underline_thickness}, limit), ink);
    }
    pen = next;
  }
  // An underlined font gets one line over the whole run, so no gaps show between characters.
  if (m.underline) {
    const int top = baseline + m.underline_offset;
    FillDevice(dc, Intersect(RECT{x, top, pen, top + m.underline_thickness}, limit), ink);
  }
  if (m.strike_out) {
    const int top = baseline - m.strikeout_offset;
    FillDevice(dc, Intersect(RECT{x, top, pen, top + m.underline_thickness}, limit), ink);
  }
}

// One line of DrawTextA's output: the text shown and the characters it underlines.
struct Line {
  std::string text;
  // Indices into text after the '&' signs are gone, in rising order.
  std::vector<int> marks;
};

// '&' marks the next character ("&&" is one '&'); a '&' at the end is dropped.
Line StripPrefixes(std::string_view raw, UINT format) {
  Line line;
  if (format & DT_NOPREFIX) {
    line.text = raw;
    return line;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      line.text += raw[i];
      continue;
    }
    // There is no character left to mark.
    if (i + 1 >= raw.size()) break;
    if (raw[i + 1] == '&') {
      line.text += '&';
      ++i;
    } else if (!(format & DT_HIDEPREFIX)) {
      // The next character is not appended yet, so the current length is its index: "Save &As"
      // becomes "Save As" with mark 5. With DT_HIDEPREFIX the '&' still goes, but nothing is
      // marked.
      line.marks.push_back(static_cast<int>(line.text.size()));
    }
  }
  return line;
}

// Takes the characters from from up to, but not including, to. Marks outside are dropped and the
// others shifted: mark 5 of "Save As" becomes 0 in the slice from 5 to 7.
Line Slice(const Line& line, std::size_t from, std::size_t to) {
  Line out;
  out.text = line.text.substr(from, to - from);
  for (int m : line.marks) {
    if (m >= static_cast<int>(from) && m < static_cast<int>(to)) out.marks.push_back(m - static_cast<int>(from));
  }
  return out;
}

// Breaks a paragraph between words so that each line fits width where it can; a word wider
// than the line stands alone. The spaces at a break belong to no line.
void WrapWords(FontInstance& font, const Line& paragraph, int width, int tab_width, std::vector<Line>* out) {
  const std::string& t = paragraph.text;
  std::size_t start = 0;
  // Runs at least once, so that an empty paragraph still yields one empty line and keeps its
  // height.
  do {
    std::size_t end = start;
    std::size_t fit = std::string::npos;  // the end of the longest run of words that fits
    while (end < t.size()) {
      std::size_t word_end = t.find(' ', end);
      if (word_end == std::string::npos) word_end = t.size();
      // Measures from the start of the line each time, because the spaces between words count and
      // a tab's width depends on where it falls.
      const bool fits = TextWidth(font, std::string_view(t).substr(start, word_end - start), tab_width) <= width;
      // Stops at the last word that fitted. For "aa bb cc" with room for "aa bb", fit is 5 when
      // "cc" fails, the line is "aa bb", and the next one starts at 6.
      if (!fits && fit != std::string::npos) break;
      // Also reached by a first word that is too wide: it is taken anyway, so that the loop moves
      // on.
      fit = word_end;
      end = word_end;
      if (!fits) break;
      while (end < t.size() && t[end] == ' ') ++end;
    }
    // Only an empty text gets here without having set fit.
    if (fit == std::string::npos) fit = t.size();
    out->push_back(Slice(paragraph, start, fit));
    start = fit;
    while (start < t.size() && t[start] == ' ') ++start;
  } while (start < t.size());
}

// Cuts a line to width with "..." at its end, or for DT_PATH_ELLIPSIS in the part before its
// last backslash, so that the file name stays whole where it can.
Line Ellipsis(FontInstance& font, const Line& line, int width, UINT format, int tab_width) {
  const auto fits = [&](const std::string& s) { return TextWidth(font, s, tab_width) <= width; };
  if (fits(line.text)) return line;
  const std::size_t slash = line.text.rfind('\\');
  if ((format & DT_PATH_ELLIPSIS) && slash != std::string::npos) {
    const std::string tail = line.text.substr(slash);
    // Gives up one more character before the backslash at each turn, so the longest beginning that
    // fits wins: "C:\docs\report.txt" is first tried as "C:\doc...\report.txt".
    for (std::size_t keep = slash; keep-- > 0;) {
      if (fits(line.text.substr(0, keep) + "..." + tail)) {
        Line out = Slice(line, 0, keep);
        out.text += "...";
        for (int m : line.marks) {
          // Marks in the tail move with it, past the kept part and the three dots. In that example
          // a mark at 8, the 'r', becomes 8 - 7 + 6 + 3 = 10.
          if (m >= static_cast<int>(slash)) out.marks.push_back(m - static_cast<int>(slash) + static_cast<int>(keep) + 3);
        }
        out.text += tail;
        return out;
      }
    }
    // Even "..." and the file name are too wide together, so the name is cut at its end. Passing
    // DT_END_ELLIPSIS alone keeps the call from coming back to this branch.
    Line rest;
    rest.text = "..." + tail;
    return Ellipsis(font, rest, width, DT_END_ELLIPSIS, tab_width);
  }
  // At 0 the result is "..." alone, even if that is wider than the space.
  std::size_t keep = line.text.size();
  while (keep > 0 && !fits(line.text.substr(0, keep) + "...")) --keep;
  Line out = Slice(line, 0, keep);
  out.text += "...";
  return out;
}

std::string Hex(UINT value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  FontInstance* font = d ? FontOf(*d) : nullptr;
  if (!font || !size || length < 0 || (length > 0 && !text)) return FALSE;
  // A tab width of 0 measures tabs as plain glyphs, as TextAt draws them. An empty text has width
  // 0 but still the font's height.
  size->cx = TextWidth(*font, std::string_view(text ? text : "", static_cast<std::size_t>(length)), 0);
  size->cy = font->Metrics().height;
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  FontInstance* font = d ? FontOf(*d) : nullptr;
  if (!font || !metrics) return FALSE;
  const FontMetrics& m = font->Metrics();
  *metrics = TEXTMETRICA{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internal_leading;
  metrics->tmAveCharWidth = m.average_width;
  metrics->tmMaxCharWidth = m.max_width;
  metrics->tmWeight = m.weight;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = 0x1F;
  metrics->tmBreakChar = 0x20;
  metrics->tmItalic = m.italic ? 1 : 0;
  metrics->tmUnderlined = m.underline ? 1 : 0;
  metrics->tmStruckOut = m.strike_out ? 1 : 0;
  // The low bit set means variable pitch, as on the platform; the family is swiss or modern.
  metrics->tmPitchAndFamily = static_cast<BYTE>((m.fixed_pitch ? FF_MODERN : FF_SWISS | 0x01) | 0x04);
  metrics->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

namespace {

// ExtTextOutA on a live DC with its font.
void TextAt(Dc& d, FontInstance& font, int x, int y, UINT options, const RECT* rect, std::string_view s,
            const INT* advances) {
  const std::uint32_t bk = PixelOf(d.bk_colour);
  const RECT limit = (options & ETO_CLIPPED) && rect ? ToDevice(d, Normalized(*rect)) : kNoLimit;
  // Fills the rectangle whatever the background mode is, and does so before the text is drawn over
  // it.
  if ((options & ETO_OPAQUE) && rect) FillDevice(d, ToDevice(d, Normalized(*rect)), bk);
  int width = 0;
  if (advances) {
    // Must add up the same advances that DrawRun uses, or the background would not match the text.
    for (std::size_t i = 0; i < s.size(); ++i) width += advances[i];
  } else {
    width = TextWidth(font, s, 0);
  }
  const POINT at = ToDevice(d, POINT{x, y});
  if (d.bk_mode == OPAQUE) {
    FillDevice(d, Intersect(RECT{at.x, at.y, at.x + width, at.y + font.Metrics().height}, limit), bk);
  }
  DrawRun(d, font, at.x, at.y, s, advances, {}, limit, 0);
}

}  // namespace

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* advances) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  // The length is passed on as an int and characters are indexed by int, so longer texts are
  // refused.
  if (!d || (length > 0 && !text) || length > INT_MAX) return FALSE;
  FontInstance* font = FontOf(*d);
  if (!font) return FALSE;
  if (TraceOn()) {
    Trace("ExtTextOutA", TraceInts({x, y}), Hex(options), TraceRect(rect),
          TraceText(text, static_cast<int>(length)));
  }
  TextAt(*d, *font, x, y, options, rect, std::string_view(text ? text : "", length), advances);
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || length < 0 || (length > 0 && !text)) return FALSE;
  FontInstance* font = FontOf(*d);
  if (!font) return FALSE;
  if (TraceOn()) Trace("TextOutA", TraceInts({x, y}), TraceText(text, length));
  TextAt(*d, *font, x, y, 0, nullptr, std::string_view(text ? text : "", static_cast<std::size_t>(length)), nullptr);
  return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  // A null text is accepted only with length 0, so the strlen below never sees null.
  if (!d || !rect || (!text && length != 0)) return 0;
  FontInstance* font = FontOf(*d);
  if (!font) return 0;
  const std::string_view raw(text ? text : "", length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
  if (TraceOn()) Trace("DrawTextA", TraceText(raw.data(), static_cast<int>(raw.size())), TraceRect(rect), Hex(format));
  const FontMetrics& m = font->Metrics();
  const int tab_width = (format & DT_EXPANDTABS) ? 8 * m.average_width : 0;
  const int box_width = rect->right - rect->left;

  std::vector<Line> lines;
  std::size_t start = 0;
  while (true) {
    // A single line takes the whole text, line breaks included, as one paragraph.
    std::size_t end = (format & DT_SINGLELINE) ? std::string::npos : raw.find_first_of("\r\n", start);
    // Prefixes go before any measuring, so a '&' that is not shown takes up no width in wrapping
    // or alignment.
    const Line paragraph = StripPrefixes(raw.substr(start, end == std::string::npos ? std::string::npos : end - start), format);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      WrapWords(*font, paragraph, box_width, tab_width, &lines);
    } else {
      lines.push_back(paragraph);
    }
    if (end == std::string::npos) break;
    // A "\r\n" pair is one break, while "\n\r" is two. After a break at the very end, start equals
    // raw.size(), which substr accepts, and an empty last line follows.
    start = end + ((raw[end] == '\r' && end + 1 < raw.size() && raw[end + 1] == '\n') ? 2 : 1);
  }
  // Comes before the widths are taken, so DT_CALCRECT reports the shortened lines.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (Line& line : lines) line = Ellipsis(*font, line, box_width, format, tab_width);
  }

  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, TextWidth(*font, line.text, tab_width));
  const int total = static_cast<int>(lines.size()) * m.height;
  // Only measures: the rectangle shrinks or grows to the text from its top-left corner, and
  // nothing is drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - m.height) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - m.height;
  }
  const RECT limit = (format & DT_NOCLIP) ? kNoLimit : ToDevice(*d, Normalized(*rect));
  const std::uint32_t bk = PixelOf(d->bk_colour);
  int y = top;
  for (const Line& line : lines) {
    const int w = TextWidth(*font, line.text, tab_width);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (box_width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    const POINT at = ToDevice(*d, POINT{x, y});
    if (d->bk_mode == OPAQUE) FillDevice(*d, Intersect(RECT{at.x, at.y, at.x + w, at.y + m.height}, limit), bk);
    DrawRun(*d, *font, at.x, at.y, line.text, nullptr, line.marks, limit, tab_width);
    y += m.height;
  }
  // For a centred or bottom-aligned line, the result reaches from the rectangle's top to the
  // text's bottom: 7 + 16 = 23 in the case above.
  return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + total : total;
}
