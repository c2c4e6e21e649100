// Text-style files of arbitrary bytes, loaded the way the text object loads them (plain, with
// a byte-order mark, or scrambled) and every element below the root read as an effect
// description: as an effect, a stack, sound effects and the text effect's parameters. The
// effects and their sound clips then go into a timeline model that is prepared, so that
// what the readers make is used the way a style uses it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_sandbox.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/xml_effect_specs.h"

namespace {

std::string g_file;
// Made once: its built-in effects do not change, and asking whether an outside effect is
// installed costs a registry lookup.
const XMLEffectSpecs* g_specs = nullptr;

void Place(destl::Track& track, const std::shared_ptr<MPEffectParam>& param) {
  if (!param) return;
  destl::VideoEffect effect;
  effect.SetStart(0.0f);
  effect.SetEnd(10.0f);
  effect.SetParam(*param);
  track.AddEffect(effect);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSandboxEnter();
  // The scratch copies of scrambled files go to the sandbox too.
  const std::string dir = std::getenv("ORV_DRIVES") + 2;
  setenv("TMPDIR", dir.c_str(), 1);
  g_file = dir + "/look.xml";
  g_specs = new XMLEffectSpecs(u"C:\\");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  XmlDocument document(u"C:\\look.xml", u"textstyle");
  const XMLEffectSpecs& specs = *g_specs;
  destl::TimeLine model;
  destl::Composition video;
  destl::Track& track = video.AddNewTrack(destl::kTrackVideo);
  track.AddClip(destl::SrcClip(u"C:\\clip.avi", 0, 10, 0, 10));
  std::vector<destl::SrcClip> sounds;
  XmlNode root = document.root;
  for (int i = 0; i < root.GetChildCount(); ++i) {
    XmlNode section = root.GetChild(i);
    Place(track, specs.BuildEffect(section));
    const std::shared_ptr<MPEffectParam> stack = specs.BuildStack(section, nullptr);
    Place(track, stack);
    if (stack) stack->AddSoundEffects(sounds, 0.0f, 10.0f, 10.0f);
    const std::shared_ptr<SoundFX> sound = specs.ParseSoundFX(section);
    if (sound) sound->AddToTrackClips(sounds, 0.0f, 10.0f, 10.0f);
    const std::shared_ptr<MPEffectParam> text = specs.FindEffect(u"Text");
    specs.ParseParams(section, *text);
    Place(track, text);
  }
  for (const destl::SrcClip& clip : sounds) {
    // Sound clips lie inside the span they were given and read their media forwards.
    if (!(clip.timelineStart < clip.timelineStop) || clip.timelineStop > 10.0f || !std::isfinite(clip.mediaStop))
      std::abort();
  }
  std::vector<const destl::SrcClip*> refs;
  for (const destl::SrcClip& clip : sounds) refs.push_back(&clip);
  destl::Composition audio;
  audio.DistributeClips(refs, destl::kTrackSound);
  model.AddVideoComposition(video);
  model.AddAudioComposition(audio);
  model.Prepare();
  return 0;
}
