// The AVI writer: its compressor list, stream rates and key frames as ffprobe reads them,
// round trips at every depth through our reader and ffmpeg's, and what it refuses.
#include "engine/core/video/avi_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "engine/core/video/avi_error.h"
#include "engine/core/video/avi_image_driver.h"
#include "engine/core/video/video_fixture.h"
#include "platform/media/video_compressors.h"
#include "platform/win/scratch_dir.h"

namespace {

// Covers writing AVI files, from choosing a compressor and a stream rate to closing the finished
// file. The first three tests call the compressor list, the size and depth probe and the rate
// conversion directly. The others pass parameters and pictures through AviWriterCreate,
// AviWriteFrame and AviClose, in that order, and judge the result with ffprobe and, in the round
// trips, with our own reader. Compressors go by four-character codes that Code packs into a
// number; it reads four characters, so a shorter name needs trailing spaces, as in "DIB ".
std::uint32_t Code(const char* s) { return winplat::MakeFourCC(s[0], s[1], s[2], s[3]); }

TEST(AviCompressors, ListStartsUncompressedAndDescribesEach) {
  AviCompressorInfo info;
  // With a handler of 0 the last argument is an index into the list. With a code it plays no part,
  // as the lookup with 99 below shows.
  ASSERT_EQ(AviCompressorChoose(&info, 0, 0, 0), 1);
  EXPECT_EQ(info.handler, winplat::kFourCCDib);
  EXPECT_EQ(info.quality, 65535);  // nothing to choose: the export offers no quality field

  std::set<std::uint32_t> seen;
  int index = 0;
  // The walk stops at the first index that is refused, so afterwards index is the length of the
  // list and also the first position past its end.
  for (; AviCompressorChoose(&info, 0, 0, index) == 1; ++index) {
    SCOPED_TRACE(info.name);
    // insert reports false for a code that was already listed, which would make the lookup by code
    // ambiguous.
    EXPECT_TRUE(seen.insert(info.handler).second);
    EXPECT_EQ(info.handler_copy, info.handler);
    EXPECT_NE(info.description[0], '\0');
    EXPECT_EQ(info.scale, 1.0f);
    EXPECT_EQ(info.dialogs, 0);
    // Lossy compressors offer a quality below full; lossless ones none to choose.
    EXPECT_EQ((info.capabilities & AVI_CAN_QUALITY) != 0, info.quality < 65535);
    AviCompressorInfo by_code;
    ASSERT_EQ(AviCompressorChoose(&by_code, 0, info.handler, 99), 1);
    // memcmp takes in every byte, so the unused tails of the text fields and any padding must be
    // filled alike by both calls, although by_code is not cleared first.
    EXPECT_EQ(std::memcmp(&by_code, &info, sizeof info), 0);
  }
  EXPECT_GE(index, 4);
  for (std::uint32_t code : {Code("MJPG"), Code("FFV1"), Code("HFYU")}) EXPECT_TRUE(seen.count(code)) << code;
  EXPECT_EQ(AviCompressorChoose(&info, 0, 0, index), 0);
  EXPECT_EQ(AviCompressorChoose(&info, 0, Code("IV50"), 0), 0);
  AviCompressorChoose(&info, 0, Code("MJPG"), 0);
  // 7500 out of 10000 becomes 491512500 / 10000 = 49151 on the scale that ends at 65535; the
  // fraction is dropped.
  EXPECT_EQ(info.quality, 7500 * 65535 / 10000);
  EXPECT_NE(info.capabilities & AVI_CAN_COMPRESS_FRAMES, 0);
}

// The probe finds the nearest size and depth a compressor takes, in the order of trials: the
// frame's own size, a standard size close to it, the frame scaled down by k/64.
TEST(AviCompressors, ProbeFindsASizeAndDepthTheCompressorTakes) {
  // For the scaled row, neither 322 nor 242 is a multiple of 4. At 51/64 the sides come to 256.6
  // and 192.8, cut to 256 and 192, which are. In the row before it, 715 by 570 is 5 and 6 pixels
  // short of 720 by 576.
  const struct {
    const char* what;
    const char* code;
    // Width, height and bytes per pixel, so a last number of 2 means 16-bit frames.
    AviProbeFrame frame;
    int found;
    // Compared only when found is 1; the rows that find nothing leave it empty.
    AviProbeResult expected;
  } cases[] = {
      {"uncompressed 8 bits", "DIB ", {100, 50, 1}, 1, {100, 50, PICTURE_COLOUR, AVI_PROBE_8BIT}},
      {"uncompressed 16 bits", "DIB ", {100, 50, 2}, 1, {100, 50, PICTURE_COLOUR, AVI_PROBE_15BIT}},
      {"uncompressed 24 bits", "DIB ", {100, 50, 3}, 1, {100, 50, PICTURE_COLOUR, 0}},
      {"uncompressed 32 bits", "DIB ", {100, 50, 4}, 1, {100, 50, PICTURE_PLANES, 0}},
      {"a compressor that codes 8-bit frames as 24-bit ones", "HFYU", {64, 48, 1}, 1, {64, 48, PICTURE_COLOUR, 0}},
      {"an odd size where the compressor takes any", "MJPG", {321, 241, 3}, 1, {321, 241, PICTURE_COLOUR, 0}},
      // Video 1 takes 16-bit frames whose sides are multiples of 4.
      {"own size accepted", "CRAM", {320, 240, 2}, 1, {320, 240, PICTURE_COLOUR, AVI_PROBE_15BIT}},
      {"a standard size within 10 pixels", "CRAM", {715, 570, 2}, 1, {720, 576, PICTURE_COLOUR, AVI_PROBE_15BIT}},
      {"scaled by 51/64", "CRAM", {322, 242, 2}, 1, {256, 192, PICTURE_COLOUR, AVI_PROBE_15BIT}},
      {"no size of 3 by 3 or smaller is taken", "CRAM", {3, 3, 2}, 0, {}},
      {"a depth the compressor never takes", "CRAM", {320, 240, 3}, 0, {}},
      {"an empty frame", "DIB ", {0, 10, 3}, 0, {}},
      {"no such compressor", "IV50", {320, 240, 3}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AviCompressorInfo info{};
    info.handler = Code(c.code);
    // Starts from odd values rather than zeros: several rows expect flags of 0, which a probe that
    // never set the field would otherwise match.
    AviProbeResult result{-1, -1, 99, 99};
    ASSERT_EQ(AviCompressorProbe(&result, &c.frame, &info), c.found);
    if (!c.found) continue;
    EXPECT_EQ(result.width, c.expected.width);
    EXPECT_EQ(result.height, c.expected.height);
    EXPECT_EQ(result.kind, c.expected.kind);
    EXPECT_EQ(result.flags, c.expected.flags);
  }
}

TEST(AviStreamRates, RateAndScaleOfFrameRates) {
  struct Case {
    double fps;
    std::int32_t height;
    std::uint32_t rate, scale;
  };
  // A rate of 0, or one as tiny as 0.002, takes a default from the height: 30000/1001 up to 500
  // lines, 25/1 from 501. 29.97 gives 30000/1001 at 576 lines as well as at 480. A rate very near
  // a whole number gets a scale of 1, as 60.004 becomes 60/1. The rest are counted in thousandths
  // and not reduced, so 12.5 becomes 12500/1000.
  const Case cases[] = {
      {29.97, 480, 30000, 1001}, {29.97002997, 576, 30000, 1001}, {25, 576, 25, 1},   {12.5, 480, 12500, 1000},
      {0, 480, 30000, 1001},     {0, 500, 30000, 1001},           {0, 501, 25, 1},    {0, 576, 25, 1},
      {0.002, 576, 25, 1},       {23.976, 720, 23976, 1000},      {60.004, 720, 60, 1}, {1000, 10, 1000, 1},
  };
  for (const Case& c : cases) {
    std::uint32_t rate = 0, scale = 0;
    ASSERT_EQ(AviStreamRate(c.fps, c.height, &rate, &scale), 1) << c.fps;
    EXPECT_EQ(rate, c.rate) << c.fps << " at " << c.height;
    EXPECT_EQ(scale, c.scale) << c.fps << " at " << c.height;
  }
  // The sign counts before closeness to 0: -0.001 is refused although 0.002 passes above. 1000 is
  // still accepted there, while 1000.5 is too fast.
  for (double refused : {double(NAN), -1.0, -0.001, double(INFINITY), 1000.5, 1e12}) {
    std::uint32_t rate = 0, scale = 0;
    EXPECT_EQ(AviStreamRate(refused, 480, &rate, &scale), 0) << refused;
  }
}

class AviWriter : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_FFMPEG(); }

