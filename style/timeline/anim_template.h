// Animation templates: the binary files of a style's overlay animations. A template holds a
// tree of timed tracks whose keyframes place symbols (groups of picture elements) by a matrix
// and a colour transform, the symbols, and a background colour; each element's artwork is a
// PNG file in a folder beside the template. The styles read templates to learn how long an
// overlay animation runs.
//
// The file is little-endian: the signature 0xBABEB00B, a length word, then chunks of (kind,
// length, content) to the end of the file. Kinds 1 (the track tree), 5 (a symbol), 6 (the
// background colour) and 7 (two unused bytes) are read by their content, whatever their length
// says; other kinds are skipped by their length. A file that ends inside a chunk, nests tracks
// deeper than kMaxTrackDepth or is larger than kMaxTemplateBytes is not read at all.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture/gdiplus.h"

constexpr std::uint32_t kAnimTemplateSignature = 0xBABEB00B;
constexpr int kMaxTrackDepth = 64;
constexpr std::size_t kMaxTemplateBytes = std::size_t{64} << 20;

struct AnimMatrix {
  double scale_x = 1.0;
  double scale_y = 1.0;
  double rotate_skew0 = 0.0;
  double rotate_skew1 = 0.0;
  double translate_x = 0.0;
  double translate_y = 0.0;
};

// Per colour channel, in one order: a multiplier and an addition.
struct AnimColorTransform {
  float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::int32_t add[4] = {0, 0, 0, 0};
};

struct AnimKeyframe {
  double time = 0.0;
  std::uint32_t symbol_id = 0;
  bool interpolate = false;
  bool last = false;
  AnimMatrix matrix;
  AnimColorTransform color;
  bool has_color = false;
};

struct AnimTrack {
  AnimTrack() = default;
  AnimTrack(const AnimTrack&) = default;
  AnimTrack(AnimTrack&&) = default;
  AnimTrack& operator=(const AnimTrack&) = default;
  AnimTrack& operator=(AnimTrack&&) = default;
  ~AnimTrack() { Free(); }

  // Releases the tree below the track: the child tracks first, then the keyframes.
  void Free();

  std::uint32_t depth = 0;
  double begin = 0.0;  // seconds
  double end = 0.0;
  std::vector<AnimKeyframe> keyframes;
  std::vector<AnimTrack> children;  // in file order
};

// What an element's artwork stands for, read from the colours of its first eight pixels.
enum AnimTag : int {
  kTagVideoA = 0,
  kTagVideoB = 1,
  kTagMaskedVideoA = 2,
  kTagMaskedVideoB = 3,
  kTagFrozenVideoA = 4,
  kTagFrozenVideoB = 5,
  kTagMaskedFrozenVideoA = 6,
  kTagMaskedFrozenVideoB = 7,
  kTagTransferMask = 8,
  kTagArtwork = 9,  // ordinary artwork, and elements without artwork
};

// An element of a symbol, placed by its matrix; its artwork is the template's (by its id).
struct AnimSymbolElement {
  std::uint32_t id = 0;
  AnimMatrix matrix;
  AnimTag tag = kTagArtwork;
};

struct AnimSymbol {
  std::uint32_t id = 0;
  double bounds[4] = {0.0, 0.0, 0.0, 0.0};
  std::vector<AnimSymbolElement> elements;
};

// An element's artwork: the PNG drawn at its own size into a transparent 32-bit ARGB picture,
// with a drawing context on it. A transfer mask has become white with the artwork's former
// blue as its alpha.
class AnimElement {
 public:
  AnimElement() = default;
  ~AnimElement() { Free(); }
  AnimElement(const AnimElement&) = delete;
  AnimElement& operator=(const AnimElement&) = delete;

  // Releases the drawing context, the picture and then the pixels the picture was drawn in.
  void Free();

  INT width = 0;
  INT height = 0;
  std::vector<ARGB> pixels;  // rows of width words
  GpBitmap* bitmap = nullptr;
  GpGraphics* graphics = nullptr;
  AnimTag tag = kTagArtwork;
};

struct AnimTemplate {
  std::optional<AnimTrack> root;  // the file's last track tree
  std::map<std::uint32_t, AnimSymbol> symbols;
  std::map<std::uint32_t, std::unique_ptr<AnimElement>> artwork;  // by element id
  std::optional<std::uint32_t> background;  // 0xc0c1c2c3 of the colour bytes in file order
};

// The tag code of the text of an artwork's first pixels (exact, whole text).
AnimTag AnimTagOfText(std::string_view text);

// Reads directory + name (the directory ends with its separator; both Windows paths). The
// artwork of element n is directory, name up to its last '.', '\', n, ".png"; an element
// whose artwork cannot be read has none. Null when the file cannot be read or is malformed.
// The picture library must be started while it reads.
std::unique_ptr<AnimTemplate> ReadAnimationTemplate(std::u16string_view directory, std::u16string_view name);

// The root track's end minus its begin, in seconds; -1 when the template cannot be read, has
// no track tree or gives a length beyond kLongestFileSeconds either way. Starts and shuts down
// the picture library around the read.
float GetAnimationTemplateDuration(std::u16string_view directory, std::u16string_view name);
