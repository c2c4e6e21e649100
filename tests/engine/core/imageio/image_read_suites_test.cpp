// The still readers against the public conformance suites (ORV_TESTDATA): every file a suite
// calls valid loads to the suite's or an independent decoder's pixels, unless this reader
// leaves its kind out by design; every damaged file, and every valid one cut short, fails.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/core/imageio/image_read_fixture.h"

namespace {

// Every cut copy of a file fails to load into a picture of the file's size.
void ExpectCutsFail(ImageReader reader, const std::string& path, const ScratchFolder& dir, std::size_t end = 0) {
  // The size comes from the whole file, because a cut copy may have lost its header. ASSERT_TRUE
  // leaves only this helper when it fails, so a caller's loop still goes on to its next file.
  const auto header = HeaderOf(reader, path);
  ASSERT_TRUE(header) << path;
  // With an end of 1100 bytes the copies hold 100, 200 and so on up to 1000, so the longest still
  // lacks the last eleventh. A caller must pass an end that leaves out trailing bytes the reader
  // does not need, or the longest cuts could load and fail the test.
  for (const std::string& cut : CutCopies(path, dir, end)) {
    auto pic =
        NewPicture(static_cast<std::int32_t>(header->width), static_cast<std::int32_t>(header->height), PLANES_ALL);
    // The null header asks for pixels alone, and 0 is the readers' failure result. A cut that
    // still gives some rows must also return 0.
    EXPECT_EQ(reader(nullptr, pic->get(), cut.c_str()), 0) << cut;
  }
}

// ---- PNG --------------------------------------------------------------------------------

// The suite's decoded pixels: a flat list of red, green, blue, alpha numbers.
std::vector<int> JsonNumbers(const std::string& path) {
  // Each run of digits becomes one number and any other character ends it, so brackets, commas and
  // spaces need no parsing. Signs and decimal points are separators too, which limits this to
  // lists of non-negative whole numbers.
  const std::string text = ReadFileBytes(path);
  std::vector<int> numbers;
  // Minus one means that no number is open, which keeps a real 0 apart from the gap between
  // numbers. In "[12,0]" the value goes 1, 12, is stored at the comma, then becomes 0 and is
  // stored at the bracket.
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      // A number is stored only when a character follows it, which the closing bracket of the list
      // provides for the last one.
      numbers.push_back(value);
      value = -1;
    }
  }
  return numbers;
}

// Each file is read three ways: into colour planes, into all planes and into a grey picture. The
// first is checked against the suite's numbers, and the grey result is then checked against the
// first.
TEST(PngSuite, ValidFilesLoadToTheSuitePixels) {
  // The macro declares the folder variable and returns from the test as skipped when the suite is
  // absent, so it has to stand directly in the test body, before the first use of the variable.
  REQUIRE_SUITE(dir, "png/pngsuite");
  int checked = 0;
  for (const std::string& path : FilesIn(dir + "/png", {".png"})) {
    const std::string name = BaseName(path).substr(0, BaseName(path).size() - 4);
    // Names that begin with x are the damaged files, which DamagedFilesFail covers.
    if (name[0] == 'x') continue;
    SCOPED_TRACE(name);
    const std::string bytes = ReadFileBytes(path);
    // Depth and colour type are taken from the raw bytes, independent of the reader under test.
    // The PNG signature takes 8 bytes, the chunk length and type 8 more, and width and height
    // another 8, which puts the depth at byte 24 and the colour type at 25.
    const int depth = static_cast<unsigned char>(bytes[24]);
    const int colour_type = static_cast<unsigned char>(bytes[25]);
    const auto header = HeaderOf(PngRead, path);
    ASSERT_TRUE(header);
    // Grey and palette files report three planes as well, and so do files with alpha.
    EXPECT_EQ(header->planes, 3);
    const std::vector<int> json = JsonNumbers(dir + "/json/" + name + ".json");
    // There must be four numbers per pixel before the loop below indexes json[i + c]; a missing or
    // short list stops the test here.
    ASSERT_EQ(json.size(), std::size_t{header->width} * header->height * 4);
    PnmImage want;
    want.width = static_cast<int>(header->width);
    want.height = static_cast<int>(header->height);
    want.channels = 3;
    // The step of four passes over each alpha value. At depth 16 only the high byte is kept, so
    // 0x12FF becomes 0x12 and is not rounded up to 0x13; at other depths the number is used as it
    // is.
    for (std::size_t i = 0; i < json.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        want.samples.push_back(static_cast<std::uint8_t>(depth == 16 ? json[i + c] >> 8 : json[i + c]));

    auto colour = LoadAll(PngRead, path, PLANES_COLOUR, PICTURE_COLOUR);
    ASSERT_TRUE(colour);
    EXPECT_TRUE(SamePixels(*colour, want));
    // Alpha is not kept: a plane the picture has stays as it was.
    auto with_alpha = LoadAll(PngRead, path, PLANES_ALL);
    ASSERT_TRUE(with_alpha);
    EXPECT_EQ(with_alpha->at(PLANE_INDEX_ALPHA, 0, 0), kUntouched);

    // With the alpha plane alone NewPicture makes a grey picture, whose grey samples live in that
    // plane.
    auto grey = NewPicture(want.width, want.height, PLANE_ALPHA);
    const int loaded = PngRead(nullptr, grey->get(), path.c_str());
    // Bit 2 of the colour type marks colour, and palette files (type 3) have it too. Types 0 and 4
    // are grey and must load.
    if (colour_type & 2) {
      EXPECT_EQ(loaded, 0) << "a colour file does not fill a grey picture";
    } else {
      ASSERT_EQ(loaded, 1);
      // A grey file puts the same value in red, green and blue, so the red plane already checked
      // above serves as the reference for the grey one.
      EXPECT_TRUE(PlaneImage(*grey, PLANE_INDEX_ALPHA).samples == PlaneImage(*colour, PLANE_INDEX_RED).samples);
    }
    ++checked;
  }
  // An empty or renamed folder would leave the loop without a file, and the test would otherwise
  // pass.
  EXPECT_GT(checked, 0);
}

TEST(PngSuite, DamagedFilesFail) {
  REQUIRE_SUITE(dir, "png/pngsuite");
  for (const std::string& path : FilesIn(dir + "/png", {".png"})) {
    if (BaseName(path)[0] != 'x') continue;
    auto pic = NewPicture(64, 64, PLANES_ALL);
    // The reader is called directly rather than through LoadAll, so the result does not depend on
    // whether the damage already shows in the header.
    EXPECT_EQ(PngRead(nullptr, pic->get(), path.c_str()), 0) << path;
  }
}

TEST(PngSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "png/pngsuite");
  ScratchFolder scratch;
  for (const std::string& path : FilesIn(dir + "/png", {".png"})) {
    // The damaged files are passed over because ExpectCutsFail first asserts that the uncut header
    // reads.
    if (BaseName(path)[0] != 'x') ExpectCutsFail(PngRead, path, scratch);
  }
}

