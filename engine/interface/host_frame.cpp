#include "engine/interface/host_frame.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/foundation/band_workers.h"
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

bool HasColourPlanes(const Picture& picture) {
  return picture.planes[PLANE_INDEX_RED] && picture.planes[PLANE_INDEX_GREEN] && picture.planes[PLANE_INDEX_BLUE];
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

  BandsFor(rows, BandRowsOfWidth(width), [&](std::int32_t y, std::int32_t end) {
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
  BandsFor(rows, BandRowsOfWidth(width), [&](std::int32_t y, std::int32_t end) {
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
  return FastPathRun(plan, {a.pixels, a.pitch, b.pixels, b.pitch, out.pixels, out.pitch,
                            static_cast<std::int32_t>(out.width), static_cast<std::int32_t>(out.height)});
}
