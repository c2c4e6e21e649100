/*
 * Supplies one input's pixels as 32-bit frames of whatever size is asked, from a painting
 * callback, a still picture file or a movie file. The factories settle the kind, and At then tells
 * the kinds apart by whether draw_ or the movie handle is set. File pixels are decoded into
 * source_, stretched into scaled_ when the sizes differ, and converted into the single frame_ that
 * callers borrow. shown_ records which frame that buffer holds, so a repeated request costs
 * nothing.
 */
#include "tools/orv-render/input_source.h"

#include <algorithm>

#include "engine/core/foundation/pool.h"
#include "engine/core/imageio/image_format_table.h"
#include "engine/core/imageio/image_rows.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/kernels/scale.h"
#include "engine/core/video/movie_drivers.h"
#include "tools/orv-render/sample_pictures.h"

std::unique_ptr<InputSource> InputSource::Drawn(Draw draw) {
  std::unique_ptr<InputSource> input(new InputSource);
  input->draw_ = draw;
  return input;
}

std::unique_ptr<InputSource> InputSource::Open(const std::string& path, Draw draw, std::string* error) {
  return path.empty() ? Drawn(draw) : OpenFile(path, error);
}

std::unique_ptr<InputSource> InputSource::OpenFile(const std::string& path, std::string* error) {
  std::unique_ptr<InputSource> input(new InputSource);
  if (!SampleWindowsPath(path, &input->path_)) {
    *error = path + ": no such file";
    return nullptr;
  }
  input->pool_ = PoolCreate(nullptr, 1024, 0);
  if (!input->pool_) {
    *error = "out of memory";
    return nullptr;
  }
  const char* win_path = input->path_.c_str();
  ImageFormatInfo info{};
  const ImageFormatEntry* row = ImageFormatFind(win_path, &info);
  // Picture readers get the first try; a file whose format has no loader or does not fill the
  // colour planes falls through to the movie drivers.
  if (row && row->load && (info.capabilities & IMAGE_FILLS_COLOUR)) {
    if (!ImagePixelsFit(info.width, info.height)) {
      *error = path + ": the picture is larger than the engine loads";
      return nullptr;
    }
    input->width_ = static_cast<int>(info.width);
    input->height_ = static_cast<int>(info.height);
    input->source_ = PictureNew(input->pool_, input->width_, input->height_, PLANES_COLOUR);
    if (!input->source_ || !row->load(win_path, input->source_)) {
      *error = path + ": the picture cannot be read";
      return nullptr;
    }
    return input;
  }
  MovieInfo movie{};
  if (!MovieDriverOpen(win_path, &movie, MovieDriversStandard(), &input->movie_)) {
    *error = path + ": neither a picture nor a movie that the engine reads";
    return nullptr;
  }
  input->width_ = static_cast<int>(movie.width);
  input->height_ = static_cast<int>(movie.height);
  input->frames_ = movie.frames;
  // At subtracts 1 from the unsigned frame count, so a count of 0 would wrap round and must not
  // get past here.
  if (movie.frames == 0) {
    *error = path + ": the movie has no frames";
    return nullptr;
  }
  input->source_ = PictureNew(input->pool_, input->width_, input->height_, PLANES_COLOUR);
  if (!input->source_) {
    *error = path + ": the movie's frames are too large";
    return nullptr;
  }
  return input;
}

InputSource::~InputSource() {
  if (movie_.handle) MovieDriverClose(&movie_);
  if (pool_) PoolDelete(pool_);
}

bool InputSource::ReadSource(std::uint32_t frame, std::string* error) {
  const MovieFrameRequest request{source_, frame};
  if (MovieDriverReadFrame(&movie_, &request)) return true;
  *error = path_ + ": frame " + std::to_string(frame) + " cannot be read";
  return false;
}

const BgraFrame* InputSource::At(int step, int width, int height, std::string* error) {
  // With 10 frames, step 0 gives frame 1 and step 25 gives min(25, 9) + 1 = 10; a negative step
  // counts as 0.
  const std::uint32_t frame = std::min(static_cast<std::uint32_t>(std::max(step, 0)), frames_ - 1) + 1;
  if (frame_.width != width || frame_.height != height) {
    frame_ = BgraFrame(width, height);
    shown_ = 0;
  }
  if (shown_ == frame) return &frame_;
  if (draw_) {
    draw_(frame_.pixels.data(), width, height, frame_.pitch);
    shown_ = frame;
    return &frame_;
  }
  if (movie_.handle && !ReadSource(frame, error)) return nullptr;
  const Picture* picture = source_;
  if (source_->width != width || source_->height != height) {
    // The scaled picture is kept between calls and replaced only when the output size changes.
    if (!scaled_ || scaled_->width != width || scaled_->height != height) {
      if (scaled_) PictureFree(pool_, scaled_);
      scaled_ = PictureNew(pool_, width, height, PLANES_COLOUR);
      if (!scaled_) {
        *error = "out of memory";
        return nullptr;
      }
    }
    // The rectangles are in 16.16 fixed point: a width of 720 becomes 47185920.
    const FixedRect from{0, 0, source_->width << 16, source_->height << 16};
    const FixedRect to{0, 0, width << 16, height << 16};
    PictureScale(source_, &from, scaled_, &to, &to);
    picture = scaled_;
  }
  PlanesToRgb32OpaqueTopDown(picture, 0, 0, width, height, frame_.pixels.data(), frame_.pitch);
  // Marked only after the conversion, so a failed read leaves shown_ naming the frame that frame_
  // still holds.
  shown_ = frame;
  return &frame_;
}
