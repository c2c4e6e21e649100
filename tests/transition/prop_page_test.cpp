// The transition's property page in a fake page site, against the fake engine's editor (a page
// with an "Edit" and a "Grow" button and a timer): the edit reaching host-driven objects at
// the next tick, the dirty state and Apply otherwise, the routing of the page's messages, the
// record too long for the page, and the page's start and end with and without a transition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "object_fixture.h"
#include "platform/com/stream.h"
#include "platform/com/task_memory.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/property_frame.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"
#include "platform/win/win_time.h"
#include "transition/dxt_orvalis_prop_page.h"

namespace {

namespace driver = winplat::ui::driver;

// The fake editor's buttons and the period of its timer.
constexpr int kEditButton = 1001;
constexpr int kGrowButton = 1002;
constexpr DWORD kEditorTick = 100;

// A page site that notes every status change.
class FakeSite final : public IPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IPropertyPageSite, this}}, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT OnStatusChange(DWORD flags) override {
    statuses.push_back(flags);
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* lcid) override {
    *lcid = 0x409;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

  std::vector<DWORD> statuses;

 private:
  ULONG refs_ = 1;
};

// A transition whose parameter interface notes the notify windows it is given; everything
// else is the transition's own.
class NotifyRecorder final : public IHostEffectParams {
 public:
  explicit NotifyRecorder(ComPtr<IHostEffectParams> inner) : inner_(std::move(inner)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IHostEffectParams)) {
      *out = static_cast<IHostEffectParams*>(this);
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT GetParams(ParamRecord* record) override { return inner_->GetParams(record); }
  HRESULT SetParams(const ParamRecord* record) override { return inner_->SetParams(record); }
  HRESULT SetNotifyWindow(HWND window, UINT command) override {
    windows.emplace_back(window, command);
    return inner_->SetNotifyWindow(window, command);
  }

  std::vector<std::pair<HWND, UINT>> windows;

 private:
  ComPtr<IHostEffectParams> inner_;
  ULONG refs_ = 1;
};

