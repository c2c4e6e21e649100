/*
 * Emits and runs the ops that scale one picture to another size. The emitters differ in kernel
 * pair, in flags and in whether the destination is made by the op or taken from the stack. The
 * executor settles both pictures, then the source, destination and clip rectangles in 16.16, and
 * runs the colour and alpha scalers. Rectangles name first and last pixel positions, so a side of
 * n pixels normally runs from 0 to n - 1.
 */
#include "engine/core/kernels/border_shade.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/scale.h"
#include "engine/core/programs/picture_ops.h"
#include "engine/core/programs/work_plane.h"

namespace {

constexpr RenderOpKind kScale{RENDER_OP_SCALE, ScaleExecute};
constexpr std::int32_t kOne = 65536;

using ScaleFn = void (*)(const Picture*, const FixedRect*, Picture*, const FixedRect*, const FixedRect*);

// Colour and alpha are scaled by separate functions, because a picture may have either without the
// other.
struct KernelPair {
  ScaleFn colour;
  ScaleFn alpha;
};

// Answers false for an unknown id and leaves the pair unset, so the caller must stop there.
bool KernelOf(std::uint32_t id, KernelPair* pair) {
  if (id == SCALE_KERNEL_FULL) {
    *pair = {PictureScale, PictureScaleAlpha};
    return true;
  }
  if (id == SCALE_KERNEL_DRAFT) {
    *pair = {PictureScaleDraft, PictureScaleAlphaDraft};
    return true;
  }
  return false;
}

// 16.16 of a pixel count; a count outside the geometry's range wraps and so makes a size
// that no picture has.
std::int32_t Fixed(std::int64_t pixels) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels << 16)); }

// Rounds a 16.16 value up to whole pixels: 65536 gives 1 and 65537 gives 2. The sum is taken in 64
// bits so that values near the top of the range don't overflow.
std::int32_t Ceil(std::int32_t v) { return static_cast<std::int32_t>((static_cast<std::int64_t>(v) + 65535) >> 16); }

// The -1 for a side out of range equals no picture's side, so it can't pass for a matching size in
// ScaleExecute.
std::int32_t Side(std::int64_t v) { return v < 0 || v > kPictureMaxSide ? -1 : static_cast<std::int32_t>(v); }

int Emit(RenderProgram* program, std::uint32_t kernel, std::uint32_t flags, std::int32_t x0, std::int32_t y0,
         std::int32_t x1, std::int32_t y1) {
  ScaleOp op{};
  op.kernel = kernel;
  op.flags = flags;
  op.dst_x0 = x0;
  op.dst_y0 = y0;
  op.dst_x1 = x1;
  op.dst_y1 = y1;
  return ProgramEmit(program, kScale, op);
}

// Runs each scaler only where both pictures have its planes; the red plane stands for all three
// colour planes.
void RunPair(const KernelPair& pair, const Picture* src, const FixedRect* sr, Picture* dst, const FixedRect* dr,
             const FixedRect* clip) {
  if (src->planes[PLANE_INDEX_RED] && dst->planes[PLANE_INDEX_RED]) pair.colour(src, sr, dst, dr, clip);
  if (src->planes[PLANE_INDEX_ALPHA] && dst->planes[PLANE_INDEX_ALPHA]) pair.alpha(src, sr, dst, dr, clip);
}

}  // namespace

// The rectangle starts at 1 and ends at the full size: for width 100 the executor computes 100 - 1
// + 1 = 100 columns. SCALE_DEST_RECT makes it scale onto that shifted rectangle too. SCALE_SWITCH
// isn't read by the executor, but it changes the record's bytes and so the cache key.
int ScaleEmit(RenderProgram* program, std::int32_t width, std::int32_t height, int switch_bit) {
  const std::uint32_t flags = SCALE_MAKES_DEST | SCALE_DEST_RECT | SCALE_CLIP_SHORT | (switch_bit ? SCALE_SWITCH : 0);
  return Emit(program, SCALE_KERNEL_FULL, flags, kOne, kOne, Fixed(width), Fixed(height));
}

