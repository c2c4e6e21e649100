// The editor's icons: a table of 37 icons loaded from the library's icon resources, and an
// image list of 16 x 16 icons (4-bit colour with mask) in which position i - 1 holds icon i.
// The editor's platform layer provides them through this table of functions; until it
// installs its own, the null provider gives no image list and no icons, which the editor
// context accepts as it accepts icons that cannot be loaded.
//
// Only the editor shows the icons and installs the provider (editor_resources.cpp), but the
// table lives in the store beside the editor context, which loads the icons through the
// provider when it is made and releases them at its end.
#pragma once

#include <cstdint>

using IconHandle = void*;
using ImageListHandle = void*;

constexpr int kEditorIconCount = 37;
constexpr int kEditorIconSize = 16;
constexpr int kEditorImageListRoom = 38;

// Resource identifiers of icons 1 to 37, in order; some appear twice.
extern const std::uint16_t kEditorIconResources[kEditorIconCount];

struct EditorIconProvider {
  // A list of icons of width x height for room icons, not growing; null when none can be made.
  ImageListHandle (*list_create)(int width, int height, int room);
  void (*list_destroy)(ImageListHandle list);
  // Appends an icon: its position, or -1.
  int (*list_add)(ImageListHandle list, IconHandle icon);
  // The library's icon of a resource identifier; null when it cannot be loaded.
  IconHandle (*icon_load)(int resource_id);
  void (*icon_release)(IconHandle icon);
};

// Installs a provider (null: the null provider) for contexts created from now on.
void EditorIconProviderSet(const EditorIconProvider* provider);
const EditorIconProvider* EditorIconProviderGet();
