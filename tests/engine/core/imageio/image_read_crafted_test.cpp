// The BMP, GIF, PPM and Targa readers on hand-made files: every header field and every run
// the decoders bound, and the pixel rules of each format.
#include <gtest/gtest.h>

#include "engine/core/imageio/image_read_fixture.h"

namespace {

// A file written to the scratch folder and read whole into a picture of all four planes.
struct Crafted {
  // Must stand before path, whose initialiser uses it: members are initialised in the order of
  // their declaration.
  ScratchFolder dir;
  std::string path = dir / "crafted";
  // Writes over the same file at each call, so a later look at path sees the bytes of the last
  // one. The tests take a null result as a refused file.
  std::unique_ptr<TightPicture> Load(ImageReader reader, const std::string& bytes, PlaneMask planes = PLANES_ALL) {
    WriteFileBytes(path, bytes);
    return LoadAll(reader, path, planes);
  }
  // Calls the reader directly on a picture of w x h, whatever size the file's header states, and
  // returns the reader's own answer. That lets a header of 32000 x 32000 be tried with a picture
  // of 16 x 16.
  int Read(ImageReader reader, const std::string& bytes, std::int32_t w, std::int32_t h) {
    WriteFileBytes(path, bytes);
    auto pic = NewPicture(w, h, PLANES_ALL);
    return reader(nullptr, pic->get(), path.c_str());
  }
};

// Red, green, blue of picture pixel (x, y) as 0xRRGGBB.
unsigned Rgb(const TightPicture& pic, int x, int y) {
  // Planes 1, 2 and 3 hold red, green and blue; plane 0 is left out, so alpha needs a check of its
  // own. Values 0x01, 0x02, 0x03 give 0x010203.
  return unsigned(pic.at(1, x, y)) << 16 | unsigned(pic.at(2, x, y)) << 8 | pic.at(3, x, y);
}

// ---- BMP --------------------------------------------------------------------------------

struct BmpFields {
  // The defaults describe 4 x 2 pixels of 8 bits: two rows of four bytes, with no padding needed.
  std::int32_t width = 4;
  // Negative for rows stored top-down.
  std::int32_t height = 2;
  unsigned bits = 8;
  // 0 plain, 1 run-length at 8 bits, 2 run-length at 4 bits, 3 bit fields.
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;  // colours used; 0: as many as the bits hold
  // 0 leaves the size unstated, as nearly all cases here do.
  std::uint32_t image_bytes = 0;
  // 12 selects the short OS/2 layout in Bmp(); other values pad or cut the 40-byte one.
  unsigned header_bytes = 40;
  std::vector<std::uint32_t> header_masks;                                        // inside headers of 52 bytes and more
  std::vector<std::uint32_t> masks;                                               // after a 40-byte header
  std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB
  long data_offset = -1;                                                          // -1: right after the palette
};

// Builds the part after the 14-byte file header first, because the data offset and the file size
// depend on its length. With the defaults that part is 40 + 16 = 56 bytes, so the pixels start at
// 70 and the file ends at 78 after eight pixel bytes.
std::string Bmp(const BmpFields& f, const std::string& pixels) {
  ByteWriter info;
  if (f.header_bytes == 12) {
    // The short header keeps width and height in 16 bits and has no compression field, so
    // f.compression and f.colours have no effect here.
    info.le32(12).le16(static_cast<unsigned>(f.width)).le16(static_cast<unsigned>(f.height)).le16(1).le16(f.bits);
  } else {
    // A negative height is written as its two's complement: -2 becomes 0xFFFFFFFE.
    info.le32(f.header_bytes).le32(static_cast<std::uint32_t>(f.width)).le32(static_cast<std::uint32_t>(f.height));
    info.le16(1).le16(f.bits).le32(f.compression).le32(f.image_bytes).le32(2835).le32(2835).le32(f.colours).le32(0);
    for (std::uint32_t m : f.header_masks) info.le32(m);
    // Forty bytes are written before the masks. A 56-byte header is filled exactly by four masks,
    // one of 66 bytes gets zeros at its end, and one of 16 is cut after the bit count.
    info.bytes.resize(f.header_bytes, '\0');
  }
  for (std::uint32_t m : f.masks) info.le32(m);
  for (std::uint32_t c : f.palette) {
    // Palette entries are stored blue first: 0xFF0000 becomes 00 00 FF.
    info.u8(c).u8(c >> 8).u8(c >> 16);
    // Entries take three bytes after a 12-byte header and four after the longer ones.
    if (f.header_bytes != 12) info.u8(0);
  }
  // A given offset is written unchecked, so a test can point it into the headers or past the end.
  const std::uint32_t offset = f.data_offset < 0 ? static_cast<std::uint32_t>(14 + info.bytes.size())
                                                 : static_cast<std::uint32_t>(f.data_offset);
  ByteWriter file;
  // The stated file size follows the real parts even when the data offset does not.
  file.text("BM").le32(static_cast<std::uint32_t>(14 + info.bytes.size() + pixels.size())).le32(0).le32(offset);
  return file.bytes + info.bytes + pixels;
}

// Both rows are stored but just the top one is compared. In bottom-up files it is the second half
// of the bytes, so a reader with the rows swapped would return the zero row.
TEST(BmpRead, PixelFormatsGiveTheirColours) {
  struct Case {
    const char* name;
    BmpFields fields;
    std::string pixels;          // bottom row first
    std::vector<unsigned> top;   // 0xRRGGBB of the top row's four pixels
    std::vector<int> top_alpha;  // the alpha plane of the top row
  };
  BmpFields pal8;
  BmpFields pal4;
  // Four pixels take two bytes, then two bytes of padding to reach a multiple of four.
  pal4.bits = 4;
  BmpFields pal1;
  pal1.bits = 1;
  // Index 1 is white and the high bit comes first: 0xA0 is 1010, so white and dark pixels
  // alternate.
  pal1.palette = {0x102030, 0xFFFFFF};
  BmpFields core;
  core.header_bytes = 12;
  BmpFields rgb24;
  rgb24.bits = 24;
  // The deeper formats below are copied from this one and inherit its empty palette, so their
  // pixels start right after the header and masks.
  rgb24.palette = {};
  BmpFields rgb32 = rgb24;
  rgb32.bits = 32;
  BmpFields rgb16 = rgb24;
  rgb16.bits = 16;
  BmpFields rgb565 = rgb16;
  rgb565.compression = 3;
  // Red, green and blue in that order. Green has six bits, so its lowest one, 0x0020, gives 255 /
  // 63, rounded to 4.
  rgb565.masks = {0xF800, 0x07E0, 0x001F};
  BmpFields argb32 = rgb32;
  argb32.compression = 3;
  argb32.header_bytes = 56;
  // Order red, green, blue, alpha. The bytes 11 01 02 03 form 0x03020111, from which the masks
  // take red 1, green 2, blue 3 and alpha 0x11.
  argb32.header_masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
  BmpFields top_down = pal8;
  // The sign turns the row order, so this case gives its top row first.
  top_down.height = -2;
  const std::string pad2(2, '\0');
  const Case cases[] = {
      {"8-bit palette", pal8, std::string("\0\0\0\0\1\2\3\0", 8), {0xFF0000, 0x00FF00, 0x0000FF, 0}, {0, 0, 0, 0}},
      // Index 200 is past the four colours given: black.
      {"8-bit index past the palette",
       pal8,
       std::string("\0\0\0\0\1\xC8\3\0", 8),
       {0xFF0000, 0, 0x0000FF, 0},
       {0, 0, 0, 0}},
      {"4-bit palette", pal4, std::string("\0\0\0\0\x12\x30\0\0", 8), {0xFF0000, 0x00FF00, 0x0000FF, 0}, {0, 0, 0, 0}},
      {"1-bit palette",
       pal1,
       std::string("\0\0\0\0\xA0\0\0\0", 8),
       {0xFFFFFF, 0x102030, 0xFFFFFF, 0x102030},
       {0, 0, 0, 0}},
      {"OS/2 core header", core, std::string("\0\0\0\0\3\2\1\0", 8), {0x0000FF, 0x00FF00, 0xFF0000, 0}, {0, 0, 0, 0}},
      {"top-down", top_down, std::string("\1\2\3\0\0\0\0\0", 8), {0xFF0000, 0x00FF00, 0x0000FF, 0}, {0, 0, 0, 0}},
      {"24 bits",
       rgb24,
       std::string(12, '\0') + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12),
       {0x030201, 0x060504, 0x090807, 0x0C0B0A},
       {0, 0, 0, 0}},
      // Without masks the fourth byte is the alpha.
      {"32 bits",
       rgb32,
       std::string(16, '\0') + std::string("\x01\x02\x03\x40\x04\x05\x06\x50\x07\x08\x09\x60\x0A\x0B\x0C\x70", 16),
       {0x030201, 0x060504, 0x090807, 0x0C0B0A},
       {0x40, 0x50, 0x60, 0x70}},
      // 5-bit values scale with rounding: 31 to 255, 1 to 8, 3 to 25.
      {"16 bits 5-5-5",
       rgb16,
       std::string(8, '\0') + std::string("\x00\x7C\x21\x04\x03\x00\xFF\x7F", 8),
       {0xFF0000, 0x080808, 0x000019, 0xFFFFFF},
       {0, 0, 0, 0}},
      {"16 bits 5-6-5",
       rgb565,
       std::string(8, '\0') + std::string("\x00\xF8\xE0\x07\x1F\x00\x20\x00", 8),
       {0xFF0000, 0x00FF00, 0x0000FF, 0x000400},
       {0, 0, 0, 0}},
      // The masks of a 56-byte header, alpha in the low byte.
      {"32-bit masks with alpha",
       argb32,
       std::string(16, '\0') + std::string("\x11\x01\x02\x03\x22\x04\x05\x06\x33\x07\x08\x09\x44\x0A\x0B\x0C", 16),
       {0x010203, 0x040506, 0x070809, 0x0A0B0C},
       {0x11, 0x22, 0x33, 0x44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted;
    auto pic = crafted.Load(BmpRead, Bmp(c.fields, c.pixels));
    ASSERT_TRUE(pic);
    // Both 32-bit cases report a fourth plane, the one with masks and the one without. HeaderOf
    // reads the file that Load has just written.
    EXPECT_EQ(HeaderOf(BmpRead, crafted.path)->planes, c.fields.bits == 32 ? 4 : 3);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Rgb(*pic, x, 0), c.top[x]) << std::hex << x;
      // A file without alpha is expected to give zeros in plane 0.
      EXPECT_EQ(pic->at(0, x, 0), c.top_alpha[x]) << x;
    }
  }
}

