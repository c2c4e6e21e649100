/*
 * Feeds the editor's previews from the host or from sample pictures. When a session opens, the
 * host is probed; if it declines or has no callback, the samples are loaded. Each later pull
 * chooses its route anew from the handle's sample and callback: it copies a sample, or asks the
 * host for a size and has it fill one reused buffer strip by strip, converting each strip into the
 * destination's planes. Pulls report the frame count that the session's opening stored in the
 * handle, so the preparation has to come first.
 */
#include "engine/interface/gui_preview_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/imageio/image_read.h"
#include "engine/core/kernels/heap_picture.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/interface/gui_exports.h"
#include "engine/store/registry_values.h"

namespace {

// The size the host is asked about, and what a source without pictures shows.
constexpr std::uint32_t kPreviewWidth = 320;
constexpr std::uint32_t kPreviewHeight = 200;
// The mask tells requests apart: this value goes with the size question, the next with the strip
// at row 0 and the last with later strips, while the opening probe sends 0.
constexpr std::uint32_t kMaskSize = 15;
constexpr std::uint32_t kMaskFirstStrip = 27;
constexpr std::uint32_t kMaskStrip = 19;
constexpr std::int32_t kCodeSize = 3;
constexpr std::int32_t kCodeStrip = 4;

// The sample picture of an input: the file the registry names, else the one beside the
// library's registered path; null when neither is there.
Picture* LoadSample(const char* value, const char* file) {
  char path[1024];
  // A registered name whose file is gone falls through to the library's folder instead of failing.
  if (RegistryReadString(REGISTRY_KEY_MACHINE, value, path, sizeof path, nullptr) && FileExists(path))
    return SampleImageLoad(path);
  // The same buffer now takes the library's path, which is cut back to its folder before the file
  // name is joined on.
  if (!RegistryReadString(REGISTRY_KEY_MACHINE, "dsdll", path, sizeof path, nullptr)) return nullptr;
  *PathDirEnd(path) = 0;
  if (!PathJoin(path, file, sizeof path) || !FileExists(path)) return nullptr;
  return SampleImageLoad(path);
}

// One strip of the host's frame into the destination at its first row, by the format the host
// wrote.
void StripToPicture(const PreviewSourceRequest& r, Picture* picture) {
  const auto width = static_cast<std::int32_t>(r.width);
  const auto rows = static_cast<std::int32_t>(r.height);
  // The buffer starts at the strip's own first row, while the picture counts from the frame's top:
  // row 0 of a strip with first_row 192 lands on picture row 192.
  const auto y = static_cast<std::int32_t>(r.first_row);
  switch (r.format) {
    case RENDER_FORMAT_BGR24:
      Rgb24ToPlanesTopDown(r.pixels, r.pitch, picture, 0, y, width, rows);
      break;
    case RENDER_FORMAT_YUY2:
      Yuy2ToPlanes(r.pixels, 0, 0, r.pitch, picture, 0, y, width, rows);
      break;
    case RENDER_FORMAT_UYVY:
      UyvyToPlanes(r.pixels, 0, 0, r.pitch, picture, 0, y, width, rows);
      break;
    case RENDER_FORMAT_BGRA:
    case RENDER_FORMAT_BGRX:
      Rgb32ToPlanesTopDown(r.pixels, r.pitch, picture, 0, y, width, rows);
      break;
    // An unknown format, such as the 0 left when the host writes none, converts nothing and the
    // picture's rows stay as they were.
    default:
      break;
  }
}

}  // namespace

Picture* SampleImageLoad(const char* path) {
  ImageHeader header{};
  // The file is read twice: first for the header alone, whose size the picture is allocated from,
  // then for the pixels.
  if (!TiffRead(&header, nullptr, path) || !header.width || !header.height) return nullptr;
  Picture* picture = HeapPictureNewRgba(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height));
  if (!picture) return nullptr;
  if (!TiffRead(nullptr, picture, path)) {
    // A failed second read may leave the picture partly filled, so it is freed here; on success it
    // passes to the caller.
    HeapPictureFree(picture);
    return nullptr;
  }
  return picture;
}

