#include "editor_run.h"

#include <cstdint>
#include <vector>

#include "engine/core/kernels/picture.h"
#include "engine/editor/editor_dialog.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/preview_source.h"
#include "engine/store/editor_context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"
#include "platform/win/win_time.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

constexpr std::uint32_t kInputWidth = 320;
constexpr std::uint32_t kInputHeight = 240;
constexpr std::uint32_t kInputFrames = 100;
constexpr int kSnapshotTicks = 10;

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
  if (q->input == INPUT_A) {
    SampleFrameA(bgra.data(), p->width, p->height, pitch);
  } else {
    SampleFrameB(bgra.data(), p->width, p->height, pitch);
  }
  for (std::int32_t y = 0; y < p->height; ++y)
    for (std::int32_t x = 0; x < p->width; ++x) {
      const std::uint8_t* px = &bgra[static_cast<std::size_t>(y) * pitch + x * 4];
      *PictureAt(p, 1, x, y) = px[2];
      *PictureAt(p, 2, x, y) = px[1];
      *PictureAt(p, 3, x, y) = px[0];
    }
  return 1;
}

}  // namespace

void EditorSampleInputsInstall() { PreviewVideoSourceSet(nullptr, PullSample); }

int EditorRunTool() {
  EditorSessionParams params{};
  params.flags = CONTEXT_STANDALONE;
  return static_cast<int>(EditorRunStandalone(&params));
}

bool EditorSnapshot(const std::string& png) {
  winplat::TickClockSetManual(1000000);
  EditorSessionParams params{};
  params.flags = CONTEXT_STANDALONE;
  EditorContext* context = EditorSessionOpen(&params);
  if (!context) return false;
  EditorDialogStateGet()->embedded = 0;
  const HINSTANCE module = winplat::ModuleOfAddress(reinterpret_cast<const void*>(&EditorDialogProc));
  HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(kMainDialogResource), nullptr, EditorDialogProc, 0);
  bool written = false;
  if (dialog) {
    winplat::ui::driver::Pump();
    winplat::ui::driver::AdvanceClock(kSnapshotTicks * 1000u / context->preview_rate2);
    written = winplat::ui::driver::Snapshot(dialog, png);
    DestroyWindow(dialog);
    winplat::ui::driver::Pump();
  }
  // A picture changes nothing in the store.
  context->flags &= ~CONTEXT_STORE_MODIFIED;
  EditorSessionClose(0);
  winplat::TickClockSetReal();
  return written;
}
