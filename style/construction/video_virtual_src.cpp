/*
 * Lays videos, pictures and stock clips end to end on one virtual timeline and translates between
 * its time and source time. Build cuts and orders the pieces, LayOut gives them their times, and
 * Merge, the highlight step and the two collectors work on the result. The queries search shots_
 * by virtual end, so they need the ends to rise along the list. highlightFlags_ is either empty or
 * parallel to shots_, and it decides whether LayOut, CollectHighlightTimes and MapToSource scale
 * time. positionTimes_ and positionFeatures_ are filled in pairs.
 */
#include "style/construction/video_virtual_src.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "style/construction/bounded_shuffle.h"

namespace constr {

namespace {

// The slivers left around every shot bound: pieces of this length or less are dropped.
constexpr float kMinPiece = 0.11f;
// A piece is never split into more parts than this, whatever the split length.
constexpr float kMaxSplit = 1 << 20;
// Nor are more stock clips inserted than this.
constexpr float kMaxStockClips = 1 << 20;

bool Finite(const TimePair& pair) { return std::isfinite(pair.first) && std::isfinite(pair.second); }

// The shot bounds of one video made ready for cutting: widened into 0.2 s gaps, closed by the
// usable span, split into parts of about split_length, and taken out of the highlights.
std::vector<float> PrepareBounds(std::vector<float> bounds, float span_start, float span_end, float split_length,
                                 const std::vector<TimePair>& highlights) {
  // Each bound b becomes b - 0.1, b and b + 0.1. The two 0.1 s pieces between them are too short
  // for kMinPiece in Build, which leaves the gap: a bound at 4 in a range 0 to 10 gives 0 to 3.9
  // and 4.1 to 10 before any split.
  std::vector<float> widened;
  widened.reserve(3 * bounds.size() + 2);
  for (float b : bounds) {
    if (!std::isfinite(b)) continue;
    widened.push_back(b - 0.1f);
    widened.push_back(b);
    widened.push_back(b + 0.1f);
  }
  std::sort(widened.begin(), widened.end());
  if (widened.empty() || widened.front() != span_start) widened.insert(widened.begin(), span_start);
  if (widened.back() != span_end) widened.push_back(span_end);

  std::vector<float> split;
  for (std::size_t i = 0; i + 1 < widened.size(); ++i) {
    const float a = widened[i], b = widened[i + 1];
    split.push_back(a);
    // k counts the whole split lengths that fit: 5.9 s at 2 s gives k = 2 and two parts of 2.95 s,
    // while 3.9 s gives k = 1 and stays whole. The negated test also skips a k that is NaN or
    // infinite, as a split length of 0 produces.
    const float k = std::floor((b - a) / split_length);
    if (!(k >= 2.0f && k <= kMaxSplit)) continue;
    for (int j = 1; j < static_cast<int>(k); ++j) split.push_back(a + static_cast<float>(j) * (b - a) / k);
  }
  // NaN breaks the ordering std::sort relies on, so it must go first. The sort itself is needed
  // because a span end may have been added out of order.
  split.erase(std::remove_if(split.begin(), split.end(), [](float b) { return !std::isfinite(b); }), split.end());
  std::sort(split.begin(), split.end());

  // Keeps cuts out of highlights, with about 0.1 s of tolerance at each edge. For a highlight from
  // 3 to 6 a bound at 4 goes, while one at 3.05 stays.
  const auto inside_highlight = [&](float b) {
    for (const auto& [hs, he] : highlights)
      if (b > (hs + 0.0001f) + 0.1f && b < he - 0.1f - 0.0001f) return true;
    return false;
  };
  split.erase(std::remove_if(split.begin(), split.end(), inside_highlight), split.end());
  return split;
}

}  // namespace

// What a build keeps of each source of the video data: whether it is a video, and its
// highlights.
struct VideoVirtualSrc::SourceInfo {
  bool video = false;
  std::vector<TimePair> highlights;
};

const std::vector<float>& VideoVirtualSrc::DefaultFeatures() {
  static const std::vector<float> features{0.9f, 0.0f, 0.2f, 0.9f, 0.9f};
  return features;
}

void VideoVirtualSrc::Build(const BuildArgs& args) {
  // Must be empty before the first LayOut, which would otherwise scale the new shots by an earlier
  // build's flags.
  highlightFlags_.clear();
  highlightSpeed_ = args.highlightSpeed;
  shots_.clear();
  video_ = args.video;
  // Marks entries of args.pictures already shown in line with the sources. A pass takes at most
  // one entry per picture source, so with pictures {2, 2, 5} and three passes source 2 shows in
  // the first two and source 5 in the first.
  std::vector<bool> used(args.pictures.size(), false);
  float total = 0.0f;
  std::size_t highlight_count = 0;

  const int source_count = std::max(video_.GetSourceCount(), 0);
  std::vector<SourceInfo> sources(static_cast<std::size_t>(source_count));
  for (std::uint32_t pass = 0; pass < args.passes; ++pass) {
    for (int i = 0; i < source_count; ++i) {
      video_.SelectSource(i);
      SourceInfo& source = sources[static_cast<std::size_t>(i)];
      if (video_.IsVideo(i)) {
        const std::vector<TimePair> ranges = video_.GetRanges();
        std::vector<TimePair> highlights = video_.GetHighlights();
        highlight_count += highlights.size();
        std::vector<float> bounds = video_.GetShotBounds();
        if (args.rangeFilter) {
          const auto inside_range = [&](float b) {
            for (const auto& [s, e] : ranges)
              if (s < b && b < e) return true;
            return false;
          };
          bounds.erase(std::remove_if(bounds.begin(), bounds.end(), inside_range), bounds.end());
        }
        bounds = PrepareBounds(std::move(bounds), video_.GetSpanStart(), video_.GetSpanEnd(), args.splitLength,
                               highlights);
        const std::int32_t tag = video_.GetSourceTag();
        for (const auto& [s, e] : ranges) {
          std::vector<float> points{s};
          for (float b : bounds)
            if (s < b && b < e) points.push_back(b);
          points.push_back(e);
          for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const float a = points[k], b = points[k + 1];
            if (!(b - a > kMinPiece)) continue;
            VideoShots shot;
            shot.sourceIndex = i;
            shot.tag = tag;
            shot.sourceStart = a;
            shot.sourceEnd = b;
            // Provisional times; LayOut overwrites them once the order is final.
            shot.virtualStart = total;
            shot.virtualEnd = total + (b - a);
            total += b - a;
            shots_.push_back(shot);
          }
        }
        // One copy per source is enough, since CollectHighlightTimes checks it against every shot
        // of that source, repeats included.
        if (pass == 0) {
          source.video = true;
          highlights.erase(std::remove_if(highlights.begin(), highlights.end(), [](const TimePair& h) { return !Finite(h); }),
                           highlights.end());
          source.highlights = std::move(highlights);
        }
      } else if (!args.separatePictures) {
        for (std::size_t p = 0; p < args.pictures.size(); ++p) {
          if (used[p] || args.pictures[p] != i) continue;
          used[p] = true;
          VideoShots shot;
          shot.sourceIndex = i;
          shot.tag = video_.GetSourceTag();
          shot.wholePicture = 1;
          shot.sourceEnd = args.pictureLength;
          shot.virtualStart = total;
          shot.virtualEnd = total + args.pictureLength;
          total += args.pictureLength;
          shots_.push_back(shot);
          break;
        }
      }
    }
  }

