// The drawing state of device contexts: colours, modes and origins.
#include <string>

#include "platform/ui/gdi_internal.h"

using namespace winplat::gdi;

namespace {

// Sets one field of a live DC and answers its old value, or fail for a bad handle.
template <class T, class Field>
T Exchange(HDC dc, Field field, T value, T fail, const char* name, const std::string& shown) {
  // The lock is held from the lookup to the write, so the exchange is one step for other threads
  // taking the same lock.
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return fail;
  if (TraceOn()) Trace(name, shown);
  T old = d->*field;
  d->*field = value;
  return old;
}

// The member pointer picks the field, and fail must be a value the field cannot hold if callers
// are to tell the two apart.
template <class T, class Field>
T Read(HDC dc, Field field, T fail) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  return d ? d->*field : fail;
}

// field selects the viewport or the window origin. A relative change adds to it: (10,5) moved by
// (3,-2) becomes (13,3), and previous receives (10,5).
BOOL SetOrigin(HDC dc, POINT Dc::*field, int x, int y, POINT* previous, bool relative, const char* name) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return FALSE;
  if (TraceOn()) Trace(name, TraceInts({x, y}));
  // Has to come before the update, or the caller would get the new origin.
  if (previous) *previous = d->*field;
  d->*field = relative ? POINT{(d->*field).x + x, (d->*field).y + y} : POINT{x, y};
  return TRUE;
}

// Unlike previous in SetOrigin, a null origin is a failure.
BOOL GetOrigin(HDC dc, POINT Dc::*field, POINT* origin) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !origin) return FALSE;
  *origin = d->*field;
  return TRUE;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  // Keeping 24 bits means a stored colour can never equal CLR_INVALID, so that answer always means
  // a bad handle.
  return Exchange(dc, &Dc::text_colour, colour & 0xFFFFFF, CLR_INVALID, "SetTextColor", TraceColour(colour));
}
COLORREF GetTextColor(HDC dc) { return Read(dc, &Dc::text_colour, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF colour) {
  return Exchange(dc, &Dc::bk_colour, colour & 0xFFFFFF, CLR_INVALID, "SetBkColor", TraceColour(colour));
}
COLORREF GetBkColor(HDC dc) { return Read(dc, &Dc::bk_colour, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
  // Refused before the DC is looked up, leaving its mode as it was. Neither valid mode is 0, so 0
  // is free to signal failure.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Exchange(dc, &Dc::bk_mode, mode, 0, "SetBkMode", mode == OPAQUE ? "OPAQUE" : "TRANSPARENT");
}
int GetBkMode(HDC dc) { return Read(dc, &Dc::bk_mode, 0); }

int SetPolyFillMode(HDC dc, int mode) {
  // Polygon hands this mode to the fill, where it decides whether overlapping parts become holes.
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return Exchange(dc, &Dc::fill_mode, mode, 0, "SetPolyFillMode", mode == ALTERNATE ? "ALTERNATE" : "WINDING");
}

int SetStretchBltMode(HDC dc, int mode) {
  // Relies on the mode constants being consecutive from BLACKONWHITE to HALFTONE.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Exchange(dc, &Dc::stretch_mode, mode, 0, "SetStretchBltMode", std::to_string(mode));
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  // The clip is kept in device coordinates, so moving an origin shifts later drawing but not the
  // clip.
  return SetOrigin(dc, &Dc::viewport, x, y, previous, false, "SetViewportOrgEx");
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  return SetOrigin(dc, &Dc::viewport, dx, dy, previous, true, "OffsetViewportOrgEx");
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) { return GetOrigin(dc, &Dc::viewport, origin); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetOrigin(dc, &Dc::window, x, y, previous, false, "SetWindowOrgEx");
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return GetOrigin(dc, &Dc::window, origin); }
