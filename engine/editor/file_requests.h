// The editor's small modal dialogs: Find, the entry dialog that names a group or an effect,
// the information dialog, and the choosers of picture files, effect description files and
// folders.
#pragma once

#include <cstdint>

#include "platform/ui/messages.h"

struct EditorContext;
struct FxNode;
struct FxTree;

// Resource numbers.
constexpr int kEntryDialogResource = 3;
constexpr int kInfoDialogResource = 15;
constexpr int kFindDialogResource = 17;

// Effect description files: bit 0 = open, else save. Pictures: bit 1 = save, else open; bit 0
// = a colour graphic, else a mask.
constexpr std::uint32_t FILE_REQUEST_OPEN = 1;
constexpr std::uint32_t FILE_REQUEST_PICTURE_SAVE = 2;
constexpr std::uint32_t FILE_REQUEST_PICTURE_COLOUR = 1;

struct FileRequest {
  const char* title;         // may be empty
  const char* initial_path;  // or null
  HWND owner;
  std::uint16_t anchor;      // the control under which PickFileOrFolder shows its menu
  std::uint32_t flags;
  char* result;              // a string of the context's Pool; null until a path was chosen
};

// Find: code 1 = a node was found and is the request's current node.
using FindCallback = void (*)(int code, int ignored, void* user);
struct FindRequest {
  FindCallback callback;
  void* user;
  FxTree* tree;
  FxNode* current;  // where the next search starts after; the last node found
};

// Kinds and flags exchanged with the entry dialog.
constexpr std::uint8_t ENTRY_GROUP = 1;
constexpr std::uint8_t ENTRY_EFFECT = 2;
constexpr std::uint8_t ENTRY_FLAG_NONE = 0;
constexpr std::uint8_t ENTRY_FLAG_ANCHOR = 1;
constexpr std::uint8_t ENTRY_FLAG_DELTA = 2;
struct EntryRecord {
  char* label;
  char* comment;
  std::uint8_t kind;  // ENTRY_GROUP, ENTRY_EFFECT
  std::uint8_t flag;  // ENTRY_FLAG_*
};
constexpr int ENTRY_MODE_NEW = 0;
constexpr int ENTRY_MODE_EDIT = 1;
constexpr int ENTRY_MODE_CLONE = 2;

// Runs Find modally on a copy of the request, at a screen position when one is given.
INT_PTR RunFindDialog(EditorContext* context, HWND owner, const char* title, const FindRequest* request,
                      FindRequest** state_request, const POINT* position);
// The entry dialog: 1 OK, 0 Cancel (the result's flag then goes back to the entry's). The
// result's label and comment are new context strings that the caller frees.
int RunEntryDialog(EditorContext* context, HWND owner, int mode, const EntryRecord* entry, EntryRecord* result);
// The information dialog with the full text, and with the list of packages installed or
// updated while the settings file was read.
void ShowInfoDialog(EditorContext* context, HWND owner);
void ShowPackageNotice(EditorContext* context, HWND owner);
// The full information text and the package notice, into a context string (null when memory
// runs out).
char* InfoText(EditorContext* context);
char* PackageNoticeText(EditorContext* context);

// Picture files: the chooser with its preview, then a check of the chosen file; 1 when a
// usable path is in the result.
int SelectGraphicsFile(EditorContext* context, FileRequest* request);
// The check alone, with its messages over the window: 1 when the picture is usable.
int GraphicsFileCheckReport(EditorContext* context, HWND window, const char* path);
// Effect description files: 1 when a path (ending in ".dat") is in the result.
int SettingsFileDialog(EditorContext* context, FileRequest* request);
// The folder chooser: 1 when a folder was chosen.
int PickFolder(EditorContext* context, FileRequest* request);
// A two-row menu under the request's anchor control: a picture file or a folder.
int PickFileOrFolder(EditorContext* context, FileRequest* request);

// Path helpers of the choosers: the initial folder and file name of a path ("C:\" and the
// empty name without one), and a description file name with its extension made ".dat".
void FileRequestSplit(const char* path, char* folder, std::uint32_t folder_size, char* name, std::uint32_t name_size);
void SettingsFileExtension(char* path, std::uint32_t size);
