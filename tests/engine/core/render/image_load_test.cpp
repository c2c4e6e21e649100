// The still-load render op (stills and movie frames through a fake driver) and the file probe
// of the file dialogs, over a scratch catalogue.
#include "engine/core/render/image_load.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/catalogue/search_paths.h"
#include "engine/core/imageio/image_file_info.h"
#include "engine/core/imageio/image_tool_fixture.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "platform/win/scratch_dir.h"
#include "sanitizer.h"

namespace {

// ---- Fixtures ------------------------------------------------------------------------------

std::uint8_t Luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((2 * r + 5 * g + b) >> 3);
}

void WritePng(const std::string& fs_path, const TightPicture& pic) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pic.get()->width);
  image.height = static_cast<png_uint_32>(pic.get()->height);
  image.format = PNG_FORMAT_RGB;
  const PnmImage rgb = PnmOf(pic, {1, 2, 3});
  ASSERT_TRUE(png_image_write_to_file(&image, fs_path.c_str(), 0, rgb.samples.data(), 0, nullptr));
}

void PutLe(std::string* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// A run-length 8-bit bitmap of two colours whose data is about a kilobyte of runs, whatever
// size its header claims.
std::string BmpRle8(std::uint32_t width, std::uint32_t height) {
  std::string data;
  for (int i = 0; i < 240; ++i) data += std::string("\xFF\x01\x00\x00", 4);  // a run of 255, end of line
  data += std::string("\x00\x01", 2);                                          // end of bitmap
  std::string bmp = "BM";
  PutLe(&bmp, 14 + 40 + 8 + static_cast<std::uint32_t>(data.size()), 4);
  PutLe(&bmp, 0, 4);
  PutLe(&bmp, 14 + 40 + 8, 4);
  for (std::uint32_t v : {40u, width, height}) PutLe(&bmp, v, 4);
  PutLe(&bmp, 1, 2);  // planes
  PutLe(&bmp, 8, 2);  // bits
  for (std::uint32_t v : {1u, static_cast<std::uint32_t>(data.size()), 2835u, 2835u, 2u, 0u}) PutLe(&bmp, v, 4);
  bmp += std::string("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
  return bmp + data;
}

// A grey PNG of width x height zeros, written row by row.
void WriteZeroPng(const std::string& fs_path, std::uint32_t width, std::uint32_t height) {
  std::FILE* file = std::fopen(fs_path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_TRUE(png && info);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    FAIL() << "libpng failed writing " << fs_path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  std::vector<png_byte> row(width, 0);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Movies named "m<frames>.avi" of 6 x 4 pixels whose frame f has value 10 f + plane in each
// plane; frame 99 cannot be read.
struct FakeMovies {
  static inline std::map<MovieHandle, int> open;
  static inline int next = 1;
  static inline int reads = 0;
  static MovieHandle Open(const char* path, MovieInfo* info) {
    const std::string p(path);
    const std::size_t m = p.find_last_of("\\/");
    const std::string file = p.substr(m == std::string::npos ? 0 : m + 1);
    if (file.empty() || file[0] != 'm') return nullptr;
    info->width = 6;
    info->height = 4;
    info->planes = 3;
    info->frames = static_cast<std::uint32_t>(std::stoul(file.substr(1)));
    auto* handle = reinterpret_cast<MovieHandle>(static_cast<std::uintptr_t>(next++));
    open[handle] = 1;
    return handle;
  }
  static void Close(MovieHandle handle) { EXPECT_EQ(open.erase(handle), 1u); }
  static int ReadFrame(MovieHandle handle, const MovieFrameRequest* request) {
    ++reads;
    if (!open.count(handle) || request->frame == 99) return 0;
    Picture* p = request->picture;
    for (int i = 0; i < 4; ++i)
      if (p->planes[i])
        std::memset(p->planes[i], static_cast<int>(10 * request->frame + i), std::size_t(p->width) * p->height);
    return 1;
  }
};
const MovieDriver kFakeDriver = {"Avi-Image", {"avi"}, FakeMovies::Open, FakeMovies::Close, nullptr,
                                 FakeMovies::ReadFrame};
const MovieDriver* const kFakeDrivers[] = {&kFakeDriver, nullptr};

// The process's catalogue over a scratch drive T:, and one render program to run loads in.
class ImageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogueSetSearchPath("");
    ASSERT_EQ(CatalogueInit(), 1);
    MovieDriverListSet(kFakeDrivers);
    program_ = ProgramCreate(nullptr, nullptr);
    ASSERT_NE(program_, nullptr);
  }
  void TearDown() override {
    for (Picture* p : results_) ProgramReleasePicture(program_, p);
    ProgramFree(program_);
    CatalogueFree();
    MovieDriverListSet(nullptr);
    EXPECT_TRUE(FakeMovies::open.empty());
  }

  std::string W(const std::string& rel) const { return scratch_.Win(rel); }

  // Runs the load op alone: the picture it leaves, or null.
  Picture* Load(const std::string& rel, bool colour, std::uint32_t frame = 1) {
    CatalogueEntry* entry = CatalogueFile(W(rel).c_str());
    if (!entry) return nullptr;
    ProgramClear(program_);
    if (!ImageLoadEmit(program_, entry, frame, colour ? 1 : 0)) return nullptr;
    Picture* p = ProgramRunUncached(program_, 0);
    if (p) results_.push_back(p);
    return p;
  }

  static PlaneMask Planes(const Picture* p) {
    PlaneMask m = 0;
    for (int i = 0; i < 4; ++i)
      if (p->planes[i]) m |= 1u << i;
    return m;
  }
  static std::vector<std::uint8_t> Plane(const Picture* p, int i) {
    return std::vector<std::uint8_t>(p->planes[i], p->planes[i] + std::size_t(p->width) * p->height);
  }

  ScratchDir scratch_;
  RenderProgram* program_ = nullptr;
  std::vector<Picture*> results_;
};

// ---- Stills --------------------------------------------------------------------------------

TEST_F(ImageLoadTest, StillsLoadAsTheLayerWantsThem) {
  TightPicture rgba(23, 11, PLANES_ALL);
  FillRunsAndNoise(&rgba, 1);
  TightPicture grey(23, 11, PLANE_ALPHA);
  FillRunsAndNoise(&grey, 2);
  std::vector<std::uint8_t> luma(rgba.Bytes());
  for (std::size_t i = 0; i < luma.size(); ++i)
    luma[i] = Luma(rgba.plane(1)[i], rgba.plane(2)[i], rgba.plane(3)[i]);
  const auto plane_of = [](const TightPicture& p, int i) {
    return std::vector<std::uint8_t>(p.plane(i), p.plane(i) + p.Bytes());
  };

  const JpegWriteOptions jpeg{0, 0, 95, -1, 0, 0};
  ASSERT_EQ(JpegWrite(&jpeg, grey.get(), W("grey.jpg").c_str()), 1);
  TightPicture rgb(23, 11, PLANES_COLOUR);
  for (int i = 1; i < 4; ++i) std::memcpy(rgb.plane(i), rgba.plane(i), rgb.Bytes());
  ASSERT_EQ(PpmWrite(rgb.get(), W("colour.ppm").c_str()), 1);
  ASSERT_EQ(PpmWrite(grey.get(), W("grey.pgm").c_str()), 1);
  WritePng(scratch_.Fs("colour.png"), rgb);
  ASSERT_EQ(TiffWrite(rgba.get(), W("rgba.tif").c_str()), 1);
  ASSERT_EQ(SgiWrite(rgba.get(), W("rgba.sgi").c_str()), 1);
  ASSERT_EQ(TgaWrite(rgba.get(), W("rgba.tga").c_str()), 1);

  // A grey JPEG for a colour layer gives three equal planes, the grey layer's plane each.
  Picture* grey_jpeg = Load("grey.jpg", false);
  ASSERT_NE(grey_jpeg, nullptr);
  EXPECT_EQ(Planes(grey_jpeg), PLANE_ALPHA);
  Picture* grey_as_colour = Load("grey.jpg", true);
  ASSERT_NE(grey_as_colour, nullptr);
  EXPECT_EQ(Planes(grey_as_colour), PLANES_COLOUR);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Plane(grey_as_colour, i), Plane(grey_jpeg, 0)) << "plane " << i;

  struct Case {
    const char* file;
    bool colour;
    PlaneMask planes;                 // of the result
    std::vector<std::uint8_t> first;  // the result's first plane present
  };
  const Case cases[] = {
      {"colour.ppm", true, PLANES_COLOUR, plane_of(rgba, 1)},
      {"colour.ppm", false, PLANE_ALPHA, luma},
      {"grey.pgm", false, PLANE_ALPHA, plane_of(grey, 0)},
      {"grey.pgm", true, PLANES_COLOUR, plane_of(grey, 0)},
      {"colour.png", false, PLANE_ALPHA, luma},
      {"colour.png", true, PLANES_COLOUR, plane_of(rgba, 1)},
      // Four samples for a mask: the fourth, through an alpha-only or a four-plane picture.
      {"rgba.tif", false, PLANE_ALPHA, plane_of(rgba, 0)},
      {"rgba.sgi", false, PLANE_ALPHA, plane_of(rgba, 0)},
      // A 32-bit Targa's fourth byte is never read: a mask gets its luminance.
      {"rgba.tga", false, PLANE_ALPHA, luma},
      {"rgba.tga", true, PLANES_COLOUR, plane_of(rgba, 1)},
      {"rgba.tif", true, PLANES_COLOUR, plane_of(rgba, 1)},
  };
  for (const Case& c : cases) {
    Picture* p = Load(c.file, c.colour);
    ASSERT_NE(p, nullptr) << c.file << (c.colour ? " colour" : " grey");
    EXPECT_EQ(Planes(p), c.planes) << c.file;
    EXPECT_EQ(p->width, 23);
    EXPECT_EQ(p->height, 11);
    EXPECT_EQ(Plane(p, std::countr_zero(c.planes)), c.first) << c.file << (c.colour ? " colour" : " grey");
  }
}

TEST_F(ImageLoadTest, NamesChooseTheirRowOrAreRecognisedByContent) {
  TightPicture rgb(9, 5, PLANES_COLOUR);
  FillRunsAndNoise(&rgb, 3);
  const JpegWriteOptions jpeg{0, 0, 90, -1, 0, 0};
  ASSERT_EQ(JpegWrite(&jpeg, rgb.get(), W("upper.JPG").c_str()), 1);
  ASSERT_EQ(JpegWrite(&jpeg, rgb.get(), W("jpeg-no-extension").c_str()), 1);
  ASSERT_EQ(TgaWrite(rgb.get(), W("targa-no-extension").c_str()), 1);
  ASSERT_EQ(JpegWrite(&jpeg, rgb.get(), W("backup.jpeg.bak").c_str()), 1);
  ASSERT_EQ(TgaWrite(rgb.get(), W("targa.jpg").c_str()), 1);
  scratch_.Write("not-a-movie.avi", "RIFF");

  struct Case {
    const char* file;
    bool loads;
  };
  for (const Case& c : {Case{"upper.JPG", true}, Case{"jpeg-no-extension", true}, Case{"targa-no-extension", true},
                        Case{"backup.jpeg.bak", false}, Case{"targa.jpg", false}, Case{"not-a-movie.avi", false},
                        Case{"missing.png", false}}) {
    EXPECT_EQ(Load(c.file, true) != nullptr, c.loads) << c.file;
  }
  Picture* targa = Load("targa-no-extension", true);
  ASSERT_NE(targa, nullptr);
  EXPECT_EQ(0, std::memcmp(targa->planes[PLANE_INDEX_GREEN], rgb.plane(2), rgb.Bytes()));
}

TEST_F(ImageLoadTest, FilesTheReaderRefusesOrThatAreTooLargeFail) {
  scratch_.Write("cut.sgi", std::string("\x01\xDA\x01\x01\x00\x03\x00\x08\x00\x08\x00\x03", 12));
  // A PGM header of a picture wider than the engine takes.
  scratch_.Write("huge.pgm", "P5\n40000 2\n255\n" + std::string(80000, '\0'));
  for (const char* file : {"cut.sgi", "huge.pgm"}) EXPECT_EQ(Load(file, true), nullptr) << file;
}

// Small files whose headers claim more pixels than the budget fail before the picture is
// made. Where the build allows it, the loads run in a child limited to 1 GB of address space,
// so that a picture made at the claimed size would fail there for want of memory as well; the
// sanitizer build reserves far more address space than that up front and runs them unlimited.
TEST_F(ImageLoadTest, HeadersClaimingMorePixelsThanTheBudgetFailBeforeAllocating) {
  scratch_.Write("claims-32767.bmp", BmpRle8(32767, 32767));
  scratch_.Write("just-over.bmp", BmpRle8(8193, 8192));
  scratch_.Write("fits.bmp", BmpRle8(300, 250));
  WriteZeroPng(scratch_.Fs("zeros-30000.png"), 30000, 30000);
  ASSERT_LT(std::filesystem::file_size(scratch_.Fs("claims-32767.bmp")), 1100u);
  ASSERT_LT(std::filesystem::file_size(scratch_.Fs("zeros-30000.png")), 8u << 20);

  // One picture within the budget still loads, with the run of its first data row.
  Picture* fits = Load("fits.bmp", true);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(*PictureAt(fits, PLANE_INDEX_GREEN, 254, 249), 0xFF);
  EXPECT_EQ(*PictureAt(fits, PLANE_INDEX_GREEN, 255, 249), 0);

  const char* const too_large[] = {"claims-32767.bmp", "zeros-30000.png", "just-over.bmp"};
#if defined(ORV_ADDRESS_SANITIZER)
  for (const char* file : too_large)
    for (bool colour : {true, false}) EXPECT_EQ(Load(file, colour), nullptr) << file;
#else
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    int failures = setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 100;
    for (const char* file : too_large)
      for (bool colour : {true, false}) failures += Load(file, colour) != nullptr;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "loads that did not fail (100: the limit could not be set)";
#endif
}

// No reader in the table fills a grey picture when colour is wanted; a reader double that
// does shows the picture brought up to three equal planes.
struct GreyOnlyReader {
  static int Info(const char*, ImageFormatInfo*) { return 0; }
  static int Load(const char*, Picture* picture) {
    if (picture->kind != PICTURE_GREY) return 0;
    for (std::int32_t y = 0; y < picture->height; ++y)
      for (std::int32_t x = 0; x < picture->width; ++x)
        *PictureAt(picture, PLANE_INDEX_ALPHA, x, y) = static_cast<std::uint8_t>(7 * x + 13 * y);
    return 1;
  }
  static std::int32_t Run(OpContext* ctx, const std::uint8_t* args) {
    static const ImageFormatEntry row{Info, Load, nullptr};
    const ImageFormatInfo info{IMAGE_FILLS_GREY, 5, 3, 1};
    std::uint32_t colour = 0;
    std::memcpy(&colour, args, sizeof colour);
    return ImageLoadWithRow(ctx, &row, &info, "grey", colour);
  }
};

TEST_F(ImageLoadTest, AGreyPictureFilledForAColourLayerBecomesThreeEqualPlanes) {
  const RenderOpKind kind{RENDER_OP_FIRST_EXTRA + 12, GreyOnlyReader::Run};
  std::vector<std::uint8_t> want;
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 5; ++x) want.push_back(static_cast<std::uint8_t>(7 * x + 13 * y));
  for (std::uint32_t colour : {1u, 0u}) {
    ProgramClear(program_);
    ASSERT_NE(ProgramAppendOp(program_, kind, &colour, sizeof colour), nullptr);
    Picture* p = ProgramRunUncached(program_, 0);
    ASSERT_NE(p, nullptr) << "colour " << colour;
    results_.push_back(p);
    EXPECT_EQ(Planes(p), colour ? PLANES_COLOUR : PLANE_ALPHA);
    for (int i = colour ? 1 : 0; i < (colour ? 4 : 1); ++i) EXPECT_EQ(Plane(p, i), want) << "plane " << i;
  }
}

