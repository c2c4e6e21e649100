// The "Avi-Image" driver on AVI files that ffmpeg makes: frames against ffmpeg's own
// decoding, random access against sequential reading, the pictures it fills and refuses, and
// files it cannot read.
#include "engine/core/video/avi_image_driver.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/video/avi_error.h"
#include "engine/core/video/video_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

// Checks reading AVI clips by frame number against pixels that ffmpeg decodes from the same file.
// Tests make clips in a scratch folder, open them and compare whole BGRA pictures: lossless codecs
// have to match byte for byte, lossy ones have to reach a minimum PSNR. The driver counts frames
// from 1 and the reference decoder from 0, so the pairs are always one apart. The open file is
// shared through the fixture's state_, which holds one file at a time.
struct CodecCase {
  const char* name;
  const char* args;
  double min_psnr;  // INFINITY: the frames must be equal
  // What AviOpenRead should report in MovieInfo::planes: 4 for the bgra clip, 3 for the rest, FFV1
  // in bgr0 included, whose fourth byte carries no alpha.
  std::uint8_t planes;
};

// Key frames every 5 frames where the codec has them, so that random reads seek.
const CodecCase kCodecs[] = {
    {"rawvideo_bgr24", "-c:v rawvideo -pix_fmt bgr24", INFINITY, 3},
    {"rawvideo_bgra", "-c:v rawvideo -pix_fmt bgra", INFINITY, 4},
    {"rawvideo_pal8", "-c:v rawvideo -pix_fmt pal8", INFINITY, 3},
    {"rawvideo_rgb555", "-c:v rawvideo -pix_fmt rgb555le", INFINITY, 3},
    {"ffv1", "-c:v ffv1 -pix_fmt bgr0 -g 5", INFINITY, 3},
    {"huffyuv", "-c:v huffyuv -pix_fmt rgb24", INFINITY, 3},
    {"mjpeg", "-c:v mjpeg -q:v 2", 40.0, 3},
    {"mpeg4", "-c:v mpeg4 -q:v 2 -g 5", 40.0, 3},
};

// With -g 5, sixteen frames span several key frame groups, so a backward read has an earlier key
// frame to return to.
constexpr int kFrames = 16;

class AviImageDriver : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_FFMPEG(); }
  // Runs even when an assertion ended the test early, so state_ may be null or still open here. A
  // test that closes the file itself must also null state_, or it would be closed twice.
  void TearDown() override {
    if (state_) AviClose(state_);
  }

  // Makes the clip and opens it; fails the test when either fails.
  void Open(const std::string& name, const std::string& args, int frames = kFrames, const std::string& filter = "") {
    // ASSERT macros need a function that returns void, so the opened file is handed over through
    // state_ and info_. The old state_ is overwritten, not closed; callers close it first.
    ASSERT_TRUE(MakeClip(scratch_.Fs(name), args, frames, 64, 48, "25", filter)) << name;
    state_ = AviOpenRead(scratch_.Win(name).c_str(), &info_);
    ASSERT_NE(state_, nullptr) << name << " error " << AviLastError();
  }

  std::vector<std::uint8_t> Read(std::uint32_t n, PlaneMask planes = PLANES_COLOUR) {
    TightPicture pic(64, 48, planes);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed read is
    // reported and the picture's bytes are returned all the same.
    EXPECT_EQ(AviReadFrame(state_, pic.get(), n), 1) << "frame " << n << " error " << AviLastError();
    return PictureBgra(pic);
  }

  ScratchDir scratch_;
  AviState* state_ = nullptr;
  MovieInfo info_{};
};

