// The "Media" driver: its frame-count and position rules on given stream figures, and frames
// of the containers it serves (ASF/WMV, MPEG, MP4, Matroska, AVI) against ffmpeg's decoding.
#include "engine/core/video/media_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/kernels/pixel_reference.h"
#include "engine/core/video/video_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

TEST(MediaFrameRules, CountFromRateAndLength) {
  struct Case {
    double rate, length;
    std::uint32_t frames;
    double counting_rate;
  };
  const Case cases[] = {
      {25.0, 0.4, 10, 25.0},
      {30000.0 / 1001, 10.01, 300, 30000.0 / 1001},
      {25.0, 0.019, 1, 25.0},       // rounds to 0, at least one frame
      {-1.0, 2.0, 50, 25.0},        // no rate, long enough: 25 frames per second
      {0.0, 0.2, 5, 25.0},
      {-1.0, 0.05, 1, 1.0},         // no rate and short: one frame
      {25.0, 0.0, 1, 1.0},          // no length: one frame
      {-1.0, 0.0, 1, 1.0},
      {25.0, NAN, 1, 1.0},
      {NAN, 3.0, 1, 1.0},
      {1e9, 1e9, 2147483647u, 1e9}, // an absurd length stays a usable count
  };
  for (const Case& c : cases) {
    double used = 0;
    EXPECT_EQ(MediaFrameCount(c.rate, c.length, &used), c.frames) << c.rate << " fps, " << c.length << " s";
    EXPECT_DOUBLE_EQ(used, c.counting_rate) << c.rate << " fps, " << c.length << " s";
  }
}

TEST(MediaFrameRules, PositionsFallOnFrameStarts) {
  EXPECT_EQ(MediaFramePosition(1, 0.4, 10), 0);
  EXPECT_EQ(MediaFramePosition(3, 0.4, 10), 800000);
  EXPECT_EQ(MediaFramePosition(10, 0.4, 10), 3600000);
  EXPECT_EQ(MediaFramePosition(301, 10.01, 300), 100100000);
  EXPECT_EQ(MediaFramePosition(0, 0.4, 10), 0);
}

struct ContainerCase {
  const char* file;
  const char* args;
  double min_psnr;
};

const ContainerCase kContainers[] = {
    {"clip.wmv", "-c:v wmv2 -q:v 2", 38.0},
    {"clip.asf", "-c:v msmpeg4 -q:v 2", 38.0},
    {"clip.mpg", "-c:v mpeg1video -q:v 2 -f mpeg", 38.0},
    {"clip.mpeg", "-c:v mpeg2video -q:v 2 -g 6 -bf 2 -f vob", 38.0},
    {"clip.mp4", "-c:v mpeg4 -q:v 2 -g 6", 38.0},
    // Lossless 4:2:0: the engine's own conversion to RGB lies within a few steps of FFmpeg's
    // (LosslessYcbcrFramesConvertExactly holds the decoded samples exactly).
    {"clip.mkv", "-c:v ffv1 -g 6", 45.0},
    {"clip.avi", "-c:v ffv1 -pix_fmt bgr0 -g 6", INFINITY},
};

constexpr int kFrames = 24;
constexpr int kWidth = 96;
constexpr int kHeight = 64;

class MediaDriver : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_FFMPEG(); }
  void TearDown() override { MediaDetClose(reader_); }

  void Open(const std::string& file, const std::string& args, const std::string& filter = "") {
    ASSERT_TRUE(MakeClip(scratch_.Fs(file), args, kFrames, kWidth, kHeight, "25", filter)) << file;
    MediaDetClose(reader_);
    reader_ = MediaMovieOpen(scratch_.Win(file).c_str(), &info_);
    ASSERT_NE(reader_, nullptr) << file;
  }

  std::vector<std::uint8_t> Read(std::uint32_t n, PlaneMask planes = PLANES_COLOUR) {
    TightPicture pic(kWidth, kHeight, planes);
    EXPECT_EQ(MediaDetReadFrame(reader_, pic.get(), n), 1) << "frame " << n;
    return PictureBgra(pic);
  }

  ScratchDir scratch_;
  MediaReader* reader_ = nullptr;
  MovieInfo info_{};
};

