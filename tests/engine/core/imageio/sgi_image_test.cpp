// The SGI image library and reader: the row codec's exact bytes and its limits, files in both
// storages, and the public SGI suite.
#include "engine/core/imageio/sgi_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/imageio/image_tool_fixture.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/imageio/sgi_read.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Values = std::vector<std::uint16_t>;

Bytes Encode(const Values& v, int bpc) {
  Bytes out(SgiRleBound(static_cast<std::uint32_t>(v.size()), bpc));
  const std::size_t n = bpc == 1 ? SgiEncodeRle8(v.data(), static_cast<std::uint32_t>(v.size()), out.data())
                                 : SgiEncodeRle16(v.data(), static_cast<std::uint32_t>(v.size()), out.data());
  out.resize(n);
  return out;
}

long Decode(const Bytes& coded, Values* v, int bpc) {
  return bpc == 1 ? SgiDecodeRle8(coded.data(), coded.size(), v->data(), static_cast<std::uint32_t>(v->size()))
                  : SgiDecodeRle16(coded.data(), coded.size(), v->data(), static_cast<std::uint32_t>(v->size()));
}

Values Runs(std::size_t n, std::mt19937& rng, std::uint16_t mask) {
  Values v;
  while (v.size() < n) {
    const std::size_t len = 1 + rng() % 300;
    const bool run = rng() % 2;
    const auto value = static_cast<std::uint16_t>(rng() & mask);
    for (std::size_t k = 0; k < len && v.size() < n; ++k) v.push_back(run ? value : static_cast<std::uint16_t>(rng() & mask));
  }
  return v;
}

