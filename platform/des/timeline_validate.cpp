#include "platform/des/timeline_validate.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/des/property_setter_object.h"
#include "platform/des/property_values.h"
#include "platform/des/timeline_node.h"
#include "platform/des/timeline_object.h"
#include "platform/des/xtl_format.h"

namespace winplat::des {

namespace {

// A node by its position from its group: "group 0 / track 1 / clip 2".
std::string Where(const std::string& parent, const Node& node, size_t index) {
  return (parent.empty() ? "" : parent + " / ") + XtlElementName(node.kind) + ' ' + std::to_string(index);
}

class Validator {
 public:
  std::vector<Problem> problems;

  void Groups(const std::vector<ComPtr<Node>>& groups) {
    UniquePriorities("", groups, "groups");
    for (size_t i = 0; i < groups.size(); ++i) Visit(*groups[i].Get(), Where("", *groups[i].Get(), i));
  }

 private:
  void Report(const std::string& where, std::string what) { problems.push_back({where, std::move(what)}); }

  void UniquePriorities(const std::string& where, const std::vector<ComPtr<Node>>& list, const char* what) {
    std::set<LONG> seen;
    for (const auto& node : list) {
      if (!seen.insert(node->priority).second)
        Report(where, std::string(what) + " share priority " + std::to_string(node->priority));
    }
  }

  // The nodes of a time-ordered list, in their order, must not overlap.
  void Apart(const std::string& where, const std::vector<ComPtr<Node>>& list, const char* what) {
    for (size_t i = 1; i < list.size(); ++i) {
      if (list[i]->start < list[i - 1]->stop)
        Report(where, std::string(what) + ' ' + std::to_string(i - 1) + " and " + std::to_string(i) + " overlap");
    }
  }

  void Properties(const std::string& where, const Node& node) {
    std::vector<Property> properties;
    if (FAILED(PropertiesOf(node.setter.Get(), &properties))) {
      Report(where, "its property setter gives no properties");
      return;
    }
    for (const Property& p : properties) {
      REFERENCE_TIME last = 0;
      for (const PropertyValue& v : p.values) {
        if (v.rt < last) {
          std::string name;
          Utf8Of(p.name, &name);
          Report(where, "property \"" + name + "\" has values out of time order or before 0");
          break;
        }
        last = v.rt;
      }
    }
  }

  // A transition blends its own layer with whatever lies below it, nothing included; a group
  // is no layer.
  void TransitionInputs(const std::string& where, const Node& node) {
    if (!node.transitions.empty() && node.kind == TIMELINE_MAJOR_TYPE_GROUP)
      Report(where, "holds transitions, but a group is no layer for them to blend");
  }

  void Visit(const Node& node, const std::string& where) {
    if (HasOwnTimes(node.kind)) {
      if (node.start < 0) Report(where, "starts before 0");
      if (node.stop < node.start) Report(where, "stops before it starts");
    }
    if (node.kind == TIMELINE_MAJOR_TYPE_SOURCE) {
      if (node.media_start < 0) Report(where, "its media window starts before 0");
      if (node.media_stop < node.media_start) Report(where, "its media window stops before it starts");
      // The clip's length, which overflows only for a clip longer than any effect can be (or
      // one that stops before it starts, which holds no effect either).
      REFERENCE_TIME length = 0;
      const bool overflows = __builtin_sub_overflow(node.stop, node.start, &length);
      for (size_t i = 0; i < node.effects.size(); ++i) {
        if (overflows ? node.stop < node.start : node.effects[i]->stop > length)
          Report(Where(where, *node.effects[i].Get(), i), "lies outside its clip");
      }
    }
    Properties(where, node);
    UniquePriorities(where, node.layers, "layers");
    UniquePriorities(where, node.effects, "effects");
    Apart(where, node.sources, "clips");
    Apart(where, node.transitions, "transitions");
    TransitionInputs(where, node);
    for (const auto* list : {&node.layers, &node.sources, &node.effects, &node.transitions}) {
      for (size_t i = 0; i < list->size(); ++i) Visit(*(*list)[i].Get(), Where(where, *(*list)[i].Get(), i));
    }
  }
};

class Coverage {
 public:
  std::vector<Problem> problems;

