// The pan-and-zoom geometry of the picture compositor: framing a marked region, planning a
// motion around it, extending a motion over the neighbouring transitions, and the key tables.
#include <algorithm>
#include <cmath>

#include "platform/win/crt_rand.h"
#include "style/construction/image_comp.h"

namespace effects {

namespace {

constexpr float kFourThirds = 1.3333334f;
// Rectangles whose coordinates all differ by less than this make no visible motion.
constexpr float kStill = 0.01f;
constexpr int kStepsPerSegment = 20;

bool IsPortrait(int width, int height) { return width < height; }

PictureRect Moved(const PictureRect& r, float dx, float dy) { return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }

// Cuts towards zero instead of rounding, so 0.6669 becomes 0.666.
float ThreeDecimals(float v) { return std::trunc(v * 1000.0f) * 0.001f; }

// The two lowest bits of a motion code select the zoom; values 2 and 3 both leave the picture at
// 1.0.
float ZoomOf(std::int32_t code) {
  switch (code & 3) {
    case 0: return ImageComp::kNearZoom;
    case 1: return ImageComp::kFarZoom;
    default: return 1.0f;
  }
}

// The two alignments mirror each other around 0.5 and add up to 1: a zoom of 1.2 gives 0.594 here
// and 0.406 in AlignRight.
float AlignLeft(float zoom) { return zoom * 0.99f * 0.5f; }
float AlignRight(float zoom) { return 0.5f - (zoom * 0.99f - 1.0f) * 0.5f; }

// A position table of one float column: a jump key at 0 and an interpolating key at 1, each
// left out where the code's place says "no key".
template <typename Place>
ParamTable PositionTable(const char* column, const MotionPair& motion, Place place) {
  ParamTable table('f', column);
  float value;
  // `value` is set only when place() returns true, so it must not be read otherwise.
  if (place(motion.first, &value)) table.AddKey(0.0f, value);
  if (place(motion.second, &value)) table.AddInterpolatedKey(1.0f, value);
  return table;
}

// Grows a span [lo, hi] by `grow` on each side, all of it towards hi when lo would leave
// the picture.
void Grow(float* lo, float* hi, float grow) {
  // With lo 0.05, hi 0.35 and grow 0.1, lo stops at 0 and hi gets 0.2, ending at 0.55. Growth
  // beyond 1 at the hi end is dropped, not handed back to lo, so the caller has to correct the
  // shape afterwards.
  float growth = grow;
  *lo -= grow;
  if (*lo < 0.0f) {
    *lo = 0.0f;
    growth = 2.0f * grow;
  }
  *hi = std::min(1.0f, *hi + growth);
}

}  // namespace

float Lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }

// Returns a position t, not a value: the given t, or the earlier one at which the line from a to b
// meets the limit. From 0.2 to 0.1 with lo 0, t = 3 would give -0.1, so 2 comes back. Ends that
// are nearly equal, or already outside the limit by more than the tolerance, leave t alone.
float LerpClamped(float a, float b, float lo, float hi, float t) {
  if (!(std::fabs(a - b) > 0.001f)) return t;
  const float v = Lerp(a, b, t);
  if (v < lo && a > lo - 0.001f && b > lo - 0.001f) return (lo - a) / (b - a);
  if (v > hi && a < hi + 0.001f && b < hi + 0.001f) return (hi - a) / (b - a);
  return t;
}

// All four edges share one t, narrowed edge by edge, so an extrapolated rectangle stops on the
// straight path where its first edge meets the picture's border. Clamping the edges separately
// would change its shape.
PictureRect LerpRect(const PictureRect& a, const PictureRect& b, float t) {
  t = LerpClamped(a.x0, b.x0, 0.0f, 1.0f, t);
  t = LerpClamped(a.x1, b.x1, 0.0f, 1.0f, t);
  t = LerpClamped(a.y0, b.y0, 0.0f, 1.0f, t);
  t = LerpClamped(a.y1, b.y1, 0.0f, 1.0f, t);
  return {Lerp(a.x0, b.x0, t), Lerp(a.y0, b.y0, t), Lerp(a.x1, b.x1, t), Lerp(a.y1, b.y1, t)};
}

