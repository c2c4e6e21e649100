// The main dialog's commands on the store: new, clone, rename, delete, regroup, copy and
// paste through the clipboard file, find, import and export; dragging in the tree; the menu
// states; and files dropped on the previews. After each change the view is walked against
// the model and the store read back from the settings file.
#include "engine/editor/editor_commands.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "editor_session_fixture.h"
#include "engine/core/catalogue/catalogue.h"
#include "engine/editor/preview_settings.h"
#include "engine/editor/store_transfer.h"
#include "engine/store/editor_context.h"
#include "engine/store/package_table.h"
#include "platform/ui/shell.h"

namespace {

using winplat::ui::driver::AdvanceClock;
using winplat::ui::driver::Click;
using winplat::ui::driver::Pump;
namespace script = winplat::ui::script;
namespace driver = winplat::ui::driver;
using winplat::ui::MenuRowView;

// Answers the entry dialog with a name and, when given, a flag row.
void AnswerEntry(const std::string& name, int flag_row = -1, bool ok = true) {
  script::Dialog([name, flag_row, ok](HWND d) {
    SetDlgItemTextA(d, 101, name.c_str());
    if (flag_row >= 0) driver::PickComboRow(GetDlgItem(d, 105), flag_row);
    Click(GetDlgItem(d, ok ? IDOK : IDCANCEL));
  });
}

class EditorCommands : public EditorSessionTest {
 protected:
  void Expand(const char* name) {
    SendMessageA(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(ItemOf(name)));
    Pump();
  }
  void ExpectSaved(const std::string& outline) {
    ExpectViewMatchesModel();
    EXPECT_EQ(ModelOutline(), outline);
    Close();
    EXPECT_EQ(SavedOutline(), outline);
  }
};

TEST_F(EditorCommands, NewEffectAndGroupGoUnderTheSelection) {
  Open();
  Select("Alpha");
  AnswerEntry("fresh");
  Command(CMD_NEW_EFFECT);
  FxNode* fresh = Find("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(EditorDialogStateGet()->selected_node, fresh);
  EXPECT_TRUE(FxNodeSettingsEqual(fresh, context_->current));
  // With an effect selected, the new effect goes beside it.
  Select("b1");
  AnswerEntry("next", 2);
  Command(CMD_NEW_EFFECT);
  EXPECT_EQ(Find("next")->flags, FX_NODE_DELTA);
  Select("Inner");
  AnswerEntry("Sub");
  Command(CMD_NEW_GROUP);
  // A cancelled entry dialog changes nothing.
  AnswerEntry("never", -1, false);
  Command(CMD_NEW_GROUP);
  ExpectSaved("Root(Alpha(a1,a2,fresh),Beta(Inner(i1,Sub()),b1,next),Empty(),top)");
}

TEST_F(EditorCommands, CloneRenameAndRegroup) {
  Open();
  Select("a1");
  AnswerEntry("a1 copy");
  Command(CMD_CLONE_EFFECT);
  Select("Beta");
  AnswerEntry("Gamma");
  Command(CMD_CLONE_GROUP);
  // The clone is a deep copy with the new name.
  ASSERT_NE(Find("Gamma"), nullptr);
  EXPECT_EQ(Outline(Find("Gamma")), "Gamma(Inner(i1),b1)");
  Select("a2");
  AnswerEntry("a2 renamed", 1);
  Command(CMD_EDIT_ENTRY);
  EXPECT_EQ(Find("a2 renamed")->flags & (FX_NODE_ANCHOR | FX_NODE_DELTA), FX_NODE_ANCHOR);
  Select("top");
  AnswerEntry("top group");
  Command(CMD_GROUP_FROM_EFFECT);
  ExpectSaved("Root(Alpha(a1,a2 renamed,a1 copy),Beta(Inner(i1),b1),Empty(),Gamma(Inner(i1),b1),top(top group))");
}

TEST_F(EditorCommands, DeleteAsksForEffectsAndFullGroupsAndRefusesTheRoot) {
  Open();
  Select("Empty");
  Command(CMD_DELETE);  // an empty group goes without a question
  EXPECT_EQ(Find("Empty"), nullptr);
  EXPECT_EQ(EditorDialogStateGet()->selected_node, nullptr);
  Select("Beta");
  script::MessageBox(IDCANCEL, [](const winplat::ui::MessageBoxView& v) { EXPECT_EQ(v.text, "Delete <Beta> group ?"); });
  Command(CMD_DELETE);
  EXPECT_NE(Find("Beta"), nullptr);
  Select("a1");
  script::MessageBox(IDOK, [](const winplat::ui::MessageBoxView& v) {
    EXPECT_EQ(v.text, "Delete <a1> node ?");
    EXPECT_EQ(v.caption, "Orvalis");
  });
  Command(CMD_DELETE);
  EXPECT_EQ(Find("a1"), nullptr);
  EXPECT_EQ(EditorDialogStateGet()->selected_node, nullptr);
  // The Delete key on the tree deletes too; the root is never deleted.
  Select("Root");
  SetFocus(Tree());
  driver::PressKey(VK_DELETE);
  EXPECT_NE(context_->store->root, nullptr);
  ExpectSaved("Root(Alpha(a2),Beta(Inner(i1),b1),top)");
}

TEST_F(EditorCommands, CopyAndPasteThroughTheClipboardFile) {
  Open();
  Select("Beta");
  Command(CMD_COPY);
  EXPECT_TRUE(std::filesystem::exists(kClipboardFile));
  Select("Alpha");
  Command(CMD_PASTE);  // the copied group itself
  Select("a1");
  Command(CMD_PASTE_CHILDREN);  // its children, beside the effect
  // An effect copied has no children: pasting without group inserts nothing and succeeds.
  Select("top");
  Command(CMD_COPY);
  Select("Empty");
  Command(CMD_PASTE_CHILDREN);
  ExpectSaved("Root(Alpha(a1,a2,Beta(Inner(i1),b1),Inner(i1),b1),Beta(Inner(i1),b1),Empty(),top)");
}

TEST_F(EditorCommands, FindWrapsWithABeep) {
  Open();
  Select("Root");
  script::Dialog([](HWND d) {
    SetDlgItemTextA(d, 109, "i");
    Click(GetDlgItem(d, IDOK));
    EXPECT_STREQ(TreeNodeText(EditorDialogStateGet()->selected_node), "Inner");
    Click(GetDlgItem(d, IDOK));
    EXPECT_STREQ(TreeNodeText(EditorDialogStateGet()->selected_node), "i1");
    winplat::ui::UiLogClear();
    Click(GetDlgItem(d, IDOK));  // nothing after i1: a beep, and the next search starts at the top
    bool beeped = false;
    for (const std::string& e : winplat::ui::UiLog()) beeped |= e.find("beep") != std::string::npos;
    EXPECT_TRUE(beeped);
    Click(GetDlgItem(d, IDOK));
    EXPECT_STREQ(TreeNodeText(EditorDialogStateGet()->selected_node), "Inner");
    // Only effects, with a pattern of its own: nothing after Inner, then from the top.
    driver::PickComboRow(GetDlgItem(d, 101), 0);
    SetDlgItemTextA(d, 109, "?2");
    Click(GetDlgItem(d, IDOK));
    EXPECT_STREQ(TreeNodeText(EditorDialogStateGet()->selected_node), "Inner");
    Click(GetDlgItem(d, IDOK));
    EXPECT_STREQ(TreeNodeText(EditorDialogStateGet()->selected_node), "a2");
    Click(GetDlgItem(d, IDCANCEL));
  });
  Command(CMD_FIND);
  ExpectViewMatchesModel();
}

TEST_F(EditorCommands, ExportAndImportOverTheFileDialogs) {
  Open();
  Select("Beta");
  script::SaveFile([](winplat::ui::FileDialogView& v) -> std::optional<std::string> {
    EXPECT_EQ(v.title, "Export Settings ...");
    return std::string("T:\\work\\beta.txt");
  });
  Command(CMD_EXPORT_EFFECTS);
  EXPECT_TRUE(std::filesystem::exists("beta.dat")) << "the extension becomes .dat";
  Select("Empty");
  script::OpenFile([](winplat::ui::FileDialogView& v) -> std::optional<std::string> {
    EXPECT_EQ(v.title, "Import Settings ...");
    return std::string("T:\\work\\beta.dat");
  });
  Command(CMD_IMPORT_EFFECTS);
  // An export never replaces the open settings file.
  script::SaveFile([](winplat::ui::FileDialogView&) -> std::optional<std::string> {
    return std::string("T:\\work\\settings.dat");
  });
  script::MessageBox(IDYES);  // the chooser's question about the existing file
  script::MessageBox(IDOK, [](const winplat::ui::MessageBoxView& v) {
    EXPECT_EQ(v.text, "File <T:\\work\\settings.dat>\nis the open settings file");
  });
  Command(CMD_EXPORT_EFFECTS);
  // The exported group itself comes back under the target.
  ExpectSaved("Root(Alpha(a1,a2),Beta(Inner(i1),b1),Empty(Beta(Inner(i1),b1)),top)");
}

TEST_F(EditorCommands, AFailedImportChangesNothingAndShowsBothMessages) {
  scratch_.Write("work/bad.dat", "VERSION = 2\nORV_SETTINGS \"Wipes.3\" DIR { ENG_LABEL=\"x\" ITEM { } \n");
  Open();
  Select("Alpha");
  script::OpenFile([](winplat::ui::FileDialogView&) -> std::optional<std::string> {
    return std::string("T:\\work\\bad.dat");
  });
  std::vector<std::string> texts;
  script::MessageBox(IDOK, [&](const winplat::ui::MessageBoxView& v) { texts.push_back(v.text); });
  script::MessageBox(IDOK, [&](const winplat::ui::MessageBoxView& v) { texts.push_back(v.text); });
  Command(CMD_IMPORT_EFFECTS);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("bad.dat"), std::string::npos);
  EXPECT_EQ(texts[1], "Cannot load file\n<T:\\work\\bad.dat>");
  EXPECT_EQ(PackageFind(context_, "Wipes"), -1) << "a failed import registered its package";
  EXPECT_FALSE(context_->flags & CONTEXT_STORE_MODIFIED);
  ExpectSaved(kSampleOutline);
}

TEST_F(EditorCommands, ImportingAnEmptyFileGivesTheDefaultEffect) {
  scratch_.Write("work/empty.dat", "VERSION = 2\n");
  Open();
  TreeInsertCursor cursor;
  TreeInsertCursorInit(context_, dialog_, IDC_EDITOR_TREE, &cursor);
  ASSERT_TRUE(FxTreeImportFile(context_, dialog_, &cursor, "empty.dat", context_->store, Find("Empty"), 0));
  EXPECT_EQ(Outline(Find("Empty")), "Empty(Default)");
  ExpectViewMatchesModel();
}

// ---- dragging ----------------------------------------------------------------------------

class EditorDrag : public EditorCommands {
 protected:
  // The tree's client point in the dialog's client coordinates.
  POINT InDialog(POINT p) {
    ClientToScreen(Tree(), &p);
    ScreenToClient(dialog_, &p);
    return p;
  }
  // Starts dragging the named row.
  void Begin(const char* name) {
    const RECT r = Row(name);
    const POINT at{r.left + 4, (r.top + r.bottom) / 2};
    AdvanceClock(1000);  // not a double click with the last press
    driver::MouseButton(Tree(), at, WM_LBUTTONDOWN);
    driver::MoveMouse(Tree(), {at.x + 6, at.y + 6});
    ASSERT_TRUE(EditorTreeDrag()->dragging());
  }
  // Moves to y pixels below the named row's top (in the tree's client area); the dialog has
  // the mouse captured and hears it in its own coordinates.
  void Over(const char* name, int dy) {
    const RECT r = Row(name);
    last_ = {r.left + 4, r.top + dy};
    driver::MoveMouse(Tree(), last_);
  }
  void DropHere() {
    driver::MouseButton(Tree(), last_, WM_LBUTTONUP);
    ExpectViewMatchesModel();
  }
  POINT last_{0, 0};
};

TEST_F(EditorDrag, PositionTable) {
  Open();
  Expand("Alpha");
  Expand("Beta");
  const int h = Row("Alpha").bottom - Row("Alpha").top;
  ASSERT_GE(h, 12);
  struct Case {
    const char* over;
    int dy;
    const char* target;  // null: no drop there
    int position;
  };
  const Case cases[] = {
      {"Empty", h / 2, "Empty", 0},       // the middle of a group's row: into it
      {"Empty", 1, "Empty", -1},          // its top quarter: before
      {"Empty", h - 1, "Empty", 1},       // its bottom quarter: after
      {"top", h / 2, "top", -1},          // an effect's upper half: before
      {"top", h / 2 + 2, "top", 1},       // its lower half: after
      {"Beta", h - 1, "Inner", -1},       // after an expanded group: before its first child
      {"Alpha", h / 2, nullptr, 0},       // the dragged node's own parent
      {"a1", h / 2, nullptr, 0},          // the dragged node itself
  };
  Begin("a1");
  for (const Case& c : cases) {
    Over(c.over, c.dy);
    TreeDragController* drag = EditorTreeDrag();
    HTREEITEM target = c.position == 0 ? drag->drop_highlight() : drag->beside_target();
    if (!c.target) {
      EXPECT_EQ(drag->drop_highlight(), nullptr) << c.over << " " << c.dy;
      EXPECT_EQ(drag->beside_target(), nullptr) << c.over << " " << c.dy;
      continue;
    }
    EXPECT_EQ(target, ItemOf(c.target)) << c.over << " " << c.dy;
    if (c.position) {
      EXPECT_EQ(drag->beside_position(), c.position) << c.over << " " << c.dy;
    }
  }
  // Below the last row: after the last visible row.
  const POINT below = InDialog({10, Row("top").bottom + 5});
  SendMessageA(dialog_, WM_MOUSEMOVE, 0, MAKELPARAM(below.x, below.y));
  EXPECT_EQ(EditorTreeDrag()->beside_target(), ItemOf("top"));
  EXPECT_EQ(EditorTreeDrag()->beside_position(), 1);
  // Above the tree: before the first visible row, scrolling up.
  RECT tree{};
  GetWindowRect(Tree(), &tree);
  POINT above{tree.left + 10, tree.top - 4};
  ScreenToClient(dialog_, &above);
  SendMessageA(dialog_, WM_MOUSEMOVE, 0, MAKELPARAM(above.x, above.y));
  EXPECT_EQ(EditorTreeDrag()->autoscroll(), -1);
  SendMessageA(dialog_, WM_RBUTTONDOWN, 0, 0);
  EXPECT_FALSE(EditorTreeDrag()->dragging());
  EXPECT_EQ(ModelOutline(), kSampleOutline);
  ExpectViewMatchesModel();
}

TEST_F(EditorDrag, DropsMoveModelAndViewTogether) {
  Open();
  Expand("Alpha");
  Begin("a1");
  Over("Empty", Row("Empty").bottom - Row("Empty").top > 0 ? (Row("Empty").bottom - Row("Empty").top) / 2 : 8);
  DropHere();
  EXPECT_EQ(Find("a1")->parent, Find("Empty"));
  Begin("top");
  Over("Alpha", 1);
  DropHere();
  Begin("Beta");
  Over("Alpha", 1);
  DropHere();
  EXPECT_TRUE(context_->flags & CONTEXT_STORE_MODIFIED);
  ExpectSaved("Root(top,Beta(Inner(i1),b1),Alpha(a2),Empty(a1))");
}

// The pixels of the tree drawn in the hot row's colour.
std::size_t HotPixels(HWND tree) {
  const std::string path = "editor_tree_hot.png";
  EXPECT_TRUE(driver::Snapshot(tree, path));
  int width = 0, height = 0;
  const std::vector<COLORREF> pixels = PngPixels(path, &width, &height);
  return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), GetSysColor(COLOR_HOTLIGHT)));
}

