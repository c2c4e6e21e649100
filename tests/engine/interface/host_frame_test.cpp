// Host frames to and from the renderer's pictures: whole frames and single fields, frames
// that do not match the picture, and frames that do not hold what their description says.

#include "engine/interface/host_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/kernels/plane_fill.h"
#include "interface_fixture.h"

namespace {

// Lets a unique_ptr end the pool through PoolDelete.
struct PoolDeleter {
  void operator()(Pool* p) const { PoolDelete(p); }
};

class HostFrames : public ::testing::Test {
 protected:
  // Pictures are not freed singly: they come from the fixture's pool and last until it is deleted.
  // The fill is a value the test does not expect, so that samples left unwritten stand out.
  Picture* NewPicture(int w, int h, std::uint8_t fill) {
    Picture* p = PictureNew(pool_.get(), w, h, PLANES_COLOUR);
    PictureFillPlanes(p, PLANES_COLOUR, fill);
    return p;
  }
  static std::uint8_t At(const Picture* p, int plane, int x, int y) { return *PictureAt(p, plane, x, y); }

  std::unique_ptr<Pool, PoolDeleter> pool_{PoolCreate(nullptr, 1024, 0)};
};

// A 24-bit frame whose every row has its own colour: red = row + 1, green = column,
// blue = 200 - row.
HostBuffer Rows24(int w, int h) {
  HostBuffer f(RENDER_FORMAT_BGR24, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The bytes run blue, green, red. Row 2 holds blue 198 and red 3, so swapped channels and
      // swapped rows both show.
      f.row(y)[3 * x] = static_cast<std::uint8_t>(200 - y);
      f.row(y)[3 * x + 1] = static_cast<std::uint8_t>(x);
      f.row(y)[3 * x + 2] = static_cast<std::uint8_t>(y + 1);
    }
  }
  return f;
}

// The description only points into the buffer, which must outlive it.
HostFrame Describe(HostBuffer& f) {
  return {f.format(), f.pixels(), f.pitch(), static_cast<std::uint32_t>(f.width()),
          static_cast<std::uint32_t>(f.height())};
}

TEST_F(HostFrames, EveryFormatComesBackAsItWent) {
  struct Case {
    int width;
    int height;
    int extra_pitch;
  };
  // Odd widths matter to the 4:2:2 formats, which store columns in pairs of four bytes. A width of
  // 7 compares 3 pairs, 12 bytes, and a width of 1 has no pair to compare, so only the return
  // values and guards count there.
  const Case sizes[] = {{1, 1, 0}, {2, 3, 0}, {7, 5, 3}, {64, 9, 16}, {190, 160, 0}};
  for (std::uint32_t format : kHostFormats) {
    for (const Case& c : sizes) {
      SCOPED_TRACE(::testing::Message() << "format " << format << " " << c.width << "x" << c.height);
      HostBuffer in = SampleInput(1, format, c.width, c.height, c.extra_pitch);
      Picture* pic = NewPicture(c.width, c.height, 0x77);
      ASSERT_EQ(HostFrameToPicture(Describe(in), 0, pic), 1);
      HostBuffer out(format, c.width, c.height, c.extra_pitch);
      ASSERT_EQ(PictureToHostFrame(*pic, Describe(out), 0), 1);
      EXPECT_TRUE(out.GuardsIntact());
      const bool yuv = format == RENDER_FORMAT_YUY2 || format == RENDER_FORMAT_UYVY;
      // The 4:2:2 forms are compared by their luma, which survives the trip within the rounding
      // of shared chroma (saturated colours clamp).
      const int bytes = yuv ? 4 * (c.width / 2) : in.row_bytes();
      for (int y = 0; y < c.height; ++y) {
        for (int i = 0; i < bytes; ++i) {
          // Alpha is not carried through the picture: the output is opaque whatever the input had.
          if (format == RENDER_FORMAT_BGRA && i % 4 == 3) {
            ASSERT_EQ(out.row(y)[i], 255);
          } else if (yuv) {
            // Luma sits in the even bytes of YUY2 and in the odd bytes of UYVY, so the two
            // conditions must agree.
            const bool luma = (format == RENDER_FORMAT_YUY2) == (i % 2 == 0);
            if (luma) {
              ASSERT_NEAR(out.row(y)[i], in.row(y)[i], 4) << i;
            }
          } else {
            // The unused fourth byte of BGRX is not written: it keeps 0x5A, which an untouched
            // output byte holds.
            ASSERT_EQ(out.row(y)[i], format == RENDER_FORMAT_BGRX && i % 4 == 3 ? 0x5A : in.row(y)[i]) << i;
          }
        }
      }
    }
  }
}