std::uint32_t GuiPreviewSourcesPrepare(GuiHandleState* handle) {
  if (handle->callback) {
    PreviewSourceRequest probe{};
    if (handle->callback(handle, kCodeSize, &probe)) {
      const double length = handle->preview.length;
      // The product is truncated: 3.5 seconds give 87 frames. The 0.05 limit keeps the count at 1
      // or more, and shorter or unset lengths take the default.
      return length > 0.05 ? static_cast<std::uint32_t>(length * 25.0) : kGuiPreviewFrames;
    }
  }
  // Pictures already loaded are kept for later sessions, and one that failed to load is tried
  // again at the next opening.
  if (!handle->sample_a) handle->sample_a = LoadSample("VideoA-Source", "VideoA.tif");
  if (!handle->sample_b) handle->sample_b = LoadSample("VideoB-Source", "VideoB.tif");
  return kGuiPreviewFrames;
}

int PreviewSourcePull(const InputQuery* query) {
  auto* handle = static_cast<GuiHandleState*>(query->context);
  if (query->frame_count) *query->frame_count = handle->preview_frames;
  Picture* destination = query->picture;
  // Input A's sample decides the route for both inputs, so with it loaded the host is not asked
  // for B either.
  if (handle->sample_a || !handle->callback) {
    const Picture* sample = query->input == INPUT_B ? handle->sample_b : handle->sample_a;
    if (query->size)
      *query->size = sample ? InputSize{static_cast<std::uint32_t>(sample->width), static_cast<std::uint32_t>(sample->height)}
                            : InputSize{kPreviewWidth, kPreviewHeight};
    if (destination && sample) {
      // The copy is not scaled: it covers the top left area common to both pictures.
      PictureCopyPlanes(sample, 0, 0, destination, 0, 0, std::min(sample->width, destination->width),
                        std::min(sample->height, destination->height), PLANES_COLOUR);
    } else if (destination) {
      // No picture for this input: a blank source rather than what the picture held before.
      PictureFillPlanes(destination, PLANES_COLOUR, 0);
    }
    return 1;
  }
  PreviewSourceRequest r{};
  r.mask = kMaskSize;
  r.input = query->input;
  r.width = kPreviewWidth;
  r.height = kPreviewHeight;
  // Maps the query's integer position to the host's range: 0 stays 0 and 65535 becomes 1.0.
  r.position = query->position / 65535.0;
  if (!handle->callback(handle, kCodeSize, &r)) return 0;
  // The host may have replaced the proposed 320 x 200, so the size is taken from the request after
  // the call.
  if (query->size) *query->size = {r.width, r.height};
  // A query without a picture asks only for the size, and no strips are fetched.
  if (!destination) return 1;
  const auto width = std::min<std::uint32_t>(static_cast<std::uint32_t>(destination->width), r.width);
  const auto rows = std::min<std::uint32_t>(static_cast<std::uint32_t>(destination->height), r.height);
  // Four bytes a pixel hold a row of the widest format accepted; a 320-pixel destination gives
  // 1280 bytes a row and 122880 for the 96-row buffer.
  const std::int32_t pitch = destination->width * 4;
  std::vector<std::uint8_t> strip;
  try {
    strip.resize(static_cast<std::size_t>(pitch) * kPreviewStripRows);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The last strip is cut to the rows left: 200 rows go as 96, 96 and 8, starting at rows 0, 96
  // and 192.
  for (std::uint32_t first = 0; first < rows; first += kPreviewStripRows) {
    PreviewSourceRequest s{};
    s.mask = first == 0 ? kMaskFirstStrip : kMaskStrip;
    s.input = query->input;
    s.width = width;
    s.height = std::min(kPreviewStripRows, rows - first);
    s.position = r.position;
    s.pixels = strip.data();
    s.pitch = pitch;
    s.first_row = first;
    // A refusal ends the frame early but the pull still answers 1: strips already converted stay,
    // and the rows below keep their earlier content.
    if (!handle->callback(handle, kCodeStrip, &s)) break;
    // What the host may have written back besides the format is not trusted.
    s.width = width;
    s.height = std::min(kPreviewStripRows, rows - first);
    s.pixels = strip.data();
    s.pitch = pitch;
    s.first_row = first;
    StripToPicture(s, destination);
  }
  return 1;
}
