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

class StyleModuleTest : public ::testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_NO_FATAL_FAILURE(server_.Load(GetParam().file));
  }
  void TearDown() override { CoUninitialize(); }

  ScratchRegistry registry_;
  ServerModule server_;
};

TEST_P(StyleModuleTest, RegistersTheGoldenEntriesAndTakesThemBack) {
  const std::string name = GetParam().name;
  ASSERT_EQ(server_.Register(), S_OK);
  const std::string registered = server_.DumpRegistry();
  ExpectBaselineIn("tests/style/construction/baselines", name + "_registered.reg", registered);
  ASSERT_EQ(server_.Register(), S_OK);
  EXPECT_EQ(server_.DumpRegistry(), registered) << "registering twice leaves one set of entries";
  ASSERT_EQ(server_.Unregister(), S_OK);
  ExpectBaselineIn("tests/style/construction/baselines", name + "_unregistered.reg", server_.DumpRegistry());
}

TEST_P(StyleModuleTest, ClassesThroughTheRegistry) {
  ASSERT_EQ(server_.Register(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(GetParam().progid, &clsid), S_OK);
  {
    ComPtr<IPLStyle> style;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPLStyle, style.PutVoid()), S_OK);
    ComPtr<IPLMakeStat> stat;
    EXPECT_EQ(style.As(&stat), S_OK);
    EXPECT_EQ(server_.CanUnloadNow(), S_FALSE) << "an object exists";
    BSTR internal = nullptr;
    ASSERT_EQ(style->GetStyleDetails(nullptr, &internal, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(internal, SysStringLen(internal)),
              std::u16string(GetParam().progid).substr(0, 16));
    SysFreeString(internal);
  }
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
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
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);

  char name[64] = {};
  EXPECT_GT(LoadStringA(server_.Handle(), 100, name, sizeof name), 0);
  EXPECT_STREQ(name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Both, StyleModuleTest, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
