/*
 * Mixes, copies and table-maps rectangles of planar pictures, with plane 0 of a mask turned into
 * blend weights by 256-entry tables. A mixing call builds its tables once, writes destination
 * alpha if flag bit 0 asks for it, then runs one shared pixel loop per selected colour plane. The
 * low end of the mix reaches that loop as a callable, so a constant colour and a second picture
 * use the same code. Rectangles are not clipped here, so callers must keep them inside every
 * picture involved.
 */
#include "engine/core/kernels/mask_mix.h"

#include "engine/core/kernels/contrast_table.h"
#include "engine/core/kernels/plane_ops.h"

namespace {

// Both tables are indexed by the mask byte. double_slope stays uninitialised unless BuildRamps was
// called with with_double, so read it only under the same condition.
struct Ramps {
  std::uint8_t ramp[256];
  std::uint8_t double_slope[256];
};

void BuildRamps(Ramps* r, std::uint16_t level, std::uint16_t contrast, bool with_double) {
  ContrastSpec spec{level, contrast, r->ramp, with_double ? r->double_slope : nullptr};
  ContrastTableBuild(&spec);
}

// A null picture and one without plane 0 both count as no mask. The two mixing calls then write
// nothing, while PictureCopyRampAlpha only leaves out its alpha step.
bool HasMask(const Picture* mask) { return mask && mask->planes[PLANE_INDEX_ALPHA]; }

// dst alpha = table[mask] over the rectangle.
void MapMaskIntoAlpha(const Picture* mask, std::int32_t mx, std::int32_t my, Picture* dst, std::int32_t dx,
                      std::int32_t dy, std::int32_t width, std::int32_t height, const std::uint8_t* table) {
  // A destination without alpha is accepted: only this step drops out and the caller still mixes
  // the colour planes.
  if (!dst->planes[PLANE_INDEX_ALPHA]) return;
  PlaneMap(PictureAt(dst, PLANE_INDEX_ALPHA, dx, dy), dst->width, PictureAt(mask, PLANE_INDEX_ALPHA, mx, my),
           mask->width, width, height, table);
}

// d = lo where ramp[m] is 0, hi where it is 254 or more, else lo + (((hi - lo) x weight[m]) >> 8).
template <class Low>
void MixRows(std::uint8_t* d, std::int32_t d_stride, const std::uint8_t* hi, std::int32_t hi_stride, Low lo,
             const std::uint8_t* m, std::int32_t m_stride, std::int32_t width, std::int32_t height,
             const std::uint8_t* ramp, const std::uint8_t* weight) {
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t mv = m[x];
      const std::int32_t r = ramp[mv];
      // lo gets coordinates relative to the rectangle and applies its own stride. It is read
      // before d[x] is written, so the low picture may be the destination at the same position.
      const std::int32_t l = lo(y, x);
      // The ramp picks the case and the weight only sets the amount in between. With l = 100, hi =
      // 200 and weight 128 the step is 12800 >> 8 = 50, giving 150. Even weight 255 yields only
      // 199, so the case for 254 and above is what lets a pixel reach hi exactly.
      d[x] = static_cast<std::uint8_t>(r == 0 ? l : r >= 254 ? hi[x] : l + (((hi[x] - l) * weight[mv]) >> 8));
    }
    d += d_stride;
    hi += hi_stride;
    m += m_stride;
  }
}

}  // namespace