// ---- JPEG -------------------------------------------------------------------------------

TEST(JpegSuite, FilesDecodeLikeDjpegWithTheFastTransform) {
  // The expected pixels come from running djpeg on the same file, so both the suite and the
  // program are needed.
  REQUIRE_SUITE(dir, "jpeg/libjpeg-turbo");
  REQUIRE_TOOL("djpeg");
  std::vector<std::string> files = FilesIn(dir + "/testimages", {".jpg"});
  for (const auto& sub : {"/ijg-v6b", "/refs-2013"})
    for (const auto& f : FilesIn(dir + sub, {".jpg"})) files.push_back(f);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    // The fast transform has to be named: djpeg's default is another one, whose samples can differ
    // slightly from those of the reader.
    const auto want = ToolReference("djpeg -dct fast -pnm " + Quoted(path));
    auto pic = LoadAll(JpegRead, path);
    // djpeg and this reader share the library: a file one refuses (12-bit samples) the other
    // refuses too.
    ASSERT_EQ(pic != nullptr, want.has_value());
    // Past the assertion above, a missing reference means that both refused the file. This must
    // come before the reference and the picture are dereferenced.
    if (!want) continue;
    // The PNM output has one channel for a grey file and three for a colour one, and the header
    // must report the same count.
    EXPECT_EQ(HeaderOf(JpegRead, path)->planes, want->channels);
    EXPECT_TRUE(SamePixels(*pic, *want));
    // A grey JPEG is checked twice: SamePixels has compared each colour plane with the single
    // channel, and here the file must also fill a grey picture.
    if (want->channels == 1) {
      auto grey = LoadAll(JpegRead, path, PLANE_ALPHA);
      ASSERT_TRUE(grey);
      EXPECT_TRUE(PlaneImage(*grey, PLANE_INDEX_ALPHA).samples == want->samples);
    }
  }
}

TEST(JpegSuite, TheIjgReferenceMatchesTheExactTransform) {
  REQUIRE_SUITE(dir, "jpeg/libjpeg-turbo");
  REQUIRE_TOOL("djpeg");
  // The suite's own reference pins djpeg's exact transform, so the fast one of our reads is
  // compared with a djpeg that is itself checked.
  const auto exact = ToolReference("djpeg -dct int -pnm " + Quoted(dir + "/ijg-v6b/testorig.jpg"));
  const auto reference = ParsePnm(ReadFileBytes(dir + "/ijg-v6b/testimg.ppm"));
  // Both optionals are dereferenced next, so a failed tool run or an unreadable reference has to
  // end the test here.
  ASSERT_TRUE(exact && reference);
  EXPECT_TRUE(exact->samples == reference->samples);
}

TEST(JpegSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "jpeg/libjpeg-turbo");
  ScratchFolder scratch;
  for (const auto& sub : {"/testimages", "/ijg-v6b", "/refs-2013"}) {
    for (const std::string& path : FilesIn(dir + sub, {".jpg"})) {
      // A file whose header is refused, such as one with an unsupported sample depth, has no size
      // to make a picture from and would trip the assertion in ExpectCutsFail.
      if (HeaderOf(JpegRead, path)) ExpectCutsFail(JpegRead, path, scratch);
    }
  }
}