// The row a drag starts on is hot while the pointer rests on it; the drag takes the mouse
// from the tree, and no row is hot while it runs nor after it ends, whether the drop moved
// the row or was refused.
TEST_F(EditorDrag, NoRowStaysHotDuringOrAfterADrag) {
  Open();
  Expand("Alpha");
  driver::MoveMouse(dialog_, {-400, -400});
  const std::size_t cold = HotPixels(Tree());
  const int h = Row("Alpha").bottom - Row("Alpha").top;
  struct Case {
    const char* over;
    const char* parent_after;
    const char* what;
  };
  const Case cases[] = {
      {"Alpha", "Alpha", "refused: a1's own group"},
      {"Empty", "Empty", "into Empty"},
  };
  for (const Case& c : cases) {
    const RECT r = Row("a1");
    driver::MoveMouse(Tree(), {r.left + 4, (r.top + r.bottom) / 2});
    ASSERT_GT(HotPixels(Tree()), cold) << "a1 is hot under the pointer";
    Begin("a1");
    Over(c.over, h / 2);
    EXPECT_EQ(HotPixels(Tree()), cold) << c.what << ", while dragging";
    DropHere();
    ASSERT_EQ(Find("a1")->parent, Find(c.parent_after)) << c.what;
    EXPECT_EQ(HotPixels(Tree()), cold) << c.what << ", after the drop";
  }
}