class PropPage : public FakeEngineObject {
 protected:
  void SetUp() override {
    FakeEngineObject::SetUp();
    winplat::TickClockSetManual(1000000);
    winplat::ui::script::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    winplat::ui::script::Begin();
    winplat::ui::UiLogClear();
    parent_ = CreateWindowExA(0, "Static", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    for (BYTE first : {0x10, 0x20, 0x30}) {
      ComPtr<IUnknown> object = NewObject<IUnknown>();
      ComPtr<IDXTOrvalis> transition;
      ASSERT_EQ(object.As(&transition), S_OK);
      std::vector<BYTE> record = CountingRecord(120, first);
      ASSERT_EQ(transition->put_FX(static_cast<ULONG>(record.size()), record.data()), S_OK);
      ComPtr<IHostEffectParams> params;
      ASSERT_EQ(object.As(&params), S_OK);
      ParamRecord r{};
      r.length = static_cast<std::uint32_t>(record.size());
      std::memcpy(r.data, record.data(), record.size());
      ASSERT_EQ(params->SetParams(&r), S_OK);
      objects_.push_back(object);
    }
  }
  void TearDown() override {
    page_.Reset();
    objects_.clear();
    for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
    driver::Pump();
    winplat::ui::script::End();
    winplat::ui::script::SetFailureHandler(nullptr);
    winplat::TickClockSetReal();
    FakeEngineObject::TearDown();
  }

  // A host reads the first object's information block: it drives the objects.
  void DriveObjects() {
    ComPtr<IHostEffectInfo> info;
    ASSERT_EQ(objects_[0].As(&info), S_OK);
    BYTE block[32];
    ASSERT_EQ(info->GetInfo(block, sizeof block), S_OK);
  }

  // The page in the site over the objects, activated and shown; its window.
  HWND OpenPage(std::vector<IUnknown*> objects) {
    EXPECT_EQ(CreateDXTOrvalisPropPage(server_, nullptr, IID_IPropertyPage, page_.PutVoid()), S_OK);
    EXPECT_EQ(page_->SetPageSite(&site_), S_OK);
    EXPECT_EQ(page_->SetObjects(static_cast<ULONG>(objects.size()), objects.data()), S_OK);
    const RECT area{4, 4, 304, 102};
    EXPECT_EQ(page_->Activate(parent_, &area, FALSE), S_OK);
    const HWND window = GetWindow(parent_, GW_CHILD);
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(page_->Show(SW_SHOW), S_OK);
    driver::Pump();
    return window;
  }
  HWND OpenPageOverAll() {
    std::vector<IUnknown*> all;
    for (const ComPtr<IUnknown>& o : objects_) all.push_back(o.Get());
    return OpenPage(all);
  }

  static void Press(HWND page, int button) { driver::Click(GetDlgItem(page, button)); }

  // The record an object holds.
  static std::vector<BYTE> ParamsOf(const ComPtr<IUnknown>& object) {
    ComPtr<IHostEffectParams> params;
    EXPECT_EQ(object.As(&params), S_OK);
    ParamRecord r{};
    EXPECT_EQ(params->GetParams(&r), S_OK);
    return std::vector<BYTE>(r.data, r.data + r.length);
  }
  // The record the fake editor holds.
  static std::vector<BYTE> EditorRecord() {
    using Fn = std::int32_t (*)(void*, std::uint32_t);
    const auto fn = reinterpret_cast<Fn>(GetProcAddress(EngineModuleHandle(), "FakeEngine_EditorRecord"));
    std::vector<BYTE> r(8192);
    const std::int32_t n = fn ? fn(r.data(), static_cast<std::uint32_t>(r.size())) : -1;
    r.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return r;
  }
  static bool Has(const std::string& journal, const std::string& entry) {
    return journal.find(entry) != std::string::npos;
  }

  HWND parent_ = nullptr;
  FakeSite site_;
  std::vector<ComPtr<IUnknown>> objects_;
  ComPtr<IPropertyPage> page_;
};

// Host-driven objects get every edit at the editor's next tick, all of them, and the site is
// never told; the encoding's own move of the counter is not taken for a second edit.
TEST_F(PropPage, HostDrivenObjectsGetTheEditAtTheNextTick) {
  DriveObjects();
  const HWND page = OpenPageOverAll();
  const std::string opened = Journal();
  EXPECT_TRUE(Has(opened, "DlgProc 0x110;SetGuiFx 120;")) << "the first object's record after the initialisation: "
                                                          << opened;
  for (int edit = 0; edit < 2; ++edit) {
    const std::vector<BYTE> before = ParamsOf(objects_[1]);
    Press(page, kEditButton);
    EXPECT_EQ(ParamsOf(objects_[1]), before) << "nothing before the tick";
    driver::AdvanceClock(kEditorTick);
    const std::vector<BYTE> edited = EditorRecord();
    EXPECT_NE(edited, before);
    ASSERT_EQ(edited.size(), 96u);
    for (const ComPtr<IUnknown>& object : objects_) EXPECT_EQ(ParamsOf(object), edited) << "edit " << edit;
    Journal();
    driver::AdvanceClock(kEditorTick);
    EXPECT_FALSE(Has(Journal(), "GetGuiFx")) << "no second fetch for one edit";
  }
  EXPECT_TRUE(site_.statuses.empty());
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
}

// Otherwise the first edit makes the page dirty, telling the site once; Apply then writes the
// last edit to every object and leaves the page clean without telling the site.
TEST_F(PropPage, OtherwiseDirtyOnceThenApplyReachesEveryObject) {
  const HWND page = OpenPageOverAll();
  const std::vector<BYTE> before = ParamsOf(objects_[2]);
  for (int edit = 0; edit < 2; ++edit) {
    Press(page, kEditButton);
    driver::AdvanceClock(kEditorTick);
    EXPECT_EQ(site_.statuses, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
    EXPECT_EQ(page_->IsPageDirty(), S_OK);
    EXPECT_EQ(ParamsOf(objects_[2]), before) << "the objects wait for Apply";
  }
  ASSERT_EQ(page_->Apply(), S_OK);
  for (const ComPtr<IUnknown>& object : objects_) EXPECT_EQ(ParamsOf(object), EditorRecord());
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
  EXPECT_EQ(site_.statuses.size(), 1u);
}

// Which of the page's messages reach the engine's dialog procedure.
TEST_F(PropPage, RoutesEachMessageKind) {
  const HWND page = OpenPageOverAll();
  Journal();
  NMHDR notify{page, 5, 0};
  HELPINFO help{sizeof(HELPINFO), 1, 5, nullptr, 0, {1, 1}};
  const struct {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool forwarded;
  } cases[] = {
      {WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&notify), true},
      {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(10, 10), true},
      {WM_DROPFILES, 0, 0, true},
      {WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), true},
      {WM_LBUTTONUP, 0, MAKELPARAM(3, 3), true},
      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3), true},
      {WM_HELP, 0, reinterpret_cast<LPARAM>(&help), true},
      {WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), 0, true},
      {WM_TIMER, 7, 0, true},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3), false},
      {WM_RBUTTONUP, 0, MAKELPARAM(3, 3), false},
      {WM_KEYDOWN, 'A', 0, false},
      {WM_COMMAND, kReloadCommandId, 0, false},
  };
  for (const auto& c : cases) {
    SendMessageA(page, c.message, c.wparam, c.lparam);
    char entry[32];
    std::snprintf(entry, sizeof entry, "DlgProc %#x;", c.message);
    EXPECT_EQ(Has(Journal(), entry), c.forwarded) << entry << " wparam " << c.wparam;
  }
  // The reload command reloads the editor from the first object.
  SendMessageA(page, WM_COMMAND, kReloadCommandId, 0);
  EXPECT_EQ(Journal(), "SetGuiFx 120;");

  // Style changes: the extended style always keeps the page a control parent; others pass.
  SetWindowLongPtrA(page, GWL_EXSTYLE, 0);
  EXPECT_NE(GetWindowLongPtrA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
  const LONG_PTR style = GetWindowLongPtrA(page, GWL_STYLE);
  SetWindowLongPtrA(page, GWL_STYLE, style | WS_BORDER);
  EXPECT_EQ(GetWindowLongPtrA(page, GWL_STYLE), style | WS_BORDER);
  EXPECT_FALSE(Has(Journal(), "DlgProc 0x7c;"));
}

