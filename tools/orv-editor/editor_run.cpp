/*
 * Runs the editor without a user at it: it feeds the previews with drawn sample frames, writes
 * pictures of the editor's dialogs and exports one effect to files. The two picture functions
 * share a session object that opens the store and the main dialog on a hand-moved clock and undoes
 * all of it in its destructor. The export opens and closes a session of its own and needs no
 * dialog. Both find the effect by its path of labels and resolve its settings into the context's
 * current ones, which the dialogs and the export then use. Before closing, each clears the
 * context's modified flag.
 */
#include "editor_run.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/kernels/picture.h"
#include "engine/editor/editor_dialog.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/preview_source.h"
#include "engine/editor/sequence_export.h"
#include "engine/editor/settings_pages.h"
#include "engine/editor/tree_binding.h"
#include "engine/store/editor_context.h"
#include "engine/store/fx_tree.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"
#include "platform/win/path_map.h"
#include "platform/win/win_time.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

constexpr std::uint32_t kInputWidth = 320;
constexpr std::uint32_t kInputHeight = 240;
constexpr std::uint32_t kInputFrames = 100;
// The age in ticks at which the main dialog is pictured, counting the one that Open takes; each
// settings tab gets this many of its own.
constexpr int kSnapshotTicks = 10;

// One callback answers three kinds of question, and the first pointer that is set decides which:
// the frame count, the size or the picture. It returns 1 when it has answered and 0 when nothing
// was asked.
int PullSample(const InputQuery* q) {
  if (q->frame_count) {
    *q->frame_count = kInputFrames;
    return 1;
  }
  if (q->size) {
    *q->size = {kInputWidth, kInputHeight};
    return 1;
  }
  Picture* p = q->picture;
  if (!p) return 0;
  const int pitch = p->width * 4;
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(pitch) * p->height);
  // Every input other than A gets the pictures of B.
  if (q->input == INPUT_A) {
    SampleFrameA(bgra.data(), p->width, p->height, pitch);
  } else {
    SampleFrameB(bgra.data(), p->width, p->height, pitch);
  }
  for (std::int32_t y = 0; y < p->height; ++y)
    for (std::int32_t x = 0; x < p->width; ++x) {
      // The samples lie together as blue, green, red and a fourth byte, while the picture keeps a
      // plane for each. Red, at offset 2, goes to plane 1, green to 2 and blue to 3; plane 0 is
      // left as it was.
      const std::uint8_t* px = &bgra[static_cast<std::size_t>(y) * pitch + x * 4];
      *PictureAt(p, 1, x, y) = px[2];
      *PictureAt(p, 2, x, y) = px[1];
      *PictureAt(p, 3, x, y) = px[0];
    }
  return 1;
}

// The effect a path of labels names below the root, or null.
FxNode* EffectAt(FxNode* root, const std::string& path) {
  FxNode* node = root;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string label = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    FxNode* child = FxNodeFirstChild(node);
    while (child && label != TreeNodeText(child)) child = FxNodeNextSibling(child);
    if (!child) return nullptr;
    node = child;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return node->kind == FX_NODE_EFFECT ? node : nullptr;
}

// The format row the target's extension names, or -1.
int FormatOfTarget(const std::string& target, std::uint32_t codec) {
  const std::size_t dot = target.rfind('.');
  const std::size_t slash = target.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "out.d/clip" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return -1;
  const std::string extension = target.substr(dot + 1);
  ExportFormatTableBuild();
  if (CompareNoCase(extension.c_str(), "avi") == 0) {
    const int row = ExportFormatIndexOfCodec(codec);
    const ExportFormatRow* format = ExportFormatRowAt(row);
    // The row found is checked against the codec asked for, so a row for some other compressor
    // counts as no match.
    return format && format->codec == codec ? row : -1;
  }
  for (int row = 0; row <= kExportLastImageRow; ++row)
    if (CompareNoCase(extension.c_str(), ExportFormatRowAt(row)->extension) == 0) return row;
  return -1;
}