  void Groups(const std::vector<ComPtr<Node>>& groups) {
    // The end of the timeline: the latest stop of any clip.
    REFERENCE_TIME end = 0;
    std::vector<std::vector<Span>> shown(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
      const Node& group = *groups[i].Get();
      frameRate_ = group.media_type.majortype == MEDIATYPE_Video ? group.output_fps : 0.0;
      Visit(group, Where("", group, i), &shown[i], &end);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
      if (groups[i]->media_type.majortype == MEDIATYPE_Video) Holes(Where("", *groups[i].Get(), i), shown[i], end);
    }
  }

 private:
  using Span = std::pair<REFERENCE_TIME, REFERENCE_TIME>;

  void Report(const std::string& where, std::string what) { problems.push_back({where, std::move(what)}); }

  // The spans of the clips at and below node into *shown, the latest stop into *end.
  void Visit(const Node& node, const std::string& where, std::vector<Span>* shown, REFERENCE_TIME* end) {
    if (node.kind == TIMELINE_MAJOR_TYPE_SOURCE && node.stop > node.start) {
      shown->emplace_back(node.start, node.stop);
      *end = std::max(*end, node.stop);
    }
    // A clip shorter than a frame of its group's rate shows for no frame, or stretches a moment
    // of its footage over a whole one.
    if (node.kind == TIMELINE_MAJOR_TYPE_SOURCE && node.stop >= node.start && frameRate_ > 0.0 &&
        (static_cast<double>(node.stop) - static_cast<double>(node.start)) * frameRate_ < kUnitsPerSecond)
      Report(where, "lasts " + XtlTime(node.stop - node.start) + " s, less than a frame at " + XtlNumber(frameRate_) +
                        " frames a second");
    if (node.kind == TIMELINE_MAJOR_TYPE_TRANSITION && node.stop == node.start)
      Report(where, "takes no time (it starts and stops at " + XtlTime(node.start) + " s)");
    for (const auto* list : {&node.layers, &node.sources, &node.transitions}) {
      for (size_t i = 0; i < list->size(); ++i)
        Visit(*(*list)[i].Get(), Where(where, *(*list)[i].Get(), i), shown, end);
    }
  }

  void Holes(const std::string& where, std::vector<Span> shown, REFERENCE_TIME end) {
    std::sort(shown.begin(), shown.end());
    REFERENCE_TIME until = 0;
    for (const Span& span : shown) {
      if (span.first > until)
        Report(where, "shows nothing from " + XtlTime(until) + " s to " + XtlTime(span.first) + " s");
      until = std::max(until, span.second);
    }
    if (end - until > kSoundRunOn)
      Report(where, "shows nothing from " + XtlTime(until) + " s to the end at " + XtlTime(end) + " s");
  }

  static constexpr double kUnitsPerSecond = 10'000'000.0;
  // The frame rate of the video group being visited; 0 in other groups.
  double frameRate_ = 0.0;
};

// What a check of the class finds in a timeline; behind the interface, a problem of its own
// for a timeline of another library.
template <typename Check>
std::vector<Problem> Run(const Timeline& timeline) {
  Check check;
  check.Groups(timeline.groups);
  return check.problems;
}

template <typename Check>
std::vector<Problem> Run(IAMTimeline* timeline) {
  const Timeline* own = TimelineOf(timeline);
  if (!own) return {{"timeline", "is not a timeline of this library"}};
  return Run<Check>(*own);
}

}  // namespace

std::vector<Problem> ValidateTimeline(const Timeline& timeline) { return Run<Validator>(timeline); }
std::vector<Problem> ValidateTimeline(IAMTimeline* timeline) { return Run<Validator>(timeline); }
std::vector<Problem> CoverageProblems(const Timeline& timeline) { return Run<Coverage>(timeline); }
std::vector<Problem> CoverageProblems(IAMTimeline* timeline) { return Run<Coverage>(timeline); }

}  // namespace winplat::des
