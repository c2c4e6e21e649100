/*
 * Builds a timeline from XTL text, or reports the first problem it meets. ReadXtl parses the text
 * with pugixml, makes an empty Timeline and has XtlReader walk the elements: Root takes the
 * groups, and Element calls itself for the nodes inside them, while Attributes checks and converts
 * what each element carries. A problem travels as an XtlError from any depth up to ReadXtl, which
 * turns its offset into a line number. The partly filled timeline is then released, and the
 * caller's pointer stays as it was.
 */
#include "platform/des/xtl_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <pugixml.hpp>

#include "platform/com/guid.h"
#include "platform/com/task_memory.h"
#include "platform/des/des_server.h"
#include "platform/des/property_setter_object.h"
#include "platform/des/property_values.h"
#include "platform/des/timeline_node.h"
#include "platform/des/timeline_object.h"
#include "platform/des/xtl_format.h"
#include "platform/win/registry_encoding.h"

namespace winplat::des {

namespace {

// Thrown by the helpers and the reader, and caught only in ReadXtl.
struct XtlError {
  std::ptrdiff_t offset;  // into the text; -1 when unknown
  std::string why;
};

// The list says which attributes are allowed; Element decides which of them are required. Reading
// does not depend on their order.
struct ElementKind {
  TIMELINE_MAJOR_TYPE kind;
  std::vector<const char*> attributes;  // in the writer's order
};

const ElementKind kElements[] = {
    {TIMELINE_MAJOR_TYPE_GROUP, {"type", "framerate", "previewmode", "buffering", "priority", "clsid", "userid"}},
    {TIMELINE_MAJOR_TYPE_COMPOSITE, {"priority", "clsid", "userid"}},
    {TIMELINE_MAJOR_TYPE_TRACK, {"priority", "clsid", "userid"}},
    {TIMELINE_MAJOR_TYPE_SOURCE, {"start", "stop", "mstart", "mstop", "src", "clsid", "userid"}},
    {TIMELINE_MAJOR_TYPE_EFFECT, {"start", "stop", "priority", "clsid", "userid"}},
    {TIMELINE_MAJOR_TYPE_TRANSITION,
     {"start", "stop", "clsid", "userid", "swapinputs", "cutsonly", "cutpoint"}},
};

// Null for a name that is no node, "param" and "mediatype" among them, which Element handles by
// itself. Names come from XtlElementName, so reader and writer cannot drift apart.
const ElementKind* ElementOf(std::string_view name) {
  for (const ElementKind& e : kElements) {
    if (name == XtlElementName(e.kind)) return &e;
  }
  return nullptr;
}

std::string Quoted(std::string_view name) { return '<' + std::string(name) + '>'; }

// The attributes of one element: each must be one of the allowed names, and appear once.
class Attributes {
 public:
  // Keeps a reference to the element, which must outlive this object, but copies the names and
  // values.
  Attributes(const pugi::xml_node& element, const std::vector<const char*>& allowed) : element_(element) {
    for (const pugi::xml_attribute& a : element.attributes()) {
      const auto known = std::find_if(allowed.begin(), allowed.end(),
                                      [&](const char* name) { return std::strcmp(name, a.name()) == 0; });
      if (known == allowed.end()) Fail("has no attribute " + std::string(a.name()));
      // emplace keeps the first value and reports the second, which would otherwise be lost
      // without a word.
      if (!values_.emplace(a.name(), a.value()).second) Fail("has the attribute " + std::string(a.name()) + " twice");
    }
  }

  bool Has(const char* name) const { return values_.count(name) != 0; }

  // The view points into values_ and lasts only as long as this object. A missing attribute
  // throws, so optional ones are tested with Has first.
  std::string_view Text(const char* name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) Fail("lacks the attribute " + std::string(name));
    return found->second;
  }

  std::int64_t Time(const char* name) const {
    std::int64_t time = 0;
    if (!ParseXtlTime(Text(name), &time)) Bad(name, "a time");
    return time;
  }

  double Rate(const char* name) const {
    double rate = 0;
    // The number parser also accepts "inf" and "nan", and NaN would pass the comparison with 0.
    if (!ParseXtlNumber(Text(name), &rate) || !std::isfinite(rate) || rate <= 0) Bad(name, "a frame rate above 0");
    return rate;
  }

  template <typename T>
  T Integer(const char* name) const {
    return IntegerOf<T>(name, Text(name));
  }