// A stand-alone session on the current folder's settings file with the main dialog open, on a
// clock of its own; with an effect path, that effect's settings are the current ones and its
// row is selected. Closing it leaves the store as it was.
class SnapshotSession {
 public:
  EditorContext* context = nullptr;
  HWND dialog = nullptr;
  const char* title = nullptr;  // the effect's label, or null

  // The dialog's first tick is taken here: the notice of the packages the store brought comes
  // with it, and is answered before any picture, whichever pictures are asked for.
  bool Open(const std::string& effect, std::string* error) {
    // The clock is stopped before the session opens, so that nothing in it starts from real time
    // and the pictures depend only on the ticks given.
    winplat::TickClockSetManual(1000000);
    EditorSessionParams params{};
    params.flags = CONTEXT_STANDALONE;
    context = EditorSessionOpen(&params);
    if (!context) {
      *error = "the store cannot be opened";
      return false;
    }
    FxNode* node = nullptr;
    if (!effect.empty()) {
      node = EffectAt(context->store->root, effect);
      if (!node) {
        *error = "no effect " + effect + " in the store";
        return false;
      }
      // Its answer says whether the settings changed, which they need not.
      FxNodeResolveSettings(node, context->current, 0);
      title = TreeNodeText(node);
    }
    EditorDialogStateGet()->embedded = 0;
    // The dialog's template is looked up in the module that holds its procedure, which need not be
    // the running program.
    const HINSTANCE module = winplat::ModuleOfAddress(reinterpret_cast<const void*>(&EditorDialogProc));
    dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(kMainDialogResource), nullptr, EditorDialogProc, 0);
    if (!dialog) {
      *error = "the editor's dialog cannot be made";
      return false;
    }
    winplat::ui::driver::Pump();
    // The dialog selects the first effect equal to the current settings; the one named is
    // the one to show.
    if (node) {
      TreeInsertCursor cursor;
      TreeInsertCursorInit(context, dialog, IDC_EDITOR_TREE, &cursor);
      // This has to come before the selection, which reads the tree item from the node's
      // view_item.
      TreeEnsureNodeItem(context, &cursor, node);
      TreeSelectItem(context, &cursor, static_cast<HTREEITEM>(node->view_item));
      winplat::ui::driver::Pump();
    }
    Tick(1);
    return true;
  }
  // Turns preview ticks into milliseconds: at a rate of 25, nine ticks are 9000 / 25 = 360 ms. The
  // rate comes from the context, so Open must have got that far.
  void Tick(int ticks) { winplat::ui::driver::AdvanceClock(ticks * 1000u / context->preview_rate2); }
  // Also runs after an Open that failed half way, hence the checks. The dialog goes first and its
  // messages are pumped while the context still exists; the real clock comes back last.
  ~SnapshotSession() {
    if (dialog) {
      DestroyWindow(dialog);
      winplat::ui::driver::Pump();
    }
    if (context) {
      context->flags &= ~CONTEXT_STORE_MODIFIED;
      EditorSessionClose(0);
    }
    winplat::TickClockSetReal();
  }
};

}  // namespace

void EditorSampleInputsInstall() { PreviewVideoSourceSet(nullptr, PullSample); }

int EditorRunTool() {
  EditorSessionParams params{};
  params.flags = CONTEXT_STANDALONE;
  return static_cast<int>(EditorRunStandalone(&params));
}

bool EditorSnapshot(const std::string& png, const std::string& effect, std::string* error) {
  SnapshotSession session;
  if (!session.Open(effect, error)) return false;
  // One tick less, because Open has already taken the first.
  session.Tick(kSnapshotTicks - 1);
  if (winplat::ui::driver::Snapshot(session.dialog, png)) return true;
  *error = "cannot write " + png;
  return false;
}

