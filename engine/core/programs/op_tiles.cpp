/*
 * Emits and runs the op that repeats a picture in a grid, flips it, or both. The executor trims
 * the margins, resamples what is left into a work picture of one tile, and lets PictureTile lay it
 * out in a new picture. A plain flip without margins skips the resampling and tiles straight from
 * the source. On success the result replaces the source on the stack.
 */
#include <algorithm>

#include "engine/core/kernels/picture_tile.h"
#include "engine/core/kernels/scale.h"
#include "engine/core/programs/picture_ops.h"

namespace {

constexpr RenderOpKind kTiles{RENDER_OP_TILES, TilesExecute};
constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kLeastTile = 16;

// A margin in pixels: fractions of the size with flags bit 1, never below 0 nor above half
// the size.
std::int32_t Margin(std::int32_t value, std::int32_t size, bool fraction) {
  // With fractions, 16384 is a quarter: 50 pixels of 200. A value of 49152 would be 150 and is cut
  // to 100, so that two opposite margins can't overlap.
  std::int64_t m = fraction ? (static_cast<std::int64_t>(size) * value) >> 16 : value;
  if (m <= 0) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(m, size / 2));
}

// The product of tile size and count is made in 64 bits by the caller, so it is still exact when
// tested here.
std::int32_t Side(std::int64_t v) { return v > kPictureMaxSide ? -1 : static_cast<std::int32_t>(v); }

// Scales the part of src inside the margins onto the whole of work (tile size + 1).
void TileResample(const Picture* src, Picture* work, PlaneMask planes, std::int32_t left, std::int32_t top,
                  std::int32_t right, std::int32_t bottom, std::int32_t tw, std::int32_t th) {
  const FixedRect sr{left * kOne, top * kOne, (src->width - right) * kOne, (src->height - bottom) * kOne};
  const FixedRect dr{0, 0, (tw + 1) * kOne, (th + 1) * kOne};
  const FixedRect clip{0, 0, tw * kOne, th * kOne};
  const bool colour = src->planes[PLANE_INDEX_RED] && work->planes[PLANE_INDEX_RED];
  const bool alpha = src->planes[PLANE_INDEX_ALPHA] && work->planes[PLANE_INDEX_ALPHA];
  // Blending is used only if every plane is selected and both pictures have colour and alpha;
  // other cases scale the selected parts separately.
  if ((planes & PLANES_ALL) == PLANES_ALL && colour && alpha) {
    // The blend leaves the alpha plane alone; the tiles take the picture's alpha resampled.
    PictureScaleBlend(src, &sr, work, &dr, &clip);
    PictureScaleAlpha(src, &sr, work, &dr, &clip);
    return;
  }
  // The red bit alone decides for all the colour planes.
  if ((planes & PLANE_RED) && colour) PictureScale(src, &sr, work, &dr, &clip);
  if ((planes & PLANE_ALPHA) && alpha) PictureScaleAlpha(src, &sr, work, &dr, &clip);
}

}  // namespace

int TilesEmit(RenderProgram* program, PlaneMask planes, const std::int32_t* margins, std::uint32_t across,
              std::uint32_t down, std::uint32_t flip, std::uint32_t column_toggle, std::uint32_t row_toggle) {
  TilesOp op{};
  if (margins) {
    op.left = margins[0];
    op.top = margins[1];
    op.right = margins[2];
    op.bottom = margins[3];
  }
  op.planes = planes;
  // These flags include TILES_MARGINS_FRACTIONS, so the margins given to this emitter are 16.16
  // fractions, not pixels.
  op.flags = TILES_EMIT_FLAGS;
  // Counts keep their low 16 bits, and the flip and toggle values below their low 8.
  op.across = static_cast<std::uint16_t>(across);
  op.down = static_cast<std::uint16_t>(down);
  op.flip = static_cast<std::uint8_t>(flip);
  op.column_toggle = static_cast<std::uint8_t>(column_toggle);
  op.row_toggle = static_cast<std::uint8_t>(row_toggle);
  return ProgramEmit(program, kTiles, op);
}

std::int32_t TilesExecute(OpContext* ctx, const std::uint8_t* args) {
  TilesOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  // A count of 0 means 1.
  const std::int32_t tx = op.across ? op.across : 1, ty = op.down ? op.down : 1;
  // Nothing has been popped yet, so the picture simply stays on the stack as the result. Margins
  // alone don't make the op run.
  if (tx == 1 && ty == 1 && op.flip == 0) return 1;
  Picture* picture = ProgramPopPicture(ctx);
  if (!picture) return -1;
  const std::int32_t w = picture->width, h = picture->height;
  const bool fractions = op.flags & TILES_MARGINS_FRACTIONS;
  const std::int32_t left = Margin(op.left, w, fractions), top = Margin(op.top, h, fractions);
  const std::int32_t right = Margin(op.right, w, fractions), bottom = Margin(op.bottom, h, fractions);
  const bool resample = tx != 1 || ty != 1 || left || top || right || bottom;

  // Division drops the remainder, so the result can be smaller than the source: 100 across 3 gives
  // tiles of 33 and a width of 99. It can also grow: 100 across 10 gives 10, raised to 16, and a
  // width of 160.
  std::int32_t tw = w / tx, th = h / ty;
  if (tx > 1 && tw < kLeastTile) tw = kLeastTile;
  if (ty > 1 && th < kLeastTile) th = kLeastTile;
  Picture* result = ProgramNewPictureLike(ctx->program, picture, Side(std::int64_t(tw) * tx),
                                          Side(std::int64_t(th) * ty), 0);
  Picture* work = nullptr;
  if (result && resample) {
    // Cleared, so that the blend starts from defined values.
    work = ProgramNewPictureLike(ctx->program, picture, tw + 1, th + 1, PLANES_CLEAR);
    if (work) TileResample(picture, work, op.planes, left, top, right, bottom, tw, th);
  }
  // The work picture counts as a failure only when resampling needs one.
  if (!result || (resample && !work)) {
    PictureRelease(ctx, result);
    PictureRelease(ctx, picture);
    return -1;
  }
  PictureTile(resample ? work : picture, result, tw, th, PLANES_ALL, tx, ty, op.flip, op.column_toggle,
              op.row_toggle);
  PictureRelease(ctx, picture);
  PictureRelease(ctx, work);
  return ProgramPushOrRelease(ctx, result);
}