// The codes come in pairs: a count and a colour, or 0 with 0 for the end of a row, 1 for the end
// of the bitmap, 2 for a move, and 3 or more for that many literal pixels padded to an even
// length. Rows fill from the bottom. In the first case 04 01 makes the bottom row red, 00 00 goes
// up, and 02 02 02 03 gives two green and two blue pixels.
TEST(BmpRead, RunLengthDataIsBoundedByTheImage) {
  BmpFields rle8;
  rle8.compression = 1;
  BmpFields rle4;
  rle4.bits = 4;
  // Here a colour byte holds two indices that alternate: 04 12 gives 1, 2, 1, 2. A literal run
  // counts pixels and not bytes, so 00 03 31 20 is 3, 1, 2 and an unused half byte.
  rle4.compression = 2;
  struct Case {
    const char* name;
    BmpFields fields;
    std::string data;
    // 1 if the file loads; refused files leave both rows below empty.
    int result;
    std::vector<unsigned> top;     // the top row, 0xRRGGBB
    std::vector<unsigned> bottom;  // the bottom row
  };
  // The default palette's entries 1, 2 and 3; index 0 is black.
  const unsigned R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
  const Case cases[] = {
      {"runs and end of bitmap",
       rle8,
       std::string("\x04\x01\x00\x00\x02\x02\x02\x03\x00\x01", 10),
       1,
       {G, G, B, B},
       {R, R, R, R}},
      // A run past the end of its row is cut there; the next line is untouched by it.
      {"run past the row", rle8, std::string("\x09\x01\x00\x00\x04\x02\x00\x01", 8), 1, {G, G, G, G}, {R, R, R, R}},
      {"absolute run with padding",
       rle8,
       std::string("\x00\x03\x01\x02\x03\x00\x00\x00\x04\x02\x00\x01", 12),
       1,
       {G, G, G, G},
       {R, G, B, 0}},
      // A move past the last row ends the image; what was skipped stays black.
      {"move past the end",
       rle8,
       std::string("\x02\x03\x00\x02\x01\x05\x00\x00\x00\x01", 10),
       1,
       {0, 0, 0, 0},
       {B, B, 0, 0}},
      {"move inside the image",
       rle8,
       std::string("\x00\x02\x02\x01\x01\x02\x00\x01", 8),
       1,
       {0, 0, G, 0},
       {0, 0, 0, 0}},
      {"every row ended without end of bitmap",
       rle8,
       std::string("\x04\x01\x00\x00\x04\x02\x00\x00", 8),
       1,
       {G, G, G, G},
       {R, R, R, R}},
      {"four-bit runs",
       rle4,
       std::string("\x04\x12\x00\x00\x00\x03\x31\x20\x00\x01", 10),
       1,
       {B, R, G, 0},
       {R, G, R, G}},
      // Data that end before the image does mark a cut file.
      {"data end early", rle8, std::string("\x04\x01\x00\x00\x02\x02", 6), 0, {}, {}},
      {"absolute run cut", rle8, std::string("\x00\x04\x01\x02", 4), 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted;
    auto pic = crafted.Load(BmpRead, Bmp(c.fields, c.data));
    ASSERT_EQ(pic != nullptr, c.result == 1);
    // A refused file has no expected pixels, so its empty rows must not be indexed below.
    if (!pic) continue;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Rgb(*pic, x, 0), c.top[x]) << x;
      // Row 1 of the picture is the bottom row, the first one in the data.
      EXPECT_EQ(Rgb(*pic, x, 1), c.bottom[x]) << x;
    }
  }
  // Run-length bitmaps are stored bottom-up only.
  BmpFields top_down = rle8;
  top_down.height = -2;
  Crafted crafted;
  EXPECT_FALSE(crafted.Load(BmpRead, Bmp(top_down, std::string("\x00\x01", 2))));
}