bool EditorSnapshotPages(const std::string& folder, const std::string& effect, std::string* error) {
  SnapshotSession session;
  if (!session.Open(effect, error)) return false;
  static const char* const kNames[kSettingsTabCount] = {"settings_video_a", "settings_video_b", "settings_mixer",
                                                        "settings_rauch", "settings_overlay"};
  namespace script = winplat::ui::script;
  // Only the first failure is kept. The result below is whether the text is empty, so the caller
  // must pass an empty string: old text in it would be returned as a failure.
  script::SetFailureHandler([error](const std::string& what) {
    if (error->empty()) *error = what;
  });
  script::Begin();
  for (int tab = 0; tab < kSettingsTabCount; ++tab) {
    const std::string png = folder + "/" + kNames[tab] + ".png";
    // The answer is set up before the dialog, because RunSettingsDialog does not return until the
    // dialog is closed. The Cancel is posted rather than sent, so that the dialog closes after
    // this callback has finished.
    script::Dialog([&](HWND dialog) {
      session.Tick(kSnapshotTicks);
      if (!winplat::ui::driver::Snapshot(dialog, png) && error->empty()) *error = "cannot write " + png;
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    RunSettingsDialog(session.context, session.dialog, tab, 0, session.title);
  }
  script::End();
  // The handler holds the caller's error pointer, so it must not outlive this call.
  script::SetFailureHandler(nullptr);
  return error->empty();
}

int EditorExport(const EditorExportOptions& options, std::string* written, std::string* error) {
  // The format and the path are checked before the session is opened, so these early returns have
  // nothing to close.
  const int row = FormatOfTarget(options.target, options.codec);
  if (row < 0) {
    *error = "no export format for " + options.target + " (tif, jpg, tga, sgi, ppm, or avi with an installed compressor)";
    return 1;
  }
  // The engine names files by their Windows paths.
  std::string target;
  if (!winplat::WindowsPathOf(options.target, &target)) {
    *error = "no drive holds " + options.target;
    return 1;
  }
  EditorSessionParams params{};
  params.flags = CONTEXT_STANDALONE;
  EditorContext* context = EditorSessionOpen(&params);
  if (!context) {
    *error = "the store cannot be opened";
    return 1;
  }
  int status = 1;
  FxNode* node = EffectAt(context->store->root, options.effect);
  if (!node) {
    *error = "no effect " + options.effect + " in the store";
  } else {
    FxNodeResolveSettings(node, context->current, 0);
    ExportRequest request{};
    request.width = options.width;
    request.height = options.height;
    request.frames = options.frames;
    request.rate = options.rate;
    request.format = static_cast<std::uint16_t>(row);
    request.quality = static_cast<std::uint16_t>(options.quality);
    const ExportFormatRow* format = ExportFormatRowAt(row);
    // The files are shown by the path the user gave: the first and the last of numbered
    // pictures.
    char shown[1024];
    ExportOutputName(options.target.c_str(), row, format, shown, sizeof shown);
    const std::string first = ExportFrameName(shown, 0), last = ExportFrameName(shown, options.frames - 1);
    *written = first == last ? first : first + " ... " + last.substr(last.rfind('/') + 1);
    // The same naming again, this time on the Windows path that the engine opens; the one above
    // serves only the messages.
    ExportOutputName(target.c_str(), row, format, request.target, sizeof request.target);
    // A finished export must also have written as many frames as were asked for. Frames count from
    // 0, so after three written ones the message names frame 3, the first that is missing.
    if (ExportSequence(context, &request, format, nullptr, context->current) == EXPORT_DONE &&
        ExportFramesWritten() == options.frames) {
      status = 0;
    } else {
      *error = "the export of " + *written + " stopped at " + ExportFrameName(shown, ExportFramesWritten());
    }
  }
  // An export changes nothing in the store.
  context->flags &= ~CONTEXT_STORE_MODIFIED;
  // Both branches come through here, so the session is closed whether or not the effect was found.
  EditorSessionClose(0);
  return status;
}
