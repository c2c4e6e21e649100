// The picture compositor: every cut that shows a still picture becomes a moving shot, a
// viewing rectangle panned and zoomed across the picture during the cut: along rectangles the
// user stored in the host, around a region the user marked, or along one of a few fixed
// patterns chosen at random.
//
// Rectangles are fractions of the picture: x from the left edge (0) to the right (1), y from
// the top (0) to the bottom (1). Key tables run over the effect's duration (0 to 1).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "style/construction/compositor.h"
#include "style/timeline/param_table.h"

class MPEffectParam;

namespace effects {

struct PictureRect {
  float x0, y0, x1, y1;

  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
  bool operator==(const PictureRect&) const = default;
};

// A motion code: bits 0-1 the zoom (0 near, 1 far, 2 and 3 none), bits 2-3 a landscape
// picture's horizontal place (0 centre, 1 left, 2 right, 3 no key), bits 4-5 a portrait
// picture's vertical place (0 centre, 1 low, 2 high, 3 no key).
using MotionPair = std::pair<std::int32_t, std::int32_t>;

class ImageComp : public Compositor {
 public:
  static constexpr float kNearZoom = 1.0f + 0.1f;
  static constexpr float kFarZoom = kNearZoom * 1.25f;

  // One picture effect for every cut that shows a picture, over the cut's span. The draws of
  // cut i come from the runtime's rand seeded with the user's seed + i.
  void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
               const EffectLists& out) override;
  void SetTreatAllCuts(BYTE all) { everyCutAPicture = all; }

  // Brings a rectangle back into the picture, keeping its shape, against the border it is
  // nearer to. One without area is only moved inside.
  static void FitRectInUnitSquare(PictureRect* r);
  // Makes the marked region of a width x height picture a frame of 4:3 pixel shape at least a
  // third of the picture in one direction, with some room above it.
  static void AddHeadroom(PictureRect* r);
  static void FrameUserRect(PictureRect* r, int width, int height);
  // The two rectangles of a motion around the framed region r over a cut of `length`
  // seconds; one or two draws of the runtime's rand choose among the patterns.
  static std::pair<PictureRect, PictureRect> PlanUserRectMotion(const PictureRect& r, float length, int width,
                                                                int height);
  // Tightens the first rectangle by 15 % on each side when the two hardly differ.
  static void AvoidStillMotion(PictureRect* first, const PictureRect& second);
  // Continues the motion of the first two rectangles at the same speed through half of the
  // overlaps before (lead) and after (tail) the cut, both fractions of the cut, but never
  // past the picture's edges.
  static void ExtendPanZoom(std::vector<PictureRect>* rects, float lead, float tail);
  // "AnchorX", "AnchorY", "ScaleX", "ScaleY" along the rectangles, 20 keys per segment.
  static ParamTable BuildPanZoomTable(const std::vector<PictureRect>& rects);

  // The fixed random motions: the zoom table of a pair, the landscape pictures' "PosX" and
  // the portrait pictures' "PosY" (over a cut of `length` seconds, picture aspect `aspect`).
  static ParamTable ZoomTable(const MotionPair& motion);
  static ParamTable LandscapePositionTable(const MotionPair& motion);
  static ParamTable PortraitPositionTable(const MotionPair& motion, float length, float aspect);

  // far right to far left, far left to near right, near right to far centre, near centre to
  // far centre, near left to far right
  static constexpr std::array<MotionPair, 5> kLandscapeMotions{{{9, 5}, {5, 8}, {8, 1}, {0, 1}, {4, 9}}};
  // near high to near low, near low to near high
  static constexpr std::array<MotionPair, 2> kPortraitMotions{{{32, 16}, {16, 32}}};

  // Pixel size of every visual source after its rotation, -1 for videos; 0 for a picture
  // that could not be read.
  std::vector<std::int32_t> pictureWidths;
  std::vector<std::int32_t> pictureHeights;
  BYTE defaultUsed = 0;
  BYTE everyCutAPicture = 0;
  BYTE extendMotion = 1;

 private:
  // What one cut's effect is made from.
  struct PictureCut {
    const CutRecord* record;
    std::int32_t source;
    double rotation;
    int width, height;  // 4:3 when the picture's size is unknown
    float length, lead, tail;
  };

  // The rotation, orientation and size of every visual source, read afresh.
  void ScanPictures(IPLAppInfo* app);
  static std::vector<PictureRect> ReadStateRects(IPLPictureState* state, LONG value);
  std::shared_ptr<MPEffectParam> FromStateRects(std::vector<PictureRect> rects, const PictureCut& cut) const;
  std::shared_ptr<MPEffectParam> FromUserRect(const PictureRect& marked, const PictureCut& cut) const;
  std::shared_ptr<MPEffectParam> DefaultPlacement(const PictureCut& cut) const;
  // The picture effect of the two placements from host rectangles, before and after its
  // motion.
  static std::shared_ptr<MPEffectParam> RectPlacement();
  void FinishRectPlacement(MPEffectParam* param, const PictureCut& cut) const;
  static void RandomLandscapeMotion(MPEffectParam* param, const MotionPair& motion);
  static void RandomPortraitMotion(MPEffectParam* param, const MotionPair& motion, float length, float aspect);

  VideoDataRef video_;
  std::vector<double> rotations_;
  std::vector<BYTE> portraits_;
};

// The interpolation of the pan and zoom: Lerp plainly, LerpClamped lowering or raising t so
// that the value stays within [lo, hi] where both ends lie within it, LerpRect with one t
// shared by the four coordinates.
float Lerp(float a, float b, float t);
float LerpClamped(float a, float b, float lo, float hi, float t);
PictureRect LerpRect(const PictureRect& a, const PictureRect& b, float t);

}  // namespace effects