  BOOL Flag(const char* name) const {
    const std::string_view text = Text(name);
    if (text != "0" && text != "1") Bad(name, "0 or 1");
    return text == "1" ? TRUE : FALSE;
  }

  GUID Guid(const char* name) const {
    GUID guid;
    if (!ParseGuid(Text(name), &guid)) Bad(name, "a class id in braces");
    return guid;
  }

  std::u16string Wide(const char* name) const {
    const std::string_view text = Text(name);
    // Checked before the conversion, so that broken bytes are reported and not turned into some
    // other name.
    if (!reg::IsValidUtf8(text)) Bad(name, "UTF-8 text");
    return reg::Utf16FromUtf8(text);
  }

  RECT Rect(const char* name) const {
    const std::string_view text = Text(name);
    LONG parts[4];
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
      // The first three parts end at a comma, and the last takes all the rest. A fifth number
      // therefore fails as well: "0,0,640,480,1" leaves "480,1", which is no whole number.
      const size_t comma = i < 3 ? text.find(',', from) : text.size();
      if (comma == std::string_view::npos) Bad(name, "four numbers split by commas");
      parts[i] = IntegerOf<LONG>(name, text.substr(from, comma - from));
      from = comma + 1;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw XtlError{element_.offset_debug(), Quoted(element_.name()) + ' ' + why};
  }
  // For an attribute that is present; otherwise Text throws its own message first. A bad start
  // gives: <clip> has start="x", which is not a time.
  [[noreturn]] void Bad(const char* name, const char* wanted) const {
    Fail("has " + std::string(name) + "=\"" + std::string(Text(name)) + "\", which is not " + wanted);
  }

 private:
  template <typename T>
  T IntegerOf(const char* name, std::string_view text) const {
    // Read at 64 bits and then held against the range of T, so a value too large is refused and
    // not cut down: 70000 for a WORD would otherwise become 4464. For a part of a rectangle, the
    // message shows the whole attribute.
    std::int64_t value = 0;
    if (!ParseXtlNumber(text, &value) || value < std::numeric_limits<T>::min() ||
        value > std::numeric_limits<T>::max())
      Bad(name, "a whole number in range");
    return static_cast<T>(value);
  }

  const pugi::xml_node& element_;
  std::map<std::string, std::string, std::less<>> values_;
};

[[noreturn]] void FailAt(const pugi::xml_node& node, const std::string& why) {
  throw XtlError{node.offset_debug(), why};
}

// Elements and comments are the only children; whitespace between them is dropped by the
// parser.
void CheckChildKind(const pugi::xml_node& child) {
  // A CDATA section counts as text here and is refused too.
  if (child.type() != pugi::node_element && child.type() != pugi::node_comment)
    FailAt(child.parent(), Quoted(child.parent().name()) + " holds text, which XTL has no place for");
}

// Copies the data into COM task memory, the allocator by which a media type's format block is
// freed. The caller owns the result.
BYTE* Block(const void* data, size_t size) {
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, data, size);
  return block;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Fills an empty timeline, which must outlive the reader. After a throw the timeline is only
// partly filled and must be dropped.
class XtlReader {
 public:
  explicit XtlReader(Timeline& timeline) : timeline_(timeline) {}

  void Root(const pugi::xml_node& root) {
    if (std::strcmp(root.name(), "timeline") != 0) FailAt(root, "the root element is not <timeline>");
    Attributes attributes(root, {"framerate"});
    // Set directly, without SetDefaultFPS; Rate has applied the same rule.
    timeline_.default_fps = attributes.Rate("framerate");
    for (const pugi::xml_node& child : root.children()) {
      CheckChildKind(child);
      if (child.type() != pugi::node_element) continue;
      if (std::strcmp(child.name(), "group") != 0) FailAt(child, "<timeline> holds " + Quoted(child.name()));
      ComPtr<Node> group = Element(child, *ElementOf("group"), 1);
      // The group keeps the priority from the text, unlike one added through AddGroup, which gets
      // its index.
      timeline_.groups.push_back(group);
    }
    ByPriority(timeline_.groups);
  }

