#include "tools/orv-style/fixture_file.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// Bounds that keep a test host's answers small: an hour of media, a shot a tenth of a second.
constexpr float kMaxSeconds = 3600.0f;
constexpr int kMaxShots = 36000;
constexpr std::size_t kMaxItems = 1000;
constexpr std::int32_t kMaxTag = 1000000;
constexpr ULONG kMaxWord = 0xFFFFFFFFu;

bool Float(const std::string& word, float lo, float hi, float* out) {
  const char* end = word.data() + word.size();
  const auto [at, ec] = std::from_chars(word.data(), end, *out);
  return ec == std::errc() && at == end && std::isfinite(*out) && *out >= lo && *out <= hi;
}

template <typename T>
bool Whole(const std::string& word, T lo, T hi, T* out) {
  const char* end = word.data() + word.size();
  const auto [at, ec] = std::from_chars(word.data(), end, *out);
  return ec == std::errc() && at == end && *out >= lo && *out <= hi;
}

// A bound as a problem states it: the shortest text that reads back as the same number.
template <typename T>
std::string Text(T value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

// What a field takes, for a problem that names the field: "SECONDS is a number from 1 to 3600".
std::string NumberRange(const std::string& field, float lo, float hi) {
  return field + " is a number from " + Text(lo) + " to " + Text(hi);
}

template <typename T>
std::string WholeRange(const std::string& field, T lo, T hi) {
  return field + " is a whole number from " + Text(lo) + " to " + Text(hi);
}

// A word of the file as a problem shows it: printable ASCII as it is, other bytes as \xNN,
// and no more than the first bytes of a long word.
std::string Printable(const std::string& word) {
  constexpr std::size_t kExcerpt = 24;
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < word.size() && i < kExcerpt; ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    }
  }
  if (word.size() > kExcerpt) shown += "...";
  return shown;
}

}  // namespace