  const int u = static_cast<int>(shots_.size());
  if (args.shuffle != 0.0f && u > 2) {
    // A picture that opens or closes the list keeps its place: with 10 shots and a picture in
    // front, the bounds passed are 1 and 9.
    const int lo = shots_.front().wholePicture ? 1 : 0;
    const int hi = shots_.back().wholePicture ? u - 2 : u - 1;
    BoundedShuffle(&shots_, lo, hi, ShuffleDistance(u - 1, args.shuffle, args.passes));
  }
  if (args.separatePictures && !args.pictures.empty()) PlacePictures(args);
  if (!args.stockLengths.empty()) InsertStockClips(args, args.stockBaseCount < 0 ? u : args.stockBaseCount);
  LayOut();
  if (shots_.empty()) throw std::runtime_error("VideoVirtualSrc: no shot to lay out");
  // Pieces that still follow their old neighbour after the shuffle are joined again. This needs
  // the times from LayOut, since a join extends virtualEnd.
  Merge();
  if (args.highlightStep && highlight_count != 0) HighlightStep(sources);
  // The highlight step changes shots and their lengths, so the times it worked from are gathered
  // anew.
  CollectHighlightTimes(sources);
  CollectFeatures(sources);
}

void VideoVirtualSrc::PlacePictures(const BuildArgs& args) {
  std::vector<std::int32_t> pictures = args.pictures;
  const int n = static_cast<int>(pictures.size());
  if (args.shuffle != 0.0f && n > 3) BoundedShuffle(&pictures, 1, n - 2, ShuffleDistance(n - 3, args.shuffle, args.passes));

  const std::int64_t t = static_cast<std::int64_t>(shots_.size()) + n;
  const int source_count = video_.GetSourceCount();
  const bool first_is_picture = source_count > 0 && !video_.IsVideo(0);
  const bool last_is_picture = source_count > 0 && !video_.IsVideo(source_count - 1);
  // Even slots for n pictures among t places. With 3 pictures and 7 shots, t is 10: pictures at
  // both ends give 0, 4, 9; only at the start 0, 3, 6; only at the end 3, 6, 9 once sorted; at
  // neither 2, 5, 7. The test for i == 0 also keeps a single picture from dividing by n - 1 = 0.
  std::vector<std::int64_t> positions;
  for (std::int64_t i = 0; i < n; ++i) {
    if (first_is_picture && last_is_picture)
      positions.push_back(i == 0 ? 0 : i * (t - 1) / (n - 1));
    else if (first_is_picture)
      positions.push_back(i * t / n);
    else if (last_is_picture)
      positions.push_back(t - i * t / n - 1);
    else
      positions.push_back((i + 1) * t / (n + 1));
  }
  std::sort(positions.begin(), positions.end());

  std::vector<VideoShots> placed;
  placed.reserve(static_cast<std::size_t>(t));
  std::size_t next_picture = 0, next_shot = 0;
  for (std::int64_t k = 0; k < t; ++k) {
    // The <= keeps a picture due until it is placed, so equal slots fill successive places. Since
    // t counts both lists, neither is read past its end.
    const bool picture_due = next_picture < pictures.size() && positions[next_picture] <= k;
    if (picture_due || next_shot == shots_.size()) {
      VideoShots shot;
      shot.sourceIndex = pictures[next_picture++];
      video_.SelectSource(shot.sourceIndex);
      shot.tag = video_.GetSourceTag();
      shot.wholePicture = 1;
      shot.sourceEnd = args.pictureLength;
      placed.push_back(shot);
    } else {
      placed.push_back(shots_[next_shot++]);
    }
  }
  shots_ = std::move(placed);
}

