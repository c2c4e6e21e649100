// The engine's driver table on real files: which driver takes which file, and movie frames
// reaching render programs through the catalogue and the load op.
#include "engine/core/video/movie_drivers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/programs/render_program.h"
#include "engine/core/render/image_load.h"
#include "engine/core/video/video_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

// The table is an array of driver pointers ended by null, and the entries are compared by address
// because their order decides which driver is offered a file first. "avi" stands in both extension
// lists, so Media can still take an .avi file that Avi-Image refuses. The installed list is
// cleared at the end so that it does not carry over into other tests.
TEST(MovieDrivers, AviImageFirstThenMedia) {
  const MovieDriver* const* list = MovieDriversStandard();
  ASSERT_EQ(list[0], &kAviImageDriver);
  ASSERT_EQ(list[1], &kMediaDriver);
  EXPECT_EQ(list[2], nullptr);
  EXPECT_STREQ(kAviImageDriver.name, "Avi-Image");
  EXPECT_STREQ(kMediaDriver.name, "Media");
  EXPECT_STREQ(kAviImageDriver.extensions[0], "avi");
  EXPECT_EQ(kAviImageDriver.extensions[1], nullptr);
  const char* media[] = {"avi", "asf", "wmv", "mpg", "mpeg"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(kMediaDriver.extensions[i], media[i]);
  MovieDriversInstall();
  EXPECT_EQ(MovieDriverList(), list);
  MovieDriverListSet(nullptr);
}

// Gives each test an initialised catalogue and the standard driver list. REQUIRE_FFMPEG returns
// from SetUp when the tools are missing, so the steps after it are left out, yet googletest still
// runs TearDown; CatalogueFree is then called without a CatalogueInit before it.
class MovieDriverFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FFMPEG();
    CatalogueSetSearchPath("");
    ASSERT_EQ(CatalogueInit(), 1);
    MovieDriversInstall();
  }
  void TearDown() override {
    CatalogueFree();
    MovieDriverListSet(nullptr);
  }

  // Destroyed after TearDown has run, so the clips outlast the catalogue that refers to them.
  ScratchDir scratch_;
};