// ---- TIFF -------------------------------------------------------------------------------

TEST(TiffSuite, ReadableKindsLoadLikeLibtiffAndTheRestFail) {
  // The set below divides the folder in two. A file in it must agree with libtiff on both success
  // and pixels, and a file outside it must fail to load, so a newly supported kind has to be added
  // to the set.
  REQUIRE_SUITE(dir, "tiff/libtiff");
  // What the reader takes: 8-bit grey, bilevel, 8-bit palette, 8- and 16-bit RGB.
  const std::set<std::string> readable = {"32bpp-None-jpeg.tiff",
                                          "32bpp-None.tiff",
                                          "custom_dir_EXIF_GPS.tiff",
                                          "deflate-last-strip-extra-data.tiff",
                                          "lzw-single-strip.tiff",
                                          "minisblack-1c-8b.tiff",
                                          "miniswhite-1c-1b.tiff",
                                          "palette-1c-8b.tiff",
                                          "quad-lzw-compat.tiff",
                                          "rgb-3c-8b.tiff",
                                          "rgb-3c-16b.tiff",
                                          "testfax3_bug54_1dnoEOL.tif",
                                          "testfax3_bug_513.tiff",
                                          "testfax4.tiff",
                                          "tiff_with_subifd_chain.tif",
                                          "test_two_ifds.tif",
                                          "test_ifd_loop_to_self.tif",
                                          "test_ifd_loop_to_first.tif",
                                          "test_ifd_loop_subifd.tif",
                                          "webp_lossless_rgba_alpha_fully_opaque.tif"};
  for (const std::string& path : FilesIn(dir + "/images", {".tif", ".tiff"})) {
    const std::string name = BaseName(path);
    SCOPED_TRACE(name);
    // The header must read even for kinds whose pixels are refused. This also shows that the null
    // picture below comes from the pixel read and not from the header.
    ASSERT_TRUE(HeaderOf(TiffRead, path)) << "every header reads";
    auto pic = LoadAll(TiffRead, path, PLANES_ALL);
    if (!readable.count(name)) {
      EXPECT_FALSE(pic) << "a kind the reader leaves out";
      continue;
    }
    // Where the library itself cannot decode a file (codecs and fixes it lacks), neither can
    // the reader.
    const auto want = DecodeTiffReference(path);
    // The comparison works both ways: it fails if the reader refuses what libtiff decodes and also
    // if it accepts what libtiff refuses.
    ASSERT_EQ(pic != nullptr, want.has_value());
    // libtiff's RGBA interface rounds 16-bit samples; the PNM twin holds the high bytes.
    if (want && name != "rgb-3c-16b.tiff") {
      // The fourth channel is compared only when the reader itself reports four planes. For other
      // files libtiff makes up an opaque alpha that has no counterpart in the picture.
      EXPECT_TRUE(SamePixels(*pic, *want, HeaderOf(TiffRead, path)->planes == 4));
    }
  }
}

// These references do not pass through libtiff, so they also cover the 16-bit file that the test
// above leaves out of its pixel comparison.
TEST(TiffSuite, PnmTwinsHoldTheSamePixels) {
  REQUIRE_SUITE(dir, "tiff/libtiff");
  const std::map<std::string, std::string> twins = {{"rgb-3c-8b.tiff", "rgb-3c-8b.ppm"},
                                                    {"rgb-3c-16b.tiff", "rgb-3c-16b.ppm"},
                                                    {"minisblack-1c-8b.tiff", "minisblack-1c-8b.pgm"}};
  for (const auto& [tiff, pnm] : twins) {
    SCOPED_TRACE(tiff);
    auto pic = LoadAll(TiffRead, dir + "/images/" + tiff);
    const auto want = ParsePnm(ReadFileBytes(dir + "/images/" + pnm));
    ASSERT_TRUE(pic && want);
    EXPECT_TRUE(SamePixels(*pic, *want));
  }
  // The bilevel file (white is zero) against its PBM twin (one is black).
  auto bilevel = LoadAll(TiffRead, dir + "/images/miniswhite-1c-1b.tiff", PLANE_ALPHA);
  // The loop below indexes the alpha plane for 157 by 151 pixels, the size written into this test.
  ASSERT_TRUE(bilevel);
  const std::string pbm = ReadFileBytes(dir + "/images/miniswhite-1c-1b.pbm");
  // The data start is found by counting back from the end, which avoids parsing the PBM header. A
  // row of 157 bits is padded to (157 + 7) / 8 = 20 bytes, so the data are the last 20 * 151 =
  // 3020 bytes.
  const std::size_t data = pbm.size() - std::size_t{(157 + 7) / 8} * 151;
  for (int y = 0; y < 151; ++y) {
    for (int x = 0; x < 157; ++x) {
      // The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1 of the row,
      // shifted right by 7 - 2 = 5. The shift binds tighter than the mask, so the final & 1 picks
      // the single bit.
      const bool black = static_cast<unsigned char>(pbm[data + y * 20 + x / 8]) >> (7 - x % 8) & 1;
      ASSERT_EQ(bilevel->at(PLANE_INDEX_ALPHA, x, y), black ? 0 : 255) << x << "," << y;
    }
  }
}