TEST_F(MediaDriver, FramesOfEachContainerMatchFfmpeg) {
  for (const ContainerCase& c : kContainers) {
    SCOPED_TRACE(c.file);
    Open(c.file, c.args);
    EXPECT_EQ(info_.width, static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(info_.height, static_cast<std::uint32_t>(kHeight));
    EXPECT_EQ(info_.planes, 3);
    EXPECT_EQ(info_.frames, static_cast<std::uint32_t>(kFrames));
    const std::vector<int> numbers = {1, kFrames / 2, kFrames};
    const auto refs = ReferenceFrames(scratch_.Fs(c.file), {0, kFrames / 2 - 1, kFrames - 1}, kWidth, kHeight);
    ASSERT_EQ(refs.size(), 3u);
    ASSERT_NE(refs[0], refs[2]);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const auto got = Read(static_cast<std::uint32_t>(numbers[i]));
      const auto want = OpaqueBgra(refs[i]);
      if (std::isinf(c.min_psnr)) {
        EXPECT_TRUE(got == want) << "frame " << numbers[i];
      } else {
        EXPECT_GE(ColourPsnr(got, want), c.min_psnr) << "frame " << numbers[i];
      }
    }
  }
}

// A lossless 4:2:0 stream: every pixel is FFmpeg's decoded Y, Cb and Cr (studio range)
// through the BT.601 steps of the engine's conversion.
TEST_F(MediaDriver, LosslessYcbcrFramesConvertExactly) {
  Open("clip.mkv", "-c:v ffv1 -pix_fmt yuv420p -g 6");
  const auto refs = ReferenceYuv420Frames(scratch_.Fs("clip.mkv"), {0, kFrames - 1}, kWidth, kHeight);
  ASSERT_EQ(refs.size(), 2u);
  const std::size_t luma = std::size_t(kWidth) * kHeight, chroma = luma / 4;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const std::vector<std::uint8_t>& yuv = refs[i];
    std::vector<std::uint8_t> want(luma * 4);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t c = std::size_t(y / 2) * (kWidth / 2) + x / 2;
        std::uint8_t rgb[3];
        ref::YcbcrPixel(yuv[std::size_t(y) * kWidth + x], yuv[luma + c], yuv[luma + chroma + c], false, rgb);
        std::uint8_t* px = &want[(std::size_t(y) * kWidth + x) * 4];
        px[0] = rgb[2];
        px[1] = rgb[1];
        px[2] = rgb[0];
        px[3] = 255;
      }
    EXPECT_TRUE(Read(i == 0 ? 1 : kFrames) == want) << "frame " << i;
  }
}

