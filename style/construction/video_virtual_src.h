// The virtual video: the user's material laid end to end as one long video. The videos are
// cut into shots at their shot bounds and split into pieces of about a given length, the
// material is repeated as often as the music needs, lightly shuffled, with the still
// pictures placed among the shots. Every shot remembers its source, so a span of virtual time
// maps back to a source and a span of source time. The source also keeps, per position, the
// host's feature vector there, and the sources' highlights in virtual time.
#pragma once

#include <cstdint>
#include <vector>

#include "style/construction/cut_record.h"
#include "style/construction/host_refs.h"

namespace constr {

// One shot of the virtual video.
class VideoShots {
 public:
  VideoShots() = default;
  VideoShots(const VideoShots&) = default;
  VideoShots& operator=(const VideoShots&) = default;
  virtual ~VideoShots() = default;

  float SourceLength() const { return sourceEnd - sourceStart; }

  // A source of the video data, or -(k + 1) for stock clip k.
  std::int32_t sourceIndex = -1;
  // The source's tag, or the stock clip's negative number.
  std::int32_t tag = 0;
  // 1 for a shot that shows a whole picture; only pictures' shots have it.
  std::uint8_t wholePicture = 0;
  float sourceStart = 0.0f;
  float sourceEnd = 0.0f;
  float virtualStart = 0.0f;
  float virtualEnd = 0.0f;
};

class VideoVirtualSrc {
 public:
  // What a build lays out. The media selection passes no range filter, no highlight step and
  // highlight speed 0.
  struct BuildArgs {
    VideoDataRef video;
    // 0 keeps the order.
    float shuffle = 0.0f;
    // The pictures to show, as source indices, in order; an index may come more than once.
    std::vector<std::int32_t> pictures;
    // Seconds: video pieces are split into parts of about this length.
    float splitLength = 0.0f;
    // Seconds a picture shows.
    float pictureLength = 0.0f;
    // Copies of the material.
    std::uint32_t passes = 1;
    // Pictures placed among the shots after the shuffle rather than in line with the sources.
    bool separatePictures = false;
    // Only the shot bounds outside every usable range of their video are kept.
    bool rangeFilter = false;
    bool highlightStep = false;
    // Negative: the number of shots.
    std::int32_t stockBaseCount = -1;
    std::vector<float> stockLengths;
    float stockFraction = 0.0f;
    float highlightSpeed = 0.0f;
  };

  // The default features of a picture's or a stock clip's position.
  static const std::vector<float>& DefaultFeatures();

  VideoVirtualSrc() = default;
  virtual ~VideoVirtualSrc() = default;

  // Replaces the shots and everything derived from them; throws std::runtime_error when no
  // shot is left.
  void Build(const BuildArgs& args);

  float GetTotalLength() const;
  // The virtual ends of all shots but the last.
  std::vector<float> GetShotEnds() const;
  // The virtual end of the first shot that ends after t; the total length past the end.
  float ShotEndAfter(float t) const;
  // The index of the first shot that ends after t; the last shot past the end.
  int ShotIndexAt(float t) const;
  // Whether the shot with virtual start < t < virtual end shows a picture.
  bool IsPictureAt(float t) const;
  void GetFeatures(std::vector<float>* times, std::vector<std::vector<float>>* features) const;
  void GetHighlightTimes(std::vector<TimePair>* pairs) const;
  // Rewrites a cut in virtual time into its shot's source, source times and tag.
  void MapToSource(CutRecord* cut) const;

  const std::vector<VideoShots>& Shots() const { return shots_; }

 private:
  struct SourceInfo;

  void LayOut();
  void Merge();
  void HighlightStep(const std::vector<SourceInfo>& sources);
  void CollectHighlightTimes(const std::vector<SourceInfo>& sources);
  void CollectFeatures(const std::vector<SourceInfo>& sources);
  void PlacePictures(const BuildArgs& args);
  void InsertStockClips(const BuildArgs& args, std::int32_t base_count);

  VideoDataRef video_;
  std::vector<VideoShots> shots_;
  std::vector<std::vector<float>> positionFeatures_;
  std::vector<float> positionTimes_;
  float highlightSpeed_ = 0.0f;
  std::vector<bool> highlightFlags_;
  std::vector<TimePair> highlightTimes_;
};

}  // namespace constr
