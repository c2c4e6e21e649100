/*
 * Runs the main editor dialog: a tree of effects, a result preview and five work-step previews
 * that each show part of the current settings. Selecting a row resolves its node into the
 * context's current settings and starts a countdown, and the timer redraws the previews when that
 * runs out. A settings dialog or a change from the host redraws them at once. The single dialog
 * state and its globals are shared by the dialog procedure, the tree's subclass procedure and the
 * exported functions. Tree drags pause the previews, and their end must resume them and put the
 * selection back on the loaded node.
 */
#include "engine/editor/editor_dialog.h"

#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/ansi_text.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/dialog_kit.h"
#include "engine/editor/editor_commands.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/editor/tree_binding.h"
#include "engine/editor/tree_drag.h"
#include "engine/store/editor_context.h"
#include "engine/store/fx_tree.h"
#include "engine/store/package_table.h"
#include "engine/store/store_identity.h"
#include "platform/ui/input.h"
#include "platform/ui/shell.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "platform/win/win_time.h"

namespace {

constexpr int kTextBufferSize = 1024;

// There is one state for the process, and EditorDialogProc works on it whichever window calls. Its
// context must be set before WM_INITDIALOG, or the dialog starts neither its timer nor its
// contents.
EditorDialogState g_state;
EditorDialogGlobals g_globals;
// The work record of the work-step previews and the buffers of the tree's conversions.
FxSettings g_work;
// EditedLabel returns a pointer into this buffer, so a label is valid only until the next label is
// converted.
char g_text[kTextBufferSize];
char16_t g_tip[kTextBufferSize];

struct HelpRow {
  int id;
  int topic;
};
// Pairs a control with its help topic. A control without a row here gets no popup on WM_HELP.
constexpr HelpRow kHelp[] = {{IDOK, 11},
                             {IDCANCEL, 12},
                             {IDC_EDITOR_TREE, 13},
                             {IDC_EDITOR_RESULT, 14},
                             {IDC_EDITOR_VIDEO_A, 15},
                             {IDC_EDITOR_VIDEO_B, 16},
                             {IDC_EDITOR_ANIMATE, 20},
                             {IDC_EDITOR_MIXER, 17},
                             {IDC_EDITOR_RAUCH, 18},
                             {IDC_EDITOR_OVERLAY, 19},
                             {IDC_EDITOR_UNDO, 107},
                             {IDC_EDITOR_RESET, 106}};

// A dialog procedure's return value only says whether the message was handled. The answer the tree
// control reads has to be stored in DWLP_MSGRESULT, with TRUE returned beside it.
INT_PTR NotifyResult(HWND window, LRESULT result) {
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

bool Animate(const EditorDialogState* state) {
  return state->options && (state->options->flags & PREVIEW_OPTION_ANIMATE);
}

// Rewinds the view first, then gives it either the running effect or a still from its middle.
void ShowStep(HWND window, int id, const FxSettings* settings, bool animate) {
  WinViewSetPosition(window, id, 0);
  if (animate) {
    WinViewSetEffect(window, id, settings);
  } else {
    WinViewSetEffectMiddle(window, id, settings);
  }
}

void DiffusorQuiet(FxSettings* s) {
  FxDiffusor* d = FxSettingsDiffusor(s);
  d->soft = 0;
  d->borleft = d->borright = d->bortop = d->borbottom = 0;
}

void FadeWindowFull(FxSettings* s) { FxSettingsDiffusor(s)->fade_time = {0xFFFF, 0xFFFF, 0}; }

void DefaultSourceKeyframes(FxSettings* s) {
  FxSources* src = FxSettingsSources(s);
  for (FxLayer* l : {&src->source_a, &src->source_b}) {
    FxKeyframeSetDefaults(&l->start);
    FxKeyframeSetDefaults(&l->end);
  }
}

// Video-A (which 0) and Video-B (which 1): one source alone, faded in, without trail or
// overlay.
void ShowSourceStep(EditorDialogState* state, int id, int which) {
  const bool animate = Animate(state);
  // The step is built on a copy, so switching layers off for the preview never touches the current
  // settings.
  FxSettingsCopy(&g_work, state->context->current);
  FxSettingsMixer(&g_work)->mode = MODE_FADE;
  FxSettingsSources(&g_work)->l0_moreframes = 0;
  DiffusorQuiet(&g_work);
  FxSettingsOverlay(&g_work)->overlay_gfx.kind = LAYER_NONE;
  // A still preview drops the effect's own keyframes for both sources and shows them with the
  // defaults; an animated one keeps the movement.
  if (!animate) DefaultSourceKeyframes(&g_work);
  FadeWindowFull(&g_work);
  FxSources* src = FxSettingsSources(&g_work);
  // Removing the other source's layer isolates the wanted one. For Video-A the horizontal scale of
  // source B is zeroed at both ends as well.
  if (which == 0) {
    src->source_b.start.scale_x = 0;
    src->source_b.end.scale_x = 0;
    src->source_b.kind = LAYER_NONE;
  } else {
    src->source_a.kind = LAYER_NONE;
  }
  ShowStep(state->window, id, &g_work, animate);
}

void ShowMixerStep(EditorDialogState* state) {
  HWND window = state->window;
  FxSettingsCopy(&g_work, state->context->current);
  DiffusorQuiet(&g_work);
  FxSettingsOverlay(&g_work)->overlay_gfx.kind = LAYER_NONE;
  WinViewSetPosition(window, IDC_EDITOR_MIXER, 0);
  if (Animate(state)) {
    WinViewSetEffect(window, IDC_EDITOR_MIXER, &g_work);
    return;
  }
  FxMixer* mx = FxSettingsMixer(&g_work);
  // For a still of the modes up to MODE_TEXTURE, the mask itself is the picture: it takes the
  // place of source B in a plain fade. It is copied in after the default keyframes are set, so it
  // keeps its own keyframes. Higher modes are shown with the settings as they are.
  if (mx->mode <= MODE_TEXTURE) {
    mx->mode = MODE_FADE;
    FxSettingsSources(&g_work)->l0_moreframes = 0;
    DefaultSourceKeyframes(&g_work);
    FadeWindowFull(&g_work);
    FxSettingsSources(&g_work)->source_b = mx->alpha_msk;
  }
  WinViewSetEffectStill(window, IDC_EDITOR_MIXER, &g_work, 1, 0.5f);
}

void ShowLateStep(EditorDialogState* state, int id, bool without_overlay) {
  FxSettingsCopy(&g_work, state->context->current);
  if (without_overlay) FxSettingsOverlay(&g_work)->overlay_gfx.kind = LAYER_NONE;
  const bool animate = Animate(state);
  // The diffusor's softness and borders stay visible while the preview animates and are cleared
  // only for the still.
  if (!animate) DiffusorQuiet(&g_work);
  ShowStep(state->window, id, &g_work, animate);
}

// The countdown after a change: the previews follow once it runs out.
void RunCountdown(EditorDialogState* state) {
  if (state->refresh_countdown <= 0) return;
  // The post-decrement makes the work happen on the step from 1 to 0. From 3, two ticks only count
  // down, the third redraws, and later ticks stop at the check above. Setting the countdown again
  // before then restarts the wait.
  if (state->refresh_countdown-- != 1) return;
  PreviewCacheFlush();
  EditorRefreshPreviews(state);
  EditorUpdateSourceMenus(state);
  EditorUpdateUndoButton(state);
}

void SelectNode(EditorDialogState* state, FxNode* node) {
  if (!node) return;
  TreeInsertCursor cursor;
  TreeInsertCursorInit(state->context, state->window, IDC_EDITOR_TREE, &cursor);
  // Rows are created lazily as groups expand, so a node deep in the tree may have none yet. The
  // row has to be ensured before view_item is read.
  TreeEnsureNodeItem(state->context, &cursor, node);
  TreeSelectItem(state->context, &cursor, static_cast<HTREEITEM>(node->view_item));
}

void TimerTick(EditorDialogState* state) {
  const DWORD now = GetTickCount();
  EditorContext* context = state->context;
  if (!context) return;
  // A stamp of 0 means that no period has begun, so the first tick only starts the clock and saves
  // nothing.
  if (g_globals.autosave_stamp == 0) {
    g_globals.autosave_stamp = now;
  } else if (now - g_globals.autosave_stamp > kEditorAutosavePeriod) {
    g_globals.autosave_stamp = now;
    if (context->autosave_hook) context->autosave_hook(context);
  }
  PreviewTick(context);
  FxTreeDragController* drag = EditorTreeDrag();
  if (drag->dragging() && drag->autoscroll()) {
    // While a drag scrolls the tree, ticks alternate between scrolling and the countdown, so both
    // run at half the timer's rate. Counting from 0, the first such tick goes to the countdown and
    // the second scrolls.
    if (g_globals.autoscroll_ticks++ & 1) {
      drag->AutoScroll(state->window);
    } else {
      RunCountdown(state);
    }
  } else {
    RunCountdown(state);
  }
  if (!g_globals.first_tick_done) {
    // Set before the notice opens, so that ticks arriving while it is on screen cannot open
    // another.
    g_globals.first_tick_done = true;
    if (PackageAnyUpdated(context)) {
      context->flags |= CONTEXT_STORE_MODIFIED;
      ShowPackageNotice(context, state->window);
    }
  }
}

void DialogInit(EditorDialogState* state, HWND window) {
  EditorContext* context = state->context;
  SendDlgItemMessageA(window, IDC_EDITOR_RESULT, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(context));
  SendDlgItemMessageA(window, IDC_EDITOR_RESULT, WM_COMMAND, WINVIEW_POSITION_BAR, 1);
  for (int id : {IDC_EDITOR_VIDEO_A, IDC_EDITOR_VIDEO_B, IDC_EDITOR_MIXER, IDC_EDITOR_RAUCH, IDC_EDITOR_OVERLAY})
    SendDlgItemMessageA(window, id, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(context));
  // Raises these three above their sibling controls without moving, resizing or activating them.
  for (int id : {IDC_EDITOR_VIDEO_A, IDC_EDITOR_VIDEO_B, IDC_EDITOR_OVERLAY})
    SetWindowPos(GetDlgItem(window, id), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  HWND tree = GetDlgItem(window, IDC_EDITOR_TREE);
  SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(context->image_list));
  SetFocus(tree);
  // The previous procedure is kept because TreeSubclassProc hands it every message it does not
  // consume itself.
  g_globals.tree_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeSubclassProc)));

  // The numbers are the CMD_TAB_ ids of the matching pages, 1007 for Video-A up to 1013 for the
  // overlay, and must change with them. The result view leaves the first command at 0 and passes
  // 1009, the mixer page, as the second.
  WinViewSetClickCommands(window, IDC_EDITOR_VIDEO_A, 1007, 0);
  WinViewSetClickCommands(window, IDC_EDITOR_VIDEO_B, 1008, 0);
  WinViewSetClickCommands(window, IDC_EDITOR_MIXER, 1009, 0);
  WinViewSetClickCommands(window, IDC_EDITOR_RAUCH, 1010, 0);
  WinViewSetClickCommands(window, IDC_EDITOR_OVERLAY, 1013, 0);
  WinViewSetClickCommands(window, IDC_EDITOR_RESULT, 0, 1009);

  // Must be set before the calls below: EditorUpdateUndoButton does nothing without a window, and
  // SelectNode finds the tree through it.
  state->window = window;
  DialogInitIcon(context, window);
  EditorApplyTopmost(state);
  SetWindowTextA(window, kEngineVersionText);
  EditorWireMenus(state, context, window);
  EditorFillTree(context, window, state->options);
  EditorUpdateUndoButton(state);
  EditorUpdateOptionsMenu(state);
  DragAcceptFiles(window, TRUE);
  // When not embedded, the dialog opens on the stored effect whose settings equal the current
  // ones. If there is none, SelectNode gets null and leaves the selection alone.
  if (!(state->embedded & EDITOR_EMBEDDED) && context->store->root)
    SelectNode(state, FxTreeFindEqual(context->store->root, context->current));
  // Cleared last, because a selection made above can load a node and so start the countdown.
  state->refresh_countdown = 0;
}