// A change the object makes to its parameters reaches the page as its reload command and is
// loaded into the editor again, without passing the command to the engine.
TEST_F(PropPage, ObjectChangeReloadsTheEditor) {
  OpenPageOverAll();
  Journal();
  std::vector<BYTE> stream_bytes(4 + 200);
  const std::uint32_t length = 200;
  std::memcpy(stream_bytes.data(), &length, 4);
  const std::vector<BYTE> record = CountingRecord(200, 0x40);
  std::memcpy(stream_bytes.data() + 4, record.data(), record.size());
  ComPtr<IStream> stream;
  ASSERT_EQ(winplat::CreateMemoryStream(std::string_view(reinterpret_cast<const char*>(stream_bytes.data()), stream_bytes.size()),
                               stream.Put()),
            S_OK);
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(objects_[0].As(&persist), S_OK);
  ASSERT_EQ(persist->Load(stream.Get()), S_OK);
  driver::Pump();
  EXPECT_EQ(Journal(), "SetGuiFx 200;");
}

// An edit whose record does not fit the page's 4096 bytes is not taken: the page keeps the
// last record it took, is not marked again, and asks again at every tick.
TEST_F(PropPage, RefusesARecordTooLongForThePage) {
  const HWND page = OpenPageOverAll();
  Press(page, kEditButton);
  driver::AdvanceClock(kEditorTick);
  const std::vector<BYTE> taken = EditorRecord();
  Press(page, kGrowButton);
  Journal();
  for (int tick = 0; tick < 2; ++tick) {
    driver::AdvanceClock(kEditorTick);
    EXPECT_TRUE(Has(Journal(), "GetGuiFx 4096;")) << "tick " << tick;
  }
  EXPECT_EQ(EditorRecord().size(), 5000u);
  ASSERT_EQ(page_->Apply(), S_OK);
  for (const ComPtr<IUnknown>& object : objects_) EXPECT_EQ(ParamsOf(object), taken);
  EXPECT_EQ(site_.statuses.size(), 1u);

  // Host-driven objects keep the last record taken too.
  page_->Deactivate();
  DriveObjects();
  page_.Reset();
  site_.statuses.clear();
  const HWND again = OpenPageOverAll();
  Press(again, kGrowButton);
  driver::AdvanceClock(kEditorTick);
  EXPECT_EQ(ParamsOf(objects_[1]), taken);
}

