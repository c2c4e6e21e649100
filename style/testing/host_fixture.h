// What a test host answers: songs with beat grids and loudness envelopes, visual sources with
// shot plans, slices, features and histograms, pictures, and the user's preferences.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/win_types.h"

namespace testhost {

using Pair = std::pair<float, float>;

// Piecewise linear through its points (sorted by time), constant before the first and after
// the last; 0 without points.
struct Envelope {
  std::vector<Pair> points;
  float At(float t) const;
};

// Beats from offset on, every 60 / bpm seconds; the first beat of every bar of `meter` beats
// carries the accent as its event value, the others `beat`.
struct BeatGrid {
  float bpm = 120.0f;
  int meter = 4;
  float offset = 0.0f;
  float accent = 1.0f;
  float beat = 0.6f;
};

// Songs follow one another on the production, each from its own start: its beats and its
// loudness (both stated in the song's own time) are heard where the song plays.
struct Song {
  std::string name = "song.wav";
  float length = 240.0f;
  std::int32_t tag = 0;
  BeatGrid grid;
  Envelope loudness{{{0.0f, 0.5f}}};
  // How long the song's sound takes to rise at its start and to die away at its end.
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  std::int16_t negativePeak = -16384;
  std::int16_t positivePeak = 16384;
};

// One of the user's videos or pictures, in the video data's source order.
struct VisualSource {
  bool video = true;
  // A picture's name is the path of its file.
  std::string name;
  std::int32_t tag = 0;
  float value = 0.0f;
  std::uint8_t flag = 0;
  // The picture state a media source answers, with its rectangles (x0, y0, x1, y1); none
  // when unset.
  std::optional<LONG> pictureState;
  std::vector<std::array<float, 4>> pictureRects;
  LONG exclusions = 0;
  // Non-zero for a video with its own sound.
  LONG hasSync = 0;
  double rotation = 0.0;

  float spanStart = 0.0f;
  float spanEnd = 0.0f;
  std::vector<float> shotBounds;
  std::vector<Pair> ranges;
  std::vector<Pair> highlights;
  // Slices from the span's start on, this many a second; none when 0.
  float slicesPerSecond = 1.0f;
  // Feature vector and histogram of the slice at a source time.
  std::function<std::vector<float>(float)> features;
  std::function<std::vector<std::uint16_t>(float)> histogram;
};

struct Preferences {
  ULONG flags = 0x1;
  ULONG seed = 0;
  float duration = 0.0f;
  double shuffle = -1.0;
};

struct Fixture {
  std::vector<Song> songs;
  // The music data's duration; the songs' lengths added up when unset.
  std::optional<float> musicDuration;
  // How many music files the host's media list holds: the first songs' files; one file for
  // every song when unset. A host that repeats a song to fill the production lists fewer
  // files than the music data has songs.
  std::optional<int> musicFiles;
  std::vector<VisualSource> sources;
  // The video data's video length; the videos' spans added up when unset.
  std::optional<float> videoLength;
  Preferences preferences;
  float refMusicDuration = 0.0f;
  float refVideoDuration = 0.0f;

  float MusicDuration() const;
  float VideoLength() const;
  int PictureCount() const;
  // Where song `song` begins on the production: the lengths of the songs before it.
  float SongStart(std::size_t song) const;
  // The time ranges the host's analysis gives song `song`, each the time of one moment in the
  // song and on the production: its start, the start and end of its fade-in, the start and end
  // of its fade-out, its end.
  std::array<Pair, 6> SongRanges(std::size_t song) const;
};

// A video of `length` seconds, usable throughout, cut into `shots` equal shots, with slices
// every second whose features vary smoothly with time and with `seed`.
VisualSource MakeVideo(const std::string& name, float length, int shots, std::int32_t tag, std::uint32_t seed);
// A picture source on the file `path`.
VisualSource MakePicture(const std::string& path, std::int32_t tag);
// One song of `length` seconds at `bpm` with a loudness that swells and falls, rising over its
// first second and dying away over its last (over a quarter of a song shorter than 4 s).
Song MakeSong(const std::string& name, float length, float bpm);

// A production of one song over `videos` videos of `video_seconds` altogether with `shots`
// shots in all, followed by the pictures whose files are given.
Fixture MakeProduction(float song_seconds, float bpm, int videos, float video_seconds, int shots,
                       const std::vector<std::string>& picture_files);

}  // namespace testhost
