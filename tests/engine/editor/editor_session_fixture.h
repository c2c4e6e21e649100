// What the editor session's tests share: a sandbox (a scratch drive holding the working
// folder with the settings file, a scratch registry), the window layer headless on the
// test's clock, synthetic video inputs, the main dialog opened on a session, and helpers
// that read the store back and walk the tree view against the model.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "editor_fixture.h"
#include "engine/editor/editor_commands.h"
#include "engine/editor/editor_dialog.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/tree_binding.h"
#include "engine/editor/tree_drag.h"
#include "engine/store/desc_reader.h"
#include "engine/store/fx_tree.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/win/scratch_dir.h"

// The store the sessions open: groups with effects, a nested group, an empty group, an
// effect at the top.
inline constexpr const char* kSampleStore =
    "VERSION = 2\n"
    "ORV_SETTINGS\n"
    "DIR { ENG_LABEL=\"Alpha\" ENG_COMMENT=\"first group\"\n"
    "  ITEM { ENG_LABEL=\"a1\" FXSETTINGS { MODE_PLAIN LEVEL=60000 } }\n"
    "  ITEM { ENG_LABEL=\"a2\" FXSETTINGS { MODE_COLOR } } }\n"
    "DIR { ENG_LABEL=\"Beta\"\n"
    "  DIR { ENG_LABEL=\"Inner\" ITEM { ENG_LABEL=\"i1\" FXSETTINGS { MODE_TEXTURE } } }\n"
    "  ITEM { ENG_LABEL=\"b1\" FXSETTINGS { MODE_AM } } }\n"
    "DIR { ENG_LABEL=\"Empty\" }\n"
    "ITEM { ENG_LABEL=\"top\" }\n";
inline constexpr const char* kSampleOutline = "Root(Alpha(a1,a2),Beta(Inner(i1),b1),Empty(),top)";

// The tree as text: groups with their children in brackets, effects by name.
inline std::string Outline(const FxNode* node) {
  std::string text = TreeNodeText(node);
  if (node->kind != FX_NODE_GROUP) return text;
  text += "(";
  bool first = true;
  for (FxNode* c = FxNodeFirstChild(const_cast<FxNode*>(node)); c; c = FxNodeNextSibling(c)) {
    if (!first) text += ",";
    first = false;
    text += Outline(c);
  }
  return text + ")";
}

class EditorSessionTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InitCommonControls();
    old_cwd_ = std::filesystem::current_path();
    scratch_.MakeDir("work");
    scratch_.Write("work/settings.dat", kSampleStore);
    std::filesystem::current_path(scratch_.Fs("work"));
    setenv("ORV_REGISTRY", scratch_.Fs("registry.reg").c_str(), 1);
    PreviewVideoSourceSet(&inputs_, SyntheticInputs::Pull);
  }
  void TearDown() override {
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    winplat::ui::driver::Pump();
    if (EditorSessionContext()) EditorSessionClose(0);
    UiTest::TearDown();
    PreviewVideoSourceSet(nullptr, nullptr);
    std::filesystem::current_path(old_cwd_);
    unsetenv("ORV_REGISTRY");
  }

  // Opens a session and the main dialog on it (the full window unless embedded).
  HWND Open(std::uint32_t flags = 0, bool embedded = false) {
    EditorSessionParams params{};
    params.flags = flags;
    context_ = EditorSessionOpen(&params);
    EXPECT_NE(context_, nullptr);
    if (!embedded) EditorDialogStateGet()->embedded = 0;
    dialog_ = CreateDialogParamA(Self(), MAKEINTRESOURCEA(embedded ? kEmbeddedDialogResource : kMainDialogResource),
                                 nullptr, EditorDialogProc, 0);
    EXPECT_NE(dialog_, nullptr);
    winplat::ui::driver::Pump();
    return dialog_;
  }
  // Destroys the dialog and closes the session, which saves the store when it changed.
  void Close() {
    DestroyWindow(dialog_);
    dialog_ = nullptr;
    winplat::ui::driver::Pump();
    EditorSessionClose(0);
    context_ = nullptr;
  }
  // The settings file as the reader reads it back.
  std::string SavedOutline() {
    FxTree* tree = FxTreeCreate();
    FxNode* root = FxNodeNew(tree, nullptr);
    FxNodeData data{};
    data.texts[FX_LANG_ENG].label = "Root";
    data.kind = FX_NODE_GROUP;
    FxNodeSetData(tree, root, &data);
    FxNodeAppend(tree, root, nullptr);
    const bool read = DescReadFile(nullptr, "settings.dat", tree);
    const std::string text = read ? Outline(tree->root) : "(unreadable)";
    FxTreeFree(tree);
    return text;
  }
  std::string ModelOutline() { return Outline(context_->store->root); }

  HWND Tree() { return GetDlgItem(dialog_, IDC_EDITOR_TREE); }
  FxNode* Find(const char* name) {
    FxTreeIter iter;
    FxTreeIterInit(&iter);
    FxTreeIterSetTree(&iter, context_->store);
    if (std::string(TreeNodeText(context_->store->root)) == name) return context_->store->root;
    while (FxNode* n = FxTreeIterNext(&iter))
      if (std::string(TreeNodeText(n)) == name) return n;
    return nullptr;
  }
  HTREEITEM ItemOf(const char* name) {
    FxNode* node = Find(name);
    TreeInsertCursor cursor;
    TreeInsertCursorInit(context_, dialog_, IDC_EDITOR_TREE, &cursor);
    TreeEnsureNodeItem(context_, &cursor, node);
    return static_cast<HTREEITEM>(node->view_item);
  }
  // Selects the named node as a click on its row would.
  void Select(const char* name) {
    SendMessageA(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ItemOf(name)));
    winplat::ui::driver::Pump();
  }
  void Command(int id) {
    SendMessageA(dialog_, WM_COMMAND, static_cast<WPARAM>(id), 0);
    winplat::ui::driver::Pump();
  }
  // The text rectangle of a row in the tree's client coordinates.
  RECT Row(const char* name) {
    RECT r{};
    TreeView_GetItemRect(Tree(), ItemOf(name), &r, TRUE);
    return r;
  }

  // Every shown node's item: its parameter is the node, its text the node's, its parent the
  // parent's item, and a filled group shows exactly its children in order.
  void ExpectViewMatchesModel() { Walk(context_->store->root); }

  ScratchDir scratch_;
  std::filesystem::path old_cwd_;
  SyntheticInputs inputs_;
  EditorContext* context_ = nullptr;
  HWND dialog_ = nullptr;

 private:
  void Walk(FxNode* node) {
    HWND tree = Tree();
    auto item = static_cast<HTREEITEM>(node->view_item);
    if (!item) return;
    char text[300] = "";
    TVITEMA data{};
    data.mask = TVIF_PARAM | TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(reinterpret_cast<FxNode*>(data.lParam), node);
    EXPECT_STREQ(text, TreeNodeText(node));
    auto parent = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT,
                                                           reinterpret_cast<LPARAM>(item)));
    EXPECT_EQ(parent, node->parent ? static_cast<HTREEITEM>(node->parent->view_item) : nullptr) << text;
    if (!(node->flags & FX_NODE_VIEW_FILLED)) return;
    auto child_item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                               reinterpret_cast<LPARAM>(item)));
    for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) {
      EXPECT_EQ(child_item, static_cast<HTREEITEM>(c->view_item)) << "child " << TreeNodeText(c) << " of " << text;
      Walk(c);
      child_item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                            reinterpret_cast<LPARAM>(child_item)));
    }
    EXPECT_EQ(child_item, nullptr) << "extra items under " << text;
  }
};