TEST_F(HostFrames, OneFieldOfAFrameAsHighAsThePicture) {
  constexpr int kW = 5, kH = 8;
  HostBuffer frame = Rows24(kW, kH);
  struct Case {
    std::uint32_t fields;
    int first_row;  // the frame row that picture rows 0 and 1 show
  };
  // With both field flags set the second field is the one read.
  for (const Case& c : {Case{RENDER_FLAG_FIELD, 0}, Case{RENDER_FLAG_FIELD_SECOND, 1},
                        Case{RENDER_FLAGS_FIELDS, 1}}) {
    Picture* pic = NewPicture(kW, kH, 0x77);
    ASSERT_EQ(HostFrameToPicture(Describe(frame), c.fields, pic), 1);
    for (int y = 0; y < kH; ++y) {
      // Each row of the field is shown twice. Picture rows 4 and 5 both show frame row 4 for the
      // first field, with red 5 and blue 196, and frame row 5 for the second.
      const int source = (y / 2) * 2 + c.first_row;
      EXPECT_EQ(At(pic, PLANE_INDEX_RED, 3, y), source + 1) << "fields " << c.fields << " row " << y;
      EXPECT_EQ(At(pic, PLANE_INDEX_BLUE, 3, y), 200 - source) << "fields " << c.fields << " row " << y;
    }
  }
}

TEST_F(HostFrames, OneFieldIntoAnOutputLeavesTheOtherField) {
  constexpr int kW = 6, kH = 7;
  Picture* pic = NewPicture(kW, kH, 0);
  // The multiplication repeats y + 10 in all four bytes of the colour, so each plane gets the same
  // value and any byte of a row identifies it.
  for (int y = 0; y < kH; ++y) PictureFillRect(pic, PLANES_COLOUR, 0x01010101u * (y + 10), 0, y, kW, 1);
  for (std::uint32_t fields : {RENDER_FLAG_FIELD, RENDER_FLAG_FIELD_SECOND}) {
    HostBuffer out(RENDER_FORMAT_BGRX, kW, kH);
    ASSERT_EQ(PictureToHostFrame(*pic, Describe(out), fields), 1);
    EXPECT_TRUE(out.GuardsIntact());
    const int written = fields == RENDER_FLAG_FIELD ? 0 : 1;
    for (int y = 0; y < kH; ++y) {
      // A field takes half the picture's rows: of 7 rows the first field writes rows 0, 2, 4.
      const bool in_field = y % 2 == written && y / 2 < kH / 2;
      // Byte 4 is the blue of the second pixel. Row 6 keeps 0x5A for the first field too, since 6
      // / 2 = 3 is not below 7 / 2 = 3.
      EXPECT_EQ(out.row(y)[4], in_field ? y + 10 : 0x5A) << "fields " << fields << " row " << y;
    }
  }
}