  // Fields not set here stay zero. A handler of 0 writes uncompressed frames, and key_frames of 0
  // leaves the interval to the writer.
  static AviWriterParams Params(std::int32_t w, std::int32_t h, int bytes, std::uint32_t handler = 0,
                                float fps = 25.0f) {
    AviWriterParams p{};
    p.width = w;
    p.height = h;
    p.bytes_per_pixel = static_cast<std::uint8_t>(bytes);
    p.frames_per_second = fps;
    p.handler = handler;
    return p;
  }

  // Writes the pictures into a new file and closes it; fails the test when anything fails.
  void Write(const std::string& file, const AviWriterParams& params, const std::vector<TightPicture>& pictures) {
    AviState* w = AviWriterCreate(scratch_.Win(file).c_str(), &params);
    ASSERT_NE(w, nullptr) << file << " error " << AviLastError();
    for (const TightPicture& p : pictures) ASSERT_EQ(AviWriteFrame(w, p.get()), 1) << file << " " << AviLastError();
    // Closing is what completes the file, so its result counts as much as those of the frame
    // writes.
    ASSERT_EQ(AviClose(w), 1) << file;
  }

  static std::vector<TightPicture> Noise(int count, std::int32_t w, std::int32_t h, PlaneMask planes) {
    // The fixed seed repeats the pictures on each run. One generator serves them all, so they
    // differ from each other and swapped frames would be noticed.
    std::mt19937 rng(42);
    std::vector<TightPicture> pictures;
    for (int i = 0; i < count; ++i) {
      pictures.emplace_back(w, h, planes);
      pictures.back().Randomize(rng);
    }
    return pictures;
  }

