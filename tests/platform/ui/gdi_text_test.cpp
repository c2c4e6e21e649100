// Text through FreeType and the DejaVu faces: metrics, extents, runs at a point and formatted
// lines, probed by pixels, and one pinned picture of text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_canvas.h"
#include "platform/ui/gdi_surface.h"

namespace {

// The expected pixel values in these tests are written 0xRRGGBB, while a COLORREF keeps red in its
// low byte: RGB(255, 255, 0) is 0x00FFFF as a COLORREF but is checked below as 0xFFFF00.
constexpr std::uint32_t kFace = 0xD4D0C8;  // COLOR_BTNFACE

// Starts from -1 so that a call which leaves the size unwritten shows up as an impossible extent
// instead of passing for an empty one.
SIZE Extent(HDC dc, const std::string& text) {
  SIZE s{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s));
  return s;
}

// The bounding box of pixels that differ from the background, or an empty box.
RECT Ink(const Canvas& c, std::uint32_t background) {
  // The box starts inside out, so the first differing pixel sets all four sides. Without such a
  // pixel it stays that way: {80, 30, 0, 0} on an 80 by 30 canvas, not four zeros.
  RECT box{c.width(), c.height(), 0, 0};
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (c.At(x, y) == background) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      // Right and bottom are exclusive, as in any RECT: a lone pixel at (5, 7) gives {5, 7, 6, 8}.
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(GdiFonts, MetricsFollowTheRequest) {
  Canvas canvas(10, 10);
  TEXTMETRICA tm{};
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11) << "lfHeight -11 asks for an 11-pixel em";
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // With the em of 11 this leaves an internal leading of 2, and with the ascent of 10 a descent of
  // 3. The line height 13 and the ascent 10 return as plain numbers in the tests below.
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAscent, 10);

  // A positive height asks for the whole cell, leading included, where the negative one above
  // asked for the em alone.
  HFONT cell = CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  SelectObject(canvas.dc(), cell);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 20) << "lfHeight 20 asks for 20-pixel cells";
  EXPECT_EQ(Extent(canvas.dc(), "x").cy, 20);

  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Courier New");
  HFONT mono = CreateFontIndirectA(&lf);
  LOGFONTA back{};
  ASSERT_EQ(GetObjectA(mono, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_STREQ(back.lfFaceName, "Courier New");
  SelectObject(canvas.dc(), mono);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  // The sense of this bit is inverted in the Win32 interface: TMPF_FIXED_PITCH set means variable
  // pitch, so a monospaced face has to report it clear.
  EXPECT_EQ(tm.tmPitchAndFamily & 0x01, 0) << "fixed pitch";
  EXPECT_EQ(Extent(canvas.dc(), "iii").cx, Extent(canvas.dc(), "WWW").cx);
  // Besides giving a proportional face for the contrast, this takes mono out of the DC; a font
  // must not be deleted while it is selected.
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  EXPECT_NE(Extent(canvas.dc(), "iii").cx, Extent(canvas.dc(), "WWW").cx);
  DeleteObject(cell);
  DeleteObject(mono);
}

TEST(GdiText, ExtentsAddUp) {
  Canvas canvas(10, 10);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_EQ(Extent(canvas.dc(), "Hello").cx, 28);
  EXPECT_EQ(Extent(canvas.dc(), "Hel").cx + Extent(canvas.dc(), "lo").cx, 28) << "no kerning between runs";
  EXPECT_EQ(Extent(canvas.dc(), "").cx, 0);
  // An empty run has no width but keeps the line height, which lets callers lay out blank lines.
  EXPECT_EQ(Extent(canvas.dc(), "").cy, 13);
  // The byte 0xE4 is a whole letter in code page 1252 but an incomplete sequence in UTF-8, so a
  // width here shows that the text is read through the code page.
  EXPECT_GT(Extent(canvas.dc(), "\xe4").cx, 0) << "code page 1252 letters have glyphs";
  SIZE s{};
  EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc(), "a", -1, &s));
}