TEST_F(HostFrames, WhatAFrameDoesNotReachIsBlack) {
  // Input B smaller than the pictures that take input A's size, and a field of an odd height.
  HostBuffer small = Rows24(4, 3);
  // Larger than the frame both ways. The frame is not stretched: it lies in the top left corner,
  // and the fill of 0x77 must turn to 0 around it.
  Picture* pic = NewPicture(6, 5, 0x77);
  ASSERT_EQ(HostFrameToPicture(Describe(small), 0, pic), 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(At(pic, PLANE_INDEX_RED, x, y), x < 4 && y < 3 ? y + 1 : 0) << x << "," << y;

  HostBuffer odd = Rows24(4, 5);
  Picture* field = NewPicture(4, 5, 0x77);
  // Half of 5 rows is 2, so the field supplies frame rows 0 and 2, doubled into picture rows 0 to
  // 3.
  ASSERT_EQ(HostFrameToPicture(Describe(odd), RENDER_FLAG_FIELD, field), 1);
  EXPECT_EQ(At(field, PLANE_INDEX_RED, 0, 3), 3) << "rows 2 and 3 show frame row 2";
  EXPECT_EQ(At(field, PLANE_INDEX_RED, 0, 4), 0) << "the last row, beyond half the rows, is black";

  // A 4:2:2 frame of odd width leaves its last column unconverted.
  HostBuffer yuv = SampleInput(0, RENDER_FORMAT_YUY2, 5, 2);
  // Five columns make two whole pairs, which cover columns 0 to 3; column 4 is cleared instead of
  // keeping the fill.
  Picture* cut = NewPicture(5, 2, 0x77);
  ASSERT_EQ(HostFrameToPicture(Describe(yuv), 0, cut), 1);
  EXPECT_EQ(At(cut, PLANE_INDEX_GREEN, 4, 1), 0);
}

TEST_F(HostFrames, FramesThatDoNotHoldTheirRowsAreRefused) {
  HostBuffer f = Rows24(8, 4);
  struct Case {
    const char* what;
    HostFrame frame;
    bool usable;
  };
  const HostFrame good = Describe(f);
  // A row takes 8 * 3 = 24 bytes, and the pitch must reach that in either direction. With a
  // negative pitch the pixels point at the row that is last in memory. Twice 0x40000000 is 2^31,
  // one more than a signed 32-bit pitch can hold.
  const Case cases[] = {
      {"as described", good, true},
      {"pitch one short", {good.format, good.pixels, 23, 8, 4}, false},
      {"negative pitch of a row", {good.format, f.row(3), -24, 8, 4}, true},
      {"negative pitch one short", {good.format, f.row(3), -23, 8, 4}, false},
      {"a pitch that cannot be doubled", {good.format, good.pixels, 0x40000000, 8, 4}, false},
      {"no pixels", {good.format, nullptr, 24, 8, 4}, false},
      {"no width", {good.format, good.pixels, 24, 0, 4}, false},
      {"no height", {good.format, good.pixels, 24, 8, 0}, false},
      {"wider than a picture can be", {good.format, good.pixels, 24, 32768, 4}, false},
      {"format 0", {0, good.pixels, 24, 8, 4}, false},
      {"format 6", {6, good.pixels, 24, 8, 4}, false},
  };
  for (const Case& c : cases) {
    // Both conversions must refuse exactly the frames that the check refuses. The usable cases do
    // write into the shared buffer, which is harmless here because only the results are compared.
    EXPECT_EQ(HostFrameUsable(c.frame), c.usable) << c.what;
    Picture* pic = NewPicture(8, 4, 0x77);
    EXPECT_EQ(HostFrameToPicture(c.frame, 0, pic), c.usable ? 1 : 0) << c.what;
    EXPECT_EQ(PictureToHostFrame(*pic, c.frame, 0), c.usable ? 1 : 0) << c.what;
  }
}

TEST_F(HostFrames, ABottomUpFrameIsReadFromItsFirstRow) {
  HostBuffer f = Rows24(3, 4);
  Picture* pic = NewPicture(3, 4, 0x77);
  // Picture row y shows row 3 - y of the memory, whose red is (3 - y) + 1 = 4 - y.
  ASSERT_EQ(HostFrameToPicture({RENDER_FORMAT_BGR24, f.row(3), -f.pitch(), 3, 4}, 0, pic), 1);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(At(pic, PLANE_INDEX_RED, 1, y), 4 - y);
}

TEST_F(HostFrames, ExactlySizedBuffersAreNeverPassed) {
  // Buffers of exactly pitch x height bytes: a read or write past them is a sanitizer report.
  for (std::uint32_t format : kHostFormats) {
    for (std::uint32_t fields : {0u, RENDER_FLAG_FIELD, RENDER_FLAG_FIELD_SECOND}) {
      // A height of 1 has no row for a field, as 1 / 2 = 0, and the conversion still succeeds.
      for (int h : {1, 2, 5}) {
        const int w = 7;
        // For the 4:2:2 formats the pitch leaves out the pair that the seventh column would begin:
        // three whole pairs are enough for a frame of width 7.
        const int pitch = HostRowBytes(format, w) - (format >= RENDER_FORMAT_YUY2 ? 4 : 0);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pitch) * h, 0x40);
        const HostFrame frame{format, bytes.data(), pitch, static_cast<std::uint32_t>(w),
                              static_cast<std::uint32_t>(h)};
        // Two columns and one row larger than the frame, so a loop bounded by the picture instead
        // of the frame would read past the buffer.
        Picture* pic = NewPicture(w + 2, h + 1, 0x77);
        EXPECT_EQ(HostFrameToPicture(frame, fields, pic), 1) << format << " " << fields << " " << h;
        Picture* same = NewPicture(w, h, 0x11);
        EXPECT_EQ(PictureToHostFrame(*same, frame, fields), 1) << format << " " << fields << " " << h;
      }
    }
  }
}

}  // namespace