// Without a transition as its first object the page's initialisation answers -1 and nothing
// is loaded into the editor or passed to it.
TEST_F(PropPage, InitialisationWithoutATransitionAnswersMinusOne) {
  ComPtr<IStream> not_a_transition;
  ASSERT_EQ(winplat::CreateMemoryStream("", not_a_transition.Put()), S_OK);
  const std::vector<std::vector<IUnknown*>> cases = {{}, {not_a_transition.Get(), objects_[0].Get()}};
  for (const std::vector<IUnknown*>& objects : cases) {
    const HWND page = OpenPage(objects);
    const std::string journal = Journal();
    EXPECT_FALSE(Has(journal, "DlgProc 0x110;")) << journal;
    EXPECT_FALSE(Has(journal, "SetGuiFx")) << journal;
    EXPECT_EQ(SendMessageA(page, WM_INITDIALOG, 0, 0), -1);
    ASSERT_EQ(page_->Deactivate(), S_OK);
    page_.Reset();
    site_.statuses.clear();
  }
}

// The page registers with the first object when it starts and switches that off with a null
// window when its window goes, after a last fetch of an edit no tick has taken yet.
TEST_F(PropPage, DestroyFetchesTheLastEditAndSwitchesNotificationsOff) {
  ComPtr<IHostEffectParams> params;
  ASSERT_EQ(objects_[0].As(&params), S_OK);
  NotifyRecorder first(params);
  const HWND page = OpenPage({&first, objects_[1].Get()});
  ASSERT_EQ(first.windows.size(), 1u);
  EXPECT_EQ(first.windows[0], std::make_pair(page, kReloadCommandId));
  Press(page, kEditButton);
  Journal();
  ASSERT_EQ(page_->Deactivate(), S_OK);
  EXPECT_FALSE(IsWindow(page));
  const std::string journal = Journal();
  EXPECT_TRUE(Has(journal, "GetGuiFx 4096;")) << journal;
  EXPECT_TRUE(Has(journal, "DlgProc 0x2;")) << journal;
  EXPECT_EQ(site_.statuses, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
  ASSERT_EQ(first.windows.size(), 2u);
  EXPECT_EQ(first.windows[1], std::make_pair(HWND{}, 0u));
  ASSERT_EQ(page_->Apply(), S_OK);
  EXPECT_EQ(ParamsOf(objects_[1]), EditorRecord());
  // Releasing the page frees the editor handle.
  page_.Reset();
  EXPECT_TRUE(Has(Journal(), "FreeGui;"));
}

// The page's size is the editor template's in pixels; asking opens the editor's session.
TEST_F(PropPage, PageInfoFromTheEditorTemplate) {
  ASSERT_EQ(CreateDXTOrvalisPropPage(server_, nullptr, IID_IPropertyPage, page_.PutVoid()), S_OK);
  EXPECT_EQ(page_->GetPageInfo(nullptr), E_POINTER);
  PROPPAGEINFO info{};
  ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
  EXPECT_EQ(info.size.cx, 300);  // 200 x 60 dialog units
  EXPECT_EQ(info.size.cy, 98);
  EXPECT_EQ(info.dwHelpContext, 0u);
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
}

// Help opens the contents of the help file that the registry names, or of none.
TEST_F(PropPage, HelpOpensTheRegisteredFile) {
  ASSERT_EQ(CreateDXTOrvalisPropPage(server_, nullptr, IID_IPropertyPage, page_.PutVoid()), S_OK);
  ASSERT_EQ(page_->Help(nullptr), S_OK);
  ScratchRegistry::Import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0]\n"
                          "\"HelpFile\"=\"C:\\\\Orvalis\\\\orvalis.hlp\"\n");
  ASSERT_EQ(page_->Help(nullptr), S_OK);
  EXPECT_EQ(winplat::ui::UiLog(),
            (std::vector<std::string>{"help \"\" command 11 data 0", "help \"C:\\Orvalis\\orvalis.hlp\" command 11 data 0"}));
}

