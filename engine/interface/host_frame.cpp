#include "engine/interface/host_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/foundation/band_workers.h"
#include "engine/core/kernels/cross_fade.h"
#include "engine/core/kernels/edge_fix.h"
#include "engine/core/kernels/mask_blend.h"
#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/plane_ops.h"
#include "engine/interface/orv_exports.h"

namespace {

// A pitch that still fits 32 bits when doubled for a field.
constexpr std::int64_t kMaxPitch = 0x3FFFFFFF;

bool IsYuv(std::uint32_t format) { return format == RENDER_FORMAT_YUY2 || format == RENDER_FORMAT_UYVY; }

// Bytes a conversion touches in one row of width pixels; the 4:2:2 converters leave an odd
// last pixel alone.
std::int64_t RowBytes(std::uint32_t format, std::int64_t width) {
  switch (format) {
    case RENDER_FORMAT_BGRA:
    case RENDER_FORMAT_BGRX: return 4 * width;
    case RENDER_FORMAT_BGR24: return 3 * width;
    default: return 4 * (width / 2);
  }
}

// Where one field, or the whole frame, of a host frame lies: its first row, the pitch between
// its rows and how many rows it has.
struct FrameRows {
  std::uint8_t* first;
  std::int32_t pitch;
  std::int32_t rows;
};

FrameRows RowsOf(const HostFrame& frame, std::uint32_t fields) {
  if (!(fields & RENDER_FLAGS_FIELDS))
    return {frame.pixels, frame.pitch, static_cast<std::int32_t>(frame.height)};
  const std::int32_t second = (fields & RENDER_FLAG_FIELD_SECOND) ? 1 : 0;
  const auto height = static_cast<std::int32_t>(frame.height);
  return {frame.pixels + static_cast<std::ptrdiff_t>(second) * frame.pitch, 2 * frame.pitch, (height - second + 1) / 2};
}

// The Picture as its conversion sees it: the whole Picture, or, for a field of a frame as high
// as the Picture, a header over that field's rows (doubled stride, half the rows).
struct PictureRows {
  Picture view;
  bool halved;
};

PictureRows ViewOf(const Picture& picture, std::uint32_t frame_height, std::uint32_t fields) {
  PictureRows r{picture, false};
  if (!(fields & RENDER_FLAGS_FIELDS) || frame_height != static_cast<std::uint32_t>(picture.height)) return r;
  r.halved = true;
  r.view.width = 2 * picture.width;
  r.view.height = picture.height / 2;
  if (fields & RENDER_FLAG_FIELD_SECOND) {
    for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p) r.view.planes[p] += picture.width;
  }
  return r;
}

bool Is32(std::uint32_t format) { return format == RENDER_FORMAT_BGRA || format == RENDER_FORMAT_BGRX; }

