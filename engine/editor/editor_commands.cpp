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

int SizeAction(EditorContext* context, MenuAction* action);
int ProcessingAction(EditorContext* context, MenuAction* action);
int LengthAction(EditorContext* context, MenuAction* action);
int RateAction(EditorContext* context, MenuAction* action);
int TopmostAction(EditorContext* context, MenuAction* action);
int SourceAction(EditorContext* context, MenuAction* action);
int SourceTabAction(EditorContext* context, MenuAction* action);
int TabAction(EditorContext* context, MenuAction* action);

MenuAction g_size[] = {{0x4000, nullptr, SizeAction}, {0x8000, nullptr, SizeAction},
                       {0xBFFF, nullptr, SizeAction}, {0xFFFF, nullptr, SizeAction}};
MenuAction g_processing[] = {{0x0700, nullptr, ProcessingAction}, {0x0701, nullptr, ProcessingAction},
                             {0x1010, nullptr, ProcessingAction}, {0x2020, nullptr, ProcessingAction}};
MenuAction g_length[] = {{-1, nullptr, LengthAction}, {-2, nullptr, LengthAction}, {-3, nullptr, LengthAction},
                         {-4, nullptr, LengthAction}, {-5, nullptr, LengthAction}};
MenuAction g_rate[] = {{25, nullptr, RateAction}, {30, nullptr, RateAction}};
MenuAction g_topmost{0x0101, nullptr, TopmostAction};
MenuAction g_video_a[] = {{1, nullptr, SourceTabAction}, {0x0101, nullptr, SourceAction},
                          {0x0102, nullptr, SourceAction}, {0x8101, nullptr, SourceAction}};
MenuAction g_video_b[] = {{2, nullptr, SourceTabAction}, {0x0201, nullptr, SourceAction},
                          {0x0202, nullptr, SourceAction}, {0x8202, nullptr, SourceAction}};
MenuAction g_tabs[] = {{2, nullptr, TabAction}, {3, nullptr, TabAction}, {4, nullptr, TabAction}};