// Here the rectangle only conveys the size: for width 100 it ends at 99, and 99 - 0 + 1 = 100.
// Without SCALE_DEST_RECT the executor derives the mapping from the made picture.
int ScaleEmitDraft(RenderProgram* program, std::int32_t width, std::int32_t height) {
  return Emit(program, SCALE_KERNEL_DRAFT, SCALE_MAKES_DEST, 0, 0, Fixed(std::int64_t(width) - 1),
              Fixed(std::int64_t(height) - 1));
}

// The rectangle stays zero because the size comes from the destination picture on the stack.
int ScaleIntoEmit(RenderProgram* program) { return Emit(program, SCALE_KERNEL_FULL, 0, 0, 0, 0, 0); }

int ScaleIntoEmitDraft(RenderProgram* program) { return Emit(program, SCALE_KERNEL_DRAFT, 0, 0, 0, 0, 0); }

std::int32_t ScaleExecute(OpContext* ctx, const std::uint8_t* args) {
  ScaleOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  KernelPair pair;
  if (!KernelOf(op.kernel, &pair)) return -1;
  Picture* src = nullptr;
  Picture* dst = nullptr;
  if (op.flags & SCALE_MAKES_DEST) {
    const std::int32_t width = Side(std::int64_t(Ceil(op.dst_x1)) - (op.dst_x0 >> 16) + 1);
    const std::int32_t height = Side(std::int64_t(Ceil(op.dst_y1)) - (op.dst_y0 >> 16) + 1);
    src = ProgramPopPicture(ctx);
    if (!src) return -1;
    // A source that already has the wanted size is passed on without resampling.
    if (src->width == width && src->height == height) return ProgramPushOrRelease(ctx, src);
    // Cleared: the scalers leave the edge columns and rows outside their clip unwritten.
    dst = ProgramNewPictureLike(ctx->program, src, width, height, PLANES_CLEAR);
  } else {
    // The destination lies on top, so the source must be pushed before it.
    dst = ProgramPopPicture(ctx);
    src = ProgramPopPicture(ctx);
  }
  if (!src || !dst) {
    PictureRelease(ctx, src);
    PictureRelease(ctx, dst);
    return -1;
  }
  const FixedRect sr = (op.flags & SCALE_SOURCE_RECT)
                           ? FixedRect{op.src_x0, op.src_y0, op.src_x1, op.src_y1}
                           : FixedRect{0, 0, Fixed(std::int64_t(src->width) - 1), Fixed(std::int64_t(src->height) - 1)};
  const FixedRect dr = (op.flags & SCALE_DEST_RECT)
                           ? FixedRect{op.dst_x0, op.dst_y0, op.dst_x1, op.dst_y1}
                           : FixedRect{0, 0, Fixed(std::int64_t(dst->width) - 1), Fixed(std::int64_t(dst->height) - 1)};
  // For a width of 100 the clip ends at 98 with SCALE_CLIP_SHORT and at 99 without.
  const std::int32_t short_by = (op.flags & SCALE_CLIP_SHORT) ? 2 : 1;
  const FixedRect clip{0, 0, Fixed(std::int64_t(dst->width) - short_by), Fixed(std::int64_t(dst->height) - short_by)};

  if (dst->planes[PLANE_INDEX_ALPHA] && !src->planes[PLANE_INDEX_ALPHA]) {
    // An opaque source scaled into a picture with alpha fades out over its outer pixels.
    Pool* pool = ProgramPicturePool(ctx->program);
    std::uint8_t* alpha = WorkPlaneAlloc(pool, src->width, src->height);
    if (alpha) {
      // This copies only the description: the colour planes are still the source's, so the alpha
      // plane is the only one to free afterwards.
      Picture work = *src;
      work.planes[PLANE_INDEX_ALPHA] = alpha;
      PictureFillRect(&work, PLANE_ALPHA, 255, 0, 0, work.width, work.height);
      if (work.width >= 2 && work.height >= 2)
        PictureBorderShade(&work, 0, 0, 1, 1, 1, 1, 0, work.width, work.height, PLANE_ALPHA);
      RunPair(pair, &work, &sr, dst, &dr, &clip);
      WorkPlaneFree(pool, alpha, src->width, src->height);
    }
  } else {
    RunPair(pair, src, &sr, dst, &dr, &clip);
  }
  PictureRelease(ctx, src);
  return ProgramPushOrRelease(ctx, dst);
}
