/*
 * Emits and runs the op that replaces the top picture with a grey one of the same size holding its
 * luminance. A picture that is already grey, or lacks a red, green or blue plane, goes back on the
 * stack as it is.
 */
#include "engine/core/kernels/luminance.h"
#include "engine/core/programs/picture_ops.h"

namespace {

constexpr RenderOpKind kLuminance{RENDER_OP_LUMINANCE, LuminanceExecute};

}  // namespace

int LuminanceEmit(RenderProgram* program) { return ProgramEmit(program, kLuminance, LuminanceOp{}); }

// The arguments are ignored: the record holds only a zero word.
std::int32_t LuminanceExecute(OpContext* ctx, const std::uint8_t*) {
  Picture* picture = ProgramPopPicture(ctx);
  if (!picture) return -1;
  // A picture without colour planes has no luminance to take: it is its own grey.
  if (picture->kind == PICTURE_GREY || !picture->planes[PLANE_INDEX_RED] || !picture->planes[PLANE_INDEX_GREEN] ||
      !picture->planes[PLANE_INDEX_BLUE])
    return ProgramPushOrRelease(ctx, picture);
  Picture* grey = ProgramNewGreyPicture(ctx->program, picture->width, picture->height);
  if (!grey) {
    PictureRelease(ctx, picture);
    return -1;
  }
  PictureLuminance(picture, 0, 0, grey, 0, 0, picture->width, picture->height);
  PictureRelease(ctx, picture);
  return ProgramPushOrRelease(ctx, grey);
}
