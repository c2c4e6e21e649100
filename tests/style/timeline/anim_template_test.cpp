/*
 * Builds animation template files byte by byte, writes them to a scratch directory and checks what
 * `ReadAnimationTemplate` and `GetAnimationTemplateDuration` make of them. The builders nest:
 * keyframes and child tracks go into a track, a track or symbol goes into a chunk, and chunks
 * follow the header. Lengths and counts are written as plain numbers, so a case can state a false
 * one or cut the bytes short. The fixture keeps GDI+ running around each test, because artwork
 * pictures become GDI+ bitmaps when a template is read.
 */
#include "style/timeline/anim_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/imageio/image_tool_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

// Template bytes, little-endian as the files are.
class Bytes {
 public:
  Bytes& U32(std::uint32_t v) { return Raw(&v, 4); }
  Bytes& I32(std::int32_t v) { return Raw(&v, 4); }
  Bytes& F64(double v) { return Raw(&v, 8); }
  Bytes& F32(float v) { return Raw(&v, 4); }
  Bytes& U8(std::uint8_t v) { return Raw(&v, 1); }
  Bytes& Add(const Bytes& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  // Copies the value's memory as it lies, so the output is little-endian only because the host is.
  // Returning the object lets calls chain in file order.
  Bytes& Raw(const void* p, std::size_t n) {
    bytes_.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// Six doubles counting up from the base, 48 bytes, so that each place has its own value:
// Matrix(10) holds 10 to 15, and a mixed-up field shows in the checks.
Bytes Matrix(double base) {
  Bytes b;
  for (int i = 0; i < 6; ++i) b.F64(base + i);
  return b;
}

Bytes Header() { return Bytes().U32(kAnimTemplateSignature).U32(0); }

// A keyframe whose stated length covers its fixed fields and the given sub-chunks.
Bytes Keyframe(double time, std::uint32_t symbol, const Bytes& subchunks, std::uint32_t length = 0) {
  // The stated length counts what follows it: 8 bytes of time, 4 of symbol, 2 flag bytes, hence
  // 14, plus the sub-chunks. A length of 0 means "work it out", so a keyframe stating 0 can't be
  // built here. The flags 1 and 0 are read back as interpolate and not last.
  return Bytes()
      .U32(2)
      .U32(length ? length : static_cast<std::uint32_t>(14 + subchunks.size()))
      .F64(time)
      .U32(symbol)
      .U8(1)
      .U8(0)
      .Add(subchunks);
}

// Both counts come from the vectors and so are true; cases with false counts write their bytes by
// hand. A child is a complete track of the same layout, which is how deeper trees are built.
Bytes Track(double begin, double end, const std::vector<Bytes>& keyframes, const std::vector<Bytes>& children) {
  Bytes b;
  b.U32(7).F64(begin).F64(end).U32(static_cast<std::uint32_t>(keyframes.size()));
  for (const Bytes& k : keyframes) b.Add(k);
  b.U32(static_cast<std::uint32_t>(children.size()));
  for (const Bytes& c : children) b.Add(c);
  return b;
}

// Writes the length as given, even if it disagrees with the content. The overload below states the
// true size, which leaves out the 8 bytes of kind and length.
Bytes Chunk(std::uint32_t kind, const Bytes& content, std::uint32_t length) {
  return Bytes().U32(kind).U32(length).Add(content);
}
Bytes Chunk(std::uint32_t kind, const Bytes& content) {
  return Chunk(kind, content, static_cast<std::uint32_t>(content.size()));
}

// Each element's matrix starts at its own id, so element 18 carries 18 to 23 and a matrix given to
// the wrong element is noticed.
Bytes Symbol(std::uint32_t id, const std::vector<std::uint32_t>& elements) {
  Bytes b;
  b.U32(id).F64(-1).F64(-2).F64(3).F64(4).U32(static_cast<std::uint32_t>(elements.size()));
  for (std::uint32_t e : elements) b.U32(e).Add(Matrix(e));
  return b;
}

// A template using every chunk and sub-chunk kind.
Bytes FullTemplate() {
  Bytes color;
  color.F32(0.5f).F32(0.25f).F32(1).F32(2).I32(-1).I32(2).I32(-3).I32(4);
  Bytes subs;
  // Kind 77 is unknown and must be stepped over by its length, 5.
  subs.U32(3).U32(48).Add(Matrix(10)).U32(4).U32(32).Add(color).U32(77).U32(5).Raw("xxxxx", 5);
  // Ends at 100, far past the root's 4.5, so a duration that took children into account would come
  // out wrong.
  const Bytes child = Track(1.0, 100.0, {Keyframe(1.5, 9, Bytes())}, {});
  // The second keyframe understates itself: 15 is one byte more than the fixed fields, and its
  // matrix sub-chunk claims length 0 although 48 bytes follow.
  const Bytes root = Track(0.0, 4.5, {Keyframe(0.0, 5, subs), Keyframe(2.0, 6, Bytes().U32(3).U32(0).Add(Matrix(20)), 15)},
                           {child, Track(2.0, 3.0, {}, {})});
  // Kinds 1 and 6 appear twice with different content, to show that the later chunk wins.
  return Header()
      .Add(Chunk(6, Bytes().U8(0x11).U8(0x22).U8(0x33).U8(0x44)))
      .Add(Chunk(1, Track(0.0, 1.0, {}, {})))
      .Add(Chunk(5, Symbol(5, {17, 18})))
      .Add(Chunk(1, root))
      .Add(Chunk(7, Bytes().U8(1).U8(2)))
      .Add(Chunk(5, Symbol(6, {17})))
      .Add(Chunk(6, Bytes().U8(0xAA).U8(0xBB).U8(0xCC).U8(0xDD)));
}

class AnimTemplates : public ::testing::Test {
 protected:
  // GDI+ has to be up before a read creates bitmaps. The templates are locals of the test bodies,
  // so they are gone before the destructor shuts it down.
  AnimTemplates() {
    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
  }
  ~AnimTemplates() override { GdiplusShutdown(token_); }

  // The name matters beyond the file itself, since artwork is looked for in a folder named after
  // it. It is widened character by character, which holds for ASCII names only.
  std::unique_ptr<AnimTemplate> Read(const Bytes& bytes, const std::string& name = "t.dat") {
    dir_.Write(name, bytes.str());
    return ReadAnimationTemplate(u"T:\\", std::u16string(name.begin(), name.end()));
  }
  float Duration(const Bytes& bytes) {
    dir_.Write("d.dat", bytes.str());
    return GetAnimationTemplateDuration(u"T:\\", u"d.dat");
  }

  ScratchDir dir_;
  ULONG_PTR token_ = 0;
};

TEST_F(AnimTemplates, EverythingTheFileHolds) {
  std::unique_ptr<AnimTemplate> t = Read(FullTemplate());
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->background);
  EXPECT_EQ(*t->background, 0xAABBCCDDu) << "the last background chunk, its first byte the most significant";
  ASSERT_TRUE(t->root);
  const AnimTrack& root = *t->root;
  EXPECT_EQ(root.depth, 7u);
  EXPECT_EQ(root.end, 4.5) << "the last track chunk is the tree";
  ASSERT_EQ(root.keyframes.size(), 2u);
  const AnimKeyframe& k0 = root.keyframes[0];
  EXPECT_EQ(k0.symbol_id, 5u);
  EXPECT_TRUE(k0.interpolate);
  EXPECT_FALSE(k0.last);
  EXPECT_EQ(k0.matrix.scale_x, 10.0);
  EXPECT_EQ(k0.matrix.translate_y, 15.0);
  ASSERT_TRUE(k0.has_color);
  EXPECT_EQ(k0.color.multiply[1], 0.25f);
  EXPECT_EQ(k0.color.add[2], -3);
  const AnimKeyframe& k1 = root.keyframes[1];
  EXPECT_EQ(k1.time, 2.0);
  EXPECT_EQ(k1.matrix.scale_x, 20.0) << "a known sub-chunk is read whole, past the keyframe's stated length";
  EXPECT_FALSE(k1.has_color);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].begin, 1.0);
  EXPECT_EQ(root.children[0].keyframes.at(0).symbol_id, 9u);
  EXPECT_EQ(root.children[1].end, 3.0);