MenuRow g_main_menu[] = {
    {"Orvalis", MENU_ITEM, 1019, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Preview-Size", MENU_SUB, 0, nullptr},
    {"25%", MENU_SUB, 1260, &g_size[0]},
    {"50%", MENU_SUB, 1261, &g_size[1]},
    {"75%", MENU_SUB, 1262, &g_size[2]},
    {"100%", MENU_SUB, 1263, &g_size[3]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Processing", MENU_SUB, 0, nullptr},
    {"quick (pixely)", MENU_SUB, 1270, &g_processing[0]},
    {"smooth (interpolation)", MENU_SUB, 1271, &g_processing[1]},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"show Videos", MENU_SUB, 1272, &g_processing[2]},
    {"show Animationes", MENU_SUB, 1273, &g_processing[3]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Management", MENU_SUB, 0, nullptr},
    {"restart rendering", MENU_SUB, 1012, nullptr},
    {"flush Cache", MENU_SUB, 1017, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"Preview-Len", MENU_SUB, 0, nullptr},
    {"1 sec", MENU_SUB, 1280, &g_length[0]},
    {"2 sec", MENU_SUB, 1281, &g_length[1]},
    {"3 sec", MENU_SUB, 1282, &g_length[2]},
    {"4 sec", MENU_SUB, 1283, &g_length[3]},
    {"5 sec", MENU_SUB, 1284, &g_length[4]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Preview-Rate", MENU_SUB, 0, nullptr},
    {"25 PAL", MENU_SUB, 1287, &g_rate[0]},
    {"30 NTSC", MENU_SUB, 1288, &g_rate[1]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Always Top", MENU_ITEM, 1290, &g_topmost},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Export Sequence...", MENU_ITEM, 1014, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Hilfe \xF6" "ffnen ...", MENU_ITEM, 1028, nullptr},
    {"Anleitung \xF6" "ffnen ...", MENU_ITEM, 1029, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"CDRom \xF6" "ffnen [index.html] ...", MENU_ITEM, 1025, nullptr},
    {"Homepage \xF6" "ffnen [www.kelvane.example] ...", MENU_ITEM, 1026, nullptr},
    {"E-Mail an Kelvane senden [info@kelvane.example] ...", MENU_ITEM, 1027, nullptr},
    {nullptr, 0, 0, nullptr},
};
// Rows of the main menu the state functions change.
constexpr int kSizeRow = 3;
constexpr int kQuickRow = 9;
constexpr int kSmoothRow = 10;
constexpr int kVideosRow = 12;
constexpr int kAnimationsRow = 13;
constexpr int kLengthHeader = 19;
constexpr int kLengthRow = 20;
constexpr int kRateHeader = 26;
constexpr int kRateRow = 27;
constexpr int kTopmostRow = 30;

MenuRow g_video_a_menu[] = {
    {"Open ...", MENU_ITEM, 1201, &g_video_a[0]},
    {"Video-Source", MENU_SUB, 0, nullptr},
    {"Video-A", MENU_SUB | MENU_CHECKED, 1202, &g_video_a[1]},
    {"Video-B", MENU_SUB, 1203, &g_video_a[2]},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"swap A < > B", MENU_SUB, 1011, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Reset", MENU_ITEM, 1204, &g_video_a[3]},
    {nullptr, 0, 0, nullptr},
};
MenuRow g_video_b_menu[] = {
    {"Open ...", MENU_ITEM, 1220, &g_video_b[0]},
    {"Video-Source", MENU_SUB, 0, nullptr},
    {"Video-A", MENU_SUB, 1221, &g_video_b[1]},
    {"Video-B", MENU_SUB | MENU_CHECKED, 1222, &g_video_b[2]},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"swap A < > B", MENU_SUB, 1011, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Reset", MENU_ITEM, 1224, &g_video_b[3]},
    {nullptr, 0, 0, nullptr},
};
// Rows of the two source menus.
constexpr int kSourceARow = 2;
constexpr int kSourceBRow = 3;
constexpr int kSourceResetRow = 7;

MenuRow g_mixer_menu[] = {{"Open ...", MENU_ITEM, 1102, &g_tabs[0]}, {nullptr, 0, 0, nullptr}};
MenuRow g_rauch_menu[] = {{"Open ...", MENU_ITEM, 1240, &g_tabs[1]}, {nullptr, 0, 0, nullptr}};
MenuRow g_overlay_menu[] = {{"Open ...", MENU_ITEM, 1250, &g_tabs[2]}, {nullptr, 0, 0, nullptr}};

MenuRow* const kMenus[MENU_COUNT] = {g_main_menu, g_video_a_menu, g_video_b_menu,
                                     g_mixer_menu, g_rauch_menu, g_overlay_menu};

MenuRow g_root_menu[] = {
    {"new Effect ...", MENU_ITEM, CMD_NEW_EFFECT, nullptr},
    {"new Group ...", MENU_ITEM, CMD_NEW_GROUP, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Suchen ...", MENU_ITEM, CMD_FIND, nullptr},
    {"root datas", MENU_SUB, 0, nullptr},
    {"Export Effekt(e) ...", MENU_SUB, CMD_EXPORT_EFFECTS, nullptr},
    {"Import Effekt(e) ...", MENU_SUB, CMD_IMPORT_EFFECTS, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};
MenuRow g_group_menu[] = {
    {"Eigenschaften ...", MENU_ITEM, CMD_EDIT_ENTRY, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Group ...", MENU_ITEM, CMD_NEW_GROUP, nullptr},
    {"clone Group ...", MENU_ITEM, CMD_CLONE_GROUP, nullptr},
    {"delete Group ...", MENU_ITEM, CMD_DELETE, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Effect ...", MENU_ITEM, CMD_NEW_EFFECT, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"kopieren", MENU_ITEM, CMD_COPY, nullptr},
    {"einf\xFCgen", MENU_ITEM, CMD_PASTE, nullptr},
    {"einf\xFCgen ohne Gruppe", MENU_ITEM, CMD_PASTE_CHILDREN, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Suchen ...", MENU_ITEM, CMD_FIND, nullptr},
    {"Group datas", MENU_SUB, 0, nullptr},
    {"Export Effekt(e) ...", MENU_SUB, CMD_EXPORT_EFFECTS, nullptr},
    {"Import Effekt(e) ...", MENU_SUB, CMD_IMPORT_EFFECTS, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};
MenuRow g_effect_menu[] = {
    {"Eigenschaften ...", MENU_ITEM, CMD_EDIT_ENTRY, nullptr},
    {"restore", MENU_ITEM, CMD_RESTORE, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"set effect", MENU_ITEM, CMD_SET_EFFECT, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Effect ...", MENU_ITEM, CMD_NEW_EFFECT, nullptr},
    {"clone Effect ...", MENU_ITEM, CMD_CLONE_EFFECT, nullptr},
    {"delete Effect ...", MENU_ITEM, CMD_DELETE, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Group ...", MENU_ITEM, CMD_NEW_GROUP, nullptr},
    {"Effekt nach Gruppe ...", MENU_ITEM, CMD_GROUP_FROM_EFFECT, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"kopieren", MENU_ITEM, CMD_COPY, nullptr},
    {"einf\xFCgen", MENU_ITEM, CMD_PASTE, nullptr},
    {"einf\xFCgen ohne Gruppe", MENU_ITEM, CMD_PASTE_CHILDREN, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Suchen ...", MENU_ITEM, CMD_FIND, nullptr},
    {"Effect datas", MENU_SUB, 0, nullptr},
    {"Export Effekt(e) ...", MENU_SUB, CMD_EXPORT_EFFECTS, nullptr},
    {"Import Effekt(e) ...", MENU_SUB, CMD_IMPORT_EFFECTS, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};
constexpr int kRestoreRow = 1;
constexpr int kSetEffectRow = 3;

const LabelRow kCaptions[] = {{"Kommentar", 300}, {"Arbeitsschritte", IDC_EDITOR_STEPS},
                              {"Preview", IDC_EDITOR_ANIMATE}, {"Video-A", 301},
                              {"Video-B", 302}, {"Mixer", 303},
                              {"Rauch", 304}, {"Oyerlay", 305},
                              {"Ok", IDOK}, {"Cancel", IDCANCEL},
                              {"Undo", IDC_EDITOR_UNDO}, {"Reset", IDC_EDITOR_RESET},
                              {nullptr, 0}};
const LabelRow kStandaloneCaptions[] = {{"ExportSequence...", IDOK}, {nullptr, 0}};

void SetRowFlag(MenuRow* row, std::uint16_t flag, bool on) {
  row->flags = static_cast<std::uint16_t>(on ? row->flags | flag : row->flags & ~flag);
}

EditorDialogState* Owner(MenuAction* action) { return action->owner; }

TreeInsertCursor Cursor(EditorDialogState* state) {
  TreeInsertCursor cursor;
  TreeInsertCursorInit(state->context, state->window, IDC_EDITOR_TREE, &cursor);
  return cursor;
}

void Refresh(EditorDialogState* state) { EditorRefreshPreviews(state); }

void MarkModified(EditorContext* context) { context->flags |= CONTEXT_STORE_MODIFIED; }

// ---- menu actions ------------------------------------------------------------------------

int SizeAction(EditorContext*, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  state->options->scale = static_cast<std::uint16_t>(action->value);
  WinViewSetScale(state->window, IDC_EDITOR_RESULT, state->options->scale);
  EditorUpdateOptionsMenu(state);
  Refresh(state);
  return 1;
}

int ProcessingAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  PreviewSettings* prefs = context->preview_settings;
  if (!prefs) return 0;
  const auto low = static_cast<std::uint8_t>(action->value & 0xFF);
  const auto high = static_cast<std::uint8_t>((action->value >> 8) & 0xFF);
  if (low == high) {
    prefs->render_mode ^= low;
  } else {
    prefs->render_mode = static_cast<std::uint8_t>((prefs->render_mode & ~high) | low);
  }
  EditorUpdateOptionsMenu(state);
  Refresh(state);
  return 1;
}

int LengthAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  if (context->preview_settings) context->preview_settings->length = static_cast<std::int16_t>(action->value);
  context->preview_frames = action->value < 0
                                ? static_cast<std::uint32_t>(-action->value * context->preview_rate)
                                : static_cast<std::uint32_t>(action->value);
  WinViewRecountFrames(state->window, IDC_EDITOR_RESULT);
  PreviewCacheFlush();
  EditorUpdateOptionsMenu(state);
  Refresh(state);
  return 1;
}

// The rate the session opened with stays: the preview frames are counted at it, and the
// previews play them at the second rate.
int RateAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  context->preview_rate2 = static_cast<std::uint8_t>(action->value);
  if (context->preview_settings) context->preview_settings->fps = static_cast<std::uint8_t>(action->value);
  EditorUpdateOptionsMenu(state);
  Refresh(state);
  return 1;
}

int TopmostAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  if (context->preview_settings) context->preview_settings->window_flags ^= PREVIEW_WINDOW_TOPMOST;
  EditorUpdateOptionsMenu(state);
  EditorApplyTopmost(state);
  return 1;
}

int SourceAction(EditorContext*, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  PreviewCacheFlush();
  EditorSetSourceVideo(state, (action->value >> 8) & 7, action->value & 7);
  if (action->value & 0x8000) EngineCacheTrim();
  EditorUpdateSourceMenus(state);
  Refresh(state);
  return 1;
}

int SourceTabAction(EditorContext*, MenuAction* action) {
  EditorOpenSettingsDialog(Owner(action), action->value == 1 ? 0 : 1);
  return 1;
}

int TabAction(EditorContext*, MenuAction* action) {
  EditorOpenSettingsDialog(Owner(action), action->value);
  return 1;
}

// ---- store commands ----------------------------------------------------------------------

void FreeEntry(EditorContext* context, EntryRecord* entry) {
  ContextStringFree(context, entry->label);
  ContextStringFree(context, entry->comment);
  entry->label = entry->comment = nullptr;
}

// The entry dialog with the previews paused.
int AskEntry(EditorDialogState* state, int mode, const EntryRecord* entry, EntryRecord* result) {
  PreviewPauseAll(state->context);
  const int ok = RunEntryDialog(state->context, state->window, mode, entry, result);
  PreviewResumeAll(state->context);
  return ok;
}

// Node data with the node's five name pairs and slot 1 from the entry.
FxNodeData DataWithEntry(const FxNode* node, const EntryRecord* result) {
  FxNodeData data = node ? FxNodeDataOf(node) : FxNodeData{};
  data.texts[FX_LANG_GER].label = result->label ? result->label : "";
  data.texts[FX_LANG_GER].comment = result->comment ? result->comment : "";
  return data;
}

// Inserts a new node into the view, expands a group target and selects the node.
void ShowNewNode(EditorDialogState* state, FxNode* node, FxNode* expanded) {
  TreeInsertCursor cursor = Cursor(state);
  TreeEnsureNodeItem(state->context, &cursor, node->parent);
  if (node->parent && (node->parent->flags & FX_NODE_VIEW_FILLED))
    TreeInsertNodeUnderParent(state->context, state->context->store, node, &cursor);
  if (expanded && expanded->view_item)
    TreeExpandItem(state->context, &cursor, static_cast<HTREEITEM>(expanded->view_item), 1);
  TreeEnsureNodeItem(state->context, &cursor, node);
  TreeSelectItem(state->context, &cursor, static_cast<HTREEITEM>(node->view_item));
}

FxNode* TargetGroup(EditorDialogState* state) {
  FxNode* node = state->selected_node;
  if (!node) return state->context->store->root;
  return node->kind == FX_NODE_GROUP ? node : node->parent;
}

void NewEffect(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* target = state->selected_node ? state->selected_node : context->store->root;
  if (!target) return;
  EntryRecord entry{const_cast<char*>("(new effect)"), nullptr, ENTRY_EFFECT, ENTRY_FLAG_NONE};
  EntryRecord result{};
  if (AskEntry(state, ENTRY_MODE_NEW, &entry, &result)) {
    FxNodeData data = DataWithEntry(nullptr, &result);
    data.kind = FX_NODE_EFFECT;
    data.flags = NodeFlagsFromEntry(ENTRY_EFFECT, result.flag);
    data.settings = context->current;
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
    if (FxNode* clone = FxNodeClone(context->store, node)) {
      FxNodeData data = DataWithEntry(node, &result);
      FxNodeSetData(context->store, clone, &data);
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
  const bool ask = node->kind == FX_NODE_EFFECT || FxNodeFirstChild(node);
  if (ask && !AskOkCancel(context, state->window,
                          node->kind == FX_NODE_EFFECT ? "Delete <%s> node ?" : "Delete <%s> group ?", name))
    return;
  HTREEITEM item = static_cast<HTREEITEM>(node->view_item);
  // The dialog forgets the node before it goes; deleting the item moves the selection, which
  // loads nothing while suppressed.
  state->selected_node = nullptr;
  state->selected_item = nullptr;
  for (const FxNode* n = state->loaded_node; n; n = n->parent)
    if (n == node) state->loaded_node = nullptr;
  state->suppress_selection = 1;
  if (item) {
    TreeInsertCursor cursor = Cursor(state);
    TreeDeleteItem(context, &cursor, item);
  }
  state->suppress_selection = 0;
  FxNodeRemove(context->store, node);
  MarkModified(context);
}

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
  state->suppress_selection = 1;
  if (effect->view_item) TreeDeleteItem(context, &cursor, static_cast<HTREEITEM>(effect->view_item));
  state->suppress_selection = 0;
  effect->view_item = nullptr;
  ListRemove(&effect->link);
  ListAddTail(&group->children, &effect->link);
  effect->parent = group;
  TreeInsertNodeUnderParent(context, context->store, group, &cursor);
  TreeExpandItem(context, &cursor, static_cast<HTREEITEM>(group->view_item), 1);
  TreeSelectItem(context, &cursor, static_cast<HTREEITEM>(effect->view_item));
  MarkModified(context);
  EditorEditEntry(state);
}

void ExportEffects(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node ? state->selected_node : context->store->root;
  if (!node) return;
  PreviewBusyBegin(context);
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
    if (FxTreeImportFile(context, state->window, &cursor, request->result, context->store, target, 0))
      MarkModified(context);
  }
  PreviewBusyEnd(context);
}

void CopyToClipboard(EditorDialogState* state) {
  EditorContext* context = state->context;
  FxNode* node = state->selected_node ? state->selected_node : context->store->root;
  if (node) FxTreeSaveFile(context, state->window, kClipboardFile, node);
}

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
  FindRequest request{EditorFindSelect, state, context->store,
                      state->selected_node ? state->selected_node : context->store->root};
  RECT tree{};
  GetWindowRect(GetDlgItem(window, IDC_EDITOR_TREE), &tree);
  const POINT at{tree.left, tree.bottom};
  RunFindDialog(context, window, nullptr, &request, &state->find, &at);
}

void OpenCdDocument(EditorDialogState* state, const char* name) {
  VolumeList* volumes = VolumeListCreate();
  bool opened = false;
  if (volumes) {
    for (ListNode* n = ListFirst(&volumes->entries); n; n = ListNextNode(n)) {
      const auto* volume = reinterpret_cast<const VolumeEntry*>(n);
      if (!(volume->type & VOLUME_CDROM)) continue;
      char path[kCdPathSize];
      std::snprintf(path, sizeof path, "%s%s", volume->root, name);
      if (FileExists(path)) {
        ShellExecuteA(state->window, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
        opened = true;
      }
      break;
    }
    VolumeListFree(volumes);
  }
  if (!opened) ShowError(state->context, state->window, "%s", kNoCd);
}

void SwapSources(EditorDialogState* state) {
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

void Resolve(EditorDialogState* state) {
  if (state->selected_node) EditorLoadNode(state, state->selected_node, 0);
}

}  // namespace

const MenuRow* EditorMenuTable(EditorMenu menu) { return kMenus[menu]; }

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

std::uint8_t NodeFlagsFromEntry(std::uint8_t kind, std::uint8_t flag) {
  if (flag == ENTRY_FLAG_ANCHOR) return FX_NODE_ANCHOR;
  if (flag == ENTRY_FLAG_DELTA && kind == ENTRY_EFFECT) return FX_NODE_DELTA;
  return 0;
}

int EditorDialogCommand(EditorDialogState* state, HWND window, int command) {
  EditorContext* context = state->context;
  switch (command) {
    case IDOK:
      if (context->flags & CONTEXT_HOST_BUTTONS) {
        if (context->host_notify) context->host_notify(context, 1);
      } else if (context->flags & CONTEXT_STANDALONE) {
        RunExport(state);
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
        state->options->flags = on ? state->options->flags | PREVIEW_OPTION_ANIMATE
                                   : state->options->flags & ~PREVIEW_OPTION_ANIMATE;
      }
      PreviewCacheFlush();
      Refresh(state);
      break;
    case IDC_EDITOR_UNDO:
      FxSettingsCopy(context->current, context->undo);
      Refresh(state);
      EditorNotifyChanged(context);
      EditorUpdateUndoButton(state);
      break;
    case IDC_EDITOR_RESET:
      FxSettingsInit(context->current);
      FxSettingsReverseMixerWindow(context->current);
      Refresh(state);
      EditorNotifyChanged(context);
      EditorUpdateUndoButton(state);
      break;
    case IDC_EDITOR_MENU: {
      SetFocus(window);
      POINT at{};
      DialogGetItemOrigin(window, IDC_EDITOR_MENU, &at);
      MenuShow(context, window, g_main_menu, at.x, at.y);
      break;
    }
    case CMD_EDIT_ENTRY:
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
      if (HostManualFile()[0]) ShellExecuteA(window, "open", HostManualFile(), nullptr, nullptr, SW_SHOWNORMAL);
      break;
    default: EditorMenuAction(state, command); break;
  }
  return 1;
}

void EditorMenuAction(EditorDialogState* state, int command) {
  for (const MenuRow* row = g_main_menu; row->text; ++row)
    if (row->id == command && row->action && row->action->handler) {
      row->action->handler(state->context, row->action);
      return;
    }
}

void EditorWireMenus(EditorDialogState* state, EditorContext* context, HWND window) {
  DialogApplyLabels(context, window, kCaptions);
  if (context->flags & CONTEXT_STANDALONE) DialogApplyLabels(context, window, kStandaloneCaptions);
  for (MenuRow* table : kMenus)
    for (MenuRow* row = table; row->text; ++row)
      if (row->action) row->action->owner = state;
  WinViewSetMenu(window, IDC_EDITOR_VIDEO_A, g_video_a_menu);
  WinViewSetMenu(window, IDC_EDITOR_VIDEO_B, g_video_b_menu);
  WinViewSetMenu(window, IDC_EDITOR_MIXER, g_mixer_menu);
  WinViewSetMenu(window, IDC_EDITOR_RAUCH, g_rauch_menu);
  WinViewSetMenu(window, IDC_EDITOR_RESULT, g_main_menu);
  WinViewSetMenu(window, IDC_EDITOR_OVERLAY, g_overlay_menu);
  WinViewSetScale(window, IDC_EDITOR_RESULT, state->options ? state->options->scale : 65535);
  EditorRefreshPreviews(state);
  EditorUpdateSourceMenus(state);
}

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

void EditorUpdateSourceMenus(EditorDialogState* state) {
  const FxSources* src = FxSettingsSources(state->context->current);
  const struct {
    MenuRow* menu;
    const FxLayer* layer;
    std::uint8_t own;
  } menus[] = {{g_video_a_menu, &src->source_a, LAYER_VIDEO_A}, {g_video_b_menu, &src->source_b, LAYER_VIDEO_B}};
  for (const auto& m : menus) {
    SetRowFlag(&m.menu[kSourceARow], MENU_CHECKED, m.layer->kind == LAYER_VIDEO_A);
    SetRowFlag(&m.menu[kSourceBRow], MENU_CHECKED, m.layer->kind == LAYER_VIDEO_B);
    SetRowFlag(&m.menu[kSourceResetRow], MENU_GRAYED, m.layer->kind == m.own);
  }
}

void EditorUpdateOptionsMenu(EditorDialogState* state) {
  EditorContext* context = state->context;
  const int scale = state->options ? state->options->scale : 65535;
  static constexpr int kPercents[] = {25, 50, 75, 100};
  for (int i = 0; i < 4; ++i)
    SetRowFlag(&g_main_menu[kSizeRow + i], MENU_CHECKED, std::abs(scale - kPercents[i] * 65535 / 100) <= 7863);
  PreviewSettings defaults;
  PreviewSettingsDefaults(&defaults);
  const PreviewSettings* prefs = context->preview_settings ? context->preview_settings : &defaults;
  const bool smooth = (prefs->render_mode & PREVIEW_QUALITY_MASK) == 1;
  SetRowFlag(&g_main_menu[kSmoothRow], MENU_CHECKED, smooth);
  SetRowFlag(&g_main_menu[kQuickRow], MENU_CHECKED, !smooth);
  SetRowFlag(&g_main_menu[kVideosRow], MENU_CHECKED, prefs->render_mode & PREVIEW_SHOW_VIDEOS);
  SetRowFlag(&g_main_menu[kAnimationsRow], MENU_CHECKED, prefs->render_mode & PREVIEW_SHOW_ANIMATIONS);
  const bool standalone = context->flags & CONTEXT_STANDALONE;
  SetRowFlag(&g_main_menu[kLengthHeader], MENU_HIDDEN, !standalone);
  SetRowFlag(&g_main_menu[kRateHeader], MENU_HIDDEN, !standalone);
  const int rate = context->preview_rate ? context->preview_rate : 25;
  const int seconds = static_cast<int>((rate / 2 + context->preview_frames) / rate);
  const int row = seconds <= 1 ? 0 : (seconds > 5 ? 5 : seconds) - 1;
  for (int i = 0; i < 5; ++i) SetRowFlag(&g_main_menu[kLengthRow + i], MENU_CHECKED, i == row);
  SetRowFlag(&g_main_menu[kRateRow], MENU_CHECKED, context->preview_rate2 == 25);
  SetRowFlag(&g_main_menu[kRateRow + 1], MENU_CHECKED, context->preview_rate2 == 30);
  SetRowFlag(&g_main_menu[kTopmostRow], MENU_CHECKED, prefs->window_flags & PREVIEW_WINDOW_TOPMOST);
}

void EditorApplyTopmost(EditorDialogState* state) {
  const PreviewSettings* prefs = state->context->preview_settings;
  if (state->window && prefs) SetTopmost(state->window, prefs->window_flags & PREVIEW_WINDOW_TOPMOST);
}

void EditorTreeContextMenu(EditorDialogState* state, HWND window, int x, int y) {
  EditorContext* context = state->context;
  TreeInsertCursor cursor = Cursor(state);
  HTREEITEM item = TreeHitTest(context, &cursor, x, y);
  if (item) {
    state->suppress_selection = 1;
    TreeSelectItem(context, &cursor, item);
    FxNode* node = TreeItemNode(context, &cursor, item);
    MenuRow* menu = !node || !node->parent ? g_root_menu : node->kind == FX_NODE_GROUP ? g_group_menu : g_effect_menu;
    if (node && node->parent && node->kind == FX_NODE_EFFECT) {
      const bool equal = FxNodeSettingsEqual(node, context->current);
      SetRowFlag(&g_effect_menu[kRestoreRow], MENU_GRAYED, equal);
      SetRowFlag(&g_effect_menu[kSetEffectRow], MENU_GRAYED, equal || node != state->loaded_node);
    }
    state->selected_node = node;
    state->selected_item = item;
    MenuShow(context, window, menu, x, y);
    state->suppress_selection = 0;
    return;
  }
  if (!state->selected_node) state->selected_node = context->store->root;
  MenuShow(context, window, g_root_menu, x, y);
}

void EditorShowComment(EditorDialogState* state, const FxNode* node) {
  EditorDialogGlobals* globals = EditorDialogGlobalsGet();
  if (globals->comment_missing || !node || !state->window) return;
  const char* comment = node->texts[FX_LANG_GER].comment ? node->texts[FX_LANG_GER].comment
                                                         : node->texts[FX_LANG_ENG].comment;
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
    node->flags = static_cast<std::uint8_t>((node->flags & FX_NODE_VIEW_FILLED) |
                                            NodeFlagsFromEntry(entry.kind, result.flag));
    FxNodeData data{};
    data.texts[FX_LANG_GER].label = result.label ? result.label : "";
    data.texts[FX_LANG_GER].comment = result.comment ? result.comment : "";
    data.kind = node->kind;
    data.flags = node->flags;
    FxNodeSetData(context->store, node, &data);
    EditorShowComment(state, node);
    if (node->view_item) {
      TreeInsertCursor cursor = Cursor(state);
      TreeRefreshItemImage(context, &cursor, static_cast<HTREEITEM>(node->view_item));
      TreeSetItemText(context, &cursor, static_cast<HTREEITEM>(node->view_item), TreeNodeText(node));
    }
    // Renaming keeps an effect's settings; the loaded one takes the edited current settings.
    if (node->kind == FX_NODE_EFFECT && node == state->loaded_node) FxNodeStoreSettings(node, context->current);
    MarkModified(context);
  }
  FreeEntry(context, &result);
  return ok;
}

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
  TreeEnsureNodeItem(state->context, &cursor, state->find->current);
  TreeSelectItem(state->context, &cursor, static_cast<HTREEITEM>(state->find->current->view_item));
}