// Each case changes the fields it names and keeps the rest well formed. Where the table of 300
// colours runs over the pixel data, it would end at 14 + 40 + 1200 = 1254, inside a file of 2078
// bytes, and the picture still loads; the table that runs past the file is refused.
TEST(BmpRead, HeadersThatPointOutsideTheFileFail) {
  // At width 3 a row is three pixels and one byte of padding, so the last pixel is byte 4 + 3 = 7.
  // Seven bytes are enough and six are not.
  const std::string rows = std::string("\0\0\0\0\1\2\3\0", 8);
  struct Case {
    const char* name;
    BmpFields fields;
    std::string pixels;
    int result;
  };
  // Starts from fresh defaults at each call, so no change carries over into the next case.
  const auto with = [](auto change) {
    BmpFields f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"well formed", BmpFields{}, rows, 1},
      {"last row without its padding", with([](BmpFields& f) { f.width = 3; }), rows.substr(0, 7), 1},
      {"one byte short", with([](BmpFields& f) { f.width = 3; }), rows.substr(0, 6), 0},
      {"data offset past the end", with([](BmpFields& f) { f.data_offset = 5000; }), rows, 0},
      {"data offset inside the headers", with([](BmpFields& f) { f.data_offset = 30; }), rows, 0},
      {"colour table past the end", with([](BmpFields& f) { f.colours = 0x10000000; }), rows, 0},
      {"more colours than fit before the data", with([](BmpFields& f) { f.colours = 300; }),
       rows + std::string(2000, '\0'), 1},
      {"image size past the end", with([](BmpFields& f) { f.image_bytes = 9000; }), rows, 0},
      {"zero width", with([](BmpFields& f) { f.width = 0; }), rows, 0},
      {"negative width", with([](BmpFields& f) { f.width = -4; }), rows, 0},
      {"zero height", with([](BmpFields& f) { f.height = 0; }), rows, 0},
      {"wider than the engine takes", with([](BmpFields& f) { f.width = 40000; }), rows, 0},
      {"2-bit pixels", with([](BmpFields& f) { f.bits = 2; }), rows, 0},
      {"run length of 8 bits at 4 bits", with([](BmpFields& f) {
         f.bits = 4;
         // This run-length form belongs to 8-bit pixels, so the pair is refused.
         f.compression = 1;
       }),
       rows, 0},
      {"bit fields at 24 bits", with([](BmpFields& f) {
         f.bits = 24;
         f.compression = 3;
         // All three masks are present, so their absence cannot be what makes the file fail.
         f.masks = {1, 2, 4};
       }),
       rows, 0},
      {"embedded JPEG", with([](BmpFields& f) { f.compression = 4; }), rows, 0},
      {"header of 66 bytes", with([](BmpFields& f) { f.header_bytes = 66; }), rows, 0},
      {"OS/2 header of 16 bytes", with([](BmpFields& f) { f.header_bytes = 16; }), rows, 1},
  };
  for (const Case& c : cases) {
    Crafted crafted;
    // The picture is 4 x 2 whatever the header says, so headers with a zero or negative size have
    // one to be read into as well.
    EXPECT_EQ(crafted.Read(BmpRead, Bmp(c.fields, c.pixels), 4, 2), c.result) << c.name;
  }
}

// The file itself is well formed; the refusal comes from the picture, which has plane 0 and no
// colour planes.
TEST(BmpRead, FillsColourPicturesOnly) {
  Crafted crafted;
  WriteFileBytes(crafted.path, Bmp(BmpFields{}, std::string(8, '\1')));
  auto grey = NewPicture(4, 2, PLANE_ALPHA);
  EXPECT_EQ(BmpRead(nullptr, grey->get(), crafted.path.c_str()), 0);
  // The refused read must also leave the plane as NewPicture filled it.
  EXPECT_EQ(grey->at(0, 0, 0), kUntouched);
}

