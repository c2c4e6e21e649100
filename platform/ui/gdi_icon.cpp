// Icons: straight-alpha pictures with a mask, made from our PNG resources or from bitmaps,
// and drawn onto DCs.
#include <algorithm>
#include <string>

#include "platform/ui/gdi_internal.h"

namespace winplat::gdi {

// Builds icons from PNG data or from colour and mask bitmaps, gives them back as bitmaps and draws
// them onto DCs. An icon keeps no separate mask: CreateIconIndirect folds the mask into the alpha
// byte, while GetIconInfo and mask drawing derive one again by splitting alpha at 0x80. Resample
// serves both loading and drawing; it weights colour by alpha so that transparent pixels do not
// tint the edges. Icons live in the shared object table, so the public calls hold the GDI lock
// while they use it.
std::vector<std::uint32_t> Resample(const std::uint32_t* argb, int width, int height, int out_width,
                                    int out_height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(out_width) * out_height);
  for (int y = 0; y < out_height; ++y) {
    // The source rows under output row y. Shrinking 3 rows to 2 gives the spans 0..1 and 1..3, end
    // excluded.
    const int y0 = static_cast<int>(static_cast<long long>(y) * height / out_height);
    // When enlarging, both ends can round to the same row; the max keeps one row in the span, so n
    // below is never zero.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * height / out_height));
    for (int x = 0; x < out_width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * width / out_width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * width / out_width));
      std::uint64_t a = 0, r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = argb[static_cast<std::size_t>(sy) * width + sx];
          const std::uint32_t pa = p >> 24;
          a += pa;
          r += ((p >> 16) & 0xFF) * pa;
          g += ((p >> 8) & 0xFF) * pa;
          b += (p & 0xFF) * pa;
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
      std::uint32_t pixel = 0;
      // With no alpha at all the pixel stays zero, which also avoids dividing by a. Adding half
      // the divisor rounds to nearest: opaque red beside a clear pixel gives alpha (255 + 1) / 2 =
      // 128 and red still 255.
      if (a > 0) {
        pixel = static_cast<std::uint32_t>((a + n / 2) / n) << 24 | static_cast<std::uint32_t>((r + a / 2) / a) << 16 |
                static_cast<std::uint32_t>((g + a / 2) / a) << 8 | static_cast<std::uint32_t>((b + a / 2) / a);
      }
      out[static_cast<std::size_t>(y) * out_width + x] = pixel;
    }
  }
  return out;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Limits both stored and drawn sizes, and so the buffers that scaling allocates.
constexpr int kMaxIconSide = 256;
constexpr int kSystemIconSide = 32;

std::shared_ptr<Icon> FindIcon(HICON icon) { return Find<Icon>(icon, Kind::kIcon); }

HICON AddIcon(std::shared_ptr<Icon> icon) { return HandleOf<HICON>(AddObject(std::move(icon))); }

// The bitmap gets its own copy of pixels, which must hold width x height words because the
// assignment replaces the buffer the constructor sized.
HBITMAP AddBitmap(int width, int height, const std::vector<std::uint32_t>& pixels) {
  auto bitmap = std::make_shared<Bitmap>(width, height);
  bitmap->pixels = pixels;
  return HandleOf<HBITMAP>(AddObject(std::move(bitmap)));
}

}  // namespace

