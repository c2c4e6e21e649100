// The preview control: child windows of the class "winview" that show an effect or a source.
// Dialogs never draw into them: they hand over a content record through the setters below,
// and the control renders it on demand through its own stage chain and the preview cache and
// draws it into its client area in bands. Animated content moves one frame on every tick of
// the editor's ticker list; a control may carry a position bar under it.
//
// Also here: the editor-wide preview switches of the editor context (busy counter, stop
// flag, pausing, restarting).
#pragma once

#include <cstdint>

#include "engine/core/render/layer_compiler.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/editor/menu_table.h"
#include "platform/ui/messages.h"

struct EditorContext;
struct TickerNode;

inline constexpr const char* kWinViewClass = "winview";

// Content and command kinds.
constexpr std::uint16_t WINVIEW_CLEAR = 0;     // the button-face colour
constexpr std::uint16_t WINVIEW_COLOUR = 1;    // a solid colour
constexpr std::uint16_t WINVIEW_STILL = 3;     // a still picture of a source
constexpr std::uint16_t WINVIEW_EFFECT_STILL = 4;  // one frame of an effect at the current position
constexpr std::uint16_t WINVIEW_EFFECT = 5;    // an animated effect
constexpr std::uint16_t WINVIEW_MENU = 7;      // the context menu's table
constexpr std::uint16_t WINVIEW_POSITION = 8;  // the frame position
constexpr std::uint16_t WINVIEW_CLICKS = 9;    // commands sent on a click and a double click
constexpr std::uint16_t WINVIEW_SCALE = 11;    // picture scale, 65535 = 100 %
constexpr std::uint16_t WINVIEW_RECOUNT = 12;  // recount the frames
constexpr std::uint16_t WINVIEW_FRACTION = 13; // the frame position as a fraction 0..1

// WM_COMMAND ids the control understands.
constexpr WPARAM WINVIEW_ATTACH = 1;       // lParam: the EditorContext
constexpr WPARAM WINVIEW_APPLY = 2;        // lParam: a WinViewCommand
constexpr WPARAM WINVIEW_POSITION_BAR = 3; // lParam non-zero: make the position bar

// A content or command record; always zeroed whole before it is filled, so that two records
// of kinds 0 to 3 are equal exactly when their bytes are.
struct WinViewCommand {
  std::uint16_t kind;
  union {
    std::uint32_t colour;  // bytes 1, 2, 3: red, green, blue
    struct {
      FxLayer layer;  // only kind, play mode, loops and entry are used
      std::uint16_t colour;  // non-zero: a colour picture, else a grey mask picture
    } still;
    struct {
      FxSettings settings;
      std::uint16_t flags;  // bit 0: in colour, else grey
    } effect;
    const MenuRow* menu;
    std::uint32_t position;
    struct {
      std::uint16_t click;
      std::uint16_t double_click;
    } clicks;
    std::uint16_t scale;
    float fraction;
  };
};

// State bits of an instance.
constexpr std::uint8_t WINVIEW_ERASE_ONCE = 0x01;    // a scale change erases the background once
constexpr std::uint8_t WINVIEW_CLICK_STOPPED = 0x02; // a click stopped the previews

struct WinViewInstance {
  HWND window;
  WinViewCommand outgoing;  // what the setters send
  std::uint16_t client_width;
  std::uint16_t client_height;
  std::uint16_t picture_width;
  std::uint16_t picture_height;
  std::uint32_t position;
  std::uint32_t frame_count;
  std::uint8_t state;
  bool chain_ready;  // the chain was initialised for the current effect and size
  EditorContext* context;
  TickerNode* ticker;
  StageChain* chain;  // for effects
  LayerSlot slot;     // for stills
  WinViewCommand content;
  const MenuRow* menu;
  std::uint16_t click_command;
  std::uint16_t double_click_command;
  std::uint16_t scale;
  HWND position_bar;
};

// The class: registered when an editor session opens, unregistered when it closes.
int WinViewRegisterClass();
int WinViewUnregisterClass();

// Setters: each finds the control (id) of the dialog and its instance (0 and nothing sent
// without one), sends the record, and repaints where it changed.
int WinViewClear(HWND dialog, int id, int erase);
int WinViewSetColour(HWND dialog, int id, std::uint32_t colour, int erase);
int WinViewSetImageFile(HWND dialog, int id, const char* path, int colour, int erase);
// which: 0 video A, 1 video B.
int WinViewSetVideoSample(HWND dialog, int id, int which, int erase);
int WinViewSetEffect(HWND dialog, int id, const FxSettings* settings);
int WinViewSetEffectStill(HWND dialog, int id, const FxSettings* settings, int colour, float fraction);
int WinViewSetEffectMiddle(HWND dialog, int id, const FxSettings* settings);
int WinViewSetMenu(HWND dialog, int id, const MenuRow* table);
int WinViewSetPosition(HWND dialog, int id, std::uint32_t frame);
int WinViewSetClickCommands(HWND dialog, int id, std::uint16_t click, std::uint16_t double_click);
int WinViewSetScale(HWND dialog, int id, std::uint16_t scale);
int WinViewRecountFrames(HWND dialog, int id);

// The instance of a control, or null.
WinViewInstance* WinViewInstanceOf(HWND control);
// The rendered picture's size for a client area, preview aspect and scale.
void WinViewPictureSize(std::uint16_t client_width, std::uint16_t client_height, float aspect, std::uint16_t scale,
                        std::uint16_t* width, std::uint16_t* height);

// ---- preview switches ----------------------------------------------------------------------

// A tick of every unpaused preview, unless the previews are busy or stopped.
void PreviewTick(EditorContext* context);
// A tick whatever the busy counter and the stop flag say.
void PreviewStep(EditorContext* context);
void PreviewBusyBegin(EditorContext* context);
void PreviewBusyEnd(EditorContext* context);
void PreviewPauseAll(EditorContext* context);
void PreviewResumeAll(EditorContext* context);
// Sets or clears the stop flag and answers it as it is afterwards (0 or 1).
int PreviewSetStopped(EditorContext* context, int stop);
// The next tick starts every animated preview from its first frame.
void PreviewRestart(EditorContext* context);
