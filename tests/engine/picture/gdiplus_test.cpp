/*
 * Checks a GDI+ style flat picture API end to end, from starting and stopping the library through
 * loading files and wrapping memory to drawing and making thumbnails. Apart from the first test,
 * which handles start and shutdown itself, the tests hold a guard object for their whole body,
 * because picture calls fail while no start is active. Results are read back pixel by pixel as
 * ARGB values through one helper. Several tests hand the library their own pixel buffer and later
 * change it, relying on the bitmap sharing that memory, so the buffer has to outlive the bitmap.
 */
#include "platform/picture/gdiplus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/imageio/image_tool_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

// Keeps the library started for a test.
class Started {
 public:
  Started() {
    Gdiplus::GdiplusStartupInput input;
    // A non-fatal check is used because gtest's fatal assertions return from the function and do
    // not compile in a constructor.
    EXPECT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
  }
  // Runs on an early return from a failed ASSERT too, so one failing test does not leave the
  // library started for the next.
  ~Started() { GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

// Widens char by char without decoding, so it suits ASCII paths only; where char is signed, a byte
// such as 0xE4 would become 0xFFE4.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

ARGB Pixel(GpBitmap* bitmap, INT x, INT y) {
  // The odd start value shows up in a failed comparison if the call reports an error and leaves c
  // unwritten.
  ARGB c = 0xDEADBEEF;
  EXPECT_EQ(GdipBitmapGetPixel(bitmap, x, y, &c), Gdiplus::Ok) << x << "," << y;
  return c;
}

// A colour picture whose pixel (x, y) is (x * 13, y * 17, x + y).
PnmImage Gradient(int width, int height) {
  // Samples are stored row by row, three to a pixel. The casts wrap at 256, but the 7 x 5 picture
  // used here peaks at 78, 68 and 10, so its values stay distinct from overflow effects.
  PnmImage img{width, height, 3, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      img.samples.push_back(static_cast<std::uint8_t>(x * 13));
      img.samples.push_back(static_cast<std::uint8_t>(y * 17));
      img.samples.push_back(static_cast<std::uint8_t>(x + y));
    }
  }
  return img;
}

TEST(PictureLibrary, CallsNeedARunningLibrary) {
  // A non-null start value proves that the failing call itself sets the result to null.
  GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
  EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), Gdiplus::GdiplusNotInitialized);
  EXPECT_EQ(bitmap, nullptr);

  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 2;
  ULONG_PTR token = 0;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Gdiplus::UnsupportedGdiplusVersion);
  input.GdiplusVersion = 1;
  ULONG_PTR first = 0, second = 0;
  ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Gdiplus::Ok);
  ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Gdiplus::Ok);
  // Starts are counted and carry their own tokens: shutting down the first leaves the second
  // active, and picture calls fail only after both are gone.
  EXPECT_NE(first, second);
  GdiplusShutdown(first);
  ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), Gdiplus::Ok)
      << "one start is still active";
  GdiplusShutdown(second);
  UINT width = 0;
  EXPECT_EQ(GdipGetImageWidth(bitmap, &width), Gdiplus::GdiplusNotInitialized);
  EXPECT_EQ(GdipDisposeImage(bitmap), Gdiplus::Ok) << "disposing needs no running library";
}

TEST(PictureLibrary, PicturesFromFilesByWindowsPath) {
  if (!HaveTool("pnmtopng") || !HaveTool("convert")) GTEST_SKIP() << "netpbm and ImageMagick make the files";
  ScratchDir dir;
  const PnmImage img = Gradient(7, 5);
  WriteFileBytes(dir.Fs("g.ppm"), PnmBytes(img));
  std::string png;
  ASSERT_EQ(RunTool("pnmtopng " + dir.Fs("g.ppm"), &png), 0);
  WriteFileBytes(dir.Fs("g.png"), png);
  // The BMP3: prefix makes ImageMagick write the version 3 BMP layout whatever it would choose by
  // default.
  ASSERT_EQ(RunTool("convert " + dir.Fs("g.ppm") + " BMP3:" + dir.Fs("g.bmp")), 0);
  Started library;
  // No file named G.PNG is written; opening it works only if the path lookup ignores case, as
  // Windows does.
  for (const char* name : {"g.ppm", "g.png", "g.bmp", "G.PNG"}) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(Wide(dir.Win(name)).c_str(), &bitmap), Gdiplus::Ok) << name;
    UINT width = 0, height = 0;
    EXPECT_EQ(GdipGetImageWidth(bitmap, &width), Gdiplus::Ok);
    EXPECT_EQ(GdipGetImageHeight(bitmap, &height), Gdiplus::Ok);
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 5u);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        // Alpha is opaque because the sources carry none. Pixel (6, 4) has samples 78, 68 and 10,
        // which gives 0xFF4E440A.
        const ARGB want = 0xFF000000u | (img.at(x, y, 0) << 16) | (img.at(x, y, 1) << 8) | img.at(x, y, 2);
        EXPECT_EQ(Pixel(bitmap, x, y), want) << name << " " << x << "," << y;
      }
    }
    ARGB c;
    // Valid columns are 0 to 6, so 7 is the first one outside.
    EXPECT_EQ(GdipBitmapGetPixel(bitmap, 7, 0, &c), Gdiplus::InvalidParameter);
    EXPECT_EQ(GdipBitmapGetPixel(bitmap, 0, -1, &c), Gdiplus::InvalidParameter);
    GdipDisposeImage(bitmap);
  }

  // Declared after library and therefore destroyed before it, while the library is still running.
  Gdiplus::Bitmap sized(Wide(dir.Win("g.png")).c_str());
  EXPECT_EQ(sized.GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(sized.GetWidth(), 7u);
  EXPECT_EQ(sized.GetHeight(), 5u);
}

