// The timeline assembly: the compositions, tracks and clip kinds it makes from a make's lists,
// the transitions' own track, the stock and picture cuts, sync sound fitted to its place, and
// the registry switch of the sound effects.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win/error.h"
#include "style/definitions/kelvane_a.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/sound_fx.h"
#include "style/timeline/style_registry_key.h"
#include "style_fixture.h"

namespace {

using destl::Composition;
using destl::SrcClip;
using destl::Track;
using destl::VideoEffect;
using winplat::ComPtr;

// A transition with a sound effect of its own over its whole span.
EffectParamPtr SoundingTransition() {
  auto param = std::make_shared<MPEffectParam>(CLSID_DXTOrvalis, MPEffectParam::kPlainTransition);
  param->SetText("FxName", "classic/wipes/linear/barn door");
  // The directory keeps its trailing backslash because the item names a bare file: the sound clip
  // is later expected to be called the two joined, with nothing put between them.
  auto sound = std::make_shared<SoundFX>(u"C:\\Styles\\S40713_Kelvane_A\\", 1.0f);
  SoundFXItem item;
  item.file = u"whoosh.wav";
  sound->AddItems(1, &item);
  param->SetSoundFX(sound);
  return param;
}

// The lists one assembly reads. points[i] is the place of cut i on the timeline and records[i] the
// footage for it. transitions[i] stands between cuts i and i + 1, so there is one fewer than cuts,
// and a null entry is a plain cut. effects, spans and cuts run in parallel: effect k covers
// spans[k] and belongs to cut cuts[k], or to the whole production when that is -1.
struct Make {
  std::vector<CutRecord> points, records;
  std::vector<EffectParamPtr> transitions, effects;
  std::vector<EffectSpan> spans;
  std::vector<std::int32_t> cuts;
  std::vector<MusicSection> sections;
};

class AssemblyTest : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    testhost::Fixture f = testhost::MakeProduction(20.0f, 120.0f, 2, 60.0f, 4, {"C:\\Pictures\\one.jpg"});
    // Source 1 is the only one given sound of its own, so the sync composition should get a clip
    // from cut 1 and from no other cut.
    f.sources[1].hasSync = 1;
    f.sources[1].tag = 77;
    host_ = std::make_unique<testhost::TestHost>(f);
    style_ = NewStyle<Kelvane_A>(kStylePathA);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a style that is
    // only half set up; TearDown still runs.
    ASSERT_EQ(style_->Initialize(), S_OK);
    ASSERT_EQ(Generic(style_)->SetupData(host_->AppInfo()), S_OK);
  }
  void TearDown() override {
    // The style goes before the host whose AppInfo it was set up with. The members are declared in
    // the same order, host first, so their destructors would keep to it too.
    style_.Reset();
    host_.reset();
    StyleTest::TearDown();
  }

  // Five cuts of 4 s: a video, the video with its own sound, a picture, two stock cuts.
  Make FiveCuts() {
    Make m;
    const std::int32_t sources[] = {0, 1, 2, -1, -1};
    for (int j = 0; j < 5; ++j) {
      m.points.emplace_back(4.0f * static_cast<float>(j), 4.0f, -1);
      // Each record takes 10..14 s of its source. A source of -1 marks a stock cut, whose media
      // comes from the stock clips instead.
      m.records.emplace_back(10.0f, 4.0f, sources[j]);
      // Tags 100 to 104 tell the cuts apart in the finished model: the clip of cut 1 is expected
      // to carry 101 as its userId.
      m.records.back().sourceTag = 100 + j;
    }
    m.records[2].picture = 1;
    m.transitions.resize(4);
    auto flat = std::make_shared<MPEffectParam>(CLSID_TypedEffect);
    m.effects = {flat, flat};
    m.spans = {{4.0f, 8.0f}, {0.0f, 20.0f}};
    m.cuts = {1, -1};
    return m;
  }

  std::unique_ptr<destl::TimeLine> Assemble(const Make& m) {
    auto model = std::make_unique<destl::TimeLine>();
    const VideoDataRef video = GetVideoDataPtr(host_->AppInfo());
    const MusicDataRef music = GetMusicDataPtr(host_->AppInfo());
    Generic(style_)->AssembleTimeline(host_->AppInfo(), music, video, m.points, m.records, m.transitions, m.effects,
                                      m.spans, m.cuts, m.sections, model.get(), 0x1);
    return model;
  }

  // Copies the clips out of a track; tracks, like compositions and effects, are counted from 1.
  // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns one.
  static std::vector<SrcClip> Clips(const Composition& c, unsigned track) {
    Track t;
    EXPECT_TRUE(c.GetTrack(t, track));
    return {t.clips.begin(), t.clips.end()};
  }

  std::unique_ptr<testhost::TestHost> host_;
  ComPtr<IPLStyle> style_;
};

