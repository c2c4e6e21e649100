// The songs of a production as music sections: each song's time ranges (where it comes in,
// fades in, plays, fades out and ends), fitted to the production's length, with its gain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "style/construction/host_refs.h"

struct MusicSection {
  // Ranges 1 to 6 of the song, at index 0 to 5.
  std::array<TimePair, 6> ranges{};
  float gain = 1.0f;
  std::string name;
  int song = 0;
  std::int32_t tag = 0;
};

namespace constr {

class MusicSectionComposer {
 public:
  // Preference bit: bring every song to one peak level.
  static constexpr std::uint32_t kNormalisePeaks = 0x1000;
  // The peak level the songs are brought to.
  static constexpr float kPeakTarget = 29490.299f;

  virtual ~MusicSectionComposer() = default;
  // One section per song, in order, until the production's end: the song it ends in is the
  // last, its fade-out moved to end with the production.
  void Compose(std::vector<MusicSection>* sections, std::uint32_t flags, const MusicDataRef& music);
};

}  // namespace constr
