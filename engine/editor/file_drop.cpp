// Files and folders dropped onto the main dialog become picture sources of the current
// effect: of a video source, of the overlay, or of the mixer's mask.
#include <cstdio>
#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/editor_commands.h"
#include "engine/store/editor_context.h"
#include "platform/ui/window.h"

namespace {

// Size of each path buffer here; the list name in DropFilesToEntry adds 64 bytes for its suffix.
constexpr std::uint32_t kDropPath = 2048;

// Counts list entries made from drops in this process, so that each drop names a new list.
std::uint32_t g_drop_lists = 0;

// The layer keeps the catalogue id of the entry, not the pointer; callers pass a non-null entry.
void SetFileLayer(FxLayer* layer, const CatalogueEntry* entry) {
  layer->kind = LAYER_FILE;
  layer->entry = CatalogueEntryIdOf(entry);
}

}  // namespace

// DragQueryPoint and ChildWindowFromPoint both work in client coordinates, so the point needs no
// conversion. The result is 0 when no child control was hit, and EditorDropFiles then handles the
// drop like one on an unlisted control.
int DropTargetControl(EditorContext*, HWND window, HDROP drop) {
  POINT point{};
  DragQueryPoint(drop, &point);
  HWND child = ChildWindowFromPoint(window, point);
  if (!child || child == window) return 0;
  return GetDlgCtrlID(child);
}

// Returns null when nothing usable was dropped. It ends with DragFinish, which frees the handle,
// so the drop point must be read before this call.
CatalogueEntry* DropFilesToEntry(EditorContext* context, HWND window, HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  char path[kDropPath];
  CatalogueEntry* entry = nullptr;
  if (count == 1) {
    DragQueryFileA(drop, 0, path, sizeof path);
    if (FileIsDirectory(path)) {
      entry = CatalogueDirectory(path);
    } else if (GraphicsFileCheckReport(context, window, path)) {
      entry = CatalogueFile(path);
    }
  } else if (count > 1) {
    DragQueryFileA(drop, 0, path, sizeof path);
    *PathFilePart(path) = '\0';
    char name[kDropPath + 64];
    std::snprintf(name, sizeof name, "%s@(%ld, %lx)", path, static_cast<long>(count),
                  static_cast<unsigned long>(++g_drop_lists));
    entry = CatalogueDirectory(name);
    std::uint32_t members = 0;
    for (UINT i = 0; entry && i < count; ++i) {
      DragQueryFileA(drop, i, path, sizeof path);
      // Folders in a multiple drop and files that do not exist are skipped, while a failed lookup
      // or append gives up the whole list.
      if (FileIsDirectory(path)) continue;
      CatalogueEntry* member = CatalogueFile(path);
      if (!member) {
        entry = nullptr;
        break;
      }
      if (!CatalogueEntryExists(member)) continue;
      if (!CatalogueEntryAppend(entry, member)) {
        entry = nullptr;
        break;
      }
      ++members;
    }
    if (!members) entry = nullptr;
  }
  DragFinish(drop);
  return entry;
}

// Accepts the parent folder or either of its two subfolders. For "D:\fx\Alpha\" the trailing
// separator goes first, then the last part matches alpha_name and is cut, which gives Gfx and
// Alpha under "D:\fx". The result is 1 only when both are folders; the output buffers are written
// even when it is 0.
int DropResolveGfxAlpha(const char* path, const char* gfx_name, const char* alpha_name, char* gfx,
                        std::uint32_t gfx_size, char* alpha, std::uint32_t alpha_size) {
  char base[kDropPath];
  std::snprintf(base, sizeof base, "%s", path);
  std::size_t n = std::strlen(base);
  while (n && (base[n - 1] == '\\' || base[n - 1] == '/')) base[--n] = '\0';
  const char* last = PathFilePart(base);
  if (CompareNoCase(last, gfx_name) == 0 || CompareNoCase(last, alpha_name) == 0) *PathFilePart(base) = '\0';
  std::snprintf(gfx, gfx_size, "%s", base);
  std::snprintf(alpha, alpha_size, "%s", base);
  if (!PathJoin(gfx, gfx_name, gfx_size) || !PathJoin(alpha, alpha_name, alpha_size)) return 0;
  return FileIsDirectory(gfx) && FileIsDirectory(alpha) ? 1 : 0;
}

void EditorDropFiles(EditorDialogState* state, HWND window, HDROP drop) {
  EditorContext* context = state->context;
  const int target = DropTargetControl(context, window, drop);
  CatalogueEntry* entry = DropFilesToEntry(context, window, drop);
  // A refused or empty drop leaves the effect and the previews untouched.
  if (!entry) return;
  FxSettings* current = context->current;
  switch (target) {
    case IDC_EDITOR_VIDEO_A: SetFileLayer(&FxSettingsSources(current)->source_a, entry); break;
    case IDC_EDITOR_VIDEO_B: SetFileLayer(&FxSettingsSources(current)->source_b, entry); break;
    case IDC_EDITOR_OVERLAY: {
      char gfx[kDropPath];
      char alpha[kDropPath];
      if (DropResolveGfxAlpha(CatalogueEntryName(entry, 0), "Gfx", "Alpha", gfx, sizeof gfx, alpha, sizeof alpha)) {
        FxOverlay* overlay = FxSettingsOverlay(current);
        if (CatalogueEntry* g = CatalogueDirectory(gfx)) SetFileLayer(&overlay->overlay_gfx, g);
        if (CatalogueEntry* a = CatalogueDirectory(alpha)) SetFileLayer(&overlay->overlay_msk, a);
      }
      break;
    }
    // A drop on any other control, or on none, sets the mask.
    default: {
      FxMixer* mixer = FxSettingsMixer(current);
      SetFileLayer(&mixer->alpha_msk, entry);
      if (mixer->mode == MODE_FADE) mixer->mode = MODE_PLAIN;
      break;
    }
  }
  PreviewCacheFlush();
  EditorRefreshPreviews(state);
  if (target == IDC_EDITOR_VIDEO_A || target == IDC_EDITOR_VIDEO_B || target == IDC_EDITOR_OVERLAY)
    EditorUpdateSourceMenus(state);
  EditorNotifyChanged(context);
}
