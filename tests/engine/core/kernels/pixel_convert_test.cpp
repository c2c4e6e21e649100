/*
 * Checks the conversions between a picture's separate colour planes and packed RGB, packed YUV
 * pairs and planar YCbCr frames, comparing results with rules spelled out in the tests or with the
 * scalar functions in ref. Tables of function pointers let one test body serve several layouts.
 * Most tests build an input, let ForEachLevel run the conversion on one tier after another into a
 * fresh target, and compare that target with the expected bytes. In the random tests the targets
 * start with known content, so a write outside the converted area shows up just as a wrong pixel
 * does.
 */
#include "engine/core/kernels/pixel_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/kernels/pixel_fixture.h"
#include "engine/core/kernels/pixel_reference.h"

namespace {

// The value decides the bytes per pixel and what becomes of the fourth byte. k24 has three bytes;
// k32Keep leaves the buffer's fourth byte as it was and ignores it when reading; k32Opaque writes
// 255; kArgb carries the alpha plane both ways.
enum class Rgb { k24, k32Keep, k32Opaque, kArgb };

struct RgbMember {
  const char* name;
  Rgb layout;
  // When set, the buffer's first row holds the rectangle's last row.
  bool bottom_up;
  // Takes picture, x, y, width, height, then buffer and stride in bytes. The reverse direction
  // takes the buffer and stride first.
  void (*to_buffer)(const Picture*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t*, std::int32_t);
  // Null where the table has no conversion back to planes, so test it before calling.
  void (*to_planes)(const std::uint8_t*, std::int32_t, Picture*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
};

const RgbMember kRgbMembers[] = {
    {"Rgb24TopDown", Rgb::k24, false, PlanesToRgb24TopDown, Rgb24ToPlanesTopDown},
    {"Rgb24BottomUp", Rgb::k24, true, PlanesToRgb24BottomUp, Rgb24ToPlanesBottomUp},
    {"Rgb32TopDown", Rgb::k32Keep, false, PlanesToRgb32TopDown, Rgb32ToPlanesTopDown},
    {"Rgb32BottomUp", Rgb::k32Keep, true, PlanesToRgb32BottomUp, Rgb32ToPlanesBottomUp},
    {"Rgb32OpaqueTopDown", Rgb::k32Opaque, false, PlanesToRgb32OpaqueTopDown, nullptr},
    {"Argb32TopDown", Rgb::kArgb, false, PlanesToArgb32TopDown, Argb32ToPlanesTopDown},
    {"Argb32BottomUp", Rgb::kArgb, true, PlanesToArgb32BottomUp, Argb32ToPlanesBottomUp},
};

// Random pictures, rectangles at odd offsets, buffers with padded strides allocated to the
// exact last byte; every member at every tier against the byte rules.
TEST(RgbConvert, MembersMatchByteRules) {
  std::mt19937 rng(123);
  for (const RgbMember& m : kRgbMembers) {
    SCOPED_TRACE(m.name);
    const int bpp = m.layout == Rgb::k24 ? 3 : 4;
    for (int trial = 0; trial < 160; ++trial) {
      // The first 67 trials walk through widths 1 to 67, which leaves every possible remainder for
      // blocks of up to 64 pixels; later trials draw widths up to 300.
      const int w = trial < 67 ? trial + 1 : 1 + rng() % 300, h = 1 + rng() % 5;
      const int pw = w + rng() % 9, ph = h + rng() % 3;
      // The + 1 lets the rectangle touch the right and bottom edges and keeps the divisor at least
      // 1 when the picture is no larger than the rectangle.
      const int x = rng() % (pw - w + 1), y = rng() % (ph - h + 1);
      // Every third trial has rows without padding; the others add 1 to 13 bytes, so rows may
      // start at addresses that are not a multiple of 4.
      const int stride = w * bpp + (trial % 3 == 0 ? 0 : 1 + rng() % 13);
      // The last row carries no padding: w 2, h 3, 3 bytes per pixel and stride 8 give 8 * 2 + 6 =
      // 22 bytes.
      const std::size_t bytes = std::size_t(stride) * (h - 1) + std::size_t(w) * bpp;
      TightPicture pic(pw, ph, PLANES_ALL);
      pic.Randomize(rng);
      auto original = TightBuffer(bytes);
      for (std::size_t k = 0; k < bytes; ++k) original[k] = static_cast<std::uint8_t>(rng());

      ForEachLevel([&](int) {
        auto buf = TightBuffer(bytes);
        // Starting from random bytes rather than zeros makes it visible if padding or a kept
        // fourth byte is overwritten.
        std::memcpy(buf.get(), original.get(), bytes);
        m.to_buffer(pic.get(), x, y, w, h, buf.get(), stride);
        for (std::size_t k = 0; k < bytes; ++k) {
          const std::size_t row = k / stride, col = k % stride;
          // Padding columns, and the fourth byte of k32Keep, fall through with this value: they
          // must come back unchanged.
          std::uint8_t want = original[k];
          if (col < std::size_t(w) * bpp) {
            // For a bottom-up buffer of 3 rows, buffer row 0 is compared with picture row y + 2.
            const int py = y + static_cast<int>(m.bottom_up ? h - 1 - row : row);
            const int px = x + static_cast<int>(col / bpp), byte = static_cast<int>(col % bpp);
            // Pixels lie in the buffer as blue, green, red and then, where there is one, the
            // fourth byte.
            static const int kPlaneOfByte[4] = {PLANE_INDEX_BLUE, PLANE_INDEX_GREEN, PLANE_INDEX_RED, PLANE_INDEX_ALPHA};
            if (byte < 3 || m.layout == Rgb::kArgb)
              want = pic.at(kPlaneOfByte[byte], px, py);
            else if (m.layout == Rgb::k32Opaque)
              want = 255;
          }
          // A failed ASSERT returns from the lambda, not from the test, so ForEachLevel still goes
          // on to the next tier and restores the saved one at the end.
          ASSERT_EQ(buf[k], want) << "w " << w << " byte " << k;
        }

        // Likewise ends just this tier's run; the loops over trials and members continue.
        if (!m.to_planes) return;
        // Both copies start from the same random picture. Pixels outside the rectangle, and the
        // alpha plane for layouts other than kArgb, are therefore expected to keep their values.
        TightPicture got(pic), want(pic);
        m.to_planes(original.get(), stride, got.get(), x, y, w, h);
        for (int r = 0; r < h; ++r) {
          const std::uint8_t* line = original.get() + std::size_t(m.bottom_up ? h - 1 - r : r) * stride;
          for (int c = 0; c < w; ++c) {
            want.at(PLANE_INDEX_BLUE, x + c, y + r) = line[bpp * c];
            want.at(PLANE_INDEX_GREEN, x + c, y + r) = line[bpp * c + 1];
            want.at(PLANE_INDEX_RED, x + c, y + r) = line[bpp * c + 2];
            if (m.layout == Rgb::kArgb) want.at(PLANE_INDEX_ALPHA, x + c, y + r) = line[bpp * c + 3];
          }
        }
        ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "w " << w;
      });
    }
  }
}

TEST(RgbConvert, EmptyRectanglesConvertNothing) {
  TightPicture pic(4, 4, PLANES_ALL);
  std::uint8_t buf[64];
  // The picture is all zeros, so a stray copied pixel would replace 0x33 with 0 and be noticed.
  // The calls cover a zero width and a negative height.
  std::memset(buf, 0x33, sizeof buf);
  for (const RgbMember& m : kRgbMembers) {
    m.to_buffer(pic.get(), 0, 0, 0, 4, buf, 16);
    m.to_buffer(pic.get(), 0, 0, 4, -1, buf, 16);
  }
  for (std::uint8_t b : buf) ASSERT_EQ(b, 0x33);
}

// One field of an interlaced frame: the caller passes a header with doubled width, halved
// height and, for the second field, planes one row on, and a doubled stride.
TEST(RgbConvert, FieldAddressing) {
  const int w = 6, h = 4, stride = w * 4;
  TightPicture pic(w, h, PLANES_COLOUR);
  std::vector<std::uint8_t> frame(std::size_t(stride) * h);
  for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<std::uint8_t>(k);
  // Copies the header but not the pixels: the plane pointers still lead into pic, which owns the
  // memory and must outlive field.
  Picture field = *pic.get();
  // Rows are found at y * width, so a width of 12 over rows of 6 pixels steps two real rows at a
  // time.
  field.width = 2 * w;
  field.height = h / 2;
  // Starts at 1 because pic has no alpha plane, and moves each colour plane one row on, to the odd
  // rows.
  for (int i = 1; i < 4; ++i) field.planes[i] += w;
  Rgb32ToPlanesTopDown(frame.data() + stride, 2 * stride, &field, 0, 0, w, h / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Even rows belong to the other field and keep the zeros pic was created with. Red is byte 2
      // of a pixel: at (0, 1) the expected value is frame[24 + 2] = 26.
      const std::uint8_t want = y % 2 ? frame[std::size_t(y) * stride + 4 * x + 2] : 0;
      ASSERT_EQ(pic.at(PLANE_INDEX_RED, x, y), want) << x << "," << y;
    }
}

// One packed layout in which two pixels share four bytes: a luma for each and one Cb and one Cr
// between them.
struct YuvLayout {
  const char* name;
  int y0, cb, y1, cr;  // byte positions within a pair
  // Takes picture, x, y, buffer, the pixel offset and row offset inside the buffer, stride in
  // bytes, width, height.
  void (*to_buffer)(const Picture*, std::int32_t, std::int32_t, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t);
  void (*to_planes)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, Picture*, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t);
};

const YuvLayout kYuy2{"YUY2", 0, 1, 2, 3, PlanesToYuy2, Yuy2ToPlanes};
const YuvLayout kUyvy{"UYVY", 1, 0, 3, 2, PlanesToUyvy, UyvyToPlanes};

// Encodes one pair and returns it as Y0, Cb, Y1, Cr whatever the byte order of the layout, so the
// same expected values serve both. Planes 1, 2 and 3 are red, green and blue.
std::vector<std::uint8_t> Encode1(const YuvLayout& l, std::uint8_t r0, std::uint8_t g0, std::uint8_t b0, std::uint8_t r1,
                                  std::uint8_t g1, std::uint8_t b1) {
  TightPicture pic(2, 1, PLANES_COLOUR);
  pic.at(1, 0, 0) = r0;
  pic.at(2, 0, 0) = g0;
  pic.at(3, 0, 0) = b0;
  pic.at(1, 1, 0) = r1;
  pic.at(2, 1, 0) = g1;
  pic.at(3, 1, 0) = b1;
  std::vector<std::uint8_t> out(4);
  l.to_buffer(pic.get(), 0, 0, out.data(), 0, 0, 4, 2, 1);
  return {out[l.y0], out[l.cb], out[l.y1], out[l.cr]};
}

TEST(YuvConvert, GivenValues) {
  ForEachLevel([](int) {
    for (const YuvLayout* l : {&kYuy2, &kUyvy}) {
      SCOPED_TRACE(l->name);
      EXPECT_EQ(Encode1(*l, 0, 0, 0, 0, 0, 0), (std::vector<std::uint8_t>{0, 128, 0, 128}));
      EXPECT_EQ(Encode1(*l, 255, 255, 255, 255, 255, 255), (std::vector<std::uint8_t>{255, 128, 255, 128}));
      // For blue the luma is (7471 * 255 + 32768) >> 16 = 29, and Cr is (8421375 - 5329 * 255) >>
      // 16 = 107.
      EXPECT_EQ(Encode1(*l, 0, 0, 255, 0, 0, 255), (std::vector<std::uint8_t>{29, 255, 29, 107}));
      // Red beside blue: Y of each, chroma of the averages (127, 0, 127).
      const auto pair = Encode1(*l, 255, 0, 0, 0, 0, 255);
      const auto avg = Encode1(*l, 127, 0, 127, 127, 0, 127);
      EXPECT_EQ(pair[0], 76);
      EXPECT_EQ(pair[2], 29);
      EXPECT_EQ(pair[1], avg[1]);
      EXPECT_EQ(pair[3], avg[3]);

      // Gives both pixels the same luma and returns the first one as R, G, B.
      auto decode = [&](int y, int cb, int cr) {
        std::uint8_t in[4];
        in[l->y0] = in[l->y1] = static_cast<std::uint8_t>(y);
        in[l->cb] = static_cast<std::uint8_t>(cb);
        in[l->cr] = static_cast<std::uint8_t>(cr);
        TightPicture pic(2, 1, PLANES_COLOUR);
        l->to_planes(in, 0, 0, 4, pic.get(), 0, 0, 2, 1);
        return std::vector<int>{pic.at(1, 1, 0), pic.at(2, 1, 0), pic.at(3, 1, 0)};
      };
      EXPECT_EQ(decode(255, 128, 128), (std::vector<int>{255, 255, 255}));
      // Blue is (116130 * 127) >> 16 = 225, while green comes out negative and is clamped to 0.
      EXPECT_EQ(decode(0, 255, 128), (std::vector<int>{0, 0, 225}));
    }
  });
}

// Every (Y, Cb, Cr): pair j of the frame carries Cb and Cr from j's low 16 bits and the two
// lumas 2k and 2k + 1 from its high bits.
TEST(YuvConvert, DecodesAllInputsLikeThePlainFormula) {
  const int w = 4096, h = 4096;  // 2^23 pairs
  std::vector<std::uint8_t> yuy2(std::size_t(w) * 2 * h), uyvy(yuy2.size());
  for (std::size_t j = 0; j < std::size_t(w / 2) * h; ++j) {
    std::uint8_t* p = &yuy2[4 * j];
    // j >> 16 runs from 0 to 127, so the two lumas of a pair reach 254 and 255 and together cover
    // all 256 values.
    p[0] = static_cast<std::uint8_t>(2 * (j >> 16));
    p[1] = static_cast<std::uint8_t>(j >> 8);
    p[2] = static_cast<std::uint8_t>(2 * (j >> 16) + 1);
    p[3] = static_cast<std::uint8_t>(j);
    std::uint8_t* q = &uyvy[4 * j];
    // The same pairs with the two bytes of each half swapped, which lets one expected picture
    // serve both layouts.
    q[0] = p[1];
    q[1] = p[0];
    q[2] = p[3];
    q[3] = p[2];
  }
  TightPicture want(w, h, PLANES_COLOUR);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // x & ~1 goes back to the start of the pair: pixel 5 reads the pair at pixel 4 and takes its
      // luma from byte 2.
      const std::uint8_t* p = &yuy2[(std::size_t(y) * w + (x & ~1)) * 2];
      std::uint8_t rgb[3];
      ref::DecodePixel(p[(x & 1) * 2], p[1], p[3], rgb);
      want.at(1, x, y) = rgb[0];
      want.at(2, x, y) = rgb[1];
      want.at(3, x, y) = rgb[2];
    }
  ForEachLevel([&](int) {
    TightPicture got(w, h, PLANES_COLOUR);
    Yuy2ToPlanes(yuy2.data(), 0, 0, 2 * w, got.get(), 0, 0, w, h);
    ASSERT_EQ(FirstDifference(got.get(), want.get()), "");
    TightPicture got2(w, h, PLANES_COLOUR);
    UyvyToPlanes(uyvy.data(), 0, 0, 2 * w, got2.get(), 0, 0, w, h);
    ASSERT_EQ(FirstDifference(got2.get(), want.get()), "");
  });
}