void PictureMixColour(const Picture* src, std::int32_t sx, std::int32_t sy, const Picture* mask, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, const std::uint8_t* weights, std::uint16_t level, std::uint16_t contrast,
                      std::uint32_t flags, std::uint32_t colour) {
  if (!src || !HasMask(mask) || !dst || width <= 0 || height <= 0) return;
  Ramps r;
  BuildRamps(&r, level, contrast, flags & 1);
  // This write comes before the colour loop reads the mask again, so with bit 0 set the mask must
  // not share the destination's alpha plane.
  if (flags & 1) MapMaskIntoAlpha(mask, mx, my, dst, dx, dy, width, height, r.double_slope);
  std::uint8_t w[256];
  // Folds two lookups into one per pixel. If ramp[100] is 40 and weights[40] is 60, mask byte 100
  // mixes with weight 60, while the 40 still decides which case applies.
  for (int i = 0; i < 256; ++i) w[i] = weights ? weights[r.ramp[i]] : r.ramp[i];
  for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p) {
    if (!PlaneSelected(flags, p, src, dst)) continue;
    // Colour 0x40302010 gives red 0x20, green 0x30 and blue 0x40; byte 0 is not used here.
    const std::int32_t c = (colour >> (8 * p)) & 0xFF;
    MixRows(PictureAt(dst, p, dx, dy), dst->width, PictureAt(src, p, sx, sy), src->width,
            [c](std::int32_t, std::int32_t) { return c; }, PictureAt(mask, PLANE_INDEX_ALPHA, mx, my), mask->width,
            width, height, r.ramp, w);
  }
}

void PictureMixPictures(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* mask, std::int32_t mx,
                        std::int32_t my, const Picture* b, std::int32_t bx, std::int32_t by, Picture* dst,
                        std::int32_t dx, std::int32_t dy, std::int32_t width, std::int32_t height,
                        const std::uint8_t* table, std::uint16_t level, std::uint16_t contrast, std::uint32_t flags) {
  if (!a || !HasMask(mask) || !b || !dst || width <= 0 || height <= 0) return;
  Ramps r;
  BuildRamps(&r, level, contrast, flags & 1);
  // Unlike the weights of PictureMixColour, this table also moves the case limits: an entry it
  // raises to 254 or more takes a outright. double_slope is left as built.
  if (table)
    for (int i = 0; i < 256; ++i) r.ramp[i] = table[r.ramp[i]];
  if (flags & 1) MapMaskIntoAlpha(mask, mx, my, dst, dx, dy, width, height, r.double_slope);
  for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p) {
    if (!PlaneSelected(flags, p, a, b, dst)) continue;
    const std::uint8_t* bp = PictureAt(b, p, bx, by);
    const std::int32_t b_stride = b->width;
    MixRows(PictureAt(dst, p, dx, dy), dst->width, PictureAt(a, p, ax, ay), a->width,
            [bp, b_stride](std::int32_t y, std::int32_t x) {
              return static_cast<std::int32_t>(bp[static_cast<std::ptrdiff_t>(y) * b_stride + x]);
            },
            PictureAt(mask, PLANE_INDEX_ALPHA, mx, my), mask->width, width, height, r.ramp, r.ramp);
  }
}

void PictureCopyRampAlpha(const Picture* src, std::int32_t sx, std::int32_t sy, const Picture* mask, std::int32_t mx,
                          std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                          std::int32_t height, std::uint16_t level, std::uint16_t contrast, std::uint32_t flags) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  // The mask is optional here; without one the alpha is left alone and the colour planes are still
  // copied.
  if ((flags & 1) && HasMask(mask)) {
    Ramps r;
    BuildRamps(&r, level, contrast, false);
    MapMaskIntoAlpha(mask, mx, my, dst, dx, dy, width, height, r.ramp);
  }
  for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p) {
    if (!PlaneSelected(flags, p, src, dst)) continue;
    PlaneCopy(PictureAt(dst, p, dx, dy), dst->width, PictureAt(src, p, sx, sy), src->width, width, height);
  }
}

void PictureMapLut(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                   std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask planes,
                   const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   const std::uint8_t* alpha) {
  if (!src || !dst) return;
  // Ordered by plane index, so alpha comes first although it is the last parameter. A null table
  // leaves its plane untouched.
  const std::uint8_t* tables[4] = {alpha, red, green, blue};
  for (int p = 0; p < 4; ++p) {
    if (!tables[p] || !PlaneSelected(planes, p, src, dst)) continue;
    PlaneMap(PictureAt(dst, p, dx, dy), dst->width, PictureAt(src, p, sx, sy), src->width, width, height, tables[p]);
  }
}
