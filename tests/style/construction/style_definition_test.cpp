// The two styles end to end against the test host: their definitions in the construction
// objects, and the timelines they make from two productions, pinned per style and seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "style/definitions/kelvane_a.h"
#include "style/definitions/kelvane_b.h"
#include "style/timeline/decay_param.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/string_util.h"
#include "style_fixture.h"

namespace {

void ExpectStyleBaseline(const std::string& name, const std::string& text) {
  ExpectBaselineIn("tests/style/construction/baselines", name, text);
}

struct StyleCase {
  const char* name;
  winplat::ComPtr<IPLStyle> (*make)();
};

const StyleCase kStyles[] = {
    {"a", [] { return NewStyle<Kelvane_A>(kStylePathA); }},
    {"b", [] { return NewStyle<Kelvane_B>(kStylePathB); }},
};

using StyleDefinitionTest = StyleTest;
using winplat::ComPtr;

// The same seed gives the same timeline: each style over each production, made twice by two
// objects, is the one pinned.
TEST_F(StyleDefinitionTest, GoldenTimelines) {
  for (const StyleCase& s : kStyles) {
    for (int production = 0; production < 2; ++production) {
      SCOPED_TRACE(std::string(s.name) + " over production " + std::to_string(production));
      std::string first;
      for (int run = 0; run < 2; ++run) {
        testhost::TestHost host(GoldenProduction(production));
        winplat::ComPtr<IPLStyle> style = s.make();
        ASSERT_EQ(style->Initialize(), S_OK);
        ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
        const std::string text = BuildXtl(style.Get(), host);
        if (run == 0)
          first = text;
        else
          EXPECT_EQ(text, first) << "the same seed, another timeline";
      }
      ExpectStyleBaseline(std::string("style_") + s.name + "_production" + std::to_string(production) + ".xtl",
                          first);
    }
  }
}

// What each definition puts into the construction objects; a second Initialize starts again
// from fresh objects instead of adding to the first definition.
TEST_F(StyleDefinitionTest, DefinitionsInTheConstructionObjects) {
  ComPtr<IPLStyle> a = NewStyle<Kelvane_A>(kStylePathA);
  ASSERT_EQ(a->Initialize(), S_OK);
  ASSERT_EQ(a->Initialize(), S_OK);
  style::GenericStyle* g = Generic(a);
  const std::vector<EffectParamPtr>& transitions = g->Transitions()->GetTransitions();
  ASSERT_EQ(transitions.size(), 13u);
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const auto* t = dynamic_cast<const MPEffectParam*>(transitions[i].get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Class(), CLSID_DXTOrvalis);
    EXPECT_EQ(t->IsTransition(), 1);
    EXPECT_EQ(t->Texts().at("FxName"), StringUtil().ToWide(Kelvane_A::kTransitionPaths[i]));
  }
  EXPECT_EQ(g->Transitions()->GetLengthScale(), 8.0f);
  EXPECT_EQ(g->Transitions()->GetMinCutBeats(), 2.0f);
  const std::vector<EffectParamPtr>& flat = g->FlatCompositor()->prototypes;
  ASSERT_EQ(flat.size(), 11u);
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const auto* f = dynamic_cast<const MPEffectParam*>(flat[i].get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Class(), i == 2 ? CLSID_ImageSequenceEffect : CLSID_TypedEffect) << i;
  }
  EXPECT_EQ(flat[0], flat[10]) << "one fire object shared";
  EXPECT_EQ(dynamic_cast<const MPEffectParam&>(*flat[2]).Texts().at("Path"), u"C:\\Styles\\S40713_Kelvane_A\\");
  const effects::DecayComp& decay = *g->DecayCompositor();
  EXPECT_EQ(decay.flags, 261);
  EXPECT_EQ(decay.hitsPerMinute, 10.5);
  EXPECT_EQ(decay.window, 2.0f);
  ASSERT_EQ(decay.prototypes.size(), 1u);
  const auto* xor_effect = dynamic_cast<const destl::DecayParam*>(decay.prototypes[0].get());
  ASSERT_NE(xor_effect, nullptr);
  EXPECT_EQ(xor_effect->kind, destl::DecayParam::kXor);
  EXPECT_EQ(xor_effect->GetDecayLength(), 0.4f);

  ComPtr<IPLStyle> b = NewStyle<Kelvane_B>(kStylePathB);
  ASSERT_EQ(b->Initialize(), S_OK);
  ASSERT_EQ(b->Initialize(), S_OK);
  g = Generic(b);
  EXPECT_EQ(g->Transitions()->GetTransitions().size(), 6u);
  EXPECT_EQ(g->Transitions()->GetLengthScale(), 4.0f);
  EXPECT_EQ(g->Transitions()->GetMinCutBeats(), 2.5f);
  ASSERT_EQ(g->FlatCompositor()->prototypes.size(), 1u);
  const auto& wash = dynamic_cast<const MPEffectParam&>(*g->FlatCompositor()->prototypes[0]);
  EXPECT_EQ(wash.Class(), CLSID_ColorEffect);
  EXPECT_EQ(wash.Longs().at("ColorRGB"), 0xE1D382);
  EXPECT_EQ(wash.Floats().at("Intensity"), 0.5f);
  EXPECT_TRUE(g->DecayCompositor()->prototypes.empty()) << "no decay step";
  EXPECT_EQ(g->DecayCompositor()->flags, effects::DecayComp().flags) << "the decay compositor keeps its defaults";
}