TEST(PictureLibrary, FilesThatCannotBeRead) {
  ScratchDir dir;
  dir.Write("junk.png", "not a picture at all");
  dir.Write("notes.txt", "P6 but no");
  Started library;
  struct Case {
    std::string name;
    Gdiplus::Status status;
  };
  const Case cases[] = {
      {"missing.png", Gdiplus::FileNotFound},
      {"junk.png", Gdiplus::UnknownImageFormat},
      {"notes.txt", Gdiplus::UnknownImageFormat},
  };
  for (const Case& c : cases) {
    GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(GdipCreateBitmapFromFile(Wide(dir.Win(c.name)).c_str(), &bitmap), c.status) << c.name;
    EXPECT_EQ(bitmap, nullptr);
    // The class has no status to return from its constructor, so the failure is kept for
    // GetLastStatus and the size reads as 0.
    Gdiplus::Bitmap sized(Wide(dir.Win(c.name)).c_str());
    EXPECT_EQ(sized.GetLastStatus(), c.status);
    EXPECT_EQ(sized.GetWidth(), 0u);
  }
}

TEST(PictureLibrary, PicturesInMemory) {
  Started library;
  GpBitmap* bitmap = nullptr;
  // A null pixel pointer asks the library to allocate. This size needs 32767 * 32767 * 4 =
  // 4294705156 bytes, which no longer fits a signed 32-bit count.
  EXPECT_EQ(GdipCreateBitmapFromScan0(32767, 32767, 0, PixelFormat32bppARGB, nullptr, &bitmap), Gdiplus::OutOfMemory);
  EXPECT_EQ(GdipCreateBitmapFromScan0(0, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), Gdiplus::InvalidParameter);
  EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, 0x00021808, nullptr, &bitmap), Gdiplus::NotImplemented);

  // Caller's rows with a stride wider than the picture.
  std::vector<ARGB> rows(3 * 5, 0x11111111);
  // Four pixels need 16 bytes, so 18 is wide enough but not a multiple of 4. The next call has an
  // aligned stride of 20 that is too short for the 24 bytes of six pixels.
  EXPECT_EQ(GdipCreateBitmapFromScan0(4, 3, 18, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rows.data()), &bitmap),
            Gdiplus::InvalidParameter);
  EXPECT_EQ(GdipCreateBitmapFromScan0(6, 3, 20, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rows.data()), &bitmap),
            Gdiplus::InvalidParameter);
  ASSERT_EQ(GdipCreateBitmapFromScan0(4, 3, 20, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rows.data()), &bitmap),
            Gdiplus::Ok);
  // Written after the bitmap was made, so reading it back as pixel (3, 2) shows that the bitmap
  // uses the caller's rows and not a copy. The index follows from 20 bytes being 5 values a row.
  rows[2 * 5 + 3] = 0x80FF0000;
  EXPECT_EQ(Pixel(bitmap, 3, 2), 0x80FF0000u);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &graphics), Gdiplus::Ok);
  // Clearing replaces pixels instead of blending; a blended transparent colour would leave rows[0]
  // as it was.
  EXPECT_EQ(GdipGraphicsClear(graphics, 0x00000000), Gdiplus::Ok);
  EXPECT_EQ(rows[4], 0x11111111u) << "the padding of a row is not the picture's";
  EXPECT_EQ(rows[0], 0u);

  GpBitmap* spot = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &spot), Gdiplus::Ok);
  GpGraphics* spot_graphics = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(spot, &spot_graphics), Gdiplus::Ok);
  EXPECT_EQ(GdipGraphicsClear(spot_graphics, 0x80FF0000), Gdiplus::Ok);
  // Half-transparent red over transparent black stays half-transparent red; over opaque
  // blue it blends.
  EXPECT_EQ(GdipDrawImageI(graphics, spot, -1, -1), Gdiplus::Ok);
  EXPECT_EQ(Pixel(bitmap, 0, 0), 0x80FF0000u);
  EXPECT_EQ(Pixel(bitmap, 1, 0), 0u) << "outside what was drawn";
  EXPECT_EQ(GdipGraphicsClear(graphics, 0xFF0000FF), Gdiplus::Ok);
  EXPECT_EQ(GdipDrawImageI(graphics, spot, 3, 2), Gdiplus::Ok);
  // Alpha 0x80 is 128 of 255, so red becomes 128 (0x80) and the blue beneath keeps 127 (0x7F); the
  // result stays opaque.
  EXPECT_EQ(Pixel(bitmap, 3, 2), 0xFF80007Fu);
  EXPECT_EQ(Pixel(bitmap, 2, 2), 0xFF0000FFu);
  EXPECT_EQ(GdipDrawImageI(graphics, spot, 2000000000, -2000000000), Gdiplus::Ok) << "far off: nothing drawn";
  EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFF0000FFu);

  GdipDeleteGraphics(spot_graphics);
  GdipDeleteGraphics(graphics);
  GdipDisposeImage(spot);
  GdipDisposeImage(bitmap);
}

