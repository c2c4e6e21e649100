/*
 * Checks the two probes that ask whether a class can be created and whether its object knows a
 * member name. The fixture registers classes in a scratch registry and starts COM, and the probes
 * then go through the normal creation path. Failures at different stages must all end in a plain
 * false.
 */
#include "style/timeline/object_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_fixture.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/com/sample_server.h"
#include "platform/win/path_map.h"

namespace {

// The sample server's classes, one of which its module does not have, and a class whose
// module does not exist.
class ObjectProbes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string module;
    // The registry holds Windows paths, so the sample server's own path is translated before it is
    // registered.
    ASSERT_TRUE(winplat::WindowsPathOf(ORV_SAMPLE_SERVER, &module));
    Register(CLSID_SampleThing, module);
    Register(CLSID_SampleMissing, module);
    Register(kNoModule, "C:\\no\\such\\module.so");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  static void Register(REFCLSID clsid, const std::string& module) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + winplat::GuidText(clsid) + "\\InprocServer32").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              0);
    // The size of a REG_SZ value includes the closing zero, hence the added 1.
    EXPECT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                             static_cast<DWORD>(module.size() + 1)),
              0);
    RegCloseKey(key);
  }

  static constexpr CLSID kNoModule{0x00000000, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};
  static constexpr CLSID kUnregistered{0x12345678, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};
  // As a member, the scratch registry exists before SetUp writes its keys and lasts until after
  // TearDown has closed COM.
  ScratchRegistry registry_;
};

TEST_F(ObjectProbes, CreatableClassesAndTheirMembers) {
  EXPECT_TRUE(CanCreateObject(CLSID_SampleThing));
  // The three fail at different points: the module loads but lacks the class, the module file does
  // not exist, and the class has no key at all.
  for (const CLSID* clsid : {&CLSID_SampleMissing, &kNoModule, &kUnregistered})
    EXPECT_FALSE(CanCreateObject(*clsid)) << winplat::GuidText(*clsid);

  struct Case {
    const CLSID& clsid;
    const char16_t* member;
    bool known;
  };
  // A missing member and a class that cannot be created give the same false, so a caller that
  // needs to know which must ask CanCreateObject too.
  const Case cases[] = {
      {CLSID_SampleThing, u"Name", true},
      {CLSID_SampleThing, u"nAME", true},  // names compare without case
      {CLSID_SampleThing, u"AutoResize", false},
      {CLSID_SampleMissing, u"Name", false},
      {kUnregistered, u"Name", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasDispatchMember(c.clsid, SysAllocString(c.member)), c.known)
        << winplat::GuidText(c.clsid) << " " << std::string(c.member, c.member + std::char_traits<char16_t>::length(c.member));
  }
}

}  // namespace