TEST(SgiRle, RowsCodeToTheirExactBytes) {
  Values distinct(200);
  for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<std::uint16_t>(i);
  Bytes distinct_coded{0xFE};
  for (int i = 0; i < 126; ++i) distinct_coded.push_back(static_cast<std::uint8_t>(i));
  distinct_coded.push_back(0x80 | 72);
  for (int i = 126; i < 198; ++i) distinct_coded.push_back(static_cast<std::uint8_t>(i));
  distinct_coded.insert(distinct_coded.end(), {0x01, 198, 0x01, 199, 0x00});
  struct Case {
    const char* what;
    int bpc;
    Values values;
    Bytes coded;
  };
  const Case cases[] = {
      {"a run then a single value", 1, {5, 5, 5, 7}, {0x03, 0x05, 0x01, 0x07, 0x00}},
      {"no run: a literal, then the last two as repeats", 1, {1, 2, 3}, {0x81, 0x01, 0x01, 0x02, 0x01, 0x03, 0x00}},
      {"an empty row", 1, {}, {0x00}},
      {"one value", 1, {9}, {0x01, 0x09, 0x00}},
      {"a run longer than a packet", 1, Values(130, 4), {0x7E, 0x04, 0x04, 0x04, 0x00}},
      {"a literal longer than a packet", 1, distinct, distinct_coded},
      {"values keep their low byte", 1, {0x1FF, 0x2FF, 0x3FF}, {0x03, 0xFF, 0x00}},
      {"two-byte words", 2, {0x1234, 0x1234, 0x1234, 0x0001},
       {0x00, 0x03, 0x12, 0x34, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.values, c.bpc), c.coded) << c.what;
}

TEST(SgiRle, DecodingGivesBackWhatWasCoded) {
  std::mt19937 rng(5);
  for (int bpc : {1, 2}) {
    for (std::size_t n : {1u, 2u, 3u, 126u, 127u, 1000u, 4099u}) {
      const Values v = Runs(n, rng, bpc == 1 ? 0xFF : 0xFFFF);
      const Bytes coded = Encode(v, bpc);
      Values back(n);
      EXPECT_EQ(Decode(coded, &back, bpc), static_cast<long>(coded.size())) << n;
      EXPECT_EQ(back, v) << n;
      // A full row whose bytes end before the closing zero is complete too.
      const Bytes unterminated(coded.begin(), coded.end() - bpc);
      Values again(n);
      EXPECT_EQ(Decode(unterminated, &again, bpc), static_cast<long>(unterminated.size())) << n;
      EXPECT_EQ(again, v) << n;
    }
  }
}

TEST(SgiRle, RowsThatDoNotHoldExactlyTheirValuesFail) {
  struct Case {
    const char* what;
    std::size_t n;
    Bytes coded;
  };
  const Case cases[] = {
      {"a zero count before the row is full", 3, {0x02, 0x05, 0x00}},
      {"an empty literal count ends the row too", 3, {0x80, 0x02, 0x05}},
      {"a repeat past the row", 3, {0x04, 0x05, 0x00}},
      {"a literal past the row", 2, {0x83, 0x01, 0x02, 0x03, 0x00}},
      {"a literal past the bytes", 3, {0x83, 0x01, 0x02}},
      {"a repeat without its value", 3, {0x03}},
      {"a full row followed by another packet", 1, {0x01, 0x05, 0x02, 0x06, 0x00}},
      {"no bytes", 1, {}},
  };
  for (const Case& c : cases) {
    Values v(c.n, 0xAAAA);
    EXPECT_EQ(SgiDecodeRle8(c.coded.data(), c.coded.size(), v.data(), static_cast<std::uint32_t>(c.n)), -1) << c.what;
  }
  // Words: a repeat of 3 past a row of 2.
  const Bytes words{0x00, 0x03, 0x00, 0x07, 0x00, 0x00};
  Values v(2);
  EXPECT_EQ(SgiDecodeRle16(words.data(), words.size(), v.data(), 2), -1);
}

TEST(SgiImage, FilesRoundTripInBothStoragesAndSampleSizes) {
  ScratchDir scratch;
  std::mt19937 rng(8);
  for (int storage : {SGI_VERBATIM, SGI_RLE}) {
    for (int bpc : {1, 2}) {
      const int x = 77, y = 13, z = 3;
      const std::string path = scratch.Win("a.sgi");
      SgiImage* w = SgiOpen(path.c_str(), SGI_WRITE, storage, bpc, x, y, z);
      ASSERT_NE(w, nullptr);
      std::vector<Values> rows(static_cast<std::size_t>(y * z));
      std::vector<int> order(rows.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      std::shuffle(order.begin(), order.end(), rng);
      for (int i : order) {
        rows[i] = Runs(x, rng, bpc == 1 ? 0xFF : 0xFFFF);
        const int length = SgiPutRow(w, rows[i].data(), i % y, i / y);
        EXPECT_EQ(length, storage == SGI_VERBATIM ? 0 : static_cast<int>(Encode(rows[i], bpc).size()));
      }
      ASSERT_EQ(SgiClose(w), 0);

      const std::string file = scratch.Read("a.sgi");
      ASSERT_GE(file.size(), kSgiHeaderBytes);
      const std::string head = storage == SGI_VERBATIM ? std::string("\x01\xDA\x00", 3) : "\x01\xDA\x01";
      EXPECT_EQ(file.substr(0, 3), head);
      EXPECT_EQ(file[3], static_cast<char>(bpc));
      EXPECT_EQ(file.substr(4, 8), std::string("\x00\x03\x00\x4D\x00\x0D\x00\x03", 8));
      EXPECT_EQ(file.substr(12, 8), bpc == 1 ? std::string("\x00\x00\x00\x00\x00\x00\x00\xFF", 8)
                                             : std::string("\xFF\xFF\x80\x00\x00\x00\x7F\xFF", 8));
      if (storage == SGI_VERBATIM) {
        EXPECT_EQ(file.size(), kSgiHeaderBytes + std::size_t(x) * y * z * bpc);
      }

      SgiImage* r = SgiOpen(path.c_str(), SGI_READ, 0, 0, 0, 0, 0);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->storage, storage);
      EXPECT_EQ(r->bytes_per_channel, bpc);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        Values back(x);
        ASSERT_EQ(SgiGetRow(r, back.data(), static_cast<int>(i) % y, static_cast<int>(i) / y), 0);
        EXPECT_EQ(back, rows[i]) << "storage " << storage << ", bpc " << bpc << ", row " << i;
      }
      Values spare(x);
      EXPECT_EQ(SgiGetRow(r, spare.data(), y, 0), -1);
      EXPECT_EQ(SgiGetRow(r, spare.data(), 0, z), -1);
      EXPECT_EQ(SgiClose(r), 0);
    }
  }
}