// Streams are converted with their own matrix: BT.601, BT.709 or BT.2020 as tagged, and an
// untagged stream with BT.709 above 576 lines, BT.601 up to that. 8-bit 4:2:0 streams take
// the engine's planar conversion, held to the same steps exactly and to the matrix in real
// numbers within one step; a 10-bit 4:4:4 stream goes through libswscale, whose colour details
// are set from the tag, and lies within one step of the matrix too.
TEST_F(MediaDriver, StreamsConvertWithTheirOwnMatrix) {
  struct Case {
    const char* file;
    const char* tag;  // the -colorspace option, or empty
    int width, height;
    int matrix;  // 0 BT.601, 1 BT.709, 2 BT.2020
    bool ten_bit;
  };
  const Case cases[] = {
      {"709.mkv", "bt709", 96, 64, 1, false},     {"601.mkv", "smpte170m", 96, 64, 0, false},
      {"2020.mkv", "bt2020nc", 96, 64, 2, false}, {"untagged-576.mkv", "", 64, 576, 0, false},
      {"untagged-578.mkv", "", 64, 578, 1, false}, {"709-10bit.mkv", "bt709", 96, 64, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string args = std::string("-c:v ffv1 -pix_fmt ") + (c.ten_bit ? "yuv444p10le" : "yuv420p") +
                             (*c.tag ? std::string(" -colorspace ") + c.tag : std::string());
    ASSERT_TRUE(MakeClip(scratch_.Fs(c.file), args, 2, c.width, c.height));
    MovieInfo info{};
    MediaReader* reader = MediaMovieOpen(scratch_.Win(c.file).c_str(), &info);
    ASSERT_NE(reader, nullptr);
    TightPicture pic(c.width, c.height, PLANES_COLOUR);
    const int read = MediaDetReadFrame(reader, pic.get(), 2);
    MediaDetClose(reader);
    ASSERT_EQ(read, 1);

    const std::size_t luma = std::size_t(c.width) * c.height;
    const std::size_t sample = c.ten_bit ? 2 : 1;
    const std::size_t chroma = c.ten_bit ? luma : luma / 4;
    const auto planes = ExtractFrames(scratch_.Fs(c.file), {1}, c.ten_bit ? "yuv444p10le" : "yuv420p",
                                      (luma + 2 * chroma) * sample);
    ASSERT_EQ(planes.size(), 1u);
    const std::uint8_t* yuv = planes[0].data();
    const auto at = [&](std::size_t index) {
      return c.ten_bit ? yuv[2 * index] | yuv[2 * index + 1] << 8 : yuv[index];
    };
    int worst = 0;
    int steps_off = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::size_t i = std::size_t(y) * c.width + x;
        const std::size_t k = c.ten_bit ? i : std::size_t(y / 2) * (c.width / 2) + x / 2;
        const int lum = at(i), cb = at(luma + k), cr = at(luma + chroma + k);
        int exact[3];
        ref::YcbcrExact(lum, cb, cr, false, exact, c.matrix, c.ten_bit ? 4 : 1);
        std::uint8_t steps[3];
        if (!c.ten_bit) ref::YcbcrPixel(lum, cb, cr, false, steps, c.matrix);
        for (int p = 0; p < 3; ++p) {
          const int got = pic.at(1 + p, x, y);
          worst = std::max(worst, std::abs(got - exact[p]));
          if (!c.ten_bit && got != steps[p]) ++steps_off;
        }
      }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(steps_off, 0);
  }
}

TEST_F(MediaDriver, RandomOrderEqualsSequential) {
  for (const ContainerCase& c : kContainers) {
    SCOPED_TRACE(c.file);
    Open(c.file, c.args);
    std::vector<std::vector<std::uint8_t>> sequential;
    for (std::uint32_t n = 1; n <= kFrames; ++n) sequential.push_back(Read(n));
    EXPECT_EQ(reader_->reader->seeks(), 0u);
    std::vector<std::uint32_t> order;
    for (int round = 0; round < 2; ++round)
      for (std::uint32_t n = 1; n <= kFrames; ++n) order.push_back(n);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (std::uint32_t n : order) EXPECT_TRUE(Read(n) == sequential[n - 1]) << "frame " << n;
    // Past the end the last frame stays shown; AVI frames are counted, so there is none.
    TightPicture pic(kWidth, kHeight, PLANES_COLOUR);
    const int past = MediaDetReadFrame(reader_, pic.get(), kFrames + 1);
    if (reader_->seek_mode == 0) {
      EXPECT_EQ(past, 1);
      EXPECT_TRUE(PictureBgra(pic) == sequential.back());
    } else {
      EXPECT_EQ(past, 0);
    }
  }
}