TEST_F(AssemblyTest, WithoutTransitions) {
  Generic(style_)->Media()->SetStockClips({5.0f}, {u"C:\\Stock\\sea.wmv"});
  const std::unique_ptr<destl::TimeLine> model = Assemble(FiveCuts());
  ASSERT_EQ(model->GetVideoCompositionCount(), 1u);
  Composition video;
  model->GetVideoComposition(video, 1);
  ASSERT_EQ(video.GetTrackCount(), 1u) << "one track holds every clip";
  EXPECT_EQ(video.userId, destl::kNoUserId);
  // Of the two effects, the one with cut index -1 lands here on the composition, and the one with
  // index 1 on clips[1] below.
  EXPECT_EQ(video.GetEffectCount(), 1u) << "the effect on the whole production";
  const std::vector<SrcClip> clips = Clips(video, 1);
  ASSERT_EQ(clips.size(), 5u);
  EXPECT_EQ(clips[0].MediaName(), u"video0.avi");
  EXPECT_EQ(clips[0].GetKind(), destl::kClipVideo);
  EXPECT_EQ(clips[0].GetMediaStart(), 10.0f);
  EXPECT_EQ(clips[0].GetMediaStop(), 14.0f);
  EXPECT_EQ(clips[1].GetEffectCount(), 1u) << "its own effect";
  EXPECT_EQ(clips[1].userId, 101);
  EXPECT_EQ(clips[2].MediaName(), u"Color") << "the picture comes from its effects";
  EXPECT_EQ(clips[2].GetKind(), destl::kClipColour);
  // The record's 10..14 s does not apply to a picture: its media stops at 4, the length of the
  // cut.
  EXPECT_EQ(clips[2].GetMediaStop(), 4.0f);
  EXPECT_EQ(clips[3].MediaName(), u"C:\\Stock\\sea.wmv");
  EXPECT_EQ(clips[4].MediaName(), u"C:\\Stock\\sea.wmv") << "one stock clip serves both";

  // Sync sound, music and sound effects, in that order. All three are expected even though this
  // make has no music section and no sounding transition.
  ASSERT_EQ(model->GetAudioCompositionCount(), 3u);
  Composition sync, music, sounds;
  model->GetAudioComposition(sync, 1);
  model->GetAudioComposition(music, 2);
  model->GetAudioComposition(sounds, 3);
  EXPECT_EQ(sync.userId, 4);
  EXPECT_EQ(music.userId, 5);
  EXPECT_EQ(sounds.userId, 6);
  const std::vector<SrcClip> synced = Clips(sync, 1);
  ASSERT_EQ(synced.size(), 1u) << "only the video with its own sound";
  EXPECT_EQ(synced[0].GetKind(), destl::kClipSound);
  // The cut takes media 10..14 at 4..8 on the timeline; the sync clip reaches 0.1 s further at
  // each end, so its media starts at 9.9 and its place ends at 8.1.
  EXPECT_FLOAT_EQ(synced[0].GetMediaStart(), 9.9f);
  EXPECT_FLOAT_EQ(synced[0].GetTimelineStop(), 8.1f);
}