TEST(SgiImage, ARunLengthRowIsWrittenOnce) {
  ScratchDir scratch;
  SgiImage* w = SgiOpen(scratch.Win("a.sgi").c_str(), SGI_WRITE, SGI_RLE, 1, 4, 2, 1);
  ASSERT_NE(w, nullptr);
  const Values row{5, 5, 5, 7};
  EXPECT_EQ(SgiPutRow(w, row.data(), 1, 0), 5);
  EXPECT_EQ(SgiPutRow(w, row.data(), 1, 0), -1);
  EXPECT_EQ(SgiPutRow(w, row.data(), 2, 0), -1);
  EXPECT_EQ(SgiPutRow(w, row.data(), 0, 1), -1);
  EXPECT_EQ(SgiClose(w), 0);
  const std::string file = scratch.Read("a.sgi");
  // Start table (row 0 unwritten), length table, then the one row.
  EXPECT_EQ(file.substr(512), std::string("\0\0\0\0\0\0\x02\x10\0\0\0\0\0\0\0\5\x03\x05\x01\x07\x00", 21));
}

TEST(SgiImage, OpeningRefusesFilesWhoseHeaderDoesNotFit) {
  ScratchDir scratch;
  const auto header = [](int storage, int bpc, int x, int y, int z) {
    std::string h(512, '\0');
    h[0] = '\x01';
    h[1] = '\xDA';
    h[2] = static_cast<char>(storage);
    h[3] = static_cast<char>(bpc);
    h[5] = 3;
    const int sizes[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      h[6 + 2 * i] = static_cast<char>(sizes[i] >> 8);
      h[7 + 2 * i] = static_cast<char>(sizes[i]);
    }
    return h;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  };
  std::string wrong_magic = header(0, 1, 2, 2, 1) + std::string(4, '\0');
  wrong_magic[1] = '\xDB';
  const Case cases[] = {
      {"a verbatim file with all its data", header(0, 1, 2, 2, 1) + std::string(4, '\0'), true},
      {"a run-length file with both tables", header(1, 1, 2, 2, 1) + std::string(16, '\0'), true},
      {"a wrong magic number", wrong_magic, false},
      {"an unknown storage", header(2, 1, 2, 2, 1) + std::string(4, '\0'), false},
      {"three bytes per channel", header(0, 3, 2, 2, 1) + std::string(12, '\0'), false},
      {"no columns", header(0, 1, 0, 2, 1), false},
      {"no channels", header(0, 1, 2, 2, 0), false},
      {"verbatim data cut short", header(0, 1, 2, 2, 1) + std::string(3, '\0'), false},
      {"a length table cut short", header(1, 1, 2, 2, 1) + std::string(15, '\0'), false},
      {"more samples than the budget", header(1, 1, 65535, 65535, 1) + std::string(8 * 65535, '\0'), false},
      {"a header cut short", header(0, 1, 1, 1, 1).substr(0, 100), false},
      {"an empty file", "", false},
  };
  for (const Case& c : cases) {
    scratch.Write("a.sgi", c.bytes);
    SgiImage* image = SgiOpen(scratch.Win("a.sgi").c_str(), SGI_READ, 0, 0, 0, 0, 0);
    EXPECT_EQ(image != nullptr, c.opens) << c.what;
    if (image) {
      EXPECT_EQ(SgiClose(image), 0);
    }
  }
  EXPECT_EQ(SgiOpen(scratch.Win("missing.sgi").c_str(), SGI_READ, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(SgiOpen(scratch.Win("").c_str(), SGI_READ, 0, 0, 0, 0, 0), nullptr);
}

TEST(SgiImage, CreatingRefusesImpossibleImagesAndLeavesNothing) {
  ScratchDir scratch;
  const int bad[][5] = {
      {SGI_RLE, 1, 0, 1, 1}, {SGI_RLE, 1, 1, 0, 1}, {SGI_RLE, 1, 1, 1, 0},     {SGI_RLE, 3, 1, 1, 1},
      {2, 1, 1, 1, 1},       {SGI_RLE, 1, 70000, 1, 1}, {SGI_VERBATIM, 2, 65535, 65535, 4},
  };
  for (const auto& b : bad)
    EXPECT_EQ(SgiOpen(scratch.Win("a.sgi").c_str(), SGI_WRITE, b[0], b[1], b[2], b[3], b[4]), nullptr);
  EXPECT_FALSE(std::filesystem::exists(scratch.Fs("a.sgi")));

  // An abandoned image leaves nothing either, and a full device fails at once.
  SgiImage* w = SgiOpen(scratch.Win("a.sgi").c_str(), SGI_WRITE, SGI_RLE, 1, 3, 3, 1);
  ASSERT_NE(w, nullptr);
  SgiAbandon(w);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.dir()));
  EXPECT_EQ(SgiOpen("C:\\dev\\full", SGI_WRITE, SGI_VERBATIM, 1, 300, 300, 3), nullptr);
}