TEST_F(MediaDriver, AlphaPlaneFromTheStreamOrOpaque) {
  Open("alpha.mkv", "-c:v ffv1 -pix_fmt yuva420p", "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(N*37+X*3+Y,256)'");
  for (std::uint32_t n : {1u, 20u}) {
    const auto want = ReferenceFrame(scratch_.Fs("alpha.mkv"), static_cast<int>(n) - 1, kWidth, kHeight);
    ASSERT_FALSE(want.empty());
    const auto got = Read(n, PLANES_ALL);
    EXPECT_GE(ColourPsnr(got, want), 40.0);
    std::size_t alpha_equal = 0;
    for (std::size_t i = 3; i < want.size(); i += 4) alpha_equal += got[i] == want[i];
    EXPECT_EQ(alpha_equal, want.size() / 4) << "frame " << n;
  }

  Open("opaque.mp4", "-c:v mpeg4 -q:v 2");
  TightPicture pic(kWidth, kHeight, PLANES_ALL);
  pic.Fill(PLANE_INDEX_ALPHA, 9);
  ASSERT_EQ(MediaDetReadFrame(reader_, pic.get(), 5), 1);
  for (std::size_t i = 0; i < pic.Bytes(); ++i) ASSERT_EQ(pic.plane(PLANE_INDEX_ALPHA)[i], 255) << i;
}

TEST_F(MediaDriver, PicturesOfOtherShapes) {
  Open("clip.avi", "-c:v ffv1 -pix_fmt bgr0");
  const auto frame = OpaqueBgra(ReferenceFrame(scratch_.Fs("clip.avi"), 4, kWidth, kHeight));

  // No picture: the reader is ready, nothing is read.
  EXPECT_EQ(MediaDetReadFrame(reader_, nullptr, 5), 1);
  // Plane sets other than colour, or colour and alpha, are refused.
  for (PlaneMask planes : {PLANE_ALPHA, PLANE_RED | PLANE_GREEN, PLANE_ALPHA | PLANE_RED | PLANE_GREEN}) {
    TightPicture pic(kWidth, kHeight, planes);
    EXPECT_EQ(MediaDetReadFrame(reader_, pic.get(), 5), 0) << planes;
  }
  EXPECT_EQ(MediaDetReadFrame(reader_, nullptr, 0), 1);
  TightPicture zero(kWidth, kHeight, PLANES_COLOUR);
  EXPECT_EQ(MediaDetReadFrame(reader_, zero.get(), 0), 0);

  // Pictures of other sizes get the part both have; the rest stays as it was.
  for (auto [w, h] : {std::pair{40, 30}, std::pair{130, 70}}) {
    TightPicture pic(w, h, PLANES_COLOUR);
    for (int i = 1; i < 4; ++i) pic.Fill(i, 77);
    ASSERT_EQ(MediaDetReadFrame(reader_, pic.get(), 5), 1);
    const auto got = PictureBgra(pic);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const std::uint8_t want = x < kWidth && y < kHeight
                                        ? frame[(static_cast<std::size_t>(y) * kWidth + x) * 4 + c]
                                        : std::uint8_t{77};
          ASSERT_EQ(got[(static_cast<std::size_t>(y) * w + x) * 4 + c], want) << w << "x" << h << " at " << x << "," << y;
        }
  }
}

TEST_F(MediaDriver, FilesWithoutVideoDoNotOpen) {
  ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.5 -c:a pcm_s16le '" +
                    scratch_.Fs("sound.wav") + "'"),
            0);
  scratch_.Write("text.mpg", "no movie here");
  ASSERT_EQ(RunTool("printf '#EXTM3U\\n#EXTINF:1,\\nclip.avi\\n' > '" + scratch_.Fs("list.mpg") + "'"), 0);
  ASSERT_TRUE(MakeClip(scratch_.Fs("clip.avi"), "-c:v ffv1", 4));
  for (const char* file : {"sound.wav", "text.mpg", "list.mpg", "missing.wmv"}) {
    MovieInfo info{};
    EXPECT_EQ(MediaMovieOpen(scratch_.Win(file).c_str(), &info), nullptr) << file;
  }
}

std::vector<std::string> g_log;
void TakeLine(const char* line) { g_log.push_back(line); }

