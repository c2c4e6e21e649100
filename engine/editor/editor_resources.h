// The editor's own resources: the dialog templates of the main dialog, the embedded page and
// the small dialogs, and the icons of the tree view and the dialogs, drawn by the library.
#pragma once

#include "platform/ui/gdi.h"

// Installs the editor's icon provider for the contexts made from now on; harmless twice.
void EditorResourcesInstall();
// The dialogs' big icon; shared, never destroyed.
HICON EditorBigIcon();
