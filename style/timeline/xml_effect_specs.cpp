/*
 * Turns XML descriptions into effect objects with their parameters, stacked effects and sounds.
 * The constructor fills a registry of named prototypes and a table of symbols, which the building
 * methods then read. BuildEffect and BuildStack start a recursion between BuildEffectAt and
 * BuildStackAt that carries its depth along. An element gives a class by its clsid, opens a stack
 * or names a prototype, which is cloned before ParseParams writes the element's children into it.
 * ParseSoundFX serves the soundfx elements of a stack, whose result is set on the stack's base
 * effect. A description that gives no effect yields null, and a stack passes over such a child
 * once it has a base.
 */
#include "style/timeline/xml_effect_specs.h"

#include <cmath>
#include <utility>
#include <vector>

#include "style/timeline/class_id_text.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/object_probe.h"
#include "style/timeline/units.h"

namespace {

// Stacks nest by recursion; a description nested deeper than any style needs gives no effect
// there, so that no file can exhaust the stack.
constexpr int kMaxDepth = 32;
// The shortest timescale of a sound effect, in seconds.
constexpr double kShortestTimescale = 0.001;

// The typed effect's effects by number; two names may share a number and its object.
struct TypedName {
  LONG number;
  const char16_t* name;
  const char* symbol;  // null when the name is no symbol ("Gray" is the colour)
};
// Rows with the same number must stand next to each other: the constructor compares a number only
// with the one before, so a separated pair would get two objects.
constexpr TypedName kTypedEffects[] = {
    {0, u"Flash", "Flash"},        {1, u"MChrome", "MChrome"},         {2, u"Posterize", "Posterize"},
    {3, u"Gray", nullptr},         {3, u"Grey", "Grey"},               {4, u"OldMovie", "OldMovie"},
    {5, u"PhotoFrame", "PhotoFrame"}, {6, u"Zoom", "Zoom"},            {7, u"XOR", "XOR"},
    {8, u"Cinema", "Cinema"},      {9, u"Fire", "Fire"},               {10, u"Enrich", "Enrich"},
    {11, u"Acid", "Acid"},         {11, u"Acid0", "Acid0"},            {12, u"Acid1", "Acid1"},
    {13, u"Acid2", "Acid2"},       {14, u"Fragment", "Fragment"},      {15, u"Grainy", "Grainy"},
    {16, u"GrainyGray", "GrainyGray"}, {17, u"Deinterlace", "Deinterlace"}, {18, u"Desaturate", "Desaturate"},
    {19, u"MoreContrast", "MoreContrast"},
};

// The sixteen colour names of HTML 4.01, as 0xRRGGBB.
constexpr std::pair<const char*, LONG> kColours[] = {
    {"Aqua", 0x00FFFF},   {"Black", 0x000000}, {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF},
    {"Gray", 0x808080},   {"Green", 0x008000}, {"Lime", 0x00FF00},  {"Maroon", 0x800000},
    {"Navy", 0x000080},   {"Olive", 0x808000}, {"Purple", 0x800080}, {"Red", 0xFF0000},
    {"Silver", 0xC0C0C0}, {"Teal", 0x008080},  {"White", 0xFFFFFF}, {"Yellow", 0xFFFF00},
};

// A parameter's type: its format letter, and whether a path in the style directory.
struct ValueType {
  // Selects the branch in ParseParams for single values and keys alike, and is handed to
  // ParamTable as the type of a keyframed parameter.
  char letter;
  bool path;
};

// Text that matches none of the names, "long" included, is read as a long. The match is
// case-sensitive.
ValueType TypeOf(const std::string& text) {
  if (text == "float") return {'f', false};
  if (text == "double") return {'d', false};
  if (text == "ascii") return {'s', false};
  if (text == "text") return {'S', false};
  if (text == "path") return {'S', true};
  return {'l', false};
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

XMLEffectSpecs::XMLEffectSpecs(std::u16string_view style_directory) : style_directory_(style_directory) {
  const auto add = [this](std::initializer_list<const char16_t*> names, std::shared_ptr<MPEffectParam> effect) {
    // Names in one call share one object. That works because FindEffect gives out clones and not
    // the object itself.
    for (const char16_t* name : names) registry_[name] = effect;
  };
  auto vog = std::make_shared<MPEffectParam>(CLSID_VogEffect, MPEffectParam::kEffect);
  vog->SetWideText("VogPath", style_directory_);
  vog->SetLong("UseDXTDuration", 1);
  add({u"Vog"}, vog);
  // The same class a second time, as a transition, with a parameter object of its own so that the
  // two entries stay independent.
  auto vog_trans = std::make_shared<MPEffectParam>(CLSID_VogEffect, MPEffectParam::kTransition);
  vog_trans->SetWideText("VogPath", style_directory_);
  vog_trans->SetLong("UseDXTDuration", 1);
  add({u"VogTrans"}, vog_trans);
  auto text = std::make_shared<MPEffectParam>(CLSID_TextEffect, MPEffectParam::kEffect);
  text->SetLong("AutoResize", 0);
  add({u"Text"}, text);
  add({u"Cartoon"}, std::make_shared<MPEffectParam>(CLSID_CartoonEffect, MPEffectParam::kEffect));
  add({u"Neon"}, std::make_shared<MPEffectParam>(CLSID_NeonEffect, MPEffectParam::kEffect));
  add({u"FilmNoir"}, std::make_shared<MPEffectParam>(CLSID_FilmNoirEffect, MPEffectParam::kEffect));
  add({u"PencilDrawing"}, std::make_shared<MPEffectParam>(CLSID_PencilDrawingEffect, MPEffectParam::kEffect));
  add({u"WaterColor", u"WaterColour"}, std::make_shared<MPEffectParam>(CLSID_WaterColorEffect, MPEffectParam::kEffect));
  // Only where the effect is installed.
  if (CanCreateObject(CLSID_CharcoalEffect)) {
    auto charcoal = std::make_shared<MPEffectParam>(CLSID_CharcoalEffect, MPEffectParam::kPlainEffect);
    charcoal->SetText("FxType", "edge_detect");
    add({u"Charcoal"}, charcoal);
  }
  std::shared_ptr<MPEffectParam> typed;
  // No row has the number -1, so the first row creates an object.
  LONG typed_number = -1;
  for (const TypedName& t : kTypedEffects) {
    // A new object only when the number changes: "Acid" and "Acid0" are both 11 and share one.
    if (t.number != typed_number) typed = CreateTypedEffect(t.number), typed_number = t.number;
    add({t.name}, typed);
  }

  // Colours go in first, and an effect symbol of the same name would replace one. The null symbol
  // of the "Gray" row keeps "Gray" at 0x808080, while "Grey" becomes 3.
  for (const auto& [name, colour] : kColours) symbols_[name] = colour;
  for (const TypedName& t : kTypedEffects)
    if (t.symbol) symbols_[t.symbol] = t.number;
}

std::shared_ptr<MPEffectParam> XMLEffectSpecs::CreateTypedEffect(LONG n) {
  auto effect = std::make_shared<MPEffectParam>(CLSID_TypedEffect);
  effect->SetLong("EffectType", n);
  return effect;
}

std::shared_ptr<MPEffectParam> XMLEffectSpecs::FindEffect(std::u16string_view name) const {
  const auto found = registry_.find(std::u16string(name));
  if (found == registry_.end()) return nullptr;
  // BuildEffectAt sets a range and parameters on the result; on a clone they do not carry over to
  // the next element of that name.
  return std::shared_ptr<MPEffectParam>(found->second->Clone());
}

std::shared_ptr<MPEffectParam> XMLEffectSpecs::BuildEffect(XmlNode element) const {
  return BuildEffectAt(std::move(element), 0);
}

std::shared_ptr<MPEffectParam> XMLEffectSpecs::BuildStack(XmlNode element, std::shared_ptr<MPEffectParam> base) const {
  return BuildStackAt(std::move(element), std::move(base), 0);
}

std::shared_ptr<MPEffectParam> XMLEffectSpecs::BuildEffectAt(XmlNode element, int depth) const {
  // Each nested stack costs two levels, one here and one in BuildStackAt. Starting from
  // BuildEffect, the children of the 16th stack stand at depth 32 and are still built; a 17th
  // stack gives null.
  if (element.IsNullOrComment() || depth > kMaxDepth) return nullptr;
  const std::u16string name = element.GetName();
  std::shared_ptr<MPEffectParam> effect;
  if (name == u"effect" || name == u"transition") {
    const GUID clsid = StringToGuid(element.SelectNode(u"@clsid").GetTextA().c_str());
    effect = std::make_shared<MPEffectParam>(clsid, name == u"effect" ? MPEffectParam::kEffect
                                                                       : MPEffectParam::kTransition);
  } else if (name == u"stack") {
    // Returns at once, so start, stop and parameters are read from the stack's children and not
    // from the stack element.
    return BuildStackAt(element, nullptr, depth + 1);
  } else if (name == u"blank") {
    // The same answer as for an unknown name. Inside a stack a blank is passed over, but as the
    // first child of a stack without a base it leaves the whole stack null.
    return nullptr;
  } else {
    effect = FindEffect(name);
    if (!effect) return nullptr;
  }
  double start = element.SelectNode(u"@start").GetDouble(0.0);
  const double stop = element.SelectNode(u"@stop").GetDouble(1.0);
  // An effect cannot end before it begins: it begins at its end instead.
  if (start > stop) start = stop;
  // Set even when both attributes are missing, so a clone then runs from 0 to 1 whatever range its
  // prototype had. With start 0.8 and stop 0.5 the range is 0.5 to 0.5.
  effect->SetRange(start, stop);
  ParseParams(element, *effect);
  return effect;
}

std::shared_ptr<MPEffectParam> XMLEffectSpecs::BuildStackAt(XmlNode element, std::shared_ptr<MPEffectParam> base,
                                                            int depth) const {
  // Gives the base back unchanged, so a caller that passed an effect keeps it when there is
  // nothing to stack.
  if (element.IsNullOrComment() || depth > kMaxDepth) return base;
  const int count = element.GetChildCount();
  int first = 0;
  // Without a base the first child becomes it, and the loop starts at the second so that the child
  // is not stacked on itself. With a base given, all children go onto it.
  if (count > 0 && !base) {
    base = BuildEffectAt(element.GetChild(0), depth + 1);
    first = 1;
  }
  if (!base) return base;
  for (int i = first; i < count; ++i) {
    XmlNode child = element.GetChild(i);
    // Handled before BuildEffectAt, which knows no such name. For the same reason a soundfx
    // element cannot be the first child of a stack without a base: the stack would be null.
    if (child.GetName() == u"soundfx") {
      base->SetSoundFX(ParseSoundFX(child));
      continue;
    }
    const std::shared_ptr<MPEffectParam> stacked = BuildEffectAt(child, depth + 1);
    if (stacked) base->AddChild(*stacked);
  }
  return base;
}

// Each child describes one parameter, named by its name attribute or else by its element name. A
// child with entries of its own becomes a keyframe table; one without becomes a single value. The
// type attribute decides how values are read, and without it the type is guessed from the value.
void XMLEffectSpecs::ParseParams(XmlNode element, MPEffectParam& effect) const {
  const int count = element.GetChildCount();
  for (int i = 0; i < count; ++i) {
    XmlNode child = element.GetChild(i);
    const std::string name = child.SelectNode(u"@name").GetTextA(child.GetName());
    XmlNode value_node = child.SelectNode(u"@value");
    const XmlNode type_node = child.SelectNode(u"@type");
    // Kept apart from the type because an untyped single value is also looked up among the
    // symbols, whatever type was guessed.
    const bool guessed = !type_node.IsValid();
    const ValueType type = TypeOf(guessed ? GuessValueType(value_node.IsValid() ? value_node.GetTextA()
                                                                                 : child.GetTextA())
                                          : type_node.GetTextA());

    const std::string map_text = child.SelectNode(u"@map").GetTextA();
    if (!map_text.empty()) {
      // Made anew for each child, so it holds at most this parameter's entry; a map text other
      // than the three known ones passes on an empty map.
      std::map<std::string, ValueMap> maps;
      const std::int32_t kind = map_text == "x"    ? ValueMap::kWidth
                                : map_text == "y"  ? ValueMap::kHeight
                                : map_text == "xy" ? ValueMap::kSize
                                                   : ValueMap::kNone;
      if (kind != ValueMap::kNone) maps[name].Init(kind, 0.0, 1.0, 0.0, 1.0);
      effect.SetValueMaps(maps);
    }

    // A value of the parameter's type; an absent node gives the type's default.
    const auto add_key = [&](ParamTable& table, float time, BYTE interpolate, const XmlNode& v) {
      switch (type.letter) {
        case 'l':
          table.AddRow(time, interpolate, {v.GetLong(0)});
          break;
        case 'f':
          table.AddRow(time, interpolate, {NarrowToFloat(v.GetFloat(0.0f))});
          break;
        case 'd':
          table.AddRow(time, interpolate, {v.GetDouble(0.0)});
          break;
        case 's':
          table.AddRow(time, interpolate, {v.GetTextA()});
          break;
        default:
          // No separator is put between directory and text, so one of the two must bring it.
          table.AddRow(time, interpolate, {type.path ? style_directory_ + v.GetText() : v.GetText()});
          break;
      }
    };

    const int keys = child.GetChildCount();
    if (keys > 0) {
      ParamTable table(name.c_str(), type.letter, nullptr);
      if (child.SelectNode(u"@timeunit").GetTextA("normalized") == "secs") table.times_in_seconds = 1;
      // The value attribute becomes a row at time 0 ahead of the keys. Without the attribute that
      // row holds 0 or an empty text, and for a path the directory alone.
      add_key(table, 0.0f, 0, value_node);
      // For text types a key that is not "at" is dropped, not turned into a jump.
      const bool numeric = type.letter == 'd' || type.letter == 'f' || type.letter == 'l';
      for (int k = 0; k < keys; ++k) {
        XmlNode key = child.GetChild(k);
        // A key without a time lands at 0.
        const float time = NarrowToFloat(key.SelectNode(u"@time").GetFloat(0.0f));
        const XmlNode v = key.SelectNode(u"@value");
        // "at" jumps; any other key interpolates, which only numbers can.
        if (key.GetName() == u"at") {
          add_key(table, time, 0, v);
        } else if (numeric) {
          add_key(table, time, 1, v);
        }
      }
      effect.AddKeyframes(table);
      // A parameter with keys is finished here; its values are not looked up among the symbols.
      continue;
    }

    // Without a value attribute the element's own text is the value. The node is then a present
    // one, so the reads below parse its text instead of giving their defaults.
    if (!value_node.IsValid()) value_node = child;
    const std::string text = value_node.GetTextA();
    if (guessed || type.letter == 'l') {
      // The lookup comes before the type is used: an untyped "Red" is guessed as text but set as
      // the long 0xFF0000. With the type "text" the word stays a word. A long that is no symbol
      // goes on to be read as a number.
      const auto symbol = symbols_.find(text);
      if (symbol != symbols_.end()) {
        effect.SetLong(name, symbol->second);
        continue;
      }
    }
    switch (type.letter) {
      case 'S':
        effect.SetWideText(name, type.path ? style_directory_ + value_node.GetText() : value_node.GetText());
        break;
      case 'd':
        effect.SetDouble(name, value_node.GetDouble(0.0));
        break;
      case 'f':
        effect.SetFloat(name, NarrowToFloat(value_node.GetFloat(0.0f)));
        break;
      case 'l':
        // A guessed "#FF8000" arrives here as a long and gives 16744448.
        effect.SetLong(name, value_node.GetLong(0));
        break;
      default:
        effect.SetText(name, text);
        break;
    }
  }
}

std::shared_ptr<SoundFX> XMLEffectSpecs::ParseSoundFX(XmlNode element) const {
  if (element.IsNullOrComment()) return nullptr;
  const double timescale = element.SelectNode(u"@timescale").GetDouble(1.0);
  // A missing unit means seconds; one that is neither seconds nor SMPTE gives no sound effect at
  // all.
  const std::string unit = element.SelectNode(u"@unit").GetTextA("secs");
  double (*convert)(double);
  if (unit == "secs") {
    // Without a capture the lambda converts to a plain function pointer, the type SmpteToSeconds
    // has as well.
    convert = [](double x) { return x; };
  } else if (unit == "SMPTE" || unit == "smpte") {
    convert = SmpteToSeconds;
  } else {
    return nullptr;
  }
  // Item times are fractions of the timescale: one that is not above 0 has no items, nor has
  // one beyond the times a style's files may give (a millisecond to kLongestFileSeconds),
  // whose fractions would lay sounds at no time a timeline can hold.
  const double scale = convert(timescale);
  // Written as !(scale > 0.0) to catch not a number too, which would pass the other two
  // comparisons.
  if (!(scale > 0.0) || scale < kShortestTimescale || scale > kLongestFileSeconds) return nullptr;
  auto sound_fx = std::make_shared<SoundFX>(style_directory_, NarrowToFloat(scale));
  // An item's time is a float before it is converted: SMPTE frames count from the float's
  // digits, so "1.15" is 1.4999999 s and not 1.5. A time beyond kLongestFileSeconds either way
  // reads as missing.
  const auto read = [&](const XmlNode& item, const char16_t* attribute, float default_value) {
    const auto time = [&](float raw) { return NarrowToFloat(convert(raw)); };
    const float value = time(NarrowToFloat(item.SelectNode(attribute).GetFloat(default_value)));
    // Not a number also fails this test and takes the default. The default goes through the same
    // conversion, so it must be given in the file's unit.
    return std::fabs(value) <= kLongestFileSeconds ? value : time(default_value);
  };
  // The timescale before conversion, because read converts its default. With SMPTE and 2.15 a
  // missing stop becomes about 2.5 s, the scale itself; passing 2.5 would convert twice and give
  // about 3.67 s.
  const float whole = NarrowToFloat(timescale);
  const int count = element.GetChildCount();
  for (int i = 0; i < count; ++i) {
    const XmlNode node = element.GetChild(i);
    SoundFXItem item;
    item.file = node.SelectNode(u"@file").GetText();
    item.start = read(node, u"@start", 0.0f);
    item.fadeIn = read(node, u"@fadein", 0.0f);
    item.fadeOut = read(node, u"@fadeout", 0.0f);
    item.stop = read(node, u"@stop", whole);
    item.mediaStart = read(node, u"@mstart", 0.0f);
    item.mediaStop = read(node, u"@mstop", whole);
    item.pitch = NarrowToFloat(node.SelectNode(u"@pitch").GetFloat(0.0f));
    // A missing volumedb is 0 dB and gives a gain of 1. The outer narrowing holds a very large
    // gain at the float maximum instead of infinity.
    item.gain = NarrowToFloat(DecibelToGain(NarrowToFloat(node.SelectNode(u"@volumedb").GetFloat(0.0f))));
    sound_fx->AddItems(1, &item);
  }
  return sound_fx;
}

// Counts the kinds of characters and decides from the totals: "12" and "#FF" are long, "1.5" is
// double, "1.2.3" and "1 2" are text. Any other character gives text at once, a minus sign or an
// exponent's letter included, so such numbers need a type attribute. The answers are names that
// TypeOf understands.
const char* XMLEffectSpecs::GuessValueType(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  const std::string_view rest = text.substr(i);
  if (rest.empty()) return "text";
  const bool hex = rest.front() == '#';
  int digits = 0, points = 0, hashes = 0, spaces = 0;
  bool hash_first = false;
  for (std::size_t k = 0; k < rest.size(); ++k) {
    const char c = rest[k];
    // Letters a to f count as digits only after a leading "#"; "FF" alone is text.
    if (hex ? (k > 0 && IsHexDigit(c)) : IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else if (c == '#') {
      if (k == 0) hash_first = true;
      ++hashes;
    } else if (IsSpace(c)) {
      // A run of white space counts once, and not at all at the very end.
      std::size_t end = k;
      while (end < rest.size() && IsSpace(rest[end])) ++end;
      // "12 " has no counted space and stays a long, while "1 2" has one and is text.
      if (end < rest.size()) ++spaces;
      // The loop's own step then lands on end, the first character after the run.
      k = end - 1;
    } else {
      return "text";
    }
  }
  // Catches texts such as "." and "#", which pass the loop without a digit.
  if (digits == 0 || spaces > 0) return "text";
  // A point excludes "#", so "#1.5" is text.
  if (points == 1) return hashes == 0 ? "double" : "text";
  if (points == 0) return hashes == 0 || (hashes == 1 && hash_first) ? "long" : "text";
  return "text";
}
