// What the user can order in the main editor dialog: the buttons, the main menu, the menus of
// the work-step previews, the tree's context menus, the commands that edit the effect store,
// and files dropped onto the previews. The menus are in editor_menus.cpp, the dispatch and
// the commands in editor_commands.cpp, the drop in file_drop.cpp.
#pragma once

#include <cstdint>

#include "engine/editor/editor_dialog.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/menu_table.h"
#include "engine/store/settings_file.h"
#include "platform/ui/shell.h"

struct CatalogueEntry;

// Command ids.
constexpr int CMD_EDIT_ENTRY = 1000;
constexpr int CMD_NEW_EFFECT = 1001;
constexpr int CMD_CLONE_EFFECT = 1002;
constexpr int CMD_DELETE = 1003;
constexpr int CMD_NEW_GROUP = 1004;
constexpr int CMD_CLONE_GROUP = 1005;
constexpr int CMD_SET_EFFECT = 1006;
constexpr int CMD_TAB_VIDEO_A = 1007;
constexpr int CMD_TAB_VIDEO_B = 1008;
constexpr int CMD_TAB_MIXER = 1009;
constexpr int CMD_TAB_RAUCH = 1010;
constexpr int CMD_SWAP_SOURCES = 1011;
constexpr int CMD_RESTART = 1012;
constexpr int CMD_TAB_OVERLAY = 1013;
constexpr int CMD_EXPORT_SEQUENCE = 1014;
constexpr int CMD_EXPORT_EFFECTS = 1015;
constexpr int CMD_IMPORT_EFFECTS = 1016;
constexpr int CMD_FLUSH_CACHE = 1017;
constexpr int CMD_RESTORE = 1018;
constexpr int CMD_INFO = 1019;
constexpr int CMD_GROUP_FROM_EFFECT = 1020;
constexpr int CMD_COPY = 1021;
constexpr int CMD_PASTE = 1022;
constexpr int CMD_PASTE_CHILDREN = 1023;
constexpr int CMD_FIND = 1024;
constexpr int CMD_CD_INDEX = 1025;
constexpr int CMD_HOMEPAGE = 1026;
constexpr int CMD_MAIL = 1027;
constexpr int CMD_HELP = 1028;
constexpr int CMD_MANUAL = 1029;

// The clipboard of copy and paste, in the process's current folder.
inline constexpr const char* kClipboardFile = kEditorClipboardName;

// The menus, by their preview.
enum EditorMenu { MENU_MAIN, MENU_VIDEO_A, MENU_VIDEO_B, MENU_MIXER, MENU_RAUCH, MENU_OVERLAY, MENU_COUNT };
// The rows of a menu as the state functions left them.
const MenuRow* EditorMenuTable(EditorMenu menu);

// Dispatches a command: always 1.
int EditorDialogCommand(EditorDialogState* state, HWND window, int command);
// A command the table does not know: the main menu's row of that id runs its action.
void EditorMenuAction(EditorDialogState* state, int command);

void EditorWireMenus(EditorDialogState* state, EditorContext* context, HWND window);
void EditorFillTree(EditorContext* context, HWND window, const PreviewOptions* options);
void EditorUpdateSourceMenus(EditorDialogState* state);
void EditorUpdateOptionsMenu(EditorDialogState* state);
void EditorApplyTopmost(EditorDialogState* state);
void EditorTreeContextMenu(EditorDialogState* state, HWND window, int x, int y);
void EditorShowComment(EditorDialogState* state, const FxNode* node);
// The entry dialog on the selected node: its answer (1 when confirmed).
int EditorEditEntry(EditorDialogState* state);
// Sets source 1 (A) or 2 (B) to video input 1 (A) or 2 (B); other values change nothing.
void EditorSetSourceVideo(EditorDialogState* state, int which, int choice);
// The find callback of the main dialog: selects the node found.
void EditorFindSelect(int code, int ignored, void* user);

// File drop.
void EditorDropFiles(EditorDialogState* state, HWND window, HDROP drop);
int DropTargetControl(EditorContext* context, HWND window, HDROP drop);
CatalogueEntry* DropFilesToEntry(EditorContext* context, HWND window, HDROP drop);
// Folders "Gfx" and "Alpha" beside or below a path: 1 when both exist.
int DropResolveGfxAlpha(const char* path, const char* gfx_name, const char* alpha_name, char* gfx,
                        std::uint32_t gfx_size, char* alpha, std::uint32_t alpha_size);

// Node and entry record.
void EntryFromNode(const FxNode* node, EntryRecord* entry);
std::uint8_t NodeFlagsFromEntry(std::uint8_t kind, std::uint8_t flag);