// ---- Movies --------------------------------------------------------------------------------

TEST_F(ImageLoadTest, MovieFramesComeThroughTheDriver) {
  scratch_.Write("m20.avi", "movie");
  Picture* frame3 = Load("m20.avi", true, 3);
  ASSERT_NE(frame3, nullptr);
  EXPECT_EQ(Planes(frame3), PLANES_COLOUR);
  EXPECT_EQ(frame3->width, 6);
  EXPECT_EQ(frame3->height, 4);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Plane(frame3, i), std::vector<std::uint8_t>(24, std::uint8_t(30 + i)));

  Picture* grey = Load("m20.avi", false, 5);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(Planes(grey), PLANE_ALPHA);
  EXPECT_EQ(Plane(grey, 0), std::vector<std::uint8_t>(24, Luma(51, 52, 53)));

  // A frame the driver cannot read fails; the movie stays open for the next.
  const int reads = FakeMovies::reads;
  EXPECT_EQ(Load("m20.avi", true, 99), nullptr);
  EXPECT_EQ(FakeMovies::reads, reads + 1);
  EXPECT_EQ(FakeMovies::open.size(), 1u);
  EXPECT_NE(Load("m20.avi", true, 7), nullptr);
  EXPECT_EQ(FakeMovies::open.size(), 1u);
  CatalogueCloseMovies();
}