  // The files in the scratch folder, temporary ones included.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch_.dir())) names.push_back(e.path().filename());
    return names;
  }

  ScratchDir scratch_;
};

TEST_F(AviWriter, FrameRatesAsFfprobeReadsThem) {
  struct Case {
    float fps;
    std::int32_t height;
    const char* rate;
  };
  // ffprobe shows the rate in lowest terms, so 12500/1000 for 12.5 frames per second reads as
  // 25/2. 29.97f is only close to 29.97 and must still come out as 30000/1001.
  const Case cases[] = {
      {29.97f, 480, "30000/1001"}, {25.0f, 480, "25/1"}, {12.5f, 480, "25/2"},
      {0.0f, 480, "30000/1001"},   {0.0f, 576, "25/1"},
  };
  for (const Case& c : cases) {
    const std::string file = "rate" + std::to_string(c.fps) + "_" + std::to_string(c.height) + ".avi";
    Write(file, Params(8, c.height, 3, 0, c.fps), Noise(2, 8, c.height, PLANES_COLOUR));
    EXPECT_EQ(ProbeStream(scratch_.Fs(file), "r_frame_rate"), c.rate) << c.fps << " at " << c.height;
    EXPECT_EQ(ProbeStream(scratch_.Fs(file), "nb_frames"), "2");
  }
}