TEST(PictureLibrary, ThumbnailsAverageTheAreaEachPixelCovers) {
  Started library;
  // 80 x 60: red on the left half, blue on the right; the top-left 2 x 2 block a checker.
  std::vector<ARGB> pixels(80 * 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) pixels[y * 80 + x] = x < 40 ? 0xFFFF0000 : 0xFF0000FF;
  // Index 81 is pixel (1, 1) and index 80 is (0, 1), so black and white lie on opposite diagonals.
  pixels[0] = pixels[81] = 0xFF000000;
  pixels[1] = pixels[80] = 0xFFFFFFFF;
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(80, 60, 320, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()), &bitmap),
            Gdiplus::Ok);
  GpImage* thumb = nullptr;
  ASSERT_EQ(GdipGetImageThumbnail(bitmap, 40, 30, &thumb, nullptr, nullptr), Gdiplus::Ok);
  auto* small = static_cast<GpBitmap*>(thumb);
  UINT width = 0, height = 0;
  GdipGetImageWidth(thumb, &width);
  GdipGetImageHeight(thumb, &height);
  EXPECT_EQ(width, 40u);
  EXPECT_EQ(height, 30u);
  // The mean of 0, 255, 255 and 0 is 127.5, which rounds up to 0x80.
  EXPECT_EQ(Pixel(small, 0, 0), 0xFF808080u) << "black and white average to mid grey";
  // At half size, column 19 covers source columns 38 and 39, the last red ones, and column 20
  // covers 40 and 41, so no colour bleeds over the edge.
  EXPECT_EQ(Pixel(small, 19, 29), 0xFFFF0000u);
  EXPECT_EQ(Pixel(small, 20, 0), 0xFF0000FFu);
  GdipDisposeImage(thumb);

  // Growing a picture repeats its pixels; transparent pixels lend the average no colour.
  pixels[0] = 0x00000000;
  pixels[1] = 0xFFFF0000;
  ASSERT_EQ(GdipGetImageThumbnail(bitmap, 160, 120, &thumb, nullptr, nullptr), Gdiplus::Ok);
  // At double size, target (1, 1) falls in source pixel (0, 0) and target (2, 0) in source pixel
  // (1, 0).
  EXPECT_EQ(Pixel(static_cast<GpBitmap*>(thumb), 1, 1), 0x00000000u);
  EXPECT_EQ(Pixel(static_cast<GpBitmap*>(thumb), 2, 0), 0xFFFF0000u);
  GdipDisposeImage(thumb);
  ASSERT_EQ(GdipGetImageThumbnail(bitmap, 40, 30, &thumb, nullptr, nullptr), Gdiplus::Ok);
  // Alpha is 3 * 255 / 4, cut to 191 (0xBF). Colour averages only the red, white and black pixels:
  // red is 510 / 3 = 170 (0xAA), green and blue are 255 / 3 = 85 (0x55).
  EXPECT_EQ(Pixel(static_cast<GpBitmap*>(thumb), 0, 0), 0xBFAA5555u) << "three opaque pixels of four";
  GdipDisposeImage(thumb);

  // A callback that returns TRUE cancels the work. The call must also overwrite thumb, which still
  // holds the address of the picture disposed above.
  EXPECT_EQ(GdipGetImageThumbnail(bitmap, 40, 30, &thumb, [](void*) -> BOOL { return TRUE; }, nullptr),
            Gdiplus::Aborted);
  EXPECT_EQ(thumb, nullptr);
  EXPECT_EQ(GdipGetImageThumbnail(bitmap, 0, 30, &thumb, nullptr, nullptr), Gdiplus::InvalidParameter);
  GdipDisposeImage(bitmap);
}

}  // namespace
