// Writing the prepared model into the editing timeline: a fixture model in a final and a
// preview build pinned by baselines that the validator accepts, the volume envelopes of both
// kinds, the host's output format, and the writer's answers to failing calls.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/des/des_fixture.h"
#include "platform/des/journal.h"
#include "platform/des/timeline_validate.h"
#include "style/timeline/decay_param.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/trans_param.h"

namespace {

using destl::Composition;
using destl::SrcClip;
using destl::Track;
using destl::VideoEffect;
using winplat::ComPtr;
namespace des = winplat::des;

SrcClip Clip(const char* name, float media_start, float media_stop, float start, float stop, std::int32_t order,
             std::int32_t kind) {
  SrcClip clip(name, media_start, media_stop, start, stop);
  clip.SetOrderIndex(order);
  clip.SetKind(kind);
  return clip;
}

SrcClip FadedClip(const char* name, float start, float stop, std::int32_t order,
                  std::initializer_list<float> fades, float gain) {
  SrcClip clip = Clip(name, 0, stop - start, start, stop, order, destl::kClipMusic);
  const float* f = fades.begin();
  clip.SetFadeInStart(f[0]);
  clip.SetFadeInEnd(f[1]);
  clip.SetFadeOutStart(f[2]);
  clip.SetFadeOutEnd(f[3]);
  clip.SetGain(gain);
  return clip;
}

VideoEffect Effect(const destl::EffectParam& param, float start, float end) {
  VideoEffect effect;
  effect.SetStart(start);
  effect.SetEnd(end);
  effect.SetParam(param);
  return effect;
}

// A production of every node kind the writer makes: a video composition of two tracks whose
// clips overlap (a picture, a colour, a slowed clip, clip, track and composition effects,
// transitions that fade in and out), music that overlaps itself, the sync audio of the video
// clips, and sound effects placed first-fit.
void FillFixture(destl::TimeLine& model) {
  Composition video;
  video.SetUserId(5);
  Track& main = video.AddNewTrack(destl::kTrackVideo);
  SrcClip intro = Clip("C:\\Media\\intro.avi", 0, 4, 0, 4, 1, destl::kClipVideo);
  intro.SetUserId(3);
  destl::DecayParam xor_effect(destl::DecayParam::kXor);
  xor_effect.AddValueKey(0.5f, 0.0f, 0);
  xor_effect.AddValueKey(0.0f, 1.0f, 1);
  intro.AddEffect(Effect(xor_effect, 0, 1));
  main.AddClip(intro);
  SrcClip colour = Clip("Color", 0, 0, 4, 6, 2, destl::kClipColour);
  colour.SetColour(0x00FF0000);
  main.AddClip(colour);
  SrcClip slow = Clip("C:\\Media\\slow.avi", 1, 3, 6, 10, 3, destl::kClipVideo);
  slow.SetSpeedFactor(2.0f);
  slow.SetUserId(7);
  main.AddClip(slow);
  main.AddClip(Clip("C:\\Media\\still.jpg", 0, 0, 10, 12, 4, destl::kClipVideo));
  Track& over = video.AddNewTrack(destl::kTrackVideo);
  over.AddClip(Clip("C:\\Media\\overlay.avi", 2, 6, 3, 7, 5, destl::kClipVideo));
  over.AddEffect(Effect(destl::TransParam(destl::TransParam::kFade), 3, 4));
  over.AddEffect(Effect(destl::TransParam(destl::TransParam::kWipe), 6, 7));
  video.AddEffect(Effect(destl::DecayParam(destl::DecayParam::kZoom), 0, 12));
  model.AddVideoComposition(video);

  Composition music = [] {
    Composition c;
    Track& track = c.AddNewTrack(destl::kTrackMusic);
    track.AddClip(FadedClip("C:\\Music\\one.wav", 0, 8, 1, {0, 1, 7, 8}, 1.0f));
    track.AddClip(FadedClip("C:\\Music\\two.wav", 6, 12, 2, {0, 2, 5, 6}, 0.5f));
    track.SetVolume(0.8);
    return c;
  }();
  model.AddAudioComposition(music);

  Composition sync;
  Track& sync_track = sync.AddNewTrack(destl::kTrackSync);
  SrcClip intro_sound = Clip("C:\\Media\\intro.avi", 0, 4, 0, 4, 1, destl::kClipSound);
  intro_sound.SetUserId(9);
  sync_track.AddClip(intro_sound);
  SrcClip slow_sound = Clip("C:\\Media\\slow.avi", 1, 3, 6, 10, 3, destl::kClipSound);
  slow_sound.SetSpeedFactor(2.0f);
  sync_track.AddClip(slow_sound);
  model.AddAudioComposition(sync);

  Composition sounds;
  const std::vector<SrcClip> effects = {
      FadedClip("C:\\Styles\\Look\\whoosh.wav", 1, 3, -1, {0, 0.5f, 1.5f, 2}, 0.5f),
      FadedClip("C:\\Styles\\Look\\ding.wav", 2, 5, -1, {0, 0, 3, 3}, 1.0f),
  };
  const SrcClip* refs[] = {&effects[0], &effects[1]};
  sounds.DistributeClips(refs, destl::kTrackSound);
  model.AddAudioComposition(sounds);
}

class TimelineWriteTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    timeline_.Reset();  // the model makes its own
  }
  void TearDown() override {
    des::ClearFaults();
    des::StopJournal();
    built_.Reset();
    DesTest::TearDown();
  }

  // Builds the model; the answer of Build.
  HRESULT Build(destl::TimeLine& model, bool preview) {
    built_.Reset();
    return model.Build(built_.Put(), preview);
  }
  std::string BuiltXtl() {
    std::string text, problem;
    EXPECT_TRUE(des::WriteXtl(built_.Get(), &text, &problem)) << problem;
    return text;
  }
  void ExpectValid() {
    for (const des::Problem& p : des::ValidateTimeline(built_.Get())) ADD_FAILURE() << p.where << ": " << p.what;
  }

  static PL_VIDEO_FORMAT Video(std::uint32_t width, std::uint32_t height, float fps, std::int32_t compression = 0,
                               std::uint32_t profile = 0, std::int32_t key_frame = 0) {
    return PL_VIDEO_FORMAT{0, fps, 16, width, height, key_frame, 0.5f, profile, compression};
  }

  ComPtr<IAMTimeline> built_;
};