// SgiWrite and SgiRead between them, with the reader's plane rules.
TEST(SgiRead, PicturesComeBackWithTheirPlanes) {
  ScratchDir scratch;
  struct Case {
    const char* what;
    PlaneMask written;
    PlaneMask read;
    std::uint16_t read_kind;
    std::vector<std::pair<int, int>> expect;  // (plane read, plane written)
    int untouched;                            // a plane the read leaves as it was, or -1
  };
  const Case cases[] = {
      {"colour", PLANES_COLOUR, PLANES_COLOUR, PICTURE_COLOUR, {{1, 1}, {2, 2}, {3, 3}}, -1},
      {"colour with alpha", PLANES_ALL, PLANES_ALL, PICTURE_PLANES, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, -1},
      {"grey into grey", PLANE_ALPHA, PLANE_ALPHA, PICTURE_GREY, {{0, 0}}, -1},
      {"grey into colour: three equal planes", PLANE_ALPHA, PLANES_ALL, PICTURE_PLANES, {{1, 0}, {2, 0}, {3, 0}}, 0},
      {"four channels into grey: the fourth", PLANES_ALL, PLANE_ALPHA, PICTURE_GREY, {{0, 0}}, -1},
      {"four channels into colour: alpha left out", PLANES_ALL, PLANES_COLOUR, PICTURE_COLOUR, {{1, 1}, {2, 2}, {3, 3}}, -1},
  };
  for (const Case& c : cases) {
    TightPicture pic(45, 17, c.written);
    FillRunsAndNoise(&pic, 21);
    ASSERT_EQ(SgiWrite(pic.get(), scratch.Win("a.sgi").c_str()), 1) << c.what;
    ImageHeader header{};
    ASSERT_EQ(SgiRead(&header, nullptr, scratch.Win("a.sgi").c_str()), 1) << c.what;
    EXPECT_EQ(header.width, 45u);
    EXPECT_EQ(header.height, 17u);
    EXPECT_EQ(header.planes, std::popcount(c.written));
    TightPicture back(45, 17, c.read);
    back.get()->kind = c.read_kind;
    ASSERT_EQ(SgiRead(nullptr, back.get(), scratch.Win("a.sgi").c_str()), 1) << c.what;
    for (auto [read, written] : c.expect)
      EXPECT_EQ(0, std::memcmp(back.plane(read), pic.plane(written), back.Bytes())) << c.what << " plane " << read;
    if (c.untouched >= 0) {
      EXPECT_TRUE(std::all_of(back.plane(c.untouched), back.plane(c.untouched) + back.Bytes(),
                              [](std::uint8_t v) { return v == 0; }))
          << c.what;
    }
  }

  // A picture smaller than the file is refused; a larger one keeps what lies outside.
  TightPicture pic(20, 10, PLANES_COLOUR);
  FillRunsAndNoise(&pic, 3);
  ASSERT_EQ(SgiWrite(pic.get(), scratch.Win("b.sgi").c_str()), 1);
  TightPicture narrow(19, 10, PLANES_COLOUR), low(20, 9, PLANES_COLOUR), wide(24, 12, PLANES_COLOUR);
  EXPECT_EQ(SgiRead(nullptr, narrow.get(), scratch.Win("b.sgi").c_str()), 0);
  EXPECT_EQ(SgiRead(nullptr, low.get(), scratch.Win("b.sgi").c_str()), 0);
  for (int p = 1; p < 4; ++p) wide.Fill(p, 0x5A);
  ASSERT_EQ(SgiRead(nullptr, wide.get(), scratch.Win("b.sgi").c_str()), 1);
  EXPECT_EQ(wide.at(2, 7, 4), pic.at(2, 7, 4));
  EXPECT_EQ(wide.at(2, 20, 4), 0x5A);
  EXPECT_EQ(wide.at(2, 7, 10), 0x5A);
}