// Both the recoded file and its original go through the same reader, so this shows that the two
// encodings agree, while the tests above check the values themselves.
TEST(TiffSuite, RecodedReferencesHoldTheSamePixels) {
  REQUIRE_SUITE(dir, "tiff/libtiff");
  for (const std::string& ref : FilesIn(dir + "/refs", {".tiff"})) {
    // A reference has the name of its original behind a two-character prefix, which substr(2)
    // drops.
    const std::string original = dir + "/images/" + BaseName(ref).substr(2);
    SCOPED_TRACE(original);
    auto want = LoadAll(TiffRead, ref, PLANE_ALPHA);
    ASSERT_TRUE(want);
    auto got = LoadAll(TiffRead, original, PLANE_ALPHA);
    // The library's own result decides which outcome is expected: where it fails, the reader must
    // fail as well, and there is nothing to compare.
    if (!DecodeTiffReference(original)) {
      EXPECT_FALSE(got) << "the library cannot decode it either";
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->plane(PLANE_INDEX_ALPHA) && PlaneImage(*got, 0).samples == PlaneImage(*want, 0).samples);
  }
}

TEST(TiffSuite, FourthSampleFillsAnAlphaOnlyPicture) {
  REQUIRE_SUITE(dir, "tiff/libtiff");
  const std::string path = dir + "/images/32bpp-None.tiff";
  const auto want = DecodeTiffReference(path);
  // The kind is given because PLANE_ALPHA alone would make a grey picture. As a picture of planes,
  // it takes the file's fourth sample in that plane.
  auto pic = LoadAll(TiffRead, path, PLANE_ALPHA, PICTURE_PLANES);
  ASSERT_TRUE(pic && want);
  for (int y = 0; y < want->height; ++y)
    for (int x = 0; x < want->width; ++x) ASSERT_EQ(pic->at(PLANE_INDEX_ALPHA, x, y), want->at(x, y, 3));
}

TEST(TiffSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "tiff/libtiff");
  ScratchFolder scratch;
  // No end is passed, so the cuts are spread over the whole file. A name belongs here only if
  // losing the last eleventh of the file takes away something its first image needs.
  for (const char* name :
       {"rgb-3c-8b.tiff", "rgb-3c-16b.tiff", "minisblack-1c-8b.tiff", "palette-1c-8b.tiff", "quad-lzw-compat.tiff",
        "deflate-last-strip-extra-data.tiff", "32bpp-None.tiff", "tiff_with_subifd_chain.tif"}) {
    ExpectCutsFail(TiffRead, dir + "/images/" + name, scratch);
  }
}

// ---- BMP --------------------------------------------------------------------------------

// Bitmaps the reader leaves out by design: 2-bit palettes, and the codecs only OS/2 (24-bit
// run-length) or printers (embedded JPEG and PNG) use.
const std::set<std::string> kBmpLeftOut = {"pal2.bmp", "pal2color.bmp", "rgb24rle24.bmp", "rgb24jpeg.bmp",
                                           "rgb24png.bmp"};

TEST(BmpSuite, FilesLoadToTheReferenceRenderings) {
  REQUIRE_SUITE(dir, "bmp/image-rs");
  // This second suite is optional: SuiteDir gives an empty string when it is absent, FilesIn then
  // returns no files, and the test runs on the first suite alone.
  const std::string bmpsuite = SuiteDir("bmp/bmpsuite");
  std::vector<std::string> files = FilesIn(dir + "/images", {".bmp"});
  for (const auto& sub : {"/g", "/q"})
    for (const auto& f : FilesIn(bmpsuite.empty() ? "" : bmpsuite + sub, {".bmp"})) files.push_back(f);
  int compared = 0;
  for (const std::string& path : files) {
    const std::string name = BaseName(path);
    SCOPED_TRACE(path);
    auto pic = LoadAll(BmpRead, path, PLANES_ALL);
    // The match is by base name, so an entry covers that name in both suites. Such a file must
    // fail to load, not merely be passed over.
    if (kBmpLeftOut.count(name)) {
      EXPECT_FALSE(pic);
      continue;
    }
    ASSERT_TRUE(pic);
    // The reference keeps the bitmap's extension, as in "x.bmp.png". Files of both suites are
    // looked up in this one folder, and a file without a reference there only has to load.
    const auto want = DecodePngReference(dir + "/reference/" + name + ".png");
    if (!want) continue;
    // Alpha is compared for the 32-bit files whose masks give it.
    const auto header = HeaderOf(BmpRead, path);
    // Both conditions are needed: a 32-bit file can report four planes while its fourth byte is
    // mere padding, and the name tells the two apart.
    const bool masked_alpha = header->planes == 4 && name.find("rgba") != std::string::npos;
    EXPECT_TRUE(SamePixels(*pic, *want, masked_alpha));
    ++compared;
  }
  // Files without a reference are passed over quietly, so the count keeps a missing reference
  // folder from turning this into a mere loading test.
  EXPECT_GT(compared, 40);
}