// The bytes a whole frame's rows cover, first to one past the last.
struct ByteSpan {
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

ByteSpan SpanOf(const HostFrame& frame) {
  const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(frame.height - 1) * frame.pitch;
  const std::uint8_t* top = frame.pixels + (last < 0 ? last : 0);
  return {top, top + std::abs(last) + RowBytes(frame.format, frame.width)};
}

bool Overlap(const HostFrame& x, const HostFrame& y) {
  const ByteSpan a = SpanOf(x), b = SpanOf(y);
  return a.begin < b.end && b.begin < a.end;
}

std::uint8_t* RowOf(const HostFrame& frame, std::uint32_t y) {
  return frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch;
}

bool HasColourPlanes(const Picture& picture) {
  return picture.planes[PLANE_INDEX_RED] && picture.planes[PLANE_INDEX_GREEN] && picture.planes[PLANE_INDEX_BLUE];
}

// Rows of a band of a whole-frame pass: together at least 64K pixels, so that a band pays for
// the hand-over to a worker.
std::int32_t BandRows(std::int32_t width) { return std::max<std::int32_t>(1, (1 << 16) / std::max(width, 1)); }

bool MaskSuits(const Picture* mask, std::int32_t width, std::int32_t height) {
  return mask && mask->width == width && mask->height == height && mask->planes[PLANE_INDEX_ALPHA];
}

// Row y of a fast path's output, w pixels from the input rows ra and rb (the input's own row y,
// or the row its edge fix copies there).
void PassRow(const FastPathPlan& plan, std::uint8_t* o, const std::uint8_t* ra, const std::uint8_t* rb,
             std::int32_t y, std::int32_t w) {
  if (plan.kind == FAST_PATH_MASK_WIPE) {
    // B is laid down and A blended over it.
    BgraBlendOntoOpaqueRow(o, rb, ra, PictureAt(plan.mask, PLANE_INDEX_ALPHA, 0, y), plan.ramp, w);
  } else if (plan.weight == 0 || plan.weight == 65535) {
    BgraCopyOpaqueRow(o, plan.weight == 0 ? ra : rb, w);
  } else {
    BgraCrossFadeOpaqueRow(o, ra, rb, w, plan.weight);
  }
}

// The pixel at (x, y) of that output from the input pixels pa and pb in place of its own: how
// a pixel comes out depends on where in its row it lies.
void PassPixel(const FastPathPlan& plan, std::uint8_t* o, const std::uint8_t* pa, const std::uint8_t* pb,
               std::int32_t x, std::int32_t y, std::int32_t w) {
  if (plan.kind == FAST_PATH_MASK_WIPE)
    BgraBlendOntoOpaquePixel(o, pb, pa, PictureAt(plan.mask, PLANE_INDEX_ALPHA, 0, y), plan.ramp, x, w);
  else if (plan.weight == 0 || plan.weight == 65535)
    BgraCopyOpaqueRow(o, plan.weight == 0 ? pa : pb, 1);
  else
    BgraCrossFadeOpaquePixel(o, pa, pb, x, w, plan.weight);
}

}  // namespace

bool HostFrameUsable(const HostFrame& frame) {
  if (frame.format < RENDER_FORMAT_BGRA || frame.format > RENDER_FORMAT_UYVY || !frame.pixels) return false;
  if (frame.width < 1 || frame.height < 1 || frame.width > static_cast<std::uint32_t>(kPictureMaxSide) ||
      frame.height > static_cast<std::uint32_t>(kPictureMaxSide))
    return false;
  const std::int64_t pitch = std::abs(static_cast<std::int64_t>(frame.pitch));
  return pitch <= kMaxPitch && pitch >= RowBytes(frame.format, frame.width);
}

int HostFrameToPicture(const HostFrame& frame, std::uint32_t fields, Picture* picture) {
  if (!HostFrameUsable(frame) || !picture || !HasColourPlanes(*picture)) return 0;
  const FrameRows src = RowsOf(frame, fields);
  PictureRows dst = ViewOf(*picture, frame.height, fields);
  const std::int32_t width = std::min(picture->width, static_cast<std::int32_t>(frame.width));
  const std::int32_t rows = std::min(dst.view.height, src.rows);
  const std::int32_t covered = IsYuv(frame.format) ? width & ~1 : width;
  // Whatever the frame does not reach would keep the Picture's old pixels: black instead.
  if (covered < picture->width || rows < dst.view.height || (dst.halved && picture->height % 2))
    PictureFillPlanes(picture, PLANES_COLOUR, 0);

  BandsFor(rows, BandRows(width), [&](std::int32_t y, std::int32_t end) {
    const std::uint8_t* first = src.first + static_cast<std::ptrdiff_t>(y) * src.pitch;
    const std::int32_t n = end - y;
    switch (frame.format) {
      case RENDER_FORMAT_BGRA:
      case RENDER_FORMAT_BGRX: Rgb32ToPlanesTopDown(first, src.pitch, &dst.view, 0, y, width, n); break;
      case RENDER_FORMAT_BGR24: Rgb24ToPlanesTopDown(first, src.pitch, &dst.view, 0, y, width, n); break;
      case RENDER_FORMAT_YUY2: Yuy2ToPlanes(src.first, 0, y, src.pitch, &dst.view, 0, y, width, n); break;
      default: UyvyToPlanes(src.first, 0, y, src.pitch, &dst.view, 0, y, width, n); break;
    }
  });

  if (dst.halved) {
    // The converted field stands in for the other one too: second field onto the rows above
    // it, first field onto the rows below.
    const std::int32_t w = picture->width;
    const bool second = (fields & RENDER_FLAG_FIELD_SECOND) != 0;
    for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p) {
      std::uint8_t* plane = picture->planes[p];
      PlaneCopy(second ? plane : plane + w, 2 * w, second ? plane + w : plane, 2 * w, w, rows);
    }
  }
  return 1;
}