TEST_F(AviWriter, KeyFramesEveryIntervalFrames) {
  struct Case {
    const char* handler;
    std::uint32_t interval;
    // One character per frame, K for a key frame. An interval of 4 puts them at frames 1, 5 and 9;
    // an interval of 0 stands for the default of 3 and puts them at 1, 4, 7 and 10.
    const char* keys;
  };
  const Case cases[] = {
      {"FMP4", 0, "K__K__K__K"},
      {"FMP4", 4, "K___K___K_"},
      {"FFV1", 0, "K__K__K__K"},
      // Frames that depend on no other (uncompressed ones, those of intra-only compressors)
      // are all key frames.
      {"DIB ", 0, "KKKKKKKKKK"},
      {"MJPG", 4, "KKKKKKKKKK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + " every " + std::to_string(c.interval));
    AviWriterParams params = Params(32, 32, 3, Code(c.handler));
    params.key_frames = c.interval;
    const std::string file = "keys.avi";
    // Noise shares nothing from frame to frame, so an encoder that adds key frames at scene
    // changes would break the pattern. The file name is the same for each row, so closing also has
    // to replace the previous file.
    Write(file, params, Noise(10, 32, 32, PLANES_COLOUR));
    EXPECT_EQ(ProbeKeyFrames(scratch_.Fs(file)), c.keys);
  }
}

TEST_F(AviWriter, UncompressedRoundTripsAtEveryDepth) {
  // 37 pixels take 37, 74 and 111 bytes at 8, 16 and 24 bits, padded to 40, 76 and 112. At 32 bits
  // the 148 bytes need no padding.
  constexpr int kW = 37;  // rows padded to four bytes at every depth
  constexpr int kH = 21;
  struct Case {
    int bytes;
    PlaneMask planes;
    const char* pix_fmt;
  };
  const Case cases[] = {
      {1, PLANE_ALPHA, "pal8"},
      {2, PLANES_COLOUR, "rgb555le"},
      {3, PLANES_ALL, "bgr24"},  // the alpha plane is not written
      {4, PLANES_ALL, "bgra"},
      {4, PLANES_COLOUR, "bgra"},  // written opaque
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes * 8) + " bits, planes " + std::to_string(c.planes));
    const std::string file = "depth" + std::to_string(c.bytes) + "_" + std::to_string(c.planes) + ".avi";
    const auto pictures = Noise(4, kW, kH, c.planes);
    Write(file, Params(kW, kH, c.bytes), pictures);
    EXPECT_EQ(ProbeStream(scratch_.Fs(file), "codec_name"), "rawvideo");
    EXPECT_EQ(ProbeStream(scratch_.Fs(file), "pix_fmt"), c.pix_fmt);

    MovieInfo info{};
    AviState* r = AviOpenRead(scratch_.Win(file).c_str(), &info);
    ASSERT_NE(r, nullptr) << AviLastError();
    EXPECT_EQ(info.frames, 4u);
    // Follows the depth of the file alone: 32-bit frames written from pictures without alpha still
    // count as four planes.
    EXPECT_EQ(info.planes, c.bytes == 4 ? 4 : 3);
    for (int i = 0; i < 4; ++i) {
      const TightPicture& src = pictures[static_cast<std::size_t>(i)];
      // All four planes at every depth, so that the alpha the reader supplies for files without
      // one is checked too.
      TightPicture back(kW, kH, PLANES_ALL);
      ASSERT_EQ(AviReadFrame(r, back.get(), static_cast<std::uint32_t>(i + 1)), 1);
      const auto theirs = ReferenceFrame(scratch_.Fs(file), i, kW, kH);
      // ffmpeg reads the same pixels: orientation, palette and channel order agree.
      EXPECT_TRUE(theirs == PictureBgra(back)) << "frame " << i;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int r8 = back.at(PLANE_INDEX_RED, x, y), g8 = back.at(PLANE_INDEX_GREEN, x, y),
                    b8 = back.at(PLANE_INDEX_BLUE, x, y), a8 = back.at(PLANE_INDEX_ALPHA, x, y);
          switch (c.bytes) {
            case 1: {
              // An 8-bit frame takes its grey from the alpha plane, the one plane these pictures
              // have, and comes back with equal red, green and blue.
              const int grey = src.at(PLANE_INDEX_ALPHA, x, y);
              ASSERT_TRUE(r8 == grey && g8 == grey && b8 == grey && a8 == 255) << x << "," << y;
              break;
            }
            // Five bits are kept of each channel: 200 is stored as 25 and may come back as
            // anything from 200 to 207, depending on how the low bits are filled. Both sides are
            // therefore compared without their low three bits.
            case 2:
              ASSERT_TRUE(r8 >> 3 == src.at(PLANE_INDEX_RED, x, y) >> 3 && g8 >> 3 == src.at(PLANE_INDEX_GREEN, x, y) >> 3 &&
                          b8 >> 3 == src.at(PLANE_INDEX_BLUE, x, y) >> 3 && a8 == 255)
                  << x << "," << y;
              break;
            default: {
              // The picture's alpha survives only in 32-bit frames, and only if the picture has
              // such a plane. Otherwise the pixel has to read as opaque.
              const int alpha = c.bytes == 4 && (c.planes & PLANE_ALPHA) ? src.at(PLANE_INDEX_ALPHA, x, y) : 255;
              ASSERT_TRUE(r8 == src.at(PLANE_INDEX_RED, x, y) && g8 == src.at(PLANE_INDEX_GREEN, x, y) &&
                          b8 == src.at(PLANE_INDEX_BLUE, x, y) && a8 == alpha)
                  << x << "," << y;
            }
          }
        }
    }
    AviClose(r);
  }
}

