/*
 * Emits and runs the op that sets the chosen planes of the top picture to a constant, writing into
 * that picture itself over its full size.
 */
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/programs/picture_ops.h"

namespace {

constexpr RenderOpKind kFill{RENDER_OP_FILL, FillExecute};

}  // namespace

int FillEmit(RenderProgram* program, const std::uint32_t* colour, PlaneMask planes) {
  FillOp op{};
  // A null colour is stored as 0, so it fills with zeros.
  op.colour = colour ? *colour : 0;
  op.planes = planes;
  return ProgramEmit(program, kFill, op);
}

std::int32_t FillExecute(OpContext* ctx, const std::uint8_t* args) {
  FillOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  Picture* picture = ProgramPopPicture(ctx);
  if (!picture) return -1;
  PictureFillRect(picture, op.planes, op.colour, 0, 0, picture->width, picture->height);
  return ProgramPushOrRelease(ctx, picture);
}
