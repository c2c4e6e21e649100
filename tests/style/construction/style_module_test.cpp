// The two style modules as servers: their registration pinned by registry dumps and taken
// back again (the categories stay), their style and text classes made through the registry by
// ProgID, and their strings.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/ui/resources.h"
#include "platform/win/modules.h"
#include "style/construction/style_interfaces.h"
#include "style/construction/text_interfaces.h"
#include "baseline.h"

namespace {

using winplat::ComPtr;

struct ModuleCase {
  const char* file;
  const char* name;
  const char16_t* progid;
  const char16_t* text_progid;
};

const ModuleCase kModules[] = {
    {ORV_STYLE_MODULE_A, "S40713_Kelvane_A", u"S40713_Kelvane_A.Kelvane_A", u"S40713_Kelvane_A.Kelvane_AText.1"},
    {ORV_STYLE_MODULE_B, "S40714_Kelvane_B", u"S40714_Kelvane_B.Kelvane_B", u"S40714_Kelvane_B.Kelvane_BText.1"},
};

// The registry with the module's path and folder standing as %MODULE% and %FOLDER%.
std::string Dump(const std::string& module_path) {
  return ScratchRegistry::DumpWithPlaceholders(
      {{module_path, "%MODULE%"}, {ScratchRegistry::FolderOf(module_path), "%FOLDER%"}});
}

class StyleModuleTest : public ::testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    module_ = LoadLibraryA(GetParam().file);
    ASSERT_NE(module_, nullptr);
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(module_, path, sizeof path), 0u);
    path_ = path;
    register_ = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module_, "DllRegisterServer"));
    unregister_ = reinterpret_cast<DllUnregisterServerFn>(GetProcAddress(module_, "DllUnregisterServer"));
    can_unload_ = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_TRUE(register_ && unregister_ && can_unload_);
  }
  void TearDown() override {
    CoUninitialize();
    FreeLibrary(module_);
  }

  ScratchRegistry registry_;
  HMODULE module_ = nullptr;
  std::string path_;
  DllRegisterServerFn register_ = nullptr;
  DllUnregisterServerFn unregister_ = nullptr;
  DllCanUnloadNowFn can_unload_ = nullptr;
};

TEST_P(StyleModuleTest, RegistersTheGoldenEntriesAndTakesThemBack) {
  const std::string name = GetParam().name;
  ASSERT_EQ(register_(), S_OK);
  const std::string registered = Dump(path_);
  ExpectBaselineIn("tests/style/construction/baselines", name + "_registered.reg", registered);
  ASSERT_EQ(register_(), S_OK);
  EXPECT_EQ(Dump(path_), registered) << "registering twice leaves one set of entries";
  ASSERT_EQ(unregister_(), S_OK);
  ExpectBaselineIn("tests/style/construction/baselines", name + "_unregistered.reg", Dump(path_));
}

TEST_P(StyleModuleTest, ClassesThroughTheRegistry) {
  ASSERT_EQ(register_(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(GetParam().progid, &clsid), S_OK);
  {
    ComPtr<IPLStyle> style;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPLStyle, style.PutVoid()), S_OK);
    ComPtr<IPLMakeStat> stat;
    EXPECT_EQ(style.As(&stat), S_OK);
    EXPECT_EQ(can_unload_(), S_FALSE) << "an object exists";
    BSTR internal = nullptr;
    ASSERT_EQ(style->GetStyleDetails(nullptr, &internal, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(internal, SysStringLen(internal)),
              std::u16string(GetParam().progid).substr(0, 16));
    SysFreeString(internal);
  }
  EXPECT_EQ(can_unload_(), S_OK);
  // The text class, by its versioned ProgID.
  ASSERT_EQ(CLSIDFromProgID(GetParam().text_progid, &clsid), S_OK);
  {
    ComPtr<IPLText> text;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPLText, text.PutVoid()), S_OK);
    BSTR internal = nullptr;
    ASSERT_EQ(text->GetInfo(&internal, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(internal, SysStringLen(internal)).substr(0, 6), u"T" + std::u16string(GetParam().progid).substr(1, 5));
    SysFreeString(internal);
  }
  EXPECT_EQ(can_unload_(), S_OK);

  char name[64] = {};
  EXPECT_GT(LoadStringA(module_, 100, name, sizeof name), 0);
  EXPECT_STREQ(name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Both, StyleModuleTest, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