TEST(BmpSuite, LenientAndBadFilesGiveTheirOutcome) {
  REQUIRE_SUITE(dir, "bmp/image-rs");
  const std::string bmpsuite = SuiteDir("bmp/bmpsuite");
  // 1: loads; 0: fails. Damaged sizes, offsets, palettes and counts fail; harmless oddities
  // (densities, plane count, the file size field, indices past the palette, runs past a row)
  // load.
  const std::map<std::string, int> expected = {{"lenient/V5_A8_R8_G8_B8_Rgb_BadMask.bmp", 1},
                                               {"lenient/badpalettesize.bmp", 0},
                                               {"lenient/badplanes.bmp", 1},
                                               {"lenient/badrle.bmp", 1},
                                               {"lenient/pal8oversizepal.bmp", 1},
                                               {"lenient/rgb16-880.bmp", 1},
                                               {"lenient/rle_overflow.bmp", 1},
                                               {"lenient/rletopdown.bmp", 0},
                                               {"b/badbitcount.bmp", 0},
                                               {"b/badbitssize.bmp", 0},
                                               {"b/baddens1.bmp", 1},
                                               {"b/baddens2.bmp", 1},
                                               {"b/badfilesize.bmp", 1},
                                               {"b/badheadersize.bmp", 0},
                                               {"b/badpalettesize.bmp", 0},
                                               {"b/badplanes.bmp", 1},
                                               {"b/badrle.bmp", 1},
                                               {"b/badwidth.bmp", 0},
                                               {"b/pal8badindex.bmp", 1},
                                               {"b/reallybig.bmp", 0},
                                               {"b/rletopdown.bmp", 0},
                                               {"b/shortfile.bmp", 0}};
  for (const auto& [name, loads] : expected) {
    // The first letter picks the suite: "b/badrle.bmp" lies in the second suite's own folder b,
    // while "lenient/badrle.bmp" lies under the first suite's images.
    const std::string path = (name[0] == 'b' ? bmpsuite + "/" : dir + "/images/") + name;
    if (name[0] == 'b' && bmpsuite.empty()) continue;
    auto pic = NewPicture(127, 64, PLANES_ALL);
    EXPECT_EQ(BmpRead(nullptr, pic->get(), path.c_str()), loads) << name;
  }
  for (const std::string& path : FilesIn(dir + "/bad", {".bmp"})) {
    ImageHeader header{};
    auto pic = NewPicture(64, 64, PLANES_ALL);
    // Here the header and the picture are asked for in one call, unlike the other reads of these
    // tests, which pass null for one of them. The call as a whole must return 0.
    EXPECT_EQ(BmpRead(&header, pic->get(), path.c_str()), 0) << path;
  }
}

TEST(BmpSuite, CoreHeaderBitmapsEqualTheirTiffTwins) {
  REQUIRE_SUITE(dir, "tiff/libtiff");
  for (const char* name : {"rgb-3c-8b", "palette-1c-8b"}) {
    SCOPED_TRACE(name);
    // The bitmaps are in a folder of their own beside the images, and share only the base name
    // with their TIFF twins.
    auto bmp = LoadAll(BmpRead, dir + "/images-removed/" + std::string(name) + ".bmp");
    const auto want = DecodeTiffReference(dir + "/images/" + std::string(name) + ".tiff");
    ASSERT_TRUE(bmp && want);
    // The palette went from 16 to 8 bits on its own way: within one step.
    for (int y = 0; y < want->height; ++y)
      for (int x = 0; x < want->width; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_LE(std::abs(bmp->at(PLANE_INDEX_RED + c, x, y) - want->at(x, y, c)), 1) << x << "," << y;
  }
}

TEST(BmpSuite, PngSuiteConversionsLoadWithTheirAlpha) {
  REQUIRE_SUITE(dir, "png/pngsuite");
  for (const std::string& path : FilesIn(dir + "/bmp", {".bmp"})) {
    SCOPED_TRACE(path);
    const auto header = HeaderOf(BmpRead, path);
    ASSERT_TRUE(header);
    // The converted bitmaps are 32-bit, so four planes are reported even where the picture is
    // fully opaque.
    EXPECT_EQ(header->planes, 4);
    auto pic = LoadAll(BmpRead, path, PLANES_ALL);
    ASSERT_TRUE(pic);
    const std::string name = BaseName(path).substr(0, BaseName(path).size() - 4);
    const std::vector<int> json = JsonNumbers(dir + "/json/" + name + ".json");
    // Files beginning with t, and those whose list does not hold four numbers per pixel, are done
    // once they have loaded. The size test also guards the indexing below.
    if (name[0] == 't' || json.size() != std::size_t{header->width} * header->height * 4) continue;
    // Opaque files: the fourth byte is the full alpha of the suite's pixels.
    for (std::size_t i = 0; i < json.size(); i += 4) {
      // Full alpha is 255 in lists of 8-bit samples and 65535 in 16-bit ones. The first pixel that
      // is not opaque ends the check for the file, though the pixels before it have been compared.
      if (json[i + 3] != 255 && json[i + 3] != 65535) break;
      // The list has four numbers per pixel and the plane one byte, so number 40 belongs to byte
      // 10. Indexing straight through relies on the plane having no padding between rows.
      ASSERT_EQ(pic->plane(PLANE_INDEX_ALPHA)[i / 4], 255);
    }
  }
}

TEST(BmpSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "bmp/bmpsuite");
  ScratchFolder scratch;
  // No end is given, so these bitmaps are cut over their full length.
  for (const std::string& path : FilesIn(dir + "/g", {".bmp"})) ExpectCutsFail(BmpRead, path, scratch);
}