  ASSERT_EQ(t->symbols.size(), 2u);
  const AnimSymbol& s = t->symbols.at(5);
  EXPECT_EQ(s.bounds[3], 4.0);
  ASSERT_EQ(s.elements.size(), 2u);
  EXPECT_EQ(s.elements[1].id, 18u);
  // The fourth value of Matrix(18): 18 + 3.
  EXPECT_EQ(s.elements[1].matrix.rotate_skew1, 21.0);
  EXPECT_EQ(s.elements[1].tag, kTagArtwork) << "no artwork file";
  EXPECT_TRUE(t->artwork.empty());

  // Freeing a track takes its whole tree.
  t->root->Free();
  EXPECT_TRUE(t->root->children.empty());
  EXPECT_TRUE(t->root->keyframes.empty());
}

TEST_F(AnimTemplates, DurationsOfTheRootTrack) {
  EXPECT_FLOAT_EQ(Duration(FullTemplate()), 4.5f);
  // End less begin, 3.75 - 1.25; the child's 0 to 99 doesn't count.
  EXPECT_FLOAT_EQ(Duration(Header().Add(Chunk(1, Track(1.25, 3.75, {}, {Track(0, 99, {}, {})})))), 2.5f);
  EXPECT_EQ(Duration(Header()), -1.0f) << "signature and length only: no track tree";
  // The same bytes do read as a template, only without a root, so a duration of -1 doesn't by
  // itself mean a refused file.
  std::unique_ptr<AnimTemplate> t = Read(Header());
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->root);
  EXPECT_EQ(GetAnimationTemplateDuration(u"T:\\", u"missing.dat"), -1.0f);
}