// Every colour as a pixel, neighbours sharing chroma, against the plain formula; the results
// need no clamping.
TEST(YuvConvert, EncodesAllColoursLikeThePlainFormula) {
  const int w = 4096, h = 4096;
  TightPicture pic(w, h, PLANES_COLOUR);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The pixel number is the colour itself: 4096 * 4096 = 2^24 values, with red in the top
      // byte. Pixels of a pair differ just in the lowest bit of blue.
      const std::uint32_t c = std::uint32_t(y) * w + x;
      pic.at(1, x, y) = static_cast<std::uint8_t>(c >> 16);
      pic.at(2, x, y) = static_cast<std::uint8_t>(c >> 8);
      pic.at(3, x, y) = static_cast<std::uint8_t>(c);
    }
  std::vector<std::uint8_t> want(std::size_t(w) * 2 * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 2) {
      const std::uint8_t c0[3] = {pic.at(1, x, y), pic.at(2, x, y), pic.at(3, x, y)};
      const std::uint8_t c1[3] = {pic.at(1, x + 1, y), pic.at(2, x + 1, y), pic.at(3, x + 1, y)};
      ref::EncodePixelPair(c0, c1, &want[(std::size_t(y) * w + x) * 2]);
    }
  ForEachLevel([&](int) {
    for (const YuvLayout* l : {&kYuy2, &kUyvy}) {
      std::vector<std::uint8_t> got(want.size());
      l->to_buffer(pic.get(), 0, 0, got.data(), 0, 0, 2 * w, w, h);
      for (std::size_t j = 0; j < got.size(); j += 4) {
        // Puts the layout's bytes into the reference's order Y0, Cb, Y1, Cr before comparing.
        const std::uint8_t g[4] = {got[j + l->y0], got[j + l->cb], got[j + l->y1], got[j + l->cr]};
        ASSERT_TRUE(std::equal(g, g + 4, &want[j])) << l->name << " pair " << j / 4;
      }
    }
  });
}