// ---- GIF --------------------------------------------------------------------------------

// The first frame against a reference rendering of the same size, where that is opaque (the
// reader keeps no transparency).
testing::AssertionResult SameOpaquePixels(const TightPicture& pic, const PnmImage& want) {
  if (pic.get()->width != want.width || pic.get()->height != want.height)
    return testing::AssertionFailure() << "size differs";
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      // The alpha channel is read without a check of the channel count, so the reference must have
      // four channels, as DecodePngReference gives.
      if (want.at(x, y, 3) != 255) continue;
      for (int c = 0; c < 3; ++c) {
        if (pic.at(PLANE_INDEX_RED + c, x, y) != want.at(x, y, c))
          return testing::AssertionFailure() << "at (" << x << "," << y << ") channel " << c;
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(GifSuite, FirstFramesLoadToTheReferenceRenderings) {
  REQUIRE_SUITE(dir, "gif/peterdn-gif-test-suite");
  int compared = 0;
  for (const std::string& path : FilesIn(dir + "/gifs", {".gif"})) {
    const std::string name = BaseName(path).substr(0, BaseName(path).size() - 4);
    SCOPED_TRACE(name);
    auto pic = LoadAll(GifRead, path);
    ASSERT_TRUE(pic);
    auto want = DecodePngReference(dir + "/gifs/frames/" + name + ".png");
    // A still image has one reference under its plain name and an animation has numbered frames,
    // so frame 0 is tried when the plain name is not found.
    if (!want) want = DecodePngReference(dir + "/gifs/frames/" + name + "-0.png");
    ASSERT_TRUE(want);
    // The out-of-bounds file's first frame is not on the screen.
    if (name.find("out_of_bounds") != std::string::npos) continue;
    EXPECT_TRUE(SameOpaquePixels(*pic, *want));
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

TEST(GifSuite, ImageRsFilesLoad) {
  REQUIRE_SUITE(dir, "gif/image-rs");
  for (const auto& sub : {"/images/anim", "/images/simple"}) {
    for (const std::string& path : FilesIn(dir + sub, {".gif"})) {
      SCOPED_TRACE(path);
      auto pic = LoadAll(GifRead, path);
      ASSERT_TRUE(pic);
      // Dropping the seven characters of "/images" turns "/images/anim" into "/anim", so the
      // reference of a.gif there is "/reference/anim/a.gif.png".
      const std::string ref = dir + "/reference" + std::string(sub).substr(7) + "/" + BaseName(path) + ".png";
      const auto want = DecodePngReference(ref);
      // The pixels are compared only when a reference exists and has the picture's size; otherwise
      // loading is all that is asked.
      if (want && want->width == pic->get()->width && want->height == pic->get()->height) {
        EXPECT_TRUE(SameOpaquePixels(*pic, *want));
      }
    }
  }
  // A header and screen with no image in it.
  EXPECT_FALSE(HeaderOf(GifRead, dir + "/regression/zero-loop-count.gif"));
}

// The end of the first image's data blocks: only the first image is read.
std::size_t GifFirstImageEnd(const std::string& path) {
  const std::string b = ReadFileBytes(path);
  // Reading past the end gives 0, which stops the walk below on a short file instead of indexing
  // outside the string.
  const auto byte = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; };
  const auto skip_blocks = [&](std::size_t i) {
    while (i < b.size() && byte(i) != 0) i += byte(i) + 1;
    // A data block is a length byte and that many bytes, so a length of 5 moves on by 6. A length
    // of 0 ends the chain, and the added one steps over it.
    return i + 1;
  };
  // The signature and screen descriptor take 13 bytes. If the top bit of byte 10 is set, a colour
  // table follows with 2 << n entries of three bytes, where n is the low three bits: n = 7 gives
  // 256 entries, 768 bytes, and a position of 781.
  std::size_t i = 13 + (byte(10) & 0x80 ? 3u * (2u << (byte(10) & 7)) : 0);
  while (i < b.size() && byte(i) == '!') i = skip_blocks(i + 2);
  // Extensions have been passed, so this is the image descriptor: ten bytes with its separator,
  // the last holding the flags of a local colour table sized in the same way.
  i += 10 + (byte(i + 9) & 0x80 ? 3u * (2u << (byte(i + 9) & 7)) : 0);
  // One byte, the initial code size, comes before the image's data blocks. The result can pass the
  // end of a short file, which CutCopies limits to the file's size.
  return skip_blocks(i + 1);
}

TEST(GifSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "gif/peterdn-gif-test-suite");
  ScratchFolder scratch;
  // Cuts over the whole length of an animation could fall in later frames and leave the first one
  // complete, and such a copy would load.
  for (const std::string& path : FilesIn(dir + "/gifs", {".gif"}))
    ExpectCutsFail(GifRead, path, scratch, GifFirstImageEnd(path));
}

// ---- PPM --------------------------------------------------------------------------------

TEST(PpmSuite, PlainAndRawTwinsAgree) {
  REQUIRE_SUITE(dir, "ppm/pillow");
  for (const auto& [plain, raw] : std::map<std::string, std::string>{{"hopper_8bit_plain.pgm", "hopper_8bit.pgm"},
                                                                     {"hopper_8bit_plain.ppm", "hopper_8bit.ppm"},
                                                                     {"hopper_16bit_plain.pgm", "hopper_16bit.pgm"}}) {
    SCOPED_TRACE(plain);
    auto a = LoadAll(PpmRead, dir + "/" + plain);
    auto b = LoadAll(PpmRead, dir + "/" + raw);
    ASSERT_TRUE(a && b);
    // Planes 1, 2 and 3 of the raw file's picture become a three-channel reference, so the text
    // and binary forms are compared through the same reader. The check of hopper.ppm below uses a
    // separate parser.
    EXPECT_TRUE(SamePixels(*a, PnmOf(*b, {1, 2, 3})));
  }
  auto hopper = LoadAll(PpmRead, dir + "/hopper.ppm");
  const auto want = ParsePnm(ReadFileBytes(dir + "/hopper.ppm"));
  ASSERT_TRUE(hopper && want);
  EXPECT_TRUE(SamePixels(*hopper, *want));
}

TEST(PpmSuite, SixteenBitSamplesScaleFromTheirTiffTwin) {
  REQUIRE_SUITE(dir, "ppm/pillow");
  // The twin holds the same samples as 32-bit integers.
  TIFF* tiff = TIFFOpen((dir + "/16_bit_binary_pgm.tiff").c_str(), "r");
  ASSERT_TRUE(tiff);
  auto pic = LoadAll(PpmRead, dir + "/16_bit_binary.pgm", PLANE_ALPHA);
  ASSERT_TRUE(pic);
  // The scanline size is in bytes and each sample takes four, so the division gives the number of
  // samples in a row.
  std::vector<std::int32_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)) / 4);
  for (int y = 0; y < pic->get()->height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    for (int x = 0; x < pic->get()->width; ++x) {
      // Adding half the divisor rounds to the nearest value: 128 gives 65407 / 65535 = 0, while
      // 129 gives 65662 / 65535 = 1. The largest product, 65535 * 255, still fits an int.
      const int want = (row[x] * 255 + 32767) / 65535;
      ASSERT_EQ(pic->at(PLANE_INDEX_ALPHA, x, y), want) << x << "," << y;
    }
  }
  TIFFClose(tiff);
}