TEST_F(EditorDrag, ADropIntoAGroupNeverExpandedShowsTheStoresOrder) {
  Open();
  const int h = Row("Beta").bottom - Row("Beta").top;
  Begin("top");
  Over("Beta", h / 2);
  DropHere();
  EXPECT_EQ(Outline(Find("Beta")), "Beta(Inner(i1),b1,top)");
  // The group's other children come in when it opens, around the item dropped there.
  Expand("Beta");
  ExpectSaved("Root(Alpha(a1,a2),Beta(Inner(i1),b1,top),Empty())");
}

TEST_F(EditorDrag, ItemMovesOfTheControllerFollowTheModelsMoves) {
  Open();
  Expand("Alpha");
  Expand("Beta");
  Expand("Inner");
  Begin("b1");
  SendMessageA(dialog_, WM_RBUTTONDOWN, 0, 0);  // the controller now knows the tree
  TreeDragController* drag = EditorTreeDrag();
  struct Case {
    const char* item;
    const char* beside;
    int position;  // as MoveNode takes it
    const char* outline;
  };
  const Case cases[] = {
      {"a2", "a1", -1, "Root(Alpha(a2,a1),Beta(Inner(i1),b1),Empty(),top)"},    // first of its parent
      {"top", "Alpha", 1, "Root(Alpha(a2,a1),top,Beta(Inner(i1),b1),Empty())"},  // after an item
      {"Inner", "Empty", 0, "Root(Alpha(a2,a1),top,Beta(b1),Empty(Inner(i1)))"}, // last child, with its own
  };
  for (const Case& c : cases) {
    HTREEITEM item = ItemOf(c.item);
    HTREEITEM beside = ItemOf(c.beside);
    ASSERT_TRUE(drag->MoveNode(item, beside, c.position));
    HTREEITEM moved = c.position < 0 ? drag->MoveItemFirst(beside, item)
                      : c.position > 0 ? drag->MoveItemAfter(beside, item)
                                       : drag->MoveItemLast(beside, item);
    ASSERT_NE(moved, nullptr) << c.item;
    EXPECT_EQ(Find(c.item)->view_item, moved) << "the node follows its copy";
    ExpectViewMatchesModel();
    EXPECT_EQ(ModelOutline(), c.outline);
  }
  const auto count = [&] { return SendMessageA(Tree(), TVM_GETCOUNT, 0, 0); };
  const LRESULT before = count();
  drag->RemoveItem(ItemOf("Empty"));
  EXPECT_EQ(count(), before - 3) << "the item goes with its descendants";
}