TEST_F(AviImageDriver, FirstMiddleAndLastFramesMatchFfmpeg) {
  for (const CodecCase& c : kCodecs) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".avi";
    Open(file, c.args);
    EXPECT_EQ(info_.width, 64u);
    EXPECT_EQ(info_.height, 48u);
    EXPECT_EQ(info_.frames, static_cast<std::uint32_t>(kFrames));
    EXPECT_EQ(info_.planes, c.planes);
    MovieInfo again{};
    EXPECT_EQ(AviGetInfo(state_, &again), 1);
    EXPECT_EQ(again.frames, info_.frames);
    // AviGetInfo is expected to give 0 here, unlike AviOpenRead, which reports 3 or 4.
    EXPECT_EQ(again.planes, 0);

    const int numbers[] = {1, kFrames / 2, kFrames};
    // Frames 1, 8 and 16 of the driver pair with references 0, 7 and 15.
    const auto refs = ReferenceFrames(scratch_.Fs(file), {0, kFrames / 2 - 1, kFrames - 1}, 64, 48);
    ASSERT_EQ(refs.size(), 3u);
    // If the clip's frames were all alike, a driver that returned the wrong one would pass.
    ASSERT_NE(refs[0], refs[2]) << "the fixture's frames must differ";
    for (int i = 0; i < 3; ++i) {
      const int n = numbers[i];
      const auto want = OpaqueBgra(refs[static_cast<std::size_t>(i)]);
      const auto got = Read(static_cast<std::uint32_t>(n));
      if (std::isinf(c.min_psnr)) {
        EXPECT_TRUE(got == want) << "frame " << n;
      } else {
        EXPECT_GE(ColourPsnr(got, want), c.min_psnr) << "frame " << n;
      }
    }
    AviClose(state_);
    state_ = nullptr;
  }
}

TEST_F(AviImageDriver, RandomOrderEqualsSequentialWhichNeverSeeks) {
  for (const CodecCase& c : kCodecs) {
    // A lossless and a lossy codec with key frames five apart, and raw video with a palette. Even
    // the lossy one is held to equality, since both sides come from the same decoder.
    if (std::string(c.name) != "ffv1" && std::string(c.name) != "mpeg4" && std::string(c.name) != "rawvideo_pal8")
      continue;
    SCOPED_TRACE(c.name);
    Open(std::string(c.name) + ".avi", c.args);
    std::vector<std::vector<std::uint8_t>> sequential;
    for (std::uint32_t n = 1; n <= kFrames; ++n) sequential.push_back(Read(n));
    EXPECT_EQ(state_->reader->seeks(), 0u);
    // Reading the same frame again decodes nothing and seeks nowhere.
    EXPECT_TRUE(Read(kFrames) == sequential.back());
    EXPECT_EQ(state_->reader->seeks(), 0u);

    std::vector<std::uint32_t> order;
    for (int round = 0; round < 3; ++round)
      for (std::uint32_t n = 1; n <= kFrames; ++n) order.push_back(n);
    // The fixed seed repeats the order of these 48 reads from run to run. They jump both ways and
    // ask for each frame three times.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (std::uint32_t n : order) EXPECT_TRUE(Read(n) == sequential[n - 1]) << "frame " << n;
    EXPECT_GT(state_->reader->seeks(), 0u);
    AviClose(state_);
    state_ = nullptr;
  }
}

TEST_F(AviImageDriver, FramesOutsideTheStreamAndWrongPicturesAreRefused) {
  Open("clip.avi", "-c:v ffv1 -pix_fmt bgr0");
  // One below the first frame, one past the last, and a number that turns negative if it is
  // narrowed to a signed int.
  for (std::uint32_t n : {0u, static_cast<std::uint32_t>(kFrames + 1), 0xFFFFFFFFu}) {
    TightPicture pic(64, 48, PLANES_COLOUR);
    EXPECT_EQ(AviReadFrame(state_, pic.get(), n), 0) << n;
    EXPECT_EQ(AviLastError(), AVI_ERR_FRAME) << n;
  }

  struct Case {
    std::int32_t width, height;
    PlaneMask planes;
    int error;
  };
  const Case cases[] = {
      {63, 48, PLANES_COLOUR, AVI_ERR_SIZE},
      {64, 49, PLANES_ALL, AVI_ERR_SIZE},
      {64, 48, PLANE_ALPHA, AVI_OK},  // a grey picture: nothing to fill, no error
  };
  for (const Case& c : cases) {
    TightPicture pic(c.width, c.height, c.planes);
    // The planes get 11, 22, 33 and 44, so a stray write or a copy from one plane to another shows
    // in the comparison.
    for (int i = 0; i < 4; ++i)
      if (pic.plane(i)) pic.Fill(i, static_cast<std::uint8_t>(11 * (i + 1)));
    const TightPicture before(pic);
    EXPECT_EQ(AviReadFrame(state_, pic.get(), 1), 0);
    EXPECT_EQ(AviLastError(), c.error);
    for (int i = 0; i < 4; ++i) {
      if (!pic.plane(i)) continue;
      EXPECT_EQ(std::memcmp(pic.plane(i), before.plane(i), pic.Bytes()), 0) << "plane " << i;
    }
  }
  // A good read clears the error.
  Read(2);
  EXPECT_EQ(AviLastError(), AVI_OK);
}

