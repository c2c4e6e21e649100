// Device-independent bitmaps onto DCs (24 and 32 bits, both row orders, bands, stretching),
// copies between DCs, and PNG pictures in and out.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_surface.h"
#include "platform/ui/gdi_canvas.h"

namespace {

// A test picture's pixel at (x, y) counted from the top: distinct in every channel.
std::uint32_t Picture(int x, int y) { return (0x10u * (x + 1)) << 16 | (0x20u * (y + 1)) << 8 | 0x05u; }

// A DIB of the picture, width x height, rows padded to four bytes, in the given row order and
// bit depth; pitch_width pixels per row when wider than the picture (as band buffers are).
struct Dib {
  // The sign of biHeight carries the row order: positive for bottom-up, negative for top-down.
  BITMAPINFO info{};
  // Rows in memory order, including padding and any pixels beyond the picture's width.
  std::vector<std::uint8_t> bits;
};

// Writes the picture so that Picture(x, y) is the pixel seen at (x, y) from the top in either row
// order; only the place in memory differs. A pitch_width of 0 means the rows are as wide as the
// picture.
Dib MakeDib(int width, int height, int bits_per_pixel, bool bottom_up, int pitch_width = 0) {
  Dib dib;
  const int row_pixels = pitch_width ? pitch_width : width;
  BITMAPINFOHEADER& h = dib.info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = row_pixels;
  h.biHeight = bottom_up ? height : -height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits_per_pixel);
  h.biCompression = BI_RGB;
  // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which gives 16
  // bytes, and a pitch of 8 pixels gives 24.
  const std::size_t stride = (static_cast<std::size_t>(row_pixels) * bits_per_pixel + 31) / 32 * 4;
  // The filler stays in the padding, in the pixels past the width and in the fourth byte of 32-bit
  // pixels. Picture always has blue 0x05, so filler drawn by mistake shows up.
  dib.bits.assign(stride * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    // In a bottom-up DIB of 3 rows, the top row y = 0 goes to memory row 2.
    const int memory_row = bottom_up ? height - 1 - y : y;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = dib.bits.data() + memory_row * stride + x * (bits_per_pixel / 8);
      const std::uint32_t c = Picture(x, y);
      // Bytes go in the order blue, green, red: Picture(0, 0) is 0x102005 and is stored as 05 20
      // 10.
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  return dib;
}

TEST(GdiDib, RowOrdersDepthsAndPadding) {
  struct Case {
    int bits;
    bool bottom_up;
    int pitch_width;
  };
  // The last case has a header 8 pixels wide while only 5 are drawn, so the stride must come from
  // the header and not from the width passed in the call.
  const Case cases[] = {{24, true, 0}, {24, false, 0}, {32, true, 0}, {32, false, 0}, {24, true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << (c.bottom_up ? "bottom-up" : "top-down")
                                    << ", rows of " << c.pitch_width);
    Canvas canvas(12, 8, 0x777777);
    const Dib dib = MakeDib(5, 3, c.bits, c.bottom_up, c.pitch_width);
    // The result is the number of scan lines set, here all 3. The picture lands on columns 2 to 6
    // and rows 1 to 3, so (7, 1) and (2, 4) below are the first pixels outside it.
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc(), 2, 1, 5, 3, 0, 0, 0, 3, dib.bits.data(), &dib.info, DIB_RGB_COLORS), 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) ASSERT_EQ(canvas.At(2 + x, 1 + y), Picture(x, y)) << x << "," << y;
    }
    EXPECT_EQ(canvas.At(7, 1), 0x777777u) << "pixels beyond the width given are not drawn";
    EXPECT_EQ(canvas.At(2, 4), 0x777777u);
  }
}

