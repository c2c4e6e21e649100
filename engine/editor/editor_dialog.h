// The main editor dialog: the effect store as a tree, the animated result preview, the five
// work-step previews, and the buttons and menus around them. One dialog procedure serves the
// full window (resource 1) and the page a host embeds (resource 101); both work on the one
// static dialog state that the session binds.
#pragma once

#include <cstdint>

#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "platform/ui/common_controls.h"

struct EditorContext;
struct FxNode;
struct FindRequest;

// Resource numbers of the editor's dialogs.
constexpr int kMainDialogResource = 1;
constexpr int kEmbeddedDialogResource = 101;

// Control ids of the main dialog.
constexpr int IDC_EDITOR_TREE = 101;
constexpr int IDC_EDITOR_RESULT = 102;
constexpr int IDC_EDITOR_VIDEO_A = 103;
constexpr int IDC_EDITOR_VIDEO_B = 104;
constexpr int IDC_EDITOR_STEPS = 105;
constexpr int IDC_EDITOR_ANIMATE = 106;
constexpr int IDC_EDITOR_MIXER = 107;
constexpr int IDC_EDITOR_RAUCH = 108;
constexpr int IDC_EDITOR_COMMENT = 109;
constexpr int IDC_EDITOR_OVERLAY = 110;
constexpr int IDC_EDITOR_UNDO = 112;
constexpr int IDC_EDITOR_RESET = 113;
constexpr int IDC_EDITOR_MENU = 114;

// The timer that drives every preview of the editor.
constexpr UINT_PTR kEditorTimerId = 998;
// The autosave period in milliseconds of the tick count.
constexpr DWORD kEditorAutosavePeriod = 900000;
// Timer ticks between the last change of the current settings and the refresh of the previews.
constexpr std::int8_t kEditorRefreshDelay = 4;

constexpr std::uint8_t EDITOR_EMBEDDED = 1;

struct EditorDialogState {
  EditorContext* context;
  PreviewOptions* caller_options;
  PreviewOptions* options;
  HTREEITEM selected_item;
  FxNode* selected_node;
  // The effect (or anchor group) the current settings were last loaded from by a selection;
  // null when none was. A context menu's row selects without loading, so the two can differ.
  FxNode* loaded_node;
  HWND window;
  std::uint8_t suppress_selection;  // a selection change loads nothing while set
  std::int8_t refresh_countdown;
  std::uint8_t embedded;            // EDITOR_EMBEDDED
  FileRequest settings_request;     // export and import of effects
  FindRequest* find;                // of a running Find dialog
};

// The one state of the process.
EditorDialogState* EditorDialogStateGet();

INT_PTR EditorDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The tree's subclass: Delete sends the delete command, the right button asks the dialog for
// the context menu.
LRESULT TreeSubclassProc(HWND tree, UINT message, WPARAM wparam, LPARAM lparam);
// The context's external-change hook: the engine interface put new settings into the record.
int EditorOnExternalChange(EditorContext* context, int code);
void EditorRefreshPreviews(EditorDialogState* state);
// Runs the effect settings dialog on a tab (0 Video-A, 1 Video-B, 2 Mixer, 3 Rauch, 4 Overlay)
// and applies its result.
void EditorOpenSettingsDialog(EditorDialogState* state, int tab);
void EditorUpdateUndoButton(EditorDialogState* state);
// Loads the node's settings as the current ones (with merge, its parts that differ from the
// defaults onto them): the change hook and the refresh countdown when they changed. An effect
// or an anchor group becomes the loaded node; a plain group loads nothing.
void EditorLoadNode(EditorDialogState* state, FxNode* node, int merge);
void EditorSendCommand(EditorDialogState* state, int command);
// Reports a change of the current settings to the host (the context's change hook).
void EditorNotifyChanged(EditorContext* context);

// Process-wide dialog flags the tests and the timer read.
struct EditorDialogGlobals {
  bool not_initialised;  // a modal run before WM_INITDIALOG: commands and notifications dropped
  bool label_editing;
  WNDPROC tree_previous;
  DWORD autosave_stamp;  // 0: not taken yet
  std::uint32_t autoscroll_ticks;
  bool first_tick_done;
  bool comment_missing;  // the comment field refused a text once
};
EditorDialogGlobals* EditorDialogGlobalsGet();
