// The dispatch of the main editor dialog's commands and the commands it runs: the buttons, the
// store edits (new, clone, rename, delete, regroup, export, import, copy and paste), Find and
// the documents. The menus that send most of them are in editor_menus.cpp.
#include "engine/editor/editor_commands.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/volumes.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/dialog_kit.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/preview_settings.h"
#include "engine/editor/sequence_export.h"
#include "engine/editor/store_transfer.h"
#include "engine/editor/tree_binding.h"
#include "engine/store/editor_context.h"
#include "engine/store/fx_tree.h"
#include "engine/store/host_values.h"
#include "engine/store/store_identity.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"

namespace {

// The maker's web site and mail address behind the main menu's last rows.
constexpr const char* kMakerWeb = "http://www.kelvane.example/";
constexpr const char* kMakerMail = "mailto:info@kelvane.example";
constexpr const char* kNoCd = "Bitte legen Sie zuerst die Orvalis CDRom ein.";
constexpr int kCdPathSize = 64;

// Binds a new cursor to the dialog's tree control. Commands make one for the tree work at hand
// instead of keeping it in the dialog state.
TreeInsertCursor Cursor(EditorDialogState* state) {
  TreeInsertCursor cursor;
  TreeInsertCursorInit(state->context, state->window, IDC_EDITOR_TREE, &cursor);
  return cursor;
}

void Refresh(EditorDialogState* state) { EditorRefreshPreviews(state); }

void MarkModified(EditorContext* context) { context->flags |= CONTEXT_STORE_MODIFIED; }

// ---- store commands ----------------------------------------------------------------------

void FreeEntry(EditorContext* context, EntryRecord* entry) {
  // For the result record of an entry dialog, whose strings come from the context. Commands call
  // it after a cancelled dialog too, so the record must start zeroed. The entry handed to the
  // dialog must not come here: its strings are literals or belong to a node.
  ContextStringFree(context, entry->label);
  ContextStringFree(context, entry->comment);
  entry->label = entry->comment = nullptr;
}

// The entry dialog with the previews paused.
int AskEntry(EditorDialogState* state, int mode, const EntryRecord* entry, EntryRecord* result) {
  // The entry dialog is modal, so the previews stand still until it closes. Pause and resume have
  // to stay paired, whatever the dialog answers.
  PreviewPauseAll(state->context);
  const int ok = RunEntryDialog(state->context, state->window, mode, entry, result);
  PreviewResumeAll(state->context);
  return ok;
}

// Node data with the node's five name pairs and slot 1 from the entry.
FxNodeData DataWithEntry(const FxNode* node, const EntryRecord* result) {
  // A field left blank is passed on as empty text rather than null, because EntryFromNode takes
  // null as the sign to fall back to the ENG text. Callers free the result record after the node
  // has been given this data, not before.
  FxNodeData data = node ? FxNodeDataOf(node) : FxNodeData{};
  data.texts[FX_LANG_GER].label = result->label ? result->label : "";
  data.texts[FX_LANG_GER].comment = result->comment ? result->comment : "";
  return data;
}

// Inserts a new node into the view, expands a group target and selects the node.
void ShowNewNode(EditorDialogState* state, FxNode* node, FxNode* expanded) {
  // The node must already be appended to its parent, since the parent's place in the view decides
  // what happens here.
  TreeInsertCursor cursor = Cursor(state);
  TreeEnsureNodeItem(state->context, &cursor, node->parent);
  // The node is inserted directly where the parent's children are already in the view. Otherwise
  // the expanding or the TreeEnsureNodeItem call below has to bring its item about.
  if (node->parent && (node->parent->flags & FX_NODE_VIEW_FILLED))
    TreeInsertNodeUnderParent(state->context, state->context->store, node, &cursor);
  if (expanded && expanded->view_item)
    TreeExpandItem(state->context, &cursor, static_cast<HTREEITEM>(expanded->view_item), 1);
  TreeEnsureNodeItem(state->context, &cursor, node);
  // view_item is read after TreeEnsureNodeItem, as a new node may have had no item before it.
  TreeSelectItem(state->context, &cursor, static_cast<HTREEITEM>(node->view_item));
}

// The group that new groups, imports and pasted nodes go into: the selected group itself, the
// parent of a selected effect, or the root with no selection. It is null when the store has no
// root, so callers test it.
FxNode* TargetGroup(EditorDialogState* state) {
  FxNode* node = state->selected_node;
  if (!node) return state->context->store->root;
  return node->kind == FX_NODE_GROUP ? node : node->parent;
}

void NewEffect(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* target = state->selected_node ? state->selected_node : context->store->root;
  if (!target) return;
  // The const_cast is harmless because AskEntry takes this record as const; the literal is a
  // suggested name and is not passed to FreeEntry.
  EntryRecord entry{const_cast<char*>("(new effect)"), nullptr, ENTRY_EFFECT, ENTRY_FLAG_NONE};
  EntryRecord result{};
  if (AskEntry(state, ENTRY_MODE_NEW, &entry, &result)) {
    FxNodeData data = DataWithEntry(nullptr, &result);
    data.kind = FX_NODE_EFFECT;
    data.flags = NodeFlagsFromEntry(ENTRY_EFFECT, result.flag);
    data.settings = context->current;
    // With an effect selected the new one becomes its sibling; with a group selected it goes
    // inside that group.
    FxNode* parent = target->kind == FX_NODE_EFFECT && target->parent ? target->parent : target;
    if (FxNode* node = FxNodeNew(context->store, &data)) {
      FxNodeAppend(context->store, node, parent);
      ShowNewNode(state, node, parent);
      FxNodeStoreSettings(node, context->current);
      MarkModified(context);
    }
  }
  FreeEntry(context, &result);
}

void CloneEffect(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node;
  // The root has no parent to append a clone to, so it cannot be cloned.
  if (!node || !node->parent) return;
  EntryRecord entry{};
  EntryFromNode(node, &entry);
  EntryRecord result{};
  if (AskEntry(state, ENTRY_MODE_CLONE, &entry, &result)) {
    // The clone copies the effect clicked: the loaded one as edited, any other as stored.
    FxSettings stored;
    const FxSettings* source = context->current;
    if (node != state->loaded_node) {
      FxSettingsInit(&stored);
      FxNodeResolveSettings(node, &stored, 0);
      source = &stored;
    }
    // Starting from the node's own data carries its other names over; the dialog's label and
    // comment replace the GER slot.
    FxNodeData data = DataWithEntry(node, &result);
    data.kind = FX_NODE_EFFECT;
    data.flags = NodeFlagsFromEntry(ENTRY_EFFECT, result.flag);
    data.settings = source;
    if (FxNode* clone = FxNodeNew(context->store, &data)) {
      FxNodeAppend(context->store, clone, node->parent);
      ShowNewNode(state, clone, nullptr);
      FxNodeStoreSettings(clone, context->current);
      MarkModified(context);
    }
  }
  FreeEntry(context, &result);
}

// Groups are made without settings: the settings field stays as FxNodeData sets it up, unlike in
// NewEffect.
void NewGroup(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* target = TargetGroup(state);
  if (!target) return;
  EntryRecord entry{const_cast<char*>("(new group)"), nullptr, ENTRY_GROUP, ENTRY_FLAG_NONE};
  EntryRecord result{};
  if (AskEntry(state, ENTRY_MODE_NEW, &entry, &result)) {
    FxNodeData data = DataWithEntry(nullptr, &result);
    data.kind = FX_NODE_GROUP;
    data.flags = NodeFlagsFromEntry(ENTRY_GROUP, result.flag);
    if (FxNode* node = FxNodeNew(context->store, &data)) {
      FxNodeAppend(context->store, node, target);
      ShowNewNode(state, node, target);
      MarkModified(context);
    }
  }
  FreeEntry(context, &result);
}

void CloneGroup(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node;
  if (!node || !node->parent || node->kind != FX_NODE_GROUP) return;
  EntryRecord entry{};
  EntryFromNode(node, &entry);
  EntryRecord result{};
  if (AskEntry(state, ENTRY_MODE_CLONE, &entry, &result)) {
    // The copy stands outside the tree until FxNodeAppend, so its names and flags are in place
    // before the view shows it.
    if (FxNode* clone = FxNodeClone(context->store, node)) {
      FxNodeData data = DataWithEntry(node, &result);
      FxNodeSetData(context->store, clone, &data);
      // Assigned whole, so a FX_NODE_VIEW_FILLED bit copied from the original is dropped; the
      // clone's children have no place in the view yet.
      clone->flags = NodeFlagsFromEntry(ENTRY_GROUP, result.flag);
      FxNodeAppend(context->store, clone, node->parent);
      ShowNewNode(state, clone, nullptr);
      MarkModified(context);
    }
  }
  FreeEntry(context, &result);
}

void DeleteNode(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node;
  if (!node || !node->parent) return;
  const char* name = FxNodeName(node);
  if (!name) name = "";
  // An effect, or a group with children, is deleted after a question; an empty group goes without
  // one.
  const bool ask = node->kind == FX_NODE_EFFECT || FxNodeFirstChild(node);
  if (ask && !AskOkCancel(context, state->window,
                          node->kind == FX_NODE_EFFECT ? "Delete <%s> node ?" : "Delete <%s> group ?", name))
    return;
  HTREEITEM item = static_cast<HTREEITEM>(node->view_item);
  // The dialog forgets the node before it goes; deleting the item moves the selection, which
  // loads nothing while suppressed.
  state->selected_node = nullptr;
  state->selected_item = nullptr;
  // Climbs from the loaded node to the root, so deleting a group also forgets an effect loaded
  // from inside it: for effect E in group G, the second step meets G. It follows parent pointers
  // and therefore has to run before FxNodeRemove.
  for (const FxNode* n = state->loaded_node; n; n = n->parent)
    if (n == node) state->loaded_node = nullptr;
  state->suppress_selection = 1;
  if (item) {
    TreeInsertCursor cursor = Cursor(state);
    TreeDeleteItem(context, &cursor, item);
  }
  state->suppress_selection = 0;
  // Comes last because the steps above still read the node's address, its item and the parent
  // chain.
  FxNodeRemove(context->store, node);
  MarkModified(context);
}

// Puts a new group where the effect's parent keeps its children and moves the effect into it. The
// group takes over the effect's texts, but its settings are null since the effect keeps them.
void GroupFromEffect(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* effect = state->selected_node;
  if (!effect || effect->kind != FX_NODE_EFFECT || !effect->parent) return;
  FxNodeData data = FxNodeDataOf(effect);
  data.kind = FX_NODE_GROUP;
  data.flags = FX_NODE_ANCHOR;
  data.settings = nullptr;
  FxNode* group = FxNodeNew(context->store, &data);
  if (!group) return;
  FxNodeAppend(context->store, group, effect->parent);
  TreeInsertCursor cursor = Cursor(state);
  // Deleting the item moves the tree's selection; while suppressed, that does not load another
  // node over the edited settings.
  state->suppress_selection = 1;
  if (effect->view_item) TreeDeleteItem(context, &cursor, static_cast<HTREEITEM>(effect->view_item));
  state->suppress_selection = 0;
  // The old handle is dead once the item is deleted, so it is cleared before the tree functions
  // look at the node again.
  effect->view_item = nullptr;
  // The effect node itself moves, so its settings and its address stay. A link can sit in one list
  // at a time, so it leaves the old list first, and the parent pointer is set by hand to match.
  ListRemove(&effect->link);
  ListAddTail(&group->children, &effect->link);
  effect->parent = group;
  // The group is shown after it has received its child. Expanding it comes before the selection,
  // which reads the effect's view_item that was cleared above.
  TreeInsertNodeUnderParent(context, context->store, group, &cursor);
  TreeExpandItem(context, &cursor, static_cast<HTREEITEM>(group->view_item), 1);
  TreeSelectItem(context, &cursor, static_cast<HTREEITEM>(effect->view_item));
  MarkModified(context);
  // The regrouping is complete and marked by now, so cancelling this dialog does not take it back.
  EditorEditEntry(state);
}

void ExportEffects(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node ? state->selected_node : context->store->root;
  if (!node) return;
  PreviewBusyBegin(context);
  // Export and import share this one request record, so each sets title, owner and flags anew; an
  // open flag left over from an import would otherwise reach the export.
  FileRequest* request = &state->settings_request;
  request->title = "Export Settings ...";
  request->owner = state->window;
  request->flags = 0;
  if (SettingsFileDialog(context, request)) FxTreeSaveFile(context, state->window, request->result, node);
  PreviewBusyEnd(context);
}

void ImportEffects(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* target = TargetGroup(state);
  if (!target) return;
  PreviewBusyBegin(context);
  FileRequest* request = &state->settings_request;
  request->title = "Import Settings ...";
  request->owner = state->window;
  request->flags = FILE_REQUEST_OPEN;
  if (SettingsFileDialog(context, request)) {
    TreeInsertCursor cursor = Cursor(state);
    // The store counts as modified when the import reports success; a cancelled file dialog or a
    // failed import leaves the flag alone.
    if (FxTreeImportFile(context, state->window, &cursor, request->result, context->store, target, 0))
      MarkModified(context);
  }
  PreviewBusyEnd(context);
}

// The clipboard is a file written the same way as an export, so copying changes nothing in the
// store. With no selection the whole tree is copied from the root.
void CopyToClipboard(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node ? state->selected_node : context->store->root;
  if (node) FxTreeSaveFile(context, state->window, kClipboardFile, node);
}

// children_only is handed on to the import: CMD_PASTE sends 0, CMD_PASTE_CHILDREN sends 1.
void PasteClipboard(EditorDialogState* state, int children_only) {
  EditorContext* context = state->context;
  FxNode* target = TargetGroup(state);
  if (!target) return;
  TreeInsertCursor cursor = Cursor(state);
  if (FxTreeImportFile(context, state->window, &cursor, kClipboardFile, context->store, target, children_only))
    MarkModified(context);
}

void Find(EditorDialogState* state, HWND window) {
  EditorContext* context = state->context;
  // The search begins at the selected node, or at the root without one. Hits come back through
  // EditorFindSelect, which gets state as its user pointer and reads the hit from state->find;
  // that is why the address of this field is passed below.
  FindRequest request{EditorFindSelect, state, context->store,
                      state->selected_node ? state->selected_node : context->store->root};
  RECT tree{};
  GetWindowRect(GetDlgItem(window, IDC_EDITOR_TREE), &tree);
  // The dialog's anchor is the tree's lower left corner, in screen coordinates.
  const POINT at{tree.left, tree.bottom};
  RunFindDialog(context, window, nullptr, &request, &state->find, &at);
}

void OpenCdDocument(EditorDialogState* state, const char* name) {
  VolumeList* volumes = VolumeListCreate();
  bool opened = false;
  if (volumes) {
    for (ListNode* n = ListFirst(&volumes->entries); n; n = ListNextNode(n)) {
      // The cast is valid as long as the list node is the first member of VolumeEntry.
      const auto* volume = reinterpret_cast<const VolumeEntry*>(n);
      if (!(volume->type & VOLUME_CDROM)) continue;
      char path[kCdPathSize];
      // Nothing is put between the two parts, so the root has to end with its own separator. A
      // path longer than 63 characters is cut.
      std::snprintf(path, sizeof path, "%s%s", volume->root, name);
      if (FileExists(path)) {
        ShellExecuteA(state->window, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
        opened = true;
      }
      // The search ends at the first CD-ROM volume of the list, whether or not it holds the
      // document.
      break;
    }
    VolumeListFree(volumes);
  }
  // One message serves for a missing volume list, no CD-ROM volume and a disc without the
  // document.
  if (!opened) ShowError(state->context, state->window, "%s", kNoCd);
}

void SwapSources(EditorDialogState* state) {
  // src points into the current settings, so the assignments below change them in place. The cache
  // is flushed before the refresh so that frames made with the old order are not shown again.
  FxSources* src = FxSettingsSources(state->context->current);
  const FxLayer a = src->source_a;
  src->source_a = src->source_b;
  src->source_b = a;
  EditorUpdateSourceMenus(state);
  PreviewCacheFlush();
  Refresh(state);
  EditorNotifyChanged(state->context);
  EditorUpdateUndoButton(state);
}

void RunExport(EditorDialogState* state) {
  PreviewPauseAll(state->context);
  PreviewCacheFlush();
  Refresh(state);
  RunExportDialog(state->context, state->window);
  PreviewResumeAll(state->context);
}

void SettingsTab(EditorDialogState* state, int tab) {
  EditorOpenSettingsDialog(state, tab);
  EditorUpdateUndoButton(state);
}

// Loads the selected node's stored settings again, for CMD_RESTORE and after a confirmed entry
// edit.
void Resolve(EditorDialogState* state) {
  if (state->selected_node) EditorLoadNode(state, state->selected_node, 0);
}

}  // namespace

// Nothing is copied: the entry points at the node's own strings and is good while those stay.
// Label and comment fall back separately, so the label may come from the GER slot and the comment
// from the ENG one.
void EntryFromNode(const FxNode* node, EntryRecord* entry) {
  const FxNodeText& ger = node->texts[FX_LANG_GER];
  const FxNodeText& eng = node->texts[FX_LANG_ENG];
  entry->label = ger.label ? ger.label : eng.label;
  entry->comment = ger.comment ? ger.comment : eng.comment;
  entry->kind = node->kind == FX_NODE_GROUP ? ENTRY_GROUP : ENTRY_EFFECT;
  entry->flag = ENTRY_FLAG_NONE;
  if (node->flags == FX_NODE_ANCHOR) entry->flag = ENTRY_FLAG_ANCHOR;
  if (node->flags == FX_NODE_DELTA && node->kind == FX_NODE_EFFECT) entry->flag = ENTRY_FLAG_DELTA;
}

// The way back from the flag that EntryFromNode sets. A delta flag on a group is dropped and gives
// 0, since delta applies to effects.
std::uint8_t NodeFlagsFromEntry(std::uint8_t kind, std::uint8_t flag) {
  if (flag == ENTRY_FLAG_ANCHOR) return FX_NODE_ANCHOR;
  if (flag == ENTRY_FLAG_DELTA && kind == ENTRY_EFFECT) return FX_NODE_DELTA;
  return 0;
}

// The answer is 1 for every command, also for those handed to EditorMenuAction, whose own result
// is not looked at.
int EditorDialogCommand(EditorDialogState* state, HWND window, int command) {
  EditorContext* context = state->context;
  switch (command) {
    case IDOK:
      // With host buttons the dialog does not end itself: the host is told 1 for OK or 2 for
      // Cancel and decides what follows. Otherwise it ends with 1 for OK and 0 for Cancel.
      if (context->flags & CONTEXT_HOST_BUTTONS) {
        if (context->host_notify) context->host_notify(context, 1);
      } else if (context->flags & CONTEXT_STANDALONE) {
        RunExport(state);
        // The export dialog runs first, then the question. No, Cancel and closing the box all keep
        // the editor open.
        if (AskYesNoCancel(context, window, "Verlassen ?") == 1) EndDialog(window, 1);
      } else {
        EndDialog(window, 1);
      }
      break;
    case IDCANCEL:
      if (context->flags & CONTEXT_HOST_BUTTONS) {
        if (context->host_notify) context->host_notify(context, 2);
      } else {
        EndDialog(window, 0);
      }
      break;
    case IDC_EDITOR_ANIMATE:
      if (state->options) {
        const bool on = IsDlgButtonChecked(window, IDC_EDITOR_ANIMATE) == BST_CHECKED;
        // Only the animate bit changes; the other preview options keep their values.
        state->options->flags = on ? state->options->flags | PREVIEW_OPTION_ANIMATE
                                   : state->options->flags & ~PREVIEW_OPTION_ANIMATE;
      }
      PreviewCacheFlush();
      Refresh(state);
      break;
    case IDC_EDITOR_UNDO:
      // Copies the saved settings over the current ones; the saved copy stays as it is.
      FxSettingsCopy(context->current, context->undo);
      Refresh(state);
      EditorNotifyChanged(context);
      EditorUpdateUndoButton(state);
      break;
    case IDC_EDITOR_RESET:
      FxSettingsInit(context->current);
      // Applied on top of the initial values, so it must follow FxSettingsInit, which would
      // overwrite it.
      FxSettingsReverseMixerWindow(context->current);
      Refresh(state);
      EditorNotifyChanged(context);
      EditorUpdateUndoButton(state);
      break;
    case IDC_EDITOR_MENU: {
      SetFocus(window);
      POINT at{};
      DialogGetItemOrigin(window, IDC_EDITOR_MENU, &at);
      MenuShow(context, window, EditorMenuTable(MENU_MAIN), at.x, at.y);
      break;
    }
    case CMD_EDIT_ENTRY:
      // Reloading does not lose unsaved edits of a loaded effect, because EditorEditEntry has
      // stored the current settings in that node beforehand.
      if (EditorEditEntry(state)) Resolve(state);
      break;
    case CMD_RESTORE: Resolve(state); break;
    case CMD_NEW_EFFECT: NewEffect(state); break;
    case CMD_CLONE_EFFECT: CloneEffect(state); break;
    case CMD_DELETE:
      DeleteNode(state);
      EditorUpdateUndoButton(state);
      break;
    case CMD_NEW_GROUP: NewGroup(state); break;
    case CMD_CLONE_GROUP: CloneGroup(state); break;
    case CMD_SET_EFFECT:
      if (state->selected_node) {
        // Writes the current settings into the selected node, which need not be the one they were
        // loaded from.
        FxNodeStoreSettings(state->selected_node, context->current);
        MarkModified(context);
      }
      break;
    case CMD_TAB_VIDEO_A: SettingsTab(state, 0); break;
    case CMD_TAB_VIDEO_B: SettingsTab(state, 1); break;
    case CMD_TAB_MIXER: SettingsTab(state, 2); break;
    case CMD_TAB_RAUCH: SettingsTab(state, 3); break;
    case CMD_TAB_OVERLAY: SettingsTab(state, 4); break;
    case CMD_SWAP_SOURCES: SwapSources(state); break;
    case CMD_RESTART:
      PreviewCacheFlush();
      Refresh(state);
      break;
    case CMD_EXPORT_SEQUENCE: RunExport(state); break;
    case CMD_EXPORT_EFFECTS: ExportEffects(state); break;
    case CMD_IMPORT_EFFECTS: ImportEffects(state); break;
    case CMD_FLUSH_CACHE:
      CatalogueCloseMovies();
      PreviewCacheFlush();
      EngineCacheTrim();
      Refresh(state);
      break;
    case CMD_INFO: ShowInfoDialog(context, window); break;
    case CMD_GROUP_FROM_EFFECT: GroupFromEffect(state); break;
    case CMD_COPY: CopyToClipboard(state); break;
    case CMD_PASTE: PasteClipboard(state, 0); break;
    case CMD_PASTE_CHILDREN: PasteClipboard(state, 1); break;
    case CMD_FIND: Find(state, window); break;
    case CMD_CD_INDEX: OpenCdDocument(state, "index.html"); break;
    case CMD_HOMEPAGE: ShellExecuteA(window, "open", kMakerWeb, nullptr, nullptr, SW_SHOWNORMAL); break;
    case CMD_MAIL: ShellExecuteA(window, "open", kMakerMail, nullptr, nullptr, SW_SHOWNORMAL); break;
    case CMD_HELP: ShowHelpContents(context, window); break;
    case CMD_MANUAL:
      HostValuesRead(nullptr);
      // Without a manual file the path is empty and the command does nothing.
      if (HostManualFile()[0]) ShellExecuteA(window, "open", HostManualFile(), nullptr, nullptr, SW_SHOWNORMAL);
      break;
    default: EditorMenuAction(state, command); break;
  }
  return 1;
}

// A store without a root leaves the tree empty, but the animate box is still set; null options
// show it unchecked. TreeInsertNode comes before the expanding because that needs the root's item.
void EditorFillTree(EditorContext* context, HWND window, const PreviewOptions* options) {
  FxNode* root = context->store->root;
  if (root) {
    TreeInsertCursor cursor;
    TreeInsertCursorInit(context, window, IDC_EDITOR_TREE, &cursor);
    TreeInsertNode(context, &cursor, root, 1);
    TreeExpandItem(context, &cursor, static_cast<HTREEITEM>(root->view_item), 1);
  }
  CheckDlgButton(window, IDC_EDITOR_ANIMATE,
                 options && (options->flags & PREVIEW_OPTION_ANIMATE) ? BST_CHECKED : BST_UNCHECKED);
}

void EditorShowComment(EditorDialogState* state, const FxNode* node) {
  EditorDialogGlobals* globals = EditorDialogGlobalsGet();
  // comment_missing works as a latch: once setting the text has failed, for instance because the
  // dialog has no such control, later calls return here at once.
  if (globals->comment_missing || !node || !state->window) return;
  const char* comment = node->texts[FX_LANG_GER].comment ? node->texts[FX_LANG_GER].comment
                                                         : node->texts[FX_LANG_ENG].comment;
  // A node without a comment passes null, which DialogSetText writes as empty text, so the
  // previous node's comment does not linger. The conversion gives stored line feeds the carriage
  // returns an edit control needs.
  if (!DialogSetText(state->context, state->window, IDC_EDITOR_COMMENT, comment, 1)) globals->comment_missing = true;
}

int EditorEditEntry(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node;
  if (!node) return 0;
  EntryRecord entry{};
  EntryFromNode(node, &entry);
  EntryRecord result{};
  const int ok = AskEntry(state, ENTRY_MODE_EDIT, &entry, &result);
  if (ok) {
    // FX_NODE_VIEW_FILLED records the state of the tree view, not of the entry, so it survives
    // while the dialog's choice replaces the other flags.
    node->flags = static_cast<std::uint8_t>((node->flags & FX_NODE_VIEW_FILLED) |
                                            NodeFlagsFromEntry(entry.kind, result.flag));
    FxNodeData data{};
    data.texts[FX_LANG_GER].label = result.label ? result.label : "";
    data.texts[FX_LANG_GER].comment = result.comment ? result.comment : "";
    data.kind = node->kind;
    // Takes the merged flags from above, so FxNodeSetData is given the same value the node already
    // holds.
    data.flags = node->flags;
    FxNodeSetData(context->store, node, &data);
    EditorShowComment(state, node);
    if (node->view_item) {
      TreeInsertCursor cursor = Cursor(state);
      TreeRefreshItemImage(context, &cursor, static_cast<HTREEITEM>(node->view_item));
      // TreeNodeText is asked after FxNodeSetData, so the item shows the new name.
      TreeSetItemText(context, &cursor, static_cast<HTREEITEM>(node->view_item), TreeNodeText(node));
    }
    // Renaming keeps an effect's settings; the loaded one takes the edited current settings.
    if (node->kind == FX_NODE_EFFECT && node == state->loaded_node) FxNodeStoreSettings(node, context->current);
    MarkModified(context);
  }
  FreeEntry(context, &result);
  return ok;
}

// which 1 is source_a and 2 is source_b; choice 1 gives the layer video A and 2 video B. Other
// values change nothing. The layer also goes back to forward play, whatever mode it had.
void EditorSetSourceVideo(EditorDialogState* state, int which, int choice) {
  if (choice != 1 && choice != 2) return;
  FxSources* src = FxSettingsSources(state->context->current);
  FxLayer* layer = which == 1 ? &src->source_a : which == 2 ? &src->source_b : nullptr;
  if (!layer) return;
  layer->kind = choice == 1 ? LAYER_VIDEO_A : LAYER_VIDEO_B;
  layer->play_mode = PLAY_FORWARD;
  Refresh(state);
}

void EditorFindSelect(int code, int, void* user) {
  auto* state = static_cast<EditorDialogState*>(user);
  if (code != 1 || !state->find || !state->find->current) return;
  TreeInsertCursor cursor = Cursor(state);
  // The hit may lie in a group whose children are not in the view yet, so its item is ensured
  // first and view_item is read after that.
  TreeEnsureNodeItem(state->context, &cursor, state->find->current);
  TreeSelectItem(state->context, &cursor, static_cast<HTREEITEM>(state->find->current->view_item));
}