TEST(PpmSuite, BitmapsAndBadHeadersFail) {
  REQUIRE_SUITE(dir, "ppm/pillow");
  // These are refused when the header is read, before a picture of their size could be made.
  for (const char* name : {"hopper_1bit.pbm", "hopper_1bit_plain.pbm", "negative_size.ppm"})
    EXPECT_FALSE(HeaderOf(PpmRead, dir + "/" + name)) << name;
}

TEST(PpmSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "ppm/pillow");
  ScratchFolder scratch;
  // Files refused at the header, such as bitmaps under another extension, are left out because
  // ExpectCutsFail needs the size of the uncut file.
  for (const std::string& path : FilesIn(dir, {".ppm", ".pgm", ".pnm"}))
    if (HeaderOf(PpmRead, path)) ExpectCutsFail(PpmRead, path, scratch);
}

// ---- Targa ------------------------------------------------------------------------------

TEST(TgaSuite, FilesLoadToTheirTwins) {
  REQUIRE_SUITE(dir, "tga/pillow");
  for (const std::string& path : FilesIn(dir + "/common", {".tga"})) {
    const std::string name = BaseName(path);
    SCOPED_TRACE(name);
    // The name up to its second underscore is the size and mode, which all encodings of one
    // picture share: "200x32_p_bl_raw.tga" gives "200x32_p", and so the twin "200x32_p.png".
    const std::string mode = name.substr(0, name.find('_', name.find('_') + 1));
    auto pic = LoadAll(TgaRead, path);
    // Grey with alpha (16-bit grey) is left out.
    if (mode.ends_with("_la")) {
      EXPECT_FALSE(pic);
      continue;
    }
    ASSERT_TRUE(pic);
    const auto want = DecodePngReference(dir + "/common/" + mode + ".png");
    ASSERT_TRUE(want);
    EXPECT_TRUE(SamePixels(*pic, *want));
  }
  // The twins of these files do not follow from their names by the rule above, so each pair is
  // written out.
  for (const auto& [file, twin] :
       std::map<std::string, std::string>{{"extra/200x32_p_bl_raw_origin.tga", "common/200x32_p.png"},
                                          {"extra/cross_scan_line.tga", "extra/cross_scan_line.png"}}) {
    auto pic = LoadAll(TgaRead, dir + "/" + file);
    const auto want = DecodePngReference(dir + "/" + twin);
    ASSERT_TRUE(pic && want) << file;
    EXPECT_TRUE(SamePixels(*pic, *want)) << file;
  }
  auto rgba16 = LoadAll(TgaRead, dir + "/extra/rgba16.tga");
  ASSERT_TRUE(rgba16);
  // 5-bit values scale with rounding (the suite's reference truncates: 172 for 21).
  PnmImage want16{2, 1, 3, {173, 0, 255, 0, 255, 82}};
  // The row holds two pixels, (173, 0, 255) and (0, 255, 82). The 5-bit value 21 gives 21 * 255 /
  // 31 = 172.7, rounded to 173, and 10 gives 82.3, rounded to 82.
  EXPECT_TRUE(SamePixels(*rgba16, want16));
  EXPECT_TRUE(LoadAll(TgaRead, dir + "/extra/tga_id_field.tga"));
  // Truncated, header only, 16-bit colour maps and grey with alpha fail.
  for (const char* name : {"cross_scan_line_truncated.tga", "p_8.tga", "p_16.tga", "la.tga"})
    EXPECT_FALSE(LoadAll(TgaRead, dir + "/extra/" + name)) << name;
}