 private:
  static void ByPriority(std::vector<ComPtr<Node>>& list) {
    // Stable, so nodes of equal priority stay in the order of the text. Equal priorities are
    // accepted here and reported by ValidateTimeline.
    std::stable_sort(list.begin(), list.end(),
                     [](const ComPtr<Node>& a, const ComPtr<Node>& b) { return a->priority < b->priority; });
  }
  static void ByStart(std::vector<ComPtr<Node>>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const ComPtr<Node>& a, const ComPtr<Node>& b) { return a->start < b->start; });
  }

  ComPtr<Node> Element(const pugi::xml_node& element, const ElementKind& kind, int depth) {
    // Tested before a node is made or a child is read, which bounds the recursion. Groups are at
    // depth 1.
    if (depth > kXtlMaxDepth) FailAt(element, "nodes nest deeper than " + std::to_string(kXtlMaxDepth) + " levels");
    ComPtr<Node> node;
    // Attach takes over the reference that Create returns; a plain assignment would add a second
    // one and the node would not be freed.
    node.Attach(Node::Create(DesServer(), &timeline_, kind.kind));
    const Attributes a(element, kind.attributes);
    const bool timed = HasOwnTimes(kind.kind);
    std::string_view group_type;
    if (kind.kind == TIMELINE_MAJOR_TYPE_GROUP) {
      // The view stays valid until the check after the children, because the attributes it points
      // into live to the end of this method.
      group_type = a.Text("type");
      if (group_type != "video" && group_type != "audio" && group_type != "none")
        a.Bad("type", "video, audio or none");
      node->output_fps = a.Rate("framerate");
      node->preview_mode = a.Flag("previewmode");
      node->output_buffering = a.Integer<int>("buffering");
    }
    if (timed) {
      node->start = a.Time("start");
      node->stop = a.Time("stop");
    }
    if (kind.kind == TIMELINE_MAJOR_TYPE_SOURCE) {
      node->media_start = a.Time("mstart");
      node->media_stop = a.Time("mstop");
      node->media_name = a.Wide("src");
    }
    // Clips and transitions may not carry a priority, as their attribute lists lack it. For the
    // other kinds it is required, and a missing one throws in Integer.
    if (a.Has("priority") || (kind.kind != TIMELINE_MAJOR_TYPE_SOURCE && kind.kind != TIMELINE_MAJOR_TYPE_TRANSITION))
      node->priority = a.Integer<LONG>("priority");
    if (a.Has("clsid")) node->sub_object = a.Guid("clsid");
    if (a.Has("userid")) node->user_id = a.Integer<LONG>("userid");
    if (kind.kind == TIMELINE_MAJOR_TYPE_TRANSITION) {
      node->swap_inputs = a.Flag("swapinputs");
      node->cuts_only = a.Flag("cutsonly");
      if (a.Has("cutpoint")) node->cut_point = a.Time("cutpoint");
    }

    // Collected first, since a property setter is made only for a node that has properties.
    std::vector<Property> properties;
    bool has_media_type = false;
    for (const pugi::xml_node& child : element.children()) {
      CheckChildKind(child);
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = child.name();
      if (name == "param") {
        properties.push_back(Param(child));
      } else if (name == "mediatype" && kind.kind == TIMELINE_MAJOR_TYPE_GROUP && !has_media_type) {
        node->media_type = MediaType(child);
        has_media_type = true;
      } else {
        // A second <mediatype>, or one outside a group, lands here too, matches no node kind and
        // is refused.
        const ElementKind* child_kind = ElementOf(name);
        if (!child_kind || !node->Holds(child_kind->kind))
          FailAt(child, Quoted(XtlElementName(kind.kind)) + " cannot hold " + Quoted(name));
        // The child comes back complete, with its own lists filled and sorted, before it joins
        // this node.
        ComPtr<Node> added = Element(child, *child_kind, depth + 1);
        added->parent = node.Get();
        node->ListFor(child_kind->kind)->push_back(added);
      }
    }
    // Can be tested only after all children are read. A "none" group must have no media type, and
    // the others need one whose major type matches: an "audio" group with a video media type
    // fails, and so does one with none.
    if (kind.kind == TIMELINE_MAJOR_TYPE_GROUP) {
      const GUID& major = node->media_type.majortype;
      const bool agrees = group_type == "none"    ? !has_media_type
                          : group_type == "video" ? has_media_type && major == MEDIATYPE_Video
                                                  : has_media_type && major == MEDIATYPE_Audio;
      if (!agrees) FailAt(element, "<group> of type " + std::string(group_type) + " has no media type of that type");
    }
    if (!properties.empty()) {
      PropertySetter* setter = nullptr;
      if (FAILED(CreateObject<PropertySetter>(IID_IPropertySetter, reinterpret_cast<void**>(&setter), DesServer())))
        throw std::bad_alloc();
      for (Property& p : properties) setter->Put(std::move(p));
      // The node takes over the reference from CreateObject. Without any <param> the setter stays
      // null.
      node->setter.Attach(setter);
    }
    ByPriority(node->layers);
    ByPriority(node->effects);
    // The validator looks for overlaps between neighbours only, so it relies on this order. Clips
    // that start at 5 s and 2 s in the text end up as 2, 5.
    ByStart(node->sources);
    ByStart(node->transitions);
    return node;
  }

  Property Param(const pugi::xml_node& element) {
    const Attributes a(element, {"name", "dispid", "type", "value"});
    Property property;
    property.name = a.Wide("name");
    if (property.name.empty()) a.Bad("name", "a name");
    if (a.Has("dispid")) property.dispid = a.Integer<LONG>("dispid");
    const std::string_view type = a.Text("type");
    // The param's own value goes in ahead of the keys. value="0" with a <linear> at 2.0000000
    // gives two values, a jump at 0 and an interpolated one at 20000000. Keys keep the order of
    // the text, and the validator reports those out of time order.
    if (a.Has("value")) Value(a, type, 0, DEXTERF_JUMP, &property);
    for (const pugi::xml_node& key : element.children()) {
      CheckChildKind(key);
      if (key.type() != pugi::node_element) continue;
      const std::string_view name = key.name();
      if (name != "at" && name != "linear") FailAt(key, "<param> cannot hold " + Quoted(name));
      const Attributes k(key, {"time", "value", "type"});
      // A key without a type of its own takes the param's.
      Value(k, k.Has("type") ? k.Text("type") : type, k.Time("time"),
            name == "linear" ? DEXTERF_INTERPOLATE : DEXTERF_JUMP, &property);
    }
    // A param needs its own value or at least one key.
    if (property.values.empty()) a.Fail("has no value");
    return property;
  }

  static void Value(const Attributes& a, std::string_view type, REFERENCE_TIME time, DWORD interp, Property* out) {
    PropertyValue value;
    if (!ParsePropertyValue(type, a.Text("value"), &value.v))
      a.Fail("has value=\"" + std::string(a.Text("value")) + "\", which is no value of type " + std::string(type));
    value.rt = time;
    value.interp = interp;
    out->values.push_back(std::move(value));
  }

  static AM_MEDIA_TYPE MediaType(const pugi::xml_node& element) {
    const Attributes a(element, {"major", "subtype", "format", "fixedsize", "temporal", "samplesize"});
    AM_MEDIA_TYPE type{};
    type.majortype = a.Guid("major");
    type.subtype = a.Guid("subtype");
    type.formattype = a.Guid("format");
    type.bFixedSizeSamples = a.Flag("fixedsize");
    type.bTemporalCompression = a.Flag("temporal");
    type.lSampleSize = a.Integer<ULONG>("samplesize");
    if (type.majortype != MEDIATYPE_Video && type.majortype != MEDIATYPE_Audio) a.Bad("major", "video or audio");
    pugi::xml_node block;
    for (const pugi::xml_node& child : element.children()) {
      CheckChildKind(child);
      if (child.type() != pugi::node_element) continue;
      if (block) FailAt(child, "<mediatype> holds more than one format block");
      block = child;
    }
    // Without a block the media type is still accepted; its format pointer stays null and its size
    // 0 from the initialisation above.
    if (!block) return type;
    const std::string_view name = block.name();
    if (name == "videoinfo") {
      const Attributes v(block, {"source", "target", "bitrate", "biterrorrate", "frametime", "width", "height",
                                 "planes", "bitcount", "compression", "imagesize", "xpels", "ypels", "clrused",
                                 "clrimportant"});
      VIDEOINFOHEADER info{};
      info.rcSource = v.Rect("source");
      info.rcTarget = v.Rect("target");
      info.dwBitRate = v.Integer<DWORD>("bitrate");
      info.dwBitErrorRate = v.Integer<DWORD>("biterrorrate");
      info.AvgTimePerFrame = v.Time("frametime");
      BITMAPINFOHEADER& b = info.bmiHeader;
      // Not an attribute in the text, so it is filled in here.
      b.biSize = sizeof(BITMAPINFOHEADER);
      b.biWidth = v.Integer<LONG>("width");
      b.biHeight = v.Integer<LONG>("height");
      b.biPlanes = v.Integer<WORD>("planes");
      b.biBitCount = v.Integer<WORD>("bitcount");
      b.biCompression = v.Integer<DWORD>("compression");
      b.biSizeImage = v.Integer<DWORD>("imagesize");
      b.biXPelsPerMeter = v.Integer<LONG>("xpels");
      b.biYPelsPerMeter = v.Integer<LONG>("ypels");
      b.biClrUsed = v.Integer<DWORD>("clrused");
      b.biClrImportant = v.Integer<DWORD>("clrimportant");
      // Code that gets the media type picks the structure by its format id, so the two must agree.
      // This check precedes Block, so that nothing can throw while the copy hangs on a plain
      // pointer.
      if (type.formattype != FORMAT_VideoInfo) a.Fail("holds <videoinfo> but names another format");
      type.cbFormat = sizeof info;
      type.pbFormat = Block(&info, sizeof info);
    } else if (name == "waveformat") {
      const Attributes w(block, {"tag", "channels", "rate", "avgbytes", "blockalign", "bits"});
      // cbSize is not read and stays 0: no extra bytes follow the structure. A format that has
      // some needs the <format> element.
      WAVEFORMATEX wave{};
      wave.wFormatTag = w.Integer<WORD>("tag");
      wave.nChannels = w.Integer<WORD>("channels");
      wave.nSamplesPerSec = w.Integer<DWORD>("rate");
      wave.nAvgBytesPerSec = w.Integer<DWORD>("avgbytes");
      wave.nBlockAlign = w.Integer<WORD>("blockalign");
      wave.wBitsPerSample = w.Integer<WORD>("bits");
      if (type.formattype != FORMAT_WaveFormatEx) a.Fail("holds <waveformat> but names another format");
      type.cbFormat = sizeof wave;
      type.pbFormat = Block(&wave, sizeof wave);
    } else if (name == "format") {
      const Attributes f(block, {"data"});
      const std::string_view hex = f.Text("data");
      // An odd number of digits would leave half a byte.
      if (hex.empty() || hex.size() % 2 != 0) f.Bad("data", "whole bytes in hexadecimal");
      std::vector<BYTE> bytes(hex.size() / 2);
      for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) f.Bad("data", "whole bytes in hexadecimal");
        // The first digit is the high half: "1F" gives 1 and 15, which make 31.
        bytes[i] = static_cast<BYTE>(hi << 4 | lo);
      }
      type.cbFormat = static_cast<ULONG>(bytes.size());
      type.pbFormat = Block(bytes.data(), bytes.size());
    } else {
      FailAt(block, "<mediatype> cannot hold " + Quoted(name));
    }
    return type;
  }

  Timeline& timeline_;
};