TEST_F(EditorCommands, CursorStackInsertionAndDeletingAllItems) {
  Open();
  TreeInsertCursor cursor;
  TreeInsertCursorInit(context_, dialog_, IDC_EDITOR_TREE, &cursor);
  EXPECT_EQ(TreeCursorPop(&cursor), 0) << "the bottom entry stays";
  HTREEITEM outer = TreeInsertItem(context_, &cursor, "outer", nullptr);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(TreeCursorPush(&cursor), 1);
  HTREEITEM inner = TreeInsertItem(context_, &cursor, "inner", nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(Tree(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(inner))),
            outer);
  EXPECT_EQ(TreeCursorPop(&cursor), 1);
  EXPECT_EQ(cursor.last, outer);
  int pushed = 0;
  while (TreeCursorPush(&cursor)) ++pushed;
  EXPECT_EQ(pushed, kTreeCursorDepth - 1) << "a full stack refuses";
  TreeDeleteItem(context_, &cursor, outer);
  TreeInsertCursorDone(context_, &cursor);
  EXPECT_EQ(TreeInsertItem(context_, &cursor, "late", nullptr), nullptr) << "a finished cursor inserts nothing";

  Expand("Beta");
  TreeInsertCursorInit(context_, dialog_, IDC_EDITOR_TREE, &cursor);
  TreeDeleteAllItems(context_, &cursor);
  EXPECT_EQ(SendMessageA(Tree(), TVM_GETCOUNT, 0, 0), 0);
  for (const char* name : {"Root", "Beta", "Inner", "a1"}) {
    EXPECT_EQ(Find(name)->view_item, nullptr) << name;
    EXPECT_FALSE(Find(name)->flags & FX_NODE_VIEW_FILLED) << name;
  }
  // The store can be shown again from the top.
  EditorFillTree(context_, dialog_, nullptr);
  Expand("Beta");
  ExpectViewMatchesModel();
}

TEST_F(EditorDrag, ARefusedDropChangesNothing) {
  Open();
  Expand("Alpha");
  Expand("Beta");
  const int h = Row("Inner").bottom - Row("Inner").top;
  // A group into its own child, onto itself, into its own parent.
  for (const char* over : {"Inner", "Beta"}) {
    Begin("Beta");
    Over(over, h / 2);
    DropHere();
  }
  Begin("a1");
  Over("Alpha", h / 2);
  DropHere();
  EXPECT_FALSE(context_->flags & CONTEXT_STORE_MODIFIED);
  ExpectSaved(kSampleOutline);
}