TEST_F(AviWriter, CompressedRoundTrips) {
  struct Case {
    const char* handler;
    int bytes;
    PlaneMask planes;
    int bits_after;   // the depth the stream takes frames at
    double min_psnr;  // INFINITY: lossless
  };
  const Case cases[] = {
      {"FFV1", 3, PLANES_COLOUR, 24, INFINITY}, {"FFV1", 4, PLANES_ALL, 32, INFINITY},
      {"HFYU", 3, PLANES_COLOUR, 24, INFINITY}, {"HFYU", 4, PLANES_ALL, 32, INFINITY},
      {"MJPG", 3, PLANES_COLOUR, 24, 30.0},     {"FMP4", 4, PLANES_COLOUR, 32, 30.0},
      {"CRAM", 3, PLANES_COLOUR, 16, 24.0},  // Video 1 refuses 24-bit frames and gets RGB555
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + " at " + std::to_string(c.bytes * 8));
    const std::uint32_t code = Code(c.handler);
    // Smooth pictures, which lossy compressors keep well.
    std::vector<TightPicture> pictures;
    // Values differ by plane and by frame, so a mix-up of either shows. The largest, 126 + 94 + 20
    // = 240, stays below 256; a wrap would put a hard edge into the smooth picture. The check in
    // the y loop passes over planes the picture lacks.
    for (int i = 0; i < 3; ++i) {
      pictures.emplace_back(64, 48, c.planes);
      for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 48 && pictures.back().plane(p); ++y)
          for (int x = 0; x < 64; ++x) pictures.back().at(p, x, y) = static_cast<std::uint8_t>(x * 2 + y * (p + 1) / 2 + 10 * i);
    }
    AviWriterParams params = Params(64, 48, c.bytes, code);
    AviState* w = AviWriterCreate(scratch_.Win("c.avi").c_str(), &params);
    ASSERT_NE(w, nullptr) << AviLastError();
    // The depth is settled when the writer is created, before the first frame, and has to be
    // looked at while w is still open.
    EXPECT_EQ(w->bit_count, c.bits_after);
    for (const TightPicture& p : pictures) ASSERT_EQ(AviWriteFrame(w, p.get()), 1);
    ASSERT_EQ(AviClose(w), 1);
    EXPECT_EQ(ProbeStream(scratch_.Fs("c.avi"), "codec_tag_string"), c.handler);

    MovieInfo info{};
    AviState* r = AviOpenRead(scratch_.Win("c.avi").c_str(), &info);
    ASSERT_NE(r, nullptr) << AviLastError();
    EXPECT_EQ(info.frames, 3u);
    for (int i = 0; i < 3; ++i) {
      // Has the same planes as the source, so a missing alpha plane is treated alike on both sides
      // of the comparison.
      TightPicture back(64, 48, c.planes);
      ASSERT_EQ(AviReadFrame(r, back.get(), static_cast<std::uint32_t>(i + 1)), 1);
      const auto want = PictureBgra(pictures[static_cast<std::size_t>(i)]);
      if (std::isinf(c.min_psnr)) {
        EXPECT_TRUE(PictureBgra(back) == want) << "frame " << i;
      } else {
        EXPECT_GE(ColourPsnr(PictureBgra(back), want), c.min_psnr) << "frame " << i;
      }
    }
    AviClose(r);
  }
}