TEST_F(TimelineWriteTest, FinalAndPreviewBuildsOfTheFixture) {
  destl::TimeLine model;
  model.SetOutputFormat(Video(720, 576, 25.0f, 8, 4, 1), PL_AUDIO_FORMAT{48000, 1, 8});
  FillFixture(model);
  model.Prepare();

  ASSERT_EQ(Build(model, false), S_OK);
  ExpectValid();
  ExpectBaseline("style_timeline_final.xtl", BuiltXtl());

  ASSERT_EQ(Build(model, true), S_OK);
  ExpectValid();
  ExpectBaseline("style_timeline_preview.xtl", BuiltXtl());
  // The preview's rate stays with the model until the next output format.
  EXPECT_EQ(model.videoGroup->GetFrameRate(), 12.0);
  EXPECT_TRUE(model.preview);
  ASSERT_EQ(Build(model, false), S_OK);
  EXPECT_NE(BuiltXtl().find("<group type=\"video\" framerate=\"12\" previewmode=\"0\""), std::string::npos);
}

TEST_F(TimelineWriteTest, VolumeEnvelopes) {
  destl::TimeLine model;
  // Each case in a composition of its own, so that no clip shapes another's fades.
  auto add = [&model](std::int32_t kind, const SrcClip& clip, double volume) {
    Composition c;
    Track& track = c.AddNewTrack(kind);
    track.SetVolume(volume);
    track.AddClip(clip);
    model.AddAudioComposition(c);
  };
  add(destl::kTrackSync, Clip("C:\\a.wav", 0, 10, 0, 10, 1, destl::kClipSound), 1.0);
  add(destl::kTrackSync, Clip("C:\\b.wav", 0, 1, 0, 1, 1, destl::kClipSound), 1.0);
  add(destl::kTrackSync, Clip("C:\\c.wav", 0, 0.2f, 0, 0.2f, 1, destl::kClipSound), 1.0);
  SrcClip slowed = Clip("C:\\d.wav", 0, 50, 0, 100, 1, destl::kClipSound);
  slowed.SetSpeedFactor(2.0f);
  add(destl::kTrackSync, slowed, 1.0);
  SrcClip stopped = Clip("C:\\e.wav", 0, 5, 0, 5, 1, destl::kClipSound);
  stopped.SetSpeedFactor(0.0f);
  add(destl::kTrackSync, stopped, 1.0);
  add(destl::kTrackMusic, FadedClip("C:\\f.wav", 0, 10, 1, {0, 2, 8, 10}, 0.5f), 1.0);
  add(destl::kTrackMusic, FadedClip("C:\\g.wav", 0, 10, 1, {0, 2, 8, 10}, 0.0f), 1.0);
  add(destl::kTrackMusic, FadedClip("C:\\h.wav", 0, 4, 1, {1, 2, 6, 9}, 1.0f), 1.0);
  model.Prepare();
  ASSERT_EQ(Build(model, false), S_OK);
  ExpectValid();
  const std::string text = BuiltXtl();
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  ExpectBaseline("style_volume_envelopes.xtl", text);
}

