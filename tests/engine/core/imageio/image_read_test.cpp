// The still readers on files made at test time: by the libraries themselves (every PNG
// colour type, CMYK JPEG, TIFF layouts), by Debian's tools (cjpeg, tiffcp, ImageMagick) and
// by hand, and what every reader shares: partial pictures, short files, picture kinds and
// reads on several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <map>
#include <thread>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "engine/core/imageio/image_format_table.h"
#include "engine/core/imageio/image_read_fixture.h"
#include "engine/core/imageio/sgi_read.h"

namespace {

// ---- What every reader shares -----------------------------------------------------------

// An SGI image of one byte per channel, made by hand: verbatim (each channel's rows from the
// bottom up) or run-length, every row one literal packet after another.
std::string SgiBytes(const PnmImage& image, bool rle) {
  // The header fields add up to exactly 512 bytes: 12 up to the channel count, 12 for the smallest
  // and largest sample and a spare word, 80 for the name, 4 for the colour map kind and 404 of
  // padding. The offsets computed below count on that size.
  ByteWriter b;
  b.be16(474).u8(rle ? 1 : 0).u8(1).be16(3).be16(image.width).be16(image.height).be16(image.channels);
  b.be32(0).be32(255).be32(0).text(std::string(80, '\0')).be32(0).text(std::string(404, '\0'));
  // Row y counts from the bottom, as the format stores rows, so the picture row read is height - 1
  // - y: in a picture 23 high, row 0 takes picture row 22.
  const auto row = [&](int y, int z) {
    std::string samples;
    for (int x = 0; x < image.width; ++x) samples.push_back(static_cast<char>(image.at(x, image.height - 1 - y, z)));
    return samples;
  };
  if (!rle) {
    for (int z = 0; z < image.channels; ++z)
      for (int y = 0; y < image.height; ++y) b.text(row(y, z));
    return b.bytes;
  }
  // One coded string per row, all rows of channel 0 first, then channel 1 and so on. The offset
  // table, the length table and the data below are all written in this order and have to stay in
  // step.
  std::vector<std::string> coded;
  for (int z = 0; z < image.channels; ++z) {
    for (int y = 0; y < image.height; ++y) {
      const std::string samples = row(y, z);
      std::string packets;
      // A packet's count sits in the low seven bits of its first byte, under the 0x80 flag that
      // marks literal samples. Pieces of 100 stay below the limit of 127; a row of 37 samples
      // becomes one packet that starts with 0xA5.
      for (std::size_t at = 0; at < samples.size(); at += 100) {
        const std::string part = samples.substr(at, 100);
        packets += static_cast<char>(0x80 | part.size());
        packets += part;
      }
      // A zero byte ends each row, and the row's length in the table includes it: 37 samples give
      // 1 + 37 + 1 = 39 bytes.
      coded.push_back(packets + '\0');
    }
  }
  // Row data starts behind two tables of 4 bytes per row, offsets first and lengths second. The
  // band image has 23 x 3 = 69 rows, so its first row starts at 512 + 8 * 69 = 1064 and its second
  // at 1064 + 39 = 1103.
  std::uint32_t start = 512 + 8 * static_cast<std::uint32_t>(coded.size());
  for (const std::string& c : coded) {
    b.be32(start);
    start += static_cast<std::uint32_t>(c.size());
  }
  for (const std::string& c : coded) b.be32(static_cast<std::uint32_t>(c.size()));
  for (const std::string& c : coded) b.text(c);
  return b.bytes;
}

// Where a reader's own rules depart from those that image_read.h sets for the readers it
// declares (the SGI reader's, sgi_read.h).
constexpr unsigned kWholePicturesOnly = 1;  // a picture smaller than the file is refused
constexpr unsigned kPlanesItFinds = 2;      // any planes a picture of kind 1 to 3 has are filled

// One row of the table that drives the shared tests. A row sets either command or bytes and leaves
// the other null; MakeFile looks at bytes first. Rows that leave out departures get 0, which means
// that the common rules hold in full.
struct Format {
  const char* name;
  ImageReader reader;
  const char* extension;
  // Makes a file of the band image either with a tool, from its PPM (a command that writes
  // {out}, or that prints the file), or in code (the file's bytes).
  const char* command;
  // Takes only the band image, so a writer that needs more arguments is wrapped in a lambda
  // without captures, which converts to this plain pointer.
  std::string (*bytes)(const PnmImage& band);
  unsigned departures = 0;
};

// The names must differ from one another: they are test names, keys for FormatNamed and the stems
// of the files that MakeFile writes. A command's first word has to be the bare tool name, because
// MakeFile cuts it off to see whether the tool is there.
const Format kFormats[] = {
    {"jpeg", JpegRead, "jpg", "cjpeg -quality 100 {in}", nullptr},
    {"jpeg-progressive", JpegRead, "jpg", "cjpeg -progressive {in}", nullptr},
    {"png", PngRead, "png", "pnmtopng {in}", nullptr},
    {"png-interlaced", PngRead, "png", "pnmtopng -interlace {in}", nullptr},
    {"tiff", TiffRead, "tif", "pnmtotiff -lzw {in}", nullptr},
    {"bmp", BmpRead, "bmp", "convert {in} BMP3:{out}", nullptr},
    {"bmp-palette", BmpRead, "bmp", "convert {in} -type Palette BMP3:{out}", nullptr},
    {"gif", GifRead, "gif", "ppmtogif {in}", nullptr},
    {"gif-interlaced", GifRead, "gif", "ppmtogif -interlace {in}", nullptr},
    {"ppm", PpmRead, "ppm", nullptr, PnmBytes},
    {"tga", TgaRead, "tga", "ppmtotga -rgb -norle {in}", nullptr},
    {"tga-rle", TgaRead, "tga", "ppmtotga -rgb {in}", nullptr},
    {"tga-mapped", TgaRead, "tga", "ppmtotga -cmap {in}", nullptr},
    {"sgi", SgiRead, "sgi", nullptr, [](const PnmImage& band) { return SgiBytes(band, false); },
     kWholePicturesOnly | kPlanesItFinds},
    {"sgi-rle", SgiRead, "sgi", nullptr, [](const PnmImage& band) { return SgiBytes(band, true); },
     kWholePicturesOnly | kPlanesItFinds},
};

// An unknown name marks the running test as failed and still returns the first row, since a
// reference has to refer to something. The caller therefore goes on with the wrong format after
// the failure is recorded.
const Format& FormatNamed(const std::string& name) {
  for (const Format& format : kFormats)
    if (name == format.name) return format;
  ADD_FAILURE() << "no format named " << name;
  return kFormats[0];
}

// GoogleTest finds this overload by argument lookup and uses it to print the parameter of a
// failing test; otherwise it would dump the bytes of the struct.
void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

// Runs a command on file in, which either writes file out itself ({out}) or prints it.
bool MakeWithTool(std::string command, const std::string& in, const std::string& out) {
  // The command must hold {in}: without it find gives npos and replace throws. Only the first {in}
  // is filled in.
  command.replace(command.find("{in}"), 4, Quoted(in));
  const std::size_t at = command.find("{out}");
  if (at != std::string::npos) {
    command.replace(at, 5, Quoted(out));
    return RunTool(command) == 0;
  }
  // Tools without {out} print the file, so it is captured and written here. An exit status of 0
  // with no output counts as failure too, which keeps an empty file from reaching a reader.
  std::string bytes;
  if (RunTool(command, &bytes) != 0 || bytes.empty()) return false;
  WriteFileBytes(out, bytes);
  return true;
}

// The band image (37 x 23) as a file of the format, or empty when the tool is missing.
std::string MakeFile(const Format& format, const ScratchFolder& dir) {
  const PnmImage band = BandImage(37, 23);
  const std::string out = dir / (std::string(format.name) + "." + format.extension);
  if (format.bytes) {
    WriteFileBytes(out, format.bytes(band));
    return out;
  }
  const std::string ppm = dir / (std::string(format.name) + "-source.ppm");
  WriteFileBytes(ppm, PnmBytes(band));
  const std::string command = format.command;
  // The tool name is what stands before the first space, so "cjpeg -quality 100 {in}" asks for
  // cjpeg. A tool that is present but fails gives the same empty path as one that is missing, and
  // the parameterised tests skip on both.
  if (!HaveTool(command.substr(0, command.find(' ')))) return {};
  return MakeWithTool(command, ppm, out) ? out : std::string();
}

// Carries no state of its own. Each test makes its file afresh in its own scratch folder, so the
// tests do not depend on their order.
class EveryReader : public testing::TestWithParam<Format> {};

// A full read of the file serves as the reference for the smaller and the larger picture, so lossy
// formats can be held to exact equality as well: the reader is compared with itself.
TEST_P(EveryReader, PicturesOfOtherSizesGetTheTopLeftAndKeepTheRest) {
  ScratchFolder dir;
  const std::string path = MakeFile(GetParam(), dir);
  if (path.empty()) GTEST_SKIP() << "no tool for " << GetParam().name;
  const ImageReader read = GetParam().reader;
  auto full = LoadAll(read, path);
  ASSERT_TRUE(full);
  // The extension tells the two JPEG rows from the rest. The other files must give back the band
  // image exactly, also those with a palette, since the band has only twelve colours.
  const bool lossless = std::string(GetParam().extension) != "jpg";
  if (lossless) {
    EXPECT_TRUE(SamePixels(*full, BandImage(37, 23)));
  }

  const bool whole_only = GetParam().departures & kWholePicturesOnly;
  // 20 x 9 is smaller than the 37 x 23 file on both sides. Readers with kWholePicturesOnly must
  // return 0 here and, as the loop checks, must not have written a single sample before refusing.
  auto small = NewPicture(20, 9, PLANES_COLOUR, PICTURE_COLOUR);
  ASSERT_EQ(read(nullptr, small->get(), path.c_str()), whole_only ? 0 : 1);
  auto large = NewPicture(50, 30, PLANES_COLOUR, PICTURE_COLOUR);
  ASSERT_EQ(read(nullptr, large->get(), path.c_str()), 1);
  for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p) {
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 50; ++x) {
        const bool inside = x < 37 && y < 23;
        // The larger picture has a margin of 13 columns and 7 rows that the file does not reach.
        // Pixel 36,22 is the last one from the file; 37,22 and 36,23 must keep the value they had
        // before the read.
        ASSERT_EQ(large->at(p, x, y), inside ? full->at(p, x, y) : kUntouched) << x << "," << y;
        if (x < 20 && y < 9) {
          ASSERT_EQ(small->at(p, x, y), whole_only ? kUntouched : full->at(p, x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST_P(EveryReader, FileShorterThanItsHeaderFailsWithoutAHeader) {
  ScratchFolder dir;
  const std::string path = MakeFile(GetParam(), dir);
  if (path.empty()) GTEST_SKIP() << "no tool for " << GetParam().name;
  const std::string cut = dir / "short";
  // Ten bytes are enough for formats to recognise their signature but not for the picture's size
  // to be complete, so the failure has to come while the header is being read.
  WriteFileBytes(cut, ReadFileBytes(path).substr(0, 10));
  // Values no file here would give, so that any write to the header shows. A reader may fill it
  // only once it has read a whole header.
  ImageHeader header{123, 456, 7};
  auto pic = NewPicture(37, 23, PLANES_ALL);
  EXPECT_EQ(GetParam().reader(&header, pic->get(), cut.c_str()), 0);
  EXPECT_EQ(header.width, 123u);
  EXPECT_EQ(header.height, 456u);
  EXPECT_EQ(header.planes, 7);
  // A path that does not exist, asked for the header alone, has to end in the same 0 as a damaged
  // file.
  EXPECT_EQ(GetParam().reader(&header, nullptr, (dir / "missing").c_str()), 0);
}

TEST_P(EveryReader, PicturesItCannotFillAreLeftAlone) {
  ScratchFolder dir;
  const std::string path = MakeFile(GetParam(), dir);
  if (path.empty()) GTEST_SKIP() << "no tool for " << GetParam().name;
  struct Case {
    PlaneMask planes;
    std::uint16_t kind;
  };
  // Kinds outside 1 to 3, and unless the reader fills whatever planes it finds, a colour
  // picture without green and an empty grey picture.
  const bool planes_it_finds = GetParam().departures & kPlanesItFinds;
  for (const Case c : {Case{PLANES_ALL, 0}, Case{PLANES_ALL, 4}, Case{PLANE_RED | PLANE_BLUE, PICTURE_COLOUR}}) {
    // Only the case with red and blue is left out for these readers; kinds 0 and 4 are refused by
    // them as well.
    if (planes_it_finds && c.kind == PICTURE_COLOUR) continue;
    auto pic = NewPicture(37, 23, c.planes);
    // The kind is set after the picture is made, so that its planes are allocated as usual and
    // only the kind is out of range.
    pic->get()->kind = c.kind;
    EXPECT_EQ(GetParam().reader(nullptr, pic->get(), path.c_str()), 0);
    // A refusal must come before the first sample is stored. Planes that the case left out have no
    // memory to look at, so they are passed over.
    for (int p = 0; p < 4; ++p)
      if (pic->plane(p)) {
        EXPECT_EQ(pic->at(p, 5, 5), kUntouched);
      }
  }
  // A picture with a valid kind and size but no planes at all. A reader that fills what it finds
  // has nothing to store and reports success; the others refuse because the plane that a grey
  // picture needs is absent.
  Picture empty{};
  empty.kind = PICTURE_GREY;
  empty.width = 37;
  empty.height = 23;
  EXPECT_EQ(GetParam().reader(nullptr, &empty, path.c_str()), planes_it_finds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryReader, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "tga-rle" becomes "tga_rle". Two rows whose names differ only in -
                           // and _ would collide.
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A format the table reads without a row above would escape what every reader shares.
TEST(ImageReaders, EveryFormatTheTableReadsHasARowAbove) {
  // The table ends with a row whose info is null. Rows without a load function have no reader to
  // test and are skipped.
  for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row) {
    if (!row->load) continue;
    // Matched by extension, so one kFormats row is enough for a table row that holds several
    // extensions.
    const auto holds = [&](const Format& format) { return ImageFormatRowHolds(row->row, format.extension) == 1; };
    EXPECT_TRUE(std::any_of(std::begin(kFormats), std::end(kFormats), holds))
        << row->row->name << " has no row in kFormats (image_read_test.cpp)";
  }
}

TEST(ImageReaders, RunOnSeveralThreadsAtOnce) {
  REQUIRE_TOOL("cjpeg");
  ScratchFolder dir;
  const std::string jpeg = MakeFile(FormatNamed("jpeg"), dir);
  const std::string gif = MakeFile(FormatNamed("gif-interlaced"), dir);
  const std::string png = MakeFile(FormatNamed("png"), dir);
  ASSERT_FALSE(jpeg.empty() || gif.empty() || png.empty());
  // Damaged twins: every error jumps out of its own read, never into another thread's.
  std::map<std::string, ImageReader> files = {{jpeg, JpegRead}, {gif, GifRead}, {png, PngRead}};
  // The loop runs over a copy because it adds to files. In the map itself each new ".cut" key
  // sorts behind the one just visited, so the loop would reach it, cut it again and never end.
  for (const auto& [path, reader] : std::map<std::string, ImageReader>(files)) {
    std::string bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() / 2);
    files[path + ".cut"] = reader;
    WriteFileBytes(path + ".cut", bytes);
  }
  // The expected results are read on this thread before any other starts, and must hold an entry
  // for each file: the threads look them up with operator[], which would insert a missing key into
  // the shared map.
  std::map<std::string, std::unique_ptr<TightPicture>> want;
  for (const auto& [path, reader] : files) want[path] = LoadAll(reader, path);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread reads all six files 20 times, whole and cut ones in turn, so that failing reads
    // run beside good ones. Mismatches are only counted here and checked once after the join.
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (const auto& [path, reader] : files) {
          auto got = LoadAll(reader, path);
          // The first half compares success with success: a read that fails alone or succeeds
          // alone is wrong. Samples are compared only when both pictures exist, so the null
          // pictures of the cut files are not dereferenced.
          if (!got != !want[path] || (got && PnmOf(*got, {1, 2, 3}).samples != PnmOf(*want[path], {1, 2, 3}).samples))
            wrong++;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // The cut files have to fail. If they loaded, the threads would still agree with the expected
  // results, but no error path would have run beside the good reads.
  EXPECT_FALSE(want[jpeg + ".cut"]);
  EXPECT_FALSE(want[gif + ".cut"]);
  EXPECT_FALSE(want[png + ".cut"]);
}

// ---- JPEG -------------------------------------------------------------------------------

TEST(JpegRead, CompressorOptionsDecodeLikeDjpeg) {
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  ScratchFolder dir;
  const std::string ppm = dir / "photo.ppm";
  WriteFileBytes(ppm, PnmBytes(PhotoImage(61, 37)));
  for (const char* options : {"", "-grayscale", "-progressive", "-restart 1", "-sample 1x1", "-sample 2x1",
                              "-arithmetic", "-optimize -quality 30", "-dct float -quality 98"}) {
    SCOPED_TRACE(options);
    const std::string jpg = dir / "photo.jpg";
    ASSERT_TRUE(MakeWithTool("cjpeg " + std::string(options) + " {in}", ppm, jpg));
    // The reference uses the fast inverse DCT, as the comparison is exact and the library's DCT
    // methods round differently. A change of method in the reader needs the same change here and
    // in the CMYK test below.
    const auto want = ToolReference("djpeg -dct fast -pnm " + Quoted(jpg));
    auto pic = LoadAll(JpegRead, jpg);
    ASSERT_TRUE(pic && want);
    EXPECT_TRUE(SamePixels(*pic, *want));
    auto grey = NewPicture(61, 37, PLANE_ALPHA);
    // Only the "-grayscale" file comes back from djpeg with one channel, so it is the only one
    // that a picture with just the alpha plane may take.
    EXPECT_EQ(JpegRead(nullptr, grey->get(), jpg.c_str()), want->channels == 1 ? 1 : 0)
        << "grey pictures take grey files only";
  }
}

// A CMYK file written through the library, with its components decoded by the library too.
TEST(JpegRead, FourComponentsGiveColourAndAlpha) {
  ScratchFolder dir;
  const std::string path = dir / "cmyk.jpg";
  const int w = 24;
  const int h = 16;
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(w) * h * 4);
  // Stepping by 37 gives the four components of a pixel different values, so swapped or repeated
  // components show: the first pixel is 0, 37, 74, 111.
  for (std::size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<std::uint8_t>((i * 37) % 256);
  {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    jpeg_stdio_dest(&c, out);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that has to be set first; for CMYK input
    // they keep four components in the file.
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
      JSAMPROW row = cmyk.data() + static_cast<std::size_t>(y) * w * 4;
      jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes the last buffered bytes through out, so it has to come before fclose, and
    // the file has to be closed before it is opened for reading below.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
  }
  PnmImage want;
  {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    jpeg_stdio_src(&d, in);
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header resets the decoding parameters to their defaults, so the DCT method has to
    // be chosen after it and before jpeg_start_decompress.
    d.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&d);
    want.width = w;
    want.height = h;
    want.channels = 4;
    want.samples.resize(static_cast<std::size_t>(w) * h * 4);
    // The library advances output_scanline with each row it delivers, so the target pointer is
    // taken from it again on every turn: row 2 goes to byte 2 * 24 * 4 = 192.
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = want.samples.data() + static_cast<std::size_t>(d.output_scanline) * w * 4;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(in);
  }
  EXPECT_EQ(HeaderOf(JpegRead, path)->planes, 4);
  auto all = LoadAll(JpegRead, path, PLANES_ALL);
  ASSERT_TRUE(all);
  EXPECT_TRUE(SamePixels(*all, want, true));
  // The same file also fills a colour picture without an alpha plane: the first three components
  // are stored and the fourth has nowhere to go.
  auto colour = LoadAll(JpegRead, path, PLANES_COLOUR, PICTURE_COLOUR);
  ASSERT_TRUE(colour);
  EXPECT_TRUE(SamePixels(*colour, want));
}

// The scans of a progressive file after its first, the first one repeated count times.
std::string WithRepeatedFirstScan(const std::string& jpeg, int count) {
  // The file must hold a start-of-scan marker, FF DA. The search for the scan's end begins right
  // behind it.
  const std::size_t sos = jpeg.find("\xFF\xDA");
  std::size_t end = sos + 2;
  while (end + 1 < jpeg.size()) {
    const auto next = static_cast<unsigned char>(jpeg[end + 1]);
    // Inside a scan FF 00 is a data byte of FF and FF D0 to FF D7 are restart markers, so none of
    // these ends it. Any other marker does, such as FF C4 with the tables for the next scan.
    if (static_cast<unsigned char>(jpeg[end]) == 0xFF && next != 0 && (next < 0xD0 || next > 0xD7)) break;
    ++end;
  }
  std::string scan = jpeg.substr(sos, end - sos);
  // The head already includes the first scan, so count copies come on top of it: 10 gives 11 scans
  // in a row. The rest of the file follows unchanged.
  std::string out = jpeg.substr(0, end);
  for (int i = 0; i < count; ++i) out += scan;
  return out + jpeg.substr(end);
}

TEST(JpegRead, EndlessScanListsFail) {
  REQUIRE_TOOL("cjpeg");
  ScratchFolder dir;
  const std::string ppm = dir / "photo.ppm";
  const std::string jpg = dir / "photo.jpg";
  WriteFileBytes(ppm, PnmBytes(PhotoImage(40, 24)));
  ASSERT_TRUE(MakeWithTool("cjpeg -progressive {in}", ppm, jpg));
  auto want = LoadAll(JpegRead, jpg);
  ASSERT_TRUE(want);
  // A repeated first scan only warns and gives the same coefficients again.
  const std::string few = dir / "few.jpg";
  WriteFileBytes(few, WithRepeatedFirstScan(ReadFileBytes(jpg), 10));
  auto again = LoadAll(JpegRead, few);
  ASSERT_TRUE(again);
  EXPECT_TRUE(SamePixels(*again, PnmOf(*want, {1, 2, 3})));
  // The same harmless repetition as above, only far longer: 600 more scans must be refused,
  // although each of them could be decoded. A limit on scans in the reader therefore has to lie
  // between these two files.
  const std::string many = dir / "many.jpg";
  WriteFileBytes(many, WithRepeatedFirstScan(ReadFileBytes(jpg), 600));
  EXPECT_FALSE(LoadAll(JpegRead, many));
}

TEST(JpegRead, SignatureIsChecked) {
  ScratchFolder dir;
  const std::string path = dir / "not.jpg";
  // The third byte should be FF, the start of the next marker, and is FE. The second file below
  // begins correctly but ends at once, so it has a signature and no picture.
  WriteFileBytes(path, std::string("\xFF\xD8\xFE\xE0") + std::string(200, '\0'));
  EXPECT_FALSE(HeaderOf(JpegRead, path));
  WriteFileBytes(path, std::string("\xFF\xD8\xFF\xD9"));
  EXPECT_FALSE(HeaderOf(JpegRead, path));
}

// ---- PNG --------------------------------------------------------------------------------

struct PngLayout {
  // A PNG_COLOR_TYPE value, read as bits: one bit tells colour from grey and another says that
  // alpha samples follow.
  int colour_type;
  // Bits per sample, or per index in a palette file.
  int depth;
  bool interlaced;
  bool transparency;  // a tRNS chunk
};

// The band image written by libpng in the given layout; the band colours (or the greys of
// the one-channel image) are what a reader must give. Alpha samples and the low bytes of
// 16-bit samples vary, to show they are not taken.
std::string WritePng(const ScratchFolder& dir, const PngLayout& layout, PnmImage* want) {
  // Palette files carry the colour bit too, so grey here means the grey types with and without
  // alpha.
  const bool grey = !(layout.colour_type & PNG_COLOR_MASK_COLOR);
  const int w = 37;
  const int h = 23;
  *want = BandImage(w, h, grey ? 1 : 3);
  // The name is the same for each layout, so a call replaces the file of the one before; a caller
  // must finish with a file before it writes the next into the same folder.
  const std::string path = dir / "layout.png";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, w, h, layout.depth, layout.colour_type,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette: the twelve band colours; small depths of grey: the greys that depth can hold.
  std::vector<png_color> palette;
  // Has to follow the pattern of BandImage: bands three pixels wide that shift every two rows and
  // repeat after twelve colours. Pixel 10,5 has index 3 + 2 = 5, whose colour is taken from x = 15
  // of the one-row image below.
  const auto index_of = [&](int x, int y) { return (x / 3 + y / 2) % 12; };
  if (layout.colour_type == PNG_COLOR_TYPE_PALETTE) {
    const PnmImage colours = BandImage(36, 1);
    for (int i = 0; i < 12; ++i)
      palette.push_back({colours.at(i * 3, 0, 0), colours.at(i * 3, 0, 1), colours.at(i * 3, 0, 2)});
    png_set_PLTE(png, info, palette.data(), 12);
    if (layout.transparency) {
      // Only the first three entries get an alpha value; PNG treats the remaining nine as opaque.
      // The expected colours ignore all of them, so a reader that blended or dropped such pixels
      // would fail.
      png_byte alpha[3] = {0, 128, 255};
      png_set_tRNS(png, info, alpha, 3, nullptr);
    }
  } else if (layout.transparency) {
    png_color_16 colour{};
    colour.red = colour.green = colour.blue = colour.gray = 255;
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  const int levels = (1 << layout.depth) - 1;
  if (grey && layout.depth < 8) {
    // Rounds each grey to the nearest level and spreads it over 0 to 255 again. At depth 2, 100
    // gives (300 + 127) / 255 = level 1 and then 85. The writer below turns 85 back into 85 * 3 /
    // 255 = 1 without loss, as 255 divides evenly by 1, 3 and 15.
    for (std::uint8_t& v : want->samples) v = static_cast<std::uint8_t>((v * levels + 127) / 255 * 255 / levels);
  }
  const int channels = png_get_channels(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  // Seven passes for an interlaced file, otherwise one. In each pass libpng wants all rows at full
  // width and picks the pixels of that pass itself, so the whole picture is built anew each time.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      // Samples of less than a byte are combined into the row with OR, so what the previous row
      // left behind has to go first.
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < w; ++x) {
        std::vector<unsigned> samples;
        if (layout.colour_type == PNG_COLOR_TYPE_PALETTE) {
          samples.push_back(static_cast<unsigned>(index_of(x, y)));
        } else {
          for (int c = 0; c < want->channels; ++c) {
            const unsigned v = want->at(x, y, c);
            // At 16 bits the grey or colour is the high byte and the low byte varies with the
            // column: value 0x80 at x = 10, channel 1 is stored as 0x8047 and must be read as
            // 0x80.
            samples.push_back(layout.depth == 16 ? v << 8 | static_cast<unsigned>((x * 7 + c) & 0xFF)
                              : layout.depth < 8 ? v * levels / 255
                                                 : v);
          }
          if (layout.colour_type & PNG_COLOR_MASK_ALPHA)
            samples.push_back(static_cast<unsigned>((x * 13 + y) % (levels + 1)));
        }
        for (int c = 0; c < channels; ++c) {
          const unsigned v = samples[c];
          if (layout.depth == 16) {
            row[(x * channels + c) * 2] = static_cast<png_byte>(v >> 8);
            row[(x * channels + c) * 2 + 1] = static_cast<png_byte>(v);
          } else if (layout.depth == 8) {
            row[x * channels + c] = static_cast<png_byte>(v);
          } else {
            // The first pixel goes into the highest bits of a byte. At depth 2, pixel 5 starts at
            // bit 10, which is byte 1 with a shift of 8 - 2 - 2 = 4. The channel plays no part,
            // since PNG allows these depths only for types with one channel.
            const int bit = x * layout.depth;
            row[bit / 8] |= static_cast<png_byte>(v << (8 - layout.depth - bit % 8));
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
  return path;
}

TEST(PngRead, EveryColourTypeAndDepthLoads) {
  const PngLayout layouts[] = {
      {PNG_COLOR_TYPE_GRAY, 1, false, false},       {PNG_COLOR_TYPE_GRAY, 2, true, false},
      {PNG_COLOR_TYPE_GRAY, 4, false, true},        {PNG_COLOR_TYPE_GRAY, 8, false, false},
      {PNG_COLOR_TYPE_GRAY, 8, true, true},         {PNG_COLOR_TYPE_GRAY, 16, false, false},
      {PNG_COLOR_TYPE_RGB, 8, false, false},        {PNG_COLOR_TYPE_RGB, 8, true, true},
      {PNG_COLOR_TYPE_RGB, 16, false, true},        {PNG_COLOR_TYPE_PALETTE, 4, false, false},
      {PNG_COLOR_TYPE_PALETTE, 8, true, true},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false}};
  ScratchFolder dir;
  for (const PngLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << "colour type " << layout.colour_type << ", depth " << layout.depth
                                    << (layout.interlaced ? ", interlaced" : "")
                                    << (layout.transparency ? ", tRNS" : ""));
    PnmImage want;
    const std::string path = WritePng(dir, layout, &want);
    const auto header = HeaderOf(PngRead, path);
    ASSERT_TRUE(header);
    // Grey files report three planes as well, because the reader can spread them over red, green
    // and blue.
    EXPECT_EQ(header->planes, 3);
    auto colour = LoadAll(PngRead, path, PLANES_ALL);
    ASSERT_TRUE(colour);
    EXPECT_TRUE(SamePixels(*colour, want));
    EXPECT_EQ(colour->at(PLANE_INDEX_ALPHA, 1, 1), kUntouched) << "alpha is not kept";
    // A grey picture takes a grey file's samples, and refuses a colour file.
    auto grey = NewPicture(37, 23, PLANE_ALPHA);
    const bool grey_file = !(layout.colour_type & PNG_COLOR_MASK_COLOR);
    ASSERT_EQ(PngRead(nullptr, grey->get(), path.c_str()), grey_file ? 1 : 0);
    if (grey_file) {
      EXPECT_TRUE(PlaneImage(*grey, PLANE_INDEX_ALPHA).samples == want.samples);
    }
    // A smaller picture of an interlaced file: its rows are still complete.
    auto part = NewPicture(11, 5, PLANES_COLOUR, PICTURE_COLOUR);
    // Interlaced pixels arrive spread over seven passes, so a reader that stopped after the first
    // five rows it received would leave gaps; the loop below compares each pixel with the full
    // read.
    ASSERT_EQ(PngRead(nullptr, part->get(), path.c_str()), 1);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 11; ++x) ASSERT_EQ(part->at(PLANE_INDEX_GREEN, x, y), colour->at(PLANE_INDEX_GREEN, x, y));
  }
}

TEST(PngRead, DamagedChunksFail) {
  ScratchFolder dir;
  PnmImage want;
  std::string bytes = ReadFileBytes(WritePng(dir, {PNG_COLOR_TYPE_RGB, 8, false, false}, &want));
  const std::string path = dir / "damaged.png";
  const std::size_t idat = bytes.find("IDAT");
  struct Damage {
    const char* what;
    std::size_t at;
  };
  // Offsets follow from the fixed start of a PNG: 8 bytes of signature, 4 of length and 4 of type
  // put the width at 16, and its 13 bytes of data put the IHDR checksum at 29. idat is where the
  // type stands, so idat + 10 lies six bytes into the compressed data.
  for (const Damage& d : {Damage{"IHDR checksum", 29}, Damage{"IDAT data", idat + 10}, Damage{"width", 16}}) {
    std::string damaged = bytes;
    damaged[d.at] = static_cast<char>(damaged[d.at] ^ 0x40);
    WriteFileBytes(path, damaged);
    auto pic = NewPicture(37, 23, PLANES_COLOUR);
    EXPECT_EQ(PngRead(nullptr, pic->get(), path.c_str()), 0) << d.what;
  }
  // Sides above the engine's limit are refused from the header.
  std::string wide = bytes;
  // The width becomes 32768, high byte first. The explicit length of 4 is needed because the
  // literal begins with a zero byte.
  wide.replace(16, 4, std::string("\x00\x00\x80\x00", 4));
  WriteFileBytes(path, wide);
  EXPECT_FALSE(HeaderOf(PngRead, path));
}

// ---- TIFF -------------------------------------------------------------------------------

struct TiffLayout {
  std::uint16_t photometric;
  std::uint16_t samples;
  std::uint16_t bits;
};

// A striped, uncompressed TIFF written by libtiff; rows come from fill(x, y, sample).
template <typename Fill>
std::string WriteTiff(const ScratchFolder& dir, const std::string& name, int w, int h, const TiffLayout& layout, Fill fill,
                      const std::vector<std::uint16_t>* colour_map = nullptr) {
  const std::string path = dir / name;
  // The order of the calls matters: libtiff works out the row size from the width, samples and
  // bits, and takes the number of colour map entries from the bits, so these tags are set first.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Four rows to a strip makes a reader cross strip borders: 23 rows fill five strips and leave
  // three rows for a sixth.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
  if (layout.samples == 4) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (colour_map) {
    // The map holds all reds, then all greens, then all blues. libtiff takes 2 to the power of
    // bits entries from each part, so a 4-bit file uses the first 16 of the 256.
    const std::size_t n = colour_map->size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, colour_map->data(), colour_map->data() + n, colour_map->data() + 2 * n);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      for (int s = 0; s < layout.samples; ++s) {
        const unsigned v = fill(x, y, s);
        const std::size_t i = static_cast<std::size_t>(x) * layout.samples + s;
        if (layout.bits == 16) {
          const std::uint16_t v16 = static_cast<std::uint16_t>(v);
          // Copied in the machine's own byte order, which is also the order libtiff chooses for a
          // new file.
          std::memcpy(row.data() + i * 2, &v16, 2);
        } else if (layout.bits == 8) {
          row[i] = static_cast<std::uint8_t>(v);
        } else {
          // Packs samples from the highest bit down: with 1 bit, sample 10 goes into byte 1 with a
          // shift of 8 - 1 - 2 = 5. This relies on the row having been cleared.
          row[i * layout.bits / 8] |= static_cast<std::uint8_t>(v << (8 - layout.bits - i * layout.bits % 8));
        }
      }
    }
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  // Closing writes the directory, so the file can be read only from here on.
  TIFFClose(tiff);
  return path;
}

std::string WriteBandTiff(const ScratchFolder& dir) {
  const PnmImage band = BandImage(37, 23);
  return WriteTiff(dir, "band.tif", 37, 23, {PHOTOMETRIC_RGB, 3, 8},
                   [&](int x, int y, int s) { return band.at(x, y, s); });
}

TEST(TiffRead, TiledSeparatedAndCompressedCopiesEqualTheirSource) {
  REQUIRE_TOOL("tiffcp");
  ScratchFolder dir;
  const std::string source = WriteBandTiff(dir);
  const std::string bilevel = WriteTiff(dir, "bilevel.tif", 37, 23, {PHOTOMETRIC_MINISBLACK, 1, 1},
                                        [](int x, int y, int) { return (x * y + x) % 3 == 0 ? 1u : 0u; });
  for (const std::string& original : {source, bilevel}) {
    auto want = LoadAll(TiffRead, original);
    ASSERT_TRUE(want);
    // The sizes are chosen against 37 x 23: tiles of 16 x 16 need three columns and two rows, a
    // tile of 32 x 48 is taller than the picture, and 100 rows to a strip put everything into one.
    for (const char* options : {"-t -w 16 -l 16", "-t -w 32 -l 48", "-c lzw:2", "-c zip", "-c packbits", "-p separate",
                                "-t -w 16 -l 16 -p separate -c lzw", "-r 1", "-s -r 100"}) {
      // Differencing and separate planes are for samples of whole bytes.
      const std::string o = options;
      if (original == bilevel && (o.find("lzw:2") != std::string::npos || o.find("separate") != std::string::npos))
        continue;
      SCOPED_TRACE(original + " " + options);
      const std::string copy = dir / "copy.tif";
      ASSERT_EQ(RunTool("tiffcp " + std::string(options) + " " + Quoted(original) + " " + Quoted(copy)), 0);
      auto got = LoadAll(TiffRead, copy);
      ASSERT_TRUE(got);
      EXPECT_TRUE(SamePixels(*got, PnmOf(*want, {1, 2, 3})));
      // Tiles at the right and bottom edges reach past the picture; a picture that ends
      // inside a tile reads only what it needs.
      auto part = NewPicture(20, 17, PLANES_COLOUR, PICTURE_COLOUR);
      // With tiles of 16 x 16, a picture of 20 x 17 ends in the second column and the second row
      // of tiles. Pixel 19,16, checked below, is its last one and lies in the fourth column and
      // first row of that tile.
      ASSERT_EQ(TiffRead(nullptr, part->get(), copy.c_str()), 1);
      EXPECT_EQ(part->at(PLANE_INDEX_BLUE, 19, 16), want->at(PLANE_INDEX_BLUE, 19, 16));
    }
  }
}

TEST(TiffRead, LayoutsFillColourGreyAndAlphaPictures) {
  ScratchFolder dir;
  const std::vector<std::uint16_t> map = [] {
    std::vector<std::uint16_t> m(3 * 256);
    for (int i = 0; i < 256; ++i) {
      // The low bytes are chosen to tell how 16-bit entries are reduced. For index 10 green is
      // 0xF57F: its high byte is 245, while dividing by 257 would give 244. Blue, 0xFF00, likewise
      // gives 255 or 254.
      m[i] = static_cast<std::uint16_t>(i * 257);
      m[256 + i] = static_cast<std::uint16_t>((255 - i) << 8 | 0x7F);
      m[512 + i] = 0xFF00;
    }
    return m;
  }();
  const auto value = [](int x, int y, int s) { return static_cast<unsigned>((x * 11 + y * 5 + s * 60) % 256); };
  struct Case {
    const char* name;
    TiffLayout layout;
    // Red, green, blue, alpha of a colour picture with alpha, and plane 0 of a grey picture
    // (-1: refused).
    int (*colour)(unsigned v[4], int c);
    int (*grey)(unsigned v[4]);
  };
  // Each row pairs a layout with what a reader must store for a pixel whose file samples are v.
  // The functions look only at samples the layout really has, since v is filled for four in any
  // case. The last two layouts are refused for all pictures, though their headers can be read.
  const Case cases[] = {
      {"rgb",
       {PHOTOMETRIC_RGB, 3, 8},
       [](unsigned v[4], int c) { return c < 3 ? int(v[c]) : int(kUntouched); },
       [](unsigned*) { return -1; }},
      {"rgba",
       {PHOTOMETRIC_RGB, 4, 8},
       [](unsigned v[4], int c) { return int(v[c]); },
       [](unsigned v[4]) { return int(v[3]); }},
      {"rgb16",
       {PHOTOMETRIC_RGB, 3, 16},
       [](unsigned v[4], int c) { return c < 3 ? int(v[c] >> 8) : int(kUntouched); },
       [](unsigned*) { return -1; }},
      {"rgba16",
       {PHOTOMETRIC_RGB, 4, 16},
       [](unsigned v[4], int c) { return int(v[c] >> 8); },
       [](unsigned*) { return -1; }},
      {"rgb one sample",
       {PHOTOMETRIC_RGB, 1, 8},
       [](unsigned v[4], int c) { return c < 3 ? int(v[0]) : int(kUntouched); },
       [](unsigned v[4]) { return int(v[0]); }},
      {"black is zero",
       {PHOTOMETRIC_MINISBLACK, 1, 8},
       [](unsigned v[4], int c) { return c < 3 ? int(v[0]) : int(kUntouched); },
       [](unsigned v[4]) { return int(v[0]); }},
      // Zero is white: samples are turned over, as for bilevel files.
      {"white is zero",
       {PHOTOMETRIC_MINISWHITE, 1, 8},
       [](unsigned v[4], int c) { return c < 3 ? int(255 - v[0]) : int(kUntouched); },
       [](unsigned v[4]) { return int(255 - v[0]); }},
      {"palette",
       {PHOTOMETRIC_PALETTE, 1, 8},
       [](unsigned v[4], int c) {
         // Follows the colour map above: index 10 gives red 10, green 245 and blue 255. The grey
         // picture expects v[0], which is the index and the red entry alike.
         return c == 0 ? int(v[0]) : c == 1 ? int(255 - v[0]) : c == 2 ? 255 : int(kUntouched);
       },
       [](unsigned v[4]) { return int(v[0]); }},
      {"grey with alpha",
       {PHOTOMETRIC_MINISBLACK, 2, 8},
       [](unsigned*, int) { return -1; },
       [](unsigned*) { return -1; }},
      {"palette of 4 bits",
       {PHOTOMETRIC_PALETTE, 1, 4},
       [](unsigned*, int) { return -1; },
       [](unsigned*) { return -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool wide = c.layout.bits == 16;
    const auto fill = [&](int x, int y, int s) {
      const unsigned v = c.layout.bits == 4 ? value(x, y, s) % 16 : value(x, y, s);
      // In 16-bit files the low byte is the column, so a reader that took the wrong half of a
      // sample would give 0 to 18 instead of the value.
      return wide ? v << 8 | static_cast<unsigned>(x) : v;
    };
    const std::string path = WriteTiff(dir, "layout.tif", 19, 7, c.layout, fill,
                                       c.layout.photometric == PHOTOMETRIC_PALETTE ? &map : nullptr);
    EXPECT_EQ(HeaderOf(TiffRead, path)->planes, c.layout.samples);
    auto colour = NewPicture(19, 7, PLANES_ALL);
    auto grey = NewPicture(19, 7, PLANE_ALPHA);
    auto alpha_only = NewPicture(19, 7, PLANE_ALPHA, PICTURE_PLANES);
    unsigned v0[4];
    for (int s = 0; s < 4; ++s) v0[s] = fill(0, 0, s);
    // A refusal concerns the whole file, so the first pixel is enough to ask the case whether it
    // expects one; real samples are never negative.
    const bool colour_ok = c.colour(v0, 0) >= 0;
    const bool grey_ok = c.grey(v0) >= 0;
    ASSERT_EQ(TiffRead(nullptr, colour->get(), path.c_str()), colour_ok ? 1 : 0);
    ASSERT_EQ(TiffRead(nullptr, grey->get(), path.c_str()), grey_ok ? 1 : 0);
    ASSERT_EQ(TiffRead(nullptr, alpha_only->get(), path.c_str()), grey_ok ? 1 : 0);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 19; ++x) {
        unsigned v[4];
        for (int s = 0; s < 4; ++s) v[s] = fill(x, y, s);
        if (colour_ok) {
          // Cases count red, green, blue, alpha from 0, while a picture keeps alpha in plane 0 and
          // the colours in 1 to 3. Files without alpha must leave plane 0 untouched.
          for (int p = 0; p < 4; ++p)
            ASSERT_EQ(colour->at(p == 3 ? 0 : p + 1, x, y), c.colour(v, p))
                << "channel " << p << " at " << x << "," << y;
        }
        if (grey_ok) {
          ASSERT_EQ(grey->at(0, x, y), c.grey(v)) << x << "," << y;
          ASSERT_EQ(alpha_only->at(0, x, y), c.grey(v)) << x << "," << y;
        }
      }
    }
  }
}

// A little-endian TIFF of one bilevel strip whose directory holds only the tags given.
std::string HandMadeTiff(int w, int h, const std::string& strip, bool with_sample_tags) {
  ByteWriter b;
  struct Entry {
    unsigned tag, type;
    std::uint32_t value;
  };
  // Each entry is tag, type and value: width, height and a photometric value of 1, black is zero.
  // Type 3 is a 16-bit number and type 4 a 32-bit one. Compression and rows per strip are left out
  // of both variants, so their defaults apply: no compression and a single strip.
  std::vector<Entry> entries = {{256, 3, std::uint32_t(w)}, {257, 3, std::uint32_t(h)}, {262, 3, 1}};
  if (with_sample_tags) {
    entries.insert(entries.begin() + 2, {258, 3, 1});
    entries.push_back({277, 3, 1});
  }
  const std::uint32_t ifd = 8;
  // The strip follows the 8-byte header and the directory, which is a count of 2 bytes, 12 per
  // entry and 4 for the next directory. The + 2 stands for the two strip entries added below, one
  // of which needs this very offset: five entries give 74, seven give 98.
  const std::uint32_t data = ifd + 2 + 12 * static_cast<std::uint32_t>(entries.size() + 2) + 4;
  entries.push_back({273, 4, data});
  entries.push_back({279, 4, static_cast<std::uint32_t>(strip.size())});
  // TIFF wants the entries in rising order of tag, and 277 was added before 273.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& c) { return a.tag < c.tag; });
  b.text("II").le16(42).le32(ifd).le16(static_cast<unsigned>(entries.size()));
  for (const Entry& e : entries) {
    b.le16(e.tag).le16(e.type).le32(1);
    if (e.type == 3) {
      // A 16-bit value fills the first half of the 4-byte field in a little-endian file; the zero
      // pads the rest, so each entry stays 12 bytes long.
      b.le16(e.value).le16(0);
    } else {
      b.le32(e.value);
    }
  }
  b.le32(0).text(strip);
  return b.bytes;
}

TEST(TiffRead, MissingTagsTakeTheirDefaults) {
  ScratchFolder dir;
  // Each row starts on a new byte, so four pixels use the upper half and the lower half is padding
  // that must not show up as pixels. A set bit is white, 255.
  const std::string strip = "\xA0\x50";  // two rows of 4 pixels: 1010, 0101
  for (bool tags : {true, false}) {
    const std::string path = dir / (tags ? "tags.tif" : "defaults.tif");
    WriteFileBytes(path, HandMadeTiff(4, 2, strip, tags));
    const auto header = HeaderOf(TiffRead, path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->planes, 1);
    auto pic = LoadAll(TiffRead, path, PLANE_ALPHA);
    ASSERT_TRUE(pic) << (tags ? "with" : "without") << " the sample tags";
    const std::vector<std::uint8_t> want = {255, 0, 255, 0, 0, 255, 0, 255};
    EXPECT_TRUE(PlaneImage(*pic, 0).samples == want);
  }
}

TEST(TiffRead, AsksForSomethingToDoAndPrintsNothing) {
  ScratchFolder dir;
  const std::string path = WriteBandTiff(dir);
  // With neither a header nor a picture to fill there is nothing to do, and the reader reports 0
  // even for a good file.
  EXPECT_EQ(TiffRead(nullptr, nullptr, path.c_str()), 0);
  std::string damaged = ReadFileBytes(path);
  // libtiff puts the directory behind the pixel data when it closes a new file, so the first third
  // keeps a valid signature whose offset points past the end.
  damaged.resize(damaged.size() / 3);
  WriteFileBytes(path, damaged);
  // libtiff's default handlers print errors and warnings to stderr. The capture spans both failing
  // reads, so a message from either one fails the test.
  testing::internal::CaptureStderr();
  ImageHeader header{};
  auto pic = NewPicture(37, 23, PLANES_ALL);
  EXPECT_EQ(TiffRead(&header, pic->get(), path.c_str()), 0);
  WriteFileBytes(path, "II*\0garbage");
  EXPECT_EQ(TiffRead(&header, pic->get(), path.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
