// The transition module as a server: its registration, pinned by a registry dump, taken back
// again; its classes created through the registry, by class and by ProgID; and its lock count.
#include <gtest/gtest.h>

#include <cstdio>

#include "baseline.h"
#include "binding_fixture.h"
#include "platform/com/categories.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/property_page.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/com/task_memory.h"
#include "platform/ui/resources.h"
#include "transition/orvalis_ids.h"

namespace {

using winplat::ComPtr;

void ExpectGolden(const std::string& text, const std::string& name) {
  ExpectBaselineIn("tests/transition/golden", name, text);
}

class TransitionModule : public ::testing::Test {
 protected:
  void SetUp() override {
    NameEngine(WindowsPath(ORV_FAKE_ENGINE));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_NO_FATAL_FAILURE(server_.Load(ORV_TRANSITION_MODULE));
  }
  void TearDown() override { CoUninitialize(); }

  ScratchRegistry registry_;
  // The registry with the module's path and folder standing as %MODULE% and %FOLDER%, and the
  // engine's as %ENGINE%.
  std::string Dump() const { return server_.DumpRegistry({{WindowsPath(ORV_FAKE_ENGINE), "%ENGINE%"}}); }

  ServerModule server_;
};

// Both classes' keys, the transition's categories and the type library; registering twice
// leaves one set; unregistering takes them back but leaves the CLSID key itself.
TEST_F(TransitionModule, RegistersTheGoldenEntriesAndTakesThemBack) {
  const std::string before = Dump();
  ASSERT_EQ(server_.Register(), S_OK);
  const std::string registered = Dump();
  ExpectGolden(registered, "orvalis_registered.reg");
  ASSERT_EQ(server_.Register(), S_OK);
  EXPECT_EQ(Dump(), registered) << "registering twice leaves one set of entries";
  ASSERT_EQ(server_.Unregister(), S_OK);
  ExpectGolden(Dump(), "orvalis_unregistered.reg");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), ERROR_SUCCESS) << "the CLSID root stays";
  RegCloseKey(key);
}

// The transition by class and by ProgID through the registry, the page with the module's
// strings by its ProgID; other classes are not the module's.
TEST_F(TransitionModule, ClassesThroughTheRegistry) {
  ASSERT_EQ(server_.Register(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"DXImageTransform.kelvane.Orvalis", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_DXTOrvalis);
  ComPtr<IDXTransform> by_progid, by_class;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDXTransform, by_progid.PutVoid()), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_ALL, IID_IDXTOrvalis, by_class.PutVoid()), S_OK);
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE) << "objects exist";
  ASSERT_EQ(CLSIDFromProgID(u"DXImageTransform.kelvane.OrvalisPropPage.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_DXTOrvalisPropPage);
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.PutVoid()), S_OK);
  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.pszTitle), u"Kelvane Orvalis");
  EXPECT_EQ(std::u16string(info.pszDocString), u"Orvalis");
  EXPECT_EQ(std::u16string(info.pszHelpFile), u"Orvalis");
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  page.Reset();
  ComPtr<IUnknown> aggregated;
  EXPECT_EQ(CoCreateInstance(CLSID_DXTOrvalis, by_class.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                             aggregated.PutVoid()),
            CLASS_E_NOAGGREGATION);

  ComPtr<IClassFactory> factory;
  void* none = reinterpret_cast<void*>(1);
  const CLSID unknown{0x12345678, 0, 0, {1}};
  EXPECT_EQ(server_.GetClassObject(unknown, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);
  by_progid.Reset();
  by_class.Reset();
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
  ASSERT_EQ(server_.GetClassObject(CLSID_DXTOrvalis, IID_IClassFactory, factory.PutVoid()), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE) << "a locked server";
  ASSERT_EQ(server_.GetClassObject(CLSID_DXTOrvalis, IID_IClassFactory, factory.PutVoid()), S_OK);
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
}

// The module's strings: its name, the page's title, help entry and document string, and the
// preset names' base.
TEST_F(TransitionModule, StringTable) {
  const struct {
    UINT id;
    const char* text;
  } strings[] = {{100, "Orvalis"}, {102, "Kelvane Orvalis"}, {103, "Orvalis"}, {104, "Orvalis"}, {10000, "Orvalis"}};
  for (const auto& s : strings) {
    char text[64] = {};
    EXPECT_GT(LoadStringA(server_.Handle(), s.id, text, sizeof text), 0) << s.id;
    EXPECT_STREQ(text, s.text) << s.id;
  }
  char text[8] = "x";
  EXPECT_EQ(LoadStringA(server_.Handle(), 101, text, sizeof text), 0);
}

// orv-regsvr registers the module into the registry store as a host's setup does.
TEST_F(TransitionModule, RegisteredByOrvRegsvr) {
  const std::string command = std::string(ORV_REGSVR_TOOL) + " '" + ORV_TRANSITION_MODULE + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ExpectGolden(Dump(), "orvalis_registered.reg");
  ASSERT_EQ(std::system((std::string(ORV_REGSVR_TOOL) + " -u '" + ORV_TRANSITION_MODULE + "' > /dev/null").c_str()),
            0);
  ExpectGolden(Dump(), "orvalis_unregistered.reg");
}

}  // namespace
