// The sample effects of the demo, the benchmark and the render tests, built from settings
// here: between them they show every render stage (cross-fade, a zooming and turning layer on
// motion curves, a soft wipe through a mask picture, an overlay graphic with its mask and
// fades, the diffusor's trail and shake, the mixer's colour and texture modes).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/settings/fx_settings.h"

// Where the sample effects find their pictures: the folder that SamplePicturesWrite wrote
// them to (a Windows path), and files that stand in for some of them: Windows paths of picture
// or movie files by the file name of the sample picture they replace (kTextureFile ...).
struct SamplePictureFiles {
  std::string folder;
  std::map<std::string, std::string> replaced;

  // The Windows path a layer names for the sample picture file.
  std::string PathOf(const char* file) const;
};

struct SampleEffect {
  const char* name;
  const char* shows;
  // Fills settings fresh from FxSettingsInit.
  void (*build)(FxSettings* settings, const SamplePictureFiles& pictures);
};

inline constexpr int kSampleEffectCount = 7;
extern const SampleEffect kSampleEffects[kSampleEffectCount];

// The sample effect of that name, or null.
const SampleEffect* SampleEffectNamed(const std::string& name);

// The effect as a record of the engine interface (its size is the vector's size), with its
// pictures named in picture_folder (the Windows path that SamplePicturesWrite wrote to): true,
// or false when it cannot be encoded.
bool SampleEffectRecord(const SampleEffect& effect, const std::string& picture_folder,
                        std::vector<std::uint8_t>* record);
// The same with pictures that others stand in for.
bool SampleEffectRecord(const SampleEffect& effect, const SamplePictureFiles& pictures,
                        std::vector<std::uint8_t>* record);