TEST_F(MovieDriverFiles, EachFileGoesToTheFirstDriverThatReadsIt) {
  struct Case {
    const char* file;
    const char* args;  // null: not a movie
    // Null when no driver may take the file.
    const char* driver;
  };
  const Case cases[] = {
      {"clip.avi", "-c:v ffv1 -pix_fmt bgr0 -f avi", "Avi-Image"},
      {"clip", "-c:v mjpeg -f avi", "Avi-Image"},  // no extension: every driver is asked
      // 12 bits per pixel is no depth the AVI reader takes: the grabber reads it.
      {"planar.avi", "-c:v rawvideo -pix_fmt yuv420p -f avi", "Media"},
      {"inside.avi", "-c:v mpeg4 -f mp4", "Media"},  // not AVI inside
      {"movie", "-c:v mpeg4 -f matroska", "Media"},
      {"clip.wmv", "-c:v wmv2 -f asf", "Media"},
      {"text.avi", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    if (c.args) {
      ASSERT_TRUE(MakeClip(scratch_.Fs(c.file), c.args, 6)) << c.file;
    } else {
      scratch_.Write(c.file, "no movie");
    }
    MovieInfo info{};
    OpenMovie movie;
    const int opened = MovieDriverOpen(scratch_.Win(c.file).c_str(), &info, MovieDriverList(), &movie);
    if (!c.driver) {
      EXPECT_EQ(opened, 0) << c.file;
      // A failed open has to leave no handle behind, since this path skips MovieDriverClose.
      EXPECT_EQ(movie.handle, nullptr) << c.file;
      continue;
    }
    ASSERT_EQ(opened, 1) << c.file;
    EXPECT_STREQ(movie.driver->name, c.driver) << c.file;
    EXPECT_EQ(info.width, 64u) << c.file;
    EXPECT_EQ(info.height, 48u) << c.file;
    EXPECT_EQ(info.frames, 6u) << c.file;
    // 64 x 48 is MakeClip's default size, which the planar copy and the reference frame share.
    TightPicture pic(64, 48, PLANES_COLOUR);
    // Requests count frames from 1 and ffmpeg's select from 0, so the last of the six frames is 6
    // here and 5 in ReferenceFrame below.
    const MovieFrameRequest request{pic.get(), 6};
    EXPECT_EQ(MovieDriverReadFrame(&movie, &request), 1) << c.file;
    // One floor serves lossy and lossless codecs alike: equal images give infinity. If ffmpeg
    // yields no reference, the sizes differ, ColourPsnr returns 0 and the check fails.
    EXPECT_GE(ColourPsnr(PictureBgra(pic), OpaqueBgra(ReferenceFrame(scratch_.Fs(c.file), 5))), 30.0) << c.file;
    MovieDriverClose(&movie);
  }
}

TEST_F(MovieDriverFiles, CatalogueEntriesLoadMovieFramesIntoPrograms) {
  ASSERT_TRUE(MakeClip(scratch_.Fs("clip.avi"), "-c:v huffyuv -pix_fmt rgb24", 12, 96, 64));
  ASSERT_TRUE(MakeClip(scratch_.Fs("clip.mpg"), "-c:v mpeg1video -q:v 2 -f mpeg", 12, 96, 64));
  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  ASSERT_NE(program, nullptr);

  struct Case {
    const char* file;
    const char* driver;
    double min_psnr;
  };
  // The huffyuv clip is lossless RGB and must match byte for byte, which INFINITY selects below;
  // MPEG-1 is lossy and only has to reach 38 dB.
  const Case cases[] = {{"clip.avi", "Avi-Image", INFINITY}, {"clip.mpg", "Media", 38.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CatalogueEntry* entry = CatalogueFile(scratch_.Win(c.file).c_str());
    ASSERT_NE(entry, nullptr);
    CatalogueMovie* movie = CatalogueMovieInfo(entry);
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->movie.driver->name, c.driver);
    EXPECT_EQ(CatalogueFrameCount(entry), 12u);

    // First, middle and last frame of the twelve.
    for (std::uint32_t frame : {1u, 7u, 12u}) {
      const auto want = OpaqueBgra(ReferenceFrame(scratch_.Fs(c.file), static_cast<int>(frame) - 1, 96, 64));
      for (std::uint32_t colour : {1u, 0u}) {
        // One program serves all the cases, so the load op of the previous round is removed before
        // the next is emitted.
        ProgramClear(program);
        ASSERT_EQ(ImageLoadEmit(program, entry, frame, colour), 1);
        Picture* p = ProgramRunUncached(program, 0);
        ASSERT_NE(p, nullptr) << "frame " << frame;
        ASSERT_EQ(p->width, 96);
        ASSERT_EQ(p->height, 64);
        std::vector<std::uint8_t> got;
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 96; ++x) {
            if (colour) {
              got.insert(got.end(), {*PictureAt(p, PLANE_INDEX_BLUE, x, y), *PictureAt(p, PLANE_INDEX_GREEN, x, y),
                                     *PictureAt(p, PLANE_INDEX_RED, x, y), 255});
            } else {
              // Without colour the load delivers its grey values in the alpha plane. They are
              // repeated in blue, green and red because ColourPsnr ignores the fourth byte.
              const std::uint8_t grey = *PictureAt(p, PLANE_INDEX_ALPHA, x, y);
              got.insert(got.end(), {grey, grey, grey, 255});
            }
          }
        std::vector<std::uint8_t> expected = want;
        if (!colour)
          for (std::size_t i = 0; i < expected.size(); i += 4) {
            // Weights 2, 5 and 1 for red, green and blue add up to 8, so white stays 255. The
            // division truncates: red 200, green 100, blue 50 give 950 / 8 = 118.
            const auto luma = static_cast<std::uint8_t>((2 * want[i + 2] + 5 * want[i + 1] + want[i]) / 8);
            expected[i] = expected[i + 1] = expected[i + 2] = luma;
          }
        if (std::isinf(c.min_psnr)) {
          EXPECT_TRUE(got == expected) << "frame " << frame << " colour " << colour;
        } else {
          EXPECT_GE(ColourPsnr(got, expected), c.min_psnr) << "frame " << frame << " colour " << colour;
        }
        ProgramReleasePicture(program, p);
      }
    }
  }
  ProgramFree(program);
  CatalogueCloseMovies();
}

}  // namespace
