// Fonts of the software GDI: a LOGFONTA resolved to one of the DejaVu faces at a pixel size,
// its metrics in whole pixels and its glyphs as coverage masks.
//
// Rendering settings are fixed (the fonts' own hinting for black-and-white glyphs, as the
// classic look draws dialog text, advances in whole pixels, no kerning), so the same text
// gives the same pixels wherever the same FreeType and fonts are installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/gdi.h"

namespace winplat::gdi {

struct FontMetrics {
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
  int height = 0;   // ascent + descent: one line
  int internal_leading = 0;
  int average_width = 0;
  int max_width = 0;
  int weight = FW_NORMAL;
  int underline_offset = 1;  // rows below the baseline where an underline starts
  int underline_thickness = 1;
  int strikeout_offset = 3;  // rows above the baseline where a strike-out line starts
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  bool fixed_pitch = false;
  std::string face;  // the DejaVu face drawn
};

struct Glyph {
  int advance = 0;  // whole pixels
  int left = 0;     // bitmap's left edge from the pen position
  int top = 0;      // bitmap's top row above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // width x rows, 0 or 255
};

class FontInstance;

// The instance for a font request; null when the font files cannot be read. Instances live
// for the process and are shared by equal requests.
FontInstance* ResolveFont(const LOGFONTA& font);

class FontInstance {
 public:
  const FontMetrics& Metrics() const { return metrics_; }
  // The glyph of a code-page 1252 byte; control characters have none and no width.
  const Glyph& GlyphOf(unsigned char c);

 private:
  friend FontInstance* ResolveFont(const LOGFONTA& font);
  FontInstance() = default;
  void* face_ = nullptr;  // FT_Face
  bool oblique_ = false;
  FontMetrics metrics_;
  std::unordered_map<unsigned char, Glyph> glyphs_;
};

}  // namespace winplat::gdi
