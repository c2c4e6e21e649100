/*
 * Evaluates a formula at each pixel to make six picture files or fill a caller's frame. The two
 * file writers differ only in their planes: each builds a square picture in a pool of its own,
 * fills it through the formula it is given and saves it before the pool goes. Shapes are computed
 * in coordinates from -1 to 1 across the picture, so the same helpers serve the fixed-size files
 * and frames of any size. Clamp255 turns the computed doubles into bytes.
 */
#include "tools/orv-render/sample_pictures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/core/foundation/pool.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/kernels/picture.h"
#include "platform/win/path_map.h"

namespace {

constexpr int kPictureSide = 256;

// Clamping comes first because converting a double outside a byte's range is undefined; the
// fraction is then dropped, so 254.9 gives 254.
std::uint8_t Clamp255(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Distance from the centre, 0 there and 1 at the middle of each side.
double Radius(int x, int y, int w, int h) {
  // The half pixel samples at the pixel's middle, which keeps the shape symmetric: 256 pixels run
  // from -0.996 to 0.996. Corners lie beyond 1, at almost the square root of 2.
  const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
  return std::sqrt(dx * dx + dy * dy);
}

// How far inside a five-pointed star a point lies (positive inside), in units of the radius.
double StarInside(int x, int y, int w, int h) {
  const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
  // The quarter turn puts a point at the top, since y grows downwards: straight up, atan2 gives
  // -pi/2, the angle becomes 0 and the edge is 0.9. Between points it falls to 0.2.
  const double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
  const double edge = 0.55 + 0.35 * std::cos(5 * angle);
  return edge - std::sqrt(dx * dx + dy * dy);
}

template <typename Fn>
bool WriteGrey(const std::string& folder, const char* file, Fn value) {
  // The picture is made in this pool and not freed on its own, so it must be saved before
  // PoolDelete.
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  if (!pool) return false;
  bool ok = false;
  if (Picture* pic = PictureNewGrey(pool, kPictureSide, kPictureSide)) {
    for (int y = 0; y < kPictureSide; ++y)
      for (int x = 0; x < kPictureSide; ++x) *PictureAt(pic, PLANE_INDEX_ALPHA, x, y) = value(x, y);
    ok = PpmWrite(pic, (folder + "\\" + file).c_str()) != 0;
  }
  PoolDelete(pool);
  return ok;
}

template <typename Fn>
bool WriteColour(const std::string& folder, const char* file, Fn colour) {
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  if (!pool) return false;
  bool ok = false;
  if (Picture* pic = PictureNew(pool, kPictureSide, kPictureSide, PLANES_COLOUR)) {
    for (int y = 0; y < kPictureSide; ++y) {
      for (int x = 0; x < kPictureSide; ++x) {
        std::uint8_t rgb[3];
        colour(x, y, rgb);
        // Relies on the three colour planes having consecutive indices, red first.
        for (int p = 0; p < 3; ++p) *PictureAt(pic, PLANE_INDEX_RED + p, x, y) = rgb[p];
      }
    }
    ok = PpmWrite(pic, (folder + "\\" + file).c_str()) != 0;
  }
  PoolDelete(pool);
  return ok;
}

template <typename Fn>
void FillFrame(std::uint8_t* bgra, int width, int height, int pitch, Fn colour) {
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying so that a large frame cannot overflow int. Padding bytes after
    // the row's pixels are left as they were.
    std::uint8_t* row = bgra + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      std::uint8_t rgb[3];
      colour(x, y, rgb);
      row[4 * x] = rgb[2];
      row[4 * x + 1] = rgb[1];
      row[4 * x + 2] = rgb[0];
      row[4 * x + 3] = 255;
    }
  }
}

}  // namespace

bool SampleWindowsPath(const std::string& fs_path, std::string* out) {
  char resolved[PATH_MAX];
  // realpath fails on a path that does not exist, and then out is left untouched.
  return realpath(fs_path.c_str(), resolved) && winplat::WindowsPathOf(resolved, out);
}

bool SamplePicturesWrite(const std::string& folder) {
  const int n = kPictureSide;
  // The chain stops at the first failure and leaves the files already written. The spot is full up
  // to radius 0.35 and gone from 0.6, as (0.6 - 0.35) / 0.25 is 1; the logo mask softens the
  // star's edge over 0.06.
  return WriteGrey(folder, kWipeMaskFile, [&](int x, int y) { return Clamp255(255.0 * (x + y) / (2 * n - 2)); }) &&
         WriteGrey(folder, kRadialMaskFile,
                   [&](int x, int y) { return Clamp255(255.0 * Radius(x, y, n, n) / std::numbers::sqrt2); }) &&
         WriteGrey(folder, kSpotMaskFile,
                   [&](int x, int y) { return Clamp255(255.0 * (0.6 - Radius(x, y, n, n)) / 0.25); }) &&
         WriteGrey(folder, kLogoMaskFile,
                   [&](int x, int y) { return Clamp255(255.0 * StarInside(x, y, n, n) / 0.06); }) &&
         WriteColour(folder, kLogoFile,
                     [&](int x, int y, std::uint8_t* rgb) {
                       // A hue wheel that brightens towards the star's points.
                       const double a = std::atan2(y - n / 2.0, x - n / 2.0);
                       // Lift is 0.6 at the centre and passes 1 near the corners, where the clamp
                       // is needed.
                       const double lift = 0.6 + 0.4 * Radius(x, y, n, n);
                       for (int c = 0; c < 3; ++c)
                         rgb[c] = Clamp255(lift * (128 + 127 * std::cos(a + c * 2 * std::numbers::pi / 3)));
                     }) &&
         WriteColour(folder, kTextureFile, [&](int x, int y, std::uint8_t* rgb) {
           // Bricks of 32 by 16 with mortar lines, shifted every other row, tinted by position.
           const int row = y / 16;
           // Odd rows shift by half a brick: the vertical joint at x = 0 in row 0 falls at x = 16
           // in row 1.
           const int bx = (x + (row % 2) * 16) % 32;
           const bool mortar = y % 16 < 2 || bx < 2;
           const double tint = 0.75 + 0.25 * std::sin(x * 0.05) * std::cos(y * 0.07);
           rgb[0] = mortar ? 210 : Clamp255(170 * tint);
           rgb[1] = mortar ? 205 : Clamp255(80 * tint);
           rgb[2] = mortar ? 195 : Clamp255(50 * tint);
         });
}

void SampleFrameA(std::uint8_t* bgra, int width, int height, int pitch) {
  FillFrame(bgra, width, height, pitch, [&](int x, int y, std::uint8_t* rgb) {
    const bool stripe = ((x + y) / 24) % 2 != 0;
    // The max avoids 0 / 0 in a frame one pixel wide; otherwise the last column reaches 255.
    rgb[0] = Clamp255(255.0 * x / std::max(width - 1, 1));
    rgb[1] = Clamp255(255.0 * y / std::max(height - 1, 1));
    rgb[2] = stripe ? 200 : 60;
  });
}

void SampleFrameB(std::uint8_t* bgra, int width, int height, int pitch) {
  FillFrame(bgra, width, height, pitch, [&](int x, int y, std::uint8_t* rgb) {
    // Each axis is scaled by its own side, so the rings become ellipses in a frame that is not
    // square.
    const double r = Radius(x, y, width, height) * 12;
    rgb[0] = Clamp255(128 + 127 * std::sin(r));
    rgb[1] = Clamp255(128 + 127 * std::sin(r + 2));
    rgb[2] = Clamp255(128 + 127 * std::sin(r + 4));
  });
}
