// Effects described in XML: a text style's backgrounds, foregrounds and text effects as
// general effect parameters. An element names an effect or transition by class id, a stack
// of effects, no effect, or one of the built-in effects; its attributes place it inside the
// span it will cover and its children are its parameters, typed by an attribute or by the
// look of their values, keyframed when they have children of their own. Nothing here
// reports an error: whatever cannot be read gives its default or no effect.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "style/timeline/mp_effect_param.h"
#include "style/timeline/sound_fx.h"
#include "style/timeline/xml_access.h"

class XMLEffectSpecs {
 public:
  // style_directory ends with a path separator; "VogPath" and "path" parameters and sound
  // files are found from it.
  explicit XMLEffectSpecs(std::u16string_view style_directory);
  virtual ~XMLEffectSpecs() = default;

  std::shared_ptr<MPEffectParam> BuildEffect(XmlNode element) const;
  // The first child is the base effect unless base is given; later children are stacked on
  // it, and a "soundfx" child gives its sound effects.
  std::shared_ptr<MPEffectParam> BuildStack(XmlNode element, std::shared_ptr<MPEffectParam> base) const;
  // Every child node of element is one parameter of effect.
  void ParseParams(XmlNode element, MPEffectParam& effect) const;
  std::shared_ptr<SoundFX> ParseSoundFX(XmlNode element) const;
  // A clone of the built-in effect of that name, or null.
  std::shared_ptr<MPEffectParam> FindEffect(std::u16string_view name) const;

  // The typed effect with "EffectType" n.
  static std::shared_ptr<MPEffectParam> CreateTypedEffect(LONG n);
  // "long", "double" or "text" by the look of text.
  static const char* GuessValueType(std::string_view text);

 private:
  std::shared_ptr<MPEffectParam> BuildEffectAt(XmlNode element, int depth) const;
  std::shared_ptr<MPEffectParam> BuildStackAt(XmlNode element, std::shared_ptr<MPEffectParam> base, int depth) const;

  std::map<std::u16string, std::shared_ptr<MPEffectParam>> registry_;
  std::map<std::string, LONG> symbols_;
  std::u16string style_directory_;
};