TEST_F(TimelineWriteTest, OutputFormat) {
  struct Case {
    const char* what;
    PL_VIDEO_FORMAT video;
    std::int32_t aspect;
    bool audio_format;
  };
  const Case cases[] = {
      {"Windows Media profile 4 carries its aspect", Video(640, 480, 25, 8, 4, 1), 1, true},
      {"profile 2 has none", Video(640, 480, 25, 8, 2, 1), -1, true},
      {"compression 22 has no audio format", Video(640, 480, 25, 22, 4, 1), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    destl::TimeLine model;
    model.SetOutputFormat(c.video, PL_AUDIO_FORMAT{22050, 1, 8});
    EXPECT_EQ(model.aspectCode, c.aspect);
    // 16-bit video and mono 8-bit audio were asked for; the timeline is 24-bit and 16-bit
    // stereo all the same.
    const VIDEOINFOHEADER* info = winplat::VideoInfoOf(model.videoGroup->mediaType);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(info->AvgTimePerFrame, 400000);
    EXPECT_EQ(model.videoGroup->mediaType.subtype, MEDIASUBTYPE_RGB24);
    const WAVEFORMATEX* wave = winplat::WaveFormatOf(model.audioGroup->mediaType);
    EXPECT_EQ(model.audioGroup->mediaType.majortype, MEDIATYPE_Audio);
    if (c.audio_format) {
      ASSERT_NE(wave, nullptr);
      EXPECT_EQ(wave->nChannels, 2);
      EXPECT_EQ(wave->wBitsPerSample, 16);
      EXPECT_EQ(wave->nSamplesPerSec, 22050u);
      EXPECT_EQ(wave->nAvgBytesPerSec, 88200u);
    } else {
      EXPECT_EQ(wave, nullptr);
      EXPECT_EQ(model.audioGroup->mediaType.cbFormat, 0u);
    }
  }
}

TEST_F(TimelineWriteTest, EmptySidesWriteNoGroup) {
  destl::TimeLine model;
  ASSERT_EQ(Build(model, false), S_OK);
  EXPECT_EQ(BuiltXtl().find("<group"), std::string::npos);
  Composition music;
  music.AddNewTrack(destl::kTrackMusic).AddClip(FadedClip("C:\\a.wav", 0, 4, 1, {0, 0, 4, 4}, 1));
  model.AddAudioComposition(music);
  ASSERT_EQ(Build(model, false), S_OK);
  const std::string text = BuiltXtl();
  EXPECT_EQ(text.find("type=\"video\""), std::string::npos);
  EXPECT_NE(text.find("type=\"audio\""), std::string::npos);
}

TEST_F(TimelineWriteTest, AFailedUserIdDropsOnlyThatClip) {
  destl::TimeLine model;
  model.SetOutputFormat(Video(720, 576, 25.0f), PL_AUDIO_FORMAT{48000, 2, 16});
  FillFixture(model);
  model.Prepare();
  // The composition's id comes first (its result is not looked at), then the intro's.
  des::PlanFault("IAMTimelineObj::SetUserID", 2, E_FAIL);
  ASSERT_EQ(Build(model, false), S_OK);
  ExpectValid();
  const std::string text = BuiltXtl();
  EXPECT_EQ(text.find("src=\"C:\\Media\\intro.avi\" userid=\"3\""), std::string::npos);
  EXPECT_NE(text.find("userid=\"5\""), std::string::npos);
  EXPECT_NE(text.find("src=\"C:\\Media\\slow.avi\" userid=\"7\""), std::string::npos);
  // The sync track still has the intro's sound.
  EXPECT_NE(text.find("src=\"C:\\Media\\intro.avi\""), std::string::npos);
}

TEST_F(TimelineWriteTest, AFailedVideoGroupStillWritesAudio) {
  destl::TimeLine model;
  FillFixture(model);
  model.Prepare();
  des::PlanFault("IAMTimeline::CreateEmptyNode", 1, E_OUTOFMEMORY);
  ASSERT_EQ(Build(model, false), S_OK);
  ExpectValid();
  const std::string text = BuiltXtl();
  EXPECT_EQ(text.find("type=\"video\""), std::string::npos);
  EXPECT_NE(text.find("type=\"audio\""), std::string::npos);

  // Build answers what the last group added answered.
  des::PlanFault("IAMTimeline::AddGroup", 1, E_FAIL);
  EXPECT_EQ(Build(model, false), S_OK) << "the audio group's answer counts";
  des::PlanFault("IAMTimeline::AddGroup", 2, E_ACCESSDENIED);
  EXPECT_EQ(Build(model, false), E_ACCESSDENIED);
}

// The video clips as written: "start stop mstart mstop src" each, colour clips without media.
std::vector<std::string> WrittenClips(const std::string& xtl) {
  std::vector<std::string> clips;
  for (std::size_t at = xtl.find("<clip "); at != std::string::npos; at = xtl.find("<clip ", at + 1)) {
    const std::string line = xtl.substr(at, xtl.find('>', at) - at);
    const auto value = [&](const char* name) {
      const std::size_t from = line.find(std::string(" ") + name + "=\"") + std::string(name).size() + 3;
      return line.substr(from, line.find('"', from) - from);
    };
    std::string clip = value("start") + ' ' + value("stop");
    if (!value("src").empty()) clip += ' ' + value("mstart") + ' ' + value("mstop") + ' ' + value("src");
    clips.push_back(clip);
  }
  return clips;
}

// A clip shorter than a frame of the output's rate shows for no frame: it is written joined to
// the clip after it, which starts that much earlier into its footage, or, where that footage
// does not reach back far enough (or no clip follows), to the clip before it, which runs on.
// The model keeps its clips, so the preview at 12 frames a second joins clips that the final
// build at 25 keeps.
TEST_F(TimelineWriteTest, ClipsShorterThanAFrameJoinTheirNeighbour) {
  destl::TimeLine model;
  model.SetOutputFormat(Video(720, 576, 25.0f), PL_AUDIO_FORMAT{48000, 2, 16});
  Composition video;
  Track& main = video.AddNewTrack(destl::kTrackVideo);
  main.AddClip(Clip("a.avi", 10, 12, 0, 2, 0, destl::kClipVideo));
  main.AddClip(Clip("b.avi", 5, 5.0008f, 2, 2.0008f, 1, destl::kClipVideo));
  main.AddClip(Clip("b.avi", 5.0008f, 7, 2.0008f, 4, 2, destl::kClipVideo));
  main.AddClip(Clip("c.avi", 0, 0.06f, 4, 4.06f, 3, destl::kClipVideo));
  main.AddClip(Clip("c.avi", 0.03f, 2.03f, 4.06f, 6.06f, 4, destl::kClipVideo));
  SrcClip colour = Clip("Color", 0, 2, 6.06f, 8.06f, 5, destl::kClipColour);
  main.AddClip(colour);
  main.AddClip(Clip("d.avi", 0, 0.01f, 8.06f, 8.07f, 6, destl::kClipVideo));
  model.AddVideoComposition(video);
  model.Prepare();

  const struct {
    bool preview;
    std::vector<std::string> clips;
  } builds[] = {
      {false,
       {"0.0000000 2.0000000 10.0000000 12.0000000 a.avi", "2.0000000 4.0000000 5.0000004 7.0000000 b.avi",
        "4.0000000 4.0599999 0.0000000 0.0599999 c.avi", "4.0599999 6.0599999 0.0299999 2.0299999 c.avi",
        "6.0599999 8.0699996"}},
      {true,
       {"0.0000000 2.0000000 10.0000000 12.0000000 a.avi", "2.0000000 4.0599999 5.0000004 7.0599999 b.avi",
        "4.0599999 6.0599999 0.0299999 2.0299999 c.avi", "6.0599999 8.0699996"}},
  };
  for (const auto& b : builds) {
    SCOPED_TRACE(b.preview ? "preview" : "final");
    ASSERT_EQ(Build(model, b.preview), S_OK);
    ExpectValid();
    for (const des::Problem& p : des::CoverageProblems(built_.Get())) ADD_FAILURE() << p.where << ": " << p.what;
    EXPECT_EQ(WrittenClips(BuiltXtl()), b.clips);
  }
  EXPECT_EQ(model.videoCompositions.front().tracks.front().GetClipCount(), 7u) << "the model keeps its clips";
}

// Effects and transitions are taken into the model whatever their times, but one whose times
// are not numbers, or whose end comes before its start, has no place on the timeline: it is
// left out where the timeline is written, on a track, on a composition and on a clip alike,
// rather than written at 0, at the far ends of the timeline's range or untimed and unnamed.
TEST_F(TimelineWriteTest, EffectsWithoutAPlaceAreLeftOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float times[][2] = {{nan, 2}, {1, nan}, {1, inf}, {-inf, 2}, {nan, nan}, {5, 3}};
  destl::TimeLine model;
  model.SetOutputFormat(Video(720, 576, 25.0f), PL_AUDIO_FORMAT{48000, 2, 16});
  Composition video;
  Track& main = video.AddNewTrack(destl::kTrackVideo);
  SrcClip clip = Clip("C:\\Media\\a.avi", 0, 10, 0, 10, 1, destl::kClipVideo);
  Track& over = video.AddNewTrack(destl::kTrackVideo);
  over.AddClip(Clip("C:\\Media\\b.avi", 0, 10, 0, 10, 2, destl::kClipVideo));
  const destl::TransParam fade(destl::TransParam::kFade);
  const destl::DecayParam zoom(destl::DecayParam::kZoom);
  for (const auto& t : times) {
    EXPECT_TRUE(over.AddEffect(Effect(fade, t[0], t[1])));
    EXPECT_TRUE(over.AddEffect(Effect(zoom, t[0], t[1])));
    EXPECT_TRUE(video.AddEffect(Effect(zoom, t[0], t[1])));
    EXPECT_TRUE(clip.AddEffect(Effect(zoom, t[0], t[1])));
  }
  // One of each that has its place.
  over.AddEffect(Effect(fade, 4, 6));
  over.AddEffect(Effect(zoom, 4, 6));
  video.AddEffect(Effect(zoom, 0, 10));
  clip.AddEffect(Effect(zoom, 1, 2));
  main.AddClip(clip);
  EXPECT_EQ(over.GetEffectCount(), 2 * std::size(times) + 2) << "the model keeps what it was given";
  model.AddVideoComposition(video);
  model.Prepare();
  ASSERT_EQ(Build(model, false), S_OK);
  ExpectValid();
  const std::string text = BuiltXtl();
  const auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<transition "), 1) << text;
  EXPECT_EQ(count("<effect "), 3) << text;
  EXPECT_EQ(count("<transition start=\"4.0000000\" stop=\"6.0000000\""), 1) << text;
  EXPECT_EQ(count("<effect start=\"4.0000000\" stop=\"6.0000000\""), 1) << text;
  EXPECT_EQ(count("<effect start=\"0.0000000\" stop=\"10.0000000\""), 1) << text;
  EXPECT_EQ(count("<effect start=\"1.0000000\" stop=\"2.0000000\""), 1) << text;
}

}  // namespace
