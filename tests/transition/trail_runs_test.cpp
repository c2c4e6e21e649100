// The diffusor's trail as hosts see it: a frame's trail holds only earlier frames of its own
// renderer's current run. One object that plays a trail transition between one pair of clips,
// then between another, then the first again, and two objects that render frame by frame in
// turn, each give the frames that the same run gives alone in a fresh process; through the
// transition object and through the engine's exports.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render_fixture.h"

extern char** environ;

namespace {

// Bytes of one frame of the helper: 200 x 160 premultiplied 32-bit samples.
constexpr std::size_t kFrameBytes = 200 * 160 * 4;
constexpr std::size_t kRunFrames = 6;

// The sample "trail" as a record, and the store's swirl by its path.
constexpr const char* kTrail = "trail";
constexpr const char* kSwirl = "textures/trails/ghost/swirl";

using Frames = std::vector<std::vector<std::uint8_t>>;

Frames Joined(std::initializer_list<const Frames*> runs) {
  Frames all;
  for (const Frames* run : runs) all.insert(all.end(), run->begin(), run->end());
  return all;
}

// Frame by frame in turn.
Frames Alternated(const Frames& first, const Frames& second) {
  Frames all;
  for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
    all.push_back(first[i]);
    all.push_back(second[i]);
  }
  return all;
}

void ExpectSameFrames(const Frames& got, const Frames& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << what << ", frame " << i;
}

class TrailRuns : public ModuleHost, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ModuleHost::SetUp();
    const std::vector<std::uint8_t> record = Record(kTrail);
    std::ofstream(dir_ + "/trail.rec", std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }

  std::string EffectArgument(const char* effect) const {
    return effect == kTrail ? dir_ + "/trail.rec" : std::string("name:") + effect;
  }

  // The frames of the helper's way, rendered in a process of their own.
  Frames Run(const std::string& way, const char* effect, const char* second_effect = nullptr) {
    const std::string out = dir_ + "/run.frames";
    std::vector<std::string> args = {ORV_TRAIL_HELPER,      dir_ + "/registry.reg", GetParam(), way, out,
                                     EffectArgument(effect)};
    if (second_effect) args.push_back(EffectArgument(second_effect));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the helper failed: " << way;
      return {};
    }
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Frames frames;
    for (std::size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes)
      frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + kFrameBytes));
    return frames;
  }
};

// A replay by one renderer, and two renderers of the same effect in turn.
TEST_P(TrailRuns, EachRunOfOneEffectRendersAsItDoesAlone) {
  for (const char* effect : {kTrail, kSwirl}) {
    SCOPED_TRACE(effect);
    const Frames x = Run("x", effect), y = Run("y", effect);
    ASSERT_EQ(x.size(), kRunFrames);
    ASSERT_EQ(y.size(), kRunFrames);
    ExpectSameFrames(Run("replay", effect), Joined({&x, &y, &x}), "the replay");
    ExpectSameFrames(Run("interleave", effect), Alternated(x, y), "the renderers in turn");
  }
}

// Two renderers of different effects in turn, which rebuild the shared renderer at every frame,
// and each on a thread of its own, in whatever order the engine lock lets their frames through.
TEST_P(TrailRuns, RunsOfTwoEffectsInTurnRenderAsTheyDoAlone) {
  const Frames trail = Run("x", kTrail), swirl = Run("y", kSwirl);
  ASSERT_EQ(trail.size(), kRunFrames);
  ASSERT_EQ(swirl.size(), kRunFrames);
  ExpectSameFrames(Run("interleave", kTrail, kSwirl), Alternated(trail, swirl), "the renderers in turn");
  ExpectSameFrames(Run("threads", kTrail, kSwirl), Joined({&trail, &swirl}), "the renderers on threads");
  const Frames trail_y = Run("y", kTrail);
  ExpectSameFrames(Run("threads", kTrail), Joined({&trail, &trail_y}), "one effect on threads");
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrailRuns, ::testing::Values("object", "direct"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