TEST_F(AnimTemplates, ChunksAreSkippedByLengthOnlyWhenUnknown) {
  // Kind 9 with length 12: the next chunk starts 20 bytes on.
  std::unique_ptr<AnimTemplate> t =
      Read(Header().Add(Chunk(9, Bytes().Raw("twelve bytes", 12))).Add(Chunk(6, Bytes().U32(0x04030201))));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->background, 0x01020304u);
  // Known kinds are read by their content whatever their length says.
  t = Read(Header().Add(Chunk(6, Bytes().U32(0x04030201), 0)).Add(Chunk(7, Bytes().U8(0).U8(0), 1000)));
  // Going by the stated lengths, 0 would put the next chunk at the colour bytes and 1000 would
  // lead past the end of the file.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->background, 0x01020304u);
}

TEST_F(AnimTemplates, MalformedFilesAreNotRead) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes deep = Track(0, 1, {}, {});
  // One track plus kMaxTrackDepth wrappers, one level more than is allowed; the loop further down
  // stops at exactly kMaxTrackDepth levels, so both sides of the limit are tested.
  for (int level = 1; level < kMaxTrackDepth + 1; ++level) deep = Track(0, 1, {}, {deep});
  // Some numbers are chosen to wrap in 32 bits. An element takes 52 bytes, and 52 * 2^31 would
  // wrap to 0; the unknown sub-chunk's content starts at byte 70, and 70 + 0xFFFFFFF0 would wrap
  // to 54, back inside the file.
  const Case cases[] = {
      {"other signature", Bytes().U32(0xB00BBABE).U32(0)},
      {"signature only", Bytes().U32(kAnimTemplateSignature)},
      {"empty", Bytes()},
      {"an unknown chunk longer than the file", Header().Add(Chunk(9, Bytes().Raw("abc", 3), 4))},
      {"a chunk header cut short", Header().U32(6).U8(0)},
      {"keyframe count beyond the file", Header().Add(Chunk(1, Bytes().U32(0).F64(0).F64(1).U32(0xFFFFFFFF)))},
      {"child count beyond the file", Header().Add(Chunk(1, Bytes().U32(0).F64(0).F64(1).U32(0).U32(0xFFFFFFFF)))},
      {"element count beyond the file", Header().Add(Chunk(5, Bytes().U32(1).F64(0).F64(0).F64(0).F64(0).U32(1u << 31)))},
      {"unknown sub-chunk beyond the file",
       Header().Add(Chunk(1, Track(0, 1, {Keyframe(0, 1, Bytes().U32(8).U32(0xFFFFFFF0))}, {})))},
      {"tracks nested too deep", Header().Add(Chunk(1, deep))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Read(c.bytes)) << c.what;
    EXPECT_EQ(Duration(c.bytes), -1.0f) << c.what;
  }
  Bytes deepest = Track(0, 1, {}, {});
  for (int level = 1; level < kMaxTrackDepth; ++level) deepest = Track(0, 1, {}, {deepest});
  EXPECT_TRUE(Read(Header().Add(Chunk(1, deepest)))) << "the deepest nesting read";
}

TEST_F(AnimTemplates, EveryCutShortFileIsRefused) {
  const std::string whole = FullTemplate().str();
  // Where a chunk ends the file may end too (the fixture's chunks state their true lengths).
  std::vector<std::size_t> boundaries = {8};
  // Hops from chunk to chunk: the first starts at 8 and has length 4, so the next boundary is 20.
  // The last boundary is the whole size, which the loop below doesn't reach.
  for (std::size_t at = 8; at < whole.size();) {
    std::uint32_t length;
    std::memcpy(&length, whole.data() + at + 4, 4);
    at += 8 + length;
    boundaries.push_back(at);
  }
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const bool boundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
    EXPECT_EQ(static_cast<bool>(Read(Bytes().Raw(whole.data(), n))), boundary) << n << " bytes";
  }
}

