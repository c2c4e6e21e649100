/*
 * Computes what a test host reports from plain song and source records, and builds ready-made
 * productions. Durations are summed from the records unless the fixture states its own, and song
 * positions follow from the lengths of the songs before. MakeProduction assembles its result from
 * MakeSong, MakeVideo and MakePicture; the generated features depend on time and seed alone, so
 * repeated runs see the same data.
 */
#include "style/testing/host_fixture.h"

#include <algorithm>
#include <cmath>

namespace testhost {

float Envelope::At(float t) const {
  if (points.empty()) return 0.0f;
  // Written as a negation so that a NaN time also gets the first value.
  if (!(t > points.front().first)) return points.front().second;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto& [t1, v1] = points[i];
    if (t <= t1) {
      const auto& [t0, v0] = points[i - 1];
      // Between (0, 0.2) and (10, 0.7), time 4 gives 0.2 + 0.5 * 4 / 10 = 0.4. Two points at one
      // time would divide by zero, so the later value is taken.
      return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
  }
  return points.back().second;
}

float Fixture::MusicDuration() const {
  if (musicDuration) return *musicDuration;
  float total = 0.0f;
  for (const Song& song : songs) total += song.length;
  return total;
}

float Fixture::VideoLength() const {
  if (videoLength) return *videoLength;
  float total = 0.0f;
  for (const VisualSource& source : sources)
    if (source.video) total += source.spanEnd - source.spanStart;
  return total;
}

float Fixture::SongStart(std::size_t song) const {
  float start = 0.0f;
  for (std::size_t i = 0; i < song && i < songs.size(); ++i) start += songs[i].length;
  return start;
}

// Throws std::out_of_range for a song that does not exist.
std::array<Pair, 6> Fixture::SongRanges(std::size_t song) const {
  const Song& s = songs.at(song);
  const float start = SongStart(song);
  const float fade_in = std::clamp(s.fadeIn, 0.0f, s.length);
  // The fade-out gets at most what the fade-in leaves, so the moments stay in order: a 10 s song
  // with fades of 8 and 5 s has both the end of its rise and the start of its fall at 8.
  const float fade_out = std::clamp(s.fadeOut, 0.0f, s.length - fade_in);
  const auto moment = [start](float t) { return Pair{t, start + t}; };
  return {moment(0.0f), moment(0.0f), moment(fade_in), moment(s.length - fade_out), moment(s.length),
          moment(s.length)};
}

int Fixture::PictureCount() const {
  int count = 0;
  for (const VisualSource& source : sources) count += source.video ? 0 : 1;
  return count;
}

VisualSource MakeVideo(const std::string& name, float length, int shots, std::int32_t tag, std::uint32_t seed) {
  VisualSource video;
  video.name = name;
  video.tag = tag;
  video.value = 0.5f;
  video.spanEnd = length;
  video.ranges = {{0.0f, length}};
  // The bounds are the inner cuts: 12 s in 3 shots gives 4 and 8, and a single shot gives none.
  for (int i = 1; i < shots; ++i) video.shotBounds.push_back(length * static_cast<float>(i) / static_cast<float>(shots));
  const float phase = static_cast<float>(seed % 97) * 0.37f;
  video.features = [phase](float t) {
    std::vector<float> values(5);
    for (std::size_t k = 0; k < values.size(); ++k)
      values[k] = 0.5f + 0.45f * std::sin(0.05f * t * static_cast<float>(k + 1) + phase * static_cast<float>(k + 1));
    return values;
  };
  video.histogram = [phase](float t) {
    std::vector<std::uint16_t> bins(16);
    for (std::size_t k = 0; k < bins.size(); ++k)
      bins[k] = static_cast<std::uint16_t>(100.0f + 90.0f * std::sin(0.02f * t + phase + static_cast<float>(k)));
    return bins;
  };
  return video;
}

VisualSource MakePicture(const std::string& path, std::int32_t tag) {
  VisualSource picture;
  picture.video = false;
  picture.name = path;
  picture.tag = tag;
  // Pictures carry -1 here where MakeVideo sets 0.5, and a slice rate of 0 gives them no slices.
  picture.value = -1.0f;
  picture.slicesPerSecond = 0.0f;
  return picture;
}

Song MakeSong(const std::string& name, float length, float bpm) {
  Song song;
  song.name = name;
  song.length = length;
  song.grid.bpm = bpm;
  song.loudness.points = {{0.0f, 0.2f}, {0.25f * length, 0.7f}, {0.5f * length, 0.4f}, {0.75f * length, 0.9f},
                          {length, 0.3f}};
  song.fadeIn = std::min(1.0f, 0.25f * length);
  song.fadeOut = song.fadeIn;
  return song;
}

Fixture MakeProduction(float song_seconds, float bpm, int videos, float video_seconds, int shots,
                       const std::vector<std::string>& picture_files) {
  Fixture fixture;
  fixture.songs.push_back(MakeSong("song.wav", song_seconds, bpm));
  for (int v = 0; v < videos; ++v) {
    // Integer division spreads the shots without losing one: 7 shots over 3 videos start at 0, 2
    // and 4, which gives 2, 2 and 3.
    const int first = shots * v / videos;
    const int count = shots * (v + 1) / videos - first;
    fixture.sources.push_back(MakeVideo("video" + std::to_string(v) + ".avi", video_seconds / static_cast<float>(videos),
                                        count, 100 + v, static_cast<std::uint32_t>(v)));
  }
  for (std::size_t p = 0; p < picture_files.size(); ++p)
    fixture.sources.push_back(MakePicture(picture_files[p], 1000 + static_cast<std::int32_t>(p)));
  fixture.refMusicDuration = song_seconds;
  fixture.refVideoDuration = video_seconds;
  return fixture;
}

}  // namespace testhost
