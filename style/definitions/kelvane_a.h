// The first style: cuts of four to six beats, a quick blend on most boundaries from thirteen
// store transitions, fire on almost every cut with an image sequence among them, and a flash
// of inverted colour on strong hits of the music.
#pragma once

#include <string>
#include <string_view>

#include "style/construction/style_server.h"

class Kelvane_A : public style::GenericStyle {
 public:
  static constexpr int kTransitionCount = 13;
  static const char* const kTransitionPaths[kTransitionCount];

  explicit Kelvane_A(const std::string& module_path);

  void ConfigureStyle() override;
  void ConfigureCutPoints();
  void ConfigureFlatEffects();
  void ConfigureDecayEffects();
  void ConfigureTransitions();
  static EffectParamPtr MakeTransitionParam(std::string_view path);
};

extern const StyleModuleIdentity kKelvaneAModule;