// The second style places no decay effects and washes its cuts with its colour effect, whose
// intensity runs 0.9, 0.1, 0.9; the first places decay effects and no colour.
TEST_F(StyleDefinitionTest, EffectsOfTheMakes) {
  for (const StyleCase& s : kStyles) {
    testhost::TestHost host(GoldenProduction(0));
    ComPtr<IPLStyle> style = s.make();
    ASSERT_EQ(style->Initialize(), S_OK);
    ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
    const std::string text = BuildXtl(style.Get(), host);
    const bool second = std::string(s.name) == "b";
    EXPECT_EQ(text.find("XORValue") != std::string::npos || text.find("ExpLinearFlag") != std::string::npos,
              !second) << s.name;
    EXPECT_EQ(text.find("{5CFE3F6C-1E27-4CC2-B0D9-F19DE9DFE5BC}") != std::string::npos, second) << s.name;
    if (second) {
      const std::regex intensity("name=\"Intensity\" type=\"float\" value=\"0.9\">\\s*"
                                 "<linear time=\"[0-9.]+\" value=\"0.1\"/>\\s*<linear time=\"[0-9.]+\" value=\"0.9\"/>");
      EXPECT_TRUE(std::regex_search(text, intensity));
    }
  }
}

// The slowest a clip may play its footage: the slowest a style lays a video's own sound.
constexpr float kSlowestRate = 50.0f;

// The rate at which the slowest video clip of the model plays its footage.
float SlowestRate(const destl::TimeLine& model) {
  float slowest = 0.0f;
  for (const destl::Composition& composition : model.videoCompositions)
    for (const destl::Track& track : composition.tracks)
      for (const destl::SrcClip& clip : track.clips)
        if (clip.kind == destl::kClipVideo)
          slowest = std::max(slowest, (clip.timelineStop - clip.timelineStart) / (clip.mediaStop - clip.mediaStart));
  return slowest;
}

// Whatever the material (shots too short to cut twice, one tiny video under long music, many
// shots under a short song), each style's pictures run from the start of the music to its end
// without a hole, every blend takes time and no clip lasts less than a frame (the coverage
// check of BuildXtl), and no clip plays its footage slower than the slowest rate. With nothing
// usable (shots of 0.1 s) the construction fails.
TEST_F(StyleDefinitionTest, AnyMaterialCoversTheMusic) {
  const struct {
    float song, bpm, video;
    int shots;
  } cases[] = {
      {120.0f, 120.0f, 120.0f, 400},  // shots of 0.3 s
      {240.0f, 120.0f, 80.0f, 240},   // shots of a third of a second, cut a moment before their ends
      {30.0f, 120.0f, 20.0f, 70},    {1200.0f, 120.0f, 1.0f, 1},     {300.0f, 60.0f, 45.0f, 150},
      {1.0f, 174.0f, 10.0f, 3},      {60.0f, 174.0f, 3600.0f, 9000},
  };
  for (const StyleCase& s : kStyles) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ": a song of " + std::to_string(c.song) + " s at " + std::to_string(c.bpm) +
                   " bpm over a video of " + std::to_string(c.video) + " s in " + std::to_string(c.shots) + " shots");
      testhost::Fixture f;
      f.songs.push_back(testhost::MakeSong("song.wav", c.song, c.bpm));
      f.sources.push_back(testhost::MakeVideo("video.avi", c.video, c.shots, 100, 0));
      f.refMusicDuration = f.MusicDuration();
      f.refVideoDuration = f.VideoLength();
      testhost::TestHost host(f);
      ComPtr<IPLStyle> style = s.make();
      ASSERT_EQ(style->Initialize(), S_OK);
      ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
      BuildXtl(style.Get(), host);
      EXPECT_LE(SlowestRate(*Generic(style)->Model()), kSlowestRate);
    }
    testhost::Fixture nothing;
    nothing.songs.push_back(testhost::MakeSong("song.wav", 120.0f, 120.0f));
    nothing.sources.push_back(testhost::MakeVideo("video.avi", 3600.0f, 36000, 100, 0));
    nothing.refMusicDuration = nothing.MusicDuration();
    nothing.refVideoDuration = nothing.VideoLength();
    testhost::TestHost host(nothing);
    ComPtr<IPLStyle> style = s.make();
    ASSERT_EQ(style->Initialize(), S_OK);
    EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), E_UNEXPECTED) << s.name;
  }
}