void VideoVirtualSrc::InsertStockClips(const BuildArgs& args, std::int32_t base_count) {
  const int clips = static_cast<int>(args.stockLengths.size());
  const float wanted = static_cast<float>(base_count) * args.stockFraction;
  // At least 2 clips are tried, also when wanted is NaN, so ratio never divides by zero. A base
  // count of 40 at a fraction of 0.25 asks for 10.
  const int c = !(wanted >= 2.0f) ? 2 : wanted < kMaxStockClips ? static_cast<int>(wanted) : static_cast<int>(kMaxStockClips);
  const float ratio = static_cast<float>(static_cast<int>(shots_.size()) + c) / static_cast<float>(c);
  std::vector<float> offsets(args.stockLengths.size(), 0.0f);
  int clip = 0;
  std::int32_t number = -1;
  for (int j = 0; j < c; ++j) {
    const float length = args.stockLengths[static_cast<std::size_t>(clip)];
    float& offset = offsets[static_cast<std::size_t>(clip)];
    const float g = length < args.splitLength ? length : args.splitLength;
    VideoShots shot;
    shot.sourceIndex = number;
    shot.tag = number;
    shot.sourceStart = offset;
    shot.sourceEnd = offset + g;
    // The clip's next use carries on from here if another full piece fits, else it starts over. A
    // 10 s clip in pieces of 3 s runs 0 to 3, 3 to 6, 6 to 9, then 0 to 3 again.
    offset = length - g >= g + offset ? offset + g : 0.0f;
    clip = (clip + 1) % clips;
    // Aims at the middle of the j-th of c equal stretches of the finished list: 6 shots and 2
    // clips make ratio 4, so the clips land at 2 and 6. The size test keeps the insert position
    // inside the list.
    const float at = (static_cast<float>(j) + 0.5f) * ratio;
    if (at < static_cast<float>(shots_.size())) {
      shots_.insert(shots_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(at)), shot);
      number = number == -clips ? -1 : number - 1;
    }
  }
}

