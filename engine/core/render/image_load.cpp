#include "engine/core/render/image_load.h"

#include <cstring>

#include "engine/core/catalogue/movie_driver.h"
#include "engine/core/imageio/image_format_table.h"
#include "engine/core/imageio/image_rows.h"
#include "engine/core/kernels/luminance.h"
#include "engine/core/kernels/picture.h"

namespace {

constexpr RenderOpKind kImageLoad{RENDER_OP_IMAGE_LOAD, ImageLoadRun};

bool HasColourPlanes(const Picture* p) {
  return p->planes[PLANE_INDEX_RED] || p->planes[PLANE_INDEX_GREEN] || p->planes[PLANE_INDEX_BLUE];
}

// Brings a filled grey picture up to the three planes a colour layer wants: the grey plane
// becomes red and is copied into new green and blue planes. The picture is released as a
// colour one from then on. 1, or 0 when the planes cannot be had.
int ToColour(RenderProgram* program, Picture* picture) {
  if (HasColourPlanes(picture)) return 1;
  picture->planes[PLANE_INDEX_RED] = picture->planes[PLANE_INDEX_ALPHA];
  picture->planes[PLANE_INDEX_ALPHA] = nullptr;
  picture->kind = PICTURE_PLANES;
  if (picture->release == ProgramGreyPictureFree) picture->release = ProgramPictureFree;
  if (!ProgramSetPlanes(program, picture, PLANE_GREEN | PLANE_BLUE, PLANE_GREEN | PLANE_BLUE)) return 0;
  const std::size_t bytes = static_cast<std::size_t>(picture->width);
  for (std::int32_t y = 0; y < picture->height; ++y) {
    const std::uint8_t* red = PictureAt(picture, PLANE_INDEX_RED, 0, y);
    std::memcpy(PictureAt(picture, PLANE_INDEX_GREEN, 0, y), red, bytes);
    std::memcpy(PictureAt(picture, PLANE_INDEX_BLUE, 0, y), red, bytes);
  }
  return 1;
}

// Brings a filled picture down to the one plane a grey layer wants: its alpha plane when it
// has one, else the luminance of its colour planes, written over the red plane.
void ToGrey(RenderProgram* program, Picture* picture) {
  if (!HasColourPlanes(picture)) return;
  if (!picture->planes[PLANE_INDEX_ALPHA]) {
    Picture grey_view = *picture;
    grey_view.planes[PLANE_INDEX_ALPHA] = picture->planes[PLANE_INDEX_RED];
    PictureLuminance(picture, 0, 0, &grey_view, 0, 0, picture->width, picture->height);
    picture->planes[PLANE_INDEX_ALPHA] = picture->planes[PLANE_INDEX_RED];
    picture->planes[PLANE_INDEX_RED] = nullptr;
  }
  ProgramSetPlanes(program, picture, PLANES_COLOUR, 0);
}

}  // namespace

int ImageLoadEmit(RenderProgram* program, const CatalogueEntry* entry, std::uint32_t frame, std::uint32_t colour) {
  ImageLoadArgs args{};
  args.colour = colour;
  args.entry = CatalogueEntryIdOf(entry);
  args.frame = frame;
  return ProgramEmit(program, kImageLoad, args);
}

std::int32_t ImageLoadRun(OpContext* ctx, const std::uint8_t* args) {
  ImageLoadArgs a;
  if (!ReadOpArgs(ctx, args, &a)) return -1;
  CatalogueEntry* entry = CatalogueEntryFromId(a.entry);
  if (!entry) return -1;
  return CatalogueMovieInfo(entry) ? MovieLoadFrame(ctx, &a) : ImageLoadPicture(ctx, &a);
}

std::int32_t ImageLoadPicture(OpContext* ctx, const ImageLoadArgs* args) {
  const char* path = CatalogueEntryName(CatalogueEntryFromId(args->entry), args->frame);
  if (!path || !*path) return -1;
  ImageFormatInfo info{};
  const ImageFormatEntry* row = ImageFormatFind(path, &info);
  return ImageLoadWithRow(ctx, row, &info, path, args->colour);
}

std::int32_t ImageLoadWithRow(OpContext* ctx, const ImageFormatEntry* row, const ImageFormatInfo* info,
                              const char* path, std::uint32_t want_colour) {
  RenderProgram* program = ctx->program;
  if (!row || !row->load) return -1;
  // A header may claim far more than the file holds: the picture is bounded before it is
  // made, so that a small file cannot take gigabytes.
  if (!ImagePixelsFit(info->width, info->height)) return -1;
  const bool colour = want_colour != 0;
  const auto width = static_cast<std::int32_t>(info->width);
  const auto height = static_cast<std::int32_t>(info->height);
  const std::uint32_t c = info->capabilities;
  Picture* picture;
  if ((c & IMAGE_FILLS_GREY) && info->planes == 1 && !((c & IMAGE_FILLS_COLOUR) && colour)) {
    picture = ProgramNewGreyPicture(program, width, height);
  } else {
    PlaneMask planes = PLANES_COLOUR;
    if (info->planes == 4 && !colour) planes = (c & IMAGE_FILLS_ALPHA_ONLY) ? PLANE_ALPHA : PLANES_ALL;
    picture = ProgramNewPicture(program, width, height, planes, 0);
  }
  if (!picture) return -1;
  if (!row->load(path, picture)) {
    PictureRelease(ctx, picture);
    return -1;
  }
  if (colour && !ToColour(program, picture)) {
    PictureRelease(ctx, picture);
    return -1;
  }
  if (!colour) ToGrey(program, picture);
  return ProgramPushOrRelease(ctx, picture);
}

std::int32_t MovieLoadFrame(OpContext* ctx, const ImageLoadArgs* args) {
  RenderProgram* program = ctx->program;
  CatalogueEntry* entry = CatalogueEntryFromId(args->entry);
  CatalogueMovie* movie = entry ? CatalogueMovieInfo(entry) : nullptr;
  const MovieInfo* info = entry ? CatalogueEntryMovieInfo(entry) : nullptr;
  if (!movie || !info) return -1;
  Picture* picture = ProgramNewPicture(program, static_cast<std::int32_t>(info->width),
                                       static_cast<std::int32_t>(info->height), PLANES_COLOUR, 0);
  if (!picture) return -1;
  const MovieFrameRequest request{picture, args->frame};
  if (!MovieDriverReadFrame(&movie->movie, &request)) {
    PictureRelease(ctx, picture);
    return -1;
  }
  if (!args->colour) ToGrey(program, picture);
  return ProgramPushOrRelease(ctx, picture);
}
