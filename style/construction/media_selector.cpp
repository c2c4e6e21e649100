#include "style/construction/media_selector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "style/construction/partition_strategy.h"
#include "style/construction/smart_pic.h"

namespace constr {

namespace {

// The copies of the media a selection lays out never exceed this.
constexpr double kMaxPasses = 1 << 12;

float Middle(const CutRecord& cut) { return (cut.start + cut.end) * 0.5f; }

void Renumber(std::vector<CutRecord>* cuts) {
  for (std::size_t i = 0; i < cuts->size(); ++i) (*cuts)[i].orderIndex = static_cast<std::int32_t>(i);
}

// Joins every cut i that joins(i) accepts into the cut before it (itself perhaps already
// joined), in both lists: the joined cut grows by cut i's length.
template <typename Joins>
void JoinCuts(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* media_cuts, Joins joins) {
  std::vector<CutRecord> points, media;
  for (std::size_t i = 0; i < media_cuts->size(); ++i) {
    if (i > 0 && joins(i)) {
      points.back().end += (*cut_points)[i].GetLength();
      media.back().end += (*media_cuts)[i].GetLength();
      continue;
    }
    points.push_back((*cut_points)[i]);
    media.push_back((*media_cuts)[i]);
  }
  *cut_points = std::move(points);
  *media_cuts = std::move(media);
  Renumber(cut_points);
  Renumber(media_cuts);
}

}  // namespace

MediaSelector::MediaSelector() : source_(std::make_shared<VideoVirtualSrc>()) {}

MediaSelector::~MediaSelector() = default;

void MediaSelector::SetRangeTable(std::span<const float> values) { rangeTable_.assign(values.begin(), values.end()); }

void MediaSelector::SetListA(std::span<const float> values) { listA_.assign(values.begin(), values.end()); }

void MediaSelector::AddCurveAPoints(std::span<const std::pair<float, float>> points) {
  for (const auto& [x, y] : points) curveA_.AddPoint(x, y);
}

void MediaSelector::SetListB(std::span<const float> values) { listB_.assign(values.begin(), values.end()); }

void MediaSelector::SetData(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video) {
  app_ = winplat::ComPtr<IPLAppInfo>(app);
  music_ = music;
  video_ = video;
}

void MediaSelector::SetStockClips(std::vector<float> lengths, std::vector<std::u16string> files) {
  stockLengths_ = std::move(lengths);
  stockFiles_ = std::move(files);
}

void MediaSelector::GetStockClips(std::vector<float>* lengths, std::vector<std::u16string>* files) const {
  *lengths = stockLengths_;
  *files = stockFiles_;
}

void MediaSelector::DesiredSlice(SliceRef* slice, float loudness, int cut_index) {
  slice->Create();
  slice->SetRange(-1.0f, -1.0f);
  if (rangeTable_.size() >= 4) {
    const float first = rangeTable_[0] >= 0.0f && rangeTable_[2] >= 0.0f ? streams_.Uniform(rangeTable_[0], rangeTable_[2]) : -1.0f;
    const float second = rangeTable_[1] >= 0.0f && rangeTable_[3] >= 0.0f ? streams_.Uniform(rangeTable_[1], rangeTable_[3]) : -1.0f;
    slice->SetRange(first, second);
  }
  const auto target = [&](const TransferCurve<float>& curve, const std::vector<float>& list) {
    float value = -1.0f;
    if (curve.HasPoints())
      curve.Lookup(loudness, &value);
    else if (!list.empty())
      value = list[static_cast<std::size_t>(cut_index) % list.size()];
    return value;
  };
  slice->SetFirstTarget(target(curveA_, listA_));
  slice->SetSecondTarget(target(curveB_, listB_));
  slice->SetThirdTarget(-1.0f);
}

int MediaSelector::CountPictureCuts(float music_seconds, float min_share, int passes, double video_weight,
                                    float average_cut) {
  const double video = video_.GetVideoLength();
  const double pictures = video_.GetPictureCount();
  const double m = music_seconds, r = passes, a = average_cut;
  const double x = pictures * r * a / m;
  const double y = 1.0 - r * video * video_weight / m;
  const double share = std::min(x, std::max(static_cast<double>(min_share), y));
  const double count = std::ceil((share * m - 0.01) / a);
  if (!(count > 0.0)) return 0;
  return count < std::numeric_limits<int>::max() ? static_cast<int>(count) : std::numeric_limits<int>::max();
}

std::vector<std::int32_t> MediaSelector::ChoosePictures(int picture_cuts, int passes) {
  std::vector<SmartPic::Picture> pictures;
  const int sources = video_.GetSourceCount();
  for (int i = 0; i < sources; ++i) {
    if (video_.IsVideo(i)) continue;
    video_.SelectSource(i);
    pictures.push_back({video_.GetName(), i});
  }
  std::vector<std::int32_t> chosen;
  if (pictures.empty()) return chosen;
  const int c = static_cast<int>(pictures.size());
  int k = picture_cuts;
  for (int pass = 0; pass < passes; ++pass) {
    if (k >= c) {
      for (const SmartPic::Picture& picture : pictures) chosen.push_back(picture.source);
      if (k > c) k -= c;
    } else {
      SmartPic smart;
      std::vector<std::int32_t> some;
      smart.Choose(&some, k, pictures, app_.Get());
      chosen.insert(chosen.end(), some.begin(), some.end());
    }
  }
  return chosen;
}

void MediaSelector::Select(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* media_cuts, double video_weight,
                           float media_seconds, float average_cut, const std::uint32_t* flags) {
  if (cut_points->size() != media_cuts->size()) throw std::logic_error("MediaSelector: the cut lists differ in length");
  const float music_seconds = music_.GetDuration();
  // Media of no length (or not a number) is laid out once: there is nothing to repeat.
  const double copies = std::ceil(static_cast<double>(music_seconds / media_seconds - 0.02f));
  const int passes = copies >= 1.0 && std::isfinite(copies) ? static_cast<int>(std::min(copies, kMaxPasses)) : 1;
  const int cut_count = static_cast<int>(cut_points->size());

  const int picture_cuts = CountPictureCuts(music_seconds, 0.5f, passes, video_weight, average_cut);
  VideoVirtualSrc::BuildArgs args;
  if (picture_cuts > 0) args.pictures = ChoosePictures(picture_cuts, passes);

  const double video_seconds = video_.GetVideoLength();
  const double picture_count = video_.GetPictureCount();
  const double per_cut = std::trunc(1.5 * cut_count);
  args.video = video_;
  args.shuffle = shuffle_;
  args.pictureLength = static_cast<float>(average_cut / video_weight);
  args.splitLength = per_cut > 0.0 ? static_cast<float>(passes * (video_seconds + picture_count * average_cut / video_weight) / per_cut)
                                   : std::numeric_limits<float>::infinity();
  args.passes = static_cast<std::uint32_t>(passes);
  const std::uint32_t preferences = flags ? *flags : 0;
  args.separatePictures =
      (preferences & kPicturePlacementChosen) ? (preferences & kPicturesAmongShots) != 0 : true;
  args.stockBaseCount = cut_count;
  args.stockLengths = stockLengths_;
  args.stockFraction = stockFraction_;
  args.highlightSpeed = 0.0f;
  source_->Build(args);

  std::vector<bool> continuation;
  PartitionStrategy4().Partition(*this, video_, music_, *source_, cut_points, media_cuts, &continuation);

  JoinCuts(cut_points, media_cuts, [&](std::size_t i) { return continuation[i - 1]; });

  // Cut at shot ends; a remainder of a fifth of the cut or less is dropped. Where the material
  // is short against the music, the placement lays cuts over the end of the virtual video; it
  // goes on from its start there, as another pass of the material would, so that every cut
  // gets its footage: a cut left without pieces would leave its music without pictures, and
  // one cut short at the end would stretch a moment of footage over all of its music.
  const float total = source_->GetTotalLength();
  std::vector<CutRecord> pieces;
  for (const CutRecord& cut : *media_cuts) {
    float at = cut.start;
    const float length = cut.GetLength();
    float remaining = length;
    while (remaining > 0.2 * length) {
      if (!(at < total)) at = std::fmod(at, total);
      const float shot_end = source_->ShotEndAfter(at);
      const float piece = std::min(remaining, shot_end - at);
      CutRecord record(at, piece, -1);
      record.orderIndex = cut.orderIndex;
      pieces.push_back(record);
      at = piece < remaining ? shot_end : at + piece;
      remaining -= piece;
    }
  }

  // Share every cut point out among its pieces by their lengths. The last part ends where the
  // cut point ends: the parts' lengths, added up in single precision, fall short of it by a
  // little, and that little would be a moment without pictures.
  std::vector<CutRecord> parts;
  std::size_t first_piece = 0;
  for (const CutRecord& point : *cut_points) {
    std::size_t end_piece = first_piece;
    float total_pieces = 0.0f;
    while (end_piece < pieces.size() && pieces[end_piece].orderIndex == point.orderIndex)
      total_pieces += pieces[end_piece++].GetLength();
    float start = point.start;
    for (std::size_t p = first_piece; p < end_piece; ++p) {
      CutRecord part = point;
      part.start = start;
      part.end = p + 1 == end_piece ? point.end : start + point.GetLength() * pieces[p].GetLength() / total_pieces;
      start = part.end;
      parts.push_back(part);
    }
    first_piece = end_piece;
  }
  *cut_points = std::move(parts);
  *media_cuts = std::move(pieces);
  Renumber(cut_points);
  Renumber(media_cuts);

  for (std::size_t k = 0; k < media_cuts->size(); ++k) {
    const std::uint32_t picture = source_->IsPictureAt(Middle((*media_cuts)[k])) ? 1 : 0;
    (*media_cuts)[k].picture = picture;
    (*cut_points)[k].picture = picture;
  }
  // Neighbouring cuts on one picture shot become one cut.
  JoinCuts(cut_points, media_cuts, [&](std::size_t i) {
    const CutRecord& a = (*media_cuts)[i - 1];
    const CutRecord& b = (*media_cuts)[i];
    return a.picture && b.picture && source_->ShotIndexAt(Middle(a)) == source_->ShotIndexAt(Middle(b));
  });
  for (CutRecord& cut : *media_cuts) source_->MapToSource(&cut);
}

}  // namespace constr
