/*
 * Puts a host video frame into a render program as an op and fetches that frame when the op runs.
 * VideoInputEmit records which inputs and position are meant; VideoInputExecute reads them back
 * and compares them with the request set for the current thread. VideoInputSetRequest must
 * therefore name that request on the same thread before the program runs.
 */
#include "engine/core/render/video_input_op.h"

namespace {

constexpr RenderOpKind kVideoInput{RENDER_OP_VIDEO_INPUT, VideoInputExecute};

thread_local const RenderRequest* t_request = nullptr;

}  // namespace

// Handing back the old pointer lets a nested run restore the outer request.
const RenderRequest* VideoInputSetRequest(const RenderRequest* request) {
  const RenderRequest* previous = t_request;
  t_request = request;
  return previous;
}

int VideoInputEmit(RenderProgram* program, std::uint16_t position, std::uint16_t input, const RenderRequest* request,
                   std::uint32_t colour) {
  VideoInputArgs args{};
  args.source = request ? request->source : 0;
  args.generation = request ? request->generation : 0;
  args.position = position;
  args.input = static_cast<std::uint8_t>(input);
  args.colour = static_cast<std::uint8_t>(colour != 0);
  return ProgramEmit(program, kVideoInput, args);
}

std::int32_t VideoInputExecute(OpContext* ctx, const std::uint8_t* args) {
  VideoInputArgs a;
  if (!ReadOpArgs(ctx, args, &a)) return -1;
  const RenderRequest* r = t_request;
  // An op compiled for other inputs than those being rendered must not fetch these.
  if (!r || !r->input || r->source != a.source || r->generation != a.generation) return -1;

  InputSize size{};
  InputQuery query{};
  query.context = r->context;
  query.position = a.position;
  query.input = a.input;
  query.size = &size;
  // The callback is asked twice: first for the size alone, then, with size null, to fill the
  // picture made at that size.
  if (!r->input(&query)) return -1;
  if (size.width < 1 || size.height < 1 || size.width > std::uint32_t(kPictureMaxSide) ||
      size.height > std::uint32_t(kPictureMaxSide))
    return -1;

  Picture* picture = ProgramNewPicture(ctx->program, static_cast<std::int32_t>(size.width),
                                       static_cast<std::int32_t>(size.height), PLANES_COLOUR, 0);
  if (!picture) return -1;
  query.size = nullptr;
  query.picture = picture;
  if (!r->input(&query)) {
    PictureRelease(ctx, picture);
    return -1;
  }
  return ProgramPushOrRelease(ctx, picture);
}
