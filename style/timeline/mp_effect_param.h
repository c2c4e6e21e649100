// The general effect parameter: any effect or transition of the editing timeline, named by
// its class, with freely named properties of four types, keyframe tables, value maps that
// adapt values to the output frame, effects stacked on it and sound effects that travel with
// it. Its base adds the picture file that the picture effect shows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "style/timeline/effect_param.h"
#include "style/timeline/param_properties.h"
#include "style/timeline/param_table.h"
#include "style/timeline/timeline_model.h"

class SoundFX;

namespace destl {

class FileEffectParam : public EffectParam {
 public:
  FileEffectParam() = default;
  FileEffectParam(const FileEffectParam&) = default;

  FileEffectParam* Clone() const override;
  void SetPictureFile(std::u16string_view path) { picture_file_ = path; }
  const std::u16string& GetPictureFile() const { return picture_file_; }
  // Begins the text property name holding the path, when there is one.
  void WritePictureFile(std::u16string_view name, ParamProperties& properties) const;

 protected:
  std::u16string picture_file_;
};

}  // namespace destl

class MPEffectParam : public destl::FileEffectParam {
 public:
  // Kinds of the constructor with a kind.
  enum Kind : LONG {
    kEffect = 0,             // with "Duration" and "Progress"
    kTransition = 1,         // with "Duration" and "Progress"
    kPlainEffect = 2,        // without them
    kPlainTransition = 3,
  };

  // An effect without "Duration" and "Progress".
  explicit MPEffectParam(REFCLSID clsid);
  MPEffectParam(REFCLSID clsid, LONG kind);
  MPEffectParam(REFCLSID clsid, LONG transition, BYTE progress, BYTE duration);
  // Deep, but copies share the sound effects.
  MPEffectParam(const MPEffectParam&) = default;
  ~MPEffectParam() override;

  MPEffectParam* Clone() const override;
  // Fills the node: class, named properties, keyframe tables; narrows its span to the
  // effect's range; inserts the stacked effects as further nodes. S_OK in every case.
  HRESULT Apply(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                const BuildOptions& options) override;

  // Setting a name again replaces its value.
  void SetInt(const std::string& name, int value) { SetLong(name, value); }
  void SetLong(const std::string& name, LONG value) { longs_[name] = value; }
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  void SetDouble(const std::string& name, double value) { doubles_[name] = value; }
  // Converted from the ANSI code page.
  void SetText(const std::string& name, std::string_view text);
  void SetWideText(const std::string& name, std::u16string_view text) { texts_[name] = std::u16string(text); }
  void AddKeyframes(const ParamTable& table) { tables_.push_back(table); }
  void AddChild(const MPEffectParam& child) { children_.push_back(child); }
  // Adds the maps of names that have none yet.
  void SetValueMaps(const std::map<std::string, ValueMap>& maps);
  void SetSoundFX(std::shared_ptr<SoundFX> sound_fx) { sound_fx_ = std::move(sound_fx); }
  // The part of the node's span (fractions) in which the effect runs.
  void SetRange(double start, double stop) { start_fraction_ = start, stop_fraction_ = stop; }

  // The clips of this effect's sound effects inside its part of the span (seconds), then
  // those of the stacked effects over the whole span.
  void AddSoundEffects(std::vector<destl::SrcClip>& clips, float span_start, float span_stop, float limit) const;

  // The composition, comp itself or one nested in it at any depth, that holds object as one
  // of its own layers; null when none does.
  static winplat::ComPtr<IAMTimelineComp> FindInComposition(IAMTimelineComp* comp, IAMTimelineObj* object);

  REFCLSID Class() const { return class_; }
  const std::map<std::string, LONG>& Longs() const { return longs_; }
  const std::map<std::string, float>& Floats() const { return floats_; }
  const std::map<std::string, double>& Doubles() const { return doubles_; }
  const std::map<std::string, std::u16string>& Texts() const { return texts_; }
  const std::vector<ParamTable>& Tables() const { return tables_; }
  const std::vector<MPEffectParam>& Children() const { return children_; }
  const std::map<std::string, ValueMap>& ValueMaps() const { return value_maps_; }
  const std::shared_ptr<SoundFX>& GetSoundFX() const { return sound_fx_; }
  double StartFraction() const { return start_fraction_; }
  double StopFraction() const { return stop_fraction_; }

 private:
  void Init(REFCLSID clsid, LONG transition, BYTE progress, BYTE duration);
  struct FrameSize {
    LONG width = 0;
    LONG height = 0;
    double size = 0.0;
  };
  // A copy of the name's map (one that passes values unchanged when it has none), scaled to
  // the frame.
  ValueMap ScaledMap(const std::string& name, const FrameSize& frame) const;
  void WriteTable(const ParamTable& table, double scale, const FrameSize& frame,
                  destl::ParamProperties& properties) const;

  std::map<std::string, LONG> longs_;
  std::map<std::string, float> floats_;
  std::map<std::string, double> doubles_;
  std::map<std::string, std::u16string> texts_;
  std::vector<ParamTable> tables_;
  std::vector<MPEffectParam> children_;
  double start_fraction_ = 0.0;
  double stop_fraction_ = 1.0;
  std::map<std::string, ValueMap> value_maps_;
  BYTE progress_ = 0;
  BYTE duration_ = 0;
  std::shared_ptr<SoundFX> sound_fx_;
  CLSID class_{};
};

// A new effect node of class from start to stop (seconds) after every effect of parent;
// *node (when given) receives it with a reference of its own, or null when parent takes no
// effects.
void InsertEffectNode(IAMTimeline* timeline, IAMTimelineObj* parent, double start, double stop, REFCLSID clsid,
                      IAMTimelineObj** node);