// Each shot starts on the value where the previous one ended, so the timeline has no gaps. A
// flagged shot takes its source length times highlightSpeed_: 4 s at 0.5 fill 2 s.
void VideoVirtualSrc::LayOut() {
  float total = 0.0f;
  for (std::size_t k = 0; k < shots_.size(); ++k) {
    VideoShots& shot = shots_[k];
    float length = shot.SourceLength();
    if (!highlightFlags_.empty() && highlightFlags_[k]) length *= highlightSpeed_;
    shot.virtualStart = total;
    shot.virtualEnd = total + length;
    total += length;
  }
}

// Source times that run on within 0.0001 s become one shot. Adjacent shots of one picture join
// whatever their source times: two of 3 s show for 6 s while sourceEnd stays 3.
void VideoVirtualSrc::Merge() {
  std::vector<VideoShots> merged;
  merged.reserve(shots_.size());
  for (const VideoShots& shot : shots_) {
    if (!merged.empty()) {
      VideoShots& last = merged.back();
      const bool continues = std::fabs(static_cast<double>(last.sourceEnd) - static_cast<double>(shot.sourceStart)) < 0.0001;
      if (last.sourceIndex == shot.sourceIndex && (shot.wholePicture || continues)) {
        last.sourceEnd = shot.sourceEnd;
        last.virtualEnd = shot.virtualEnd;
        continue;
      }
    }
    merged.push_back(shot);
  }
  shots_ = std::move(merged);
}

// Cuts shots around their highlights with up to 1 s of margin, then lays out twice. The first
// LayOut still has no flags, so the pieces can be matched against highlightTimes_ in the same
// unscaled time; the second applies highlightSpeed_ to the flagged ones.
void VideoVirtualSrc::HighlightStep(const std::vector<SourceInfo>& sources) {
  CollectHighlightTimes(sources);
  std::vector<VideoShots> cut;
  for (const VideoShots& shot : shots_) {
    std::vector<float> points{shot.virtualStart};
    if (!shot.wholePicture) {
      for (const auto& [hs, he] : highlightTimes_) {
        if (hs >= shot.virtualStart && he <= shot.virtualEnd) {
          points.push_back(std::max(hs - 1.0f, shot.virtualStart));
          points.push_back(std::min(he + 1.0f, shot.virtualEnd));
        }
      }
    }
    if (points.size() == 1) {
      cut.push_back(shot);
      continue;
    }
    points.push_back(shot.virtualEnd);
    // Overlapping margins can make the points step back, so a point stays only if it is more than
    // 0.2 s past the last kept. In a shot from 0 to 20 with highlights 5 to 6 and 6.5 to 7, the
    // points 0, 4, 7, 5.5, 8, 20 become 0, 4, 7, 8, 20.
    std::vector<float> kept{points.front()};
    for (std::size_t k = 1; k < points.size(); ++k)
      if (points[k] > kept.back() + 0.2f) kept.push_back(points[k]);
    // The last piece always reaches the shot's end; a shot too short to cut stays whole.
    if (kept.size() == 1)
      kept.push_back(points.back());
    else if (kept.back() != points.back())
      kept.back() = points.back();
    const float shift = shot.sourceStart - shot.virtualStart;
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
      VideoShots piece = shot;
      piece.sourceStart = kept[k] + shift;
      piece.sourceEnd = kept[k + 1] + shift;
      cut.push_back(piece);
    }
  }
  shots_ = std::move(cut);
  LayOut();
  highlightFlags_.assign(shots_.size(), false);
  for (std::size_t k = 0; k < shots_.size(); ++k)
    for (const auto& [hs, he] : highlightTimes_)
      if (hs >= shots_[k].virtualStart && he <= shots_[k].virtualEnd) highlightFlags_[k] = true;
  LayOut();
}