// The label edit's new text in the code page; null when there is none.
const char* EditedLabel(const NMHDR* header) {
  if (header->code == TVN_ENDLABELEDITW) {
    const auto* nm = reinterpret_cast<const NMTVDISPINFOW*>(header);
    if (!nm->item.pszText || !nm->item.pszText[0]) return nullptr;
    WideToAnsi(g_text, nm->item.pszText, kTextBufferSize);
    return g_text;
  }
  const auto* nm = reinterpret_cast<const NMTVDISPINFOA*>(header);
  if (!nm->item.pszText || !nm->item.pszText[0]) return nullptr;
  std::strncpy(g_text, nm->item.pszText, kTextBufferSize - 1);
  g_text[kTextBufferSize - 1] = '\0';
  return g_text;
}

FxNode* NodeOfItem(const TVITEMA& item) { return reinterpret_cast<FxNode*>(item.lParam); }

// The parts of the two notification forms that the editor reads: they share one layout up to
// the text pointer's type.
const TVITEMA& NewItem(const NMHDR* header) { return reinterpret_cast<const NMTREEVIEWA*>(header)->itemNew; }

// Each notification is handled in its ANSI and its wide form. Where text is involved the header's
// code decides which structure is read; the other fields are read through the ANSI type.
INT_PTR TreeNotify(EditorDialogState* state, HWND window, const NMHDR* header) {
  EditorContext* context = state->context;
  TreeInsertCursor cursor;
  TreeInsertCursorInit(context, window, IDC_EDITOR_TREE, &cursor);
  switch (header->code) {
    case TVN_BEGINLABELEDITA:
    case TVN_BEGINLABELEDITW:
      // While this is set, OnCommand holds commands back and the Delete key is left to the tree
      // instead of deleting the node.
      g_globals.label_editing = true;
      return NotifyResult(window, 0);
    case TVN_ENDLABELEDITA:
    case TVN_ENDLABELEDITW: {
      g_globals.label_editing = false;
      const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(header);
      FxNode* node = TreeItemNode(context, &cursor, info->item.hItem);
      const char* label = EditedLabel(header);
      // A cancelled edit or an empty text gives a null label, and the node keeps its name.
      if (node && label) {
        // The record starts out zeroed, so the node's kind and flags are carried over beside the
        // new label.
        FxNodeData data{};
        data.texts[FX_LANG_GER].label = label;
        data.kind = node->kind;
        data.flags = node->flags;
        FxNodeSetData(context->store, node, &data);
        TreeSetItemText(context, &cursor, info->item.hItem, TreeNodeText(node));
        context->flags |= CONTEXT_STORE_MODIFIED;
      }
      // The text is set above from the node; the control keeps its own copy unchanged.
      return NotifyResult(window, 0);
    }
    case TVN_BEGINDRAGA:
    case TVN_BEGINDRAGW:
      if (EditorTreeDrag()->BeginDrag(window, header)) {
        // Paused for the length of the drag; the drop and the cancel by right button each resume
        // them.
        PreviewPauseAll(context);
        return NotifyResult(window, 1);
      }
      return NotifyResult(window, 0);
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
      const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(header);
      FxNode* node = NodeOfItem(nm->itemNew);
      // A group's rows are inserted at its first expansion. The flag records that, so collapsing
      // and expanding again does not insert the children twice.
      if ((nm->action & TVE_EXPAND) && node && !(node->flags & FX_NODE_VIEW_FILLED)) {
        cursor.parents[0] = nm->itemNew.hItem;
        for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) TreeInsertNode(context, &cursor, c, 0);
        node->flags |= FX_NODE_VIEW_FILLED;
      }
      return NotifyResult(window, 0);
    }
    case TVN_GETDISPINFOA:
    case TVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMTVDISPINFOA*>(const_cast<NMHDR*>(header));
      FxNode* node = NodeOfItem(info->item);
      // Every group reports children, even an empty one, because its rows do not exist before it
      // is expanded and the tree would otherwise offer no way to open it.
      if ((info->item.mask & TVIF_CHILDREN) && node) info->item.cChildren = node->kind == FX_NODE_GROUP ? 1 : 0;
      return NotifyResult(window, 0);
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
      // Drops and cancelled drags set this, since rows that move about cause selection changes
      // that must not load a node or replace the current settings.
      if (state->suppress_selection) return NotifyResult(window, 0);
      const TVITEMA& item = NewItem(header);
      FxNode* node = NodeOfItem(item);
      EditorShowComment(state, node);
      state->selected_item = item.hItem;
      state->selected_node = node;
      // GetKeyState is negative while the key is down, so holding Shift during the selection asks
      // for a merge.
      if (node) EditorLoadNode(state, node, GetKeyState(VK_SHIFT) < 0);
      return NotifyResult(window, 1);
    }
    case TVN_GETINFOTIPA:
    case TVN_GETINFOTIPW: {
      const auto* nm = reinterpret_cast<const NMTVGETINFOTIPA*>(header);
      const FxNode* node = reinterpret_cast<const FxNode*>(nm->lParam);
      const char* tip = node ? node->texts[FX_LANG_GER].comment : nullptr;
      // A node without a comment shows its label, which helps when the row is cut off.
      if (!tip && node) tip = node->texts[FX_LANG_GER].label;
      if (!tip) return NotifyResult(window, 0);
      if (header->code == TVN_GETINFOTIPW) {
        const auto* wide = reinterpret_cast<const NMTVGETINFOTIPW*>(header);
        AnsiToWide(g_tip, tip, kTextBufferSize);
        const int room = wide->cchTextMax;
        int n = 0;
        // Stops one short of the room to leave space for the terminator: with room for 4, "Fade"
        // arrives as "Fad".
        for (; n + 1 < room && g_tip[n]; ++n) wide->pszText[n] = g_tip[n];
        if (room > 0) wide->pszText[n] = 0;
      } else if (nm->cchTextMax > 0) {
        std::strncpy(nm->pszText, tip, static_cast<std::size_t>(nm->cchTextMax - 1));
        // strncpy writes no terminator when it has to cut the text, so the last place is always
        // set.
        nm->pszText[nm->cchTextMax - 1] = '\0';
      }
      return NotifyResult(window, 1);
    }
    case NM_DBLCLK:
      // Only effects open the entry dialog. Once confirmed, the node is loaded again without
      // merging, so the current settings and previews follow the edit.
      if (state->selected_node && state->selected_node->kind == FX_NODE_EFFECT && EditorEditEntry(state))
        EditorLoadNode(state, state->selected_node, 0);
      return NotifyResult(window, 1);
    default:
      return FALSE;
  }
}