std::string LineOf(std::string_view text, std::ptrdiff_t offset) {
  // Without a usable offset the message goes out with no line. The offset just past the end is
  // still allowed, for an error at the end of the text.
  if (offset < 0 || static_cast<size_t>(offset) > text.size()) return "";
  return "line " + std::to_string(std::count(text.begin(), text.begin() + offset, '\n') + 1) + ": ";
}

}  // namespace

bool ReadXtl(std::string_view text, ComPtr<IAMTimeline>* out, std::string* problem) {
  std::string why;
  try {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // pugixml gives the offset in the text it was handed, so it serves for the line number as it
    // is.
    if (!parsed) throw XtlError{parsed.offset, std::string("not XML: ") + parsed.description()};
    const pugi::xml_node root = document.document_element();
    if (!root) throw XtlError{-1, "not XML: no element"};
    ComPtr<IAMTimeline> timeline;
    // Held by a ComPtr from the start, so a throw while reading releases the timeline and the
    // nodes in its groups.
    if (FAILED(CreateObject<Timeline>(IID_IAMTimeline, timeline.PutVoid(), DesServer()))) throw std::bad_alloc();
    // TimelineOf cannot give null here, as the object was just created as a Timeline.
    XtlReader(*TimelineOf(timeline.Get())).Root(root);
    *out = timeline;
    return true;
  } catch (const XtlError& error) {
    why = LineOf(text, error.offset) + error.why;
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  // The caller may pass null to do without the message. On success the string is left untouched.
  if (problem) *problem = why;
  return false;
}

}  // namespace winplat::des
