/*
 * Emits and runs the op that fixes a picture's edges within four margins. The executor pops a
 * picture and pushes it back untouched when the op is off or would change nothing. Otherwise it
 * fixes the picture in place, or a copy if it is cached.
 */
#include "engine/core/kernels/edge_fix.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/programs/picture_ops.h"

namespace {

constexpr RenderOpKind kEdgeFix{RENDER_OP_EDGE_FIX, EdgeFixExecute};

// Asked before the cached case is handled, so that an op without effect never costs a copy.
bool Changes(const EdgeFixOp& op, const Picture* p) {
  bool planes = false;
  for (int i = 0; i < 4; ++i) planes |= PlaneSelected(op.planes, i, p);
  // A margin must leave part of the side over: for a width of 100, 1 to 99 count, while 0,
  // negative values and 100 do not.
  auto inside = [](std::int32_t margin, std::int32_t size) { return margin > 0 && margin < size; };
  return planes && (inside(op.top, p->height) || inside(op.bottom, p->height) || inside(op.left, p->width) ||
                    inside(op.right, p->width));
}

}  // namespace

int EdgeFixEmit(RenderProgram* program, const std::uint32_t* word, PlaneMask planes, std::uint32_t off,
                const std::int32_t* margins) {
  EdgeFixOp op{};
  op.word = word ? *word : 0;
  if (margins) {
    op.left = margins[0];
    op.top = margins[1];
    op.right = margins[2];
    op.bottom = margins[3];
  }
  op.off = off;
  op.planes = planes;
  return ProgramEmit(program, kEdgeFix, op);
}

std::int32_t EdgeFixExecute(OpContext* ctx, const std::uint8_t* args) {
  EdgeFixOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  Picture* picture = ProgramPopPicture(ctx);
  if (!picture) return -1;
  if (op.off || !Changes(op, picture)) return ProgramPushOrRelease(ctx, picture);
  if (picture->cache_node) {
    // A cached picture is shared by everyone who looks its key up: fix a copy of it.
    Picture* copy = ProgramNewPictureLike(ctx->program, picture, picture->width, picture->height, 0);
    if (!copy) {
      PictureRelease(ctx, picture);
      return -1;
    }
    PictureCopyPlanes(picture, 0, 0, copy, 0, 0, picture->width, picture->height, PLANES_ALL);
    PictureRelease(ctx, picture);
    picture = copy;
  }
  EdgeFixPicture(picture, op.planes, op.left, op.top, op.right, op.bottom, nullptr);
  return ProgramPushOrRelease(ctx, picture);
}
