// The interface between the window manager and the real display's back end, a library of
// its own (libwinplat_display.so, over SDL2) that is loaded only when a display is present
// and stays loaded for the life of the process. Plain C types, so that the two sides agree
// whatever each was built with.
#pragma once

#include <cstdint>

extern "C" {

// A top-level window as the display shows it: its place on the screen and its pixels
// (B, G, R, x words, rows top-down, no padding), which stay valid until the next sync.
struct WinplatDisplayWindow {
  std::uint64_t id;
  int x;
  int y;
  int width;
  int height;
  const std::uint32_t* pixels;
  int pixels_changed;
  const char* title;  // UTF-8
  int focused;
};

// What the back end reports, in screen coordinates of the window manager.
struct WinplatDisplayHost {
  // message: WM_MOUSEMOVE or a button message; keys: the MK_* state.
  void (*mouse)(unsigned message, int x, int y, std::uintptr_t keys);
  // vk: the virtual key; ch: the character of text input (vk VK_PACKET).
  void (*key)(int vk, int down, unsigned char ch);
  // The user closed the real window of this id, or moved it to (x, y), or clicked into it.
  void (*close)(std::uint64_t id);
  void (*moved)(std::uint64_t id, int x, int y);
  void (*activated)(std::uint64_t id);
  // A file (UTF-8 path of the file system) dropped at (x, y).
  void (*drop)(const char* path, int x, int y);
  // The session ends (the process is asked to quit).
  void (*end_session)(void);
  // The wheel turned by delta (WHEEL_DELTA a notch, positive away from the user) with the
  // pointer at (x, y); keys: the MK_* state.
  void (*wheel)(int delta, int x, int y, std::uintptr_t keys);
};

struct WinplatDisplayBackend {
  // False when no display can be opened.
  int (*open)(const WinplatDisplayHost* host);
  // Makes the real windows match the list (new ones appear, missing ones go) and shows
  // changed pixels. The window that becomes focused takes the keyboard, also where no window
  // manager hands it over (when the window that had it went).
  void (*sync)(const WinplatDisplayWindow* windows, int count);
  // Waits up to milliseconds for events, reporting them through the host.
  void (*wait)(int milliseconds);
  // One of the system cursors by its resource number (IDC_*), 0 for the arrow.
  void (*set_cursor)(int cursor);
};

// The one export of the back-end library.
const WinplatDisplayBackend* WinplatDisplayBackendOf(void);
}