void ImageComp::FitRectInUnitSquare(PictureRect* r) {
  // The shape is measured before anything is capped, since the steps below can cut one side only.
  // A rectangle of 1.2 by 0.6 has shape 2; its width is capped to 1, and the height then shrinks
  // to 0.5.
  const float shape = r->Width() / r->Height();
  const float w = std::min(r->Width(), 1.0f);
  const float h = std::min(r->Height(), 1.0f);
  if (r->x0 < 0.0f) {
    r->x0 = 0.0f;
    r->x1 = w;
  }
  if (r->x1 > 1.0f) {
    r->x1 = 1.0f;
    r->x0 = 1.0f - w;
  }
  if (r->y0 < 0.0f) {
    r->y0 = 0.0f;
    r->y1 = h;
  }
  if (r->y1 > 1.0f) {
    r->y1 = 1.0f;
    r->y0 = 1.0f - h;
  }
  // A rectangle without area has no shape to keep.
  if (!(r->Width() > 0.0f && r->Height() > 0.0f && std::isfinite(shape) && shape > 0.0f)) return;
  const float now = r->Width() / r->Height();
  if (now > shape) {
    const float width = r->Height() * shape;
    // The edge nearer to the border of the square stays and the opposite one moves in; on a tie x1
    // stays.
    if (1.0f - r->x1 > r->x0)
      r->x1 = r->x0 + width;
    else
      r->x0 = r->x1 - width;
  } else if (now < shape) {
    const float height = r->Width() / shape;
    if (1.0f - r->y1 > r->y0)
      r->y1 = r->y0 + height;
    else
      r->y0 = r->y1 - height;
  }
}

void ImageComp::AddHeadroom(PictureRect* r) { r->y0 = std::max(0.0f, r->y0 - 0.2f * r->Height()); }

void ImageComp::FrameUserRect(PictureRect* r, int width, int height) {
  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);
  // A region smaller than a third of the picture in both directions is first enlarged around its
  // centre to that third, which limits how far the framing can zoom in.
  if (W * r->Width() < W / 3.0f && H * r->Height() < H / 3.0f) {
    const float dx = (static_cast<float>(width / 3) - W * r->Width()) * 0.5f / W;
    const float dy = (static_cast<float>(height / 3) - H * r->Height()) * 0.5f / H;
    *r = {r->x0 - dx, r->y0 - dy, r->x1 + dx, r->y1 + dy};
    FitRectInUnitSquare(r);
  }
  // The shape is compared in pixels, because the coordinates are fractions of different side
  // lengths. In a 1600 by 1200 picture a region of 800 by 300 pixels has v = 2.67, so grow_y is
  // (600 - 300) * 0.5 / 1200 = 0.125 a side, giving 600 pixels of height.
  const float v = W * r->Width() / (H * r->Height());
  float grow_x = 0.0f, grow_y = 0.0f;
  if (v > kFourThirds)
    grow_y = (W * r->Width() * 0.75f - H * r->Height()) * 0.5f / H;
  else if (v < kFourThirds)
    grow_x = (H * r->Height() * kFourThirds - W * r->Width()) * 0.5f / W;
  Grow(&r->x0, &r->x1, grow_x);
  Grow(&r->y0, &r->y1, grow_y);
  const float I = W * r->Width();
  const float J = H * r->Height();
  // Growth stopped at a border can miss 4:3, so the surplus is trimmed: evenly from both sides
  // when too wide, from y1 alone when too high, which keeps the y0 edge in place.
  if (I / J >= kFourThirds) {
    const float trim = (I - J * kFourThirds) * 0.5f / W;
    r->x0 += trim;
    r->x1 -= trim;
  } else {
    r->y1 -= (J - 0.75f * I) / H;
  }
  *r = {ThreeDecimals(r->x0), ThreeDecimals(r->y0), ThreeDecimals(r->x1), ThreeDecimals(r->y1)};
}

