// A host that ends the way most hosts end: it returns from main with the engine library still
// loaded, and leaves the library's detach to the process's exit. Each way names what the host
// did before; the test runs it as a child and asks for a clean exit with status 0.
//
// usage: engine_exit_host WAY SCRATCH_FOLDER
//   render  one frame through the exports
//   object  one frame through a transition object that the host still holds at exit
//   editor  one frame, then an editor session with exclusive preview, opened and closed
//   unload  one frame, then the library freed before main returns
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui_binding.h"
#include "platform/com/runtime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/window.h"
#include "tools/orv-render/engine_binding.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-transition/renderers.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 192;
constexpr int kHeight = 160;

// What the host still holds when main returns: reachable to the end, as a host's globals are.
EngineBinding g_engine;
FxHandle g_handle = nullptr;
ObjectRenderer* g_object = nullptr;

int Fail(const std::string& why) {
  std::fprintf(stderr, "engine_exit_host: %s\n", why.c_str());
  return 1;
}

// One frame of a sample effect that the whole stage chain draws, between two grey frames.
bool RenderFrame() {
  std::string error;
  std::vector<std::uint8_t> record;
  if (!EngineBind(ORV_ENGINE_LIBRARY, &g_engine, &error) ||
      !SampleEffectRecord(*SampleEffectNamed("zoom-rotate"), "", &record))
    return false;
  g_handle = g_engine.new_fx();
  if (!g_handle || !g_engine.obtain_fx(g_handle, record.data(), static_cast<std::uint32_t>(record.size())))
    return false;
  std::vector<std::uint8_t> a(4 * kWidth * kHeight, 0x40), b(a.size(), 0xC0), out(a.size(), 0);
  const RenderFxInput in_a{RENDER_INPUT_A, RENDER_FORMAT_BGRA, a.data(), 4 * kWidth, kWidth, kHeight};
  const RenderFxInput in_b{RENDER_INPUT_B, RENDER_FORMAT_BGRA, b.data(), 4 * kWidth, kWidth, kHeight};
  const RenderFxOutput output{RENDER_FORMAT_BGRA, out.data(), 4 * kWidth, kWidth, kHeight};
  const RenderFxInfo info{0, 0.5, 1.0f, 0};
  return g_engine.begin_render(g_handle) && g_engine.set_input(g_handle, &in_a) &&
         g_engine.set_input(g_handle, &in_b) && g_engine.set_output(g_handle, &output) &&
         g_engine.set_info(g_handle, &info) && g_engine.render(g_handle) && out[0] != 0;
}

INT_PTR EditorDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  static const OrvDlgProcFn engine_proc = GuiExports(g_engine.module).dialog;
  return engine_proc(nullptr, window, message, wparam, lparam);
}

// The whole editor window with exclusive preview, shown and closed again.
bool EditorSession(const fs::path& scratch) {
  std::ofstream(scratch / "settings.dat") << "VERSION = 2\nORV_SETTINGS\n"
                                             "ITEM { ENG_LABEL=\"plain\" FXSETTINGS { MODE_PLAIN LEVEL=60000 } }\n";
  fs::current_path(scratch);
  const GuiExports g(g_engine.module);
  GuiHandle h = g.new_gui();
  if (!h) return false;
  const GuiPreviewInfo preview{0, 2.0, 4.0 / 3.0, 1};
  const void* tmpl = g.set_preview(h, &preview) ? g.template2(h, 1) : nullptr;
  if (!tmpl) return false;
  HWND dialog =
      CreateDialogIndirectParamA(g_engine.module, static_cast<LPCDLGTEMPLATEA>(tmpl), nullptr, EditorDialogProc, 0);
  if (!dialog) return false;
  // The previews draw a few frames at the editor's rate.
  for (int tick = 0; tick < 10; ++tick) winplat::ui::driver::AdvanceClock(40);
  DestroyWindow(dialog);
  winplat::ui::driver::Pump();
  return g.free_gui(h) == 1;
}

bool HeldObject(const fs::path& scratch) {
  std::string error;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ||
      !HostRegistryPrepare((scratch / "registry.reg").string(), ORV_ENGINE_LIBRARY, ORV_TRANSITION_MODULE, "", &error))
    return false;
  std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(DXPF_PMARGB32, kWidth, kHeight, 1, &error);
  if (!object) return false;
  BgraFrame a(kWidth, kHeight), b(kWidth, kHeight);
  std::memset(a.pixels.data(), 0x40, a.pixels.size());
  std::memset(b.pixels.data(), 0xC0, b.pixels.size());
  FormatFrame out;
  if (!object->Render(0.5, FormatFrameFromBgra(a, DXPF_PMARGB32), FormatFrameFromBgra(b, DXPF_PMARGB32), &out, &error))
    return false;
  g_object = object.release();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: engine_exit_host render|object|editor|unload SCRATCH_FOLDER");
  const std::string way = argv[1];
  const fs::path scratch = argv[2];
  setenv("ORV_REGISTRY", (scratch / "registry.reg").c_str(), 1);
  if (way == "object") return HeldObject(scratch) ? 0 : Fail("the transition object renders no frame");
  if (!RenderFrame()) return Fail("the engine renders no frame");
  if (way == "render") return 0;
  if (way == "editor") return EditorSession(scratch) ? 0 : Fail("the editor session does not open and close");
  if (way == "unload") {
    g_engine.free_fx(g_handle);
    EngineUnbind(&g_engine);
    return 0;
  }
  return Fail("unknown way " + way);
}