void VideoVirtualSrc::CollectHighlightTimes(const std::vector<SourceInfo>& sources) {
  highlightTimes_.clear();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!sources[i].video) continue;
    for (const auto& [hs, he] : sources[i].highlights) {
      // The midpoint decides which shots hold a highlight, so its ends may reach beyond the shot.
      // Each shot that holds it adds a pair.
      const float m = (hs + he) * 0.5f;
      for (std::size_t k = 0; k < shots_.size(); ++k) {
        const VideoShots& shot = shots_[k];
        if (shot.sourceIndex != static_cast<std::int32_t>(i) || !(shot.sourceStart <= m && m <= shot.sourceEnd)) continue;
        const bool stretched = !highlightFlags_.empty() && highlightFlags_[k];
        const auto to_virtual = [&](float x) {
          // A scaled shot maps linearly: source 4 to 8 laid at 10 to 12 puts 6 at 10 + 2 * 2 / 4 =
          // 11.
          if (!stretched) return x + (shot.virtualStart - shot.sourceStart);
          return shot.virtualStart +
                 (x - shot.sourceStart) * (shot.virtualEnd - shot.virtualStart) / (shot.sourceEnd - shot.sourceStart);
        };
        highlightTimes_.emplace_back(to_virtual(hs), to_virtual(he));
      }
    }
  }
  for (const VideoShots& shot : shots_) {
    if (!shot.wholePicture) continue;
    const float c = (shot.virtualStart + shot.virtualEnd) * 0.5f;
    highlightTimes_.emplace_back(c, c);
  }
  highlightTimes_.erase(std::remove_if(highlightTimes_.begin(), highlightTimes_.end(), [](const TimePair& h) { return !Finite(h); }),
                        highlightTimes_.end());
  std::sort(highlightTimes_.begin(), highlightTimes_.end());
}

void VideoVirtualSrc::CollectFeatures(const std::vector<SourceInfo>& sources) {
  struct Slice {
    float time;
    std::vector<float> features;
  };
  std::vector<std::vector<Slice>> slices(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!sources[i].video) continue;
    video_.SelectSource(static_cast<int>(i));
    for (const SliceRef& ref : video_.GetSlices()) {
      const float time = ref.GetTime();
      if (std::isfinite(time)) slices[i].push_back({time, ref.GetFeatureVector()});
    }
    std::stable_sort(slices[i].begin(), slices[i].end(), [](const Slice& a, const Slice& b) { return a.time < b.time; });
  }

  positionTimes_.clear();
  positionFeatures_.clear();
  for (const VideoShots& shot : shots_) {
    const bool video = shot.sourceIndex >= 0 && !shot.wholePicture &&
                       static_cast<std::size_t>(shot.sourceIndex) < slices.size();
    const std::vector<Slice>* of_source = video ? &slices[static_cast<std::size_t>(shot.sourceIndex)] : nullptr;
    if (!of_source || of_source->empty()) {
      positionTimes_.push_back(shot.virtualStart);
      positionFeatures_.push_back(DefaultFeatures());
      continue;
    }
    const float a = shot.sourceStart, b = shot.sourceEnd;
    const auto first = std::lower_bound(of_source->begin(), of_source->end(), a,
                                        [](const Slice& slice, float t) { return slice.time < t; });
    // Unless a slice sits exactly on the shot's start, the start takes the features of the slice
    // before it, or of the first slice when none is earlier. With slices at 0, 1, 2 and 3, an
    // unscaled shot of source 1.5 to 3 at virtual 10 gets slice 1 at 10 and slice 2 at 10.5; slice
    // 3 lies on the end and stays out.
    if (first == of_source->end() || first->time > a) {
      const Slice& before = first == of_source->begin() ? *first : *(first - 1);
      positionTimes_.push_back(shot.virtualStart);
      positionFeatures_.push_back(before.features);
    }
    for (auto it = first; it != of_source->end() && it->time < b - 0.001f; ++it) {
      positionTimes_.push_back(shot.virtualStart - a + it->time);
      positionFeatures_.push_back(it->features);
    }
  }
}