// The public suite: valid files give their references' pixels, broken ones fail.
class SgiSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = SuiteDir("sgi/pillow");
    if (dir_.empty()) GTEST_SKIP() << "the SGI suite is absent (ORV_TESTDATA/sgi/pillow)";
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The file read with every plane it has, as interleaved channels (red, green, blue, alpha).
  static std::optional<PnmImage> Load(const std::string& fs_path) {
    const std::string win = "C:" + fs_path;
    ImageHeader header{};
    if (!SgiRead(&header, nullptr, win.c_str())) return std::nullopt;
    const PlaneMask planes = header.planes == 1 ? PLANE_ALPHA : header.planes == 3 ? PLANES_COLOUR : PLANES_ALL;
    TightPicture pic(static_cast<int>(header.width), static_cast<int>(header.height), planes);
    if (!SgiRead(nullptr, pic.get(), win.c_str())) return std::nullopt;
    return header.planes == 1 ? PnmOf(pic, {0}) : header.planes == 3 ? PnmOf(pic, {1, 2, 3}) : PnmOf(pic, {1, 2, 3, 0});
  }

  static std::optional<PnmImage> LoadPng(const std::string& fs_path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, fs_path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    PnmImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.channels = 4;
    out.samples.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.samples.data(), 0, nullptr)) return std::nullopt;
    return out;
  }

  std::string dir_;
};

TEST_F(SgiSuite, ValidFilesGiveTheirReferencePixels) {
  ScratchDir drives;  // C: is the root of the file system
  const auto hopper = ParsePnm(ReadFileBytes(Path("reference/hopper.ppm")));
  const auto transparent = LoadPng(Path("reference/transparent.png"));
  ASSERT_TRUE(hopper && transparent);
  struct Case {
    const char* file;
    const PnmImage* reference;
  };
  const Case cases[] = {
      {"hopper.rgb", &*hopper}, {"hopper.sgi", &*hopper}, {"hopper16.rgb", &*hopper},
      {"transparent.sgi", &*transparent},
  };
  for (const Case& c : cases) {
    const auto got = Load(Path(c.file));
    ASSERT_TRUE(got) << c.file;
    ExpectPixels(*c.reference, *got, c.file);
  }

  // Files without a reference of their own against netpbm's decoder.
  if (!HaveTool("sgitopnm")) GTEST_SKIP() << "netpbm is not installed";
  std::string tv_out, bw_out;
  ASSERT_EQ(RunTool("sgitopnm '" + Path("tv.rgb") + "'", &tv_out), 0);
  ASSERT_EQ(RunTool("sgitopnm '" + Path("hopper.bw") + "'", &bw_out), 0);
  const auto tv = ParsePnm(tv_out);
  const auto bw = ParsePnm(bw_out);
  ASSERT_TRUE(tv && bw);
  for (const Case& c : {Case{"tv.rgb", &*tv}, Case{"tv16.sgi", &*tv}, Case{"hopper.bw", &*bw}}) {
    const auto got = Load(Path(c.file));
    ASSERT_TRUE(got) << c.file;
    ExpectPixels(*c.reference, *got, c.file);
  }
}

TEST_F(SgiSuite, CorruptFilesFail) {
  ScratchDir drives;
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(Path("corrupt"))) {
    EXPECT_FALSE(Load(e.path().string())) << e.path().filename();
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST_F(SgiSuite, ValidFilesCutShortFail) {
  ScratchDir scratch;
  for (const char* name : {"hopper.rgb", "hopper.sgi", "hopper16.rgb", "hopper.bw", "tv16.sgi", "transparent.sgi"}) {
    const std::string bytes = ReadFileBytes(Path(name));
    ASSERT_FALSE(bytes.empty()) << name;
    ASSERT_TRUE(Load(Path(name))) << name;
    for (int k = 0; k < 10; ++k) {
      const std::size_t cut = bytes.size() * k / 10 + (k ? 0 : 100);
      scratch.Write("cut.sgi", bytes.substr(0, cut));
      EXPECT_FALSE(Load(scratch.Fs("cut.sgi"))) << name << " cut at " << cut;
    }
  }
}

}  // namespace
