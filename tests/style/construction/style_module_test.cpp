// The two style modules as servers: their registration pinned by registry dumps and taken
// back again (the categories stay), their style and text classes made through the registry by
// ProgID, their strings, and their version as a host reads it from the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/ui/resources.h"
#include "platform/ui/version_info.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"
#include "style/construction/style_interfaces.h"
#include "style/construction/text_interfaces.h"
#include "baseline.h"

namespace {

using winplat::ComPtr;

// Runs the same checks on two built module files, each described by one entry of the table below.
// The fixture starts COM, loads the file and works in a scratch registry, so the class test has to
// register the module before it can look up a ProgID. Objects made there live in inner blocks,
// because the module may report that it can unload only once they are released. The version test
// reads the file directly and needs no registration.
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
    // S_OK and not S_FALSE: the latter would mean COM was already initialised on this thread, for
    // example by a test that did not balance its calls.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A fatal failure inside Load only leaves Load; this macro makes SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(server_.Load(GetParam().file));
  }
  void TearDown() override { CoUninitialize(); }

  // Declared before the module so that it is destroyed after it: members go in reverse order, and
  // the scratch registry is still there while the module is let go.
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
  // Compared with a baseline of its own, because unregistering does not take away everything that
  // registering wrote.
  ExpectBaselineIn("tests/style/construction/baselines", name + "_unregistered.reg", server_.DumpRegistry());
}

TEST_P(StyleModuleTest, ClassesThroughTheRegistry) {
  ASSERT_EQ(server_.Register(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(GetParam().progid, &clsid), S_OK);
  {
    ComPtr<IPLStyle> style;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPLStyle, style.PutVoid()), S_OK);
    // A second interface on the same object holds a further reference, which also ends with this
    // block.
    ComPtr<IPLMakeStat> stat;
    EXPECT_EQ(style.As(&stat), S_OK);
    EXPECT_EQ(server_.CanUnloadNow(), S_FALSE) << "an object exists";
    BSTR internal = nullptr;
    // Details that are not wanted may be passed as null; the one string asked for belongs to the
    // caller, who frees it below.
    ASSERT_EQ(style->GetStyleDetails(nullptr, &internal, nullptr, nullptr, nullptr, nullptr), S_OK);
    // The first 16 characters of the ProgID are the part before the dot, such as S40713_Kelvane_A.
    EXPECT_EQ(std::u16string(internal, SysStringLen(internal)),
              std::u16string(GetParam().progid).substr(0, 16));
    SysFreeString(internal);
  }
  // Both pointers went out of scope with the block, so no object keeps the module busy any more.
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
  // The text class, by its versioned ProgID.
  ASSERT_EQ(CLSIDFromProgID(GetParam().text_progid, &clsid), S_OK);
  {
    ComPtr<IPLText> text;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPLText, text.PutVoid()), S_OK);
    BSTR internal = nullptr;
    ASSERT_EQ(text->GetInfo(&internal, nullptr, nullptr), S_OK);
    // The text class has the style's number behind a T: characters 1 to 5 of S40713_Kelvane_A are
    // 40713, which gives T40713.
    EXPECT_EQ(std::u16string(internal, SysStringLen(internal)).substr(0, 6), u"T" + std::u16string(GetParam().progid).substr(1, 5));
    SysFreeString(internal);
  }
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);

  char name[64] = {};
  // LoadStringA returns the number of characters copied, and 0 when the string does not exist.
  EXPECT_GT(LoadStringA(server_.Handle(), 100, name, sizeof name), 0);
  EXPECT_STREQ(name, GetParam().name);
}

// What a host's "properties" of the module file show: version 5.0.5.0 of a DLL, its name in
// every text, US English with Unicode texts, and the entry that says it registers itself.
TEST_P(StyleModuleTest, VersionFromTheModuleFile) {
  const std::string name = GetParam().name;
  const std::u16string wide(name.begin(), name.end());
  // Starts at 1 so that the check below proves the call sets it to 0.
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeA(GetParam().file, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  // One byte too few must fail as a whole. The error code is read straight afterwards, before
  // another call can replace it.
  EXPECT_FALSE(GetFileVersionInfoA(GetParam().file, 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetFileVersionInfoA(GetParam().file, 0, size, block.data()));

  LPVOID value = nullptr;
  UINT length = 0;
  // The pointer returned leads into block, so block must stay alive and unchanged while value is
  // used.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  // Each half packs two 16-bit numbers: 0x00050000 is 5 and 0, and the two halves together read
  // 5.0.5.0.
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00050000u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00050000u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00050000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00050000u);
  EXPECT_EQ(fixed.dwFileType, VFT_DLL);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // Four bytes are exactly one pair of language and code page. The same pair, written in hex, is
  // the 040904b0 in the path of the texts below.
  ASSERT_EQ(length, 4u);
  WORD translation[2];
  std::memcpy(translation, value, sizeof translation);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);

  const struct {
    const char16_t* key;
    std::u16string text;
  } texts[] = {{u"FileVersion", u"5, 0, 5, 0"},           {u"ProductVersion", u"5, 0, 5, 0"},
               {u"FileDescription", wide + u" Module"},    {u"ProductName", wide + u" Module"},
               {u"InternalName", wide},                     {u"OriginalFilename", wide + u".DLL"},
               {u"OLESelfRegister", u""}};
  for (const auto& t : texts) {
    SCOPED_TRACE(testing::Message() << std::string(t.key, t.key + std::char_traits<char16_t>::length(t.key)));
    const std::u16string path = u"\\StringFileInfo\\040904b0\\" + std::u16string(t.key);
    ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), &value, &length));
    // The length counts characters, not bytes, and includes the terminator: "5, 0, 5, 0" has 10
    // characters and reports 11.
    ASSERT_EQ(length, t.text.size() + 1) << "with its terminator";
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value), length - 1), t.text);
  }
  // A text that is not there, and a language that is not there, must fail instead of falling back
  // to another entry.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\CompanyName", &value, &length));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704B0\\FileVersion", &value, &length));
}

// The module name becomes the suffix of the test name, where googletest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, StyleModuleTest, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