// Plans a start and an end rectangle from the region's share of the picture, its position and the
// cut's length. The region must have an area, as it is used as a divisor. CrtRand is drawn once on
// every path, so changing the number of draws shifts later random choices.
std::pair<PictureRect, PictureRect> ImageComp::PlanUserRectMotion(const PictureRect& r, float length, int width,
                                                                  int height) {
  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);
  const float aspect = W / H;
  float mx = std::min(r.x0, 1.0f - r.x1);
  float my = std::min(r.y0, 1.0f - r.y1);
  // mx and my are margins available on both sides of the region. The one that is tighter in pixels
  // stays and the other is derived from it, so that the region plus its margins is 4:3; a tighter
  // margin of zero makes both zero.
  if (H * my < W * mx)
    mx = my <= 0.0f ? 0.0f : (r.Height() + 2.0f * my) / (aspect * 0.75f) * 0.5f - r.Width() * 0.5f;
  else
    my = mx <= 0.0f ? 0.0f : ((r.Width() + 2.0f * mx) * aspect * 0.75f - r.Height()) * 0.5f;
  const float area = r.Width() * r.Height();
  // Z is how many times larger the region becomes with its margins, while inv is how many times
  // the region fits into the whole picture.
  const float Z = (r.Width() + 2.0f * mx) * (r.Height() + 2.0f * my) / area;
  const float inv = 1.0f / area;
  const float cx = (r.x0 + r.x1) / 2.0f;
  const float cy = (r.y0 + r.y1) / 2.0f;

  PictureRect first, second;
  // The pattern's two rectangles in the order one draw chooses: as given when it is odd.
  const auto either = [&](const PictureRect& a, const PictureRect& b) {
    if (winplat::CrtRand() & 1) {
      first = a;
      second = b;
    } else {
      first = b;
      second = a;
    }
  };
  if (!IsPortrait(width, height)) {
    if (inv < 2.0f) {
      // The region covers more than half the picture: the motion runs between it and a 4:3 frame
      // of full height around its centre. A picture narrower than 4:3 makes this frame wider than
      // 1, and the fit reduces it.
      PictureRect full{cx - 0.6666667f / aspect, 0.0f, cx + 0.6666667f / aspect, 1.0f};
      FitRectInUnitSquare(&full);
      either(full, r);
    } else if (inv <= 4.0f) {
      if (std::fabs(cx - 0.5f) < 0.2f && std::fabs(cy - 0.5f) < 0.2f) {
        // Near the middle the region keeps its size and only slides, from one side of its place to
        // the other. Below Z = 2 the shift is larger than the margin, so a rectangle can leave the
        // picture until it is fitted back.
        const float d = 2.0f * mx / Z;
        const float e = 2.0f * my / Z;
        switch (winplat::CrtRand() & 3) {
          case 0: first = Moved(r, -d, 0.0f), second = Moved(r, d, 0.0f); break;
          case 1: first = Moved(r, d, 0.0f), second = Moved(r, -d, 0.0f); break;
          case 2: first = Moved(r, 0.0f, -e), second = Moved(r, 0.0f, e); break;
          default: first = Moved(r, 0.0f, e), second = Moved(r, 0.0f, -e); break;
        }
        FitRectInUnitSquare(&first);
        FitRectInUnitSquare(&second);
      } else {
        // A centred 4:3 frame, 0.6 of the picture's height, is the other end of the motion for
        // regions away from the middle.
        const float side = (1.0f - 0.8f / aspect) / 2.0f;
        PictureRect centred{side, 0.2f, 1.0f - side, 0.8f};
        FitRectInUnitSquare(&centred);
        either(centred, r);
      }
    } else {
      // The share of the way from the whole picture to the region grows with the length and is
      // complete from 7.5 on. At length 4.5, s is 0.6; with Z at 6, f is 0.85, so the frame goes
      // 0.51 of the way.
      const float s = std::min(std::max(length / 1.5f, 1.0f), 5.0f) * 0.2f;
      const float f = (Z - 4.0f) / (3.0f * 3.0f - 4.0f) <= 0.75f ? 0.85f : 0.6f;
      PictureRect whole{0.0f, 0.0f, 1.0f, 1.0f};
      PictureRect towards{f * s * r.x0, f * s * r.y0, 1.0f - (1.0f - r.x1) * f * s, 1.0f - (1.0f - r.y1) * f * s};
      FitRectInUnitSquare(&whole);
      FitRectInUnitSquare(&towards);
      either(towards, whole);
    }
  } else if ((r.y0 < 0.2f && r.y1 > 0.8f) || my < 0.05f || (r.x0 < 0.2f && r.x1 > 0.8f) || mx < 0.05f) {
    // A region with little margin, or one nearly spanning the picture, is replaced by a full-width
    // 4:3 band in the half that holds its centre. The inner frame is inset by up to 0.2 of the
    // band on each side, reached at length 6.
    const float s = std::min(std::max(length / 1.5f, 1.0f), 4.0f) * 0.25f;
    PictureRect band = cy < 0.5f ? PictureRect{0.0f, 0.03f, 1.0f, 0.03f + 0.75f * aspect}
                                 : PictureRect{0.0f, 0.97f - 0.75f * aspect, 1.0f, 0.97f};
    const float in_x = 0.2f * s * band.Width();
    const float in_y = 0.2f * s * band.Height();
    PictureRect inner{band.x0 + in_x, band.y0 + in_y, band.x1 - in_x, band.y1 - in_y};
    FitRectInUnitSquare(&band);
    FitRectInUnitSquare(&inner);
    either(inner, band);
  } else {
    // Both frames have the same size, so this is a vertical pan over 2 * q * my. Cuts shorter than
    // 2 cover a proportional part of it: length 1 gives q = 0.5.
    const float q = length / std::max(length, 2.0f);
    PictureRect low{r.x0 - q * mx, r.y0, r.x1 + q * mx, r.y1 + 2.0f * q * my};
    PictureRect high{r.x0 - q * mx, r.y0 - 2.0f * q * my, r.x1 + q * mx, r.y1};
    FitRectInUnitSquare(&low);
    FitRectInUnitSquare(&high);
    either(low, high);
  }
  // Needed after fitting too: a zero margin, for instance, makes the sliding pattern's two
  // rectangles equal.
  AvoidStillMotion(&first, second);
  return {first, second};
}