bool ReadFixtureText(const std::string& text, testhost::Fixture* fixture, std::string* problem) {
  *fixture = testhost::Fixture{};
  // An editor may start a UTF-8 file with a byte-order mark; it is no part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream lines(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(kByteOrderMark.size()) : text);
  std::string line;
  int number = 0;
  const auto fail = [&](const std::string& what) {
    *problem = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words_in(line);
    std::vector<std::string> w;
    for (std::string word; words_in >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& what = w[0];
    // The optional "tag N" and "sync" words after the fixed ones; false, with the problem, when
    // another word follows or the tag is out of range.
    const auto options = [&](std::size_t from, std::int32_t* tag, LONG* sync) {
      for (std::size_t i = from; i < w.size(); ++i) {
        if (w[i] == "tag") {
          if (i + 1 == w.size() || !Whole(w[i + 1], -kMaxTag, kMaxTag, tag))
            return fail(what + ": tag N: " + WholeRange("N", -kMaxTag, kMaxTag));
          ++i;
        } else if (w[i] == "sync" && sync) {
          *sync = 1;
        } else {
          return fail(what + (sync ? ": only \"sync\" and \"tag N\" may follow" : ": only \"tag N\" may follow"));
        }
      }
      return true;
    };
    if (fixture->songs.size() + fixture->sources.size() >= kMaxItems) return fail("too many songs and sources");
    if (what == "song") {
      float seconds, bpm;
      if (w.size() < 4) return fail("song NAME SECONDS BPM [tag N]");
      if (!Float(w[2], 1.0f, kMaxSeconds, &seconds)) return fail("song: " + NumberRange("SECONDS", 1.0f, kMaxSeconds));
      if (!Float(w[3], 20.0f, 400.0f, &bpm)) return fail("song: " + NumberRange("BPM", 20.0f, 400.0f));
      testhost::Song song = testhost::MakeSong(w[1], seconds, bpm);
      if (!options(4, &song.tag, nullptr)) return false;
      fixture->songs.push_back(song);
    } else if (what == "loudness") {
      if (fixture->songs.empty()) return fail("loudness before any song");
      if (w.size() < 3 || w.size() % 2 == 0) return fail("loudness T V [T V ...]");
      std::vector<testhost::Pair> points;
      // Times are the song's own: the next song's loudness takes over at its end.
      const float length = fixture->songs.back().length;
      for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
        float t, v;
        if (!Float(w[i], 0.0f, length, &t))
          return fail("loudness: " + NumberRange("T", 0.0f, length) + ", the song's length");
        if (!Float(w[i + 1], 0.0f, 1.0f, &v)) return fail("loudness: " + NumberRange("V", 0.0f, 1.0f));
        if (!points.empty() && t <= points.back().first) return fail("loudness: times must rise");
        points.emplace_back(t, v);
      }
      fixture->songs.back().loudness.points = points;
    } else if (what == "video") {
      float seconds;
      int shots;
      if (w.size() < 4) return fail("video NAME SECONDS SHOTS [sync] [tag N]");
      // A host hands over clips of any length, a moving still of a second or less among them.
      if (!Float(w[2], 0.0f, kMaxSeconds, &seconds) || !(seconds > 0.0f))
        return fail("video: SECONDS is a number above 0, up to " + Text(kMaxSeconds));
      if (!Whole(w[3], 1, kMaxShots, &shots)) return fail("video: " + WholeRange("SHOTS", 1, kMaxShots));
      const auto index = static_cast<std::int32_t>(fixture->sources.size());
      testhost::VisualSource video =
          testhost::MakeVideo(w[1], seconds, shots, 100 + index, static_cast<std::uint32_t>(index));
      if (!options(4, &video.tag, &video.hasSync)) return false;
      fixture->sources.push_back(video);
    } else if (what == "highlight") {
      float start, end;
      if (fixture->sources.empty() || !fixture->sources.back().video) return fail("highlight without a video");
      if (w.size() != 3) return fail("highlight START END");
      if (!Float(w[1], 0.0f, kMaxSeconds, &start)) return fail("highlight: " + NumberRange("START", 0.0f, kMaxSeconds));
      if (!Float(w[2], start, kMaxSeconds, &end))
        return fail("highlight: END is a number from START (" + Text(start) + ") to " + Text(kMaxSeconds));
      fixture->sources.back().highlights.emplace_back(start, end);
    } else if (what == "picture") {
      if (w.size() < 2) return fail("picture PATH [tag N]");
      testhost::VisualSource picture =
          testhost::MakePicture(w[1], 1000 + static_cast<std::int32_t>(fixture->sources.size()));
      if (!options(2, &picture.tag, nullptr)) return false;
      fixture->sources.push_back(picture);
    } else if (what == "flags" || what == "seed") {
      ULONG value;
      if (w.size() != 2) return fail(what + " N");
      if (!Whole<ULONG>(w[1], 0, kMaxWord, &value)) return fail(what + ": " + WholeRange<ULONG>("N", 0, kMaxWord));
      (what == "flags" ? fixture->preferences.flags : fixture->preferences.seed) = value;
    } else if (what == "duration") {
      if (w.size() != 2) return fail("duration SECONDS");
      if (!Float(w[1], 0.0f, kMaxSeconds, &fixture->preferences.duration))
        return fail("duration: " + NumberRange("SECONDS", 0.0f, kMaxSeconds));
    } else if (what == "shuffle") {
      float level;
      if (w.size() != 2) return fail("shuffle LEVEL");
      if (!Float(w[1], -1.0f, 1.0f, &level)) return fail("shuffle: " + NumberRange("LEVEL", -1.0f, 1.0f));
      fixture->preferences.shuffle = level;
    } else {
      return fail("unknown statement \"" + Printable(what) + "\"");
    }
  }
  if (fixture->sources.empty()) {
    *problem = "no video and no picture";
    return false;
  }
  fixture->refMusicDuration = fixture->MusicDuration();
  fixture->refVideoDuration = fixture->VideoLength();
  return true;
}