HICON GdiIconFromPng(const void* data, std::size_t size, int width, int height) {
  if (width < 0 || height < 0 || width > kMaxIconSide || height > kMaxIconSide) return nullptr;
  int w = 0, h = 0;
  std::vector<std::uint32_t> argb;
  if (!DecodePng(data, size, kMaxIconSide, &w, &h, &argb)) return nullptr;
  // Zero means the picture's own size, separately for each side: a 32 x 32 PNG asked for at width
  // 16 and height 0 becomes 16 x 32.
  const int out_w = width ? width : w;
  const int out_h = height ? height : h;
  Guard guard(Lock());
  auto icon = std::make_shared<Icon>(out_w, out_h);
  icon->argb = out_w == w && out_h == h ? std::move(argb) : Resample(argb.data(), w, h, out_w, out_h);
  icon->hotspot_x = static_cast<DWORD>(out_w / 2);
  icon->hotspot_y = static_cast<DWORD>(out_h / 2);
  return AddIcon(std::move(icon));
}

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return nullptr;
  Guard guard(Lock());
  auto colour = Find<Bitmap>(info->hbmColor, Kind::kBitmap);
  // The mask may be left out, but a handle that is given must name a live bitmap.
  auto mask = info->hbmMask ? Find<Bitmap>(info->hbmMask, Kind::kBitmap) : nullptr;
  if (!colour || (info->hbmMask && !mask) || colour->width > kMaxIconSide || colour->height > kMaxIconSide) {
    return nullptr;
  }
  // The loop below uses one index for both bitmaps, so the widths must match and the mask needs at
  // least as many rows. Extra mask rows are ignored.
  if (mask && (mask->width != colour->width || mask->height < colour->height)) return nullptr;
  auto icon = std::make_shared<Icon>(colour->width, colour->height);
  // A single nonzero alpha byte means the colours carry their own alpha, and the mask is then
  // ignored. Otherwise nonzero mask pixels become transparent and the rest opaque.
  const bool has_alpha =
      std::any_of(colour->pixels.begin(), colour->pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
  for (std::size_t i = 0; i < colour->pixels.size(); ++i) {
    const std::uint32_t p = colour->pixels[i];
    std::uint32_t alpha = 0xFF;
    if (has_alpha) alpha = p >> 24;
    else if (mask && (mask->pixels[i] & 0xFFFFFF) != 0) alpha = 0;
    icon->argb[i] = alpha << 24 | (p & 0xFFFFFF);
  }
  icon->is_icon = info->fIcon != 0;
  // An icon's hotspot is its centre whatever the caller passed; only a cursor keeps the given one.
  icon->hotspot_x = info->fIcon ? static_cast<DWORD>(colour->width / 2) : info->xHotspot;
  icon->hotspot_y = info->fIcon ? static_cast<DWORD>(colour->height / 2) : info->yHotspot;
  return AddIcon(std::move(icon));
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  Guard guard(Lock());
  auto i = FindIcon(icon);
  if (!i || !info) return FALSE;
  std::vector<std::uint32_t> mask(i->argb.size());
  for (std::size_t k = 0; k < mask.size(); ++k) mask[k] = (i->argb[k] >> 24) >= 0x80 ? 0 : 0xFFFFFF;
  info->fIcon = i->is_icon ? TRUE : FALSE;
  info->xHotspot = i->hotspot_x;
  info->yHotspot = i->hotspot_y;
  // Each call adds two new bitmaps to the table, and they stay there until the caller deletes
  // them. The colour bitmap keeps its alpha, so passing the pair to CreateIconIndirect preserves
  // soft edges.
  info->hbmMask = AddBitmap(i->width, i->height, mask);
  info->hbmColor = AddBitmap(i->width, i->height, i->argb);
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  Guard guard(Lock());
  return RemoveObject(reinterpret_cast<std::uintptr_t>(icon), Kind::kIcon) ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH background, UINT flags) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  auto i = FindIcon(icon);
  if (!d || !i || width < 0 || height < 0 || width > kMaxIconSide || height > kMaxIconSide) return FALSE;
  if (TraceOn()) {
    Trace("DrawIconEx", TraceInts({x, y}),
          std::to_string(i->width) + "x" + std::to_string(i->height),
          std::to_string(width) + "x" + std::to_string(height), std::to_string(flags));
  }
  const bool defaulted = (flags & DI_DEFAULTSIZE) != 0;
  // An explicit size wins, then the system size if DI_DEFAULTSIZE is set, then the icon's own.
  const int w = width ? width : (defaulted ? kSystemIconSide : i->width);
  const int h = height ? height : (defaulted ? kSystemIconSide : i->height);
  // Only the position is converted, since the mapping from logical to device pixels is a pure
  // shift.
  const POINT at = ToDevice(*d, POINT{x, y});
  // The background goes down first so that partly transparent pixels blend with it.
  if (background) {
    auto b = BrushArgument(background);
    if (b && !b->null) FillDevice(*d, RECT{at.x, at.y, at.x + w, at.y + h}, PixelOf(b->colour));
  }
  const std::vector<std::uint32_t> scaled = w == i->width && h == i->height ? i->argb : Resample(i->argb.data(), i->width, i->height, w, h);
  switch (flags & DI_NORMAL) {
    case DI_NORMAL:
      BlendArgb(*d, at.x, at.y, scaled.data(), w, h, w);
      break;
    case DI_IMAGE: {
      std::vector<std::uint32_t> opaque(scaled.size());
      // Full alpha makes transparent pixels show their stored colour as well.
      for (std::size_t k = 0; k < scaled.size(); ++k) opaque[k] = 0xFF000000u | (scaled[k] & 0xFFFFFF);
      BlendArgb(*d, at.x, at.y, opaque.data(), w, h, w);
      break;
    }
    case DI_MASK: {
      // The mask ANDed in: the icon's shape turns black, the rest stays.
      std::vector<std::uint32_t> shape(scaled.size());
      // Opaque black where the icon is at least half opaque; zero alpha elsewhere leaves the
      // destination as it was.
      for (std::size_t k = 0; k < scaled.size(); ++k) shape[k] = (scaled[k] >> 24) >= 0x80 ? 0xFF000000u : 0;
      BlendArgb(*d, at.x, at.y, shape.data(), w, h, w);
      break;
    }
    // With neither image nor mask requested, only the background is painted.
    default:
      break;
  }
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  // Zero sizes with DI_DEFAULTSIZE draw at 32 x 32, scaling icons stored at another size.
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
