/*
 * Writes frames to picture files and AVI streams and parses the size, rate and codec arguments
 * that go with them. PNG goes straight from the frame's pixels through libpng; the other outputs
 * first convert the frame into a planar Picture from a pool and give the engine's writers a
 * Windows path. An AviOutput comes from Create, takes frames through Write and is finished by
 * Close, which reports whether the file could be completed. The parsers change their results only
 * on success, so a caller's defaults survive a refused argument.
 */
#include "tools/orv-render/frame_output.h"

#include <png.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/foundation/pool.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/video/avi_error.h"
#include "engine/core/video/avi_state.h"
#include "engine/core/video/avi_writer.h"
#include "platform/media/video_compressors.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

namespace fs = std::filesystem;

// Uses libpng's simplified interface, which wants the structure zeroed and its version set before
// the call. The positive row stride means that the first row in memory is the top one.
bool WritePng(const BgraFrame& frame, const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_BGRA;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, frame.pixels.data(), frame.pitch, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// The Windows path of a file to be made in an existing folder.
bool WindowsPathOfNewFile(const std::string& path, std::string* out) {
  const fs::path file(path);
  std::string folder;
  // A bare name such as "out.ppm" has no parent path and belongs to the current folder. Only the
  // folder is converted, since the file itself need not exist yet.
  const std::string parent = file.parent_path().empty() ? "." : file.parent_path().string();
  if (!SampleWindowsPath(parent, &folder)) return false;
  *out = folder + "\\" + file.filename().string();
  return true;
}

// PPM and Targa go through the engine's own writers, which take Windows paths.
bool WriteWithEngineWriter(const BgraFrame& frame, const std::string& path, const std::string& format) {
  std::string win_path;
  if (!WindowsPathOfNewFile(path, &win_path)) return false;
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  if (!pool) return false;
  bool ok = false;
  if (Picture* pic = PictureNew(pool, frame.width, frame.height, PLANES_COLOUR)) {
    Rgb32ToPlanesTopDown(frame.pixels.data(), frame.pitch, pic, 0, 0, frame.width, frame.height);
    // Any format but "ppm" ends up as Targa here, so the caller has to check the name of the
    // format beforehand.
    ok = (format == "ppm" ? PpmWrite(pic, win_path.c_str()) : TgaWrite(pic, win_path.c_str())) != 0;
  }
  // The picture lives in the pool and goes with it, also when the write failed.
  PoolDelete(pool);
  return ok;
}

// What the AVI writer's last error means.
std::string AviErrorText() {
  const int code = AviLastError();
  const char* text = "failed";
  switch (code) {
    case AVI_ERR_MEMORY: text = "out of memory"; break;
    case AVI_ERR_SIZE: text = "the frame's size differs from the stream's"; break;
    case AVI_ERR_DEPTH: text = "the depth is not supported"; break;
    case AVI_ERR_WRITE: text = "a write failed"; break;
    case AVI_ERR_OPEN: text = "the file cannot be created"; break;
    case AVI_ERR_BAD_FORMAT: text = "the size, rate or format is refused"; break;
    case AVI_ERR_STREAM: text = "the stream cannot be created"; break;
    case AVI_ERR_COMPRESSED: text = "the compressed stream cannot be created"; break;
    // A code without a text keeps "failed"; the number added below still identifies it.
    default: break;
  }
  return std::string(text) + " (AVI error " + std::to_string(code) + ")";
}

}  // namespace

bool WriteImageFile(const BgraFrame& frame, const std::string& path, const std::string& format) {
  return format == "png" ? WritePng(frame, path) : WriteWithEngineWriter(frame, path, format);
}

// Shorter codes are filled up with spaces: "DIB" becomes D, I, B, space. Spaces and control
// characters within the text are refused.
bool ParseCompressorCode(const std::string& text, std::uint32_t* code) {
  if (text.empty() || text.size() > 4) return false;
  char c[4] = {' ', ' ', ' ', ' '};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x21 || text[i] > 0x7E) return false;
    c[i] = text[i];
  }
  *code = winplat::MakeFourCC(c[0], c[1], c[2], c[3]);
  return true;
}