TEST_F(AnimTemplates, ArtworkBesideTheTemplateAndItsTags) {
  if (!HaveTool("pnmtopng")) GTEST_SKIP() << "netpbm makes the artwork files";
  // 8 x 2 pictures whose first pixels spell a tag in their red, green and blue bytes.
  const auto artwork = [this](const std::string& name, const std::string& tag) {
    PnmImage img{8, 2, 3, std::vector<std::uint8_t>(8 * 2 * 3, 0)};
    // The top row holds 24 bytes and the longest tag used here has 21, so zero bytes always follow
    // the text.
    std::memcpy(img.samples.data(), tag.data(), tag.size());
    img.samples[8 * 3 + 2] = 0x7F;  // the blue of pixel (0, 1)
    dir_.Write("a.ppm", PnmBytes(img));
    std::string png;
    // A failed ASSERT leaves only this lambda, not the test.
    ASSERT_EQ(RunTool("pnmtopng " + dir_.Fs("a.ppm"), &png), 0);
    dir_.Write(name, png);
  };
  dir_.MakeDir("Stars");
  artwork("Stars/17.png", "VIDEO - A");
  artwork("Stars/18.png", "TRANSFER-MASK");
  artwork("Stars/19.png", "VIDEO - AB");
  artwork("Stars/20.png", "FROZEN-VIDEO-B");
  dir_.MakeDir("Stars.v2");
  artwork("Stars.v2/17.png", "MASKED-FROZEN-VIDEO-A");

  const Bytes symbols = Header().Add(Chunk(5, Symbol(1, {17, 18, 19, 20, 21}))).Add(Chunk(5, Symbol(2, {17})));
  std::unique_ptr<AnimTemplate> t = Read(symbols, "Stars.dat");
  ASSERT_TRUE(t);
  const std::vector<AnimSymbolElement>& elements = t->symbols.at(1).elements;
  EXPECT_EQ(elements[0].tag, kTagVideoA);
  EXPECT_EQ(elements[1].tag, kTagTransferMask);
  EXPECT_EQ(elements[2].tag, kTagArtwork) << "the whole text must match";
  // This text begins with "VIDEO - A", so a prefix match would have given kTagVideoA.
  EXPECT_EQ(elements[3].tag, kTagFrozenVideoB);
  EXPECT_EQ(elements[4].tag, kTagArtwork) << "no file";
  EXPECT_EQ(t->symbols.at(2).elements[0].tag, kTagVideoA) << "an element id's artwork is read once";
  // Six references give four entries: 17 is shared by both symbols and 21 has no file.
  EXPECT_EQ(t->artwork.size(), 4u);

  const AnimElement& video = *t->artwork.at(17);
  EXPECT_EQ(video.width, 8);
  EXPECT_EQ(video.height, 2);
  EXPECT_EQ(video.pixels[0], 0xFF000000u | ('V' << 16) | ('I' << 8) | 'D');
  EXPECT_EQ(video.pixels[8], 0xFF00007Fu);
  ARGB drawn = 0;
  EXPECT_EQ(GdipBitmapGetPixel(video.bitmap, 0, 1, &drawn), Gdiplus::Ok);
  EXPECT_EQ(drawn, 0xFF00007Fu);
  const AnimElement& mask = *t->artwork.at(18);
  EXPECT_EQ(mask.pixels[0], 0x41FFFFFFu) << "white, the former blue ('A') as alpha";
  EXPECT_EQ(mask.pixels[8], 0x7FFFFFFFu);
  EXPECT_EQ(mask.pixels[15], 0x00FFFFFFu);

  // Freeing an element's artwork releases its context, picture and pixels, once.
  AnimElement& freed = *t->artwork.at(20);
  // The element stays in the map after being freed, so a second Free must find nothing left to
  // release.
  freed.Free();
  EXPECT_EQ(freed.graphics, nullptr);
  EXPECT_EQ(freed.bitmap, nullptr);
  EXPECT_TRUE(freed.pixels.empty());
  freed.Free();

  // Only the last extension goes.
  t = Read(Header().Add(Chunk(5, Symbol(1, {17}))), "Stars.v2.dat");
  ASSERT_TRUE(t);
  // Cutting at the first dot would have led to Stars/17.png and kTagVideoA.
  EXPECT_EQ(t->symbols.at(1).elements[0].tag, kTagMaskedFrozenVideoA);
}

// Covers tags that the artwork test doesn't use. Case counts, as do the spaces around the hyphen
// in "VIDEO - B", which the longer texts lack.
TEST(AnimTagTexts, ExactWholeTexts) {
  EXPECT_EQ(AnimTagOfText("VIDEO - B"), kTagVideoB);
  EXPECT_EQ(AnimTagOfText("MASKED-VIDEO-A"), kTagMaskedVideoA);
  EXPECT_EQ(AnimTagOfText("MASKED-VIDEO-B"), kTagMaskedVideoB);
  EXPECT_EQ(AnimTagOfText("FROZEN-VIDEO-A"), kTagFrozenVideoA);
  EXPECT_EQ(AnimTagOfText("MASKED-FROZEN-VIDEO-B"), kTagMaskedFrozenVideoB);
  EXPECT_EQ(AnimTagOfText("video - a"), kTagArtwork);
  EXPECT_EQ(AnimTagOfText(""), kTagArtwork);
}

}  // namespace
