// orv-render's video road, as the demo takes it: picture and movie files as inputs A and B,
// one frame a step; a movie in place of a sample effect's picture; and every rendered frame in
// an AVI file beside the image files, read back by FFmpeg's own tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orv_render_fixture.h"

namespace {

namespace fs = std::filesystem;

// Clips whose every frame has a hue of its own, so that frames tell apart even through lossy
// codecs and scaling.
const char kHueByFrame[] = "hue=h=n*70";

class OrvRenderVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FFMPEG();
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(MakeClip(dir_ / "a.avi", "-c:v ffv1 -pix_fmt bgr0", 5, 64, 48, "25", kHueByFrame));
    ASSERT_TRUE(MakeClip(dir_ / "b.avi", "-c:v ffv1 -pix_fmt bgr0", 5, 64, 48, "25", "hue=h=180+n*70"));
  }

  ScratchFolder dir_;
};

// Every frame rendered goes into the AVI file in order, effect after effect, through each of
// the compressors a user names, at the rate asked for.
TEST_F(OrvRenderVideo, AviFileHoldsEveryFrameInOrder) {
  struct Case {
    const char* codec;
    const char* fps;
    const char* codec_name;  // as ffprobe names it
    const char* rate;        // as ffprobe gives it
    double min_psnr;         // of each AVI frame against its image file; infinity: equal
  };
  const Case cases[] = {
      {"DIB", "25", "rawvideo", "25/1", INFINITY},    {"FFV1", "12.5", "ffv1", "25/2", INFINITY},
      {"HFYU", "50", "huffyuv", "50/1", INFINITY},    {"MJPG", "29.97", "mjpeg", "30000/1001", 35},
      {"FMP4", "24", "mpeg4", "24/1", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const std::string out = dir_ / (std::string("out-") + c.codec);
    const std::string avi = out + "/reel.avi";
    const ToolRun run = RunOrvRender({"--a", dir_ / "a.avi", "--b", dir_ / "b.avi", "--effect", "cross-fade",
                                      "--effect", "zoom-rotate", "--size", "64x48", "--steps", "3", "--out", out,
                                      "--avi", avi, "--codec", c.codec, "--fps", c.fps});
    ASSERT_EQ(run.status, 0) << run.output;
    std::map<std::string, std::string> stream = ProbeVideo(avi);
    EXPECT_EQ(stream["codec_name"], c.codec_name);
    EXPECT_EQ(stream["width"], "64");
    EXPECT_EQ(stream["height"], "48");
    EXPECT_EQ(stream["r_frame_rate"], c.rate);
    EXPECT_EQ(stream["nb_frames"], "6");

    const auto frames = DecodedFrames(avi, 64, 48);
    ASSERT_EQ(frames.size(), 6u);
    std::size_t i = 0;
    for (const char* effect : {"cross-fade", "zoom-rotate"}) {
      const auto images = StepFrames(out + "/" + effect, 64, 48);
      ASSERT_EQ(images.size(), 3u) << effect;
      for (std::size_t step = 0; step < 3; ++step, ++i)
        EXPECT_GE(ColourPsnr(frames[i], images[step]), c.min_psnr) << effect << " step " << step;
    }
  }
}

// With one file as both inputs, the cross-fade shows that file's frame at every step: a movie
// its next frame a step, holding its last one, a picture the same frame throughout, each at
// the output's size, which is the file's own unless another is asked for.
TEST_F(OrvRenderVideo, InputsShowTheirFramesStepByStep) {
  ASSERT_TRUE(MakeClip(dir_ / "short.avi", "-c:v ffv1 -pix_fmt bgr0", 2, 96, 72, "25", kHueByFrame));
  ASSERT_TRUE(MakeClip(dir_ / "clip.mpg", "-c:v mpeg1video -q:v 2", 5, 64, 48, "25", kHueByFrame));
  ASSERT_TRUE(MakeClip(dir_ / "still.png", "", 1, 64, 48, "25", kHueByFrame));
  ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3366CC:size=128x96 -frames:v 1 " +
                    ShellWord(dir_ / "flat.png")),
            0);
  struct Case {
    const char* file;
    const char* size;  // --size, or none
    int width;         // of the frames written
    int height;
    std::vector<int> shown;  // the file's frame at each step
    // Of each step's frame against FFmpeg's decoding of the file's frame; the renderer's own
    // arithmetic (blends, the frame's edge) keeps even a cross-fade of equal frames from
    // being exact.
    double min_psnr;
  };
  const Case cases[] = {
      {"a.avi", nullptr, 64, 48, {0, 1, 2, 3}, 25},
      {"short.avi", nullptr, 96, 72, {0, 1, 1, 1}, 25},
      {"clip.mpg", "64x48", 64, 48, {0, 1, 2, 3}, 25},
      {"still.png", nullptr, 64, 48, {0, 0, 0, 0}, 25},
      {"flat.png", "64x48", 64, 48, {0, 0, 0, 0}, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = dir_ / (std::string("out-") + c.file);
    std::vector<std::string> args = {"--a", dir_ / c.file, "--b", dir_ / c.file, "--effect", "cross-fade",
                                     "--steps", std::to_string(c.shown.size()), "--out", out};
    if (c.size) args.insert(args.end(), {"--size", c.size});
    const ToolRun run = RunOrvRender(args);
    ASSERT_EQ(run.status, 0) << run.output;

    // FFmpeg's decoding of the file, at the output's size.
    std::string decoded;
    ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -i " + ShellWord(dir_ / c.file) + " -vf scale=" +
                          std::to_string(c.width) + ":" + std::to_string(c.height) + " -c:v ffv1 " +
                          ShellWord(out + "/reference.mkv")),
              0);
    const auto reference = DecodedFrames(out + "/reference.mkv", c.width, c.height);
    ASSERT_FALSE(reference.empty());
    const auto images = StepFrames(out + "/cross-fade", c.width, c.height);
    ASSERT_EQ(images.size(), c.shown.size()) << "frames of " << c.width << "x" << c.height << " expected";
    for (std::size_t step = 0; step < c.shown.size(); ++step) {
      double psnr;
      EXPECT_EQ(NearestFrame(reference, images[step], &psnr), c.shown[step]) << "step " << step;
      EXPECT_GE(psnr, c.min_psnr) << "step " << step;
    }
  }
}

