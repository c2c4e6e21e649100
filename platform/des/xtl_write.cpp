/*
 * Turns a timeline, or a bare list of properties, into XML text by walking the node tree once,
 * depth first. Each entry point gives an XtlWriter a local string; the writer appends elements and
 * attributes to it and remembers the first problem met. Writing goes on after a problem, so the
 * helpers need no error returns, and the entry points look at ok() once at the end. The caller's
 * string is replaced only on success. An element is built in a fixed order: Open, its attributes,
 * then either Close, or EndOpen, the children and End.
 */
#include "platform/des/xtl_write.h"

#include <cstring>

#include "platform/com/guid.h"
#include "platform/des/property_values.h"
#include "platform/des/timeline_node.h"
#include "platform/des/timeline_object.h"
#include "platform/des/xtl_format.h"

namespace winplat::des {

namespace {

// Widens to 64 bits first, so a DWORD of 0xFFFFFFFF is written as 4294967295 and not as -1. Frame
// rates go to XtlNumber directly, because the conversion here would drop a fraction.
std::string Number(std::int64_t value) { return XtlNumber(value); }

// Two uppercase digits for each byte, high half first and without separators: the bytes 0x0A 0xF3
// give "0AF3".
std::string Hex(const BYTE* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

// Left, top, right, bottom: a 320 by 240 rectangle at the origin gives "0,0,320,240".
std::string Rect(const RECT& r) {
  return Number(r.left) + ',' + Number(r.top) + ',' + Number(r.right) + ',' + Number(r.bottom);
}

// Holds a reference to the caller's string, which must outlive the writer. Nothing checks that the
// calls pair up: each EndOpen needs an End with the same depth and name, and Attribute is valid
// only between Open and Close or EndOpen.
class XtlWriter {
 public:
  explicit XtlWriter(std::string* out) : out_(*out) {}

  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // <name
  void Open(int depth, const char* name) {
    out_.append(static_cast<size_t>(depth) * 2, ' ');
    out_ += '<';
    out_ += name;
  }
  // name="value", with value escaped (UTF-8 text).
  void Attribute(const char* name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    // The bytes are taken as unsigned so that those of multi-byte UTF-8 characters, 0x80 and up,
    // pass through unchanged instead of comparing as negative and failing the control character
    // test below.
    for (unsigned char c : value) {
      switch (c) {
        case '&': out_ += "&amp;"; break;
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        case '"': out_ += "&quot;"; break;
        // Tab, line feed and carriage return go out as character references, since an XML parser
        // turns the literal characters in an attribute value into spaces.
        case '\t': out_ += "&#9;"; break;
        case '\n': out_ += "&#10;"; break;
        case '\r': out_ += "&#13;"; break;
        default:
          if (c < 0x20) Fail(std::string("the text of ") + name + " holds a control character XML cannot hold");
          out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }
  // UTF-16 text as an attribute.
  void Attribute(const char* name, std::u16string_view text) {
    std::string utf8;
    if (!Utf8Of(text, &utf8)) Fail(std::string("the text of ") + name + " holds a lone surrogate");
    // These two code units convert to valid UTF-8 but are outside the characters XML 1.0 allows,
    // so the conversion alone would not catch them. The control characters are left to the byte
    // overload called below.
    for (char16_t c : text) {
      if (c == 0xFFFE || c == 0xFFFF) Fail(std::string("the text of ") + name + " holds a character XML cannot hold");
    }
    Attribute(name, std::string_view(utf8));
  }
  void Close() { out_ += "/>\n"; }
  void EndOpen() { out_ += ">\n"; }
  void End(int depth, const char* name) {
    out_.append(static_cast<size_t>(depth) * 2, ' ');
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  // Only the first problem is kept; it is the one reported, with the place held in where_ at that
  // moment. where_ is empty when properties are written without a node, and the reason then stands
  // alone.
  void Fail(std::string why) {
    if (problem_.empty()) problem_ = where_.empty() ? std::move(why) : where_ + ": " + why;
  }

  void Params(const std::vector<Property>& properties, int depth) {
    for (const Property& p : properties) Param(p, depth);
  }

  void Timeline(const des::Timeline& timeline) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Open(0, "timeline");
    Attribute("framerate", XtlNumber(timeline.default_fps));
    if (timeline.groups.empty()) {
      Close();
      return;
    }
    EndOpen();
    for (size_t i = 0; i < timeline.groups.size(); ++i) Node(*timeline.groups[i].Get(), 1, "group " + Number(i));
    End(0, "timeline");
  }

 private:
  // Needs at least one value in p.values, as front() is read unconditionally. A single jump at
  // time 0 becomes one element with a value attribute. A jump at 0 followed by a linear value
  // gives the value attribute and one child. If the first value comes later or is interpolated,
  // there is no value attribute and every value is a child.
  void Param(const Property& p, int depth) {
    const char* type = nullptr;
    std::string text;
    Open(depth, "param");
    Attribute("name", std::u16string_view(p.name));
    if (p.dispid != 0) Attribute("dispid", Number(p.dispid));
    // The first value is the param's own when it is the static value: a jump at time 0.
    const bool own_value = p.values.front().rt == 0 && p.values.front().interp == DEXTERF_JUMP;
    const char* param_type = nullptr;
    if (!PropertyValueText(p.values.front().v, &param_type, &text)) Fail("a value of a property cannot be written");
    // The type of the first value stands for the whole param, even when that value itself is
    // written as a child. Children name a type only where theirs differs.
    if (param_type) Attribute("type", param_type);
    if (own_value) Attribute("value", text);
    if (own_value && p.values.size() == 1) {
      Close();
      return;
    }
    EndOpen();
    // Starts at 1 when the first value is already in the value attribute, so that it is not
    // written twice.
    for (size_t i = own_value ? 1 : 0; i < p.values.size(); ++i) {
      const PropertyValue& v = p.values[i];
      if (!PropertyValueText(v.v, &type, &text)) Fail("a value of a property cannot be written");
      Open(depth + 1, v.interp == DEXTERF_INTERPOLATE ? "linear" : "at");
      Attribute("time", XtlTime(v.rt));
      Attribute("value", text);
      if (type && param_type && std::strcmp(type, param_type) != 0) Attribute("type", type);
      Close();
    }
    End(depth, "param");
  }

  // The general fields are attributes and the format block, if there is one, is a single child
  // element. A null pointer or a zero size both count as no block.
  void MediaType(const AM_MEDIA_TYPE& type, int depth) {
    Open(depth, "mediatype");
    Attribute("major", GuidText(type.majortype));
    Attribute("subtype", GuidText(type.subtype));
    Attribute("format", GuidText(type.formattype));
    Attribute("fixedsize", Number(type.bFixedSizeSamples));
    Attribute("temporal", Number(type.bTemporalCompression));
    Attribute("samplesize", Number(type.lSampleSize));
    if (!type.pbFormat || type.cbFormat == 0) {
      Close();
      return;
    }
    EndOpen();
    const VIDEOINFOHEADER* video = VideoInfoOf(type);
    const WAVEFORMATEX* wave = WaveFormatOf(type);
    // The records as fields when the fields say everything the bytes hold; any other block
    // as its bytes.
    if (video && type.cbFormat == sizeof(VIDEOINFOHEADER) && video->bmiHeader.biSize == sizeof(BITMAPINFOHEADER)) {
      const BITMAPINFOHEADER& b = video->bmiHeader;
      Open(depth + 1, "videoinfo");
      Attribute("source", Rect(video->rcSource));
      Attribute("target", Rect(video->rcTarget));
      Attribute("bitrate", Number(video->dwBitRate));
      Attribute("biterrorrate", Number(video->dwBitErrorRate));
      Attribute("frametime", XtlTime(video->AvgTimePerFrame));
      Attribute("width", Number(b.biWidth));
      Attribute("height", Number(b.biHeight));
      Attribute("planes", Number(b.biPlanes));
      Attribute("bitcount", Number(b.biBitCount));
      Attribute("compression", Number(b.biCompression));
      Attribute("imagesize", Number(b.biSizeImage));
      Attribute("xpels", Number(b.biXPelsPerMeter));
      Attribute("ypels", Number(b.biYPelsPerMeter));
      Attribute("clrused", Number(b.biClrUsed));
      Attribute("clrimportant", Number(b.biClrImportant));
    } else if (wave && type.cbFormat == sizeof(WAVEFORMATEX) && wave->cbSize == 0) {
      Open(depth + 1, "waveformat");
      Attribute("tag", Number(wave->wFormatTag));
      Attribute("channels", Number(wave->nChannels));
      Attribute("rate", Number(wave->nSamplesPerSec));
      Attribute("avgbytes", Number(wave->nAvgBytesPerSec));
      Attribute("blockalign", Number(wave->nBlockAlign));
      Attribute("bits", Number(wave->wBitsPerSample));
    } else {
      Open(depth + 1, "format");
      Attribute("data", Hex(type.pbFormat, type.cbFormat));
    }
    Close();
    End(depth, "mediatype");
  }

  // Writes one node and, by recursion, everything below it. where is the path used in messages,
  // such as "group 0" for the first group. Whatever can fail for this node has to be written
  // before its children, because they overwrite where_ and it is not set back afterwards.
  void Node(const des::Node& node, int depth, std::string where) {
    where_ = where;
    const char* name = XtlElementName(node.kind);
    const bool timed = HasOwnTimes(node.kind);
    Open(depth, name);
    if (node.kind == TIMELINE_MAJOR_TYPE_GROUP) {
      const GUID& major = node.media_type.majortype;
      Attribute("type", major == MEDIATYPE_Video ? "video" : major == MEDIATYPE_Audio ? "audio" : "none");
      Attribute("framerate", XtlNumber(node.output_fps));
      Attribute("previewmode", Number(node.preview_mode));
      Attribute("buffering", Number(node.output_buffering));
    }
    if (timed) {
      Attribute("start", XtlTime(node.start));
      Attribute("stop", XtlTime(node.stop));
    }
    if (node.kind == TIMELINE_MAJOR_TYPE_SOURCE) {
      Attribute("mstart", XtlTime(node.media_start));
      Attribute("mstop", XtlTime(node.media_stop));
      Attribute("src", std::u16string_view(node.media_name));
    }
    // Sources and transitions carry no priority attribute; the other kinds do.
    if (node.kind != TIMELINE_MAJOR_TYPE_SOURCE && node.kind != TIMELINE_MAJOR_TYPE_TRANSITION)
      Attribute("priority", Number(node.priority));
    // A null GUID and a zero user id are left out, so a missing attribute stands for them.
    if (node.sub_object != GUID_NULL) Attribute("clsid", GuidText(node.sub_object));
    if (node.user_id != 0) Attribute("userid", Number(node.user_id));
    if (node.kind == TIMELINE_MAJOR_TYPE_TRANSITION) {
      Attribute("swapinputs", Number(node.swap_inputs));
      Attribute("cutsonly", Number(node.cuts_only));
      // The cut point is optional; leaving the attribute out keeps an unset one distinct from a
      // cut point of zero.
      if (node.cut_point) Attribute("cutpoint", XtlTime(*node.cut_point));
    }

    std::vector<Property> properties;
    if (FAILED(PropertiesOf(node.setter.Get(), &properties))) Fail("its property setter gives no properties");
    // Tests for any major type, not just video and audio: a group whose type attribute says "none"
    // still gets its mediatype element if it has another major type.
    const bool has_media_type = node.kind == TIMELINE_MAJOR_TYPE_GROUP && node.media_type.majortype != GUID_NULL;
    if (properties.empty() && !has_media_type && node.layers.empty() && node.sources.empty() &&
        node.effects.empty() && node.transitions.empty()) {
      Close();
      return;
    }
    EndOpen();
    Params(properties, depth + 1);
    if (has_media_type) MediaType(node.media_type, depth + 1);
    // Children go out list by list, each in its stored order. The number in a child's path counts
    // from 0 within its own list, so a first source and a first effect are both number 0 and are
    // told apart by element name.
    for (const auto* list : {&node.layers, &node.sources, &node.effects, &node.transitions}) {
      for (size_t i = 0; i < list->size(); ++i) {
        const des::Node& child = *(*list)[i].Get();
        Node(child, depth + 1, where + " / " + XtlElementName(child.kind) + ' ' + Number(i));
      }
    }
    End(depth, name);
  }

  std::string& out_;
  std::string problem_;
  std::string where_;
};

}  // namespace

// Builds the text in a local string, so *out keeps its old content on failure. problem may be
// null.
bool WriteXtl(const Timeline& timeline, std::string* out, std::string* problem) {
  std::string text;
  XtlWriter writer(&text);
  writer.Timeline(timeline);
  if (!writer.ok()) {
    if (problem) *problem = writer.problem();
    return false;
  }
  *out = std::move(text);
  return true;
}

// Looks up the library's own timeline object behind the interface; an interface without one is
// refused before anything is written.
bool WriteXtl(IAMTimeline* timeline, std::string* out, std::string* problem) {
  const Timeline* own = TimelineOf(timeline);
  if (!own) {
    if (problem) *problem = "not a timeline of this library";
    return false;
  }
  return WriteXtl(*own, out, problem);
}

// No node is entered here, so a problem is reported without a place. As above, *out changes only
// on success.
bool WriteXtlParams(const std::vector<Property>& properties, int depth, std::string* out, std::string* problem) {
  std::string text;
  XtlWriter writer(&text);
  writer.Params(properties, depth);
  if (!writer.ok()) {
    if (problem) *problem = writer.problem();
    return false;
  }
  *out = std::move(text);
  return true;
}

}  // namespace winplat::des
