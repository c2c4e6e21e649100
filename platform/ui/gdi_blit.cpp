// Pictures onto DCs: device-independent bitmaps row by row or stretched, and copies between DCs.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/gdi_internal.h"

using namespace winplat::gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Bounding both sides at 32767 keeps a row at 131068 bytes or less and lets DWORD sizes be cast to
// int without loss.
constexpr LONG kMaxDibSide = 32767;

// What a DIB's header says about its rows, after the checks; false for a header this cannot
// draw (only 24 and 32 bits of BI_RGB with DIB_RGB_COLORS).
struct DibLayout {
  int width = 0;
  int height = 0;
  bool bottom_up = true;
  int bytes_per_pixel = 0;
  // Bytes from one row to the next, padding included: 3 pixels of 24 bits give (72 + 31) / 32 * 4
  // = 12, of which 9 hold colour.
  std::size_t stride = 0;
};

// Writes out only after every check has passed. A biSize above the basic header is accepted, since
// the larger headers begin with the same fields.
bool ReadLayout(const BITMAPINFO* info, UINT usage, DibLayout* out) {
  if (!info || usage != DIB_RGB_COLORS) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
  if (h.biBitCount != 24 && h.biBitCount != 32) return false;
  // The lower bound on biHeight is tested before the sign is dropped, so the negation below cannot
  // overflow.
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 || h.biHeight < -kMaxDibSide ||
      h.biHeight > kMaxDibSide) {
    return false;
  }
  out->width = h.biWidth;
  out->bottom_up = h.biHeight > 0;
  out->height = out->bottom_up ? h.biHeight : -h.biHeight;
  out->bytes_per_pixel = h.biBitCount / 8;
  // Rows are padded to whole 32-bit words.
  out->stride = (static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  return true;
}

// The bytes lie blue, green, red, and the result is 0xRRGGBB: bytes 10 20 30 (hex) give 0x302010.
// The fourth byte of a 32-bit pixel is ignored.
std::uint32_t DibPixel(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// DIB rows are counted from the bottom of a bottom-up DIB and from the top of a top-down one;
// row r of the DIB is the r-th row in memory either way. visual is counted from the top of a
// source rectangle whose DIB rows are first..first + count - 1.
int DibRowOf(const DibLayout& dib, int first, int count, int visual) {
  // With first 2 and count 3, visual 0 is row 4 in a bottom-up DIB and row 2 in a top-down one.
  return dib.bottom_up ? first + count - 1 - visual : first + visual;
}

// The operation code is the third byte of the DWORD: SRCCOPY, 0x00CC0020, gives 0xCC.
std::uint8_t RopCode(DWORD rop) { return static_cast<std::uint8_t>(rop >> 16); }

// Bits i and i + 2 of the code differ only in the source bit, so the source matters when such a
// pair is unequal. 0xCC gives 0xFF & 0x33, not zero; 0xF0 gives 0xCC & 0x33, zero.
bool UsesSource(std::uint8_t op) { return ((op ^ (op >> 2)) & 0x33) != 0; }

// Without a brush, or with a null one, the pattern counts as black.
std::uint32_t PatternOf(const Dc& dc) { return dc.brush && !dc.brush->null ? PixelOf(dc.brush->colour) : 0; }

std::string DibText(const BITMAPINFO* info) {
  if (!info) return "null";
  const BITMAPINFOHEADER& h = info->bmiHeader;
  return "dib " + std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight) + "x" + std::to_string(h.biBitCount);
}

}  // namespace

