/*
 * Builds a section for each song until the production ends, with the song's time ranges fitted to
 * the production's duration, and appends it to the caller's list, which is not cleared first.
 */
#include "style/construction/music_section.h"

#include <algorithm>

namespace constr {

void MusicSectionComposer::Compose(std::vector<MusicSection>* sections, std::uint32_t flags,
                                   const MusicDataRef& music) {
  const float d = music.GetDuration();
  const int songs = music.GetSongCount();
  for (int i = 0; i < songs; ++i) {
    music.SelectSong(i);
    MusicSection section;
    const AudioInfoRef info = music.GetAudioInfo();
    for (int r = 0; r < 6; ++r) section.ranges[static_cast<std::size_t>(r)] = info.GetRange(r + 1);
    auto& [r1, r2, r3, r4, r5, r6] = section.ranges;
    if (d <= r1.second || d <= r2.second) break;
    if (i == 0) r2 = r3 = r1;
    bool last = false;
    if (d <= r5.second) {
      // The production ends inside this song: its fade-out moves to the production's end.
      const float l = r1.second - r1.first;
      r5 = r6 = {d - l, d};
      const float m = d - r2.second;
      const float n = r3.second - r2.second;
      // Too little time is left for range 3 as it stands, so it ends halfway: with range 2 ending
      // at 10, range 3 at 40 and d at 50, m is 40 and ranges 3 and 4 both end at 30.
      if (m / 2 < n) {
        r3 = r4 = {r2.first + m / 2, r2.second + m / 2};
      } else {
        // In the first song ranges 2 and 3 are equal, so n is 0 and k becomes the time left, at
        // most 8.
        const float k = n >= 0.001f ? n : std::min(d - r3.second, 8.0f);
        r4 = {d - l - k, d - k};
      }
      last = true;
    } else if (d - r5.second < 2.0f) {
      last = true;
    }
    if (flags & kNormalisePeaks) {
      const auto [negative, positive] = music.GetPeaks(i);
      const int peak = std::max(-static_cast<int>(negative), static_cast<int>(positive));
      if (peak != 0) section.gain = kPeakTarget / static_cast<float>(peak);
    }
    section.name = music.GetSongName(i);
    section.song = i;
    section.tag = music.GetSongTag();
    sections->push_back(section);
    if (last) break;
  }
}

}  // namespace constr