// A movie in place of a sample effect's picture plays through the effect: the frames differ
// from those made with its first frame as a still picture.
TEST_F(OrvRenderVideo, MovieStandsInForASamplePicture) {
  // A ramp that moves along with the frame number.
  ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -f lavfi "
                    "-i 'color=c=black:size=64x64:rate=25,geq=lum=mod(X*4+N*60\\,256):cb=128:cr=128' "
                    "-frames:v 8 -c:v ffv1 -pix_fmt bgr0 " + ShellWord(dir_ / "mask.avi")),
            0);
  ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -i " + ShellWord(dir_ / "mask.avi") + " -frames:v 1 " +
                    ShellWord(dir_ / "mask.png")),
            0);
  std::vector<std::vector<std::vector<std::uint8_t>>> runs;
  for (const char* mask : {"mask.avi", "mask.png"}) {
    const std::string out = dir_ / (std::string("out-") + mask);
    const ToolRun run = RunOrvRender({"--picture", "wipe_mask=" + (dir_ / mask), "--effect", "wipe", "--size", "64x48",
                                      "--steps", "5", "--out", out});
    ASSERT_EQ(run.status, 0) << mask << ": " << run.output;
    runs.push_back(StepFrames(out + "/wipe", 64, 48));
    ASSERT_EQ(runs.back().size(), 5u) << mask;
  }
  EXPECT_NE(runs[0], runs[1]);
}

// A run that cannot be made says why and leaves no AVI file behind.
TEST_F(OrvRenderVideo, RefusedRunsSayWhy) {
  WriteFileBytes(dir_ / "notes.txt", "not a picture\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--a", dir_ / "missing.avi"}, 1, "no such file"},
      {{"--b", dir_ / "notes.txt"}, 1, "neither a picture nor a movie"},
      {{"--codec", "ZZZZ"}, 1, "no such compressor"},
      {{"--picture", "texture=" + (dir_ / "missing.png")}, 1, "no such file"},
      {{"--fps", "0"}, 2, "frame rate"},
      {{"--fps", "nan"}, 2, "frame rate"},
      {{"--fps", "1001"}, 2, "frame rate"},
      {{"--codec", "TOOLONG"}, 2, "compressor code"},
      {{"--picture", "sky=" + (dir_ / "a.avi")}, 2, "bad picture"},
      {{"--effect", "no-such-effect"}, 2, "no sample effect"},
      {{"--size", "0x48"}, 2, "bad size"},
  };
  const std::string avi = dir_ / "refused/reel.avi";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", dir_ / "refused", "--avi", avi, "--steps", "2", "--size", "32x24"});
    const ToolRun run = RunOrvRender(args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(avi));
  }
  // An AVI file that cannot be made in its folder.
  const ToolRun run = RunOrvRender({"--out", dir_ / "refused", "--avi", (dir_ / "notes.txt") + "/reel.avi"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("cannot be created"), std::string::npos) << run.output;
}

}  // namespace