INT_PTR OnCommand(EditorDialogState* state, HWND window, int id) {
  if (g_globals.not_initialised) return FALSE;
  if (g_globals.label_editing) {
    // Enter and Escape reach the dialog as IDOK and IDCANCEL. During a label edit they end the
    // edit, keeping or discarding the text, and do not reach the command dispatch.
    if (id == IDOK || id == IDCANCEL)
      SendDlgItemMessageA(window, IDC_EDITOR_TREE, TVM_ENDEDITLABELNOW, id == IDCANCEL, 0);
    return FALSE;
  }
  return EditorDialogCommand(state, window, id);
}

// A drop moves entries and a cancelled drag moves none; neither loads anything, so the row
// shown selected afterwards is the loaded node's, wherever the drop put it, rather than the
// dragged one: no row when nothing is loaded. The drag took the selected mark off the row that
// had it, so the selection is made afresh.
void SelectLoadedRow(EditorDialogState* state) {
  TreeInsertCursor cursor;
  TreeInsertCursorInit(state->context, state->window, IDC_EDITOR_TREE, &cursor);
  FxNode* loaded = state->loaded_node;
  TreeEnsureNodeItem(state->context, &cursor, loaded);
  const auto item = loaded ? static_cast<HTREEITEM>(loaded->view_item) : nullptr;
  // Clearing first makes the second message a real change even if the row is still the caret.
  // TVSI_NOSINGLEEXPAND keeps the tree from expanding a row merely because it is selected here.
  SendMessageA(cursor.tree, TVM_SELECTITEM, TVGN_CARET | TVSI_NOSINGLEEXPAND, 0);
  if (item) SendMessageA(cursor.tree, TVM_SELECTITEM, TVGN_CARET | TVSI_NOSINGLEEXPAND, reinterpret_cast<LPARAM>(item));
  // Stored by hand, because the callers suppress selection handling and TreeNotify then returns
  // before it records anything.
  state->selected_node = loaded;
  state->selected_item = item;
}

