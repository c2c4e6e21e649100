#include "engine/core/programs/quad_map.h"

#include <algorithm>

#include "engine/core/kernels/border_shade.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/plane_ops.h"
#include "engine/core/programs/work_plane.h"

namespace {

using Fix = std::int64_t;

constexpr RenderOpKind kQuadMap{RENDER_OP_QUAD_MAP, QuadMapExecute};
constexpr std::int32_t kOne = 65536;
constexpr int kCells = 8;
constexpr std::int32_t kWidestRamp = 32;
constexpr std::uint16_t kFullFlags = QUAD_FULL_QUALITY | QUAD_CLIP_SHORT | QUAD_MAKES_DEST | QUAD_SIZE_FROM_RECT;
constexpr std::uint16_t kDraftFlags = QUAD_CLIP_SHORT | QUAD_MAKES_DEST | QUAD_SIZE_FROM_RECT;

// 16.16 arithmetic that wraps like the machine words the corners are: a corner far out
// stays far out, and the kernels keep their reads inside the source whatever it is.
std::int32_t Wrap(Fix v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t Ceil(Fix v) { return static_cast<std::int32_t>((v + 65535) >> 16); }

std::int32_t Side(Fix v) { return v < 0 || v > kPictureMaxSide ? -1 : static_cast<std::int32_t>(v); }

QuadKernelFn Selector(std::uint32_t kernel) {
  if (kernel == QUAD_KERNEL_FULL) return QuadMapKernelFull;
  if (kernel == QUAD_KERNEL_DRAFT) return QuadMapKernelDraft;
  return nullptr;
}

int Emit(RenderProgram* program, std::uint32_t kernel, std::uint16_t flags, std::int32_t shift, std::int32_t width,
         std::int32_t height, const QuadCorners* source, const std::int32_t* soft, const QuadCorners* corners,
         int alpha, const std::uint32_t* fill, PlaneMask fill_planes, std::uint32_t switches) {
  QuadMapOp op{};
  op.kernel = kernel;
  if (alpha) flags |= QUAD_DEST_ALPHA;
  if (switches & QUAD_SWITCH_SUBDIVIDE) flags |= QUAD_SUBDIVIDE;
  if (fill) {
    flags |= QUAD_FILL;
    op.fill_colour = *fill;
    op.fill_planes = static_cast<std::uint16_t>(fill_planes);
  }
  if (source) {
    flags |= QUAD_SOURCE_QUAD;
    op.source = *source;
  }
  if (soft) {
    op.soft_x = soft[0];
    op.soft_y = soft[1];
    if (switches & QUAD_SWITCH_SOFT) flags |= QUAD_SOFT_BORDER;
  }
  op.flags = flags;
  op.rect_x1 = Wrap((Fix(width) - 1) * kOne);
  op.rect_y1 = Wrap((Fix(height) - 1) * kOne);
  for (int i = 0; i < 4; ++i) {
    op.corners.p[i].x = Wrap(Fix(corners->p[i].x) + shift);
    op.corners.p[i].y = Wrap(Fix(corners->p[i].y) + shift);
  }
  return ProgramEmit(program, kQuadMap, op);
}

// The size of the destination the op makes.
void MadeSize(const QuadMapOp& op, std::int32_t* width, std::int32_t* height) {
  if (op.flags & QUAD_SIZE_FROM_RECT) {
    *width = Side(Fix(Ceil(op.rect_x1)) - (op.rect_x0 >> 16) + 1);
    *height = Side(Fix(Ceil(op.rect_y1)) - (op.rect_y0 >> 16) + 1);
    return;
  }
  std::int32_t min_x = op.corners.p[0].x, max_x = min_x, min_y = op.corners.p[0].y, max_y = min_y;
  for (const QuadPoint& p : op.corners.p) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  *width = Side(Fix(Ceil(max_x)) - (min_x >> 16) + 1);
  *height = Side(Fix(Ceil(max_y)) - (min_y >> 16) + 1);
}

QuadCorners SourceQuad(const QuadMapOp& op, const Picture* src) {
  const std::int32_t x_max = Wrap((Fix(src->width) - 1) * kOne), y_max = Wrap((Fix(src->height) - 1) * kOne);
  if (!(op.flags & QUAD_SOURCE_QUAD)) return {{{0, 0}, {x_max, 0}, {x_max, y_max}, {0, y_max}}};
  QuadCorners q = op.source;
  for (QuadPoint& p : q.p) {
    p.x = std::clamp(p.x, 0, std::max(x_max, 0));
    p.y = std::clamp(p.y, 0, std::max(y_max, 0));
  }
  return q;
}

void MapOnce(const QuadMapOp& op, const Picture* src, const QuadCorners& quad, Picture* dst, const FixedRect& clip) {
  if (op.flags & QUAD_SUBDIVIDE)
    QuadMapSubdivide(op.kernel, src, &quad, dst, &op.corners, &clip);
  else if (QuadKernelFn kernel = Selector(op.kernel))
    kernel(src, &quad, dst, &op.corners, &clip);
}

bool NeedsWorkAlpha(const QuadMapOp& op, const Picture* src, const Picture* dst) {
  return dst->planes[PLANE_INDEX_ALPHA] && (!src->planes[PLANE_INDEX_ALPHA] || (op.flags & QUAD_SOFT_BORDER));
}

// The destination planes the op's mapping writes at every pixel of its runs without reading
// them: a made destination needs those cleared only outside the runs. None when the quad is
// mapped as cells (their runs are not one per row).
PlaneMask Overwritten(const QuadMapOp& op, const Picture* src, const Picture* dst) {
  if (op.flags & QUAD_SUBDIVIDE) return 0;
  if (!NeedsWorkAlpha(op, src, dst)) return QuadKernelOverwrites(src, dst);
  // With a work alpha: a colour source's colour is blended (read) and the work alpha mapped
  // alone onto the alpha; a one-plane source is mapped as the work alpha.
  Picture work = *src;
  work.planes[PLANE_INDEX_ALPHA] = dst->planes[PLANE_INDEX_ALPHA];
  if (!src->planes[PLANE_INDEX_RED]) return QuadKernelOverwrites(&work, dst);
  Picture alpha_src = work, alpha_dst = *dst;
  for (int i = PLANE_INDEX_RED; i <= PLANE_INDEX_BLUE; ++i) alpha_src.planes[i] = alpha_dst.planes[i] = nullptr;
  return QuadKernelOverwrites(&alpha_src, &alpha_dst);
}

struct ClearOutside {
  Picture* dst;
  PlaneMask planes;
  std::int32_t next_row;
};

// Clears the selected planes of the rows from next_row up to y, and of row y up to x and
// from x + count.
void ClearOutsideRow(void* context, std::int32_t y, std::int32_t x, std::int32_t count) {
  auto* c = static_cast<ClearOutside*>(context);
  const std::int32_t w = c->dst->width;
  PictureFillRect(c->dst, c->planes, 0, 0, c->next_row, w, y - c->next_row);
  PictureFillRect(c->dst, c->planes, 0, 0, y, x, 1);
  PictureFillRect(c->dst, c->planes, 0, x + count, y, w - x - count, 1);
  c->next_row = y + 1;
}

// The alpha a source without one (or with a soft border asked for) is mapped with: a work
// plane of the source's size, with rings that smooth the placed picture's edge. false when
// there was no memory for it and nothing was mapped.
bool MapWithWorkAlpha(Pool* pool, const QuadMapOp& op, const Picture* src, const QuadCorners& quad, Picture* dst,
                      const FixedRect& clip) {
  const std::int32_t w = src->width, h = src->height;
  std::uint8_t* alpha = WorkPlaneAlloc(pool, w, h);
  if (!alpha) return false;
  Picture work = *src;
  work.planes[PLANE_INDEX_ALPHA] = alpha;
  const bool rings = w > 1 && h > 1;
  const bool soft = op.flags & QUAD_SOFT_BORDER;
  if (src->planes[PLANE_INDEX_RED]) {
    if (!rings) {
      // Too thin for rings: the picture stays opaque.
      PictureFillRect(&work, PLANE_ALPHA, 255, 0, 0, w, h);
    } else if (soft) {
      QuadMapSoftBorder(&op, &work, 1);
    } else {
      PictureFillRect(&work, PLANE_ALPHA, 255, 1, 1, w - 2, h - 2);
      PictureBorderShade(&work, 0, 0, 2, 2, 2, 2, 128, w, h, PLANE_ALPHA);
      PictureBorderShade(&work, 0, 0, 1, 1, 1, 1, 0, w, h, PLANE_ALPHA);
    }
    // The colour is blended onto the destination's colour through the work alpha, then the
    // work alpha becomes the destination's alpha.
    Picture colour_dst = *dst;
    colour_dst.planes[PLANE_INDEX_ALPHA] = nullptr;
    MapOnce(op, &work, quad, &colour_dst, clip);
    Picture alpha_src = work, alpha_dst = *dst;
    for (int i = PLANE_INDEX_RED; i <= PLANE_INDEX_BLUE; ++i) alpha_src.planes[i] = alpha_dst.planes[i] = nullptr;
    MapOnce(op, &alpha_src, quad, &alpha_dst, clip);
  } else if (src->planes[PLANE_INDEX_ALPHA]) {
    PlaneCopy(alpha, w, src->planes[PLANE_INDEX_ALPHA], w, w, h);
    if (rings && soft) {
      QuadMapSoftBorder(&op, &work, 0);
    } else if (rings) {
      PictureBorderShade(&work, 0, 0, 2, 2, 2, 2, 128, w, h, PLANE_ALPHA);
      PictureBorderShade(&work, 0, 0, 1, 1, 1, 1, 0, w, h, PLANE_ALPHA);
    }
    MapOnce(op, &work, quad, dst, clip);
  }
  WorkPlaneFree(pool, alpha, w, h);
  return true;
}

// A soft border's width in pixels along one side: never below 0 and, when it would take
// half the picture, half the size less one.
std::int32_t SoftBand(std::int32_t size, std::int32_t fraction) {
  Fix band = ((Fix(size) * fraction) >> 16) + 1;
  if (2 * band >= size) band = size / 2 - 1;
  return static_cast<std::int32_t>(std::max<Fix>(band, 0));
}

QuadPoint Along(const QuadPoint& from, const QuadPoint& to, int steps) {
  return {Wrap(from.x + (Fix(to.x) - from.x) / kCells * steps), Wrap(from.y + (Fix(to.y) - from.y) / kCells * steps)};
}

// Cell (i, j) of a quad cut into 8 strips down its left and right sides, each strip cut
// into 8 cells along its top and bottom edges.
QuadCorners Cell(const QuadCorners& q, int i, int j) {
  const QuadCorners strip{{Along(q.p[0], q.p[3], i), Along(q.p[1], q.p[2], i), Along(q.p[1], q.p[2], i + 1),
                           Along(q.p[0], q.p[3], i + 1)}};
  return {{Along(strip.p[0], strip.p[1], j), Along(strip.p[0], strip.p[1], j + 1), Along(strip.p[3], strip.p[2], j + 1),
           Along(strip.p[3], strip.p[2], j)}};
}

}  // namespace

int QuadMapEmit(RenderProgram* program, std::int32_t width, std::int32_t height, const QuadCorners* source,
                const std::int32_t* soft, const QuadCorners* corners, int alpha, const std::uint32_t* fill,
                PlaneMask fill_planes, std::uint32_t switches) {
  return Emit(program, QUAD_KERNEL_FULL, kFullFlags, kOne, width, height, source, soft, corners, alpha, fill,
              fill_planes, switches);
}

int QuadMapEmitDraft(RenderProgram* program, std::int32_t width, std::int32_t height, const QuadCorners* source,
                     const std::int32_t* soft, const QuadCorners* corners, int alpha, const std::uint32_t* fill,
                     PlaneMask fill_planes, std::uint32_t switches) {
  return Emit(program, QUAD_KERNEL_DRAFT, kDraftFlags, 0, width, height, source, soft, corners, alpha, fill,
              fill_planes, switches);
}

std::int32_t QuadMapExecute(OpContext* ctx, const std::uint8_t* args) {
  QuadMapOp op;
  if (!ReadOpArgs(ctx, args, &op) || !Selector(op.kernel)) return -1;
  Picture* src = nullptr;
  Picture* dst = nullptr;
  const bool made = op.flags & QUAD_MAKES_DEST;
  if (made) {
    std::int32_t width, height;
    MadeSize(op, &width, &height);
    src = ProgramPopPicture(ctx);
    // Cleared below, even without QUAD_DEST_ALPHA: the pixels outside the quad are never
    // written.
    if (src) {
      PlaneMask planes = (op.flags & QUAD_DEST_ALPHA) ? PLANE_ALPHA : 0;
      for (int i = 0; i < 4; ++i)
        if (src->planes[i]) planes |= 1u << i;
      dst = ProgramNewPicture(ctx->program, width, height, planes, 0);
    }
  } else {
    dst = ProgramPopPicture(ctx);
    src = ProgramPopPicture(ctx);
  }
  if (!src || !dst) {
    PictureRelease(ctx, src);
    PictureRelease(ctx, dst);
    return -1;
  }
  const QuadCorners quad = SourceQuad(op, src);
  const std::int32_t short_by = (op.flags & QUAD_CLIP_SHORT) ? 2 : 1;
  const FixedRect clip{0, 0, Wrap((Fix(dst->width) - short_by) * kOne), Wrap((Fix(dst->height) - short_by) * kOne)};
  // A made destination starts cleared: the fill covers its planes whole; the planes the mapping
  // writes at every pixel of its runs are cleared outside them afterwards, the rest before.
  const PlaneMask filled = (op.flags & QUAD_FILL) ? op.fill_planes : 0;
  const PlaneMask after = made ? Overwritten(op, src, dst) & ~filled : 0;
  if (made) PictureFillPlanes(dst, PLANES_ALL & ~filled & ~after, 0);
  if (op.flags & QUAD_FILL) PictureFillRect(dst, op.fill_planes, op.fill_colour, 0, 0, dst->width, dst->height);
  bool mapped = true;
  if (NeedsWorkAlpha(op, src, dst))
    mapped = MapWithWorkAlpha(ProgramPicturePool(ctx->program), op, src, quad, dst, clip);
  else
    MapOnce(op, src, quad, dst, clip);
  if (after && mapped) {
    ClearOutside clear{dst, after, 0};
    QuadMapRows(&op.corners, &clip, dst->width, dst->height, ClearOutsideRow, &clear);
    PictureFillRect(dst, after, 0, 0, clear.next_row, dst->width, dst->height - clear.next_row);
  } else if (after) {
    PictureFillPlanes(dst, after, 0);
  }
  PictureRelease(ctx, src);
  return ProgramPushOrRelease(ctx, dst);
}

void QuadMapSubdivide(std::uint32_t kernel, const Picture* src, const QuadCorners* src_quad, Picture* dst,
                      const QuadCorners* dst_corners, const FixedRect* clip) {
  const QuadKernelFn map = Selector(kernel);
  if (!map) return;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      const QuadCorners from = Cell(*src_quad, i, j), to = Cell(*dst_corners, i, j);
      map(src, &from, dst, &to, clip);
    }
}

void QuadMapSoftBorder(const QuadMapOp* op, Picture* work, int ramp) {
  const std::int32_t w = work->width, h = work->height;
  const std::int32_t bx = SoftBand(w, op->soft_x), by = SoftBand(h, op->soft_y);
  if (!ramp) {
    PictureBorderShade(work, 0, 0, bx, by, bx, by, 0, w, h, PLANE_ALPHA);
    return;
  }
  // No border (a picture of two or three pixels) has no ramp: it is all inside.
  const std::int32_t n = std::min(std::max(bx, by), kWidestRamp);
  for (std::int32_t s = n; n > 0 && s >= 0; --s) {
    const std::int32_t value = n <= 8 ? (s * 256) / n : ((s - n / 2) * (32 * n + 256)) / n;
    const std::int32_t band_x = std::max((s * bx) / n, 1), band_y = std::max((s * by) / n, 1);
    PictureBorderShade(work, 0, 0, band_x, band_y, band_x, band_y, static_cast<std::uint32_t>(std::clamp(value, 0, 255)),
                       w, h, PLANE_ALPHA);
  }
  PictureFillRect(work, PLANE_ALPHA, 255, bx, by, w - 2 * bx, h - 2 * by);
}
