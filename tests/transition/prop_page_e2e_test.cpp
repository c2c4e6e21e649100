// The transition's property page with the engine's own editor, end to end: the object made
// through the registry, its page in the window layer's property frame (pinned as a picture),
// an effect chosen by a click in the editor's tree, OK, the object's "Contents" storage saved,
// and a fresh process that loads it and renders the frame that a direct render of the edited
// effect gives; and orv-transition editing in the same page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/interface/editor_host_driver.h"
#include "platform/com/persist.h"
#include "platform/com/storage.h"
#include "platform/com/task_memory.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_frame.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "platform/ui/xvfb_support.h"
#include "platform/win/registry.h"
#include "platform/win/win_time.h"
#include "render_fixture.h"
#include "transition/host_effect_interfaces.h"
#include "transition/orvalis_ids.h"

namespace {

namespace driver = winplat::ui::driver;
using winplat::ui::PropertyFrame;

constexpr OLECHAR kContents[] = u"Contents";
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class PropPageEndToEnd : public ModuleHost {
 protected:
  void SetUp() override {
    ModuleHost::SetUp();
    winplat::TickClockSetManual(1000000);
    winplat::ui::script::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    winplat::ui::script::Begin();
    std::ofstream(dir_ + "/settings.dat") << kTwoEffectSettings;
    std::string settings;
    ASSERT_TRUE(SampleWindowsPath(dir_ + "/settings.dat", &settings));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "SettingsPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(settings.c_str()),
                             static_cast<DWORD>(settings.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void TearDown() override {
    for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
    driver::Pump();
    winplat::ui::script::End();
    winplat::ui::script::SetFailureHandler(nullptr);
    winplat::TickClockSetReal();
    ModuleHost::TearDown();
  }

  static std::vector<BYTE> ParamsOf(IHostEffectParams* params) {
    ParamRecord r{};
    EXPECT_EQ(params->GetParams(&r), S_OK);
    return std::vector<BYTE>(r.data, r.data + r.length);
  }

  // The first page the object names.
  static ComPtr<IPropertyPage> PageOf(IUnknown* object) {
    ComPtr<ISpecifyPropertyPages> pages;
    EXPECT_EQ(object->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
    CAUUID ids{};
    EXPECT_EQ(pages->GetPages(&ids), S_OK);
    ComPtr<IPropertyPage> page;
    if (ids.cElems > 0) {
      EXPECT_EQ(CoCreateInstance(ids.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.PutVoid()),
                S_OK);
    }
    CoTaskMemFree(ids.pElems);
    return page;
  }

  // The object's first page shown in the window layer's property frame.
  static void OpenPage(IUnknown* object, ComPtr<IPropertyPage>* page, std::unique_ptr<PropertyFrame>* frame) {
    *page = PageOf(object);
    ASSERT_NE(page->Get(), nullptr);
    IUnknown* const objects[] = {object};
    ASSERT_EQ(PropertyFrame::Open(nullptr, "Orvalis", objects, page->Get(), frame), S_OK);
    driver::Pump();
  }

  // The object's persisted "Contents" stream, as a host saves it into its project's storage.
  static std::vector<char> SavedContents(IUnknown* object) {
    ComPtr<IPersistStorage> persist;
    EXPECT_EQ(object->QueryInterface(IID_IPersistStorage, persist.PutVoid()), S_OK);
    ComPtr<IStorage> storage;
    EXPECT_EQ(winplat::CreateMemoryStorage(storage.Put()), S_OK);
    EXPECT_EQ(persist->Save(storage.Get(), FALSE), S_OK);
    ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(kContents, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Put()), S_OK);
    std::vector<char> bytes;
    char chunk[1024];
    ULONG read = 0;
    while (stream && SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
      bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
  }

  // The frame at progress 0.5 of a record rendered through the engine's exports.
  std::vector<std::uint8_t> DirectFrame(const std::vector<BYTE>& record) {
    std::string error;
    std::unique_ptr<DirectRenderer> direct = DirectRenderer::Create(ORV_ENGINE_LIBRARY, &error);
    EXPECT_NE(direct, nullptr) << error;
    if (!direct) return {};
    FormatFrame out;
    EXPECT_TRUE(direct->UseRecord(record, &error)) << error;
    EXPECT_TRUE(direct->Render(0.5, Input(0, DXPF_PMARGB32, kWidth, kHeight), Input(1, DXPF_PMARGB32, kWidth, kHeight),
                               &out, &error))
        << error;
    return out.bytes;
  }
};

TEST_F(PropPageEndToEnd, EditSavedAndLoadedInAFreshProcessRendersAsTheEditedEffect) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()), S_OK);
  ComPtr<IHostEffectParams> params;
  ASSERT_EQ(object.As(&params), S_OK);
  const std::vector<std::uint8_t> start = Record("wipe");
  auto record = std::make_unique<ParamRecord>();
  record->length = static_cast<std::uint32_t>(start.size());
  std::copy(start.begin(), start.end(), record->data);
  ASSERT_EQ(params->SetParams(record.get()), S_OK);

  ComPtr<IPropertyPage> page;
  std::unique_ptr<PropertyFrame> frame;
  ASSERT_NO_FATAL_FAILURE(OpenPage(object.Get(), &page, &frame));
  ASSERT_TRUE(driver::Snapshot(frame->window(), "prop_page_editor.png"));
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ExpectSamePicture("prop_page_editor.png", std::string(source) + "/tests/transition/golden/prop_page_editor.png");

  ClickEditorEffect(frame->page_window(), 1);
  driver::AdvanceClock(kEditorTick);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame->window(), PropertyFrame::kApplyButton))) << "the page is dirty";
  driver::Click(GetDlgItem(frame->window(), IDOK));
  ASSERT_EQ(frame->result(), IDOK);
  const std::vector<BYTE> edited = ParamsOf(params.Get());
  ASSERT_GT(edited.size(), 80u);
  EXPECT_NE(edited, std::vector<BYTE>(start.begin(), start.end())) << "the click chose another effect";
  frame.reset();
  page.Reset();

  const std::string contents = dir_ + "/contents.bin", rendered = dir_ + "/frame.bin";
  const std::vector<char> saved = SavedContents(object.Get());
  ASSERT_FALSE(saved.empty());
  std::ofstream(contents, std::ios::binary).write(saved.data(), static_cast<std::streamsize>(saved.size()));
  const std::string command = std::string("'") + ORV_LOAD_HELPER + "' '" + dir_ + "/registry.reg' '" + contents +
                              "' '" + rendered + "' " + std::to_string(kWidth) + " " + std::to_string(kHeight);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(rendered, std::ios::binary);
  const std::vector<std::uint8_t> fresh((std::istreambuf_iterator<char>(in)), {});

  const std::vector<std::uint8_t> direct = DirectFrame(edited);
  ASSERT_FALSE(direct.empty());
  EXPECT_EQ(fresh, direct);
  EXPECT_NE(DirectFrame(std::vector<BYTE>(start.begin(), start.end())), direct) << "the edit shows in the frame";
}

