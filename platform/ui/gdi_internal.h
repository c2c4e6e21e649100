// Inside the software GDI: the one table of objects, the objects themselves, device contexts
// and the clipped pixel spans every drawing call comes down to.
//
// One process-wide lock guards all GDI state; every public call holds it for its whole run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_surface.h"

struct GdiSurface {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

namespace winplat::gdi {

std::recursive_mutex& Lock();

enum class Kind : std::uint8_t { kDc = 1, kPen, kBrush, kFont, kBitmap, kIcon, kImageList };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;  // owned by the system: DeleteObject keeps it
};

// Pixels are 0x00RRGGBB words; colours come in as COLORREF 0x00BBGGRR.
constexpr std::uint32_t PixelOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColourOf(std::uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

struct Bitmap : Object {
  Bitmap(int w, int h) : Object(Kind::kBitmap), width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // top-down; the high byte carries alpha for icon colours
  HDC selected_in = nullptr;          // the memory DC it is selected into
};

struct Pen : Object {
  Pen() : Object(Kind::kPen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
};

struct Brush : Object {
  Brush() : Object(Kind::kBrush) {}
  bool null = false;
  COLORREF colour = 0;
};

struct Font : Object {
  Font() : Object(Kind::kFont) {}
  LOGFONTA logfont{};
};

// Icons and cursors: straight (not premultiplied) 0xAARRGGBB words, top-down.
struct Icon : Object {
  Icon(int w, int h) : Object(Kind::kIcon), width(w), height(h), argb(std::size_t(w) * std::size_t(h)) {}
  int width;
  int height;
  std::vector<std::uint32_t> argb;
  bool is_icon = true;
  DWORD hotspot_x = 0;
  DWORD hotspot_y = 0;
};

// A view of the pixels a DC draws into.
struct Target {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

struct Dc : Object {
  Dc() : Object(Kind::kDc) {}
  enum Type { kSurface, kMemory } type = kSurface;
  GdiSurface* surface = nullptr;   // a surface DC draws here; null once the surface is gone
  std::shared_ptr<Bitmap> bitmap;  // a memory DC draws into its selected bitmap
  HBITMAP bitmap_handle = nullptr;
  std::shared_ptr<Bitmap> own_bitmap;  // the 1 x 1 bitmap a memory DC starts with
  HBITMAP own_bitmap_handle = nullptr;
  POINT base{0, 0};  // device pixel of logical (0, 0) before origins
  POINT viewport{0, 0};
  POINT window{0, 0};
  std::vector<RECT> base_clip;  // device pixels, disjoint
  std::vector<RECT> clip;       // device pixels, disjoint, inside base_clip
  std::shared_ptr<Pen> pen;
  HPEN pen_handle = nullptr;
  std::shared_ptr<Brush> brush;
  HBRUSH brush_handle = nullptr;
  std::shared_ptr<Font> font;
  HFONT font_handle = nullptr;
  COLORREF text_colour = 0;
  COLORREF bk_colour = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int fill_mode = ALTERNATE;
  int stretch_mode = BLACKONWHITE;
  POINT position{0, 0};

  // Device x = logical x + OffsetX().
  LONG OffsetX() const { return base.x + viewport.x - window.x; }
  LONG OffsetY() const { return base.y + viewport.y - window.y; }
  Target GetTarget() const;
};

// ---- the object table --------------------------------------------------------------------

// Adds an object and answers its handle (as the untyped word; callers cast).
std::uintptr_t AddObject(std::shared_ptr<Object> object);
// The object of a live handle of that kind; null for any other handle.
std::shared_ptr<Object> FindObject(std::uintptr_t handle, Kind kind);
// Removes the handle from the table (a stale handle afterwards); false when not live.
bool RemoveObject(std::uintptr_t handle, Kind kind);
// Every live DC, for surfaces going away under them.
std::vector<Dc*> LiveDcs();

template <class T>
std::shared_ptr<T> Find(const void* handle, Kind kind) {
  return std::static_pointer_cast<T>(FindObject(reinterpret_cast<std::uintptr_t>(handle), kind));
}
template <class H>
H HandleOf(std::uintptr_t word) {
  return reinterpret_cast<H>(word);
}

// The drawing state of a new DC: white brush, black pen, system font.
void InitDcState(Dc* dc);
// A DC of a live handle; null otherwise.
Dc* FindDc(HDC dc);
// The brush a FillRect-style call means: a brush handle or a system colour + 1.
std::shared_ptr<Brush> BrushArgument(HBRUSH brush);

// ---- rectangles and clipping -------------------------------------------------------------

inline bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT Intersect(const RECT& a, const RECT& b);
// a minus b as up to four disjoint rectangles appended to out.
void Subtract(const RECT& a, const RECT& b, std::vector<RECT>* out);
// Disjoint rectangles covering the union of rects.
std::vector<RECT> DisjointUnion(const RECT* rects, int count);
// NULLREGION, SIMPLEREGION or COMPLEXREGION for a disjoint clip.
int ClipKind(const std::vector<RECT>& clip);
RECT Bounds(const std::vector<RECT>& rects);

// The DC's clip limited to its target and to area (device pixels).
std::vector<RECT> ClipTo(const Dc& dc, const Target& target, const RECT& area);
bool PointVisible(const Dc& dc, const Target& target, int x, int y);

// ---- pixel operations in device pixels ---------------------------------------------------

// The bitwise result of a ternary raster operation (bits 16-23 of the code) on pattern,
// source and destination words.
std::uint32_t Rop3(std::uint8_t op, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);
void FillDevice(Dc& dc, const RECT& area, std::uint32_t pixel);
void InvertDevice(Dc& dc, const RECT& area);
void SetDevicePixel(Dc& dc, const Target& target, int x, int y, std::uint32_t pixel);
// A 1-pixel line from (x0, y0) to (x1, y1) excluding the end, in the pen's style and width.
void LineDevice(Dc& dc, const Pen& pen, POINT from, POINT to);
// Fills a polygon of device points by the fill mode.
void FillPolygonDevice(Dc& dc, const POINT* points, int count, int fill_mode, std::uint32_t pixel);
// Blends a coverage mask (0..255, width x height bytes) in colour at device (x, y), inside
// limit (device pixels).
void BlendCoverage(Dc& dc, int x, int y, const std::uint8_t* coverage, int width, int height,
                   int pitch, std::uint32_t pixel, const RECT& limit);
// Draws straight 0xAARRGGBB pixels over the destination by their alpha at device (x, y).
void BlendArgb(Dc& dc, int x, int y, const std::uint32_t* argb, int width, int height, int pitch);

// Logical to device.
inline RECT ToDevice(const Dc& dc, const RECT& r) {
  return RECT{r.left + dc.OffsetX(), r.top + dc.OffsetY(), r.right + dc.OffsetX(), r.bottom + dc.OffsetY()};
}
inline POINT ToDevice(const Dc& dc, POINT p) { return POINT{p.x + dc.OffsetX(), p.y + dc.OffsetY()}; }
// A rectangle with right >= left and bottom >= top.
RECT Normalized(const RECT& r);

DWORD SysColour(int index);

// Straight 0xAARRGGBB pixels of width x height resampled to out_width x out_height: each
// pixel the alpha-weighted mean of the source pixels under it (at least the nearest one).
std::vector<std::uint32_t> Resample(const std::uint32_t* argb, int width, int height, int out_width,
                                    int out_height);

// PNG bytes to straight 0xAARRGGBB pixels, top-down; false for bytes that are no PNG this can
// read or a side above max_side.
bool DecodePng(const void* data, std::size_t size, int max_side, int* width, int* height,
               std::vector<std::uint32_t>* argb);

// ---- trace -------------------------------------------------------------------------------

bool TraceOn();
void TraceAdd(std::string line);
std::string TraceRect(const RECT* r);
std::string TraceColour(COLORREF c);
std::string TraceBrush(HBRUSH brush);
std::string TraceObject(HGDIOBJ object);
std::string TraceText(const char* text, int length);
// Numbers joined by commas: "1,2,3".
std::string TraceInts(std::initializer_list<long long> values);

// A trace line of the call's name and its arguments separated by ", ".
template <class... A>
void Trace(const char* name, const A&... args) {
  std::string line = name;
  const char* sep = " ";
  ((line += sep, line += args, sep = ", "), ...);
  TraceAdd(std::move(line));
}

}  // namespace winplat::gdi