// A transition between cuts 2 and 3 gets a track of its own after the clips' track, from the
// start of cut point 3 to the end of cut point 2; its sound effect joins the audio side.
TEST_F(AssemblyTest, TransitionTrackAndSoundEffects) {
  Make m = FiveCuts();
  // Only the start moves, from 8 to 7, while cut 1 still ends at 8. The overlap 7..8 is the span
  // the transition should get.
  m.points[2].start -= 1.0f;
  m.transitions[1] = SoundingTransition();
  {
    const std::unique_ptr<destl::TimeLine> model = Assemble(m);
    Composition video;
    model->GetVideoComposition(video, 1);
    ASSERT_EQ(video.GetTrackCount(), 2u);
    // Preparing the model spreads the overlapping clips over both tracks.
    EXPECT_EQ(Clips(video, 1).size() + Clips(video, 2).size(), 3u) << "the stock cuts have no stock clip";
    Track clips, transitions;
    video.GetTrack(clips, 1);
    video.GetTrack(transitions, 2);
    EXPECT_EQ(clips.GetEffectCount(), 0u);
    ASSERT_EQ(transitions.GetEffectCount(), 1u);
    VideoEffect t;
    transitions.GetEffect(t, 1);
    EXPECT_EQ(t.GetStart(), 7.0f);
    EXPECT_EQ(t.GetEnd(), 8.0f);
    Composition sounds;
    ASSERT_TRUE(model->GetAudioComposition(sounds, 3));
    ASSERT_EQ(sounds.GetTrackCount(), 1u);
    EXPECT_EQ(Clips(sounds, 1).at(0).MediaName(), u"C:\\Styles\\S40713_Kelvane_A\\whoosh.wav");
  }

  // Switched off in the registry: no sound-effect composition at all.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\pelaro Labs\\030625\\STY040419", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  ASSERT_EQ(RegSetValueExA(key, kSoundEffectsDisable, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The same style and the same make are assembled again, so the switch must take effect at
  // assembly and not just during Initialize or SetupData. The third composition is then left out,
  // not kept empty.
  const std::unique_ptr<destl::TimeLine> model = Assemble(m);
  EXPECT_EQ(model->GetAudioCompositionCount(), 2u);
}

TEST_F(AssemblyTest, MusicClips) {
  Make m = FiveCuts();
  MusicSection s;
  // The first pair gives the timeline start, 2, and the last the media stop, 18, and the timeline
  // stop, 20. The four between give the fades as distances from the clip's start, not as timeline
  // times: 3 - 2 = 1 and 4 - 2 = 2 for the fade in, 16 - 2 = 14 and 18 - 2 = 16 for the fade out.
  s.ranges = {{{1.0f, 2.0f}, {2.0f, 3.0f}, {3.0f, 4.0f}, {15.0f, 16.0f}, {17.0f, 18.0f}, {18.0f, 20.0f}}};
  s.gain = 0.5f;
  s.song = 0;
  s.tag = 9;
  m.sections = {s};
  const std::unique_ptr<destl::TimeLine> model = Assemble(m);
  Composition music;
  model->GetAudioComposition(music, 2);
  const std::vector<SrcClip> clips = Clips(music, 1);
  ASSERT_EQ(clips.size(), 1u);
  const SrcClip& c = clips[0];
  EXPECT_EQ(c.MediaName(), u"song.wav");
  EXPECT_EQ(c.GetKind(), destl::kClipMusic);
  EXPECT_EQ(c.GetMediaStop(), 18.0f);
  EXPECT_EQ(c.GetTimelineStart(), 2.0f);
  EXPECT_EQ(c.GetTimelineStop(), 20.0f);
  EXPECT_EQ(c.GetFadeInStart(), 1.0f);
  EXPECT_EQ(c.GetFadeInEnd(), 2.0f);
  EXPECT_EQ(c.GetFadeOutStart(), 14.0f);
  EXPECT_EQ(c.GetFadeOutEnd(), 16.0f);
  EXPECT_EQ(c.GetGain(), 0.5f);
  EXPECT_EQ(c.userId, 9);
}