void ImageComp::AvoidStillMotion(PictureRect* first, const PictureRect& second) {
  if (!(std::fabs(first->x0 - second.x0) < kStill && std::fabs(first->x1 - second.x1) < kStill &&
        std::fabs(first->y0 - second.y0) < kStill && std::fabs(first->y1 - second.y1) < kStill))
    return;
  // Width() is read again after x0 has moved, so x1 moves by 15% of what remains: a width of 1
  // ends at 0.7225. The height behaves alike.
  first->x0 += first->Width() * 0.15f;
  first->x1 -= first->Width() * 0.15f;
  first->y0 += first->Height() * 0.15f;
  first->y1 -= first->Height() * 0.15f;
}

void ImageComp::ExtendPanZoom(std::vector<PictureRect>* rects, float lead, float tail) {
  if (rects->size() < 2) return;
  const float a = lead * 0.5f;
  const float b = tail * 0.5f;
  const float k = 1.0f - a - b;
  // Overlaps that take the whole cut leave no part of it to measure the motion's speed on.
  if (!(k > 0.0f)) return;
  // Both are copied first because the first assignment overwrites an input of the second. With
  // lead 0.2 and tail 0.4, k is 0.7 and the motion runs from t = -0.143 to 1.286, so it still
  // passes A at 0.1 and B at 0.8 of the cut.
  const PictureRect A = (*rects)[0];
  const PictureRect B = (*rects)[1];
  (*rects)[0] = LerpRect(A, B, -a / k);
  (*rects)[1] = LerpRect(A, B, 1.0f + b / k);
}

