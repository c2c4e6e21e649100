// Page keyframes: defaults, the conversions from and to the engine's keyframes, and the
// geometry and curve operations of the canvas's menu.
#include <utility>

#include "engine/editor/page_values.h"

namespace {

constexpr PageDynamic kDefaultDynamic{0, 0.0f, 1.0f, 1, 0.5f};

float FractionOfByte(std::uint8_t v) { return static_cast<float>(v) / 255.0f; }
// The fraction must lie within 0..1: 1.0 gives 255, but 1.1 gives 280, of which the last cast
// keeps only 24.
std::uint8_t ByteOfFraction(float f) { return static_cast<std::uint8_t>(static_cast<std::int32_t>(f * 255.0f)); }

}  // namespace

void PageKeyframeResetDynamics(PageKeyframe* k) {
  for (PageDynamic& d : k->dynamics) d = kDefaultDynamic;
}

void PageKeyframeSetDefaults(PageKeyframe* k) {
  *k = PageKeyframe{};
  k->scale_x = FX_ONE;
  k->scale_y = FX_ONE;
  // Only the coordinates equal to one are written; the others, with both of corner 0, are zero
  // from the clear above.
  k->corners[1][0] = FX_ONE;
  k->corners[2][0] = FX_ONE;
  k->corners[2][1] = FX_ONE;
  k->corners[3][1] = FX_ONE;
  k->tiles_x = 1;
  k->tiles_y = 1;
  PageKeyframeResetDynamics(k);
}

void PageKeyframeFromFx(const FxKeyframe* fx, PageKeyframe* k) {
  k->rotation = fx->rotation;
  k->move_x = fx->move_x;
  k->move_y = fx->move_y;
  k->scale_x = fx->scale_x;
  k->scale_y = fx->scale_y;
  for (int i = 0; i < 4; ++i) {
    k->corners[i][0] = fx->vertex[i].x;
    k->corners[i][1] = fx->vertex[i].y;
  }
  k->border_x = fx->border_x;
  k->border_y = fx->border_y;
  k->flip = fx->flip;
  k->tiles_x = fx->tiles_x;
  k->tiles_y = fx->tiles_y;
  // Both conversions walk the curves in the same order, and FX_DYNAMIC_COUNT must not exceed the
  // six entries of the page record.
  for (int i = 0; i < FX_DYNAMIC_COUNT; ++i) {
    const FxDynamic& d = fx->dynamic[i];
    k->dynamics[i] = {d.type, FractionOfByte(d.start), FractionOfByte(d.end), d.oscillation,
                      FractionOfByte(d.steaming)};
  }
}

void PageKeyframeToFx(const PageKeyframe* k, FxKeyframe* fx) {
  fx->rotation = k->rotation;
  fx->move_x = k->move_x;
  fx->move_y = k->move_y;
  fx->scale_x = k->scale_x;
  fx->scale_y = k->scale_y;
  for (int i = 0; i < 4; ++i) fx->vertex[i] = {k->corners[i][0], k->corners[i][1]};
  fx->border_x = k->border_x;
  fx->border_y = k->border_y;
  fx->flip = k->flip;
  fx->tiles_x = k->tiles_x;
  fx->tiles_y = k->tiles_y;
  for (int i = 0; i < FX_DYNAMIC_COUNT; ++i) {
    const PageDynamic& d = k->dynamics[i];
    fx->dynamic[i] = {static_cast<std::uint8_t>(d.type), ByteOfFraction(d.start), ByteOfFraction(d.end),
                      static_cast<std::uint8_t>(d.oscillation), ByteOfFraction(d.steaming)};
  }
}

void PageKeyframeCopyGeometry(const PageKeyframe* from, PageKeyframe* to) {
  to->rotation = from->rotation;
  to->move_x = from->move_x;
  to->move_y = from->move_y;
  to->scale_x = from->scale_x;
  to->scale_y = from->scale_y;
  for (int i = 0; i < 4; ++i) {
    to->corners[i][0] = from->corners[i][0];
    to->corners[i][1] = from->corners[i][1];
  }
  to->border_x = from->border_x;
  to->border_y = from->border_y;
}

void PageKeyframeSwapGeometry(PageKeyframe* a, PageKeyframe* b) {
  // The first copy overwrites a's geometry, so it is held here for the second. Flip, tiles and
  // curves stay with their own keyframe.
  PageKeyframe held = *a;
  PageKeyframeCopyGeometry(b, a);
  PageKeyframeCopyGeometry(&held, b);
}

void PageKeyframeInvertDynamics(PageKeyframe* k) {
  static constexpr std::pair<int, int> kPairs[] = {{2, 3}, {6, 8}, {7, 9}, {10, 11}};
  for (PageDynamic& d : k->dynamics)
    for (const auto& [a, b] : kPairs) {
      // The break is needed: without it a type 2 just turned into 3 would match the second test
      // and turn back into 2. Types in none of the pairs, such as 0 or 4, stay as they are.
      if (d.type == a) {
        d.type = b;
        break;
      }
      if (d.type == b) {
        d.type = a;
        break;
      }
    }
}

void PageKeyframeInvertTimes(PageKeyframe* k) {
  for (PageDynamic& d : k->dynamics) {
    // The old start is still needed after d.start is overwritten. A curve from 0.2 to 0.7 becomes
    // one from 0.3 to 0.8, so its length and the order of its ends are kept.
    const float start = d.start;
    d.start = 1.0f - d.end;
    d.end = 1.0f - start;
  }
}

// The two steps touch different fields, so their order is free. A second call restores the types,
// and the times up to float rounding.
void PageKeyframeReverseDynamics(PageKeyframe* k) {
  PageKeyframeInvertDynamics(k);
  PageKeyframeInvertTimes(k);
}
