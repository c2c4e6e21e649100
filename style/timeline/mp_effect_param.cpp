/*
 * Writes a configurable effect or transition to a timeline node and stacks its child effects on
 * top. Apply sets the class, narrows the node's time span by the start and stop fractions, writes
 * single values and tables, commits, and only then inserts the children and applies them
 * recursively. Numbers pass through value maps scaled to the output frame, and an active map turns
 * them into whole numbers. AddSoundEffects walks the same tree of children separately to add
 * sounds to clips.
 */
#include "style/timeline/mp_effect_param.h"

#include <cmath>
#include <limits>

#include "platform/com/guid.h"
#include "style/timeline/class_id_text.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/keyframes.h"
#include "style/timeline/sound_fx.h"
#include "style/timeline/string_util.h"
#include "style/timeline/units.h"

namespace destl {

FileEffectParam* FileEffectParam::Clone() const { return new FileEffectParam(*this); }

void FileEffectParam::WritePictureFile(std::u16string_view name, ParamProperties& properties) const {
  if (!picture_file_.empty()) properties.BeginText(name, picture_file_.c_str());
}

}  // namespace destl

namespace {

using winplat::ComPtr;

constexpr double kUnitsPerSecond = 10000000.0;

std::u16string Wide(const std::string& text) { return StringUtil().ToWide(text); }

// Truncated toward zero into the 32-bit range; not a number gives 0.
LONG TruncToLong(double value) {
  if (std::isnan(value)) return 0;
  // Casting a double outside the LONG range is undefined in C++, so both ends are clamped first:
  // 3e9 gives 2147483647, while -2.7 is in range and gives -2.
  if (value >= 2147483647.0) return std::numeric_limits<LONG>::max();
  if (value <= -2147483648.0) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(value);
}

// The same object behind two interfaces.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  ComPtr<IUnknown> ua, ub;
  // COM promises one IUnknown pointer per object, whereas its other interface pointers may differ,
  // so identity can be compared only there.
  a->QueryInterface(IID_IUnknown, ua.PutVoid());
  b->QueryInterface(IID_IUnknown, ub.PutVoid());
  return ua && ua.Get() == ub.Get();
}

}  // namespace

MPEffectParam::MPEffectParam(REFCLSID clsid) { Init(clsid, 0, 0, 0); }

MPEffectParam::MPEffectParam(REFCLSID clsid, LONG kind) {
  // A plain kind turns off both Progress and Duration. Any kind other than the three named here
  // makes an effect with both.
  const bool plain = kind == kPlainEffect || kind == kPlainTransition;
  const LONG transition = kind == kTransition || kind == kPlainTransition ? 1 : 0;
  Init(clsid, transition, plain ? 0 : 1, plain ? 0 : 1);
}

MPEffectParam::MPEffectParam(REFCLSID clsid, LONG transition, BYTE progress, BYTE duration) {
  Init(clsid, transition, progress, duration);
}

MPEffectParam::~MPEffectParam() = default;

// Every constructor ends here. ClsidToString returns a buffer that its next call overwrites, so
// the text is copied into name_ at once. Fractions 0 and 1 cover the node's whole span.
void MPEffectParam::Init(REFCLSID clsid, LONG transition, BYTE progress, BYTE duration) {
  class_ = clsid;
  name_ = ClsidToString(clsid);
  clsid_ = Wide(name_);
  is_transition_ = transition;
  progress_ = progress;
  duration_ = duration;
  start_fraction_ = 0.0;
  stop_fraction_ = 1.0;
}

MPEffectParam* MPEffectParam::Clone() const { return new MPEffectParam(*this); }

void MPEffectParam::SetText(const std::string& name, std::string_view text) { texts_[name] = StringUtil().ToWide(text); }

void MPEffectParam::SetValueMaps(const std::map<std::string, ValueMap>& maps) {
  // An entry already present is kept by emplace, so the first map given for a name wins.
  for (const auto& [name, map] : maps) value_maps_.emplace(name, map);
}