TEST(BmpRead, ImageMagickBitmapsLoad) {
  REQUIRE_TOOL("convert");
  ScratchFolder dir;
  const std::string ppm = dir / "band.ppm";
  // An odd width makes the rows need padding: 37 pixels take 111 bytes at 24 bits, padded to 112,
  // and 37 at 8 bits, padded to 40.
  const PnmImage band = BandImage(37, 23);
  WriteFileBytes(ppm, PnmBytes(band));
  // Options, then the output format: OS/2 core headers, version 3, 4 and 5 headers, 8-bit
  // palettes plain and run-length, and 32 bits with an alpha mask.
  for (const char* options :
       {"BMP2:", "BMP3:", "-define bmp:format=bmp4 BMP:", "BMP:", "-type Palette BMP3:",
        "-type Palette -compress RLE BMP3:", "-alpha on -channel A -evaluate set 40% +channel BMP:"}) {
    SCOPED_TRACE(options);
    const std::string out = dir / "band.bmp";
    // The options end in a format prefix that the quoted file name must follow without a space.
    ASSERT_EQ(RunTool("convert " + Quoted(ppm) + " " + options + Quoted(out)), 0);
    auto pic = LoadAll(BmpRead, out, PLANES_ALL);
    ASSERT_TRUE(pic);
    EXPECT_TRUE(SamePixels(*pic, band));
    if (std::string(options).find("alpha") != std::string::npos) {
      EXPECT_EQ(HeaderOf(BmpRead, out)->planes, 4);
      // 40% of 255 is 102.
      EXPECT_EQ(pic->at(0, 3, 3), 102);
    }
  }
}

// ---- GIF --------------------------------------------------------------------------------

// Codes packed least significant bit first, at the widths the decoder reads them: it adds a
// table entry for every code but the first after a clear, and widens when the table fills.
std::string LzwBits(int code_size, const std::vector<int>& codes) {
  const int clear = 1 << code_size;
  int width = code_size + 1;
  int next = clear + 2;
  bool first = true;
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    // Fewer than 8 bits are pending here and a code adds at most 12, so 32 bits hold them.
    bits |= static_cast<std::uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
    // Reset after the clear code is written: that code itself still goes out at the old width.
    if (code == clear) {
      width = code_size + 1;
      next = clear + 2;
      first = true;
    } else if (code != clear + 1) {
      // The first code after a clear has no code before it to extend, so it adds no entry.
      if (first) {
        first = false;
      } else if (next < 4096) {
        ++next;
        // The width stops at 12 bits, and the table at 4096 entries.
        if (next >= (1 << width) && width < 12) ++width;
      }
    }
  }
  // The last bits go out in a byte filled up with zeros.
  if (count > 0) out.push_back(static_cast<char>(bits & 0xFF));
  return out;
}

// Data blocks of at most 255 bytes and the zero-length block.
std::string Blocks(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    out.push_back(static_cast<char>(n));
    out += data.substr(i, n);
  }
  return out + std::string(1, '\0');
}

// The defaults match each other: four colours need indices 0 to 3, which a code size of 2 covers.
struct GifFields {
  int width = 4;
  int height = 2;
  std::vector<unsigned> global = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB; 2^n entries
  // Left empty, no local table is written and its flag stays clear.
  std::vector<unsigned> local;
  // Written as it stands between the global table and the image, so it must bring its own block
  // lengths and end marks.
  std::string before_image;  // extensions and stray bytes
  bool interlaced = false;
  // Must equal the size given to LzwBits, or the codes are read at other widths than they were
  // packed.
  int code_size = 2;
  std::string version = "89a";
};

// Red comes first here, the reverse of the BMP palette.
std::string Table(const std::vector<unsigned>& colours) {
  ByteWriter b;
  for (unsigned c : colours) b.u8(c >> 16).u8(c >> 8).u8(c);
  return b.bytes;
}

// The header states a table of 2 << n entries, and this finds the smallest n that holds them: 4
// gives 1, 8 gives 2, 256 gives 7. A number that is no power of two would be stated larger than
// Table() writes it.
int TableBits(std::size_t entries) {
  int bits = 0;
  while ((2u << bits) < entries) ++bits;
  return bits;
}

std::string Gif(const GifFields& f, const std::string& data_blocks) {
  ByteWriter b;
  b.text("GIF" + f.version).le16(static_cast<unsigned>(f.width)).le16(static_cast<unsigned>(f.height));
  // 0x80 says that a table follows; with the four default colours the byte is 0x81. Without a
  // table it is 0 and the image part comes sooner.
  b.u8(f.global.empty() ? 0 : 0x80 | TableBits(f.global.size())).u8(0).u8(0).text(Table(f.global));
  b.text(f.before_image);
  // The image starts at the corner and covers the whole screen size of the header.
  b.text(",").le16(0).le16(0).le16(static_cast<unsigned>(f.width)).le16(static_cast<unsigned>(f.height));
  // A local table has the same flag and size bits; 0x40 marks interlaced rows.
  b.u8((f.local.empty() ? 0 : 0x80 | TableBits(f.local.size())) | (f.interlaced ? 0x40 : 0)).text(Table(f.local));
  b.u8(static_cast<unsigned>(f.code_size)).text(data_blocks).text(";");
  return b.bytes;
}

TEST(GifRead, CodeStreamsDecodeAsTheFormatSays) {
  // Indices 0 to 3 of the default table. Index 0 is also what fills the pixels that the codes do
  // not reach.
  const unsigned K = 0x000000, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
  struct Case {
    const char* name;
    std::vector<int> codes;        // clear 4, end 5, table from 6
    std::vector<unsigned> pixels;  // both rows
  };
  const Case cases[] = {
      {"plain colours", {4, 1, 2, 3, 0, 1, 1, 2, 2, 5}, {R, G, B, K, R, R, G, G}},
      // 6 = 1 2, 7 = 2 1; 8 is the code being defined: 6 followed by its first byte.
      {"table entries", {4, 1, 2, 6, 8, 5}, {R, G, R, G, R, G, R, K}},
      {"clear codes inside and repeated", {4, 4, 1, 2, 4, 3, 3, 4, 4, 0, 0, 1, 1, 5}, {R, G, B, B, K, K, R, R}},
      // The end code early: every further pixel is the first colour.
      {"early end", {4, 1, 2, 3, 5}, {R, G, B, K, K, K, K, K}},
      // A first code after a clear that is no plain colour is taken as 0.
      {"table code after a clear", {4, 7, 2, 3, 1, 1, 1, 1, 1, 5}, {K, G, B, R, R, R, R, R}},
      // A code beyond the one being defined: decoded as that one, then extending index 0.
      {"code beyond the table", {4, 1, 7, 2, 2, 2, 2, 5}, {R, R, R, G, G, G, G, K}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted;
    auto pic = crafted.Load(GifRead, Gif(GifFields{}, Blocks(LzwBits(2, c.codes))));
    ASSERT_TRUE(pic);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Rgb(*pic, i % 4, i / 4), c.pixels[i]) << i;
  }
  // Data blocks that run out act as the end code.
  Crafted crafted;
  // Three pixels of eight and no end code; the last pixel must then be the first colour.
  auto pic = crafted.Load(GifRead, Gif(GifFields{}, Blocks(LzwBits(2, {4, 3, 3, 3}))));
  ASSERT_TRUE(pic);
  EXPECT_EQ(Rgb(*pic, 3, 1), K);
}