// Random rectangles and pairs: odd widths leave each row's last pixel, offsets and strides
// are honoured, and no byte outside the converted pairs changes.
TEST(YuvConvert, RectanglesOffsetsAndOddWidths) {
  std::mt19937 rng(1231);
  for (const YuvLayout* l : {&kYuy2, &kUyvy}) {
    SCOPED_TRACE(l->name);
    for (int trial = 0; trial < 150; ++trial) {
      const int w = trial < 67 ? trial + 1 : 1 + rng() % 200, h = 1 + rng() % 4;
      const int pw = w + rng() % 7, ph = h + rng() % 3, x = rng() % (pw - w + 1), y = rng() % (ph - h + 1);
      // The horizontal offset is 0, 2 or 4 pixels, so the rectangle starts on a whole pair of the
      // buffer.
      const int bx = 2 * static_cast<int>(rng() % 3), by = rng() % 2;
      const int stride = 2 * (bx + w) + static_cast<int>(rng() % 4) * 2;
      const std::size_t bytes = std::size_t(stride) * (by + h - 1) + 2 * std::size_t(bx + w);
      TightPicture pic(pw, ph, PLANES_ALL);
      pic.Randomize(rng);
      auto original = TightBuffer(bytes);
      for (std::size_t k = 0; k < bytes; ++k) original[k] = static_cast<std::uint8_t>(rng());
      ForEachLevel([&](int) {
        auto buf = TightBuffer(bytes);
        std::memcpy(buf.get(), original.get(), bytes);
        l->to_buffer(pic.get(), x, y, buf.get(), bx, by, stride, w, h);
        for (std::size_t k = 0; k < bytes; ++k) {
          // Position relative to the rectangle; negative values lie above or to the left of it.
          const int row = static_cast<int>(k / stride) - by, col = static_cast<int>(k % stride) - 2 * bx;
          // w & ~1 drops the odd last pixel: width 5 converts 8 bytes and leaves the next 2, and
          // width 1 converts nothing.
          if (row < 0 || col < 0 || col >= 2 * (w & ~1)) {
            ASSERT_EQ(buf[k], original[k]) << "byte " << k << " outside";
            continue;
          }
          // Four bytes hold two pixels, so column 6 belongs to the pair starting at x + 2.
          const int px = x + (col / 4) * 2;
          const std::uint8_t c0[3] = {pic.at(1, px, y + row), pic.at(2, px, y + row), pic.at(3, px, y + row)};
          const std::uint8_t c1[3] = {pic.at(1, px + 1, y + row), pic.at(2, px + 1, y + row), pic.at(3, px + 1, y + row)};
          std::uint8_t yuv[4];
          ref::EncodePixelPair(c0, c1, yuv);
          const int pos[4] = {l->y0, l->cb, l->y1, l->cr};
          for (int t = 0; t < 4; ++t)
            if (pos[t] == col % 4) {
              ASSERT_EQ(buf[k], yuv[t]) << "byte " << k;
            }
        }

        TightPicture got(pic), want(pic);
        l->to_planes(original.get(), bx, by, stride, got.get(), x, y, w, h);
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < (w & ~1); ++c) {
            const std::uint8_t* p = original.get() + std::size_t(by + r) * stride + 2 * (bx + (c & ~1));
            std::uint8_t rgb[3];
            ref::DecodePixel(p[c & 1 ? l->y1 : l->y0], p[l->cb], p[l->cr], rgb);
            for (int i = 0; i < 3; ++i) want.at(1 + i, x + c, y + r) = rgb[i];
          }
        ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "w " << w;
      });
    }
  }
}