// ---- The file probe -------------------------------------------------------------------------

TEST_F(ImageLoadTest, FileInfoOfStillsAndMovies) {
  TightPicture rgba(31, 7, PLANES_ALL);
  FillRunsAndNoise(&rgba, 4);
  ASSERT_EQ(TiffWrite(rgba.get(), W("a.tif").c_str()), 1);
  ASSERT_EQ(SgiWrite(rgba.get(), W("no-extension").c_str()), 1);
  scratch_.Write("m250.avi", "movie");
  scratch_.Write("other.avi", "movie");

  struct Case {
    const char* file;
    int result;
    ImageInfo want;
  };
  const Case cases[] = {
      {"a.tif", 1, {31, 7, 4, 1, "Tiff-Image"}},
      {"no-extension", 1, {31, 7, 4, 1, "SGI-Image"}},
      {"m250.avi", 1, {6, 4, 3, 250, ""}},
      {"other.avi", 0, {}},
      {"a.xyz", 0, {}},
  };
  for (const Case& c : cases) {
    ImageInfo info{};
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(ImageFileInfo(W(c.file).c_str(), &info), c.result) << c.file;
    if (!c.result) continue;
    EXPECT_EQ(info.width, c.want.width) << c.file;
    EXPECT_EQ(info.height, c.want.height) << c.file;
    EXPECT_EQ(info.planes, c.want.planes) << c.file;
    EXPECT_EQ(info.frames, c.want.frames) << c.file;
    EXPECT_STREQ(info.format_name, c.want.format_name) << c.file;
  }
  ImageInfo info{};
  EXPECT_EQ(ImageFileInfo("", &info), 0);
  EXPECT_TRUE(FakeMovies::open.empty()) << "the probe closes the movies it opens";
}

}  // namespace
