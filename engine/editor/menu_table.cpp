/*
 * Turns a flat table of rows into a popup menu in one pass and tracks it on the screen. Nesting is
 * one level deep: the pass remembers the open submenu and whether a hidden one is being skipped,
 * and rows are appended according to both. A menu can be shown and destroyed in one call, or
 * built, tracked and destroyed separately by the caller, who then owns the handle. Picks travel as
 * WM_COMMAND messages to the owner window.
 */
#include "engine/editor/menu_table.h"

HMENU MenuBuild(EditorContext*, const MenuRow* table) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  HMENU sub = nullptr;
  bool skipping = false;
  for (const MenuRow* row = table; row && row->text; ++row) {
    const std::uint16_t kind = row->flags & MENU_KIND_MASK;
    if (row->flags & MENU_HIDDEN) {
      // A hidden caption drops the submenu it would open, with every row up to its end.
      if (kind == MENU_SUB && !sub) skipping = true;
      continue;
    }
    UINT state = MF_STRING;
    if (row->flags & MENU_GRAYED) state |= MF_GRAYED | MF_DISABLED;
    if (row->flags & MENU_CHECKED) state |= MF_CHECKED;
    switch (kind) {
      case MENU_SEPARATOR:
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case MENU_ITEM:
        AppendMenuA(menu, state, row->id, row->text);
        sub = nullptr;
        skipping = false;
        break;
      case MENU_SUB:
        // Rows of a hidden submenu end here, before the first of them could be taken for a new
        // caption.
        if (skipping) break;
        if (!sub) {
          sub = CreatePopupMenu();
          // Once attached, the submenu belongs to the parent, and DestroyMenu on the parent frees
          // it too.
          if (sub) AppendMenuA(menu, MF_POPUP | (state & (MF_GRAYED | MF_DISABLED)), reinterpret_cast<UINT_PTR>(sub), row->text);
        } else {
          AppendMenuA(sub, state, row->id, row->text);
        }
        break;
      case MENU_SUB_SEPARATOR:
        if (!skipping && sub) AppendMenuA(sub, MF_SEPARATOR, 0, nullptr);
        break;
      case MENU_SUB_END:
        sub = nullptr;
        skipping = false;
        break;
      default:
        break;
    }
  }
  return menu;
}

int MenuTrackBuilt(HWND owner, HMENU menu, POINT point) {
  return TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
}

void MenuDestroy(HMENU menu) { DestroyMenu(menu); }

int MenuShow(EditorContext* context, HWND owner, const MenuRow* table, int x, int y) {
  HMENU menu = MenuBuild(context, table);
  if (!menu) return 0;
  const int result = MenuTrackBuilt(owner, menu, POINT{x, y});
  MenuDestroy(menu);
  return result;
}

int MenuTrack(EditorContext* context, HWND owner, const MenuRow* table, int x, int y) {
  if (!MenuShow(context, owner, table, x, y)) return 0;
  MSG msg{};
  // The tracking only posts the pick, so it is fetched from the queue here. Removing it keeps the
  // owner from acting on it as well.
  if (!PeekMessageA(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return 0;
  return LOWORD(msg.wParam);
}
