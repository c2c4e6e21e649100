// The editor embedded through the engine library's exports, as a host embeds it: the session
// opened by the template, a dialog made from that template in the library's module whose
// procedure hands every message to Orv_DlgProc, a host callback that notes what the editor
// asks (the probe, preview frames in strips, Ok and Cancel), and the generation counter moved
// by an edit in the editor and by the read that re-encodes it. The program has a registry and
// a settings file of its own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor_host_driver.h"
#include "engine/interface/fx_record.h"
#include "gui_binding.h"
#include "interface_fixture.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "tools/orv-render/engine_binding.h"

namespace {

namespace fs = std::filesystem;
namespace driver = winplat::ui::driver;

// What the host's callback was asked, and how it answers.
struct HostCall {
  GuiHandle handle;
  std::int32_t code;
  bool argument;
  PreviewSourceRequest request;
};
struct HostScript {
  std::int32_t probe_answer = 1;
  std::uint32_t frame_width = 320;
  std::uint32_t frame_height = 250;
  std::vector<HostCall> calls;
};
HostScript g_host;

std::int32_t HostCallbackFn(GuiHandle handle, std::int32_t code, void* argument) {
  HostCall call{handle, code, argument != nullptr, {}};
  auto* r = static_cast<PreviewSourceRequest*>(argument);
  if (r) call.request = *r;
  g_host.calls.push_back(call);
  switch (code) {
    case 1:
    case 2:
      return 1;
    case 3:
      if (r->mask == 0) return g_host.probe_answer;
      r->width = g_host.frame_width;
      r->height = g_host.frame_height;
      return 1;
    case 4:
      for (std::uint32_t y = 0; y < r->height; ++y)
        std::memset(r->pixels + static_cast<std::ptrdiff_t>(y) * r->pitch, 0x80, 4u * r->width);
      r->format = RENDER_FORMAT_BGRA;
      return 1;
    default:
      return 0;
  }
}

OrvDlgProcFn g_dialog_proc = nullptr;

// The host's own dialog procedure, which leaves every message to the engine.
INT_PTR HostDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return g_dialog_proc(nullptr, window, message, wparam, lparam);
}

