// The real display's back end over SDL2: one borderless SDL window per top-level window,
// showing the window's own surface (frame and caption included, as the window manager paints
// them), and the user's mouse, wheel, keys, text, drops and close buttons reported to the
// window manager in its screen coordinates.
#include <SDL.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/display_backend.h"
#include "platform/ui/messages.h"

namespace {

struct Shown {
  SDL_Window* window = nullptr;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string title;
  std::vector<std::uint32_t> pixels;  // what was last shown, for exposures
};

const WinplatDisplayHost* g_host = nullptr;
std::map<std::uint64_t, Shown> g_windows;
std::uint64_t g_focused = 0;  // the window the display last gave the keyboard
std::uint64_t g_active = 0;   // the window manager's active window as last shown
std::map<int, SDL_Cursor*> g_cursors;

void Present(Shown& s) {
  SDL_Surface* target = SDL_GetWindowSurface(s.window);
  if (!target) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.width, s.height, 32, s.width * 4,
                                                           SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(s.window);
}

std::uint64_t IdOf(Uint32 sdl_id) {
  SDL_Window* w = SDL_GetWindowFromID(sdl_id);
  for (const auto& [id, s] : g_windows) {
    if (s.window == w) return id;
  }
  return 0;
}

int Open(const WinplatDisplayHost* host) {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  g_host = host;
  SDL_StartTextInput();
  return 1;
}

void Sync(const WinplatDisplayWindow* windows, int count) {
  std::map<std::uint64_t, bool> seen;
  const WinplatDisplayWindow* active = nullptr;
  bool keyboard_taken = false;
  for (int i = 0; i < count; ++i) {
    const WinplatDisplayWindow& v = windows[i];
    seen[v.id] = true;
    Shown& s = g_windows[v.id];
    bool changed = v.pixels_changed != 0;
    if (!s.window) {
      s.window = SDL_CreateWindow(v.title, v.x, v.y, v.width, v.height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
      if (!s.window) {
        g_windows.erase(v.id);
        continue;
      }
      // Where no window manager hands the keyboard over, the display gives it to every window
      // it shows, a menu or a tip too: it goes back at once, before keys can go astray.
      if (!v.focused) {
        keyboard_taken = true;
        const auto had = g_windows.find(g_active);
        if (had != g_windows.end() && had->second.window) SDL_SetWindowInputFocus(had->second.window);
      }
      s.x = v.x;
      s.y = v.y;
      s.width = v.width;
      s.height = v.height;
      s.title = v.title;
      changed = true;
    }
    if (s.x != v.x || s.y != v.y) {
      SDL_SetWindowPosition(s.window, v.x, v.y);
      s.x = v.x;
      s.y = v.y;
    }
    if (s.width != v.width || s.height != v.height) {
      SDL_SetWindowSize(s.window, v.width, v.height);
      s.width = v.width;
      s.height = v.height;
      changed = true;
    }
    if (s.title != v.title) {
      SDL_SetWindowTitle(s.window, v.title);
      s.title = v.title;
    }
    if (changed) {
      s.pixels.assign(v.pixels, v.pixels + static_cast<std::size_t>(v.width) * v.height);
      Present(s);
    }
    // A window the window manager makes active comes to the front; only the activation
    // raises, so that a menu stays over the window it belongs to.
    if (v.focused && g_active != v.id) {
      g_active = v.id;
      SDL_RaiseWindow(s.window);
    }
    if (v.focused) active = &v;
  }
  // The keyboard goes to the active window and back to it whenever the display gave it to
  // another (a menu, a dropped list or a tip as it appears), before any window goes: keys
  // sent to a window that goes are lost, and where no window manager hands the keyboard over,
  // the window that had it going leaves it with nothing.
  if (active && (g_focused != active->id || keyboard_taken)) {
    g_focused = active->id;
    SDL_SetWindowInputFocus(g_windows[active->id].window);
  }
  for (auto it = g_windows.begin(); it != g_windows.end();) {
    if (seen.count(it->first)) {
      ++it;
    } else {
      SDL_DestroyWindow(it->second.window);
      it = g_windows.erase(it);
    }
  }
}

int VirtualKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_APPLICATION:
      return VK_APPS;
    default:
      if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<int>(key - SDLK_F1);
      return 0;
  }
}