TEST(GdiDib, BandsOfScanLinesAndSourceOffsets) {
  // A bottom-up DIB of 4 rows whose data holds only DIB rows 2 and 3: the top two rows.
  Dib dib = MakeDib(3, 4, 24, true);
  const std::size_t stride = 12;
  // Skips two rows of 12 bytes. What is left are memory rows 2 and 3, which hold the picture's
  // rows 1 and 0.
  std::vector<std::uint8_t> top_rows(dib.bits.begin() + 2 * stride, dib.bits.end());
  Canvas canvas(6, 6, 0x777777);
  // The header still describes 4 rows; the start scan of 2 and the count of 2 say which of them
  // the data holds. The result counts only those, and they land on canvas rows 0 and 1.
  ASSERT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 3, 4, 0, 0, 2, 2, top_rows.data(), &dib.info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(canvas.At(0, 0), Picture(0, 0));
  EXPECT_EQ(canvas.At(2, 1), Picture(2, 1));
  EXPECT_EQ(canvas.At(0, 2), 0x777777u) << "rows the data does not hold stay";

  // Source (1, 1) of a bottom-up DIB counts from the bottom-left corner.
  Canvas offset(6, 6, 0x777777);
  // DIB rows 1 and 2 from the bottom are picture rows 2 and 1. With four rows these are the middle
  // two from either end, so the top-down case below expects the same pixels.
  SetDIBitsToDevice(offset.dc(), 0, 0, 2, 2, 1, 1, 0, 4, dib.bits.data(), &dib.info, DIB_RGB_COLORS);
  EXPECT_EQ(offset.At(0, 0), Picture(1, 1));
  EXPECT_EQ(offset.At(1, 1), Picture(2, 2));
  const Dib down = MakeDib(3, 4, 24, false);
  SetDIBitsToDevice(offset.dc(), 3, 0, 2, 2, 1, 1, 0, 4, down.bits.data(), &down.info, DIB_RGB_COLORS);
  EXPECT_EQ(offset.At(3, 0), Picture(1, 1)) << "a top-down DIB counts from its top-left corner";
  EXPECT_EQ(offset.At(4, 1), Picture(2, 2));
}

TEST(GdiDib, HeadersThatCannotBeDrawnAreRefused) {
  const Dib good = MakeDib(2, 2, 24, true);
  struct Case {
    const char* what;
    // Changes one field of a good header, so each refusal can be traced to that field alone.
    void (*spoil)(BITMAPINFOHEADER*);
  };
  const Case cases[] = {
      {"16 bits", [](BITMAPINFOHEADER* h) { h->biBitCount = 16; }},
      {"bit fields", [](BITMAPINFOHEADER* h) { h->biCompression = 3; }},
      {"two planes", [](BITMAPINFOHEADER* h) { h->biPlanes = 2; }},
      {"no width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
      {"no height", [](BITMAPINFOHEADER* h) { h->biHeight = 0; }},
      {"short header", [](BITMAPINFOHEADER* h) { h->biSize = 12; }},
      {"huge", [](BITMAPINFOHEADER* h) { h->biWidth = 1 << 20; }},
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 4, 0x777777);
    // A fresh copy for each case, so one case's change does not carry over to the next.
    BITMAPINFO info = good.info;
    c.spoil(&info.bmiHeader);
    // The bits belong to a 2 x 2 picture, 16 bytes in all. The call has to refuse by the header
    // before it reads pixels: the "huge" width would make a single row over 3 million bytes long.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 2, good.bits.data(), &info, DIB_RGB_COLORS), 0)
        << c.what;
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2, good.bits.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0)
        << c.what;
    // All 16 pixels of the 4 x 4 canvas keep their colour, so a refusal draws nothing, not even in
    // part.
    EXPECT_EQ(canvas.Count(0x777777), 16) << c.what;
  }
  Canvas canvas(4, 4);
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 3, good.bits.data(), &good.info, DIB_RGB_COLORS), 0)
      << "more scan lines than the DIB has";
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 2, good.bits.data(), &good.info, DIB_PAL_COLORS), 0);
}

