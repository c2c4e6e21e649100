/*
 * Turns a font request into a shared instance and rasterises its characters with FreeType when
 * they are first asked for. ResolveFont picks a DejaVu file from the face name, pitch, family and
 * weight, works out the em size and looks for a matching instance before it opens a face and
 * computes metrics. The instance keeps that face open, and GlyphOf loads a byte through it once,
 * then answers from the instance's own cache.
 */
#include "platform/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/win/codepage.h"

namespace winplat::gdi {
namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

enum class Family { kSans, kMono, kSerif };

// Face names callers ask for, by the DejaVu family drawn for them. Any other name is drawn
// in the sans face unless the pitch or family asks for fixed pitch or a serif.
struct FaceName {
  const char* name;
  Family family;
};
constexpr FaceName kFaceNames[] = {
    {"ms sans serif", Family::kSans}, {"microsoft sans serif", Family::kSans}, {"arial", Family::kSans},
    {"tahoma", Family::kSans},        {"verdana", Family::kSans},              {"system", Family::kSans},
    {"helvetica", Family::kSans},     {"ms shell dlg", Family::kSans},         {"ms shell dlg 2", Family::kSans},
    {"dejavu sans", Family::kSans},   {"courier new", Family::kMono},          {"courier", Family::kMono},
    {"lucida console", Family::kMono}, {"consolas", Family::kMono},            {"fixedsys", Family::kMono},
    {"terminal", Family::kMono},      {"dejavu sans mono", Family::kMono},     {"times new roman", Family::kSerif},
    {"times", Family::kSerif},        {"georgia", Family::kSerif},             {"ms serif", Family::kSerif},
    {"dejavu serif", Family::kSerif},
};

// The folded name is compared exactly, so entries in kFaceNames must be written in folded form. A
// known name wins over the pitch and family bits.
Family FamilyOf(const LOGFONTA& lf) {
  std::string name;
  for (const char* p = lf.lfFaceName; *p && p < lf.lfFaceName + LF_FACESIZE; ++p) {
    name += static_cast<char>(winplat::FoldLatin1(static_cast<unsigned char>(*p)));
  }
  for (const FaceName& f : kFaceNames) {
    if (name == f.name) return f.family;
  }
  // The low two bits hold the pitch, the high four the family. Pitch is tested first, so 0x11
  // (fixed, roman) gives mono, while 0x12 gives serif.
  if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return Family::kMono;
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return Family::kSerif;
  return Family::kSans;
}

const char* FileOf(Family family, bool bold) {
  switch (family) {
    case Family::kMono: return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    case Family::kSerif: return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    default: return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  }
}

// A failed start is remembered as null and not tried again, so ResolveFont then answers null for
// every request.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

// Instances by (file, em size in 1/64 pixel, cell height asked for or 0, oblique, underline,
// strike-out). Kept for the process: windows keep drawing with them until it ends.
using Key = std::tuple<std::string, long, long, bool, bool, bool>;
std::map<Key, FontInstance*>& Instances() {
  static auto* instances = new std::map<Key, FontInstance*>;
  return *instances;
}

// The slant of italics drawn from upright outlines, about 12 degrees.
constexpr FT_Fixed kOblique = 0x0366A;

int RoundScaled(double units, double scale) { return static_cast<int>(std::lround(units * scale)); }

}  // namespace