// Every failing step hands one line to the reader's log: the step, the file in double quotes
// and the step's result code.
TEST_F(MediaDriver, FailingStepsLogOneLine) {
  ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.5 -c:a pcm_s16le '" +
                    scratch_.Fs("sound.avi") + "'"),
            0);
  ASSERT_TRUE(MakeClip(scratch_.Fs("clip.avi"), "-c:v ffv1", 4));
  ASSERT_TRUE(MakeClip(scratch_.Fs("clip.mp4"), "-c:v mpeg4", 4));
  const auto quoted = [&](const char* file) { return "\"" + scratch_.Win(file) + "\""; };
  const struct {
    const char* file;
    std::uint32_t frame;  // 0: the open fails
    std::string line;
  } cases[] = {
      {"missing.wmv", 0, "cannot open file " + quoted("missing.wmv") + " hr=0x80004005\n"},
      {"sound.avi", 0, quoted("sound.avi") + " without streams hr=0x80004005\n"},
      {"clip.avi", 99, "ISampleGrabber_GetCurrentBuffer " + quoted("clip.avi") + " hr=0x80004005\n"},
      {"clip.avi", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    g_log.clear();
    MediaReader* reader = MediaDetCreate();
    ASSERT_NE(reader, nullptr);
    MediaDetSetLog(reader, TakeLine);
    const int opened = MediaDetOpenPath(reader, scratch_.Win(c.file).c_str());
    EXPECT_EQ(opened, c.frame ? 1 : 0);
    if (opened) {
      TightPicture pic(64, 48, PLANES_COLOUR);
      EXPECT_EQ(MediaDetReadFrame(reader, pic.get(), c.frame), c.line.empty() ? 1 : 0);
    }
    EXPECT_EQ(g_log, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    MediaDetClose(reader);
  }

  // A frame before the first cannot be positioned in either seek mode.
  for (const auto& [file, mode] : {std::pair{"clip.avi", 1}, std::pair{"clip.mp4", 0}}) {
    g_log.clear();
    MovieInfo info{};
    MediaReader* reader = MediaMovieOpen(scratch_.Win(file).c_str(), &info);
    ASSERT_NE(reader, nullptr) << file;
    TightPicture pic(64, 48, PLANES_COLOUR);
    EXPECT_EQ(MediaDetReadFrame(reader, pic.get(), 0), 0);
    EXPECT_TRUE(g_log.empty()) << "no log was set";
    MediaDetSetLog(reader, TakeLine);
    EXPECT_EQ(MediaDetReadFrame(reader, pic.get(), 0), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"IMediaSeeking_SetPositions ss=" + std::to_string(mode) + " " +
                                              quoted(file) + " hr=0x80070057\n"});
    MediaDetClose(reader);
  }
}

// Five frames as handed out and two of the stored format, for a stream that is open.
TEST_F(MediaDriver, MemoryEstimateOfTheOpenStream) {
  MediaReader* empty = MediaDetCreate();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(MediaDetMemoryEstimate(empty), 0u);
  EXPECT_EQ(MediaDetOpenPath(empty, scratch_.Win("missing.avi").c_str()), 0);
  EXPECT_EQ(MediaDetMemoryEstimate(empty), 0u);
  MediaDetClose(empty);

  const struct {
    const char* file;
    const char* args;
    std::uint64_t bytes;
  } cases[] = {
      // 96 x 64 pixels: 4 bytes each five times, and the stored format's bytes twice.
      {"raw24.avi", "-c:v rawvideo -pix_fmt bgr24", 96 * 64 * 4 * 5 + 96 * 64 * 3 * 2 + 120},
      {"raw32.avi", "-c:v rawvideo -pix_fmt bgra", 96 * 64 * 4 * 5 + 96 * 64 * 4 * 2 + 120},
      // A program stream names no stored depth.
      {"clip.mpg", "-c:v mpeg1video -f mpeg", 96 * 64 * 4 * 5 + 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.file, c.args);
    EXPECT_EQ(MediaDetMemoryEstimate(reader_), c.bytes);
  }
}

}  // namespace