TEST(GifRead, LongStreamsGrowTheCodesToTwelveBits) {
  // Literal codes only: the table fills, the codes widen to 12 bits and stay there.
  GifFields f;
  // 6000 pixels are more than the 3838 entries between 258 and 4096, so the table fills well
  // before the image ends.
  f.width = 100;
  f.height = 60;
  f.code_size = 8;
  f.global.clear();
  // Grey i for index i, so the plane gives back the index that was decoded.
  for (unsigned i = 0; i < 256; ++i) f.global.push_back(i * 0x010101);
  std::vector<int> codes = {256};
  // The row number shifts the pattern, so a row read in the wrong place would differ.
  for (int i = 0; i < f.width * f.height; ++i) codes.push_back((i * 7 + i / 100) % 256);
  codes.push_back(257);
  Crafted crafted;
  auto pic = crafted.Load(GifRead, Gif(f, Blocks(LzwBits(8, codes))));
  ASSERT_TRUE(pic);
  // codes[0] is the clear code, so pixel i is codes[i + 1].
  for (int i = 0; i < f.width * f.height; ++i)
    ASSERT_EQ(pic->at(PLANE_INDEX_GREEN, i % 100, i / 100), f.global[static_cast<std::size_t>(codes[i + 1])] & 0xFF)
        << i;
}