FontInstance* ResolveFont(const LOGFONTA& font) {
  FT_Library library = Library();
  if (!library) return nullptr;
  const bool bold = font.lfWeight >= FW_SEMIBOLD;
  const Family family = FamilyOf(font);
  const std::string file = FileOf(family, bold);
  const std::string path = std::string(kFontFolder) + file;

  // The cell height (ascent + descent) of a request: lfHeight > 0 asks for it, lfHeight < 0
  // for the em size, 0 for 16-pixel cells.
  const LONG height = font.lfHeight == 0 ? 16 : font.lfHeight;
  long size26 = 0;
  {
    // The face's own proportions turn a cell height into an em size.
    static std::map<std::string, std::pair<int, int>>* proportions = new std::map<std::string, std::pair<int, int>>;
    // The em size is part of the instance key, so the proportions are needed before the lookup.
    // Caching them by file saves opening a face for a request already resolved.
    auto it = proportions->find(file);
    if (it == proportions->end()) {
      FT_Face probe = nullptr;
      if (FT_New_Face(library, path.c_str(), 0, &probe) != 0) return nullptr;
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(probe, FT_SFNT_OS2));
      // FreeType's descender is negative below the baseline, hence the subtraction; usWinDescent
      // is a positive distance.
      const int cell = os2 ? os2->usWinAscent + os2->usWinDescent : probe->ascender - probe->descender;
      it = proportions->emplace(file, std::make_pair(cell, static_cast<int>(probe->units_per_EM))).first;
      FT_Done_Face(probe);
    }
    const double cell_units = it->second.first;
    const double em_units = it->second.second;
    // With a cell of 2400 units and an em of 2048, a height of 16 gives 16 * 2048 / 2400 = 13.65
    // pixels, so size26 is 874. A height of -11 gives 704 whatever the proportions.
    const double em_pixels = height < 0 ? -static_cast<double>(height) : height * em_units / cell_units;
    size26 = std::max(64L, std::lround(em_pixels * 64));
  }
  // Built from resolved values, so arial and tahoma of one size and style share an instance. The
  // cell height is included because it also sets the descent.
  const Key key{file, size26, height > 0 ? height : 0, font.lfItalic != 0, font.lfUnderline != 0,
                font.lfStrikeOut != 0};
  auto found = Instances().find(key);
  if (found != Instances().end()) return found->second;

  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  // At 72 dots per inch a point is one pixel, so size26 is read as 1/64 pixels.
  if (FT_Set_Char_Size(face, 0, size26, 72, 72) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* instance = new FontInstance;
  instance->face_ = face;
  instance->oblique_ = font.lfItalic != 0;
  FontMetrics& m = instance->metrics_;
  const double scale = size26 / 64.0 / face->units_per_EM;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const int win_ascent = os2 ? os2->usWinAscent : face->ascender;
  const int win_descent = os2 ? os2->usWinDescent : -face->descender;
  // Rounding ascent and descent separately could miss a requested cell by a pixel, so the descent
  // below takes what the rounded ascent leaves: 16 - 13 = 3.
  m.ascent = RoundScaled(win_ascent, scale);
  // A cell-height request gets exactly that height.
  m.descent = height > 0 ? std::max(0, static_cast<int>(height) - m.ascent) : RoundScaled(win_descent, scale);
  m.height = m.ascent + m.descent;
  m.internal_leading = std::max(0, m.height - static_cast<int>(std::lround(size26 / 64.0)));
  m.average_width = std::max(1, RoundScaled(os2 ? os2->xAvgCharWidth : face->max_advance_width / 2, scale));
  m.max_width = std::max(1, RoundScaled(face->max_advance_width, scale));
  m.weight = bold ? FW_BOLD : FW_NORMAL;
  if (post) {
    m.underline_thickness = std::max(1, RoundScaled(post->underlineThickness, scale));
    // The font gives positions below the baseline as negative, while underline_offset counts rows
    // downwards, hence the sign change.
    m.underline_offset = std::max(1, RoundScaled(-post->underlinePosition, scale) - m.underline_thickness / 2);
  }
  if (os2) m.strikeout_offset = std::max(1, RoundScaled(os2->yStrikeoutPosition, scale));
  m.italic = font.lfItalic != 0;
  m.underline = font.lfUnderline != 0;
  m.strike_out = font.lfStrikeOut != 0;
  m.fixed_pitch = family == Family::kMono;
  m.face = std::string(face->family_name ? face->family_name : "") + (bold ? " Bold" : "");
  Instances().emplace(key, instance);
  return instance;
}

const Glyph& FontInstance::GlyphOf(unsigned char c) {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  // The entry exists before anything is loaded, so a failure is cached too: a failed load leaves
  // an empty glyph without width, a failed render keeps the advance but has no bitmap.
  Glyph& g = glyphs_[c];
  const char32_t code = winplat::Cp1252ToUnicode(c);
  // Tested on the Unicode value, not the byte: byte 0x80 is the euro sign, U+20AC, and must be
  // drawn.
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return g;
  auto* face = static_cast<FT_Face>(face_);
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  // Rounds 1/64 pixels to the nearest whole: 500 becomes 532 >> 6 = 8. The shear below changes
  // only the outline, so italics keep the upright advance.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (oblique_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Moves each point right by about 0.21 of its height; the baseline stays put.
    FT_Matrix shear{0x10000, kOblique, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& b = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
  // One bit per pixel, the leftmost in the high bit of each byte.
  for (int y = 0; y < g.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < g.width; ++x) {
      // Column 10 is in byte 1 under mask 0x20.
      g.coverage[static_cast<std::size_t>(y) * g.width + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  return g;
}

}  // namespace winplat::gdi
