/*
 * Emits and runs the op that inverts the chosen planes of the top picture. The record's copy word
 * decides whether the popped picture itself is overwritten or a new one takes its place on the
 * stack.
 */
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/programs/picture_ops.h"

namespace {

constexpr RenderOpKind kInvert{RENDER_OP_INVERT, InvertExecute};

}  // namespace

int InvertEmit(RenderProgram* program, PlaneMask planes, std::uint32_t copy) {
  InvertOp op{};
  op.planes = planes;
  op.copy = copy;
  return ProgramEmit(program, kInvert, op);
}

std::int32_t InvertExecute(OpContext* ctx, const std::uint8_t* args) {
  InvertOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  Picture* picture = ProgramPopPicture(ctx);
  if (!picture) return -1;
  const std::int32_t w = picture->width, h = picture->height;
  if (!op.copy) {
    // Source and destination are the same picture, so planes that are not selected need no copying
    // here.
    PictureInvertPlanes(picture, 0, 0, picture, 0, 0, w, h, op.planes);
    return ProgramPushOrRelease(ctx, picture);
  }
  Picture* inverted = ProgramNewPictureLike(ctx->program, picture, w, h, 0);
  if (!inverted) {
    PictureRelease(ctx, picture);
    return -1;
  }
  PictureInvertPlanes(picture, 0, 0, inverted, 0, 0, w, h, op.planes);
  // Planes left out of the inversion keep the picture's values.
  PictureCopyPlanes(picture, 0, 0, inverted, 0, 0, w, h, PLANES_ALL & ~op.planes);
  // Both passes above read from the picture, so it is released only after them.
  PictureRelease(ctx, picture);
  return ProgramPushOrRelease(ctx, inverted);
}
