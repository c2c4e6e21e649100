// Shared pieces of the engine interface's tests: the sample pictures in a temporary folder,
// the sample inputs in every host pixel format, and host frames with guard bytes around them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_convert.h"
#include "engine/interface/orv_exports.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-render/sample_pictures.h"

// The sample pictures, written once per test program into a temporary folder.
class SamplePictureFolder {
 public:
  static const std::string& Windows() {
    static SamplePictureFolder folder;
    return folder.win_;
  }
  ~SamplePictureFolder() {
    std::error_code ec;
    std::filesystem::remove_all(fs_, ec);
  }

 private:
  SamplePictureFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-samples-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    fs_ = pattern;
    if (!SampleWindowsPath(fs_, &win_) || !SamplePicturesWrite(win_)) std::abort();
  }
  std::string fs_;
  std::string win_;
};

// The record of a sample effect, freshly encoded (so with a stamp of its own).
inline std::vector<std::uint8_t> SampleRecord(const char* name) {
  std::vector<std::uint8_t> record;
  const SampleEffect* effect = SampleEffectNamed(name);
  if (!effect || !SampleEffectRecord(*effect, SamplePictureFolder::Windows(), &record)) ADD_FAILURE() << name;
  return record;
}

inline constexpr std::uint32_t kHostFormats[] = {RENDER_FORMAT_BGRA, RENDER_FORMAT_BGRX, RENDER_FORMAT_BGR24,
                                                 RENDER_FORMAT_YUY2, RENDER_FORMAT_UYVY};

// Bytes of one row of width pixels.
inline int HostRowBytes(std::uint32_t format, int width) {
  switch (format) {
    case RENDER_FORMAT_BGRA:
    case RENDER_FORMAT_BGRX: return 4 * width;
    case RENDER_FORMAT_BGR24: return 3 * width;
    default: return 4 * ((width + 1) / 2);
  }
}

// A host frame in its own buffer, rows of `pitch` bytes (at least a row's bytes), with guard
// bytes before and after that must stay untouched.
class HostBuffer {
 public:
  static constexpr std::uint8_t kGuard = 0xA5;
  static constexpr int kGuardBytes = 64;

  HostBuffer(std::uint32_t format, int width, int height, int extra_pitch = 0, std::uint8_t fill = 0x5A)
      : format_(format), width_(width), height_(height), pitch_(HostRowBytes(format, width) + extra_pitch),
        bytes_(static_cast<std::size_t>(pitch_) * height + 2 * kGuardBytes, fill) {
    std::fill(bytes_.begin(), bytes_.begin() + kGuardBytes, kGuard);
    std::fill(bytes_.end() - kGuardBytes, bytes_.end(), kGuard);
  }

  std::uint8_t* pixels() { return bytes_.data() + kGuardBytes; }
  const std::uint8_t* pixels() const { return bytes_.data() + kGuardBytes; }
  std::uint8_t* row(int y) { return pixels() + static_cast<std::ptrdiff_t>(y) * pitch_; }
  const std::uint8_t* row(int y) const { return pixels() + static_cast<std::ptrdiff_t>(y) * pitch_; }
  int pitch() const { return pitch_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t format() const { return format_; }
  int row_bytes() const { return HostRowBytes(format_, width_); }

  bool GuardsIntact() const {
    for (int i = 0; i < kGuardBytes; ++i)
      if (bytes_[i] != kGuard || bytes_[bytes_.size() - 1 - i] != kGuard) return false;
    return true;
  }

  RenderFxInput Input(std::uint32_t index) {
    return {index, format_, pixels(), pitch_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_)};
  }
  RenderFxOutput Output() {
    return {format_, pixels(), pitch_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_)};
  }

 private:
  std::uint32_t format_;
  int width_;
  int height_;
  int pitch_;
  std::vector<std::uint8_t> bytes_;
};

// Sample input A (which 0) or B (which 1) in a host format.
inline HostBuffer SampleInput(int which, std::uint32_t format, int width, int height, int extra_pitch = 0) {
  HostBuffer frame(format, width, height, extra_pitch);
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(4) * width * height);
  (which == 0 ? SampleFrameA : SampleFrameB)(bgra.data(), width, height, 4 * width);
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  Picture* pic = PictureNew(pool, width, height, PLANES_COLOUR);
  Rgb32ToPlanesTopDown(bgra.data(), 4 * width, pic, 0, 0, width, height);
  switch (format) {
    case RENDER_FORMAT_BGRA:
    case RENDER_FORMAT_BGRX: PlanesToRgb32TopDown(pic, 0, 0, width, height, frame.pixels(), frame.pitch()); break;
    case RENDER_FORMAT_BGR24: PlanesToRgb24TopDown(pic, 0, 0, width, height, frame.pixels(), frame.pitch()); break;
    case RENDER_FORMAT_YUY2: PlanesToYuy2(pic, 0, 0, frame.pixels(), 0, 0, frame.pitch(), width, height); break;
    default: PlanesToUyvy(pic, 0, 0, frame.pixels(), 0, 0, frame.pitch(), width, height); break;
  }
  PoolDelete(pool);
  return frame;
}

// One frame of a record from inputs A and B (either may be null) into out, through a handle of
// its own: every call must answer 1 and the guard bytes around out must stay intact.
inline void RenderRecord(const std::vector<std::uint8_t>& record, const HostBuffer* a, const HostBuffer* b,
                         HostBuffer* out, const RenderFxInfo& info) {
  FxHandle h = Orv_NewFx();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(Orv_ObtainFx(h, record.data(), static_cast<std::uint32_t>(record.size())), 1);
  ASSERT_EQ(Orv_BeginRenderFxDef(h), 1);
  if (a) {
    RenderFxInput in = const_cast<HostBuffer*>(a)->Input(RENDER_INPUT_A);
    ASSERT_EQ(Orv_SetRenderFxInput(h, &in), 1);
  }
  if (b) {
    RenderFxInput in = const_cast<HostBuffer*>(b)->Input(RENDER_INPUT_B);
    ASSERT_EQ(Orv_SetRenderFxInput(h, &in), 1);
  }
  const RenderFxOutput output = out->Output();
  ASSERT_EQ(Orv_SetRenderFxOutput(h, &output), 1);
  ASSERT_EQ(Orv_SetRenderFxInfo(h, &info), 1);
  ASSERT_EQ(Orv_RenderFx(h), 1);
  Orv_ReleaseFx(h);
  Orv_FreeFx(h);
  ASSERT_TRUE(out->GuardsIntact());
}