TEST(GifRead, ColourTablesAndHeaders) {
  // Shared by all cases: clear 8, indices 0 to 7, end 9. The pixels therefore show the table in
  // use, entry by entry.
  const std::string data = Blocks(LzwBits(3, {8, 0, 1, 2, 3, 4, 5, 6, 7, 9}));
  struct Case {
    const char* name;
    GifFields fields;
    int result;
    std::vector<unsigned> pixels;  // eight indices 0 to 7
  };
  const auto with = [](auto change) {
    GifFields f;
    // Set before the change, so that the cases about bad code sizes can replace it.
    f.code_size = 3;
    change(f);
    return f;
  };
  // Small values that differ in blue alone; they stay distinct and none is black, which marks a
  // missing entry.
  const std::vector<unsigned> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const Case cases[] = {
      {"global table", with([&](GifFields& f) { f.global = eight; }), 1, eight},
      // A local table replaces the global one: entries it does not give are black.
      {"short local table",
       with([&](GifFields& f) {
         f.global = eight;
         // Four entries under eight indices: 4 to 7 must not fall back to the global table.
         f.local = {0x10, 0x20, 0x30, 0x40};
       }),
       1,
       {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0}},
      {"no table", with([](GifFields& f) { f.global = {}; }), 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"extensions before the image", with([&](GifFields& f) {
         f.global = eight;
         // A comment block of 9 bytes and an application block of 19. The lengths are given
         // because both hold zero bytes, which would end a plain literal.
         f.before_image = std::string("!\xFE\x05hello\0", 9) + std::string("!\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
       }),
       1, eight},
      {"stray byte before the image", with([&](GifFields& f) {
         f.global = eight;
         f.before_image = "x";
       }),
       1, eight},
      {"odd version", with([&](GifFields& f) {
         f.global = eight;
         f.version = "89b";
       }),
       1, eight},
      // Plain colours index a table of 256 entries: code sizes above 8 fail.
      {"code size 9", with([](GifFields& f) { f.code_size = 9; }), 0, {}},
      {"code size 1", with([](GifFields& f) { f.code_size = 1; }), 0, {}},
      {"zero width", with([](GifFields& f) { f.width = 0; }), 0, {}},
      {"trailer before the image", with([](GifFields& f) { f.before_image = ";"; }), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted;
    auto pic = crafted.Load(GifRead, Gif(c.fields, data));
    ASSERT_EQ(pic != nullptr, c.result == 1);
    // The loop is skipped for refused files, whose pixel list is empty.
    for (int i = 0; pic && i < 8; ++i) EXPECT_EQ(Rgb(*pic, i % 4, i / 4), c.pixels[i]) << i;
  }
}

// The passes store display rows 0 and 8, then 4, then 2 and 6, then the odd ones. File row 1 is
// thus display row 8, and display row 1 comes from file row 5.
TEST(GifRead, InterlacedRowsComeInDisplayOrder) {
  // Ten rows, row r of the file holding colour r: display rows take file rows 0, 5, 3, 6, 2,
  // 7, 4, 8, 1, 9.
  GifFields f;
  f.width = 2;
  f.height = 10;
  f.code_size = 4;
  f.global.clear();
  // Colour i is blue i, so the blue plane names the file row that was put there.
  for (unsigned i = 0; i < 16; ++i) f.global.push_back(i);
  f.interlaced = true;
  std::vector<int> codes = {16};
  // Two pixels a row, both of the row's own number.
  for (int r = 0; r < 10; ++r) codes.insert(codes.end(), {r, r});
  codes.push_back(17);
  Crafted crafted;
  auto pic = crafted.Load(GifRead, Gif(f, Blocks(LzwBits(4, codes))));
  ASSERT_TRUE(pic);
  const int order[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(pic->at(PLANE_INDEX_BLUE, 1, y), order[y]) << y;
}

TEST(GifRead, ToolsAgreeOnInterlacedAndPlainFiles) {
  REQUIRE_TOOL("ppmtogif");
  REQUIRE_TOOL("giftopnm");
  ScratchFolder dir;
  const std::string ppm = dir / "noise.ppm";
  // Up to 256 colours of noise: long codes, a full table and clear codes.
  PnmImage noise = PhotoImage(151, 97);
  // Keeping the top three bits of each sample cuts down the number of distinct colours.
  for (std::uint8_t& v : noise.samples) v &= 0xE0;
  WriteFileBytes(ppm, PnmBytes(noise));
  for (const char* options : {"", "-interlace", "-sort"}) {
    SCOPED_TRACE(options);
    std::string gif;
    ASSERT_EQ(RunTool("ppmtogif " + std::string(options) + " " + Quoted(ppm), &gif), 0);
    WriteFileBytes(dir / "noise.gif", gif);
    auto pic = LoadAll(GifRead, dir / "noise.gif");
    // The reference is decoded from the same GIF, so whatever the encoder did to the colours
    // counts for both sides.
    const auto want = ToolReference("giftopnm " + Quoted(dir / "noise.gif"));
    // Both must exist before the comparison dereferences them.
    ASSERT_TRUE(pic && want);
    EXPECT_TRUE(SamePixels(*pic, *want));
  }
}

// Interlaced rows do not arrive in display order, so an image of 32000 x 32000, over a thousand
// million pixels, would have to be held whole. The plain file of the same size succeeds, which
// shows that the refusal is not about the width or height.
TEST(GifRead, WholeImageBuffersKeepToTheBudget) {
  GifFields f;
  f.width = 32000;
  f.height = 32000;
  f.interlaced = true;
  Crafted crafted;
  EXPECT_EQ(crafted.Read(GifRead, Gif(f, Blocks(LzwBits(2, {4, 1, 5}))), 16, 16), 0);
  // A non-interlaced image of that size needs no buffer and reads as far as asked.
  f.interlaced = false;
  EXPECT_EQ(crafted.Read(GifRead, Gif(f, Blocks(LzwBits(2, {4, 1, 5}))), 16, 16), 1);
}

// ---- PPM --------------------------------------------------------------------------------

TEST(PpmRead, SamplesScaleThroughTheMaximum) {
  struct Case {
    const char* name;
    // Raw files are built with an explicit length where they hold zero bytes.
    std::string file;
    int result;
    std::vector<int> values;  // plane 0 (grey) or red of the first pixels
  };
  const Case cases[] = {
      {"raw, maximum 15", std::string("P5 4 1 15\n\x0F\x08\x00\x01", 14), 1, {255, 136, 0, 17}},
      // Samples above the maximum count as the maximum.
      {"raw, above the maximum", std::string("P5 3 1 15\n\x10\xC8\xFF", 13), 1, {255, 255, 255}},
      {"plain, above the maximum", "P2 3 1 15\n16 200 7\n", 1, {255, 255, 119}},
      // Two bytes a sample, the most significant first, as Netpbm writes them.
      {"raw, 16 bits", std::string("P5 3 1 65535\n\x12\x34\xFF\xFF\x00\xFF", 19), 1, {18, 255, 1}},
      {"plain, 16 bits", "P2 3 1 65535\n4660 65535 255\n", 1, {18, 255, 1}},
      {"raw, 255 as it is", std::string("P5 3 1 255\n\x01\x80\xFE", 14), 1, {1, 128, 254}},
      {"comments between and inside numbers", "P2\n# size\n3# width\n1 #height\n255\n1 2 3", 1, {1, 2, 3}},
      {"text after the last sample", "P2 2 1 255 4 5 x", 1, {4, 5}},
      {"plain bitmap", "P1 2 1 0 1\n", 0, {}},
      {"raw bitmap", std::string("P4 8 1\n\xAA", 8), 0, {}},
      {"PAM", "P7\nWIDTH 1\n", 0, {}},
      {"negative size", "P2 -1 1 255 0\n", 0, {}},
      {"zero maximum", "P2 1 1 0 0\n", 0, {}},
      {"maximum above 16 bits", "P2 1 1 65536 0\n", 0, {}},
      {"wider than the engine takes", "P5 40000 1 255\n", 0, {}},
      {"huge numbers", "P2 99999999999999999999 1 255\n", 0, {}},
      {"row cut short", std::string("P5 3 1 255\n\x01\x02", 13), 0, {}},
      {"plain row cut short", "P2 3 1 255\n1 2", 0, {}},
      {"letter in a plain row", "P2 3 1 255\n1 2 z", 0, {}},
      {"header ending in a number", "P5 3 1 255", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted;
    // The picture has plane 0 alone, which a grey file fills.
    auto pic = crafted.Load(PpmRead, c.file, PLANE_ALPHA);
    ASSERT_EQ(pic != nullptr, c.result == 1);
    for (std::size_t i = 0; pic && i < c.values.size(); ++i) EXPECT_EQ(pic->at(0, int(i), 0), c.values[i]) << i;
  }
}

TEST(PpmRead, ColourAndGreyFiles) {
  Crafted crafted;
  // Eleven bytes of header and two pixels of three bytes.
  const std::string ppm = std::string("P6 2 1 255\n\x01\x02\x03\x04\x05\x06", 17);
  auto colour = crafted.Load(PpmRead, ppm);
  ASSERT_TRUE(colour);
  // The second pixel is checked, so a reader that lost its place after the first would show.
  EXPECT_EQ(Rgb(*colour, 1, 0), 0x040506u);
  // Colour files leave plane 0 alone, although the picture has it.
  EXPECT_EQ(colour->at(0, 0, 0), kUntouched);
  EXPECT_FALSE(crafted.Load(PpmRead, ppm, PLANE_ALPHA)) << "a colour file does not fill a grey picture";
  auto plain = crafted.Load(PpmRead, "P3 2 1 255 1 2 3 4 5 6\n");
  ASSERT_TRUE(plain);
  EXPECT_EQ(Rgb(*plain, 1, 0), 0x040506u);
  auto grey = crafted.Load(PpmRead, std::string("P5 2 1 255\n\x07\x09", 13), PLANES_COLOUR);
  ASSERT_TRUE(grey);
  // A grey sample is repeated in all three colour planes.
  EXPECT_EQ(Rgb(*grey, 1, 0), 0x090909u);
}

TEST(PpmRead, SixteenBitFilesOfNetpbmEqualTheirSource) {
  REQUIRE_TOOL("pamdepth");
  ScratchFolder dir;
  const std::string ppm = dir / "band.ppm";
  WriteFileBytes(ppm, PnmBytes(BandImage(37, 23)));
  // A maximum of 1000 takes two bytes a sample whose halves differ.
  std::string wide;
  // 1000 steps are finer than 255, so scaling there and back loses nothing: 128 becomes 502, and
  // 502 * 255 / 1000 is 128.01.
  ASSERT_EQ(RunTool("pamdepth 1000 " + Quoted(ppm), &wide), 0);
  WriteFileBytes(dir / "wide.ppm", wide);
  auto pic = LoadAll(PpmRead, dir / "wide.ppm");
  ASSERT_TRUE(pic);
  // The comparison is with the image before pamdepth, so both the byte order and the rounding must
  // be right.
  EXPECT_TRUE(SamePixels(*pic, BandImage(37, 23)));
}

// ---- Targa ------------------------------------------------------------------------------

struct TgaFields {
  // 1 mapped, 2 true colour, 3 grey; 8 more for the run-length form of each.
  unsigned type = 2;
  unsigned bits = 24;
  // 0x20 stores the top row first and 0x10 runs each row from right to left; 0 means bottom-up,
  // left to right.
  unsigned descriptor = 0;
  unsigned width = 3;
  unsigned height = 2;
  unsigned map_type = 0;
  // The index that the first map entry stands for.
  unsigned map_first = 0;
  std::vector<unsigned> map;  // 0xRRGGBB
  // Changes the header alone: Tga() writes three bytes an entry whatever is stated here.
  unsigned map_bits = 24;
  // Its length goes into one byte, so 255 characters are the most.
  std::string id;
};

// An 18-byte header, then the ID, the map and the pixels. Nothing checks that they fit together,
// so a test can state a type, depth or map that the bytes do not bear out.
std::string Tga(const TgaFields& f, const std::string& pixels) {
  ByteWriter b;
  b.u8(static_cast<unsigned>(f.id.size())).u8(f.map_type).u8(f.type).le16(f.map_first);
  // An empty map is written with zero entries of zero bits, even when map_type claims that there
  // is one.
  b.le16(static_cast<unsigned>(f.map.size())).u8(f.map.empty() ? 0 : f.map_bits);
  b.le16(0).le16(0).le16(f.width).le16(f.height).u8(f.bits).u8(f.descriptor).text(f.id);
  for (unsigned c : f.map) b.u8(c).u8(c >> 8).u8(c >> 16);
  return b.bytes + pixels;
}

// A 3 x 2 image in BGR bytes: the top row 1 2 3, the bottom row 4 5 6 (as blue values).
std::string TgaRows(bool bottom_up, bool right_to_left) {
  std::string rows[2] = {"", ""};
  for (int y = 0; y < 2; ++y) {
    for (int i = 0; i < 3; ++i) {
      // i is the place in the file and x the column in the picture: stored from the right, place 0
      // is column 2.
      const int x = right_to_left ? 2 - i : i;
      // The braces make a string of three characters: the blue value, then zero green and red.
      // Column 2 of the bottom row gives 1 + 2 + 3 = 6.
      rows[y] += std::string{static_cast<char>(1 + x + 3 * y), 0, 0};
    }
  }
  return bottom_up ? rows[1] + rows[0] : rows[0] + rows[1];
}

TEST(TgaRead, EveryOrientationGivesTheSamePicture) {
  for (int descriptor : {0x00, 0x10, 0x20, 0x30}) {
    SCOPED_TRACE(descriptor);
    TgaFields f;
    f.descriptor = static_cast<unsigned>(descriptor);
    Crafted crafted;
    // The rows are stored as the descriptor says, so all four files must come out as 1 to 6.
    auto pic = crafted.Load(TgaRead, Tga(f, TgaRows(!(descriptor & 0x20), descriptor & 0x10)));
    ASSERT_TRUE(pic);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pic->at(PLANE_INDEX_BLUE, i % 3, i / 3), i + 1) << i;
  }
}

TEST(TgaRead, PixelKindsAndRunLengthPackets) {
  struct Case {
    const char* name;
    TgaFields fields;
    std::string pixels;
    int result;
    std::vector<unsigned> colours;  // the six pixels, top row first
  };
  const auto with = [](auto change) {
    TgaFields f;
    // Top-down, so the pixel bytes below stand in reading order. Set before the change, so that a
    // case can replace it.
    f.descriptor = 0x20;
    change(f);
    return f;
  };
  const Case cases[] = {
      // 5-bit values scale with rounding: 31 to 255, 1 to 8.
      {"16 bits",
       with([](TgaFields& f) { f.bits = 16; }),
       std::string("\x00\x7C\xE0\x03\x1F\x00\x21\x04\xFF\x7F\x00\x80", 12),
       1,
       {0xFF0000, 0x00FF00, 0x0000FF, 0x080808, 0xFFFFFF, 0x000000}},
      {"15 bits",
       with([](TgaFields& f) { f.bits = 15; }),
       std::string("\x00\x7C\xE0\x03\x1F\x00\x21\x04\xFF\x7F\x00\x80", 12),
       1,
       {0xFF0000, 0x00FF00, 0x0000FF, 0x080808, 0xFFFFFF, 0x000000}},
      // The fourth byte is not read.
      {"32 bits",
       with([](TgaFields& f) { f.bits = 32; }),
       std::string("\x03\x02\x01\x11\x06\x05\x04\x22\x09\x08\x07\x33\x0C\x0B\x0A\x44\x0F\x0E\x0D\x55\x12\x11\x10\x66",
                   24),
       1,
       {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}},
      {"grey",
       with([](TgaFields& f) {
         f.type = 3;
         f.bits = 8;
       }),
       "\x01\x02\x03\x04\x05\x06",
       1,
       {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606}},
      {"colour map",
       with([](TgaFields& f) {
         f.type = 1;
         f.bits = 8;
         f.map_type = 1;
         // Indices 0, 1 and 2; the second row uses them backwards.
         f.map = {0xAA0000, 0x00BB00, 0x0000CC};
       }),
       std::string("\x00\x01\x02\x02\x01\x00", 6),
       1,
       {0xAA0000, 0x00BB00, 0x0000CC, 0x0000CC, 0x00BB00, 0xAA0000}},
      // An index past the map: black.
      {"index past the map",
       with([](TgaFields& f) {
         f.type = 1;
         f.bits = 8;
         f.map_type = 1;
         f.map = {0xAA0000};
       }),
       std::string("\x00\x07\x00\x00\x00\x00", 6),
       1,
       {0xAA0000, 0, 0xAA0000, 0xAA0000, 0xAA0000, 0xAA0000}},
      {"an ID field",
       with([](TgaFields& f) {
         f.type = 3;
         f.bits = 8;
         // Seven bytes between header and pixels. If they were not skipped, the first pixels would
         // be the letters' codes.
         f.id = "picture";
       }),
       "\x01\x02\x03\x04\x05\x06",
       1,
       {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606}},
      // Packets run on from one row into the next.
      {"runs across rows",
       with([](TgaFields& f) {
         // The packet 0x83 repeats the next byte 4 times, which passes the end of a 3-pixel row;
         // 0x01 is followed by 2 literal pixels.
         f.type = 11;
         f.bits = 8;
       }),
       std::string("\x83\x07\x01\x08\x09", 5),
       1,
       {0x070707, 0x070707, 0x070707, 0x070707, 0x080808, 0x090909}},
      {"run-length colour",
       with([](TgaFields& f) { f.type = 10; }),
       std::string("\x85\x01\x02\x03", 4),
       1,
       {0x030201, 0x030201, 0x030201, 0x030201, 0x030201, 0x030201}},
      {"run-length mapped",
       with([](TgaFields& f) {
         f.type = 9;
         f.bits = 8;
         f.map_type = 1;
         // One entry, and 0x85 repeats index 0 for all six pixels.
         f.map = {0x123456};
       }),
       std::string("\x85\x00", 2),
       1,
       {0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456}},
      {"packets cut short", with([](TgaFields& f) { f.type = 10; }), std::string("\x83\x01\x02\x03", 4), 0, {}},
      {"pixels cut short",
       with([](TgaFields& f) {
         f.type = 3;
         // Five bytes for six pixels of one byte.
         f.bits = 8;
       }),
       "\x01\x02\x03\x04\x05",
       0,
       {}},
      {"map of 300 entries",
       with([](TgaFields& f) {
         f.type = 1;
         f.bits = 8;
         f.map_type = 1;
         // More entries than an 8-bit index can name.
         f.map.assign(300, 0);
       }),
       std::string(6, '\0'),
       0,
       {}},
      {"map starting at 5",
       with([](TgaFields& f) {
         f.type = 1;
         f.bits = 8;
         f.map_type = 1;
         f.map = {1};
         // Maps are taken from index 0 alone.
         f.map_first = 5;
       }),
       std::string(6, '\0'),
       0,
       {}},
      {"map of 16-bit entries",
       with([](TgaFields& f) {
         f.type = 1;
         f.bits = 8;
         f.map_type = 1;
         f.map = {1};
         f.map_bits = 16;
       }),
       std::string(6, '\0'),
       0,
       {}},
      {"mapped without a map",
       with([](TgaFields& f) {
         f.type = 1;
         f.bits = 8;
         // The header claims a map, but f.map stays empty, so its length is 0.
         f.map_type = 1;
       }),
       std::string(6, '\0'),
       0,
       {}},
      {"grey of 16 bits",
       with([](TgaFields& f) {
         f.type = 3;
         // Grey is accepted at 8 bits; there are enough bytes for 16, so the depth decides.
         f.bits = 16;
       }),
       std::string(12, '\0'),
       0,
       {}},
      {"true colour of 8 bits", with([](TgaFields& f) { f.bits = 8; }), std::string(6, '\0'), 0, {}},
      {"pixels of 12 bits", with([](TgaFields& f) { f.bits = 12; }), std::string(12, '\0'), 0, {}},
      {"interleaved rows", with([](TgaFields& f) { f.descriptor = 0x60; }), std::string(18, '\0'), 0, {}},
      {"zero height", with([](TgaFields& f) { f.height = 0; }), "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted;
    auto pic = crafted.Load(TgaRead, Tga(c.fields, c.pixels));
    ASSERT_EQ(pic != nullptr, c.result == 1);
    // Refused cases give no colours, and the null picture keeps the loop from indexing them.
    for (int i = 0; pic && i < 6; ++i) EXPECT_EQ(Rgb(*pic, i % 3, i / 3), c.colours[i]) << i;
  }
}

TEST(TgaRead, SignatureTakesTypesOneToThreeAndTheirRunLengthForms) {
  for (unsigned type = 0; type < 16; ++type) {
    TgaFields f;
    f.type = type;
    // A depth that suits the type, so that the type alone decides whether the header is accepted.
    f.bits = type == 2 || type == 10 ? 24 : 8;
    // Mapped files without a map are refused, which would hide the answer about the type.
    if (type == 1 || type == 9) {
      f.map_type = 1;
      f.map = {0x010203};
    }
    Crafted crafted;
    WriteFileBytes(crafted.path, Tga(f, std::string(64, '\x81')));
    // Clearing bit 8 folds 9, 10 and 11 onto 1, 2 and 3. Type 8 becomes 0 and type 12 becomes 4,
    // both outside the range.
    const bool known = (type & ~8u) >= 1 && (type & ~8u) <= 3;
    EXPECT_EQ(HeaderOf(TgaRead, crafted.path).has_value(), known) << type;
  }
}

// At three bytes a pixel the full image would take 3,072,000,000 bytes. The second file has the
// same width but is top-down with a single row, which can be read as it comes.
TEST(TgaRead, WholeImageBuffersKeepToTheBudget) {
  TgaFields f;
  f.width = 32000;
  f.height = 32000;
  Crafted crafted;
  // Bottom-up: the whole image would be read first.
  EXPECT_EQ(crafted.Read(TgaRead, Tga(f, std::string(300, '\0')), 16, 16), 0);
  f.descriptor = 0x20;
  f.height = 1;
  // 96000 bytes are exactly one row of 32000 pixels.
  EXPECT_EQ(crafted.Read(TgaRead, Tga(f, std::string(96000, '\0')), 16, 16), 1);
}

}  // namespace