// A video's own sound never plays past the end of its file (0.1 s on, the pad of every sync
// clip), whether the music is slow or fast, there are several songs or none: the sync clips of
// each style's make end with their file.
TEST_F(StyleDefinitionTest, AVideosOwnSoundEndsWithItsFile) {
  const auto production = [](std::vector<testhost::Song> songs, std::vector<testhost::VisualSource> videos) {
    testhost::Fixture f;
    f.songs = std::move(songs);
    for (testhost::VisualSource& v : videos) v.hasSync = 1;
    f.sources = std::move(videos);
    f.refMusicDuration = f.MusicDuration();
    f.refVideoDuration = f.VideoLength();
    return f;
  };
  const std::vector<testhost::Fixture> productions = {
      production(
          {}, {testhost::MakeVideo("party1.avi", 45.0f, 6, 1, 1), testhost::MakeVideo("party2.avi", 30.0f, 4, 2, 2)}),
      production({testhost::MakeSong("slow.wav", 240.0f, 40.0f)},
                 {testhost::MakeVideo("a.avi", 60.0f, 20, 1, 1), testhost::MakeVideo("b.avi", 30.0f, 6, 2, 2)}),
      production({testhost::MakeSong("fast.wav", 240.0f, 240.0f)},
                 {testhost::MakeVideo("a.avi", 60.0f, 20, 1, 1), testhost::MakeVideo("b.avi", 30.0f, 6, 2, 2)}),
      production({testhost::MakeSong("a.wav", 60.0f, 100.0f), testhost::MakeSong("b.wav", 60.0f, 120.0f),
                  testhost::MakeSong("c.wav", 60.0f, 90.0f), testhost::MakeSong("d.wav", 60.0f, 130.0f)},
                 {testhost::MakeVideo("a.avi", 60.0f, 12, 1, 1), testhost::MakeVideo("b.avi", 45.0f, 9, 2, 2)}),
  };
  for (const StyleCase& s : kStyles) {
    for (std::size_t p = 0; p < productions.size(); ++p) {
      SCOPED_TRACE(std::string(s.name) + " over production " + std::to_string(p));
      testhost::TestHost host(productions[p]);
      ComPtr<IPLStyle> style = s.make();
      ASSERT_EQ(style->Initialize(), S_OK);
      ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
      int laid = 0;
      for (const destl::Composition& composition : Generic(style)->Model()->audioCompositions)
        for (const destl::Track& track : composition.tracks)
          for (const destl::SrcClip& clip : track.clips) {
            if (track.kind != destl::kTrackSync) continue;
            ++laid;
            const std::string name(clip.mediaName.begin(), clip.mediaName.end());
            const auto video = std::find_if(productions[p].sources.begin(), productions[p].sources.end(),
                                            [&](const testhost::VisualSource& v) { return v.name == name; });
            ASSERT_NE(video, productions[p].sources.end()) << name;
            EXPECT_LE(clip.mediaStop, video->spanEnd + 0.1f + 1e-4f)
                << name << " from " << clip.mediaStart << " s at " << clip.timelineStart << " s";
            EXPECT_LT(clip.mediaStart, clip.mediaStop);
            EXPECT_LT(clip.timelineStart, clip.timelineStop);
          }
      EXPECT_GT(laid, 0);
    }
  }
}

// Every transition of a make names a path of the sample store, and the transition object,
// hosted as the editing services host it, renders it from that path.
TEST_F(StyleDefinitionTest, TransitionsRenderFromTheStore) {
  std::set<std::string> paths;
  const std::regex fx_name("name=\"FxName\" type=\"text\" value=\"([^\"]*)\"");
  for (const StyleCase& s : kStyles) {
    for (int production = 0; production < 2; ++production) {
      testhost::TestHost host(GoldenProduction(production));
      ComPtr<IPLStyle> style = s.make();
      ASSERT_EQ(style->Initialize(), S_OK);
      ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
      const std::string text = BuildXtl(style.Get(), host);
      for (std::sregex_iterator m(text.begin(), text.end(), fx_name), end; m != end; ++m) paths.insert((*m)[1]);
    }
  }
  EXPECT_GE(paths.size(), 12u);
  const std::string source = std::getenv("ORV_SOURCE_DIR");
  // The frame in the middle of the effect, rendered from a path; an unknown path renders the
  // engine's default effect.
  const auto middle_frame = [&](const std::string& path, const std::string& out) {
    const std::string command = std::string(ORV_TRANSITION_TOOL) + " --fx-name '" + path + "' --store '" + source +
                                "/data/store' --engine '" + ORV_ENGINE_LIBRARY + "' --module '" +
                                ORV_TRANSITION_MODULE + "' --frames 3 --size 48x36 --out '" + out +
                                "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out + "/frame_0001.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string fallback = middle_frame("no/such/effect", temp_ + "/none");
  ASSERT_FALSE(fallback.empty());
  int n = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string frame = middle_frame(path, temp_ + "/frames" + std::to_string(n++));
    ASSERT_FALSE(frame.empty());
    EXPECT_NE(frame, fallback) << "renders as an unknown path does";
  }
}

}  // namespace
