// The second style: the first style's cuts with longer, calmer blends from six light
// transitions of one package, and a warm colour wash over every cut that fades and returns.
#pragma once

#include <string>
#include <string_view>

#include "style/construction/style_server.h"

class Kelvane_B : public style::GenericStyle {
 public:
  static constexpr int kTransitionCount = 6;
  static const char* const kTransitionPaths[kTransitionCount];
  // Bytes 0x82, 0xD3, 0xE1 from the lowest.
  static constexpr LONG kWashColour = 14799746;

  explicit Kelvane_B(const std::string& module_path);

  void ConfigureStyle() override;
  void ConfigureCutPoints();
  void ConfigureTransitions();
  void ConfigureFlatEffects();
  static EffectParamPtr MakeTransitionParam(std::string_view path);
};

extern const StyleModuleIdentity kKelvaneBModule;
