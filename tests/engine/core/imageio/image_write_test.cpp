// The still writers: their exact bytes, their files read back by programs that are not ours,
// the planes each accepts, and what a failed write leaves behind.
#include "engine/core/imageio/image_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_tool_fixture.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "platform/win/error.h"
#include "platform/win/scratch_dir.h"

namespace {

int JpegDefault(const Picture* p, const char* path) {
  const JpegWriteOptions options{0, 0, 0, -1, 0, 0};
  return JpegWrite(&options, p, path);
}

struct Writer {
  const char* name;
  int (*write)(const Picture*, const char*);
  const char* ext;
};
constexpr Writer kWriters[] = {
    {"jpeg", JpegDefault, "jpg"}, {"ppm", PpmWrite, "ppm"}, {"tga", TgaWrite, "tga"},
    {"tiff", TiffWrite, "tif"},   {"sgi", SgiWrite, "sgi"},
};

TightPicture Noise(int w, int h, PlaneMask planes, unsigned seed) {
  TightPicture pic(w, h, planes);
  FillRunsAndNoise(&pic, seed);
  return pic;
}

std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// ImageMagick's verdict on two files: true when no pixel differs.
bool SamePixels(const std::string& a, const std::string& b) {
  std::string out;
  return RunTool("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &out) == 0;
}

TEST(PpmWrite, TwoByOneColourPictureIsItsHeaderAndSixBytes) {
  ScratchDir scratch;
  TightPicture pic(2, 1, PLANES_COLOUR);
  const std::uint8_t rgb[2][3] = {{10, 20, 30}, {40, 50, 60}};
  for (int x = 0; x < 2; ++x)
    for (int c = 0; c < 3; ++c) pic.at(PLANE_INDEX_RED + c, x, 0) = rgb[x][c];
  ASSERT_EQ(PpmWrite(pic.get(), scratch.Win("a.ppm").c_str()), 1);
  EXPECT_EQ(scratch.Read("a.ppm"), "P6\n2 1\n255\n" + Bytes({10, 20, 30, 40, 50, 60}));
}

TEST(TgaWrite, HeaderAndRowPacketsHaveTheirExactBytes) {
  struct Case {
    const char* what;
    PlaneMask planes;
    std::vector<std::uint8_t> row;  // one value a pixel, the same in every plane
    std::string head;               // bytes 2, 16 and 17 of the header
    std::string packets;
  };
  std::vector<std::uint8_t> equal130(130, 7);
  const auto px = [](int v, int bpp) { return std::string(static_cast<std::size_t>(bpp), static_cast<char>(v)); };
  const Case cases[] = {
      {"130 equal grey pixels: runs of 128 and 2", PLANE_ALPHA, equal130, Bytes({11, 8, 0x20}),
       Bytes({0xFF}) + px(7, 1) + Bytes({0x81}) + px(7, 1)},
      {"130 equal colour pixels", PLANES_COLOUR, equal130, Bytes({10, 24, 0x20}),
       Bytes({0xFF}) + px(7, 3) + Bytes({0x81}) + px(7, 3)},
      {"two different pixels: two raw packets of one", PLANE_ALPHA, {1, 2}, Bytes({11, 8, 0x20}),
       Bytes({0, 1, 0, 2})},
      {"grey with alpha", PLANE_ALPHA | PLANE_RED, {1, 2}, Bytes({11, 16, 0x28}),
       Bytes({0}) + px(1, 2) + Bytes({0}) + px(2, 2)},
      {"colour with alpha", PLANES_ALL, {5, 5, 6, 9, 9, 9}, Bytes({10, 32, 0x28}),
       Bytes({0x81}) + px(5, 4) + Bytes({0}) + px(6, 4) + Bytes({0x82}) + px(9, 4)},
      {"a raw stretch stops before two equal neighbours", PLANE_ALPHA, {1, 2, 3, 3, 4}, Bytes({11, 8, 0x20}),
       Bytes({1, 1, 2, 0x81, 3, 0, 4})},
  };
  ScratchDir scratch;
  for (const Case& c : cases) {
    TightPicture pic(static_cast<int>(c.row.size()), 1, c.planes);
    for (int p = 0; p < 4; ++p)
      if (pic.plane(p))
        for (std::size_t x = 0; x < c.row.size(); ++x) pic.at(p, static_cast<int>(x), 0) = c.row[x];
    ASSERT_EQ(TgaWrite(pic.get(), scratch.Win("a.tga").c_str()), 1) << c.what;
    const std::string file = scratch.Read("a.tga");
    ASSERT_GE(file.size(), 18u) << c.what;
    EXPECT_EQ(std::string({file[2], file[16], file[17]}), c.head) << c.what;
    EXPECT_EQ(file.substr(12, 4), Bytes({static_cast<int>(c.row.size()), 0, 1, 0})) << c.what;
    EXPECT_EQ(file.substr(18), c.packets) << c.what;
  }
}

// Every layout a writer takes, read back by a decoder that is not ours.
TEST(ImageWriters, FilesReadBackByIndependentTools) {
  if (!HaveTool("compare") || !HaveTool("sgitopnm") || !HaveTool("tifftopnm"))
    GTEST_SKIP() << "ImageMagick or netpbm is not installed";
  ScratchDir scratch;
  struct Case {
    int (*write)(const Picture*, const char*);
    const char* file;
    PlaneMask planes;
    std::initializer_list<int> order;  // planes of the reference's channels
    const char* tool;                  // a netpbm decoder printing the colour or grey channels, or null
  };
  const Case cases[] = {
      {PpmWrite, "grey.ppm", PLANE_ALPHA, {0}, nullptr},
      {PpmWrite, "colour.ppm", PLANES_COLOUR, {1, 2, 3}, nullptr},
      {TgaWrite, "grey.tga", PLANE_ALPHA, {0}, nullptr},
      {TgaWrite, "colour.tga", PLANES_COLOUR, {1, 2, 3}, nullptr},
      {TgaWrite, "rgba.tga", PLANES_ALL, {1, 2, 3, 0}, nullptr},
      {SgiWrite, "grey.sgi", PLANE_ALPHA, {0}, "sgitopnm"},
      {SgiWrite, "colour.sgi", PLANES_COLOUR, {1, 2, 3}, "sgitopnm"},
      {SgiWrite, "rgba.sgi", PLANES_ALL, {1, 2, 3, 0}, nullptr},
      {TiffWrite, "grey.tif", PLANE_ALPHA, {0}, "tifftopnm"},
      {TiffWrite, "colour.tif", PLANES_COLOUR, {1, 2, 3}, "tifftopnm"},
      {TiffWrite, "rgba.tif", PLANES_ALL, {1, 2, 3, 0}, nullptr},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const TightPicture pic = Noise(301, 37, c.planes, seed++);
    ASSERT_EQ(c.write(pic.get(), scratch.Win(c.file).c_str()), 1) << c.file;
    const PnmImage want = PnmOf(pic, c.order);
    const std::string ref = scratch.Fs(std::string(c.file) + ".pam");
    WriteFileBytes(ref, PnmBytes(want));
    EXPECT_TRUE(SamePixels(scratch.Fs(c.file), ref)) << c.file;
    if (c.tool) {
      std::string out;
      ASSERT_EQ(RunTool(std::string(c.tool) + " '" + scratch.Fs(c.file) + "'", &out), 0) << c.file;
      const auto got = ParsePnm(out);
      ASSERT_TRUE(got) << c.file;
      ExpectPixels(want, *got, c.file);
    }
  }

  // The alpha planes through netpbm as well: the fourth SGI channel and the TIFF alpha (its
  // colour netpbm gives multiplied by the alpha). ImageMagick reads 16-bit grey Targa files as
  // colour, so the grey-with-alpha Targa is checked by its bytes alone.
  const TightPicture rgba = Noise(64, 9, PLANES_ALL, 99);
  ASSERT_EQ(SgiWrite(rgba.get(), scratch.Win("a.sgi").c_str()), 1);
  ASSERT_EQ(TiffWrite(rgba.get(), scratch.Win("a.tif").c_str()), 1);
  std::string out;
  ASSERT_EQ(RunTool("sgitopnm -channel=3 '" + scratch.Fs("a.sgi") + "'", &out), 0);
  ExpectPixels(PnmOf(rgba, {0}), *ParsePnm(out), "SGI channel 3");
  ASSERT_EQ(RunTool("tifftopnm -alphaout='" + scratch.Fs("alpha.pgm") + "' '" + scratch.Fs("a.tif") + "'", &out), 0);
  ExpectPixels(PnmOf(rgba, {0}), *ParsePnm(scratch.Read("alpha.pgm")), "TIFF alpha");
}

// Files written read back through the engine's own readers.
TEST(ImageWriters, FilesReadBackThroughOurReaders) {
  ScratchDir scratch;
  struct Case {
    int (*write)(const Picture*, const char*);
    int (*read)(ImageHeader*, Picture*, const char*);
    const char* file;
    PlaneMask planes;     // written, and read back into a picture of the same planes
    std::uint8_t header;  // planes the reader reports
    int max_error;        // 0 for the lossless formats
  };
  const Case cases[] = {
      {PpmWrite, PpmRead, "grey.pgm", PLANE_ALPHA, 1, 0},
      {PpmWrite, PpmRead, "colour.ppm", PLANES_COLOUR, 3, 0},
      {TgaWrite, TgaRead, "grey.tga", PLANE_ALPHA, 1, 0},
      {TgaWrite, TgaRead, "colour.tga", PLANES_COLOUR, 3, 0},
      {TiffWrite, TiffRead, "grey.tif", PLANE_ALPHA, 1, 0},
      {TiffWrite, TiffRead, "colour.tif", PLANES_COLOUR, 3, 0},
      {TiffWrite, TiffRead, "rgba.tif", PLANES_ALL, 4, 0},
      {JpegDefault, JpegRead, "grey.jpg", PLANE_ALPHA, 1, 3},
      {JpegDefault, JpegRead, "colour.jpg", PLANES_COLOUR, 3, 12},
  };
  for (const Case& c : cases) {
    TightPicture pic(61, 29, c.planes);
    // Smooth content, so that the lossy format is compared on what it keeps.
    for (int p = 0; p < 4; ++p)
      if (pic.plane(p))
        for (int y = 0; y < 29; ++y)
          for (int x = 0; x < 61; ++x) pic.at(p, x, y) = static_cast<std::uint8_t>(10 + 2 * x + 2 * y + 15 * p);
    if (c.max_error == 0) FillRunsAndNoise(&pic, 12);
    ASSERT_EQ(c.write(pic.get(), scratch.Win(c.file).c_str()), 1) << c.file;
    ImageHeader header{};
    ASSERT_EQ(c.read(&header, nullptr, scratch.Win(c.file).c_str()), 1) << c.file;
    EXPECT_EQ(header.width, 61u) << c.file;
    EXPECT_EQ(header.height, 29u) << c.file;
    EXPECT_EQ(header.planes, c.header) << c.file;
    TightPicture back(61, 29, c.planes);
    ASSERT_EQ(c.read(nullptr, back.get(), scratch.Win(c.file).c_str()), 1) << c.file;
    for (int p = 0; p < 4; ++p) {
      if (!pic.plane(p)) continue;
      int worst = 0;
      for (std::size_t i = 0; i < pic.Bytes(); ++i) worst = std::max(worst, std::abs(pic.plane(p)[i] - back.plane(p)[i]));
      EXPECT_LE(worst, c.max_error) << c.file << " plane " << p;
    }
  }
}

TEST(TiffWrite, TagsAndSamplesMatchAnIndependentEncoder) {
  if (!HaveTool("tiffcmp") || !HaveTool("tiffinfo") || !HaveTool("pamtotiff"))
    GTEST_SKIP() << "libtiff's tools or netpbm are not installed";
  ScratchDir scratch;
  struct Case {
    const char* name;
    PlaneMask planes;
    std::uint16_t kind;
    std::initializer_list<int> order;
    const char* info;  // what tiffinfo must say besides LZW and the predictor
  };
  const Case cases[] = {
      {"grey", PLANE_ALPHA, PICTURE_GREY, {0}, "min-is-black"},
      {"colour", PLANES_COLOUR, PICTURE_COLOUR, {1, 2, 3}, "Samples/Pixel: 3"},
      {"rgba", PLANES_ALL, PICTURE_PLANES, {1, 2, 3, 0}, "Extra Samples: 1<unassoc-alpha>"},
  };
  for (const Case& c : cases) {
    TightPicture pic = Noise(123, 45, c.planes, 7);
    pic.get()->kind = c.kind;
    const std::string ours = std::string(c.name) + ".tif";
    ASSERT_EQ(TiffWrite(pic.get(), scratch.Win(ours).c_str()), 1) << c.name;
    WriteFileBytes(scratch.Fs("ref.pam"), PnmBytes(PnmOf(pic, c.order)));
    std::string ref;
    ASSERT_EQ(RunTool("pamtotiff -truecolor -lzw -predictor=2 '" + scratch.Fs("ref.pam") + "'", &ref), 0);
    WriteFileBytes(scratch.Fs("ref.tif"), ref);
    EXPECT_EQ(RunTool("tiffcmp '" + scratch.Fs(ours) + "' '" + scratch.Fs("ref.tif") + "'"), 0) << c.name;
    std::string info;
    ASSERT_EQ(RunTool("tiffinfo '" + scratch.Fs(ours) + "'", &info), 0) << c.name;
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_NE(info.find("Predictor: horizontal differencing"), std::string::npos) << info;
    EXPECT_NE(info.find(c.info), std::string::npos) << info;
  }
}

// A picture of one plane is a grey TIFF whatever its kind, so that baseline readers take it.
TEST(TiffWrite, OnePlanePicturesOfEveryKindAreGrey) {
  if (!HaveTool("tifftopnm")) GTEST_SKIP() << "netpbm is not installed";
  ScratchDir scratch;
  struct Case {
    std::uint16_t kind;
    PlaneMask plane;
  };
  unsigned seed = 40;
  for (const Case& c : {Case{PICTURE_GREY, PLANE_ALPHA}, Case{PICTURE_PLANES, PLANE_ALPHA},
                        Case{PICTURE_COLOUR, PLANE_RED}, Case{PICTURE_PLANES, PLANE_BLUE}}) {
    const std::string name = "k" + std::to_string(c.kind) + "p" + std::to_string(c.plane) + ".tif";
    TightPicture pic = Noise(57, 13, c.plane, seed++);
    pic.get()->kind = c.kind;
    ASSERT_EQ(TiffWrite(pic.get(), scratch.Win(name).c_str()), 1) << name;
    std::string out;
    ASSERT_EQ(RunTool("tifftopnm '" + scratch.Fs(name) + "' 2>/dev/null", &out), 0) << name;
    const auto got = ParsePnm(out);
    ASSERT_TRUE(got) << name;
    ExpectPixels(PnmOf(pic, {std::countr_zero(c.plane)}), *got, name.c_str());
  }
}

// The library's own compressor given the same settings makes the same bytes.
TEST(JpegWrite, OptionsGiveTheBytesOfTheLibrarysCompressor) {
  if (!HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo's tools are not installed";
  ScratchDir scratch;
  struct Case {
    JpegWriteOptions options;
    PlaneMask planes;
    const char* cjpeg;  // the same settings for cjpeg
    int crop_width;     // the part of the picture written
    int crop_height;
  };
  const Case cases[] = {
      {{0, 0, 75, -1, 0, 0}, PLANES_COLOUR, "-quality 75 -dct fast", 0, 0},
      {{0, 0, 0, -1, 0, 0}, PLANES_COLOUR, "-quality 100 -dct fast", 0, 0},
      {{0, 0, 120, -1, 0, 0}, PLANES_COLOUR, "-quality 100 -dct fast", 0, 0},
      {{0, 0, 60, -1, 1, 0}, PLANES_COLOUR, "-quality 60 -dct int", 0, 0},
      {{0, 0, 60, -1, 0, 1}, PLANES_COLOUR, "-quality 60 -dct fast -optimize", 0, 0},
      {{0, 0, 60, 5, 0, 0}, PLANES_COLOUR, "-quality 60 -dct fast -smooth 60", 0, 0},
      {{0, 0, -3, 5, 0, 0}, PLANES_COLOUR, "-quality 100 -dct fast", 0, 0},
      {{0, 0, 80, -1, 0, 0}, PLANE_ALPHA, "-quality 80 -dct fast -grayscale", 0, 0},
      {{50, 20, 80, -1, 0, 0}, PLANES_COLOUR, "-quality 80 -dct fast", 50, 20},
  };
  for (const Case& c : cases) {
    const TightPicture pic = Noise(97, 41, c.planes, 3);
    ASSERT_EQ(JpegWrite(&c.options, pic.get(), scratch.Win("ours.jpg").c_str()), 1) << c.cjpeg;
    PnmImage ref = PnmOf(pic, c.planes == PLANE_ALPHA ? std::initializer_list<int>{0} : std::initializer_list<int>{1, 2, 3});
    if (c.crop_width) {
      PnmImage crop = ref;
      crop.width = c.crop_width;
      crop.height = c.crop_height;
      crop.samples.clear();
      for (int y = 0; y < c.crop_height; ++y)
        for (int x = 0; x < c.crop_width; ++x)
          for (int k = 0; k < ref.channels; ++k) crop.samples.push_back(ref.at(x, y, k));
      ref = crop;
    }
    WriteFileBytes(scratch.Fs("ref.pnm"), PnmBytes(ref));
    std::string theirs;
    ASSERT_EQ(RunTool(std::string("cjpeg ") + c.cjpeg + " '" + scratch.Fs("ref.pnm") + "'", &theirs), 0);
    EXPECT_TRUE(scratch.Read("ours.jpg") == theirs) << c.cjpeg;
  }
}

TEST(JpegWrite, ASizeBeyondThePictureIsRefused) {
  ScratchDir scratch;
  const TightPicture pic = Noise(16, 8, PLANES_COLOUR, 1);
  for (const JpegWriteOptions& o : {JpegWriteOptions{17, 0, 90, -1, 0, 0}, JpegWriteOptions{0, 9, 90, -1, 0, 0}}) {
    EXPECT_EQ(JpegWrite(&o, pic.get(), scratch.Win("a.jpg").c_str()), 0);
    EXPECT_TRUE(DirNames(scratch.dir()).empty());
  }
}

// Each writer reads only planes that exist, and refuses plane sets its format cannot hold.
TEST(ImageWriters, PlaneSetsTheFormatCannotHoldAreRefused) {
  ScratchDir scratch;
  struct Case {
    const char* what;
    PlaneMask planes;
    std::uint16_t kind;
    int width;
    int accepted[5];  // jpeg, ppm, tga, tiff, sgi
  };
  const Case cases[] = {
      {"grey picture", PLANE_ALPHA, PICTURE_GREY, 8, {1, 1, 1, 1, 1}},
      {"colour picture", PLANES_COLOUR, PICTURE_COLOUR, 8, {1, 1, 1, 1, 1}},
      {"colour with alpha", PLANES_ALL, PICTURE_PLANES, 8, {1, 0, 1, 1, 1}},
      {"alpha, red and green", PLANE_ALPHA | PLANE_RED | PLANE_GREEN, PICTURE_PLANES, 8, {1, 0, 0, 0, 1}},
      {"red alone", PLANE_RED, PICTURE_PLANES, 8, {0, 1, 1, 1, 1}},
      {"alpha and red", PLANE_ALPHA | PLANE_RED, PICTURE_PLANES, 8, {1, 0, 1, 0, 1}},
      {"red and green", PLANE_RED | PLANE_GREEN, PICTURE_PLANES, 8, {0, 0, 0, 0, 1}},
      {"no planes", 0, PICTURE_PLANES, 8, {0, 0, 0, 0, 0}},
      {"grey kind without plane 0", PLANE_RED, PICTURE_GREY, 8, {0, 0, 0, 0, 0}},
      {"unknown kind", PLANES_COLOUR, 4, 8, {0, 0, 0, 0, 0}},
      {"no pixels", PLANES_COLOUR, PICTURE_COLOUR, 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TightPicture pic = Noise(std::max(c.width, 1), 5, c.planes, 11);
    pic.get()->kind = c.kind;
    pic.get()->width = c.width;
    for (int w = 0; w < 5; ++w) {
      const std::string name = std::string("a.") + kWriters[w].ext;
      EXPECT_EQ(kWriters[w].write(pic.get(), scratch.Win(name).c_str()), c.accepted[w])
          << c.what << ", " << kWriters[w].name;
      EXPECT_EQ(std::filesystem::exists(scratch.Fs(name)), c.accepted[w] == 1) << c.what << ", " << kWriters[w].name;
      std::filesystem::remove(scratch.Fs(name));
    }
  }

  // A lone colour plane is the grey of the portable graymap.
  const TightPicture red = Noise(9, 4, PLANE_RED, 5);
  ASSERT_EQ(PpmWrite(red.get(), scratch.Win("red.ppm").c_str()), 1);
  ExpectPixels(PnmOf(red, {1}), *ParsePnm(scratch.Read("red.ppm")), "red plane");
}

TEST(ImageWriters, AFullDeviceFailsEveryWriter) {
  ScratchDir scratch;  // C: is the root of the file system
  struct stat before;
  ASSERT_EQ(stat("/dev/full", &before), 0);
  const TightPicture pic = Noise(64, 64, PLANES_COLOUR, 2);
  for (const Writer& w : kWriters) {
    EXPECT_EQ(w.write(pic.get(), "C:\\dev\\full"), 0) << w.name;
    struct stat after;
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode) && after.st_rdev == before.st_rdev) << w.name;
  }
}

// A write that fails half-way (the file size limit stands in for a full disk) leaves the old
// file as it was and no other file.
TEST(ImageWriters, AFailedWriteLeavesTheOldFileAndNothingElse) {
  ScratchDir scratch;
  const TightPicture pic = Noise(300, 300, PLANES_COLOUR, 4);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  for (const Writer& w : kWriters) {
    for (bool existing : {true, false}) {
      const std::string name = std::string("old.") + w.ext;
      if (existing) scratch.Write(name, "old contents");
      rlimit limit = old_limit;
      limit.rlim_cur = 3000;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      const int result = w.write(pic.get(), scratch.Win(name).c_str());
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
      EXPECT_EQ(result, 0) << w.name;
      EXPECT_EQ(DirNames(scratch.dir()), existing ? std::vector<std::string>{name} : std::vector<std::string>{})
          << w.name;
      if (existing) {
        EXPECT_EQ(scratch.Read(name), "old contents") << w.name;
      }
      std::filesystem::remove(scratch.Fs(name));
    }
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

// The temporary file beside a destination has a short name of its own, so the longest legal
// names are written; a write removes the temporary files that killed writers left in its
// folder (their lock is free) and leaves those of live writers and every other file.
TEST(ImageWriters, LongNamesAndTheTemporaryFilesOfKilledWriters) {
  ScratchDir scratch;
  const TightPicture pic = Noise(8, 8, PLANES_COLOUR, 8);
  scratch.Write(".orvKilled12.tmp", "left by a killed writer");
  scratch.Write(".orvLiveOne8.tmp", "being written");
  scratch.Write(".orvShort.tmp", "not of the form");
  scratch.Write(".orvNot_Ours.tmp", "not of the form");
  scratch.Write("a.ppm.orvKilled12.tmp", "not of the form");
  const int live = open(scratch.Fs(".orvLiveOne8.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  for (const Writer& w : kWriters) {
    const std::string name = std::string(255 - 1 - std::strlen(w.ext), 'n') + "." + w.ext;
    ASSERT_EQ(w.write(pic.get(), scratch.Win(name).c_str()), 1) << w.name;
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch.Fs(name))) << w.name;
    std::filesystem::remove(scratch.Fs(name));
  }
  close(live);
  EXPECT_EQ(DirNames(scratch.dir()), (std::vector<std::string>{".orvLiveOne8.tmp", ".orvNot_Ours.tmp", ".orvShort.tmp",
                                                               "a.ppm.orvKilled12.tmp"}));
}

TEST(ImageWriters, DestinationRules) {
  ScratchDir scratch;
  const TightPicture pic = Noise(8, 8, PLANES_COLOUR, 6);

  // A read-only file is refused as the platform refuses it, and stays as it was.
  scratch.Write("ro.ppm", "read only");
  scratch.SetMode("ro.ppm", 0444);
  SetLastError(0);
  EXPECT_EQ(PpmWrite(pic.get(), scratch.Win("ro.ppm").c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(scratch.Read("ro.ppm"), "read only");

  // A replaced file keeps its mode; a link is written through and stays a link.
  scratch.Write("kept.ppm", "old");
  scratch.SetMode("kept.ppm", 0640);
  ASSERT_EQ(PpmWrite(pic.get(), scratch.Win("kept.ppm").c_str()), 1);
  struct stat st;
  ASSERT_EQ(stat(scratch.Fs("kept.ppm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::filesystem::create_symlink("kept.ppm", scratch.Fs("link.ppm"));
  const TightPicture other = Noise(8, 8, PLANES_COLOUR, 7);
  ASSERT_EQ(PpmWrite(other.get(), scratch.Win("link.ppm").c_str()), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.Fs("link.ppm")));
  ExpectPixels(PnmOf(other, {1, 2, 3}), *ParsePnm(scratch.Read("kept.ppm")), "through the link");

  // A missing folder or a folder as destination fails and makes nothing.
  EXPECT_EQ(PpmWrite(pic.get(), scratch.Win("missing\\a.ppm").c_str()), 0);
  scratch.MakeDir("dir.ppm");
  EXPECT_EQ(PpmWrite(pic.get(), scratch.Win("dir.ppm").c_str()), 0);
  EXPECT_EQ(DirNames(scratch.dir()), (std::vector<std::string>{"dir.ppm", "kept.ppm", "link.ppm", "ro.ppm"}));
}

}  // namespace