class EditorExports : public UiTest {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "orv-editor-exports-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_cwd_ = fs::current_path();
    std::ofstream(dir_ / "settings.dat") << kTwoEffectSettings;
    fs::current_path(dir_);
    setenv("ORV_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
    std::string error;
    ASSERT_TRUE(EngineBind(ORV_ENGINE_LIBRARY, &e_, &error)) << error;
    g_dialog_proc = GuiExports(e_.module).dialog;
  }
  static void TearDownTestSuite() {
    EngineUnbind(&e_);
    fs::current_path(old_cwd_);
    unsetenv("ORV_REGISTRY");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void SetUp() override {
    UiTest::SetUp();
    g_host = HostScript{};
  }

  // The editor's dialog from a template, as a host makes it: in the library's module, the
  // page under a window of the host's, the whole window on its own.
  HWND MakeDialog(const void* tmpl, bool page) {
    HWND parent = nullptr;
    if (page) {
      parent = CreateWindowExA(0, "Static", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    }
    HWND dialog = CreateDialogIndirectParamA(e_.module, static_cast<LPCDLGTEMPLATEA>(tmpl), parent,
                                             HostDialogProc, 0);
    driver::Pump();
    return dialog;
  }

  static std::vector<std::uint8_t> Read(const GuiExports& g, GuiHandle h) {
    std::vector<std::uint8_t> record(kFxRecordMaxSize);
    const std::int32_t n = g.get_fx(h, record.data(), kFxRecordMaxSize);
    record.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return record;
  }

  static std::vector<HostCall> CallsOf(std::int32_t code) {
    std::vector<HostCall> calls;
    std::copy_if(g_host.calls.begin(), g_host.calls.end(), std::back_inserter(calls),
                 [&](const HostCall& c) { return c.code == code; });
    return calls;
  }

  static EngineBinding e_;
  static fs::path dir_;
  static fs::path old_cwd_;
};

EngineBinding EditorExports::e_;
fs::path EditorExports::dir_;
fs::path EditorExports::old_cwd_;

// The page a host embeds: the probe at the session's open, preview frames asked for their size
// and fetched in strips, an edit in the editor moving the counter by one and the read that
// re-encodes it by one more, and the same bytes handed back changing nothing.
TEST_F(EditorExports, EditOnTheEmbeddedPageReachesTheHost) {
  const GuiExports g(e_.module);
  GuiHandle h = g.new_gui();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(g.set_callback(h, HostCallbackFn), 1);
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  ASSERT_EQ(g.set_fx(h, wipe.data(), static_cast<std::uint32_t>(wipe.size())), 1);
  EXPECT_EQ(g.generation(h), 1u);

  const void* page = g.template1(h);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(g_host.calls.size(), 1u) << "the probe";
  EXPECT_EQ(g_host.calls[0].handle, h);
  EXPECT_EQ(g_host.calls[0].code, 3);
  const PreviewSourceRequest zero{};
  EXPECT_EQ(std::memcmp(&g_host.calls[0].request, &zero, sizeof zero), 0) << "an all-zero request";
  EXPECT_EQ(g.template1(h), page) << "the session is opened once";
  EXPECT_NE(g.template2(h, 1), page) << "the whole window is another template";
  EXPECT_EQ(g_host.calls.size(), 1u);

  HWND dialog = MakeDialog(page, true);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetDlgItem(dialog, IDOK), nullptr) << "the page has no Ok";
  for (int tick = 0; tick < 10; ++tick) driver::AdvanceClock(kEditorTick);

  // Each preview frame: its size asked with mask 15 at 320 x 200, then strips of at most 96
  // rows, the first with mask 27, the others with 19, row after row.
  const std::vector<HostCall> sizes = CallsOf(3);
  ASSERT_GT(sizes.size(), 1u) << "the previews asked for frames";
  EXPECT_EQ(sizes[1].request.mask, 15u);
  EXPECT_EQ(sizes[1].request.width, 320u);
  EXPECT_EQ(sizes[1].request.height, 200u);
  const std::vector<HostCall> strips = CallsOf(4);
  ASSERT_FALSE(strips.empty());
  EXPECT_EQ(strips[0].request.mask, 27u);
  EXPECT_EQ(strips[0].request.first_row, 0u);
  bool several = false;
  for (std::size_t i = 1; i < strips.size(); ++i) {
    const PreviewSourceRequest& r = strips[i].request;
    EXPECT_LE(r.height, 96u);
    if (r.first_row == 0) {
      EXPECT_EQ(r.mask, 27u) << "a frame's first strip";
    } else {
      several = true;
      EXPECT_EQ(r.mask, 19u);
      EXPECT_EQ(r.first_row, strips[i - 1].request.first_row + strips[i - 1].request.height);
      EXPECT_EQ(r.input, strips[i - 1].request.input);
    }
  }
  EXPECT_TRUE(several) << "the result preview is higher than one strip";

  // The edit: the editor reports it (one move), the read re-encodes it (another), and a second
  // read finds nothing new.
  const std::uint32_t before = g.generation(h);
  ClickEditorEffect(dialog, 1);
  EXPECT_EQ(g.generation(h), before + 1);
  const std::vector<std::uint8_t> edited = Read(g, h);
  ASSERT_GT(edited.size(), kFxRecordSizeExtra);
  EXPECT_EQ(g.generation(h), before + 2);
  EXPECT_NE(edited, wipe);
  EXPECT_EQ(Read(g, h), edited);
  EXPECT_EQ(g.generation(h), before + 2);
  EXPECT_EQ(g.set_fx(h, edited.data(), static_cast<std::uint32_t>(edited.size())), 1);
  EXPECT_EQ(g.generation(h), before + 2) << "identical bytes change nothing";
  // A buffer one byte short is refused and keeps what it held.
  std::vector<std::uint8_t> short_buffer(edited.size() - 1, 0x5A);
  EXPECT_EQ(g.get_fx(h, short_buffer.data(), static_cast<std::uint32_t>(short_buffer.size())), -1);
  EXPECT_EQ(std::count(short_buffer.begin(), short_buffer.end(), 0x5A), static_cast<std::ptrdiff_t>(short_buffer.size()));
  EXPECT_EQ(g.get_fx(h, nullptr, 0), -1);

  // A record from the host is shown by the open editor (the effect of its store that it equals
  // is selected in the tree) and read back as it went in.
  HWND tree = GetDlgItem(dialog, 101);
  const auto selected = [&] { return SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0); };
  const LRESULT colour_item = selected();
  ASSERT_EQ(g.set_fx(h, wipe.data(), static_cast<std::uint32_t>(wipe.size())), 1);
  EXPECT_EQ(g.generation(h), before + 3);
  EXPECT_EQ(Read(g, h), wipe);
  ClickEditorEffect(dialog, 0);
  ASSERT_NE(selected(), colour_item);
  std::vector<std::uint8_t> colour = edited;
  colour[4] ^= 0x55;  // another stamp: new bytes for the same effect
  const std::uint32_t shown = g.generation(h);
  ASSERT_EQ(g.set_fx(h, colour.data(), static_cast<std::uint32_t>(colour.size())), 1);
  EXPECT_EQ(selected(), colour_item);
  EXPECT_GT(g.generation(h), shown);
  EXPECT_EQ(Read(g, h), colour);

  DestroyWindow(GetParent(dialog));
  driver::Pump();
  g.free_gui(h);
  EXPECT_TRUE(CallsOf(1).empty() && CallsOf(2).empty());
}