// Copies without scaling by walking the visible destination pixels and looking up the DIB pixel
// for each. The result is scan_lines even when clipping leaves nothing to draw, and 0 when an
// argument is refused.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y, UINT start_scan,
                      UINT scan_lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  DibLayout dib;
  // The sizes are compared unsigned, so a negative number passed as a DWORD becomes huge and is
  // refused here.
  if (!d || !bits || !ReadLayout(info, usage, &dib) || width > static_cast<DWORD>(kMaxDibSide) ||
      height > static_cast<DWORD>(kMaxDibSide) || scan_lines > static_cast<UINT>(dib.height) ||
      start_scan > static_cast<UINT>(dib.height)) {
    return 0;
  }
  if (TraceOn()) {
    Trace("SetDIBitsToDevice", TraceInts({x, y, width, height, src_x, src_y, start_scan, scan_lines}), DibText(info));
  }
  const auto* data = static_cast<const std::uint8_t*>(bits);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const Target t = d->GetTarget();
  const RECT area = ToDevice(*d, RECT{x, y, x + w, y + h});
  for (const RECT& r : ClipTo(*d, t, area)) {
    for (int py = r.top; py < r.bottom; ++py) {
      const long long row = DibRowOf(dib, src_y, h, py - area.top);
      // Only the rows the data holds are drawn.
      if (row < static_cast<long long>(start_scan) || row >= static_cast<long long>(start_scan) + scan_lines) continue;
      // bits begins at row start_scan, not at row 0: with start_scan 4, row 6 lies two strides in.
      const std::uint8_t* line = data + static_cast<std::size_t>(row - start_scan) * dib.stride;
      std::uint32_t* out = t.pixels + static_cast<std::size_t>(py) * t.width;
      for (int px = r.left; px < r.right; ++px) {
        // Counting from area.left rather than r.left keeps the picture in place when the clip cuts
        // off its left side.
        const long long column = static_cast<long long>(src_x) + (px - area.left);
        if (column < 0 || column >= dib.width) continue;
        out[px] = DibPixel(line + column * dib.bytes_per_pixel);
      }
    }
  }
  return static_cast<int>(scan_lines);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                  int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  DibLayout dib;
  if (!d || !bits || !ReadLayout(info, usage, &dib)) return 0;
  if (TraceOn()) {
    Trace("StretchDIBits", TraceInts({x, y, width, height, src_x, src_y, src_width, src_height}), DibText(info),
          TraceColour(rop));
  }
  if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return 0;
  // Negative sizes mirror; both rectangles become positive with a flip per axis.
  bool flip_x = false, flip_y = false;
  // Working in long long lets even the most negative int be negated. A width of -10 at x 50
  // becomes 10 at 40 with flip_x set; a negative source width as well toggles the flip back off.
  long long dx = x, dy = y, dw = width, dh = height, sx = src_x, sy = src_y, sw = src_width, sh = src_height;
  if (dw < 0) dx += dw, dw = -dw, flip_x = !flip_x;
  if (dh < 0) dy += dh, dh = -dh, flip_y = !flip_y;
  if (sw < 0) sx += sw, sw = -sw, flip_x = !flip_x;
  if (sh < 0) sy += sh, sh = -sh, flip_y = !flip_y;
  // The limit applies to magnitudes, so it has to follow the sign handling.
  if (dw > kMaxDibSide || dh > kMaxDibSide || sw > kMaxDibSide || sh > kMaxDibSide) return 0;
  const auto* data = static_cast<const std::uint8_t*>(bits);
  const std::uint8_t op = RopCode(rop);
  const std::uint32_t pattern = PatternOf(*d);
  const Target t = d->GetTarget();
  const RECT area = ToDevice(*d, RECT{static_cast<LONG>(dx), static_cast<LONG>(dy), static_cast<LONG>(dx + dw),
                                      static_cast<LONG>(dy + dh)});
  for (const RECT& r : ClipTo(*d, t, area)) {
    for (int py = r.top; py < r.bottom; ++py) {
      // The destination pixel's centre, mapped into the source rectangle.
      long long j = py - area.top;
      // Mirroring the destination offset is enough for either rectangle's flip, as the source
      // position is derived from it.
      if (flip_y) j = dh - 1 - j;
      // Two rows from a source of four take 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3; four rows from two
      // take 0, 0, 1, 1. The result stays below sh because 2 * j + 1 is less than 2 * dh.
      const long long visual = (2 * j + 1) * sh / (2 * dh);
      const long long row = DibRowOf(dib, static_cast<int>(sy), static_cast<int>(sh), static_cast<int>(visual));
      // Source rows outside the DIB leave the destination untouched, as do columns below.
      if (row < 0 || row >= dib.height) continue;
      const std::uint8_t* line = data + static_cast<std::size_t>(row) * dib.stride;
      std::uint32_t* out = t.pixels + static_cast<std::size_t>(py) * t.width;
      for (int px = r.left; px < r.right; ++px) {
        long long i = px - area.left;
        if (flip_x) i = dw - 1 - i;
        const long long column = sx + (2 * i + 1) * sw / (2 * dw);
        if (column < 0 || column >= dib.width) continue;
        out[px] = Rop3(op, pattern, DibPixel(line + column * dib.bytes_per_pixel), out[px]);
      }
    }
  }
  // The source height without its sign, whatever number of rows was drawn.
  return static_cast<int>(sh);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int src_x, int src_y, DWORD rop) {
  Guard guard(Lock());
  Dc* d = FindDc(dest);
  const std::uint8_t op = RopCode(rop);
  // The source handle is looked up only when the operation reads it, so a pattern-only or
  // destination-only code works with any source value.
  Dc* s = UsesSource(op) ? FindDc(source) : nullptr;
  if (!d || (UsesSource(op) && !s)) return FALSE;
  if (TraceOn()) Trace("BitBlt", TraceInts({x, y, width, height, src_x, src_y}), TraceColour(rop));
  if (width <= 0 || height <= 0) return TRUE;
  const Target t = d->GetTarget();
  const RECT area = ToDevice(*d, RECT{x, y, x + width, y + height});
  const std::vector<RECT> pieces = ClipTo(*d, t, area);
  // No visible piece also covers a destination without pixels, so the writes below have a buffer.
  if (pieces.empty()) return TRUE;
  // The visible part of the source is read whole before anything is written, so a copy
  // within one target may overlap itself. Pixels outside the source's target leave the
  // destination as it is.
  const RECT visible = Bounds(pieces);
  // The copy spans the bounds of the visible pieces, not the requested area, so a huge request
  // clipped to a small window stays cheap.
  const int cw = visible.right - visible.left;
  const int ch = visible.bottom - visible.top;
  std::vector<std::uint32_t> copy;
  // Marks which copied pixels exist; a zero in copy could just as well be black.
  std::vector<std::uint8_t> present;
  if (s) {
    const Target st = s->GetTarget();
    // The source's clip plays no part here; its target's edges alone decide what can be read.
    const POINT origin = ToDevice(*s, POINT{src_x, src_y});
    copy.assign(static_cast<std::size_t>(cw) * ch, 0);
    present.assign(copy.size(), 0);
    for (int j = 0; j < ch && st.pixels; ++j) {
      // Skips the part clipped off the destination: with area.top -5, visible.top 0 and origin.y
      // 10, reading starts at row 15.
      const long long sy = static_cast<long long>(origin.y) + (visible.top - area.top) + j;
      if (sy < 0 || sy >= st.height) continue;
      for (int i = 0; i < cw; ++i) {
        const long long sx = static_cast<long long>(origin.x) + (visible.left - area.left) + i;
        if (sx < 0 || sx >= st.width) continue;
        copy[static_cast<std::size_t>(j) * cw + i] = st.pixels[static_cast<std::size_t>(sy) * st.width + sx];
        present[static_cast<std::size_t>(j) * cw + i] = 1;
      }
    }
  }
  const std::uint32_t pattern = PatternOf(*d);
  for (const RECT& r : pieces) {
    for (int py = r.top; py < r.bottom; ++py) {
      std::uint32_t* out = t.pixels + static_cast<std::size_t>(py) * t.width;
      for (int px = r.left; px < r.right; ++px) {
        // The index is relative to visible, matching how copy was filled, and not to the single
        // piece r.
        const std::size_t k = static_cast<std::size_t>(py - visible.top) * cw + (px - visible.left);
        if (s && !present[k]) continue;
        // Without a source the 0 passed has no effect, since UsesSource found the code independent
        // of it. The mask drops the top byte, which Rop3 would hand through for 0xCC.
        out[px] = Rop3(op, pattern, s ? copy[k] & 0xFFFFFF : 0, out[px]);
      }
    }
  }
  return TRUE;
}