INT_PTR OnDrop(EditorDialogState* state, HWND window) {
  FxTreeDragController* drag = EditorTreeDrag();
  PreviewResumeAll(state->context);
  // The items come and go while they move; the selection they cause loads nothing.
  state->suppress_selection = 1;
  const int moved = drag->Drop(window);
  SelectLoadedRow(state);
  state->suppress_selection = 0;
  // A drop that moved nothing leaves the store unmarked.
  if (moved) state->context->flags |= CONTEXT_STORE_MODIFIED;
  return 0;
}

}  // namespace

EditorDialogState* EditorDialogStateGet() { return &g_state; }
EditorDialogGlobals* EditorDialogGlobalsGet() { return &g_globals; }

void EditorNotifyChanged(EditorContext* context) {
  if (context->change_hook) context->change_hook(context, 0);
}

LRESULT TreeSubclassProc(HWND tree, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND parent = GetParent(tree);
  switch (message) {
    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, so holding Delete sends one command and the
      // repeats go on to the tree.
      if (wparam == VK_DELETE && !(lparam & (1 << 30)) && !g_globals.label_editing) {
        SendMessageA(parent, WM_COMMAND, CMD_DELETE, 0);
        return 0;
      }
      break;
    case WM_RBUTTONDOWN: {
      // The coordinates are signed 16-bit values; without the casts a position left of or above
      // the origin would become a large positive number.
      POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ClientToScreen(tree, &point);
      // The menu opens on the press and the tree never sees the click, so its own right-button
      // handling does not run and the selection is not changed by it.
      SendMessageA(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(point.x, point.y));
      return 0;
    }
    // Swallowed because default handling of the release would generate a second WM_CONTEXTMENU.
    case WM_RBUTTONUP:
      return 0;
    default:
      break;
  }
  return CallWindowProcA(g_globals.tree_previous, tree, message, wparam, lparam);
}