// The whole editor window: Ok and Cancel go to the host's callback with a null argument; the
// window stays until the host closes it.
TEST_F(EditorExports, OkAndCancelOfTheWholeWindowGoToTheHost) {
  const GuiExports g(e_.module);
  GuiHandle h = g.new_gui();
  ASSERT_EQ(g.set_callback(h, HostCallbackFn), 1);
  const void* window = g.template2(h, 1);
  ASSERT_NE(window, nullptr);
  HWND dialog = MakeDialog(window, false);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
  ASSERT_FALSE(g_host.calls.empty());
  EXPECT_EQ(g_host.calls[0].code, 3) << "the probe";
  EXPECT_EQ(g_host.calls[0].request.mask, 0u);

  driver::Click(GetDlgItem(dialog, IDOK));
  driver::Click(GetDlgItem(dialog, IDCANCEL));
  const std::vector<HostCall> ok = CallsOf(1), cancel = CallsOf(2);
  ASSERT_EQ(ok.size(), 1u);
  ASSERT_EQ(cancel.size(), 1u);
  EXPECT_EQ(ok[0].handle, h);
  EXPECT_FALSE(ok[0].argument);
  EXPECT_FALSE(cancel[0].argument);
  EXPECT_TRUE(IsWindow(dialog)) << "the host closes the editor";
  DestroyWindow(dialog);
  driver::Pump();
  g.free_gui(h);
}

// A touched handle keeps the host's effect: the editor opened after the touch edits it, and
// the read that follows gives it back (re-encoded), not the default effect.
TEST_F(EditorExports, TheEditorOpenedAfterATouchShowsTheHostsEffect) {
  const GuiExports g(e_.module);
  GuiHandle h = g.new_gui();
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  ASSERT_EQ(g.set_fx(h, wipe.data(), static_cast<std::uint32_t>(wipe.size())), 1);
  EXPECT_EQ(g.touch(h), h);
  ASSERT_NE(g.template1(h), nullptr);
  const std::vector<std::uint8_t> back = Read(g, h);
  ASSERT_EQ(back.size(), wipe.size());
  EXPECT_TRUE(std::equal(wipe.begin() + 72, wipe.end(), back.begin() + 72)) << "the wipe's length and data";
  g.free_gui(h);
}

// One editor is open in a process: a second handle's template is refused while the first
// handle's session is open, leaving that session and its preview source as they were, and is
// given once the first handle is freed. An exclusive session holds every render handle off
// until it closes.
TEST_F(EditorExports, OneSessionAtATimeAndTheExclusivePreview) {
  const GuiExports g(e_.module);
  GuiHandle first = g.new_gui(), second = g.new_gui();
  const GuiPreviewInfo exclusive{0, 2.0, 1.5, 1};
  ASSERT_EQ(g.set_preview(first, &exclusive), 1);
  ASSERT_EQ(g.set_callback(first, HostCallbackFn), 1);
  ASSERT_EQ(g.set_callback(second, HostCallbackFn), 1);
  ASSERT_NE(g.template1(first), nullptr);
  const std::vector<std::uint8_t> record = SampleRecord("cross-fade");
  FxHandle fx = e_.new_fx();
  EXPECT_EQ(e_.obtain_fx(fx, record.data(), static_cast<std::uint32_t>(record.size())), 0) << "exclusive";
  EXPECT_EQ(g.bool_data(first, 1), 1);

  g_host.calls.clear();
  EXPECT_EQ(g.template1(second), nullptr);
  EXPECT_EQ(g.template2(second, 1), nullptr);
  EXPECT_TRUE(g_host.calls.empty()) << "the refused handle asks its host nothing";
  HWND dialog = MakeDialog(g.template1(first), true);
  ASSERT_NE(dialog, nullptr);
  for (int tick = 0; tick < 5; ++tick) driver::AdvanceClock(kEditorTick);
  ASSERT_FALSE(CallsOf(4).empty());
  for (const HostCall& c : g_host.calls) EXPECT_EQ(c.handle, first) << "the previews still ask the first host";
  g.free_gui(second);
  EXPECT_EQ(e_.obtain_fx(fx, record.data(), static_cast<std::uint32_t>(record.size())), 0) << "still exclusive";

  DestroyWindow(GetParent(dialog));
  driver::Pump();
  g.free_gui(first);
  EXPECT_EQ(e_.obtain_fx(fx, record.data(), static_cast<std::uint32_t>(record.size())), 1);
  e_.release_fx(fx);
  e_.free_fx(fx);
  second = g.new_gui();
  EXPECT_NE(g.template1(second), nullptr) << "the editor is free again";
  EXPECT_EQ(g.bool_data(second, 1), 0) << "opening clears the refusal";
  g.free_gui(second);
}

}  // namespace