std::uintptr_t Keys(Uint32 buttons) {
  std::uintptr_t keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mod & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

// Text comes as UTF-8; the window layer takes code page 1252 characters.
void Text(const char* utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    char32_t cp;
    if (*p < 0x80) {
      cp = *p++;
    } else if ((*p & 0xE0) == 0xC0 && p[1]) {
      cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else {
      while (*++p && (*p & 0xC0) == 0x80) {
      }
      continue;
    }
    if (cp >= 0x20 && cp < 0x100) {
      g_host->key(VK_PACKET, 1, static_cast<unsigned char>(cp));
      g_host->key(VK_PACKET, 0, static_cast<unsigned char>(cp));
    }
  }
}

void Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      const std::uint64_t id = IdOf(e.motion.windowID);
      if (!id) return;
      const Shown& s = g_windows[id];
      g_host->mouse(WM_MOUSEMOVE, s.x + e.motion.x, s.y + e.motion.y, Keys(e.motion.state));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const std::uint64_t id = IdOf(e.button.windowID);
      if (!id || (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)) return;
      const Shown& s = g_windows[id];
      const bool left = e.button.button == SDL_BUTTON_LEFT;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const unsigned message = left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
      g_host->mouse(message, s.x + e.button.x, s.y + e.button.y, Keys(SDL_GetMouseState(nullptr, nullptr)));
      return;
    }
    case SDL_MOUSEWHEEL: {
      const std::uint64_t id = IdOf(e.wheel.windowID);
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (!id || notches == 0) return;
      const Shown& s = g_windows[id];
      g_host->wheel(notches * WHEEL_DELTA, s.x + e.wheel.mouseX, s.y + e.wheel.mouseY,
                    Keys(SDL_GetMouseState(nullptr, nullptr)));
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const int vk = VirtualKey(e.key.keysym.sym)) g_host->key(vk, e.type == SDL_KEYDOWN, 0);
      return;
    case SDL_TEXTINPUT:
      Text(e.text.text);
      return;
    case SDL_DROPFILE: {
      int x = 0;
      int y = 0;
      SDL_GetGlobalMouseState(&x, &y);
      g_host->drop(e.drop.file, x, y);
      SDL_free(e.drop.file);
      return;
    }
    case SDL_WINDOWEVENT: {
      const std::uint64_t id = IdOf(e.window.windowID);
      if (!id) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          g_host->close(id);
          return;
        case SDL_WINDOWEVENT_MOVED:
          g_windows[id].x = e.window.data1;
          g_windows[id].y = e.window.data2;
          g_host->moved(id, e.window.data1, e.window.data2);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          g_focused = id;
          g_host->activated(id);
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          Present(g_windows[id]);
          return;
        default:
          return;
      }
    }
    case SDL_QUIT:
      g_host->end_session();
      return;
    default:
      return;
  }
}

bool IsButton(const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP; }

// A button event ends the batch: the window manager routes input as it comes, so the window
// that the press reaches must have taken it (a capture, a tracking loop) before the release
// is routed. A quick click brings both at once.
void Wait(int milliseconds) {
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, milliseconds)) return;
  Handle(e);
  if (IsButton(e)) return;
  while (SDL_PollEvent(&e)) {
    Handle(e);
    if (IsButton(e)) return;
  }
}

void SetCursor(int cursor) {
  SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
  switch (cursor) {
    case 32513: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 32514: kind = SDL_SYSTEM_CURSOR_WAIT; break;
    case 32515: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 32642: kind = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case 32643: kind = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case 32644: kind = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case 32645: kind = SDL_SYSTEM_CURSOR_SIZENS; break;
    case 32646: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 32648: kind = SDL_SYSTEM_CURSOR_NO; break;
    case 32649: kind = SDL_SYSTEM_CURSOR_HAND; break;
    default: break;
  }
  SDL_Cursor*& c = g_cursors[kind];
  if (!c) c = SDL_CreateSystemCursor(kind);
  if (c && SDL_GetCursor() != c) SDL_SetCursor(c);
}

const WinplatDisplayBackend kBackend{Open, Sync, Wait, SetCursor};

}  // namespace

extern "C" __attribute__((visibility("default"))) const WinplatDisplayBackend* WinplatDisplayBackendOf() {
  return &kBackend;
}