// Scales a copy, so the stored map can serve again with another frame size. A name without a map
// gets a default one.
ValueMap MPEffectParam::ScaledMap(const std::string& name, const FrameSize& frame) const {
  const auto found = value_maps_.find(name);
  ValueMap map = found != value_maps_.end() ? found->second : ValueMap();
  map.ScaleOutput(frame.width, frame.height, frame.size);
  return map;
}

HRESULT MPEffectParam::Apply(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                             const BuildOptions& options) {
  if (!node) return S_OK;
  {
    BSTR clsid = winplat::BstrFromText(clsid_);
    node->SetSubObjectGUIDB(clsid);
    SysFreeString(clsid);
  }
  destl::ParamProperties properties(node);
  // The module and effect a node runs come ahead of everything else it is told.
  for (const char* first : {"Module", "Effect"}) {
    const auto found = texts_.find(first);
    if (found != texts_.end()) properties.BeginText(Wide(first), found->second.c_str());
  }
  if (class_ == CLSID_PictureEffect) {
    // A PictureFile text of its own takes precedence and is written with the other texts below;
    // writing the stored path here too would begin the property twice.
    if (!texts_.contains("PictureFile")) WritePictureFile(u"PictureFile", properties);
    properties.BeginLong(u"Quality", options.preview ? 0 : 1);
    properties.BeginFloat(u"AspectRatio", options.aspectCode == 1 ? 16.0f / 9.0f : 4.0f / 3.0f);
  }

  REFTIME t0 = 0.0, t1 = 0.0;
  node->GetStartStop2(&t0, &t1);
  // With t0 = 10, t1 = 14 and fractions 0.25 and 0.75, s is 11, e is 13 and d is 2 seconds. t0 and
  // t1 stay as read because the children need the full span.
  const double s = t0 + (t1 - t0) * start_fraction_;
  const double e = t0 + (t1 - t0) * stop_fraction_;
  node->SetStartStop2(s, e);
  const double d = e - s;
  const REFERENCE_TIME d_units = TruncToRefTime(d * kUnitsPerSecond);

  FrameSize frame;
  if (FAILED(GetGroupFrameSize(timeline, &frame.width, &frame.height))) frame = FrameSize();
  // The geometric mean of the sides, about 587.9 for 720 by 480. The product is taken in 64 bits
  // so that large frames do not overflow a LONG.
  frame.size = std::sqrt(static_cast<double>(static_cast<long long>(frame.width) * frame.height));

  if (duration_) properties.BeginDouble(u"Duration", d);
  if (progress_) {
    // The editing services move it from 0 to 1 over the effect.
    properties.BeginDouble(u"Progress", 0.0);
    properties.AddDoubleKey(d_units, 1.0, 1);
  }
  for (const auto& [name, value] : longs_) properties.BeginLong(Wide(name), value);
  // Values through their maps: whole numbers when the map makes them, else of their own type.
  for (const auto& [name, value] : floats_) {
    const ValueMap map = ScaledMap(name, frame);
    if (map.IsActive()) {
      properties.BeginLong(Wide(name), TruncToLong(map.Map(value)));
    } else {
      properties.BeginFloat(Wide(name), NarrowToFloat(map.Map(value)));
    }
  }
  for (const auto& [name, value] : doubles_) {
    const ValueMap map = ScaledMap(name, frame);
    if (map.IsActive()) {
      properties.BeginLong(Wide(name), TruncToLong(map.Map(value)));
    } else {
      properties.BeginDouble(Wide(name), map.Map(value));
    }
  }
  for (const auto& [name, value] : texts_)
    if (name != "Module" && name != "Effect") properties.BeginText(Wide(name), value.c_str());
  // Row times are seconds or fractions of the effect. In a 2-second effect, a row at 0.5 lands at
  // 5000000 units as seconds and at 10000000 as a fraction.
  for (const ParamTable& table : tables_)
    WriteTable(table, table.times_in_seconds ? kUnitsPerSecond : static_cast<double>(d_units), frame, properties);
  properties.Commit();

  if (!parent || children_.empty()) return S_OK;
  // The stacked effects of a transition go on the composition that holds its track, so that
  // they work on what the transition shows.
  ComPtr<IAMTimelineObj> insertion(parent);
  ComPtr<IAMTimelineObj> group;
  ComPtr<IAMTimelineComp> group_comp;
  // If a step of this search fails, the children go on the parent itself, as those of an effect
  // do.
  if (is_transition_ && timeline && SUCCEEDED(timeline->GetGroup(group.Put(), 0)) && group &&
      SUCCEEDED(group.As(&group_comp))) {
    ComPtr<IAMTimelineComp> holder = FindInComposition(group_comp.Get(), parent);
    ComPtr<IAMTimelineObj> holder_obj;
    if (holder && SUCCEEDED(holder.As(&holder_obj))) insertion = holder_obj;
  }
  for (MPEffectParam& child : children_) {
    CLSID clsid{};
    CLSIDFromString(child.clsid_.c_str(), &clsid);
    ComPtr<IAMTimelineObj> child_node;
    // Children get the span from before the narrowing and apply their own fractions to it. Under a
    // node from 10 to 14, a child with fractions 0.5 and 1 runs from 12 to 14, whatever its
    // parent's fractions are.
    InsertEffectNode(timeline, insertion.Get(), t0, t1, clsid, child_node.Put());
    if (child_node) child.Apply(timeline, insertion.Get(), child_node.Get(), options);
  }
  return S_OK;
}