float VideoVirtualSrc::GetTotalLength() const { return shots_.empty() ? 0.0f : shots_.back().virtualEnd; }

std::vector<float> VideoVirtualSrc::GetShotEnds() const {
  std::vector<float> ends;
  for (std::size_t k = 0; k + 1 < shots_.size(); ++k) ends.push_back(shots_[k].virtualEnd);
  return ends;
}

// A binary search over the rising virtual ends. A time on a bound belongs to the later shot: with
// ends 2, 5 and 9, t = 2 gives 1 and t = 9 falls back to 2, the last. Without shots the result is
// -1, which callers must test before indexing.
int VideoVirtualSrc::ShotIndexAt(float t) const {
  if (shots_.empty()) return -1;
  const auto it = std::upper_bound(shots_.begin(), shots_.end(), t,
                                   [](float time, const VideoShots& shot) { return time < shot.virtualEnd; });
  return it == shots_.end() ? static_cast<int>(shots_.size()) - 1 : static_cast<int>(it - shots_.begin());
}

float VideoVirtualSrc::ShotEndAfter(float t) const {
  const int k = ShotIndexAt(t);
  return k < 0 ? 0.0f : shots_[static_cast<std::size_t>(k)].virtualEnd;
}

bool VideoVirtualSrc::IsPictureAt(float t) const {
  const int k = ShotIndexAt(t);
  if (k < 0) return false;
  const VideoShots& shot = shots_[static_cast<std::size_t>(k)];
  return shot.wholePicture && shot.virtualStart < t && t < shot.virtualEnd;
}

void VideoVirtualSrc::GetFeatures(std::vector<float>* times, std::vector<std::vector<float>>* features) const {
  *times = positionTimes_;
  *features = positionFeatures_;
}

void VideoVirtualSrc::GetHighlightTimes(std::vector<TimePair>* pairs) const { *pairs = highlightTimes_; }

void VideoVirtualSrc::MapToSource(CutRecord* cut) const {
  // The start alone picks the shot, and the end goes through the same mapping, so a cut that
  // outruns its shot maps beyond sourceEnd. Without shots the cut is left as it came.
  const int k = ShotIndexAt(cut->start);
  if (k < 0) return;
  const VideoShots& shot = shots_[static_cast<std::size_t>(k)];
  if (shot.wholePicture) {
    cut->picture = 1;
    cut->start = 0.0f;
    cut->end = 0.0f;
  } else {
    cut->picture = 0;
    // With flags present the linear mapping serves unscaled shots too, where it equals the plain
    // shift. Source 4 to 8 at virtual 10 to 12 maps 10.5 to 4 + 4 * 0.5 / 2 = 5. The length test
    // prevents a division by zero.
    const bool stretched = shot.sourceIndex >= 0 && !highlightFlags_.empty() && shot.virtualEnd > shot.virtualStart;
    const auto to_source = [&](float x) {
      if (!stretched) return x + (shot.sourceStart - shot.virtualStart);
      return shot.sourceStart +
             shot.SourceLength() * (x - shot.virtualStart) / (shot.virtualEnd - shot.virtualStart);
    };
    cut->start = to_source(cut->start);
    cut->end = to_source(cut->end);
  }
  cut->source = shot.sourceIndex;
  cut->sourceTag = shot.tag;
}

}  // namespace constr
