// Moving parts of the effect store between the editor and description files: the export of a
// subtree, the import of a file's nodes under a group, and the clipboard file of copy and
// paste. Both run with the previews paused and report failures only over a window.
#pragma once

#include "platform/ui/messages.h"

struct EditorContext;
struct FxNode;
struct FxTree;
struct TreeInsertCursor;

// Writes the node with its subtree (a root: its children) without packages: 1, or 0.
int FxTreeSaveFile(EditorContext* context, HWND window, const char* path, FxNode* node);
// Reads the file and copies its top-level nodes (with children_only, the children of its
// first node) under the target as its last children, into the view through the cursor when
// one is given. A file that cannot be read changes nothing, and the packages it named are
// not kept: 1, or 0.
int FxTreeImportFile(EditorContext* context, HWND window, TreeInsertCursor* cursor, const char* path, FxTree* tree,
                     FxNode* target, int children_only);