void MPEffectParam::WriteTable(const ParamTable& table, double scale, const FrameSize& frame,
                               destl::ParamProperties& properties) const {
  // A table without rows writes nothing.
  if (table.rows.empty()) return;
  // Rows keep a separate list per type, and these counters give a column's place in its list: with
  // types "lfl", the third column reads longs[1]. Row 0 supplies the static value and its time is
  // not used; later rows become keys.
  std::size_t longs = 0, floats = 0, doubles = 0, texts = 0;
  for (std::size_t column = 0; column < table.types.size() && column < table.names.size(); ++column) {
    const std::u16string name = Wide(table.names[column]);
    const char letter = table.types[column];
    const auto time_of = [scale](const ParamRow& row) { return TruncToRefTime(scale * row.time); };
    switch (letter) {
      case 'l': {
        const std::size_t k = longs++;
        const auto value = [k](const ParamRow& row) { return k < row.longs.size() ? row.longs[k] : 0; };
        properties.BeginLong(name, value(table.rows[0]));
        for (std::size_t r = 1; r < table.rows.size(); ++r)
          properties.AddLongKey(time_of(table.rows[r]), value(table.rows[r]), table.rows[r].interpolate);
        break;
      }
      case 'f':
      case 'd': {
        const std::size_t k = letter == 'f' ? floats++ : doubles++;
        const auto value = [k, letter](const ParamRow& row) -> double {
          if (letter == 'f') return k < row.floats.size() ? row.floats[k] : 0.0;
          return k < row.doubles.size() ? row.doubles[k] : 0.0;
        };
        // One map serves the whole column, so the static value and the keys after it share one
        // type.
        const ValueMap map = ScaledMap(table.names[column], frame);
        const double first = map.Map(value(table.rows[0]));
        if (map.IsActive()) {
          properties.BeginLong(name, TruncToLong(first));
        } else if (letter == 'f') {
          properties.BeginFloat(name, NarrowToFloat(first));
        } else {
          properties.BeginDouble(name, first);
        }
        for (std::size_t r = 1; r < table.rows.size(); ++r) {
          const ParamRow& row = table.rows[r];
          const double mapped = map.Map(value(row));
          if (map.IsActive()) {
            properties.AddLongKey(time_of(row), TruncToLong(mapped), row.interpolate);
          } else if (letter == 'f') {
            properties.AddFloatKey(time_of(row), NarrowToFloat(mapped), row.interpolate);
          } else {
            properties.AddDoubleKey(time_of(row), mapped, row.interpolate);
          }
        }
        break;
      }
      case 's':
      case 'S': {
        const std::size_t k = texts++;
        const auto value = [k](const ParamRow& row) { return k < row.texts.size() ? row.texts[k].c_str() : u""; };
        properties.BeginText(name, value(table.rows[0]));
        // Texts cannot be interpolated: every further one is a jump.
        for (std::size_t r = 1; r < table.rows.size(); ++r)
          properties.AddTextKey(time_of(table.rows[r]), value(table.rows[r]), 0);
        break;
      }
      default:
        break;
    }
  }
}