TEST_F(AviWriter, RefusedParametersCreateNoFile) {
  struct Case {
    AviWriterParams params;
    int error;
  };
  // Each row spoils one thing in an otherwise good set. In the last, Video 1 does take 16-bit
  // frames, so only the width is wrong: 62 leaves 2 when divided by 4.
  const Case cases[] = {
      {Params(0, 48, 3), AVI_ERR_BAD_FORMAT},
      {Params(64, -1, 3), AVI_ERR_BAD_FORMAT},
      {Params(40000, 48, 3), AVI_ERR_BAD_FORMAT},
      {Params(64, 48, 5), AVI_ERR_DEPTH},
      {Params(64, 48, 0), AVI_ERR_DEPTH},
      {Params(64, 48, 3, 0, NAN), AVI_ERR_BAD_FORMAT},
      {Params(64, 48, 3, 0, -25.0f), AVI_ERR_BAD_FORMAT},
      {Params(64, 48, 3, 0, INFINITY), AVI_ERR_BAD_FORMAT},
      {Params(64, 48, 3, 0, 5000.0f), AVI_ERR_BAD_FORMAT},
      {Params(64, 48, 3, Code("IV50")), AVI_ERR_COMPRESSED},
      {Params(62, 48, 2, Code("CRAM")), AVI_ERR_BAD_FORMAT},  // Video 1 codes blocks of 4 × 4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AviWriterCreate(scratch_.Win("refused.avi").c_str(), &c.params), nullptr);
    EXPECT_EQ(AviLastError(), c.error);
    // A leftover under a temporary name would count as well. The message is built only when the
    // check fails, so front() is never called on an empty list.
    EXPECT_TRUE(Files().empty()) << Files().front();
  }
  // Valid parameters, so that the missing folder is the only reason to fail and the error is about
  // opening, not about the format.
  AviWriterParams good = Params(64, 48, 3);
  EXPECT_EQ(AviWriterCreate(scratch_.Win("no\\such\\folder\\x.avi").c_str(), &good), nullptr);
  EXPECT_EQ(AviLastError(), AVI_ERR_OPEN);
}

TEST_F(AviWriter, PicturesThatDoNotFitWriteNothing) {
  AviWriterParams params = Params(32, 24, 3);
  AviState* w = AviWriterCreate(scratch_.Win("fit.avi").c_str(), &params);
  ASSERT_NE(w, nullptr);
  // The file takes its name only once it is complete.
  EXPECT_FALSE(std::filesystem::exists(scratch_.Fs("fit.avi")));
  TightPicture good(32, 24, PLANES_COLOUR);
  TightPicture wide(33, 24, PLANES_COLOUR);
  TightPicture grey(32, 24, PLANE_ALPHA);
  EXPECT_EQ(AviWriteFrame(w, good.get()), 1);
  EXPECT_EQ(AviWriteFrame(w, wide.get()), 0);
  EXPECT_EQ(AviLastError(), AVI_ERR_SIZE);
  EXPECT_EQ(AviWriteFrame(w, grey.get()), 0);  // no colour planes for a 24-bit frame
  // Returning 0 with AVI_OK tells a picture that has nothing to write from one of the wrong size,
  // which sets an error.
  EXPECT_EQ(AviLastError(), AVI_OK);
  // Refusals leave the writer usable: the good frames before and after them are the two that
  // ffprobe counts.
  EXPECT_EQ(AviWriteFrame(w, good.get()), 1);
  ASSERT_EQ(AviClose(w), 1);
  EXPECT_EQ(ProbeStream(scratch_.Fs("fit.avi"), "nb_frames"), "2");
  // No temporary file may remain beside the finished one.
  EXPECT_EQ(Files().size(), 1u);
}

TEST_F(AviWriter, AFullDiskFailsTheWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Maps C: to the root, so that the Windows path below names /dev/full, a device on which each
  // write fails for lack of space.
  ScratchDir::SetDrives("C=/");
  AviWriterParams params = Params(320, 240, 3);
  AviState* w = AviWriterCreate("C:\\dev\\full", &params);
  // The failure may surface on creation, on a frame or only on closing, when buffered bytes are
  // written out. Any of the three will do.
  bool failed = w == nullptr;
  TightPicture frame(320, 240, PLANES_COLOUR);
  for (int i = 0; w && i < 8 && !failed; ++i) failed = AviWriteFrame(w, frame.get()) == 0;
  // AviClose comes first in the condition so that it runs even after a failed frame. The other way
  // round, || would skip it and leave w open.
  if (w) failed = AviClose(w) == 0 || failed;
  EXPECT_TRUE(failed);
  // Closing after a failed write must not replace the error that the caller sees.
  EXPECT_EQ(AviLastError(), AVI_ERR_WRITE);
}

}  // namespace
