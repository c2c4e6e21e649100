// The object table, stock objects, system colours, pens, brushes, fonts, bitmaps and the
// selection of objects into device contexts.
#include <algorithm>
#include <cstring>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_internal.h"

namespace winplat::gdi {
namespace {

// Handles are ((generation << 32) | ((index + 1) << 8) | kind): never below 0x100, so the
// small values that stand for system colours in brush arguments never name an object.
struct Slot {
  // Null while the slot is free. The table holds one reference and a DC holds another to what is
  // selected into it, so taking an object out of the table need not destroy it.
  std::shared_ptr<Object> object;
  // Grows by one at each removal, so a handle kept from an earlier object in the slot no longer
  // matches: index 4 first gives 0x100000500 | kind, and after one removal 0x200000500 | kind.
  std::uint32_t generation = 1;
};

// The slots never shrink or move to another index, because handles carry the index. A Slot pointer
// is good only until the next AddObject, which may grow the vector and reallocate it.
struct Table {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
};

// Left to the end of the process: surfaces and DCs may still be released from destructors
// of other static objects.
Table& Objects() {
  static Table* table = new Table;
  return *table;
}

// The number part must fit the 24 bits that SlotOf reads back, and the shift by 32 needs a 64-bit
// uintptr_t.
std::uintptr_t Encode(std::uint32_t index, std::uint32_t generation, Kind kind) {
  return (static_cast<std::uintptr_t>(generation) << 32) | (static_cast<std::uintptr_t>(index + 1) << 8) |
         static_cast<std::uintptr_t>(kind);
}

// Gives null for a handle of another kind, a number outside the table, an empty slot or an old
// generation. A small system-colour value may match a kind by its low byte, but its number part is
// 0 and is refused.
Slot* SlotOf(std::uintptr_t handle, Kind kind) {
  if ((handle & 0xFF) != static_cast<std::uintptr_t>(kind)) return nullptr;
  const std::uintptr_t number = (handle >> 8) & 0xFFFFFF;
  Table& t = Objects();
  if (number == 0 || number > t.slots.size()) return nullptr;
  Slot& slot = t.slots[number - 1];
  if (!slot.object || slot.generation != static_cast<std::uint32_t>(handle >> 32)) return nullptr;
  return &slot;
}

// The classic scheme.
constexpr COLORREF kSysColours[] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25, unnamed
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};
// There are 31 entries, so indices run from 0 to 30.
constexpr int kSysColourCount = static_cast<int>(std::size(kSysColours));

constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

// Entries that Stock() does not fill stay null, and GetStockObject returns that null for them.
struct StockSet {
  HGDIOBJ stock[kStockCount] = {};
  HBRUSH sys_brushes[kSysColourCount] = {};
};

// The flag makes DeleteObject report success without removing the object, so the handles kept in
// StockSet outlive a caller that deletes what it was given.
template <class T>
std::uintptr_t AddStock(std::shared_ptr<T> object) {
  object->stock = true;
  return AddObject(std::move(object));
}

// A null brush is a real object with its flag set, not a null handle, so it can be selected and
// handed back like any other; GetObjectA reports it as BS_NULL.
std::uintptr_t StockBrush(bool null, COLORREF colour) {
  auto b = std::make_shared<Brush>();
  b->null = null;
  b->colour = colour;
  return AddStock(std::move(b));
}

std::uintptr_t StockPen(int style, COLORREF colour) {
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->colour = colour;
  return AddStock(std::move(p));
}

// As in LOGFONT, a positive height is that of the character cell and a negative one that of the
// characters alone. Eight points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, hence -11 for
// the GUI font.
std::uintptr_t StockFont(LONG height, LONG weight, BYTE pitch, const char* face) {
  auto f = std::make_shared<Font>();
  f->logfont.lfHeight = height;
  f->logfont.lfWeight = weight;
  f->logfont.lfPitchAndFamily = pitch;
  std::strncpy(f->logfont.lfFaceName, face, LF_FACESIZE - 1);
  return AddStock(std::move(f));
}

// Built on the first call and kept for the life of the process. Building it adds objects to the
// table, so the caller must hold Lock().
StockSet& Stock() {
  static StockSet* set = [] {
    auto* s = new StockSet;
    s->stock[WHITE_BRUSH] = HandleOf<HGDIOBJ>(StockBrush(false, RGB(255, 255, 255)));
    s->stock[LTGRAY_BRUSH] = HandleOf<HGDIOBJ>(StockBrush(false, RGB(192, 192, 192)));
    s->stock[GRAY_BRUSH] = HandleOf<HGDIOBJ>(StockBrush(false, RGB(128, 128, 128)));
    s->stock[DKGRAY_BRUSH] = HandleOf<HGDIOBJ>(StockBrush(false, RGB(64, 64, 64)));
    s->stock[BLACK_BRUSH] = HandleOf<HGDIOBJ>(StockBrush(false, RGB(0, 0, 0)));
    s->stock[NULL_BRUSH] = HandleOf<HGDIOBJ>(StockBrush(true, 0));
    s->stock[WHITE_PEN] = HandleOf<HGDIOBJ>(StockPen(PS_SOLID, RGB(255, 255, 255)));
    s->stock[BLACK_PEN] = HandleOf<HGDIOBJ>(StockPen(PS_SOLID, RGB(0, 0, 0)));
    s->stock[NULL_PEN] = HandleOf<HGDIOBJ>(StockPen(PS_NULL, 0));
    // The system font is bold in 16-pixel cells; the GUI font is the 8-point dialog font.
    s->stock[OEM_FIXED_FONT] = HandleOf<HGDIOBJ>(StockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal"));
    s->stock[ANSI_FIXED_FONT] = HandleOf<HGDIOBJ>(StockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"));
    s->stock[ANSI_VAR_FONT] = HandleOf<HGDIOBJ>(StockFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    s->stock[SYSTEM_FONT] = HandleOf<HGDIOBJ>(StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    s->stock[DEVICE_DEFAULT_FONT] = HandleOf<HGDIOBJ>(StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    s->stock[SYSTEM_FIXED_FONT] = HandleOf<HGDIOBJ>(StockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"));
    s->stock[DEFAULT_GUI_FONT] = HandleOf<HGDIOBJ>(StockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    // Making these once means that GetSysColorBrush and BrushArgument give the same brush every
    // time and add nothing to the table.
    for (int i = 0; i < kSysColourCount; ++i) s->sys_brushes[i] = HandleOf<HBRUSH>(StockBrush(false, kSysColours[i]));
    return s;
  }();
  return *set;
}

// Changes the object and its handle together, since GetCurrentObject reports the handle while
// FontOf, for one, reads the object. Letting go of the old pointer frees an object that
// DeleteObject has already removed, if nothing else holds it.
template <class T>
void Select(std::shared_ptr<T>* field, HGDIOBJ* field_handle, std::shared_ptr<T> object, HGDIOBJ handle) {
  *field = std::move(object);
  *field_handle = handle;
}

}  // namespace

// Recursive, so a thread that holds it may call a function that takes it again. It is never
// destroyed, which keeps it usable from the destructors of static objects.
std::recursive_mutex& Lock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// Takes the slot freed last, or appends one when none is free. The caller must hold Lock(), as for
// FindObject, RemoveObject and LiveDcs, none of which takes it.
std::uintptr_t AddObject(std::shared_ptr<Object> object) {
  Table& t = Objects();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& slot = t.slots[index];
  // Read before the move below, which leaves object empty.
  const Kind kind = object->kind;
  slot.object = std::move(object);
  return Encode(index, slot.generation, kind);
}

// The returned pointer shares ownership, so the object survives for the caller even if its handle
// is removed meanwhile.
std::shared_ptr<Object> FindObject(std::uintptr_t handle, Kind kind) {
  Slot* slot = SlotOf(handle, kind);
  return slot ? slot->object : nullptr;
}

// Advancing the generation makes every copy of the handle stale at once. A second removal
// therefore fails in SlotOf, and an index cannot enter the free list twice.
bool RemoveObject(std::uintptr_t handle, Kind kind) {
  Slot* slot = SlotOf(handle, kind);
  if (!slot) return false;
  slot->object.reset();
  ++slot->generation;
  Objects().free.push_back(static_cast<std::uint32_t>(((handle >> 8) & 0xFFFFFF) - 1));
  return true;
}

// The pointers are not owned: they hold only while the caller keeps Lock() and removes none of
// these DCs.
std::vector<Dc*> LiveDcs() {
  std::vector<Dc*> out;
  for (Slot& slot : Objects().slots) {
    if (slot.object && slot.object->kind == Kind::kDc) out.push_back(static_cast<Dc*>(slot.object.get()));
  }
  return out;
}

// The temporary shared pointer is gone on return, so the DC lives by the table's reference alone.
// Keep Lock() while using it, and do not touch it after its RemoveObject.
Dc* FindDc(HDC dc) {
  return static_cast<Dc*>(FindObject(reinterpret_cast<std::uintptr_t>(dc), Kind::kDc).get());
}

// Accepts either a handle or a colour index plus one: COLOR_WINDOW is index 5, arrives as 6 and
// picks sys_brushes[5], the white one. Zero falls through to the table and gives null.
std::shared_ptr<Brush> BrushArgument(HBRUSH brush) {
  const std::uintptr_t word = reinterpret_cast<std::uintptr_t>(brush);
  if (word >= 1 && word <= static_cast<std::uintptr_t>(kSysColourCount)) {
    return Find<Brush>(Stock().sys_brushes[word - 1], Kind::kBrush);
  }
  return Find<Brush>(brush, Kind::kBrush);
}

// An index out of range gives 0, which a caller cannot tell from black.
DWORD SysColour(int index) { return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0; }

// Sets handles as well as objects, so that the first SelectObject on the DC returns a stock handle
// the caller can select again later.
void InitDcState(Dc* dc) {
  StockSet& s = Stock();
  dc->pen_handle = s.stock[BLACK_PEN];
  dc->pen = Find<Pen>(dc->pen_handle, Kind::kPen);
  dc->brush_handle = s.stock[WHITE_BRUSH];
  dc->brush = Find<Brush>(dc->brush_handle, Kind::kBrush);
  dc->font_handle = s.stock[SYSTEM_FONT];
  dc->font = Find<Font>(dc->font_handle, Kind::kFont);
}

// The target points straight into the pixel vector, so it must be fetched again after a resize. A
// DC whose surface has been destroyed has a null surface here and gets an empty target.
Target Dc::GetTarget() const {
  if (type == kSurface) {
    return surface ? Target{surface->pixels.data(), surface->width, surface->height} : Target{};
  }
  return bitmap ? Target{bitmap->pixels.data(), bitmap->width, bitmap->height} : Target{};
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

// Needs no lock, because the colour table is constant.
DWORD GetSysColor(int index) { return SysColour(index); }

HBRUSH GetSysColorBrush(int index) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return index >= 0 && index < static_cast<int>(std::size(kSysColours)) ? Stock().sys_brushes[index] : nullptr;
}

HGDIOBJ GetStockObject(int index) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return index >= 0 && index < kStockCount ? Stock().stock[index] : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto pen = std::make_shared<Pen>();
  // A width of 0 or less becomes 1. Broken lines exist only at width 1: PS_DASH with width 3 turns
  // solid, while PS_NULL stays as it is at any width.
  pen->width = std::max(width, 1);
  pen->style = pen->width > 1 && style != PS_NULL ? PS_SOLID : style;
  pen->colour = colour & 0xFFFFFF;
  return HandleOf<HPEN>(AddObject(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto brush = std::make_shared<Brush>();
  brush->colour = colour & 0xFFFFFF;
  return HandleOf<HBRUSH>(AddObject(std::move(brush)));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto f = std::make_shared<Font>();
  f->logfont = *font;
  // The caller's array may be full with no terminator; ending it here bounds later reads of the
  // name.
  f->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return HandleOf<HFONT>(AddObject(std::move(f)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face_name) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strike_out);
  lf.lfCharSet = static_cast<BYTE>(char_set);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // The record starts zeroed and its last byte is left alone, so a long name is cut and still
  // terminated. A null name leaves the field empty.
  if (face_name) std::strncpy(lf.lfFaceName, face_name, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // A null reference is accepted. A given one is only checked for being live: nothing is read from
  // it, as the pixel format is the same for every bitmap.
  if (reference && !FindDc(reference)) return nullptr;
  // Covers the growth of the table as well as the pixels, so running out of memory in either gives
  // null.
  try {
    return HandleOf<HBITMAP>(AddObject(std::make_shared<Bitmap>(width, height)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HDC CreateCompatibleDC(HDC reference) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (reference && !FindDc(reference)) return nullptr;
  auto dc = std::make_shared<Dc>();
  dc->type = Dc::kMemory;
  InitDcState(dc.get());
  // A new memory DC starts with a bitmap of one pixel. It gets a table entry of its own, so that
  // SelectObject can return its handle and the caller can put it back.
  dc->own_bitmap = std::make_shared<Bitmap>(1, 1);
  dc->own_bitmap_handle = HandleOf<HBITMAP>(AddObject(dc->own_bitmap));
  dc->bitmap = dc->own_bitmap;
  dc->bitmap_handle = dc->own_bitmap_handle;
  dc->base_clip = {RECT{0, 0, 1, 1}};
  dc->clip = dc->base_clip;
  // Kept because the bitmap must record the DC's handle, which exists only once AddObject has
  // taken the pointer.
  Dc* raw = dc.get();
  const HDC handle = HandleOf<HDC>(AddObject(std::move(dc)));
  raw->bitmap->selected_in = handle;
  return handle;
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || d->type != Dc::kMemory) return FALSE;
  // Lets the caller's bitmap, if one is still selected, go into another DC afterwards.
  if (d->bitmap) d->bitmap->selected_in = nullptr;
  // Comes before the DC's own removal, which may destroy d and with it this handle. If the caller
  // has already deleted the bitmap, the call finds nothing and does no harm.
  RemoveObject(reinterpret_cast<std::uintptr_t>(d->own_bitmap_handle), Kind::kBitmap);
  RemoveObject(reinterpret_cast<std::uintptr_t>(dc), Kind::kDc);
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return nullptr;
  const auto word = reinterpret_cast<std::uintptr_t>(object);
  HGDIOBJ previous = nullptr;
  // The low byte only chooses the branch; Find then checks the whole handle, so a stale one
  // changes nothing and returns null.
  switch (static_cast<Kind>(word & 0xFF)) {
    case Kind::kPen: {
      auto p = Find<Pen>(object, Kind::kPen);
      if (!p) return nullptr;
      previous = d->pen_handle;
      Select(&d->pen, &d->pen_handle, std::move(p), object);
      break;
    }
    case Kind::kBrush: {
      auto b = Find<Brush>(object, Kind::kBrush);
      if (!b) return nullptr;
      previous = d->brush_handle;
      Select(&d->brush, &d->brush_handle, std::move(b), object);
      break;
    }
    case Kind::kFont: {
      auto f = Find<Font>(object, Kind::kFont);
      if (!f) return nullptr;
      previous = d->font_handle;
      Select(&d->font, &d->font_handle, std::move(f), object);
      break;
    }
    case Kind::kBitmap: {
      auto b = Find<Bitmap>(object, Kind::kBitmap);
      if (!b || d->type != Dc::kMemory) return nullptr;
      // A bitmap sits in one DC at a time, but selecting it again into the DC that already has it
      // is allowed.
      if (b->selected_in && b->selected_in != dc) return nullptr;
      previous = d->bitmap_handle;
      // Must come before the next line: when the same bitmap is selected again, the reverse order
      // would erase the mark just set.
      if (d->bitmap) d->bitmap->selected_in = nullptr;
      b->selected_in = dc;
      // Clipping restarts at the new bitmap's full size, which drops any clip set for the old one.
      // The size is read before b is moved from below.
      d->base_clip = {RECT{0, 0, b->width, b->height}};
      d->clip = d->base_clip;
      Select(&d->bitmap, &d->bitmap_handle, std::move(b), object);
      break;
    }
    default:
      return nullptr;
  }
  if (TraceOn()) Trace("SelectObject", TraceObject(object));
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const auto word = reinterpret_cast<std::uintptr_t>(object);
  const Kind kind = static_cast<Kind>(word & 0xFF);
  if (kind != Kind::kPen && kind != Kind::kBrush && kind != Kind::kFont && kind != Kind::kBitmap) return FALSE;
  auto o = FindObject(word, kind);
  if (!o) return FALSE;
  // Stock objects count as deleted but stay, so their shared handles keep working.
  if (o->stock) return TRUE;
  // A DC that still has the object selected keeps it alive until it selects another.
  RemoveObject(word, kind);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const auto word = reinterpret_cast<std::uintptr_t>(object);
  const Kind kind = static_cast<Kind>(word & 0xFF);
  auto o = FindObject(word, kind);
  if (!o) return 0;
  switch (kind) {
    case Kind::kPen: return OBJ_PEN;
    case Kind::kBrush: return OBJ_BRUSH;
    case Kind::kFont: return OBJ_FONT;
    case Kind::kBitmap: return OBJ_BITMAP;
    case Kind::kDc: return static_cast<Dc*>(o.get())->type == Dc::kMemory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->pen_handle;
    case OBJ_BRUSH: return d->brush_handle;
    case OBJ_FONT: return d->font_handle;
    // Only memory DCs have a bitmap to report; a surface DC gives null.
    case OBJ_BITMAP: return d->type == Dc::kMemory ? d->bitmap_handle : nullptr;
    default: return nullptr;
  }
}

namespace {

// With no buffer, returns the size needed. Otherwise copies as much as fits and returns that
// count, so a short buffer gets the leading part of the record.
template <class T>
int CopyOut(const T& record, int size, LPVOID buffer) {
  if (!buffer) return static_cast<int>(sizeof(T));
  if (size <= 0) return 0;
  const int n = std::min(size, static_cast<int>(sizeof(T)));
  std::memcpy(buffer, &record, static_cast<std::size_t>(n));
  return n;
}

}  // namespace

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  const auto word = reinterpret_cast<std::uintptr_t>(object);
  switch (static_cast<Kind>(word & 0xFF)) {
    case Kind::kPen:
      if (auto p = Find<Pen>(object, Kind::kPen)) {
        return CopyOut(LOGPEN{static_cast<UINT>(p->style), POINT{p->width, 0}, p->colour}, size, buffer);
      }
      return 0;
    case Kind::kBrush:
      if (auto b = Find<Brush>(object, Kind::kBrush)) {
        return CopyOut(LOGBRUSH{b->null ? BS_NULL : BS_SOLID, b->colour, 0}, size, buffer);
      }
      return 0;
    case Kind::kFont:
      if (auto f = Find<Font>(object, Kind::kFont)) return CopyOut(f->logfont, size, buffer);
      return 0;
    case Kind::kBitmap:
      if (auto b = Find<Bitmap>(object, Kind::kBitmap)) {
        // Rows have no padding, so a bitmap 10 pixels wide reports 40 bytes per row. The bits
        // pointer stays null, so callers get no direct access to the pixels.
        return CopyOut(BITMAP{0, b->width, b->height, b->width * 4, 1, 32, nullptr}, size, buffer);
      }
      return 0;
    default:
      return 0;
  }
}

int GetDeviceCaps(HDC dc, int index) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return 0;
  switch (index) {
    // The size is that of the bitmap or surface behind the DC, not of a screen.
    case HORZRES: return d->GetTarget().width;
    case VERTRES: return d->GetTarget().height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}
