#include "style/timeline/anim_template.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/win/files.h"
#include "style/timeline/string_util.h"
#include "style/timeline/units.h"

namespace {

enum ChunkKind : std::uint32_t { kChunkTrack = 1, kChunkSymbol = 5, kChunkBackground = 6, kChunkSpare = 7 };
enum SubChunkKind : std::uint32_t { kSubMatrix = 3, kSubColor = 4 };

constexpr std::size_t kMatrixBytes = 48;
constexpr std::size_t kColorBytes = 32;
// Time, symbol id and the two flags of a keyframe.
constexpr std::uint64_t kKeyframeFixedBytes = 14;

// Bytes of the file, every read checked against what remains.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }
  bool Skip(std::uint64_t count) {
    if (count > size_ - pos_) return false;
    pos_ += static_cast<std::size_t>(count);
    return true;
  }
  template <typename T>
  bool Read(T* out) {
    if (sizeof(T) > size_ - pos_) return false;
    std::memcpy(out, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool ReadFlag(bool* out) {
    std::uint8_t b;
    if (!Read(&b)) return false;
    *out = b != 0;
    return true;
  }
  bool ReadMatrix(AnimMatrix* m) {
    return Read(&m->scale_x) && Read(&m->scale_y) && Read(&m->rotate_skew0) && Read(&m->rotate_skew1) &&
           Read(&m->translate_x) && Read(&m->translate_y);
  }
  bool ReadColor(AnimColorTransform* c) {
    for (float& f : c->multiply) {
      if (!Read(&f)) return false;
    }
    for (std::int32_t& a : c->add) {
      if (!Read(&a)) return false;
    }
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

static_assert(sizeof(double) == 8 && sizeof(float) == 4, "the file's numbers are IEEE doubles and floats");

bool ReadKeyframe(Cursor& in, AnimKeyframe* key) {
  std::uint32_t kind, length;
  if (!in.Read(&kind) || !in.Read(&length)) return false;
  if (!in.Read(&key->time) || !in.Read(&key->symbol_id) || !in.ReadFlag(&key->interpolate) ||
      !in.ReadFlag(&key->last))
    return false;
  // Sub-chunks follow until the keyframe's length is used up; the known ones are read by
  // their content, so a keyframe may end past its stated length.
  for (std::uint64_t used = kKeyframeFixedBytes; used < length;) {
    std::uint32_t sub_kind, sub_length;
    if (!in.Read(&sub_kind) || !in.Read(&sub_length)) return false;
    used += 8;
    if (sub_kind == kSubMatrix) {
      if (!in.ReadMatrix(&key->matrix)) return false;
      used += kMatrixBytes;
    } else if (sub_kind == kSubColor) {
      if (!in.ReadColor(&key->color)) return false;
      key->has_color = true;
      used += kColorBytes;
    } else {
      if (!in.Skip(sub_length)) return false;
      used += sub_length;
    }
  }
  return true;
}

bool ReadTrack(Cursor& in, int level, AnimTrack* track) {
  if (level >= kMaxTrackDepth) return false;
  std::uint32_t keyframes;
  if (!in.Read(&track->depth) || !in.Read(&track->begin) || !in.Read(&track->end) || !in.Read(&keyframes))
    return false;
  // Counts are not trusted for allocation: every entry is read before it is kept, so a count
  // beyond the file fails at the file's end.
  for (std::uint32_t k = 0; k < keyframes; ++k) {
    AnimKeyframe key;
    if (!ReadKeyframe(in, &key)) return false;
    track->keyframes.push_back(key);
  }
  std::uint32_t children;
  if (!in.Read(&children)) return false;
  for (std::uint32_t c = 0; c < children; ++c) {
    AnimTrack child;
    if (!ReadTrack(in, level + 1, &child)) return false;
    track->children.push_back(std::move(child));
  }
  return true;
}

// The text of the red, green and blue bytes of the first eight pixels, up to a 0 byte.
std::string TagText(const AnimElement& art) {
  std::string text;
  const std::size_t pixels = std::min<std::size_t>(8, art.pixels.size());
  for (std::size_t k = 0; k < pixels; ++k) {
    const ARGB p = art.pixels[k];
    for (const unsigned shift : {16u, 8u, 0u}) {
      const char c = static_cast<char>((p >> shift) & 0xFF);
      if (c == '\0') return text;
      text += c;
    }
  }
  return text;
}

// The artwork of one element, or null when its file is missing or unreadable.
std::unique_ptr<AnimElement> LoadArtwork(const std::u16string& path) {
  GpBitmap* png = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &png) != Gdiplus::Ok) return nullptr;
  auto art = std::make_unique<AnimElement>();
  UINT width = 0, height = 0;
  GdipGetImageWidth(png, &width);
  GdipGetImageHeight(png, &height);
  art->width = static_cast<INT>(width);
  art->height = static_cast<INT>(height);
  art->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  const bool drawn =
      GdipCreateBitmapFromScan0(art->width, art->height, art->width * 4, PixelFormat32bppARGB,
                                reinterpret_cast<BYTE*>(art->pixels.data()), &art->bitmap) == Gdiplus::Ok &&
      GdipGetImageGraphicsContext(art->bitmap, &art->graphics) == Gdiplus::Ok &&
      GdipGraphicsClear(art->graphics, 0) == Gdiplus::Ok && GdipDrawImageI(art->graphics, png, 0, 0) == Gdiplus::Ok;
  GdipDisposeImage(png);
  if (!drawn) return nullptr;
  art->tag = AnimTagOfText(TagText(*art));
  if (art->tag == kTagTransferMask) {
    for (ARGB& p : art->pixels) p = ((p & 0xFF) << 24) | 0x00FFFFFF;
  }
  return art;
}

bool ReadSymbol(Cursor& in, const std::u16string& artwork_prefix, AnimTemplate* tmpl) {
  AnimSymbol symbol;
  std::uint32_t elements;
  if (!in.Read(&symbol.id)) return false;
  for (double& b : symbol.bounds) {
    if (!in.Read(&b)) return false;
  }
  if (!in.Read(&elements)) return false;
  for (std::uint32_t e = 0; e < elements; ++e) {
    AnimSymbolElement element;
    if (!in.Read(&element.id) || !in.ReadMatrix(&element.matrix)) return false;
    auto known = tmpl->artwork.find(element.id);
    if (known == tmpl->artwork.end()) {
      const std::string number = std::to_string(element.id);
      std::unique_ptr<AnimElement> art =
          LoadArtwork(artwork_prefix + std::u16string(number.begin(), number.end()) + u".png");
      if (art) known = tmpl->artwork.emplace(element.id, std::move(art)).first;
    }
    if (known != tmpl->artwork.end()) element.tag = known->second->tag;
    symbol.elements.push_back(element);
  }
  tmpl->symbols[symbol.id] = std::move(symbol);
  return true;
}

std::unique_ptr<AnimTemplate> ParseTemplate(const std::uint8_t* data, std::size_t size,
                                            const std::u16string& artwork_prefix) {
  Cursor in(data, size);
  std::uint32_t signature, length;
  if (!in.Read(&signature) || signature != kAnimTemplateSignature || !in.Read(&length)) return nullptr;
  auto tmpl = std::make_unique<AnimTemplate>();
  while (!in.AtEnd()) {
    std::uint32_t kind, chunk_length;
    if (!in.Read(&kind) || !in.Read(&chunk_length)) return nullptr;
    switch (kind) {
      case kChunkTrack: {
        AnimTrack root;
        if (!ReadTrack(in, 0, &root)) return nullptr;
        tmpl->root = std::move(root);
        break;
      }
      case kChunkSymbol:
        if (!ReadSymbol(in, artwork_prefix, tmpl.get())) return nullptr;
        break;
      case kChunkBackground: {
        std::uint8_t c[4];
        if (!in.Read(&c)) return nullptr;
        tmpl->background = (std::uint32_t{c[0]} << 24) | (std::uint32_t{c[1]} << 16) | (std::uint32_t{c[2]} << 8) | c[3];
        break;
      }
      case kChunkSpare:
        if (!in.Skip(2)) return nullptr;
        break;
      default:
        if (!in.Skip(chunk_length)) return nullptr;
        break;
    }
  }
  return tmpl;
}

// The whole file, or false when it cannot be read or is too large.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = winplat::OpenFileStream(path.c_str(), "rb");
  if (!file) return false;
  bool ok = false;
  if (fseeko(file, 0, SEEK_END) == 0) {
    const off_t size = ftello(file);
    if (size >= 0 && static_cast<std::uint64_t>(size) <= kMaxTemplateBytes && fseeko(file, 0, SEEK_SET) == 0) {
      bytes->resize(static_cast<std::size_t>(size));
      ok = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
  }
  std::fclose(file);
  return ok;
}

}  // namespace

void AnimTrack::Free() {
  for (AnimTrack& child : children) child.Free();
  children.clear();
  keyframes.clear();
}

void AnimElement::Free() {
  // The context draws into the picture, and the picture into the pixels: each goes before
  // what it works on.
  if (graphics) GdipDeleteGraphics(graphics);
  graphics = nullptr;
  if (bitmap) GdipDisposeImage(bitmap);
  bitmap = nullptr;
  pixels = {};
  width = height = 0;
}

AnimTag AnimTagOfText(std::string_view text) {
  static constexpr std::string_view kTags[] = {
      "VIDEO - A",      "VIDEO - B",      "MASKED-VIDEO-A",        "MASKED-VIDEO-B",        "FROZEN-VIDEO-A",
      "FROZEN-VIDEO-B", "MASKED-FROZEN-VIDEO-A", "MASKED-FROZEN-VIDEO-B", "TRANSFER-MASK",
  };
  for (int code = 0; code < kTagArtwork; ++code) {
    if (text == kTags[code]) return static_cast<AnimTag>(code);
  }
  return kTagArtwork;
}

std::unique_ptr<AnimTemplate> ReadAnimationTemplate(std::u16string_view directory, std::u16string_view name) {
  std::vector<std::uint8_t> bytes;
  std::u16string path(directory);
  path += name;
  if (!ReadFile(StringUtil().ToNarrow(path), &bytes)) return nullptr;
  const std::size_t dot = name.rfind(u'.');
  std::u16string artwork_prefix(directory);
  artwork_prefix += name.substr(0, dot);
  artwork_prefix += u'\\';
  return ParseTemplate(bytes.data(), bytes.size(), artwork_prefix);
}

float GetAnimationTemplateDuration(std::u16string_view directory, std::u16string_view name) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  const bool started = GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  float duration = -1.0f;
  // A root track that runs longer than kLongestFileSeconds either way is no length a style can
  // lay.
  if (std::unique_ptr<AnimTemplate> tmpl = ReadAnimationTemplate(directory, name); tmpl && tmpl->root)
    if (const double length = tmpl->root->end - tmpl->root->begin; std::fabs(length) <= kLongestFileSeconds)
      duration = static_cast<float>(length);
  if (started) GdiplusShutdown(token);
  return duration;
}