int PictureToHostFrame(const Picture& picture, const HostFrame& frame, std::uint32_t fields) {
  if (!HostFrameUsable(frame) || !HasColourPlanes(picture)) return 0;
  const FrameRows dst = RowsOf(frame, fields);
  const PictureRows src = ViewOf(picture, frame.height, fields);
  const std::int32_t width = std::min(picture.width, static_cast<std::int32_t>(frame.width));
  const std::int32_t rows = std::min(src.view.height, dst.rows);
  BandsFor(rows, BandRows(width), [&](std::int32_t y, std::int32_t end) {
    std::uint8_t* first = dst.first + static_cast<std::ptrdiff_t>(y) * dst.pitch;
    const std::int32_t n = end - y;
    switch (frame.format) {
      case RENDER_FORMAT_BGRA: PlanesToRgb32OpaqueTopDown(&src.view, 0, y, width, n, first, dst.pitch); break;
      case RENDER_FORMAT_BGRX: PlanesToRgb32TopDown(&src.view, 0, y, width, n, first, dst.pitch); break;
      case RENDER_FORMAT_BGR24: PlanesToRgb24TopDown(&src.view, 0, y, width, n, first, dst.pitch); break;
      case RENDER_FORMAT_YUY2: PlanesToYuy2(&src.view, 0, y, dst.first, 0, y, dst.pitch, width, n); break;
      default: PlanesToUyvy(&src.view, 0, y, dst.first, 0, y, dst.pitch, width, n); break;
    }
  });
  return 1;
}

bool HostFramesSuitFastPath(const HostFrame& a, const HostFrame& b, const HostFrame& out, std::uint32_t fields) {
  if (fields & RENDER_FLAGS_FIELDS) return false;
  if (!HostFrameUsable(a) || !HostFrameUsable(b) || !HostFrameUsable(out)) return false;
  if (!Is32(a.format) || !Is32(b.format) || out.format != RENDER_FORMAT_BGRA) return false;
  if (a.width != out.width || a.height != out.height || b.width != out.width || b.height != out.height) return false;
  return !Overlap(out, a) && !Overlap(out, b);
}

int HostFramesFastPath(const FastPathPlan& plan, const HostFrame& a, const HostFrame& b, const HostFrame& out) {
  const auto w = static_cast<std::int32_t>(out.width), h = static_cast<std::int32_t>(out.height);
  if (plan.kind != FAST_PATH_CROSS_FADE && plan.kind != FAST_PATH_MASK_WIPE) return 0;
  if (plan.kind == FAST_PATH_MASK_WIPE && !MaskSuits(plan.mask, w, h)) return 0;
  // The inputs' edge fix, as EdgeFixPicture does it: the outer rows of the inputs are copies
  // of the rows inside them, and in every row the outer columns take the pixels inside them.
  const std::int32_t m = plan.input_margin;
  const bool left = m > 0 && m < w, right = m > 0 && m <= w - 1;
  const std::int32_t upper = m > 0 && m < h ? m : 0, lower = m > 0 && m <= h - 1 ? h - 1 - m : h - 1;
  BandsFor(h, BandRows(w), [&](std::int32_t begin, std::int32_t end) {
    for (std::int32_t y = begin; y < end; ++y) {
      const std::int32_t from = std::clamp(y, upper, lower);
      std::uint8_t* o = RowOf(out, static_cast<std::uint32_t>(y));
      const std::uint8_t* ra = RowOf(a, static_cast<std::uint32_t>(from));
      const std::uint8_t* rb = RowOf(b, static_cast<std::uint32_t>(from));
      PassRow(plan, o, ra, rb, y, w);
      if (left)
        for (std::int32_t x = 0; x < m; ++x) PassPixel(plan, o + 4 * x, ra + 4 * m, rb + 4 * m, x, y, w);
      if (right)
        for (std::int32_t x = w - m; x < w; ++x)
          PassPixel(plan, o + 4 * x, ra + 4 * (w - 1 - m), rb + 4 * (w - 1 - m), x, y, w);
    }
  });
  const std::int32_t* f = plan.output_edge_fix;
  EdgeFixRows32(out.pixels, out.pitch, w, h, f[0], f[1], f[2], f[3]);
  return 1;
}
