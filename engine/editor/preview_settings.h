// The user's preview preferences, kept in the engine's per-user registry key and loaded and
// saved with the editor session.
#pragma once

#include <cstdint>

// Render mode bits.
constexpr std::uint8_t PREVIEW_QUALITY_MASK = 0x07;   // 0 "quick (pixely)": draft; 1 "smooth (interpolation)"
constexpr std::uint8_t PREVIEW_SHOW_VIDEOS = 0x10;    // video inputs animated
constexpr std::uint8_t PREVIEW_SHOW_ANIMATIONS = 0x20;  // picture sequences animated
// Window flags.
constexpr std::uint8_t PREVIEW_WINDOW_TOPMOST = 0x01;

struct PreviewSettings {
  std::uint8_t scale_percent;   // size of the result preview, 1..100
  std::uint8_t render_mode;     // PREVIEW_* bits
  std::uint8_t window_flags;    // PREVIEW_WINDOW_* bits
  std::uint8_t fps;             // 0: not set
  std::int16_t length;          // < 0 seconds, > 0 frames, 0 not set
};

// The defaults: 100 %, mode 0x20, no window flags, rate not set, 2 seconds.
void PreviewSettingsDefaults(PreviewSettings* s);
// The defaults, then what the registry holds: 1.
int PreviewSettingsLoad(PreviewSettings* s);
// Writes the values; the rate and the length only when set: 1.
int PreviewSettingsSave(const PreviewSettings* s);