void MPEffectParam::AddSoundEffects(std::vector<destl::SrcClip>& clips, float span_start, float span_stop,
                                    float limit) const {
  if (sound_fx_) {
    const float span = span_stop - span_start;
    // A span of 4 to 8 with fractions 0.5 and 1 gives the sound 6 to 8.
    sound_fx_->AddToTrackClips(clips, span_start + span * NarrowToFloat(start_fraction_),
                               span_start + span * NarrowToFloat(stop_fraction_), limit);
  }
  // Children receive the whole span, as in Apply, even when this node has no sound.
  for (const MPEffectParam& child : children_) child.AddSoundEffects(clips, span_start, span_stop, limit);
}

// Searches depth first for the composition that directly holds the object as a video track: comp's
// own tracks first, then each nested composition. The result is empty when nothing matches or an
// argument is null.
ComPtr<IAMTimelineComp> MPEffectParam::FindInComposition(IAMTimelineComp* comp, IAMTimelineObj* object) {
  if (!comp || !object) return ComPtr<IAMTimelineComp>();
  ComPtr<IAMTimelineObj> layer;
  for (;;) {
    ComPtr<IAMTimelineObj> next;
    if (comp->GetNextVTrack(layer.Get(), next.Put()) != S_OK || !next) break;
    if (SameObject(next.Get(), object)) return ComPtr<IAMTimelineComp>(comp);
    layer = next;
  }
  LONG count = 0, with_comps = 0;
  if (FAILED(comp->GetCountOfType(&count, &with_comps, TIMELINE_MAJOR_TYPE_COMPOSITE))) return ComPtr<IAMTimelineComp>();
  for (LONG i = 0; i < with_comps; ++i) {
    ComPtr<IAMTimelineObj> nested;
    ComPtr<IAMTimelineComp> nested_comp;
    // Should the listing return comp itself, the SameObject test skips it; otherwise the search
    // would recurse into the same composition without end.
    if (FAILED(comp->GetRecursiveLayerOfType(nested.Put(), i, TIMELINE_MAJOR_TYPE_COMPOSITE)) || !nested ||
        FAILED(nested.As(&nested_comp)) || SameObject(nested_comp.Get(), comp))
      continue;
    ComPtr<IAMTimelineComp> found = FindInComposition(nested_comp.Get(), object);
    if (found) return found;
  }
  return ComPtr<IAMTimelineComp>();
}

// Clears *node first and fills it only for a parent that takes effects, so Apply can tell from a
// null node that the child must be skipped. The caller owns the returned reference.
void InsertEffectNode(IAMTimeline* timeline, IAMTimelineObj* parent, double start, double stop, REFCLSID clsid,
                      IAMTimelineObj** node) {
  if (node) *node = nullptr;
  if (!timeline) return;
  ComPtr<IAMTimelineObj> effect;
  if (FAILED(timeline->CreateEmptyNode(effect.Put(), TIMELINE_MAJOR_TYPE_EFFECT)) || !effect) return;
  effect->SetSubObjectGUID(clsid);
  effect->SetStartStop2(start, stop);
  ComPtr<IAMTimelineEffectable> effectable;
  // A parent that takes no effects takes no stacked effects either.
  if (!parent || FAILED(parent->QueryInterface(IID_IAMTimelineEffectable, effectable.PutVoid())) || !effectable)
    return;
  // Priority -1 places the effect after those already on the parent, so children stack in list
  // order.
  effectable->EffectInsBefore(effect.Get(), -1);
  if (node) *node = effect.Detach();
}
