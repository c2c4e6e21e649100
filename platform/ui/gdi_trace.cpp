/*
 * Records GDI calls as lines of text and turns handles, colours, rectangles and strings into the
 * short words those lines hold. GdiTraceStart empties the list and sets the flag, TraceAdd appends
 * while the flag is set, and GdiTraceTake and GdiTraceStop swap the list out to the caller. The
 * list is touched only under Lock(), while the flag is atomic so that TraceOn can be asked without
 * it.
 */
#include "platform/ui/gdi_trace.h"

#include <atomic>
#include <cstdio>

#include "platform/ui/gdi_internal.h"

namespace winplat::gdi {
namespace {

std::atomic<bool> g_on{false};

// Guarded by the GDI lock.
std::vector<std::string>& Lines() {
  // Allocated on first use and never deleted, so the list outlives static destruction.
  static std::vector<std::string>* lines = new std::vector<std::string>;
  return *lines;
}

const char* PenStyleName(int style) {
  switch (style) {
    case PS_DASH: return "dash";
    case PS_DOT: return "dot";
    case PS_NULL: return "null";
    default: return "solid";
  }
}

}  // namespace

bool TraceOn() { return g_on.load(std::memory_order_relaxed); }

// The flag is read under the lock, so a line built before GdiTraceStop but added after it is
// dropped.
void TraceAdd(std::string line) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (TraceOn()) Lines().push_back(std::move(line));
}

std::string TraceRect(const RECT* r) {
  if (!r) return "null";
  return "(" + std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom) + ")";
}

std::string TraceColour(COLORREF c) {
  // Seven characters and the terminator; a COLORREF has red in its low byte, so 0x000000FF gives
  // "#ff0000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

std::string TraceBrush(HBRUSH brush) {
  const auto word = reinterpret_cast<std::uintptr_t>(brush);
  // A system colour index plus one can stand in for a brush handle: 6 gives "syscolor 5".
  if (word >= 1 && word <= 31) return "syscolor " + std::to_string(word - 1);
  return TraceObject(brush);
}

std::string TraceObject(HGDIOBJ object) {
  const auto word = reinterpret_cast<std::uintptr_t>(object);
  // The low byte of a handle holds its kind, which picks the lookup; a handle whose lookup fails
  // ends as "invalid".
  switch (static_cast<Kind>(word & 0xFF)) {
    case Kind::kPen:
      if (auto p = Find<Pen>(object, Kind::kPen)) {
        return std::string("pen ") + PenStyleName(p->style) + " " + std::to_string(p->width) + " " +
               TraceColour(p->colour);
      }
      break;
    case Kind::kBrush:
      if (auto b = Find<Brush>(object, Kind::kBrush)) return b->null ? "null brush" : "brush " + TraceColour(b->colour);
      break;
    case Kind::kFont:
      if (auto f = Find<Font>(object, Kind::kFont)) {
        const LOGFONTA& lf = f->logfont;
        return "font '" + std::string(lf.lfFaceName) + "' " + std::to_string(lf.lfHeight) + " " +
               std::to_string(lf.lfWeight) + (lf.lfItalic ? " italic" : "") + (lf.lfUnderline ? " underline" : "");
      }
      break;
    case Kind::kBitmap:
      if (auto b = Find<Bitmap>(object, Kind::kBitmap)) {
        return "bitmap " + std::to_string(b->width) + "x" + std::to_string(b->height);
      }
      break;
    default:
      break;
  }
  return "invalid";
}

std::string TraceText(const char* text, int length) {
  if (!text) return "null";
  std::string out = "\"";
  for (int i = 0; i < length; ++i) {
    // Unsigned, so that byte 0xE9 prints as \xe9 and not as a sign-extended value.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string TraceInts(std::initializer_list<long long> values) {
  std::string out;
  for (long long v : values) {
    if (!out.empty()) out += ",";
    out += std::to_string(v);
  }
  return out;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

void GdiTraceStart() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Lines().clear();
  g_on.store(true, std::memory_order_relaxed);
}

std::vector<std::string> GdiTraceTake() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  std::vector<std::string> out;
  // The swap leaves an empty list behind, so no line is handed out twice.
  out.swap(Lines());
  return out;
}

std::vector<std::string> GdiTraceStop() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  g_on.store(false, std::memory_order_relaxed);
  std::vector<std::string> out;
  out.swap(Lines());
  return out;
}