// The effect chosen in the page is the one its tree shows selected when the page opens again,
// also from a settings file of one section that keeps values its effects do not use (the
// softness of a plain mix) and holds a later effect that looks the same without them.
TEST_F(PropPageEndToEnd, TheEffectChosenIsSelectedWhenThePageOpensAgain) {
  std::ofstream(dir_ + "/settings.dat", std::ios::trunc)
      << "VERSION = 2\n"
         "ORV_SETTINGS\n"
         "ITEM { ENG_LABEL=\"plain\" FXSETTINGS { MODE_PLAIN LEVEL=60000 } }\n"
         "ITEM { ENG_LABEL=\"soft\" FXSETTINGS { MODE_PLAIN LEVEL=30000 SOFT=9 } }\n"
         "ITEM { ENG_LABEL=\"same look\" FXSETTINGS { MODE_PLAIN LEVEL=30000 } }\n";
  ComPtr<IUnknown> object;
  ASSERT_EQ(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()), S_OK);
  IUnknown* const objects[] = {object.Get()};
  const auto open_page = [&](std::unique_ptr<PropertyFrame>* frame) {
    ComPtr<IPropertyPage> page = PageOf(object.Get());
    ASSERT_NE(page.Get(), nullptr);
    ASSERT_EQ(PropertyFrame::Open(nullptr, "Orvalis", objects, page.Get(), frame), S_OK);
    driver::Pump();
  };

  std::unique_ptr<PropertyFrame> frame;
  open_page(&frame);
  ClickEditorEffect(frame->page_window(), 1);
  driver::AdvanceClock(kEditorTick);
  EXPECT_EQ(SelectedEditorEffect(frame->page_window()), "soft");
  driver::Click(GetDlgItem(frame->window(), IDOK));
  ASSERT_EQ(frame->result(), IDOK);
  frame.reset();

  open_page(&frame);
  EXPECT_EQ(SelectedEditorEffect(frame->page_window()), "soft");
  frame.reset();
  // The file is as it was written: nothing was edited in it.
  std::ifstream in(dir_ + "/settings.dat");
  const std::string settings((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(settings.find("SOFT=9"), std::string::npos) << settings;
}

// A label edited in the page's tree ends with its own keys, as in the stand-alone editor: Enter
// keeps the typed label and Escape drops it, and neither reaches the frame's OK or Cancel.
TEST_F(PropPageEndToEnd, EnterAndEscapeEndTheLabelEditNotThePage) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()), S_OK);
  ComPtr<IPropertyPage> page;
  std::unique_ptr<PropertyFrame> frame;
  ASSERT_NO_FATAL_FAILURE(OpenPage(object.Get(), &page, &frame));
  HWND editor = frame->page_window();
  ClickEditorEffect(editor, 1);
  ASSERT_EQ(SelectedEditorEffect(editor), "colour");

  struct Case {
    int key;
    const char* typed;
    const char* shown;  // the row's label afterwards
  };
  for (const Case& c : {Case{VK_RETURN, "kept", "kept"}, Case{VK_ESCAPE, "dropped", "kept"}}) {
    driver::PressKey(VK_F2);
    HWND edit = reinterpret_cast<HWND>(SendDlgItemMessageA(editor, 101, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr) << "F2 began no edit";
    SendMessageA(edit, EM_SETSEL, 0, -1);
    driver::Type(c.typed);
    driver::PressKey(c.key);
    EXPECT_EQ(frame->result(), 0) << c.typed << ": the key ended the page";
    ASSERT_NE(frame->page_window(), nullptr) << c.typed;
    EXPECT_EQ(SendDlgItemMessageA(editor, 101, TVM_GETEDITCONTROL, 0, 0), 0) << c.typed << ": the edit goes on";
    EXPECT_EQ(SelectedEditorEffect(editor), c.shown) << c.typed;
  }
  driver::Click(GetDlgItem(frame->window(), IDCANCEL));
  ASSERT_EQ(frame->result(), IDCANCEL);
  frame.reset();
  page.Reset();
  object.Reset();
  // The store keeps the label kept with Enter and never saw the one dropped with Escape.
  std::ifstream in(dir_ + "/settings.dat");
  const std::string settings((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(settings.find("\"kept\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("dropped"), std::string::npos) << settings;
}

// orv-transition's page on a real display under Xvfb, as a user edits in it: a label edited in
// the editor's tree ends with Enter or Escape and the page stays open; SIGTERM then closes the
// page as its close box does, cancelled, and the store keeps the label kept with Enter only.
TEST_F(PropPageEndToEnd, ToolPageOnARealDisplay) {
  namespace xvfb = xvfb_support;
  xvfb::Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not start here, so the real display is not tried";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> env = xvfb::Environment(
      {"DISPLAY=" + server.display(), std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
  const auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return xvfb::RunToEnd(args, env);
  };
  // The page's frame on the screen, once it shows: x, y.
  const auto frame_at = [&](POINT* at) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid =
        xvfb::Start({"xdotool", "search", "--onlyvisible", "--name", "^Orvalis$", "getwindowgeometry", "--shell", "%1"},
                    env, fds[1]);
    close(fds[1]);
    bool found = false;
    for (int i = 0; i < 6 && pid > 0; ++i) {
      const std::string line = xvfb::ReadLine(fds[0], 5);
      if (line.rfind("X=", 0) == 0) at->x = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) {
        at->y = std::atoi(line.c_str() + 2);
        found = true;
      }
    }
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return found;
  };
  // The store's folder holds its settings file alone.
  const std::string store = dir_ + "/store";
  std::filesystem::create_directory(store);
  std::ofstream(store + "/settings.dat") << kTwoEffectSettings;
  const std::string log = dir_ + "/tool.log";
  const pid_t tool = xvfb::Start(
      {"sh", "-c", "exec \"$0\" \"$@\" 2>\"" + log + "\"", ORV_TRANSITION_TOOL, "--engine", ORV_ENGINE_LIBRARY,
       "--module", ORV_TRANSITION_MODULE, "--store", store, "--edit", dir_ + "/edited.rec", "--out", dir_ + "/out"},
      env, -1);
  ASSERT_GT(tool, 0);
  xvfb::ChildGuard guard{tool};
  POINT frame{};
  bool shown = false;
  for (const auto end = xvfb::Clock::now() + std::chrono::seconds(120); xvfb::Clock::now() < end && !shown;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shown = frame_at(&frame);
  }
  ASSERT_TRUE(shown) << "the page did not show";
  // The second effect's row in the editor's tree, and the strip of the tree that shows its label.
  const POINT row{frame.x + 95, frame.y + 82};
  const std::string strip = "120x14+" + std::to_string(frame.x + 60) + "+" + std::to_string(frame.y + 75);
  const auto shot = [&](const std::string& file) {
    return xvfb::RunToEnd({"import", "-display", server.display(), "-window", "root", "-crop", strip, "+repage",
                           dir_ + "/" + file},
                          env) == 0;
  };
  // Waits until the strip shows something else than the file (or, same, the same).
  const auto becomes = [&](const std::string& file, bool same) {
    for (const auto end = xvfb::Clock::now() + std::chrono::seconds(20); xvfb::Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!shot("now.png")) continue;
      const long differing = xvfb::Differing(dir_ + "/" + file, dir_ + "/now.png");
      if (same ? differing == 0 : differing > 0) return true;
    }
    return false;
  };
  ASSERT_TRUE(shot("before.png"));
  ASSERT_EQ(xdotool({"mousemove", std::to_string(row.x), std::to_string(row.y), "click", "1"}), 0);
  ASSERT_TRUE(becomes("before.png", false)) << "the click selected nothing";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(shot("selected.png"));
  ASSERT_EQ(xdotool({"key", "F2"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "30", "kept"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(becomes("selected.png", false)) << "the label did not change";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(shot("kept.png"));
  ASSERT_EQ(xdotool({"key", "F2"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "30", "dropped"}), 0);
  ASSERT_TRUE(becomes("kept.png", false)) << "no second edit began";
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(becomes("kept.png", true)) << "Escape did not bring the kept label back";

  ASSERT_EQ(kill(tool, SIGTERM), 0);
  int status = -1;
  for (const auto end = xvfb::Clock::now() + std::chrono::seconds(30); xvfb::Clock::now() < end;) {
    if (waitpid(tool, &status, WNOHANG) == tool) {
      guard.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(guard.pid, -1) << "SIGTERM did not end the tool";
  std::ifstream said(log);
  const std::string words((std::istreambuf_iterator<char>(said)), {});
  EXPECT_EQ(words, "orv-transition: the page was cancelled\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "tool status " << status;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/edited.rec"));
  std::ifstream in(store + "/settings.dat");
  const std::string settings((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(settings.find("\"kept\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("dropped"), std::string::npos) << settings;
}

// orv-transition edits in the page of the engine's editor: headless, the page is shown in its
// snapshot and closed at once, so the record comes back as it went in.
TEST_F(PropPageEndToEnd, ToolEditsWithTheEnginesEditor) {
  const std::vector<std::uint8_t> start = Record("wipe");
  std::ofstream(dir_ + "/start.rec", std::ios::binary)
      .write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
  const std::string command = std::string("env -u DISPLAY '") + ORV_TRANSITION_TOOL + "' --engine '" +
                              ORV_ENGINE_LIBRARY + "' --module '" + ORV_TRANSITION_MODULE + "' --record '" + dir_ +
                              "/start.rec' --edit '" + dir_ + "/edited.rec' --snapshot '" + dir_ + "/page.png' --out '" +
                              dir_ + "/out' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir_ + "/edited.rec", std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), start);
  EXPECT_GT(std::filesystem::file_size(dir_ + "/page.png"), 0u);
}

}  // namespace