TEST_F(AviImageDriver, AlphaPlaneGetsTheFramesAlphaOrBecomesOpaque) {
  // 24-bit frames into a picture with alpha: the alpha plane becomes opaque rather than
  // keeping what was in it.
  Open("rgb.avi", "-c:v rawvideo -pix_fmt bgr24");
  TightPicture pic(64, 48, PLANES_ALL);
  // 7 is neither transparent nor opaque, so an alpha plane left untouched cannot pass for a filled
  // one.
  pic.Fill(PLANE_INDEX_ALPHA, 7);
  ASSERT_EQ(AviReadFrame(state_, pic.get(), 3), 1);
  EXPECT_TRUE(PictureBgra(pic) == OpaqueBgra(ReferenceFrame(scratch_.Fs("rgb.avi"), 2)));
  AviClose(state_);
  state_ = nullptr;

  // A lossless stream with alpha fills the alpha plane with it.
  Open("alpha.avi", "-c:v ffv1 -pix_fmt bgra", kFrames,
       "format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(N*37+X*3+Y,256)'");
  // Alpha follows the frame number: the top left pixel has 0 in frame 1 and 8 * 37 - 256 = 40 in
  // frame 9, so alpha from the wrong frame is noticed.
  for (std::uint32_t n : {1u, 9u}) {
    const auto want = ReferenceFrame(scratch_.Fs("alpha.avi"), static_cast<int>(n) - 1);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(Read(n, PLANES_ALL) == want) << "frame " << n;
    // Without an alpha plane only the colour planes are filled.
    EXPECT_TRUE(Read(n) == OpaqueBgra(want)) << "frame " << n;
  }
}

TEST_F(AviImageDriver, FilesItCannotReadFailCleanly) {
  ASSERT_TRUE(MakeClip(scratch_.Fs("whole.avi"), "-c:v mjpeg -q:v 3", kFrames));
  ASSERT_TRUE(RunTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.5 -c:a pcm_s16le '" +
                      scratch_.Fs("sound.avi") + "'") == 0);
  ASSERT_TRUE(MakeClip(scratch_.Fs("movie.mkv"), "-c:v ffv1", 4));
  const std::string whole = scratch_.Read("whole.avi");
  scratch_.Write("text.avi", "not a movie at all\n");
  scratch_.Write("header.avi", whole.substr(0, 200));
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so the
  // driver has to turn it down without waiting.
  ASSERT_EQ(mkfifo(scratch_.Fs("pipe.avi").c_str(), 0600), 0);

  struct Case {
    const char* file;
    int error;
  };
  // sound.avi is an AVI file without a video stream, hence a format error. The Matroska file holds
  // video but is no AVI file, so it fails to open.
  const Case cases[] = {
      {"missing.avi", AVI_ERR_OPEN}, {"text.avi", AVI_ERR_OPEN},  {"header.avi", AVI_ERR_OPEN},
      {"pipe.avi", AVI_ERR_OPEN},    {"movie.mkv", AVI_ERR_OPEN}, {"sound.avi", AVI_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    MovieInfo info{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AviOpenRead(scratch_.Win(c.file).c_str(), &info), nullptr) << c.file;
    EXPECT_EQ(AviLastError(), c.error) << c.file;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.file;
  }

  // A file cut in the middle of its frames: the frames that are there read, the others fail.
  scratch_.Write("cut.avi", whole.substr(0, whole.size() / 2));
  AviState* cut = AviOpenRead(scratch_.Win("cut.avi").c_str(), &info_);
  // An AVI index comes after the frames, so the cut loses it. Refusing the file is accepted, and
  // so is opening it and serving what is left.
  if (!cut) {
    EXPECT_EQ(AviLastError(), AVI_ERR_OPEN);
    return;
  }
  TightPicture pic(64, 48, PLANES_COLOUR);
  EXPECT_EQ(AviReadFrame(cut, pic.get(), 1), 1);
  EXPECT_GE(ColourPsnr(PictureBgra(pic), OpaqueBgra(ReferenceFrame(scratch_.Fs("whole.avi"), 0))), 40.0);
  EXPECT_EQ(AviReadFrame(cut, pic.get(), kFrames), 0);
  EXPECT_EQ(AviLastError(), AVI_ERR_FRAME);
  // The failed read of the last frame must not spoil the state for frames that are present.
  EXPECT_EQ(AviReadFrame(cut, pic.get(), 2), 1);
  AviClose(cut);
}

}  // namespace