// ---- Planar YCbCr (video frames) --------------------------------------------------------

// Every (Y, Cb, Cr) of BT.601, and every (Cb, Cr) with every fifth Y of BT.709 and BT.2020,
// in both ranges: every member as the plain steps, and those within one step of the matrix.
TEST(YcbcrConvert, EveryInputLikeThePlainStepsAndNearTheMatrix) {
  const YcbcrMatrix matrices[] = {YcbcrMatrix::kBt601, YcbcrMatrix::kBt709, YcbcrMatrix::kBt2020};
  for (int m = 0; m < 3; ++m) {
    const int y_step = m == 0 ? 1 : 5;
    // Sixteen rows of 4096 hold all 65536 (Cb, Cr) pairs for one luma. A step of 1 needs 256 such
    // bands, and a step of 5 needs 52, ending at 51 * 5 = 255.
    const int w = 4096, h = 16 * (255 / y_step + 1);
    std::vector<std::uint8_t> planes[3];
    for (auto& p : planes) p.resize(std::size_t(w) * h);
    for (std::size_t j = 0; j < planes[0].size(); ++j) {
      planes[0][j] = static_cast<std::uint8_t>((j >> 16) * y_step);
      planes[1][j] = static_cast<std::uint8_t>(j >> 8);
      planes[2][j] = static_cast<std::uint8_t>(j);
    }
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::string(full ? "full range" : "studio range") + ", matrix " + std::to_string(m));
      TightPicture want(w, h, PLANES_COLOUR);
      int worst = 0;
      for (std::size_t j = 0; j < planes[0].size(); ++j) {
        std::uint8_t rgb[3];
        int exact[3];
        ref::YcbcrPixel(planes[0][j], planes[1][j], planes[2][j], full, rgb, m);
        ref::YcbcrExact(planes[0][j], planes[1][j], planes[2][j], full, exact, m);
        for (int i = 0; i < 3; ++i) {
          // The flat index works for both sides because the planes and the picture have the same
          // width and no row padding.
          want.plane(1 + i)[j] = rgb[i];
          worst = std::max(worst, std::abs(rgb[i] - exact[i]));
        }
      }
      // EXPECT rather than ASSERT, so the tiers are still compared when the reference strays too
      // far from the matrix.
      EXPECT_LE(worst, 1);
      // Chroma is at full size here, hence equal strides and both halving flags off. The matrices
      // array follows the order of the reference's matrix index.
      const YcbcrFrame frame{
          {planes[0].data(), planes[1].data(), planes[2].data()}, {w, w, w}, false, false, full, matrices[m]};
      ForEachLevel([&](int) {
        TightPicture got(w, h, PLANES_COLOUR);
        YcbcrToPlanes(frame, got.get(), w, h);
        ASSERT_EQ(FirstDifference(got.get(), want.get()), "");
      });
    }
  }
}