// A drop moves an effect, and loads nothing: the row shown selected afterwards is the loaded
// effect's, wherever it went, so that what the settings dialog updates is what it shows. A
// cancelled drag loads nothing either.
TEST_F(EditorDrag, AfterEveryDropTheSelectedRowIsTheLoadedEffect) {
  Open();
  Expand("Alpha");
  Expand("Beta");
  const int h = Row("top").bottom - Row("top").top;
  struct Case {
    const char* dragged;
    const char* over;
    int dy;
    bool clicked_first;  // the dragged row's menu was opened and left first
  };
  const Case cases[] = {
      {"b1", "top", h - 1, false},     // another effect, after the last row
      {"a2", "Empty", h / 2, true},    // another effect, into a group, its menu seen before
      {"a1", "Inner", h / 2, false},   // the loaded effect itself, into a group
      {"Empty", "Beta", 1, false},     // a group, before another
      {"Inner", "top", h - 1, false},  // the group holding the loaded effect
  };
  FxSettings stored[5];
  const char* const effects[] = {"a1", "a2", "b1", "i1", "top"};
  for (int i = 0; i < 5; ++i) FxSettingsCopy(&stored[i], Find(effects[i])->settings);
  Select("a1");
  FxSettings loaded;
  FxSettingsCopy(&loaded, context_->current);
  for (const Case& c : cases) {
    if (c.clicked_first) {
      script::Menu(0u);
      const RECT r = Row(c.dragged);
      driver::RightClick(Tree(), {r.left + 4, (r.top + r.bottom) / 2});
    }
    Begin(c.dragged);
    Over(c.over, c.dy);
    DropHere();
    EditorDialogState* state = EditorDialogStateGet();
    const auto caret = reinterpret_cast<HTREEITEM>(SendMessageA(Tree(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    EXPECT_EQ(caret, ItemOf("a1")) << c.dragged;
    EXPECT_EQ(state->selected_node, Find("a1")) << c.dragged;
    EXPECT_EQ(state->selected_item, ItemOf("a1")) << c.dragged;
    EXPECT_TRUE(FxSettingsEqual(context_->current, &loaded)) << c.dragged;
  }
  EXPECT_EQ(ModelOutline(), "Root(Alpha(),Empty(a2),Beta(),top,Inner(i1,a1),b1)");
  // A drag cancelled with the right button loads nothing either.
  Begin("b1");
  Over("top", 1);
  SendMessageA(dialog_, WM_RBUTTONDOWN, 0, 0);
  EXPECT_EQ(SendMessageA(Tree(), TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(ItemOf("a1")));
  EXPECT_EQ(EditorDialogStateGet()->selected_node, Find("a1"));
  EXPECT_TRUE(FxSettingsEqual(context_->current, &loaded));
  // Updating from the settings dialog writes the edit into the loaded effect alone.
  FxSettingsMixer(context_->current)->level = 0xFFFF;
  script::Dialog([](HWND d) {
    char caption[128] = "";
    GetWindowTextA(d, caption, sizeof caption);
    EXPECT_NE(std::string(caption).find("\"a1\""), std::string::npos) << caption;
    Click(GetDlgItem(d, 102));
  });
  Command(CMD_TAB_MIXER);
  EXPECT_EQ(FxSettingsMixer(Find("a1")->settings)->level, 0xFFFF);
  for (int i = 1; i < 5; ++i)
    EXPECT_TRUE(FxSettingsEqual(Find(effects[i])->settings, &stored[i])) << effects[i] << " changed";
}

// Where nothing is loaded (the embedded page before a choice), a drop leaves no row selected.
TEST_F(EditorDrag, ADropWithNothingLoadedLeavesNoRowSelected) {
  EditorSessionParams params{};
  context_ = EditorSessionOpen(&params);
  ASSERT_NE(context_, nullptr);
  // The page is a child: a host's dialog holds it.
  HWND host = CreateDialogIndirectParamA(
      Self(), &kHostDialog, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
  dialog_ = CreateDialogParamA(Self(), MAKEINTRESOURCEA(kEmbeddedDialogResource), host, EditorDialogProc, 0);
  ASSERT_NE(dialog_, nullptr);
  Pump();
  Expand("Alpha");
  ASSERT_EQ(EditorDialogStateGet()->selected_node, nullptr);
  Begin("a2");
  Over("top", Row("top").bottom - Row("top").top - 1);
  DropHere();
  EXPECT_EQ(SendMessageA(Tree(), TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  EXPECT_EQ(EditorDialogStateGet()->selected_node, nullptr);
  EXPECT_EQ(ModelOutline(), "Root(Alpha(a1),Beta(Inner(i1),b1),Empty(),top,a2)");
  Close();
  DestroyWindow(host);
}

// ---- menus -------------------------------------------------------------------------------

const MenuRowView* RowOf(const std::vector<MenuRowView>& rows, const std::string& text) {
  for (const MenuRowView& r : rows) {
    if (r.text == text) return &r;
    if (const MenuRowView* inner = RowOf(r.submenu, text)) return inner;
  }
  return nullptr;
}

TEST_F(EditorCommands, ContextMenusByNodeAndTheirStates) {
  Open();
  Select("a1");
  struct Case {
    const char* node;
    const char* first_row;
    bool restore_grayed;
    bool set_grayed;
  };
  const Case cases[] = {
      {"a1", "Eigenschaften ...", true, true},    // the loaded effect, unchanged
      {"a2", "Eigenschaften ...", false, true},   // another effect: set only on the loaded one
      {"Alpha", "Eigenschaften ...", false, false},
      {"Root", "new Effect ...", false, false},
  };
  for (const Case& c : cases) {
    Select("a1");
    const RECT r = Row(c.node);
    POINT at{r.left + 4, (r.top + r.bottom) / 2};
    script::Menu([&](const winplat::ui::MenuView& v) -> UINT {
      EXPECT_EQ(v.rows.front().text, c.first_row) << c.node;
      if (const MenuRowView* restore = RowOf(v.rows, "restore")) {
        EXPECT_EQ(restore->grayed, c.restore_grayed) << c.node;
      }
      if (const MenuRowView* set = RowOf(v.rows, "set effect")) {
        EXPECT_EQ(set->grayed, c.set_grayed) << c.node;
      }
      return 0;
    });
    driver::RightClick(Tree(), at);
    EXPECT_EQ(EditorDialogStateGet()->selected_node, Find(c.node));
  }
  // After a change of the current settings both are offered.
  Select("a1");
  FxSettingsMixer(context_->current)->level = 100;
  const RECT r = Row("a1");
  script::Menu([&](const winplat::ui::MenuView& v) -> UINT {
    EXPECT_FALSE(RowOf(v.rows, "restore")->grayed);
    EXPECT_FALSE(RowOf(v.rows, "set effect")->grayed);
    return CMD_SET_EFFECT;
  });
  driver::RightClick(Tree(), {r.left + 4, (r.top + r.bottom) / 2});
  EXPECT_EQ(FxSettingsMixer(Find("a1")->settings)->level, 100);
}

// A right click opens the row's menu before the row's tip is due; the tip does not come over
// the menu while it stays open.
TEST_F(EditorCommands, TheTreesTipKeepsOffItsContextMenu) {
  Open();
  const RECT r = Row("top");
  bool tip_over_menu = true;
  script::Menu([&](const winplat::ui::MenuView&) -> UINT {
    AdvanceClock(1000);  // twice the tip's delay
    tip_over_menu = ShownTip() != nullptr;
    return 0;
  });
  driver::RightClick(Tree(), {r.left + 4, (r.top + r.bottom) / 2});
  EXPECT_FALSE(tip_over_menu);
}

// "Eigenschaften ..." and "clone Effect ..." from an effect's menu: the loaded effect takes the
// edited current settings, as always; any other effect is renamed with its own settings, and
// its clone is a copy of it.
TEST_F(EditorCommands, RenamingOrCloningFromTheMenuKeepsTheClickedEffectsSettings) {
  struct Case {
    const char* clicked;
    UINT command;
    const char* name;     // what the entry dialog answers
    bool takes_the_edit;  // the named effect ends with the edited settings, else the clicked one's
  };
  const Case cases[] = {
      {"a2", CMD_EDIT_ENTRY, "a2 renamed", false},
      {"b1", CMD_CLONE_EFFECT, "b1 copy", false},
      {"a1", CMD_CLONE_EFFECT, "a1 copy", true},
      {"a1", CMD_EDIT_ENTRY, "a1 renamed", true},
  };
  Open();
  Expand("Alpha");
  Expand("Beta");
  for (const Case& c : cases) {
    Select("a1");
    FxSettingsMixer(context_->current)->level = 100;
    FxSettings edited;
    FxSettingsCopy(&edited, context_->current);
    FxSettings clicked;
    FxSettingsInit(&clicked);
    FxNodeResolveSettings(Find(c.clicked), &clicked, 0);
    script::Menu(c.command);
    AnswerEntry(c.name);
    const RECT r = Row(c.clicked);
    driver::RightClick(Tree(), {r.left + 4, (r.top + r.bottom) / 2});
    FxNode* named = Find(c.name);
    ASSERT_NE(named, nullptr) << c.name;
    EXPECT_TRUE(FxNodeSettingsEqual(named, c.takes_the_edit ? &edited : &clicked)) << c.name;
    if (c.command == CMD_CLONE_EFFECT) {
      EXPECT_TRUE(FxNodeSettingsEqual(Find(c.clicked), &clicked)) << c.clicked;
    }
    // The effect shown selected is the one loaded.
    EXPECT_EQ(EditorDialogStateGet()->selected_node, named) << c.name;
    EXPECT_TRUE(FxNodeSettingsEqual(named, context_->current)) << c.name;
  }
  ExpectSaved("Root(Alpha(a1 renamed,a2 renamed,a1 copy),Beta(Inner(i1),b1,b1 copy),Empty(),top)");
}

TEST_F(EditorCommands, OptionsMenuStates) {
  struct Case {
    std::uint32_t flags;
    int menu_command;
    const char* checked;
    bool length_shown;
  };
  const Case cases[] = {
      {0, 0, "100%", false},
      {0, 1261, "50%", false},
      {CONTEXT_STANDALONE, 1281, "2 sec", true},
      {CONTEXT_STANDALONE, 1288, "30 NTSC", true},
      {0, 1271, "smooth (interpolation)", false},
  };
  for (const Case& c : cases) {
    Open(c.flags);
    if (c.menu_command) Command(c.menu_command);
    script::Menu([&](const winplat::ui::MenuView& v) -> UINT {
      const MenuRowView* row = RowOf(v.rows, c.checked);
      EXPECT_TRUE(row && row->checked) << c.checked;
      EXPECT_EQ(RowOf(v.rows, "Preview-Len") != nullptr, c.length_shown);
      return 0;
    });
    Command(IDC_EDITOR_MENU);
    if (c.menu_command == 1281) {
      EXPECT_EQ(context_->preview_frames, 50u);
    }
    Close();
  }
}

TEST_F(EditorCommands, PreviewRateRowsChangeTheSecondRateAndTheFirstStaysAsOpened) {
  Open(CONTEXT_STANDALONE);
  ASSERT_EQ(context_->preview_rate, 25);
  ASSERT_EQ(context_->preview_frames, 50u);
  Command(1288);  // "30 NTSC"
  EXPECT_EQ(context_->preview_rate, 25) << "the rate the session set";
  EXPECT_EQ(context_->preview_rate2, 30);
  EXPECT_EQ(context_->preview_settings->fps, 30);
  EXPECT_EQ(context_->preview_frames, 50u);
  script::Menu([](const winplat::ui::MenuView& v) -> UINT {
    EXPECT_TRUE(RowOf(v.rows, "30 NTSC")->checked);
    EXPECT_FALSE(RowOf(v.rows, "25 PAL")->checked);
    EXPECT_TRUE(RowOf(v.rows, "2 sec")->checked);
    return 0;
  });
  Command(IDC_EDITOR_MENU);
  // A length picked afterwards is counted at the session's rate: 3 seconds of 25 frames.
  Command(1282);
  EXPECT_EQ(context_->preview_frames, 75u);
  Close();
  // The next session takes the picked rate from the preferences.
  Open(CONTEXT_STANDALONE);
  EXPECT_EQ(context_->preview_rate, 30);
  EXPECT_EQ(context_->preview_rate2, 30);
}

TEST_F(EditorCommands, SourceMenusFollowTheLayers) {
  Open();
  HWND video_a = GetDlgItem(dialog_, IDC_EDITOR_VIDEO_A);
  HWND video_b = GetDlgItem(dialog_, IDC_EDITOR_VIDEO_B);
  const MenuRow* a = EditorMenuTable(MENU_VIDEO_A);
  EXPECT_TRUE(a[2].flags & MENU_CHECKED);
  EXPECT_TRUE(a[7].flags & MENU_GRAYED);  // source A already shows video A
  SendMessageA(video_a, WM_COMMAND, 1203, 0);  // source A shows video B
  SendMessageA(video_b, WM_COMMAND, 1221, 0);  // source B shows video A
  const FxSources* src = FxSettingsSources(context_->current);
  EXPECT_EQ(src->source_a.kind, LAYER_VIDEO_B);
  EXPECT_EQ(src->source_b.kind, LAYER_VIDEO_A);
  EXPECT_FALSE(a[2].flags & MENU_CHECKED);
  EXPECT_TRUE(a[3].flags & MENU_CHECKED);
  EXPECT_FALSE(a[7].flags & MENU_GRAYED);
  Command(CMD_SWAP_SOURCES);
  EXPECT_EQ(src->source_a.kind, LAYER_VIDEO_A);
  EXPECT_EQ(src->source_b.kind, LAYER_VIDEO_B);
  EXPECT_TRUE(a[2].flags & MENU_CHECKED);
  EXPECT_TRUE(a[7].flags & MENU_GRAYED);
}

TEST_F(EditorCommands, AWorkStepOpensTheSettingsDialogAndCancelRestores) {
  Open();
  Select("a1");
  FxSettings before;
  FxSettingsCopy(&before, context_->current);
  script::Dialog([](HWND d) { Click(GetDlgItem(d, IDCANCEL)); });
  Command(CMD_TAB_MIXER);
  EXPECT_TRUE(FxSettingsEqual(context_->current, &before));
  EXPECT_FALSE(context_->flags & CONTEXT_STORE_MODIFIED);
}

TEST_F(EditorCommands, ExportSequenceRunsTheExportDialogAndStandaloneOkDoesFirst) {
  Open(CONTEXT_STANDALONE);
  std::vector<std::string> seen;
  const auto cancel_export = [&seen](HWND d) {
    char caption[64];
    GetWindowTextA(d, caption, sizeof caption);
    seen.push_back(caption);
    Click(GetDlgItem(d, IDCANCEL));
  };
  script::Dialog(cancel_export);
  Command(CMD_EXPORT_SEQUENCE);
  script::Dialog(cancel_export);
  script::MessageBox(IDNO, [&seen](const winplat::ui::MessageBoxView& box) { seen.push_back(box.text); });
  Command(IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"Export Sequence", "Export Sequence", "Verlassen ?"}));
  EXPECT_TRUE(IsWindow(dialog_));
}

// ---- pictures ------------------------------------------------------------------------------

// The resource numbers of the library's icons that the icon statics of a dialog show, sorted.
std::vector<int> IconStatics(HWND dialog) {
  const HINSTANCE module = winplat::ModuleOfAddress(reinterpret_cast<const void*>(&EditorDialogProc));
  std::vector<int> numbers;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (std::string(cls) != WC_STATICA || (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    const auto icon = reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0));
    int number = 0;
    for (int n = 1; n < 64 && !number; ++n)
      if (icon && icon == LoadIconA(module, MAKEINTRESOURCEA(static_cast<WORD>(n)))) number = n;
    numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

TEST_F(EditorCommands, TheWorkStepsShowTheLibrarysIconsAndTheInformationItsPictures) {
  const std::vector<int> steps{5, 6, 7, 7, 10, 11, 19, 20, 23};
  // The embedded page in a host's dialog, as a host shows it.
  EditorSessionParams params{};
  context_ = EditorSessionOpen(&params);
  HWND host = CreateDialogIndirectParamA(
      Self(), &kHostDialog, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
  dialog_ = CreateDialogParamA(Self(), MAKEINTRESOURCEA(kEmbeddedDialogResource), host, EditorDialogProc, 0);
  ASSERT_NE(dialog_, nullptr);
  EXPECT_EQ(IconStatics(dialog_), steps) << "the embedded page";
  Close();
  DestroyWindow(host);
  Open();
  EXPECT_EQ(IconStatics(dialog_), steps) << "the full window";
  script::Dialog([](HWND info) {
    EXPECT_EQ(IconStatics(info), std::vector<int>{33});
    HWND picture = nullptr;
    for (HWND c = GetWindow(info, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) picture = c;
    ASSERT_NE(picture, nullptr);
    const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP size{};
    ASSERT_TRUE(bitmap && GetObjectA(bitmap, sizeof size, &size));
    EXPECT_EQ(size.bmWidth, 372);
    EXPECT_EQ(size.bmHeight, 48);
    // The figures of the text depend on the machine; the picture pins the rest.
    SetDlgItemTextA(info, 101, "");
    ExpectPinnedSnapshot(info, "info_dialog");
    Click(GetDlgItem(info, IDOK));
  });
  Command(CMD_INFO);
}

// ---- file drop ---------------------------------------------------------------------------

TEST_F(EditorCommands, DroppedFilesBecomeSources) {
  for (const char* name : {"one.ppm", "two.ppm", "three.ppm"})
    scratch_.Write(std::string("work/") + name, "P6\n2 2\n255\n000000000000");
  scratch_.MakeDir("work/set/Gfx");
  scratch_.MakeDir("work/set/Alpha");
  Open();
  HWND video_a = GetDlgItem(dialog_, IDC_EDITOR_VIDEO_A);
  ASSERT_TRUE(driver::DropFiles(video_a, driver::Centre(video_a),
                                {"T:\\work\\one.ppm", "T:\\work\\two.ppm", "T:\\work\\three.ppm"}));
  const FxLayer& a = FxSettingsSources(context_->current)->source_a;
  EXPECT_EQ(a.kind, LAYER_FILE);
  const std::string list = CatalogueEntryName(CatalogueEntryFromId(a.entry), 0);
  EXPECT_NE(list.find("@(3, "), std::string::npos) << list;
  EXPECT_EQ(CatalogueEntryFromId(a.entry)->member_count, 3u);

  HWND overlay = GetDlgItem(dialog_, IDC_EDITOR_OVERLAY);
  ASSERT_TRUE(driver::DropFiles(overlay, driver::Centre(overlay), {"T:\\work\\set\\Gfx"}));
  const FxOverlay* o = FxSettingsOverlay(context_->current);
  EXPECT_EQ(o->overlay_gfx.kind, LAYER_FILE);
  EXPECT_NE(std::string(CatalogueEntryName(CatalogueEntryFromId(o->overlay_msk.entry), 0)).find("Alpha"),
            std::string::npos);

  // Anywhere else: the mixer's mask, and a fade becomes plain.
  FxSettingsMixer(context_->current)->mode = MODE_FADE;
  HWND result = GetDlgItem(dialog_, IDC_EDITOR_RESULT);
  ASSERT_TRUE(driver::DropFiles(result, driver::Centre(result), {"T:\\work\\one.ppm"}));
  EXPECT_EQ(FxSettingsMixer(context_->current)->alpha_msk.kind, LAYER_FILE);
  EXPECT_EQ(FxSettingsMixer(context_->current)->mode, MODE_PLAIN);
}

TEST(EditorDropResolve, GfxAndAlphaBesideOrBelow) {
  ScratchDir scratch;
  scratch.MakeDir("set/Gfx");
  scratch.MakeDir("set/Alpha");
  scratch.MakeDir("lone/Gfx");
  char gfx[256];
  char alpha[256];
  EXPECT_EQ(DropResolveGfxAlpha(scratch.Win("set\\Gfx").c_str(), "Gfx", "Alpha", gfx, sizeof gfx, alpha, sizeof alpha), 1);
  EXPECT_EQ(std::string(alpha), scratch.Win("set\\Alpha"));
  EXPECT_EQ(DropResolveGfxAlpha(scratch.Win("set\\alpha").c_str(), "Gfx", "Alpha", gfx, sizeof gfx, alpha, sizeof alpha), 1);
  EXPECT_EQ(DropResolveGfxAlpha(scratch.Win("set").c_str(), "Gfx", "Alpha", gfx, sizeof gfx, alpha, sizeof alpha), 1);
  EXPECT_EQ(std::string(gfx), scratch.Win("set\\Gfx"));
  EXPECT_EQ(DropResolveGfxAlpha(scratch.Win("lone").c_str(), "Gfx", "Alpha", gfx, sizeof gfx, alpha, sizeof alpha), 0);
}

TEST(EditorFileNames, SettingsExtensionAndSplit) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"C:\\out\\name", "C:\\out\\name.dat"},
                        {"C:\\out\\name.txt", "C:\\out\\name.dat"},
                        {"C:\\my.dir\\name", "C:\\my.dir\\name.dat"},
                        {"name.dat", "name.dat"}};
  for (const Case& c : cases) {
    char path[256];
    std::snprintf(path, sizeof path, "%s", c.in);
    SettingsFileExtension(path, sizeof path);
    EXPECT_STREQ(path, c.out);
  }
  char folder[64];
  char name[64];
  FileRequestSplit("c:\\tmp\\out.dat", folder, sizeof folder, name, sizeof name);
  EXPECT_STREQ(folder, "c:\\tmp\\");
  EXPECT_STREQ(name, "out.dat");
  FileRequestSplit(nullptr, folder, sizeof folder, name, sizeof name);
  EXPECT_STREQ(folder, "C:\\");
  EXPECT_STREQ(name, "");
}

}  // namespace