ParamTable ImageComp::BuildPanZoomTable(const std::vector<PictureRect>& rects) {
  ParamTable table('f', "AnchorX", "AnchorY", "ScaleX", "ScaleY");
  const auto add = [&table](float time, const PictureRect& r, BYTE interpolate) {
    table.AddRow(time, interpolate, {(r.x0 + r.x1) / 2.0f, (r.y0 + r.y1) / 2.0f, 1.0f / r.Width(), 1.0f / r.Height()});
  };
  if (rects.empty()) return table;
  add(0.0f, rects[0], 0);
  // A single rectangle makes this 0, but the loop that divides by it does not run then.
  const auto segments = static_cast<float>(rects.size() - 1);
  for (std::size_t k = 1; k < rects.size(); ++k) {
    const PictureRect& from = rects[k - 1];
    const PictureRect& to = rects[k];
    const float t0 = static_cast<float>(k - 1) / segments;
    const float t1 = static_cast<float>(k) / segments;
    // Scale is the reciprocal of the width, so interpolating only between the end keys would bend
    // the motion: halfway from width 1 to 0.5 the scale must be 1.333, not 1.5. Step 0 is left out
    // because the previous key already holds it.
    for (int j = 1; j <= kStepsPerSegment; ++j) {
      const float step = static_cast<float>(j) / static_cast<float>(kStepsPerSegment);
      const PictureRect r{from.x0 + (to.x0 - from.x0) * step, from.y0 + (to.y0 - from.y0) * step,
                          from.x1 + (to.x1 - from.x1) * step, from.y1 + (to.y1 - from.y1) * step};
      add(t0 + (t1 - t0) * step, r, 1);
    }
  }
  return table;
}

ParamTable ImageComp::ZoomTable(const MotionPair& motion) {
  ParamTable table('f', "ScaleX", "ScaleY");
  table.AddKey(0.0f, ZoomOf(motion.first), ZoomOf(motion.first));
  table.AddInterpolatedKey(1.0f, ZoomOf(motion.second), ZoomOf(motion.second));
  return table;
}

// Bits 2 and 3 of each code give the place, and 3 means no key. Alignment uses the zoom of the
// same code, so it fits the table from ZoomTable.
ParamTable ImageComp::LandscapePositionTable(const MotionPair& motion) {
  return PositionTable("PosX", motion, [](std::int32_t code, float* value) {
    switch ((code >> 2) & 3) {
      case 0: *value = 0.5f; return true;
      case 1: *value = AlignLeft(ZoomOf(code)); return true;
      case 2: *value = AlignRight(ZoomOf(code)); return true;
      default: return false;
    }
  });
}

ParamTable ImageComp::PortraitPositionTable(const MotionPair& motion, float length, float aspect) {
  float high_limit = 0.97f, low_limit = 0.03f, middle = 0.8f;
  if (0.75f < aspect && aspect <= 1.0f) {
    high_limit = 0.75f;
    low_limit = 0.25f;
    middle = 0.66f;
  }
  const float c = length / 2.0f;
  // Longer cuts move farther from the middle, up to the limits. At length 1 with the default
  // limits, c is 0.5, high is 0.885 and low 0.715. Both use the step towards high_limit, so low
  // needs a much longer cut to reach its own limit.
  const float high = std::min(middle + (high_limit - middle) * c, high_limit);
  const float low = std::max(middle - (high_limit - middle) * c, low_limit);
  return PositionTable("PosY", motion, [high, low](std::int32_t code, float* value) {
    switch ((code >> 4) & 3) {
      case 0: *value = 0.5f; return true;
      case 1: *value = low; return true;
      case 2: *value = high; return true;
      default: return false;
    }
  });
}

}  // namespace effects
