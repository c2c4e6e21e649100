// What tests that host the engine's editor through its exports share: a settings file of two
// effects under the root, the editor's timer period, a click on an effect of its tree and the
// row selected in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/common_controls.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/window.h"

// Two effects under the root: choosing the second changes the edited effect.
inline constexpr const char* kTwoEffectSettings =
    "VERSION = 2\n"
    "ORV_SETTINGS\n"
    "ITEM { ENG_LABEL=\"plain\" FXSETTINGS { MODE_PLAIN LEVEL=60000 } }\n"
    "ITEM { ENG_LABEL=\"colour\" FXSETTINGS { MODE_COLOR } }\n";

// The editor's timer period at its 25 frames per second.
inline constexpr DWORD kEditorTick = 40;

// Clicks the row of the root's child at index in the tree of the editor's dialog.
inline void ClickEditorEffect(HWND editor, int index) {
  constexpr int kEditorTree = 101;
  HWND tree = GetDlgItem(editor, kEditorTree);
  const auto next = [&](HTREEITEM item, WPARAM how) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  };
  HTREEITEM item = next(next(nullptr, TVGN_ROOT), TVGN_CHILD);
  for (int i = 0; i < index && item; ++i) item = next(item, TVGN_NEXT);
  ASSERT_NE(item, nullptr);
  RECT row{};
  ASSERT_TRUE(TreeView_GetItemRect(tree, item, &row, TRUE));
  winplat::ui::driver::Click(tree, POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
  winplat::ui::driver::Pump();
}

// The text of the selected row of the tree of the editor's dialog; empty when none is selected.
inline std::string SelectedEditorEffect(HWND editor) {
  constexpr int kEditorTree = 101;
  HWND tree = GetDlgItem(editor, kEditorTree);
  TVITEMA item{};
  item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item.hItem) return {};
  char text[256] = {};
  item.mask = TVIF_HANDLE | TVIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return {};
  return item.pszText;
}