// Fits a clip's media to its place and pads both by 0.1 s. Row 1 lays 2 s on 4 s: factor 4 / 2 =
// 2, and the media stop becomes 1 + 4 + 0.1 = 5.1. Row 2 starts at media 0, so there is no room
// for a pad in front. Row 3, 0.05 s for 3 s, is refused, yet still padded and left at factor 1.
// Row 4 is 0.0005 s over, which counts as equal. Row 5 is too long and is trimmed, not sped up.
TEST(AdjustClipRate, Table) {
  const struct {
    float media_start, media_stop, start, stop;
    bool laid;
    float want_media_start, want_media_stop, want_start, want_stop, factor;
  } cases[] = {
      {1.0f, 3.0f, 5.0f, 9.0f, true, 0.9f, 5.1f, 4.9f, 9.1f, 2.0f},
      {0.0f, 2.0f, 5.0f, 9.0f, true, 0.0f, 4.1f, 5.0f, 9.1f, 2.0f},
      {1.0f, 1.05f, 5.0f, 8.0f, false, 0.9f, 4.1f, 4.9f, 8.1f, 1.0f},
      {1.0f, 4.0005f, 5.0f, 8.0f, true, 0.9f, 4.1005f, 4.9f, 8.1f, 1.0f},
      {1.0f, 6.0f, 5.0f, 8.0f, true, 0.9f, 4.1f, 4.9f, 8.1f, 1.0f},
  };
  for (const auto& c : cases) {
    SrcClip clip("C:\\v.avi", c.media_start, c.media_stop, c.start, c.stop);
    SCOPED_TRACE(testing::Message() << c.media_start << ".." << c.media_stop << " on " << c.start << ".." << c.stop);
    EXPECT_EQ(style::GenericStyle::AdjustClipRate(clip), c.laid);
    EXPECT_FLOAT_EQ(clip.GetMediaStart(), c.want_media_start);
    EXPECT_FLOAT_EQ(clip.GetMediaStop(), c.want_media_stop);
    EXPECT_FLOAT_EQ(clip.GetTimelineStart(), c.want_start);
    EXPECT_FLOAT_EQ(clip.GetTimelineStop(), c.want_stop);
    EXPECT_FLOAT_EQ(clip.GetSpeedFactor(), c.factor);
  }
}

// A video's own sound ends with its file, 0.1 s on (the pad of every sync clip): a clip laid
// further has its media and timeline stops brought back together; one that starts past that
// has no sound to lay. A file whose end the host does not say takes no limit.
TEST(EndWithFile, Table) {
  // With a file of 30 s the limit is 30.1. Row 1 runs 2 s past it, so both stops move back by 2:
  // 32.1 to 30.1 and 9.1 to 7.1. Row 2 ends exactly on the limit and stays whole; row 4 starts
  // beyond it, at 30.2, and is refused.
  const struct {
    float media_start, media_stop, start, stop, file_end;
    bool laid;
    float want_media_stop, want_stop;
  } cases[] = {
      {27.9f, 32.1f, 4.9f, 9.1f, 30.0f, true, 30.1f, 7.1f},   {27.9f, 30.1f, 4.9f, 7.1f, 30.0f, true, 30.1f, 7.1f},
      {10.0f, 20.0f, 5.0f, 15.0f, 30.0f, true, 20.0f, 15.0f}, {30.2f, 33.0f, 5.0f, 7.8f, 30.0f, false, 30.2f, 5.0f},
      {27.9f, 32.1f, 4.9f, 9.1f, 0.0f, true, 32.1f, 9.1f},
  };
  for (const auto& c : cases) {
    SrcClip clip("C:\\v.avi", c.media_start, c.media_stop, c.start, c.stop);
    SCOPED_TRACE(testing::Message() << c.media_start << ".." << c.media_stop << " of a file of " << c.file_end);
    EXPECT_EQ(style::GenericStyle::EndWithFile(clip, c.file_end), c.laid);
    EXPECT_FLOAT_EQ(clip.GetMediaStart(), c.media_start);
    EXPECT_FLOAT_EQ(clip.GetTimelineStart(), c.start);
    // For a refused clip only the result and the unmoved starts are checked; its stops are left
    // open.
    if (!c.laid) continue;
    // The timeline stop is shortened by a difference of values near 32, whose float rounding can
    // exceed the four units in the last place that EXPECT_FLOAT_EQ allows at 7.1.
    EXPECT_NEAR(clip.GetMediaStop(), c.want_media_stop, 1e-5f);
    EXPECT_NEAR(clip.GetTimelineStop(), c.want_stop, 1e-5f);
  }
}

}  // namespace
