#include "tools/orv-style/timeline_sequence.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string_view>

#include <pugixml.hpp>

#include "platform/com/com_ptr.h"
#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_format.h"
#include "platform/des/xtl_read.h"
#include "platform/des/xtl_write.h"

namespace {

namespace des = winplat::des;

bool IsLayer(std::string_view name) { return name == "composition" || name == "track"; }
// Nodes whose times are on the timeline (those of an effect inside a clip count from the clip).
bool IsTimed(std::string_view name) { return name == "clip" || name == "effect" || name == "transition"; }

// The latest stop of the clips below node, in reference time; false for a time that does not
// read.
bool LatestClipStop(const pugi::xml_node& node, std::int64_t* latest) {
  for (const pugi::xml_node& child : node.children()) {
    const std::string_view name = child.name();
    if (IsLayer(name)) {
      if (!LatestClipStop(child, latest)) return false;
    } else if (name == "clip") {
      std::int64_t stop = 0;
      if (!des::ParseXtlTime(child.attribute("stop").value(), &stop)) return false;
      *latest = std::max(*latest, stop);
    }
  }
  return true;
}

// Moves the timed nodes below node later by offset (not negative); false for a time that does
// not read or that would move past the latest time there is.
bool Shift(pugi::xml_node node, std::int64_t offset) {
  for (pugi::xml_node child : node.children()) {
    const std::string_view name = child.name();
    if (IsLayer(name)) {
      if (!Shift(child, offset)) return false;
    } else if (IsTimed(name)) {
      for (const char* which : {"start", "stop"}) {
        pugi::xml_attribute time = child.attribute(which);
        std::int64_t value = 0;
        if (!des::ParseXtlTime(time.value(), &value) || value > std::numeric_limits<std::int64_t>::max() - offset)
          return false;
        time.set_value(des::XtlTime(value + offset).c_str());
      }
    }
  }
  return true;
}

struct ReadPart {
  pugi::xml_document doc;
  pugi::xml_node timeline;
  bool leads = false;
};

// How long a part lasts: until its pictures end, or, without pictures, until its sound ends.
// Only clips count: an effect that runs on past the last clip shows nothing there. False for
// a time that does not read.
bool PartLength(const ReadPart& part, std::int64_t* length) {
  for (const bool pictures_only : {true, false}) {
    for (const pugi::xml_node& group : part.timeline.children("group"))
      if (!pictures_only || std::string_view(group.attribute("type").value()) == "video")
        if (!LatestClipStop(group, length)) return false;
    if (*length > 0) break;
  }
  return true;
}

pugi::xml_node GroupOfType(const ReadPart& part, std::string_view type) {
  for (const pugi::xml_node& group : part.timeline.children("group"))
    if (type == group.attribute("type").value()) return group;
  return {};
}

}  // namespace

bool SequenceTimelines(const std::vector<SequencePart>& parts, std::string* out, std::string* problem) {
  std::vector<ReadPart> read(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Each part as the timeline library reads it, so that only sound XTL is combined.
    winplat::ComPtr<IAMTimeline> check;
    if (!des::ReadXtl(parts[i].xtl, &check, problem)) {
      *problem = "part " + std::to_string(i + 1) + ": " + *problem;
      return false;
    }
    read[i].doc.load_buffer(parts[i].xtl.data(), parts[i].xtl.size());
    read[i].timeline = read[i].doc.child("timeline");
    read[i].leads = parts[i].leads;
  }

  // The kinds of group in the order the leading parts, then the others, give them.
  std::vector<std::string> types;
  for (const bool leading : {true, false})
    for (const ReadPart& part : read)
      if (part.leads == leading)
        for (const pugi::xml_node& group : part.timeline.children("group"))
          if (std::find(types.begin(), types.end(), group.attribute("type").value()) == types.end())
            types.emplace_back(group.attribute("type").value());

  pugi::xml_document doc;
  pugi::xml_node timeline = doc.append_child("timeline");
  for (const ReadPart& part : read)
    if (part.leads) {
      for (const pugi::xml_attribute& a : part.timeline.attributes()) timeline.append_copy(a);
      break;
    }
  if (!timeline.first_attribute() && !read.empty())
    for (const pugi::xml_attribute& a : read.front().timeline.attributes()) timeline.append_copy(a);

  // Where each part starts.
  std::vector<std::int64_t> starts(read.size(), 0);
  for (std::size_t i = 1; i < read.size(); ++i) {
    std::int64_t length = 0;
    if (!PartLength(read[i - 1], &length)) {
      *problem = "part " + std::to_string(i) + ": a time does not read";
      return false;
    }
    if (length > std::numeric_limits<std::int64_t>::max() - starts[i - 1]) {
      *problem = "part " + std::to_string(i + 1) + " would start past the latest time a timeline can hold";
      return false;
    }
    starts[i] = starts[i - 1] + length;
  }

  for (std::size_t g = 0; g < types.size(); ++g) {
    pugi::xml_node settings;
    for (const bool leading : {true, false})
      for (const ReadPart& part : read)
        if (!settings && part.leads == leading) settings = GroupOfType(part, types[g]);
    pugi::xml_node group = timeline.append_child("group");
    for (const pugi::xml_attribute& a : settings.attributes()) group.append_copy(a);
    group.attribute("priority").set_value(std::to_string(g).c_str());
    for (const pugi::xml_node& child : settings.children())
      if (std::string_view(child.name()) == "param" || std::string_view(child.name()) == "mediatype")
        group.append_copy(child);
    int priority = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
      const pugi::xml_node from = GroupOfType(read[i], types[g]);
      if (!from) continue;
      pugi::xml_node composition = group.append_child("composition");
      composition.append_attribute("priority") = priority++;
      for (const pugi::xml_node& child : from.children()) {
        const std::string_view name = child.name();
        if (IsLayer(name) || IsTimed(name)) composition.append_copy(child);
      }
      if (!Shift(composition, starts[i])) {
        *problem = "part " + std::to_string(i + 1) + ": a time does not read, or lies past the latest time a timeline can hold";
        return false;
      }
    }
  }

  // Read back and written again, so that the text takes the writer's own form.
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  winplat::ComPtr<IAMTimeline> combined;
  if (!des::ReadXtl(text.str(), &combined, problem)) return false;
  const std::vector<des::Problem> problems = des::ValidateTimeline(combined.Get());
  if (!problems.empty()) {
    *problem = problems.front().where + ": " + problems.front().what;
    return false;
  }
  return des::WriteXtl(combined.Get(), out, problem);
}