INT_PTR EditorDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  EditorDialogState* state = &g_state;
  switch (message) {
    case WM_INITDIALOG:
      g_globals.not_initialised = false;
      if (!state->context) return FALSE;
      // The period in milliseconds follows from the preview rate; a rate of 0 falls back to 25,
      // which gives 40 ms. This one timer drives previews, countdown, autosave and drag scrolling.
      SetTimer(window, kEditorTimerId, 1000u / (state->context->preview_rate2 ? state->context->preview_rate2 : 25),
               nullptr);
      DialogInit(state, window);
      // FALSE tells the dialog manager to leave the focus alone, since DialogInit has already put
      // it on the tree.
      return FALSE;
    case WM_COMMAND:
      if (!state->context) return FALSE;
      return OnCommand(state, window, LOWORD(wparam));
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (g_globals.not_initialised || !state->context || header->idFrom != IDC_EDITOR_TREE) return FALSE;
      return TreeNotify(state, window, header);
    }
    case WM_TIMER:
      if (wparam == kEditorTimerId) TimerTick(state);
      return FALSE;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lparam);
      for (const HelpRow& row : kHelp)
        if (row.id == info->iCtrlId) ShowHelpPopup(state->context, window, row.topic);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (state->context && reinterpret_cast<HWND>(wparam) == GetDlgItem(window, IDC_EDITOR_TREE))
        EditorTreeContextMenu(state, window, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return TRUE;
    case WM_MOUSEMOVE:
      if (!EditorTreeDrag()->dragging()) return FALSE;
      return EditorTreeDrag()->DragMove(window, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
    case WM_LBUTTONUP:
      if (!EditorTreeDrag()->dragging()) return FALSE;
      return OnDrop(state, window);
    // A right click during a drag cancels it. As in OnDrop, selection changes stay suppressed
    // until the loaded node's row is selected again.
    case WM_RBUTTONDOWN: {
      if (!EditorTreeDrag()->dragging()) return FALSE;
      PreviewResumeAll(state->context);
      state->suppress_selection = 1;
      const INT_PTR result = EditorTreeDrag()->CancelDrag(window);
      SelectLoadedRow(state);
      state->suppress_selection = 0;
      return result;
    }
    case WM_DROPFILES:
      if (state->context) EditorDropFiles(state, window, reinterpret_cast<HDROP>(wparam));
      return FALSE;
    case WM_ENDSESSION:
      // A nonzero wparam means the session really is ending, so this is the last chance to save.
      if (wparam && state->context && state->context->autosave_hook) state->context->autosave_hook(state->context);
      return FALSE;
    case WM_DESTROY:
      KillTimer(window, kEditorTimerId);
      // Cleared only by the window it names. Afterwards EditorRefreshPreviews and
      // EditorOnExternalChange see null and do nothing.
      if (state->window == window) state->window = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

int EditorOnExternalChange(EditorContext* context, int) {
  EditorDialogState* state = &g_state;
  // Returns 0 when no dialog is open or it shows another context, and 1 once the change has been
  // taken over.
  if (!state->window || state->context != context) return 0;
  EditorRefreshPreviews(state);
  FxNode* equal = context->store->root ? FxTreeFindEqual(context->store->root, context->current) : nullptr;
  SelectNode(state, equal);
  // The settings came from the host: they are the equal effect's, if any, and no other's.
  state->loaded_node = equal;
  // The previews were already redrawn above, so a countdown started by selecting the row would
  // only repeat the work.
  state->refresh_countdown = 0;
  return 1;
}

void EditorRefreshPreviews(EditorDialogState* state) {
  if (!state->window) return;
  PreviewRestart(state->context);
  WinViewSetPosition(state->window, IDC_EDITOR_RESULT, 0);
  WinViewSetEffect(state->window, IDC_EDITOR_RESULT, state->context->current);
  // The result view above gets the current settings untouched; each step below refills the shared
  // work record from them, so one step's reductions do not carry into the next.
  ShowSourceStep(state, IDC_EDITOR_VIDEO_A, 0);
  ShowSourceStep(state, IDC_EDITOR_VIDEO_B, 1);
  ShowMixerStep(state);
  ShowLateStep(state, IDC_EDITOR_RAUCH, true);
  ShowLateStep(state, IDC_EDITOR_OVERLAY, false);
}

void EditorOpenSettingsDialog(EditorDialogState* state, int tab) {
  EditorContext* context = state->context;
  // Keeps the settings as they were before the dialog, which cancelling copies back below.
  FxSettingsCopy(context->as_opened, context->current);
  // Only the effect the settings came from is offered for the update: a row that a context
  // menu selected without loading it never takes another effect's settings.
  FxNode* node = state->selected_node;
  if (!node || node->kind != FX_NODE_EFFECT || node != state->loaded_node) node = nullptr;
  PreviewPauseAll(context);
  const INT_PTR result = RunSettingsDialog(context, state->window, tab, node != nullptr, node ? FxNodeName(node) : nullptr);
  PreviewResumeAll(context);
  if (result == SETTINGS_OK || result == SETTINGS_UPDATE) EditorNotifyChanged(context);
  if (result == SETTINGS_UPDATE) {
    if (node) {
      FxNodeStoreSettings(node, context->current);
      context->flags |= CONTEXT_STORE_MODIFIED;
    } else {
      // With no effect to update, the settings are stored as a new one instead.
      EditorSendCommand(state, CMD_NEW_EFFECT);
    }
  }
  if (result == SETTINGS_CANCEL) FxSettingsCopy(context->current, context->as_opened);
  CatalogueCloseMovies();
  PreviewCacheFlush();
  EditorRefreshPreviews(state);
}

void EditorLoadNode(EditorDialogState* state, FxNode* node, int merge) {
  EditorContext* context = state->context;
  // Effects and anchor nodes become the loaded node. Any other group leaves the former one in
  // place, so a later drop or update still refers to that.
  if (node->kind == FX_NODE_EFFECT || (node->flags & FX_NODE_ANCHOR)) state->loaded_node = node;
  if (FxNodeResolveSettings(node, context->current, merge)) {
    EditorNotifyChanged(context);
    // Each load restarts the wait, so moving quickly through the tree redraws the previews only
    // after the last stop.
    state->refresh_countdown = kEditorRefreshDelay;
  }
}

void EditorUpdateUndoButton(EditorDialogState* state) {
  if (!state->window) return;
  // Undo is offered only while the current settings differ from the undo copy.
  const bool differs = FxSettingsDiff(state->context->current, state->context->undo) != 0;
  EnableWindow(GetDlgItem(state->window, IDC_EDITOR_UNDO), differs);
}

void EditorSendCommand(EditorDialogState* state, int command) {
  // SendMessage returns after the command has run. It takes the same path as a button, so
  // OnCommand ignores it while a label is being edited.
  SendMessageA(state->window, WM_COMMAND, static_cast<WPARAM>(command), 0);
}
