/*
 * Composes one picture effect per cut that shows a still picture, or per cut of any kind when
 * everyCutAPicture is set. Compose first has ScanPictures fill the per-source arrays of rotation,
 * orientation and size, which the later steps index by a cut's source number. For each cut it then
 * tries the host's stored rectangles, next the user's marked region, and otherwise builds a plain
 * placement to which a randomly drawn fixed motion is added. Names come through video_, which
 * holds the host's video object only while Compose runs, so the placement helpers depend on being
 * called from there.
 */
#include "style/construction/image_comp.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/picture/gdiplus.h"
#include "platform/win/crt_rand.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/string_util.h"

namespace effects {

namespace {

constexpr LONG kStateRects = 3;   // the user's stored motion
constexpr LONG kStateMarked = 0;  // a region the user marked
constexpr PictureRect kWholePicture{0.0f, 0.0f, 1.0f, 1.0f};
// The shape of a picture whose size is unknown.
constexpr int kNominalWidth = 640;
constexpr int kNominalHeight = 480;
// A cut's neighbours overlap it by up to this much at the production's two ends (seconds).
constexpr float kEndOverlap = 1.0f;

// One edge off by 0.001 or more is enough. A region starting at x 0.0005 and otherwise full still
// counts as the whole picture, so its cut gets a random motion instead of one around the region.
bool DiffersFromWholePicture(const PictureRect& r) {
  return std::fabs(r.x0 - kWholePicture.x0) >= 0.001f || std::fabs(r.y0 - kWholePicture.y0) >= 0.001f ||
         std::fabs(r.x1 - kWholePicture.x1) >= 0.001f || std::fabs(r.y1 - kWholePicture.y1) >= 0.001f;
}

// The stored rectangles of a motion can be followed only where each has an area.
bool AllHaveArea(const std::vector<PictureRect>& rects) {
  // The test is negated so that a rectangle with a NaN side is refused too; comparing with <= 0
  // would let it through.
  for (const PictureRect& r : rects)
    if (!(r.Width() > 0.0f && r.Height() > 0.0f)) return false;
  return true;
}

// Whether a rotation in degrees turns the picture on its side: (rotation + 45) / 90, towards
// zero, is odd.
bool TurnsOnItsSide(double rotation) {
  if (!std::isfinite(rotation)) return false;
  // 90 degrees gives 135 / 90 = 1.5, cut to 1, odd: on its side. 180 gives 2.5, cut to 2: upright.
  // The remainder is compared with 0 and not with 1 because fmod keeps the sign of a negative
  // operand.
  return std::fmod(std::trunc((rotation + 45.0) / 90.0), 2.0) != 0.0;
}

// Empty for a missing list or a failed call, so callers test the result before using it.
winplat::ComPtr<IPLMediaSource> VisualSource(IPLMediaList* list, LONG index) {
  winplat::ComPtr<IPLMediaSource> source;
  if (list && FAILED(list->GetSource(kMediaListVisual, index, source.Put()))) source.Reset();
  return source;
}

// The cut's share (of its length) that the transitions before and after it overlap.
std::pair<float, float> LeadAndTail(const std::vector<CutRecord>& points, std::size_t i) {
  // b and d are the cut's ends, k the moment the lead-in overlap ends and m the moment the tail
  // overlap begins. The first and last cut lack a neighbour on one side, so a second of overlap is
  // assumed there, bounded by the cut itself and by its other neighbour.
  const float b = points[i].start;
  const float d = points[i].end;
  const float length = d - b;
  float k, m;
  if (i == 0) {
    k = std::min(b + kEndOverlap, d);
    if (points.size() >= 2) k = std::min(k, points[1].start);
  } else {
    k = points[i - 1].end;
  }
  if (i + 1 == points.size()) {
    m = std::max(d - kEndOverlap, b);
    if (i > 0) m = std::max(m, points[i - 1].end);
  } else {
    m = points[i + 1].start;
  }
  // A cut without length has no share to speak of.
  if (!(length > 0.0f)) return {0.0f, 0.0f};
  // A cut from 10 to 14 whose predecessor ends at 11 and whose successor starts at 13 gives (0.25,
  // 0.25).
  return {(k - b) / length, (d - m) / length};
}

}  // namespace

void ImageComp::ScanPictures(IPLAppInfo* app) {
  winplat::ComPtr<IPLMediaList> list;
  if (app && FAILED(app->QueryInterface(IID_IPLMediaList, list.PutVoid()))) list.Reset();
  LONG n = 0;
  if (!list || FAILED(list->GetSourceCount(kMediaListVisual, &n)) || n < 0) n = 0;
  // A negative count was turned to 0 above; cast as it is, it would ask for an enormous array.
  const auto count = static_cast<std::size_t>(n);
  rotations_.assign(count, 0.0);
  portraits_.assign(count, 0);
  // -1 stays for each source the loop skips, which tells it apart from a picture that was tried
  // but not read (0).
  pictureWidths.assign(count, -1);
  pictureHeights.assign(count, -1);

  ULONG_PTR token = 0;
  const Gdiplus::GdiplusStartupInput input;
  // One start serves the whole scan. If it fails, rotations are still recorded, while the sizes
  // stay 0.
  const bool started = GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  for (std::size_t j = 0; j < count; ++j) {
    const winplat::ComPtr<IPLMediaSource> source = VisualSource(list.Get(), static_cast<LONG>(j));
    _PL_SOURCE_TYPE type{};
    if (!source || FAILED(source->GetType(&type)) || type != PL_SOURCE_TYPE_IMAGE) continue;
    winplat::ComPtr<IPLMediaSource2> rotated;
    double rotation = 0.0;
    if (SUCCEEDED(source.As(&rotated)) && rotated && FAILED(rotated->GetRotation(&rotation))) rotation = 0.0;
    rotations_[j] = rotation;
    BSTR name = nullptr;
    UINT width = 0, height = 0;
    if (SUCCEEDED(source->GetName(&name, nullptr)) && name && started) {
      // The bitmap's scope ends inside this block, because GDI+ objects must be gone before
      // GdiplusShutdown.
      const Gdiplus::Bitmap bitmap(name);
      width = bitmap.GetWidth();
      height = bitmap.GetHeight();
    }
    SysFreeString(name);
    portraits_[j] = width < height ? 1 : 0;
    pictureWidths[j] = static_cast<std::int32_t>(width);
    pictureHeights[j] = static_cast<std::int32_t>(height);
    // A 3000 x 2000 picture turned by 90 degrees is recorded as 2000 x 3000 and as a portrait.
    if (TurnsOnItsSide(rotation)) {
      portraits_[j] = portraits_[j] ? 0 : 1;
      std::swap(pictureWidths[j], pictureHeights[j]);
    }
  }
  if (started) GdiplusShutdown(token);
}

std::vector<PictureRect> ImageComp::ReadStateRects(IPLPictureState* state, LONG value) {
  std::vector<PictureRect> rects;
  LONG n = 0;
  if (FAILED(state->GetRectCount(&n, value))) return rects;
  for (LONG k = 0; k < n; ++k) {
    PictureRect r{};
    double unused = 0.0;
    // A failure part way keeps the rectangles read so far; Compose judges whether they suffice.
    if (FAILED(state->GetRect(k, &r.x0, &r.y0, &r.x1, &r.y1, &unused, value))) break;
    rects.push_back(r);
  }
  return rects;
}

std::shared_ptr<MPEffectParam> ImageComp::RectPlacement() {
  auto param = std::make_shared<MPEffectParam>(CLSID_PictureEffect, 0, 0, 0);
  param->SetText("ResizeMode", "stretchfit");
  param->SetText("FlushCoordinates", "none");
  param->SetFloat("PosX", 0.5f);
  param->SetFloat("PosY", 0.5f);
  return param;
}

void ImageComp::FinishRectPlacement(MPEffectParam* param, const PictureCut& cut) const {
  param->SetDouble("RotationDegrees", cut.rotation);
  if (cut.record->picture) {
    // GetName answers for the current source, so the selection has to come first. It changes the
    // shared host object, even from this const method.
    video_.SelectSource(cut.source);
    param->SetText("PictureFile", video_.GetName());
  }
}

std::shared_ptr<MPEffectParam> ImageComp::FromStateRects(std::vector<PictureRect> rects, const PictureCut& cut) const {
  std::shared_ptr<MPEffectParam> param = RectPlacement();
  // Lead and tail must be worked in before the key table is built, since the table is made from
  // the final rectangles. The list is taken by value because it is altered here.
  if (extendMotion) ExtendPanZoom(&rects, cut.lead, cut.tail);
  param->AddKeyframes(BuildPanZoomTable(rects));
  FinishRectPlacement(param.get(), cut);
  return param;
}

std::shared_ptr<MPEffectParam> ImageComp::FromUserRect(const PictureRect& marked, const PictureCut& cut) const {
  std::shared_ptr<MPEffectParam> param = RectPlacement();
  PictureRect r = marked;
  AddHeadroom(&r);
  FrameUserRect(&r, cut.width, cut.height);
  // This draws from the rand sequence Compose has just seeded, so an extra draw before it would
  // change the chosen pattern.
  const auto [first, second] = PlanUserRectMotion(r, cut.length, cut.width, cut.height);
  std::vector<PictureRect> rects = {first, second};
  if (extendMotion) ExtendPanZoom(&rects, cut.lead, cut.tail);
  param->AddKeyframes(BuildPanZoomTable(rects));
  FinishRectPlacement(param.get(), cut);
  return param;
}

std::shared_ptr<MPEffectParam> ImageComp::DefaultPlacement(const PictureCut& cut) const {
  auto param = std::make_shared<MPEffectParam>(CLSID_PictureEffect, 0, 0, 0);
  if (cut.record->picture) {
    video_.SelectSource(cut.source);
    param->SetPictureFile(StringUtil().ToWide(video_.GetName()));
  }
  if (cut.rotation != 0.0 && IsEqualGUID(param->Class(), CLSID_PictureEffect))
    param->SetDouble("RotationDegrees", cut.rotation);
  return param;
}

// The settings of the fixed motions: a picture that fills the frame, zoomed and moved by the
// two tables.
void ImageComp::RandomLandscapeMotion(MPEffectParam* param, const MotionPair& motion) {
  param->SetLong("Quality", 1);
  param->SetText("FlushCoordinates", "none");
  param->SetText("ResizeMode", "zoomfill");
  param->SetFloat("AnchorX", 0.5f);
  param->SetFloat("AnchorY", 0.5f);
  param->AddKeyframes(LandscapePositionTable(motion));
  param->AddKeyframes(ZoomTable(motion));
}

// Unlike the landscape motion, the position table also depends on the cut's length and on width
// over height after rotation: 1080 x 1920 gives 0.5625.
void ImageComp::RandomPortraitMotion(MPEffectParam* param, const MotionPair& motion, float length, float aspect) {
  param->SetLong("Quality", 1);
  param->SetText("FlushCoordinates", "none");
  param->SetText("ResizeMode", "zoomfill");
  param->SetFloat("AnchorX", 0.5f);
  param->SetFloat("AnchorY", 0.5f);
  param->AddKeyframes(PortraitPositionTable(motion, length, aspect));
  param->AddKeyframes(ZoomTable(motion));
}

void ImageComp::Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points,
                        const std::vector<CutRecord>& cut_records, const EffectLists& out) {
  video_ = GetVideoDataPtr(app);
  ScanPictures(app);
  winplat::ComPtr<IPLMediaList> list;
  if (app && FAILED(app->QueryInterface(IID_IPLMediaList, list.PutVoid()))) list.Reset();

  // Entries are paired by index; what the longer list has beyond the shorter is ignored.
  const std::size_t cuts = std::min(cut_points.size(), cut_records.size());
  for (std::size_t i = 0; i < cuts; ++i) {
    // Every cut's draws start from a seed of their own, so they do not depend on the cuts
    // before it.
    winplat::CrtSrand(static_cast<unsigned>(GetPreferenceSeed(app) + i));
    // The first draw after seeding is thrown away; dropping this call would shift every later
    // choice.
    winplat::CrtRand();
    const CutRecord& record = cut_records[i];
    if (!record.picture && !everyCutAPicture) continue;

    // Timing comes from cut_points, source and picture flag from cut_records. The nominal size
    // stands until a usable one is found.
    PictureCut cut{&record, record.source, 0.0, kNominalWidth, kNominalHeight, cut_points[i].GetLength(), 0.0f, 0.0f};
    bool portrait = false;
    if (record.source >= 0 && static_cast<std::size_t>(record.source) < rotations_.size()) {
      const auto s = static_cast<std::size_t>(record.source);
      cut.rotation = rotations_[s];
      portrait = portraits_[s] != 0;
      // Sizes of 0 or -1 keep 640 x 480, so the aspect below never divides by zero.
      if (pictureWidths[s] > 0 && pictureHeights[s] > 0) {
        cut.width = pictureWidths[s];
        cut.height = pictureHeights[s];
      }
    }
    const winplat::ComPtr<IPLMediaSource> source = VisualSource(list.Get(), record.source);
    winplat::ComPtr<IPLPictureState> state;
    if (source && FAILED(source.As(&state))) state.Reset();

    std::shared_ptr<MPEffectParam> param;
    LONG value = -1;
    // Cuts that are no picture skip the stored state, even when everyCutAPicture lets them in, and
    // end up with a random motion.
    if (state && record.picture && SUCCEEDED(state->GetState(&value))) {
      std::tie(cut.lead, cut.tail) = LeadAndTail(cut_points, i);
      const std::vector<PictureRect> rects = ReadStateRects(state.Get(), value);
      if (value == kStateRects && rects.size() >= 2 && AllHaveArea(rects))
        param = FromStateRects(rects, cut);
      else if (value == kStateMarked && !rects.empty() && DiffersFromWholePicture(rects[0]))
        param = FromUserRect(rects[0], cut);
    }
    // Reached also when a stored state exists but does not qualify, such as a single stored
    // rectangle or a marked region covering the whole picture.
    if (!param) {
      param = DefaultPlacement(cut);
      defaultUsed = 1;
    }

    if (defaultUsed || !record.picture) {
      // Cleared at once, so that the next cut does not get a random motion on top of its user
      // rectangles.
      defaultUsed = 0;
      if (IsEqualGUID(param->Class(), CLSID_PictureEffect)) {
        // A draw of 7 picks portrait pair 7 & 1 = 1, low to high, or landscape pair 7 % 5 = 2,
        // near right to far centre.
        if (portrait)
          RandomPortraitMotion(param.get(), kPortraitMotions[static_cast<std::size_t>(winplat::CrtRand() & 1)],
                               cut.length, static_cast<float>(cut.width) / static_cast<float>(cut.height));
        else
          RandomLandscapeMotion(param.get(), kLandscapeMotions[static_cast<std::size_t>(winplat::CrtRand() % 5)]);
      }
    }
    // The number passed is the cut's index, not a running count: if cut 1 is skipped, the effects
    // carry 0 and 2.
    out.Append(param, {cut_points[i].start, cut_points[i].end}, static_cast<std::int32_t>(i));
  }
  video_ = VideoDataRef();
}

}  // namespace effects