// Chroma halved across, down or both, widths 1 to 67 and beyond, strides wider than the
// rows, tight planes: each pixel takes its chroma sample, and the picture beyond the frame's
// width and height keeps its bytes.
TEST(YcbcrConvert, SubsampledFramesStridesAndOddSizes) {
  std::mt19937 rng(601);
  for (int trial = 0; trial < 200; ++trial) {
    const int w = trial < 67 ? trial + 1 : 1 + static_cast<int>(rng() % 300), h = 1 + static_cast<int>(rng() % 5);
    // Over four trials chroma is halved both ways, across, both ways and not at all. The range
    // flag has a period of 3, so it meets each of these cases.
    const bool hx = trial % 4 != 3, hy = trial % 2 == 0, full = trial % 3 == 0;
    // Odd sizes round up: 5 pixels need 3 chroma samples, the last serving a single pixel.
    const int cw = hx ? (w + 1) / 2 : w, ch = hy ? (h + 1) / 2 : h;
    // The Cr plane stays tight while Cb may be padded, so using one chroma stride for both planes
    // would be caught.
    const int strides[3] = {w + static_cast<int>(rng() % 40), cw + static_cast<int>(rng() % 9), cw};
    const int rows[3] = {h, ch, ch};
    const int widths[3] = {w, cw, cw};
    std::unique_ptr<std::uint8_t[]> planes[3];
    for (int p = 0; p < 3; ++p) {
      const std::size_t bytes = std::size_t(strides[p]) * (rows[p] - 1) + widths[p];
      planes[p] = TightBuffer(bytes);
      for (std::size_t k = 0; k < bytes; ++k) planes[p][k] = static_cast<std::uint8_t>(rng());
    }
    const YcbcrFrame frame{{planes[0].get(), planes[1].get(), planes[2].get()},
                           {strides[0], strides[1], strides[2]},
                           hx,
                           hy,
                           full};
    // Up to two extra columns and one extra row, filled with random bytes, lie beyond the
    // converted frame.
    TightPicture before(w + static_cast<int>(rng() % 3), h + static_cast<int>(rng() % 2), PLANES_ALL);
    before.Randomize(rng);
    TightPicture want(before);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // With chroma halved both ways, pixel (5, 3) uses the sample in column 2 of row 1. The Cb
        // and Cr offsets are worked out apart because their strides can differ.
        const std::size_t c = std::size_t(hy ? y / 2 : y) * strides[1] + (hx ? x / 2 : x);
        const std::size_t cr = std::size_t(hy ? y / 2 : y) * strides[2] + (hx ? x / 2 : x);
        std::uint8_t rgb[3];
        ref::YcbcrPixel(planes[0][std::size_t(y) * strides[0] + x], planes[1][c], planes[2][cr], full, rgb);
        for (int i = 0; i < 3; ++i) want.at(1 + i, x, y) = rgb[i];
      }
    ForEachLevel([&](int) {
      TightPicture got(before);
      YcbcrToPlanes(frame, got.get(), w, h);
      ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "trial " << trial << " " << w << "x" << h;
    });
  }
}

}  // namespace
