/*
 * Writes a subtree of the effect store to a file, and brings a file's nodes back under a group. An
 * import reads into a scratch tree first; after a good read the nodes are copied under the target
 * and, given a cursor, shown in the tree view. Reading also changes the context's package table,
 * so a snapshot of it is taken beforehand and is then either freed or put back. Previews are held
 * busy throughout, and each way out has to end that.
 */
#include "engine/editor/store_transfer.h"

#include <utility>

#include "engine/editor/dialog_kit.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/tree_binding.h"
#include "engine/store/desc_reader.h"
#include "engine/store/desc_writer.h"
#include "engine/store/editor_context.h"
#include "engine/store/fx_tree.h"
#include "engine/store/store_messages.h"

namespace {

// The package table as it was before a read, with copies of its strings: a read that fails
// must not leave the packages it named registered.
struct PackageSnapshot {
  PackageTable table;
};

void TakeSnapshot(EditorContext* context, PackageSnapshot* snapshot) {
  snapshot->table = context->packages;
  // The table copy still shares its string pointers with the context. Each is replaced by a
  // duplicate, so strings freed during the read do not take the snapshot with them; null slots
  // stay null.
  for (char*& s : snapshot->table.strings) s = s ? ContextStringDup(context, s) : nullptr;
}

void DropSnapshot(EditorContext* context, PackageSnapshot* snapshot) {
  for (char* s : snapshot->table.strings) ContextStringFree(context, s);
}

void RestoreSnapshot(EditorContext* context, PackageSnapshot* snapshot) {
  for (char* s : context->packages.strings) ContextStringFree(context, s);
  // The duplicates now belong to the context, so a restored snapshot must not be dropped as well.
  context->packages = snapshot->table;
}

// The reader's messages over the window, or nowhere without one.
void Drop(void*, const char*) {}
void ShowOver(void* user, const char* text) {
  auto* pair = static_cast<std::pair<EditorContext*, HWND>*>(user);
  ShowError(pair->first, pair->second, "%s", text);
}

}  // namespace

int FxTreeSaveFile(EditorContext* context, HWND window, const char* path, FxNode* node) {
  PreviewBusyBegin(context);
  const int ok = DescWriteTree(context, path, node);
  if (!ok && window) ShowError(context, window, "Cannot save file\n<%s>", path);
  PreviewBusyEnd(context);
  return ok;
}

int FxTreeImportFile(EditorContext* context, HWND window, TreeInsertCursor* cursor, const char* path, FxTree* tree,
                     FxNode* target, int children_only) {
  PreviewBusyBegin(context);
  FxTree* scratch = FxTreeCreate();
  if (!scratch) {
    PreviewBusyEnd(context);
    return 0;
  }
  PackageSnapshot snapshot;
  TakeSnapshot(context, &snapshot);
  std::pair<EditorContext*, HWND> over{context, window};
  // The sink refers to a pair on this stack frame, so the previous sink has to be back before the
  // function returns.
  const StoreMessageSink previous =
      StoreSetMessageSink(window ? StoreMessageSink{ShowOver, &over} : StoreMessageSink{Drop, nullptr});
  const int ok = DescReadFile(context, path, scratch) && scratch->root;
  StoreSetMessageSink(previous);
  if (ok) {
    DropSnapshot(context, &snapshot);
    FxNode* source = scratch->root;
    // The copy takes what lies below source, so stepping to the root's first child leaves out that
    // child itself.
    if (children_only && FxNodeFirstChild(source)) source = FxNodeFirstChild(source);
    FxNode* last_before = nullptr;
    for (FxNode* c = FxNodeFirstChild(target); c; c = FxNodeNextSibling(c)) last_before = c;
    FxNodeCopyChildren(tree, source, target);
    if (cursor) {
      // The copies are the target's children after the ones it had.
      FxNode* first = last_before ? FxNodeNextSibling(last_before) : FxNodeFirstChild(target);
      // A target that is shown but not yet filled gets no items here: its children, the copies
      // included, are inserted when it is expanded.
      if (target->view_item && (target->flags & FX_NODE_VIEW_FILLED)) {
        for (FxNode* c = first; c; c = FxNodeNextSibling(c)) TreeInsertNodeUnderParent(context, tree, c, cursor);
      } else if (!target->view_item) {
        TreeEnsureNodeItem(context, cursor, target);
      }
      if (target->view_item) {
        TreeSelectItem(context, cursor, static_cast<HTREEITEM>(target->view_item));
        TreeExpandItem(context, cursor, static_cast<HTREEITEM>(target->view_item), 1);
      }
    }
  } else {
    RestoreSnapshot(context, &snapshot);
    if (window) ShowError(context, window, "Cannot load file\n<%s>", path);
  }
  FxTreeFree(scratch);
  PreviewBusyEnd(context);
  return ok;
}
