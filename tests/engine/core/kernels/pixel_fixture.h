// Test pictures whose planes are separate heap blocks of exactly width x height bytes, so
// that AddressSanitizer reports any byte a kernel touches outside them, and helpers to run a
// check on every instruction-set tier of the kernels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/simd_level.h"

class TightPicture {
 public:
  TightPicture(std::int32_t width, std::int32_t height, PlaneMask planes) {
    pic_.width = width;
    pic_.height = height;
    pic_.kind = (planes & PLANES_ALL) == PLANE_ALPHA ? PICTURE_GREY : PICTURE_PLANES;
    for (int i = 0; i < 4; ++i) {
      if (!((planes >> i) & 1)) continue;
      storage_[i].reset(new std::uint8_t[Bytes()]);
      std::memset(storage_[i].get(), 0, Bytes());
      pic_.planes[i] = storage_[i].get();
    }
  }
  TightPicture(const TightPicture& other) : TightPicture(other.pic_.width, other.pic_.height, other.Planes()) {
    for (int i = 0; i < 4; ++i)
      if (storage_[i]) std::memcpy(storage_[i].get(), other.storage_[i].get(), Bytes());
  }
  TightPicture& operator=(const TightPicture&) = delete;

  Picture* get() { return &pic_; }
  const Picture* get() const { return &pic_; }
  std::uint8_t* plane(int i) { return pic_.planes[i]; }
  const std::uint8_t* plane(int i) const { return pic_.planes[i]; }
  std::uint8_t& at(int i, std::int32_t x, std::int32_t y) { return pic_.planes[i][std::size_t(y) * pic_.width + x]; }
  std::uint8_t at(int i, std::int32_t x, std::int32_t y) const { return pic_.planes[i][std::size_t(y) * pic_.width + x]; }
  std::size_t Bytes() const { return std::size_t(pic_.width) * std::size_t(pic_.height); }
  PlaneMask Planes() const {
    PlaneMask m = 0;
    for (int i = 0; i < 4; ++i)
      if (pic_.planes[i]) m |= 1u << i;
    return m;
  }
  void Randomize(std::mt19937& rng) {
    for (int i = 0; i < 4; ++i)
      if (storage_[i])
        for (std::size_t k = 0; k < Bytes(); ++k) storage_[i][k] = static_cast<std::uint8_t>(rng());
  }
  void Fill(int i, std::uint8_t v) { std::memset(storage_[i].get(), v, Bytes()); }

 private:
  Picture pic_{};
  std::unique_ptr<std::uint8_t[]> storage_[4];
};

// The first plane and pixel where two pictures differ, or an empty string.
inline std::string FirstDifference(const Picture* a, const Picture* b) {
  if (a->width != b->width || a->height != b->height) return "sizes differ";
  for (int i = 0; i < 4; ++i) {
    if (!a->planes[i] != !b->planes[i]) return "plane " + std::to_string(i) + " present in one only";
    if (!a->planes[i]) continue;
    for (std::int32_t y = 0; y < a->height; ++y)
      for (std::int32_t x = 0; x < a->width; ++x) {
        const std::size_t k = std::size_t(y) * a->width + x;
        if (a->planes[i][k] != b->planes[i][k])
          return "plane " + std::to_string(i) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                 "): " + std::to_string(a->planes[i][k]) + " vs " + std::to_string(b->planes[i][k]);
      }
  }
  return "";
}

// A byte buffer of exactly the given size on the heap, for packed frames.
inline std::unique_ptr<std::uint8_t[]> TightBuffer(std::size_t bytes) {
  std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[bytes == 0 ? 1 : bytes]);
  std::memset(b.get(), 0, bytes == 0 ? 1 : bytes);
  return b;
}

// Mask bytes in runs that exercise every case of the group rules: 0, 253, 254, 255 and
// random values, in runs of 1 to 9.
inline void FillMaskRuns(std::uint8_t* p, std::size_t n, std::mt19937& rng) {
  static const int kKinds[] = {0, 255, 254, 253, 1, -1, -1};
  std::size_t i = 0;
  while (i < n) {
    const int kind = kKinds[rng() % 7];
    const std::size_t run = 1 + rng() % 9;
    for (std::size_t k = 0; k < run && i < n; ++k, ++i) p[i] = static_cast<std::uint8_t>(kind < 0 ? rng() : kind);
  }
}

// Runs body once per instruction-set tier the processor has, restoring the tier after.
template <class Body>
void ForEachLevel(Body body) {
  const int saved = SimdLevelActive();
  for (int level = SIMD_SCALAR; level <= SimdLevelBest(); ++level) {
    SimdLevelSet(level);
    SCOPED_TRACE("simd level " + std::to_string(level));
    body(level);
  }
  SimdLevelSet(saved);
}
