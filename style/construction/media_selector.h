// What every cut of the production shows: how many cuts go to still pictures and which
// pictures they are, the virtual video built from the user's videos and pictures, the stretch
// of it under each cut, and the tidying afterwards (continuing cuts joined, cuts cut at shot
// ends, neighbouring cuts on one picture joined, every cut mapped back to its source).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "style/construction/cut_record.h"
#include "style/construction/host_refs.h"
#include "style/construction/transfer_curve.h"
#include "style/construction/video_virtual_src.h"
#include "style/timeline/random_streams.h"

namespace constr {

class MediaSelector {
 public:
  // Preference bits: 0x800 lets bit 0x40 decide whether pictures go among the shots.
  static constexpr std::uint32_t kPicturePlacementChosen = 0x800;
  static constexpr std::uint32_t kPicturesAmongShots = 0x40;

  MediaSelector();
  virtual ~MediaSelector();

  // A new host slice whose targets tell the placement what cut `cut_index` asks for at
  // loudness `loudness`; every target is -1 (no preference) without a configuration.
  virtual void DesiredSlice(SliceRef* slice, float loudness, int cut_index);
  // The desired-slice configuration; the styles set none of it.
  virtual void SetRangeTable(std::span<const float> values);
  virtual void SetListA(std::span<const float> values);
  virtual void AddCurveAPoints(std::span<const std::pair<float, float>> points);
  virtual void SetListB(std::span<const float> values);

  void SetShuffle(float level) { shuffle_ = level; }
  void SetData(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video);
  std::shared_ptr<VideoVirtualSrc> GetVirtualSource() const { return source_; }

  // How many cuts go to pictures for music of `music_seconds` over `passes` copies of the
  // media, at least min_share of the music unless the pictures are fewer.
  int CountPictureCuts(float music_seconds, float min_share, int passes, double video_weight, float average_cut);
  // Chooses what every cut shows. cut_points are the cuts on the music; media_cuts (one per
  // cut point, lengths as scaled) come back with their sources and source times. Throws when
  // the virtual video has no shot, on a cancel request and when the placement's scratch file
  // does not fit.
  void Select(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* media_cuts, double video_weight,
              float media_seconds, float average_cut, const std::uint32_t* flags);

  // The stock clips: lengths in seconds and their files. Empty unless the style lists stock
  // videos of its own.
  void SetStockClips(std::vector<float> lengths, std::vector<std::u16string> files);
  void GetStockClips(std::vector<float>* lengths, std::vector<std::u16string>* files) const;

 private:
  std::vector<std::int32_t> ChoosePictures(int picture_cuts, int passes);

  float shuffle_ = 0.0f;
  std::shared_ptr<VideoVirtualSrc> source_;
  MusicDataRef music_;
  VideoDataRef video_;
  std::vector<float> listA_;
  TransferCurve<float> curveA_{true};
  std::vector<float> listB_;
  TransferCurve<float> curveB_{true};
  std::vector<float> rangeTable_;
  RandomStreams streams_;
  winplat::ComPtr<IPLAppInfo> app_;
  std::vector<float> stockLengths_;
  std::vector<std::u16string> stockFiles_;
  float stockFraction_ = 0.2f;
};

}  // namespace constr
