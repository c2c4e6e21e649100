// Registry scripts run forward and back on a scratch registry, and malformed scripts refused
// without a change.
#include "platform/com/registrar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_fixture.h"
#include "platform/com/categories.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"

namespace {

// The dump without its header line, to keep expectations short.
std::string Body() {
  // The first newline ends the header and an empty line follows it, so stepping 2 past its
  // position lands on the first section.
  std::string text = ScratchRegistry::Dump(nullptr);
  return text.substr(text.find('\n') + 2);
}

HRESULT RunScript(const std::string& script, bool register_entries, std::string* problem = nullptr) {
  // The quote and the percent signs mean something in a script. Having them in the replacement
  // shows that it is put in as plain data, after the script has been split into its parts.
  const std::vector<winplat::ScriptReplacement> replacements{{"MODULE", "C:\\mods\\it's%%.so"}};
  return winplat::RunRegistryScript(script, register_entries, replacements, problem);
}

TEST(Registrar, KeyModesForwardAndBack) {
  ScratchRegistry registry;
  // Gives each key mode something to act on: Kept has values of its own, Old a value that must
  // vanish, and Gone a subkey so that Delete has to remove a tree.
  ScratchRegistry::Import(
      "[HKEY_CLASSES_ROOT\\Kept]\n@=\"own default\"\n\"Own\"=\"x\"\n"
      "[HKEY_CLASSES_ROOT\\Kept\\Old]\n\"Stale\"=dword:00000001\n"
      "[HKEY_CLASSES_ROOT\\Gone]\n"
      "[HKEY_CLASSES_ROOT\\Gone\\Deep]\n");
  const std::string before = Body();
  // In quoted text a doubled quote stands for one, so 'It''s' names the value It's. Numbers may be
  // hexadecimal or decimal: '0x10' is exported as 00000010 and '42' as 0000002a.
  const std::string script = R"(HKCR
{
  NoRemove Kept = s 'script default'
  {
    ForceRemove Old
    {
      val Fresh = d '0x10'
    }
    val 'It''s' = s '%MODULE%'
    Plain = s 'p'
    {
      val Number = d '42'
    }
  }
  Delete Gone
}
HKLM
{
  NoRemove SOFTWARE
  {
    Sample = s 'machine'
  }
}
)";
  ASSERT_EQ(RunScript(script, true), S_OK);
  EXPECT_EQ(Body(),
            "[HKEY_CLASSES_ROOT\\Kept]\n@=\"script default\"\n\"Own\"=\"x\"\n\"It's\"=\"C:\\\\mods\\\\it's%%.so\"\n\n"
            "[HKEY_CLASSES_ROOT\\Kept\\Old]\n\"Fresh\"=dword:00000010\n\n"
            "[HKEY_CLASSES_ROOT\\Kept\\Plain]\n@=\"p\"\n\"Number\"=dword:0000002a\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Sample]\n@=\"machine\"\n\n")
      << "ForceRemove cleared Old first; Delete removed Gone; the replacement was not read as script";

  // The same script runs backwards. Values written with val under Kept go, but its default stays
  // as the script set it, so "own default" is lost. Plain and Sample go because nothing is left in
  // them.
  ASSERT_EQ(RunScript(script, false), S_OK);
  EXPECT_EQ(Body(),
            "[HKEY_CLASSES_ROOT\\Kept]\n@=\"script default\"\n\"Own\"=\"x\"\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n")
      << "NoRemove keys stay with their own values, ForceRemove keys go whole";
  EXPECT_NE(Body(), before) << "what ForceRemove and Delete removed on registration does not come back";

  // A plain key that holds something the script did not write stays, without the script's
  // own values.
  ASSERT_EQ(RunScript(script, true), S_OK);
  // The second registration ran with Gone and Old already absent, so neither Delete nor
  // ForceRemove needs its key to exist. The value added here is one the script doesn't know.
  ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\Kept\\Plain]\n\"Other\"=\"theirs\"\n");
  // Takes the default and Number from Plain but leaves the key, as removing it would also remove
  // "Other".
  ASSERT_EQ(RunScript(script, false), S_OK);
  EXPECT_EQ(Body(),
            "[HKEY_CLASSES_ROOT\\Kept]\n@=\"script default\"\n\"Own\"=\"x\"\n\n"
            "[HKEY_CLASSES_ROOT\\Kept\\Plain]\n\"Other\"=\"theirs\"\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n");
}