TEST(GdiDib, StretchMirrorAndRasterOperation) {
  const Dib dib = MakeDib(2, 2, 32, true);
  Canvas canvas(8, 8);
  // The result counts source scan lines, 2, and not the 4 rows drawn. Each source pixel becomes a
  // 2 x 2 block, so (2, 1) is the first column of source pixel (1, 0).
  ASSERT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(canvas.At(1, 1), Picture(0, 0));
  EXPECT_EQ(canvas.At(2, 1), Picture(1, 0));
  EXPECT_EQ(canvas.At(3, 3), Picture(1, 1));
  // Starts at x = 8 and runs left over columns 7 to 4, so the source's left column ends up on the
  // right.
  StretchDIBits(canvas.dc(), 8, 4, -4, 4, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(canvas.At(4, 4), Picture(1, 0)) << "a negative width mirrors";
  EXPECT_EQ(canvas.At(7, 4), Picture(0, 0));
  const Dib big = MakeDib(4, 4, 24, false);
  // The centre of target pixel 0 lies at 0.5 x 4 / 2 = 1 in the source, and that of pixel 1 at 3.
  // Hence (1, 1) and (3, 3) are taken and nothing is averaged.
  StretchDIBits(canvas.dc(), 0, 4, 2, 2, 0, 0, 4, 4, big.bits.data(), &big.info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(canvas.At(0, 4), Picture(1, 1)) << "shrinking takes the pixel under each centre";
  EXPECT_EQ(canvas.At(1, 5), Picture(3, 3));
  // One pixel from the 2 x 2 picture is the one under the centre, (1, 1), which is also
  // what (3, 3) holds.
  StretchDIBits(canvas.dc(), 3, 3, 1, 1, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCINVERT);
  EXPECT_EQ(canvas.At(3, 3), 0u) << "the picture's pixel XOR itself";
}

TEST(GdiBitBlt, MemoryDcsOverlapAndRasterOperations) {
  Canvas canvas(10, 10, 0x0000FF);
  HDC mem = CreateCompatibleDC(canvas.dc());
  HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc(), 4, 4);
  // The earlier bitmap is kept so it can be selected back at the end; a bitmap should not be
  // deleted while it is selected into a DC.
  HGDIOBJ old = SelectObject(mem, bitmap);
  const RECT quarter{0, 0, 2, 2};
  const RECT all{0, 0, 4, 4};
  // White goes on first and the grey quarter over it. The rectangles leave out their right and
  // bottom edges, so grey covers only pixels 0 and 1 each way.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(mem, &quarter, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  ASSERT_TRUE(BitBlt(canvas.dc(), 3, 3, 4, 4, mem, 0, 0, SRCCOPY));
  EXPECT_EQ(canvas.At(3, 3), 0x808080u);
  EXPECT_EQ(canvas.At(6, 6), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(7, 7), 0x0000FFu);
  // Asks for 3 x 3 from (2, 2) of a 4 x 4 bitmap, so only 2 x 2 pixels have a source. Target (2,
  // 2) would need source (4, 4) and is left alone.
  ASSERT_TRUE(BitBlt(canvas.dc(), 0, 0, 3, 3, mem, 2, 2, SRCAND));
  EXPECT_EQ(canvas.At(0, 0), 0x0000FFu) << "white AND blue";
  EXPECT_EQ(canvas.At(2, 2), 0x0000FFu) << "outside the source stays";
  ASSERT_TRUE(BitBlt(canvas.dc(), 0, 0, 1, 1, mem, 0, 0, NOTSRCCOPY));
  EXPECT_EQ(canvas.At(0, 0), 0x7F7F7Fu);

  // A copy within one surface reads its source before writing: a scroll by one pixel.
  for (int x = 0; x < 10; ++x) SetPixel(canvas.dc(), x, 9, RGB(x, 0, 0));
  // The row holds 0 to 9 in red and moves right by one. Copying left to right in place would
  // spread the first value along the row, whereas each pixel must get its left neighbour's old
  // value.
  ASSERT_TRUE(BitBlt(canvas.dc(), 1, 9, 9, 1, canvas.dc(), 0, 9, SRCCOPY));
  for (int x = 1; x < 10; ++x) EXPECT_EQ(canvas.At(x, 9), static_cast<std::uint32_t>(x - 1) << 16) << x;

  // WHITENESS does not use a source, so a null source DC is accepted; the same call with SRCCOPY
  // needs one and fails.
  ASSERT_TRUE(BitBlt(mem, 0, 0, 4, 4, nullptr, 0, 0, WHITENESS)) << "no source needed";
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 255, 255));
  EXPECT_FALSE(BitBlt(canvas.dc(), 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

// Reads the raw bytes without skipping whitespace. A file that cannot be opened gives an empty
// vector.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(GdiPng, SurfaceWrittenAndReadBack) {
  Canvas canvas(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) SetPixel(canvas.dc(), x, y, RGB(x * 40, y * 60, 7));
  }
  // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/gdi_png_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/area.png";
  // Right and bottom are exclusive, so the picture is 4 x 2. Its pixel (0, 0) is canvas (1, 1), or
  // RGB(40, 60, 7), and its pixel (3, 1) is canvas (4, 2), or RGB(160, 120, 7).
  const RECT area{1, 1, 5, 3};
  ASSERT_TRUE(GdiSurfaceWritePng(canvas.surface(), &area, path.c_str()));
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  HBITMAP bitmap = GdiBitmapFromPng(bytes.data(), bytes.size());
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(40, 60, 7));
  EXPECT_EQ(GetPixel(mem, 3, 1), RGB(160, 120, 7));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bitmap);

  const RECT outside{10, 10, 20, 20};
  // An area with no pixel on the surface is a failure, and so is a path whose directory does not
  // exist. A null area means the whole surface.
  EXPECT_FALSE(GdiSurfaceWritePng(canvas.surface(), &outside, path.c_str()));
  EXPECT_FALSE(GdiSurfaceWritePng(canvas.surface(), nullptr, (std::string(dir) + "/none/x.png").c_str()));
  ASSERT_TRUE(GdiSurfaceWritePng(canvas.surface(), nullptr, path.c_str()));
  const std::vector<std::uint8_t> whole = ReadFile(path);
  // The 8-byte signature, the chunk length and the IHDR type take 16 bytes. Width and height
  // follow as big-endian 32-bit numbers, then bit depth 8 and colour type 2.
  EXPECT_EQ(std::memcmp(whole.data() + 16, "\0\0\0\x06\0\0\0\x04\x08\x02", 10), 0) << "6 x 4, 8-bit RGB";
  // The file goes first, because rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(GdiPng, DamagedBytesAreRefused) {
  Canvas canvas(3, 3);
  char dir[] = "/tmp/gdi_png_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/p.png";
  ASSERT_TRUE(GdiSurfaceWritePng(canvas.surface(), nullptr, path.c_str()));
  // From here on the test works on bytes in memory, so the file and its directory can go before
  // the checks.
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  std::remove(path.c_str());
  rmdir(dir);
  EXPECT_EQ(GdiBitmapFromPng(bytes.data(), bytes.size() / 2), nullptr) << "cut short";
  EXPECT_EQ(GdiBitmapFromPng("not a png", 9), nullptr);
  EXPECT_EQ(GdiBitmapFromPng(nullptr, 0), nullptr);
  // A string copy is used only to search for the chunk type; it is built from a range, so zero
  // bytes do not cut it short.
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t idat = text.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  std::vector<std::uint8_t> spoiled = bytes;
  // The data starts 4 bytes after the type, so this is its third byte, just past the two-byte zlib
  // header. The header chunks stay intact, and the damage is met only when the pixels are read.
  spoiled[idat + 6] ^= 0xFF;  // inside the compressed pixels
  EXPECT_EQ(GdiBitmapFromPng(spoiled.data(), spoiled.size()), nullptr);
}

}  // namespace