// The page in the window layer's property frame: Apply comes alive with the first edit and
// applies it; OK takes the page down with the last edit, which no tick has fetched yet, and
// applies it; Cancel leaves the objects as they were.
TEST_F(PropPage, InAPropertyFrame) {
  using winplat::ui::PropertyFrame;
  std::vector<IUnknown*> all;
  for (const ComPtr<IUnknown>& o : objects_) all.push_back(o.Get());
  for (const int close : {IDOK, IDCANCEL}) {
    const std::vector<BYTE> before = ParamsOf(objects_[2]);
    ASSERT_EQ(CreateDXTOrvalisPropPage(server_, nullptr, IID_IPropertyPage, page_.PutVoid()), S_OK);
    std::unique_ptr<PropertyFrame> frame;
    ASSERT_EQ(PropertyFrame::Open(nullptr, "Orvalis", all, page_.Get(), &frame), S_OK);
    driver::Pump();
    const HWND apply = GetDlgItem(frame->window(), PropertyFrame::kApplyButton);
    EXPECT_FALSE(IsWindowEnabled(apply));
    if (close == IDOK) {
      ASSERT_TRUE(driver::Snapshot(frame->window(), "prop_page_frame.png"));
      const char* source = std::getenv("ORV_SOURCE_DIR");
      ASSERT_NE(source, nullptr);
      ExpectSamePicture("prop_page_frame.png", std::string(source) + "/tests/transition/golden/prop_page_frame.png");
    }
    Press(frame->page_window(), kEditButton);
    driver::AdvanceClock(kEditorTick);
    EXPECT_TRUE(IsWindowEnabled(apply));
    EXPECT_EQ(ParamsOf(objects_[2]), before);
    driver::Click(apply);
    EXPECT_EQ(ParamsOf(objects_[2]), EditorRecord());
    EXPECT_FALSE(IsWindowEnabled(apply));

    const std::vector<BYTE> applied = ParamsOf(objects_[2]);
    Press(frame->page_window(), kEditButton);
    driver::Click(GetDlgItem(frame->window(), close));
    EXPECT_EQ(frame->result(), close);
    EXPECT_EQ(frame->page_window(), nullptr);
    for (const ComPtr<IUnknown>& object : objects_)
      EXPECT_EQ(ParamsOf(object), close == IDOK ? EditorRecord() : applied) << close;
    frame.reset();
    page_.Reset();
  }
}

// orv-transition edits an effect in the page and saves it after OK: headless, its snapshot
// shows the page and the page is closed at once, so the record comes back as it went in.
TEST(PropPageTool, EditSavesTheRecordAfterOk) {
  ScratchRegistry scratch;
  const std::filesystem::path dir(scratch.dir());
  const std::vector<BYTE> start = CountingRecord(120, 0x10);
  std::ofstream(dir / "start.rec", std::ios::binary).write(reinterpret_cast<const char*>(start.data()),
                                                            static_cast<std::streamsize>(start.size()));
  const std::string command = std::string("env -u DISPLAY '") + ORV_TRANSITION_TOOL + "' --engine '" +
                              ORV_FAKE_ENGINE + "' --module '" + ORV_TRANSITION_MODULE + "' --record '" +
                              (dir / "start.rec").string() + "' --edit '" + (dir / "edited.rec").string() +
                              "' --snapshot '" + (dir / "page.png").string() + "' --out '" + (dir / "out").string() +
                              "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir / "edited.rec", std::ios::binary);
  EXPECT_EQ(std::vector<BYTE>(std::istreambuf_iterator<char>(in), {}), start);
  EXPECT_TRUE(std::filesystem::exists(dir / "page.png"));
  const std::string without_snapshot = std::string("env -u DISPLAY '") + ORV_TRANSITION_TOOL + "' --engine '" +
                                       ORV_FAKE_ENGINE + "' --module '" + ORV_TRANSITION_MODULE + "' --edit '" +
                                       (dir / "none.rec").string() + "' --out '" + (dir / "out").string() +
                                       "' 2> /dev/null";
  EXPECT_NE(std::system(without_snapshot.c_str()), 0) << "nobody could edit without a display";
  EXPECT_FALSE(std::filesystem::exists(dir / "none.rec"));
}

// Without a bound engine the page cannot be made.
TEST(PropPageUnbound, NotMadeWithoutTheEngine) {
  ScratchRegistry registry;
  NameEngine("C:\\nowhere\\engine.dll");
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  winplat::ComServer server{std::span<const winplat::ClassEntry>()};
  ComPtr<IPropertyPage> page;
  EXPECT_EQ(CreateDXTOrvalisPropPage(server, nullptr, IID_IPropertyPage, page.PutVoid()), E_NOINTERFACE);
  CoUninitialize();
}

}  // namespace