TEST(Registrar, MalformedScriptsChangeNothing) {
  ScratchRegistry registry;
  // One key to begin with, so that a script that wrongly removed something would show up as well
  // as one that added something.
  ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\Before]\n");
  const std::string before = Body();
  struct Case {
    const char* script;
    const char* problem;
  } cases[] = {
      {"HKCR { A = s 'x' ", "line 1: a '}' is missing"},
      {"HKXX { }", "line 1: a root key is expected"},
      {"HKCR\n{\n  A = q 'x'\n}", "line 3: the type is s or d"},
      {"HKCR { A = d 'twelve' }", "line 1: 'twelve' is not a 32-bit number"},
      {"HKCR { A = d '4294967296' }", "line 1: '4294967296' is not a 32-bit number"},
      {"HKCR { A = s 'x }", "line 1: a quoted text is not closed"},
      {"HKCR { val V = s 'x' }", "line 1: a value belongs inside a key"},
      {"HKCR { 'a\\b' }", "line 1: 'a\\b' is not a key name"},
      {"HKCR { A = s '%OTHER%' }", "line 1: no value for %OTHER%"},
      {"HKCR { A = s '%MODULE' }", "line 1: a '%' is not closed"},
      {"HKCR { A { B = s 'made first' } C = }", "line 1: data are expected after the type"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(RunScript(c.script, true, &problem), DISP_E_EXCEPTION) << c.script;
    EXPECT_EQ(problem, c.problem) << c.script;
    EXPECT_EQ(Body(), before) << c.script;
  }
  // The braces are never closed either, but the depth is what gets reported, so the limit acts
  // while keys are being opened and not at the end of the text. This keeps a long run of braces
  // from driving the reader ever deeper.
  std::string deep = "HKCR {";
  for (int i = 0; i < 100; ++i) deep += " K {";
  std::string problem;
  EXPECT_EQ(RunScript(deep, true, &problem), DISP_E_EXCEPTION);
  EXPECT_NE(problem.find("nest too deeply"), std::string::npos) << problem;
  // The byte 0xff can't occur in UTF-8, so the script is refused although its syntax is otherwise
  // complete.
  EXPECT_EQ(RunScript("HKCR { A = s '\xff' }", true, &problem), DISP_E_EXCEPTION) << "not UTF-8";
  EXPECT_EQ(Body(), before);
}

TEST(Categories, ManagerWritesAndRemovesItsKeys) {
  ScratchRegistry registry;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  winplat::ComPtr<ICatRegister> categories;
  ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                             categories.PutVoid()),
            S_OK);
  // The locale 1033 is 409 in hexadecimal, which becomes the name of the value holding the
  // description. The empty braces fill the description with zeros.
  CATEGORYINFO info{{0x390F9E99, 0x171D, 0x4A3B, {0xA1, 0x85, 0xA0, 0xE4, 0x95, 0xBA, 0x86, 0xD0}}, 1033, {}};
  const std::u16string description = u"Sample things";
  // copy adds no terminator; the zeros already in the array end the text.
  description.copy(info.szDescription, description.size());
  ASSERT_EQ(categories->RegisterCategories(1, &info), S_OK);
  const CLSID clsid{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
  ASSERT_EQ(categories->RegisterClassImplCategories(clsid, 1, &info.catid), S_OK);
  ASSERT_EQ(categories->RegisterClassReqCategories(clsid, 1, &info.catid), S_OK);
  EXPECT_EQ(Body(),
            "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Implemented Categories]\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Implemented Categories\\"
            "{390F9E99-171D-4A3B-A185-A0E495BA86D0}]\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Required Categories]\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Required Categories\\"
            "{390F9E99-171D-4A3B-A185-A0E495BA86D0}]\n\n"
            "[HKEY_CLASSES_ROOT\\Component Categories]\n\n"
            "[HKEY_CLASSES_ROOT\\Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}]\n"
            "\"409\"=\"Sample things\"\n\n");
  // Removing a class's only category also removes the "Implemented Categories" key above it, and
  // likewise for the required ones. The class's own key and the two top keys stay, even when
  // empty.
  ASSERT_EQ(categories->UnRegisterClassImplCategories(clsid, 1, &info.catid), S_OK);
  ASSERT_EQ(categories->UnRegisterClassReqCategories(clsid, 1, &info.catid), S_OK);
  ASSERT_EQ(categories->UnRegisterCategories(1, &info.catid), S_OK);
  EXPECT_EQ(Body(),
            "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n\n"
            "[HKEY_CLASSES_ROOT\\Component Categories]\n\n");
  EXPECT_EQ(categories->RegisterClassImplCategories(clsid, 1, nullptr), E_POINTER);
  // The manager must be released while COM is still initialised on this thread, so the pointer
  // can't wait for the end of the scope.
  categories.Reset();
  CoUninitialize();
}

}  // namespace