TEST(TgaSuite, OrientationsAndFiveBitFilesLoadToTheReferences) {
  REQUIRE_SUITE(dir, "tga/image-rs");
  // Colour maps of 15-bit entries, or that do not start at 0, are left out.
  const std::set<std::string> left_out = {"b5-cmap.tga", "b5-unused-cmap.tga", "cmap_offset.tga"};
  for (const std::string& path : FilesIn(dir + "/images", {".tga"})) {
    const std::string name = BaseName(path);
    SCOPED_TRACE(name);
    auto pic = LoadAll(TgaRead, path);
    if (left_out.count(name)) {
      EXPECT_FALSE(pic);
      continue;
    }
    ASSERT_TRUE(pic);
    const auto want = DecodePngReference(dir + "/reference/" + name + ".png");
    // A file without a reference rendering has passed once it loads.
    if (want) {
      EXPECT_TRUE(SamePixels(*pic, *want));
    }
  }
  for (const std::string& path : FilesIn(dir + "/regression", {".tga"})) {
    auto pic = NewPicture(64, 64, PLANES_ALL);
    EXPECT_EQ(TgaRead(nullptr, pic->get(), path.c_str()), 0) << path;
  }
}

// The bytes of a Targa file that hold the image: a version 2 footer names where the
// extension and developer areas begin.
std::size_t TgaImageEnd(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  // The footer is the last 26 bytes: two four-byte offsets, the 16-character signature, a full
  // stop and a zero byte, which puts the signature 18 bytes from the end. Without it the whole
  // file counts as image. The size test comes first so that the subtraction cannot wrap.
  if (bytes.size() < 26 || bytes.compare(bytes.size() - 18, 16, "TRUEVISION-XFILE") != 0) return bytes.size();
  std::size_t end = bytes.size() - 26;
  for (std::size_t at : {bytes.size() - 26, bytes.size() - 22}) {
    // The offsets are little-endian. The highest byte is widened before its shift, since a value
    // of 128 or more shifted by 24 would not fit a positive int.
    const std::size_t offset = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                               static_cast<unsigned char>(bytes[at + 2]) << 16 |
                               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    // Zero means that the area is absent, and an offset at or past the footer is ignored. The
    // smaller offset wins: with the footer at 1000, offsets of 900 and 0 give 900.
    if (offset != 0 && offset < end) end = offset;
  }
  return end;
}

TEST(TgaSuite, CutFilesFail) {
  REQUIRE_SUITE(dir, "tga/pillow");
  ScratchFolder scratch;
  for (const std::string& path : FilesIn(dir + "/common", {".tga"})) {
    if (BaseName(path).starts_with("1x1") || !HeaderOf(TgaRead, path)) continue;
    // Without this end, a cut that falls in the trailing areas or the footer would leave the image
    // whole, and the copy could load.
    ExpectCutsFail(TgaRead, path, scratch, TgaImageEnd(path));
  }
}

}  // namespace