TEST(GdiText, RunsStayInTheirCellAndFillItWhenOpaque) {
  Canvas canvas(80, 30, kFace);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const SIZE size = Extent(canvas.dc(), "Abbruch");
  // A new DC fills behind its text. Without this call Ink would find the filled cell instead of
  // the glyphs; the second canvas below relies on that default and sets just the colour.
  SetBkMode(canvas.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutA(canvas.dc(), 5, 7, "Abbruch", 7));
  const RECT ink = Ink(canvas, kFace);
  EXPECT_GE(ink.left, 5);
  EXPECT_GE(ink.top, 7);
  EXPECT_LE(ink.right, 5 + size.cx);
  EXPECT_LE(ink.bottom, 7 + size.cy);
  // The run's y is the top of its cell, so the baseline lies one ascent of 10 lower. The last
  // inked row is 7 + 9 = 16, and the exclusive bottom is 17.
  EXPECT_EQ(ink.bottom, 7 + 10) << "no descenders: the ink ends on the baseline";
  EXPECT_EQ(canvas.At(5, 7 + 9), 0u) << "the left foot of the A, black on the baseline row";
  EXPECT_EQ(canvas.At(5 + 8, 7 + 1), 0u) << "the top of the first b's stem";

  Canvas opaque(80, 30, kFace);
  SelectObject(opaque.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkColor(opaque.dc(), RGB(255, 255, 0));
  ASSERT_TRUE(TextOutA(opaque.dc(), 5, 7, "Abbruch", 7));
  EXPECT_EQ(opaque.At(5 + size.cx - 1, 7), 0xFFFF00u) << "the cell's corners take the background colour";
  EXPECT_EQ(opaque.At(5, 7 + size.cy - 1), 0xFFFF00u);
  // The fill covers columns 5 to 5 + cx - 1 and rows 7 to 19; the next column and the next row
  // must keep the face colour.
  EXPECT_EQ(opaque.At(5 + size.cx, 7), kFace);
  EXPECT_EQ(opaque.At(5, 7 + size.cy), kFace);
}

TEST(GdiText, ExtTextOutOpaqueAndClipped) {
  Canvas canvas(80, 30, kFace);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  // As an owner-drawn combo row: the whole item rectangle in the highlight colour.
  SetTextColor(canvas.dc(), GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetBkColor(canvas.dc(), GetSysColor(COLOR_HIGHLIGHT));
  const RECT item{0, 2, 80, 19};
  // The item is 17 pixels high and the text 13, so the run starts at 2 + 2 = 4 and covers rows 4
  // to 16. Rows 2, 3, 17 and 18 get their colour from the ETO_OPAQUE rectangle alone.
  ASSERT_TRUE(ExtTextOutA(canvas.dc(), 22, 2 + (17 - 13) / 2, ETO_OPAQUE, &item, "File", 4, nullptr));
  EXPECT_EQ(canvas.At(0, 2), 0x0A246Au);
  EXPECT_EQ(canvas.At(79, 18), 0x0A246Au);
  EXPECT_EQ(canvas.At(0, 19), kFace);
  EXPECT_EQ(Ink(canvas, 0x0A246A).left, 0) << "white ink on the highlight";
  EXPECT_GT(canvas.Count(0xFFFFFF), 10);

  Canvas clipped(80, 30, kFace);
  SelectObject(clipped.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(clipped.dc(), TRANSPARENT);
  // The text cell runs from row 5 to row 17 with its baseline edge at 15, so a clip at row 12 cuts
  // through the letters themselves, not just the descender of the g.
  const RECT half{0, 0, 80, 12};
  ASSERT_TRUE(ExtTextOutA(clipped.dc(), 2, 5, ETO_CLIPPED, &half, "Wg", 2, nullptr));
  EXPECT_LE(Ink(clipped, kFace).bottom, 12);
  EXPECT_TRUE(ExtTextOutA(clipped.dc(), 0, 0, ETO_OPAQUE, &half, nullptr, 0, nullptr)) << "a fill without text";
  // The caller's advances replace the font's own widths. The second l therefore starts at x = 20,
  // and its ink cannot end before an exclusive right edge of 21.
  const INT advances[] = {20, 20};
  Canvas spaced(80, 30, kFace);
  SelectObject(spaced.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(spaced.dc(), TRANSPARENT);
  ASSERT_TRUE(ExtTextOutA(spaced.dc(), 0, 0, 0, nullptr, "ll", 2, advances));
  const RECT first = Ink(spaced, kFace);
  EXPECT_GE(first.right, 21) << "the second l starts 20 pixels after the first";
}

TEST(GdiDrawText, AlignmentLinesAndMeasuring) {
  Canvas canvas(100, 60, kFace);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const int word = Extent(canvas.dc(), "Suchen").cx;
  RECT calc{10, 10, 10, 10};
  // DT_CALCRECT keeps the left and top corner and moves the other two sides to fit the text: the
  // bottom becomes 10 + 13 = 23. The return value is the height alone.
  EXPECT_EQ(DrawTextA(canvas.dc(), "Suchen", -1, &calc, DT_CALCRECT | DT_SINGLELINE), 13);
  EXPECT_EQ(calc.right, 10 + word);
  EXPECT_EQ(calc.bottom, 23);
  EXPECT_EQ(canvas.Count(kFace), 100 * 60) << "measuring draws nothing";

  // The width has room for one word and 5 pixels more, so each of the three words falls on its own
  // line, 39 pixels in all.
  RECT wrap{0, 0, word + 5, 0};
  EXPECT_EQ(DrawTextA(canvas.dc(), "Suchen nach Suchen", -1, &wrap, DT_CALCRECT | DT_WORDBREAK), 3 * 13);
  EXPECT_LE(wrap.right, word + 5);
  RECT lines{0, 0, 200, 0};
  // A carriage return with its line feed counts as one break, as does a line feed alone; counting
  // them separately would give four lines.
  EXPECT_EQ(DrawTextA(canvas.dc(), "a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * 13);

  struct Case {
    UINT format;
    int left, top;  // where the word's cell starts in the rectangle {0, 0, 100, 60}
  };
  const Case cases[] = {
      {DT_LEFT | DT_SINGLELINE, 0, 0},
      {DT_CENTER | DT_SINGLELINE | DT_VCENTER, (100 - word) / 2, (60 - 13) / 2},
      {DT_RIGHT | DT_SINGLELINE | DT_BOTTOM, 100 - word, 60 - 13},
  };
  for (const Case& c : cases) {
    Canvas probe(100, 60, kFace);
    SelectObject(probe.dc(), GetStockObject(DEFAULT_GUI_FONT));
    // The opaque background turns the cell into a solid block, so Ink measures the cell's edges
    // and not the outline of the letters.
    SetBkColor(probe.dc(), RGB(255, 255, 0));
    RECT r{0, 0, 100, 60};
    const int height = DrawTextA(probe.dc(), "Suchen", -1, &r, c.format);
    // The height is counted from the top of the rectangle to the bottom of the text. Centred, the
    // top is (60 - 13) / 2 = 23 and the result 36; at the bottom it is 47 + 13 = 60.
    EXPECT_EQ(height, c.top + 13) << c.format;
    const RECT cell = Ink(probe, kFace);
    EXPECT_EQ(cell.left, c.left) << c.format;
    EXPECT_EQ(cell.top, c.top) << c.format;
    EXPECT_EQ(cell.right, c.left + word) << c.format;
  }
}

TEST(GdiDrawText, MnemonicsAndEllipses) {
  Canvas canvas(100, 30, kFace);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  // The rectangle starts at x = 0, so the right side that DT_CALCRECT writes is the width itself.
  const auto width = [&](const char* text, UINT format) {
    RECT r{0, 0, 100, 0};
    DrawTextA(canvas.dc(), text, -1, &r, format | DT_CALCRECT | DT_SINGLELINE);
    return static_cast<int>(r.right);
  };
  EXPECT_EQ(width("&Open", 0), Extent(canvas.dc(), "Open").cx);
  EXPECT_EQ(width("a&&b", 0), Extent(canvas.dc(), "a&b").cx);
  EXPECT_EQ(width("&Open", DT_NOPREFIX), Extent(canvas.dc(), "&Open").cx);
  EXPECT_EQ(width("&Open", DT_HIDEPREFIX), Extent(canvas.dc(), "Open").cx);

  const auto underline_rows = [](UINT format) {
    Canvas c(60, 20, kFace);
    SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 60, 20};
    DrawTextA(c.dc(), "&x", -1, &r, format | DT_SINGLELINE);
    return Ink(c, kFace).bottom;
  };
  EXPECT_GT(underline_rows(0), underline_rows(DT_HIDEPREFIX)) << "the mnemonic's underline lies below the x";

  RECT end{0, 0, 60, 0};
  // The upper bound shows that the text was shortened to fit, the lower one that no more was
  // dropped than needed to make room for the dots.
  DrawTextA(canvas.dc(), "Effekt-Einstellungen", -1, &end, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(end.right, 60);
  EXPECT_GT(end.right, 40);

  // The file name after the last backslash stays whole.
  const char* path = "C:\\Programme\\Orvalis\\Effekte\\store.dat";
  // This is the shortest form the path may take; the 20 spare pixels leave room for some of the
  // leading folders.
  const int name = Extent(canvas.dc(), "...\\store.dat").cx;
  RECT p{0, 0, name + 20, 0};
  DrawTextA(canvas.dc(), path, -1, &p, DT_CALCRECT | DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_GE(p.right, name);
  EXPECT_LE(p.right, name + 20);
}

// The pixels of a picture against a pinned PNG beside the tests; a mismatch leaves the picture
// drawn now beside the build for a look.
void ExpectPinned(const Canvas& canvas, const std::string& name) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  // A failed ASSERT returns from this helper alone; the calling test goes on.
  ASSERT_NE(source, nullptr);
  const std::string golden = std::string(source) + "/tests/platform/ui/golden/" + name;
  std::ifstream in(golden, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  HBITMAP pinned = GdiBitmapFromPng(bytes.data(), bytes.size());
  // A pinned file that yields no bitmap counts as a mismatch, so the picture drawn now is still
  // written out below.
  bool same = pinned != nullptr;
  if (pinned) {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, pinned);
    BITMAP info{};
    GetObjectA(pinned, sizeof info, &info);
    // The sizes are compared first because the loops run over the canvas's dimensions and would
    // read outside a smaller bitmap.
    same = info.bmWidth == canvas.width() && info.bmHeight == canvas.height();
    for (int y = 0; same && y < canvas.height(); ++y) {
      for (int x = 0; same && x < canvas.width(); ++x) same = Px(GetPixel(mem, x, y)) == canvas.At(x, y);
    }
    // The bitmap has to leave the memory DC before either of them is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(pinned);
  }
  if (!same) {
    const std::string actual = "actual_" + name;
    GdiSurfaceWritePng(canvas.surface(), nullptr, actual.c_str());
    ADD_FAILURE() << "the picture differs from " << golden << "; this run drew " << actual;
  }
}

TEST(GdiText, PinnedPictureOfText) {
  Canvas canvas(120, 44, kFace);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(canvas.dc(), TRANSPARENT);
  RECT label{4, 2, 116, 16};
  // The literal is split after \xdf because a hex escape takes in all hex digits that follow, and
  // the e would be one of them.
  DrawTextA(canvas.dc(), "&Gr\xf6\xdf" "e: 42", -1, &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  // The 1 after the weight is the italic flag, so this run pins a slanted bold face.
  HFONT bold = CreateFontA(-11, 0, 0, 0, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(canvas.dc(), bold);
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), GetSysColor(COLOR_HIGHLIGHT));
  SetTextColor(canvas.dc(), GetSysColor(COLOR_HIGHLIGHTTEXT));
  TextOutA(canvas.dc(), 4, 22, "Weitersuchen", 12);
  SelectObject(canvas.dc(), old);
  DeleteObject(bold);
  ExpectPinned(canvas, "gdi_text.png");
}

}  // namespace
