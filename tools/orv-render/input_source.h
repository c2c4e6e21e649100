// An input of the render, A or B, as a host hands it frame after frame: a picture drawn here,
// a picture file, or a movie file whose frames follow one another, one frame a step. File
// inputs are read through the engine's own picture readers and movie drivers, and scaled to
// the output's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/catalogue/movie_driver.h"
#include "tools/orv-render/bgra_frame.h"

struct Picture;
struct Pool;

class InputSource {
 public:
  using Draw = void (*)(std::uint8_t* bgra, int width, int height, int pitch);

  // An input that draw paints at every size it is asked for.
  static std::unique_ptr<InputSource> Drawn(Draw draw);
  // Opens a picture or movie file named by a file-system path; null with the reason in error.
  static std::unique_ptr<InputSource> OpenFile(const std::string& path, std::string* error);
  // The input a command line names: the file at path, or draw when no path is given.
  static std::unique_ptr<InputSource> Open(const std::string& path, Draw draw, std::string* error);

  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // The file's own size; 0 by 0 for a drawn input.
  int width() const { return width_; }
  int height() const { return height_; }
  // How many frames the input shows in turn: a movie's frame count, else 1.
  std::uint32_t frame_count() const { return frames_; }

  // The input at a step (0 is the first) as a frame of the given size: a movie shows its
  // frame step + 1, and its last frame once the steps run past it. Valid until the next call;
  // null with the reason in error when the frame cannot be read.
  const BgraFrame* At(int step, int width, int height, std::string* error);

 private:
  InputSource() = default;
  // Reads the frame (1-based) of the file into source_: true, or false with the reason.
  bool ReadSource(std::uint32_t frame, std::string* error);

  Draw draw_ = nullptr;
  std::string path_;           // the file's Windows path
  Pool* pool_ = nullptr;       // source_ and scaled_
  Picture* source_ = nullptr;  // the file's picture, or the movie frame last read
  Picture* scaled_ = nullptr;
  OpenMovie movie_{};
  int width_ = 0;
  int height_ = 0;
  std::uint32_t frames_ = 1;
  std::uint32_t shown_ = 0;  // the frame in frame_ (1-based); 0 none
  BgraFrame frame_;
};
