// Popup menus described by static tables of rows, built and tracked at a screen point.
#pragma once

#include <cstdint>

#include "platform/ui/menus.h"

struct EditorContext;
struct EditorDialogState;
struct MenuAction;

// Row kinds: the low four bits of a row's flags.
constexpr std::uint16_t MENU_SEPARATOR = 0;      // separator in the top-level menu
constexpr std::uint16_t MENU_ITEM = 1;           // top-level item; closes an open submenu
constexpr std::uint16_t MENU_SUB = 2;            // opens a submenu (its caption), or an item of the open one
constexpr std::uint16_t MENU_SUB_SEPARATOR = 3;  // separator in the open submenu
constexpr std::uint16_t MENU_SUB_END = 4;        // closes the open submenu
constexpr std::uint16_t MENU_KIND_MASK = 0x000F;
// State bits above the kind.
constexpr std::uint16_t MENU_CHECKED = 0x10;
constexpr std::uint16_t MENU_GRAYED = 0x20;
constexpr std::uint16_t MENU_HIDDEN = 0x40;  // a hidden submenu caption drops its whole submenu

// One row of a menu table; a table ends with a row whose text is null.
struct MenuRow {
  const char* text;
  std::uint16_t flags;
  std::uint16_t id;
  MenuAction* action;  // or null: a pick sends the command id
};

using MenuHandler = int (*)(EditorContext* context, MenuAction* action);

// What a picked row does when a handler is attached: the handler runs instead of the command
// id being sent.
struct MenuAction {
  std::int32_t value;        // the handler's parameter
  EditorDialogState* owner;  // filled in when the editor dialog starts
  MenuHandler handler;
};

// A popup menu of the table's rows, or null when the system refuses a menu.
HMENU MenuBuild(EditorContext* context, const MenuRow* table);
// Builds the menu, tracks it at the screen point (the right button may pick too) and
// destroys it: the tracking's answer, 0 when no menu could be built. A picked row reaches the
// owner as WM_COMMAND with the row's id.
int MenuShow(EditorContext* context, HWND owner, const MenuRow* table, int x, int y);
// As MenuShow, but the picked row's WM_COMMAND is taken off the owner's queue and its id is
// answered; 0 when nothing was picked.
int MenuTrack(EditorContext* context, HWND owner, const MenuRow* table, int x, int y);
// Tracks a menu built before at the screen point, as MenuShow does, and leaves it built: the
// tracking's answer.
int MenuTrackBuilt(HWND owner, HMENU menu, POINT point);
void MenuDestroy(HMENU menu);