bool ParseFrameSize(const std::string& text, int* width, int* height) {
  int w = 0;
  int h = 0;
  char rest = 0;
  // The %c catches anything after the height: "640x480" converts two fields and passes, "640x480p"
  // converts three and "640x" only one, and both are refused.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest) != 2) return false;
  if (w < 1 || h < 1 || w > kPictureMaxSide || h > kPictureMaxSide) return false;
  *width = w;
  *height = h;
  return true;
}

bool ParseFrameRate(const std::string& text, double* rate) {
  double r = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), r);
  // The range test is written as a negation so that NaN, which from_chars accepts as "nan", is
  // refused too, because its comparisons are false.
  if (ec != std::errc() || end != text.data() + text.size() || !(r > 0 && r <= 1000)) return false;
  *rate = r;
  return true;
}

std::unique_ptr<AviOutput> AviOutput::Create(const std::string& path, int width, int height,
                                             double frames_per_second, std::uint32_t compressor,
                                             std::string* error) {
  // Each early return below destroys out, and the destructor releases whatever had been made by
  // then.
  std::unique_ptr<AviOutput> out(new AviOutput);
  out->path_ = path;
  AviCompressorInfo info;
  if (AviCompressorChoose(&info, 0, compressor, 0) != 1) {
    *error = path + ": no such compressor is installed";
    return nullptr;
  }
  out->compressor_name_ = info.description;
  std::string win_path;
  if (!WindowsPathOfNewFile(path, &win_path)) {
    *error = path + ": the folder does not exist";
    return nullptr;
  }
  out->pool_ = PoolCreate(nullptr, 1024, 0);
  // One picture of the stream's size serves all frames; Write overwrites it each time.
  out->picture_ = out->pool_ ? PictureNew(out->pool_, width, height, PLANES_COLOUR) : nullptr;
  if (!out->picture_) {
    *error = "out of memory";
    return nullptr;
  }
  // Frames go in as the editor's export writes them: 24 bits, at the compressor's own
  // quality and key frame interval.
  AviWriterParams params{};
  params.width = width;
  params.height = height;
  params.bytes_per_pixel = 3;
  params.frames_per_second = static_cast<float>(frames_per_second);
  params.handler = compressor;
  out->state_ = AviWriterCreate(win_path.c_str(), &params);
  if (!out->state_) {
    *error = path + ": " + AviErrorText();
    return nullptr;
  }
  return out;
}

AviOutput::~AviOutput() {
  // state_ is null after Close or when Create failed early, so a stream is not closed twice.
  if (state_) AviClose(state_);
  if (pool_) PoolDelete(pool_);
}

bool AviOutput::Write(const BgraFrame& frame, std::string* error) {
  if (!state_) {
    *error = path_ + ": the file is closed";
    return false;
  }
  // The picture was made for the stream's size, and the conversion below fills it by the frame's
  // size, so the two must agree.
  if (frame.width != picture_->width || frame.height != picture_->height) {
    *error = path_ + ": the frame's size differs from the stream's";
    return false;
  }
  Rgb32ToPlanesTopDown(frame.pixels.data(), frame.pitch, picture_, 0, 0, frame.width, frame.height);
  if (AviWriteFrame(state_, picture_)) {
    // Counts only the frames that the writer accepted.
    ++frames_;
    return true;
  }
  *error = path_ + ": " + AviErrorText();
  return false;
}

bool AviOutput::Close(std::string* error) {
  AviState* state = state_;
  // Cleared before the result is known, so that neither the destructor nor a second Close touches
  // the stream again, even if closing fails. A second Close returns false.
  state_ = nullptr;
  if (state && AviClose(state)) return true;
  *error = path_ + ": the file cannot be completed";
  return false;
}
