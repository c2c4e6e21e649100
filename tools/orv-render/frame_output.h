// Where the rendered frames go: numbered image files (PNG through libpng, PPM and Targa
// through the engine's own writers), and one AVI file through the engine's AVI writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/orv-render/bgra_frame.h"

struct AviState;
struct Picture;
struct Pool;

// Writes the frame into an image file (a file-system path) of the format ("png", "ppm" or
// "tga"): true, or false when it cannot be written.
bool WriteImageFile(const BgraFrame& frame, const std::string& path, const std::string& format);

// The four-character code of a compressor named on the command line ("MJPG", "FFV1", "DIB"
// ...; shorter names are padded with blanks): true, or false for a name of no such form.
bool ParseCompressorCode(const std::string& text, std::uint32_t* code);

// A frame size written WxH, each side 1 to the engine's largest picture side: true, or false.
bool ParseFrameSize(const std::string& text, int* width, int* height);

// A frame rate, a whole decimal number above 0 and at most 1000: true, or false.
bool ParseFrameRate(const std::string& text, double* rate);

// An AVI file that takes frames of one size in order, completed by Close.
class AviOutput {
 public:
  // Creates the file (a file-system path in an existing folder) with one video stream of
  // frames of the size at the rate, compressed by the compressor with the code; null with the
  // reason in error (no file is left then).
  static std::unique_ptr<AviOutput> Create(const std::string& path, int width, int height, double frames_per_second,
                                           std::uint32_t compressor, std::string* error);
  // An output not closed is closed here, completing the frames written so far.
  ~AviOutput();
  AviOutput(const AviOutput&) = delete;
  AviOutput& operator=(const AviOutput&) = delete;

  // Appends the frame, of the file's size: true, or false with the reason.
  bool Write(const BgraFrame& frame, std::string* error);
  // Completes the file and gives it its name: true, or false with the reason (the file is
  // then not left behind).
  bool Close(std::string* error);

  // The compressor's name, as a user chooses it.
  const std::string& compressor_name() const { return compressor_name_; }
  // The frames written so far.
  int frames() const { return frames_; }

 private:
  AviOutput() = default;

  std::string path_;
  std::string compressor_name_;
  AviState* state_ = nullptr;
  Pool* pool_ = nullptr;
  Picture* picture_ = nullptr;  // the frame being written
  int frames_ = 0;
};
