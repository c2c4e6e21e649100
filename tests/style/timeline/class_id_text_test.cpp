/*
 * Checks the two-way conversion between class ids and text. A constant goes through ClsidToString
 * to its braced upper-case text, and StringToGuid takes that text back to the same id. Text that
 * is no class id is tried as a registered ProgId, so those tests work on a ScratchRegistry that
 * they fill themselves. ClsidToString hands out one shared buffer, which limits how long a result
 * can be used.
 */
#include "style/timeline/class_id_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_fixture.h"
#include "style/timeline/guid_constants.h"

namespace {

TEST(ClassIdTexts, ConstantsReadBackAsTheirTexts) {
  struct Case {
    const CLSID& clsid;
    const char* text;
  };
  const Case cases[] = {
      {CLSID_DXTOrvalis, "{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}"},
      {CLSID_PictureEffect, "{986644D1-6A97-4C23-8BA7-CD67B11463E1}"},
      {CLSID_TypedEffect, "{AA478751-468A-41AB-9D97-263B6580FE8C}"},
      {CLSID_TextEffect, "{AA478771-468A-41AB-9D97-263B6580FE8C}"},
      {CLSID_VogEffect, "{AE5B5C4A-4721-4077-B148-29591ECBF609}"},
      {CLSID_ImageSequenceEffect, "{EA065AFC-5557-448C-AFD0-B3B33ECBCD67}"},
      {CLSID_CartoonEffect, "{83FA6AF5-5751-4783-8CE6-3F8A3320E154}"},
      {CLSID_NeonEffect, "{46754C1C-1AEC-4EDC-A735-527FAEDB28F2}"},
      {CLSID_FilmNoirEffect, "{7E002E7C-1050-47DB-919A-8B7E09CA78F2}"},
      {CLSID_PencilDrawingEffect, "{78AEE122-5292-4064-BC61-52B8B1C31E0E}"},
      {CLSID_WaterColorEffect, "{5897C539-6B62-40AD-A630-A349FFEF9731}"},
      {CLSID_CharcoalEffect, "{A7A9F00D-472C-49B3-A808-552E9A2B11AE}"},
      {CLSID_ColorEffect, "{5CFE3F6C-1E27-4CC2-B0D9-F19DE9DFE5BC}"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ClsidToString(c.clsid), c.text);
    // Equality is streamed with the text because a bare GUID comparison would not show which row
    // failed.
    EXPECT_TRUE(StringToGuid(c.text) == c.clsid) << c.text;
  }
}

TEST(ClassIdTexts, TextsThatNameNoClassGiveTheNullGuid) {
  ScratchRegistry registry;
  // Each text breaks one thing: nothing at all, no braces, one digit short, one character too
  // many, braces around words, and a ProgId with no key in the registry.
  for (const char* text : {"", "AA478751-468A-41AB-9D97-263B6580FE8C", "{AA478751-468A-41AB-9D97-263B6580FE8}",
                           "{AA478751-468A-41AB-9D97-263B6580FE8CX}", "{not a class id at all, but braced}",
                           "No.Such.ProgId"}) {
    EXPECT_TRUE(StringToGuid(text) == GUID_NULL) << text;
  }
  EXPECT_TRUE(StringToGuid(nullptr) == GUID_NULL);
  // Lower-case digits read; the mixed-case texts of the timeline's transitions among them.
  EXPECT_TRUE(StringToGuid("{aa478751-468a-41ab-9d97-263b6580fe8c}") == CLSID_TypedEffect);
  EXPECT_TRUE(StringToGuid("{AA478751-468A-41ab-9D97-263B6580FE8C}") == CLSID_TypedEffect);
}

TEST(ClassIdTexts, RegisteredProgIdsNameTheirClass) {
  ScratchRegistry registry;
  ScratchRegistry::Import(
      "[HKEY_CLASSES_ROOT\\Sample.Effect\\CLSID]\n@=\"{AA478771-468A-41AB-9D97-263B6580FE8C}\"\n\n");
  EXPECT_TRUE(StringToGuid("Sample.Effect") == CLSID_TextEffect);
  // Only the first 50 characters are read.
  const std::string fifty(50, 'P');
  // The key name is exactly 50 characters, while the text asked for has 58. The class is found
  // only if the lookup drops the last eight, "and more".
  ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\" + fifty + "\\CLSID]\n@=\"{5CFE3F6C-1E27-4CC2-B0D9-F19DE9DFE5BC}\"\n\n");
  EXPECT_TRUE(StringToGuid((fifty + "and more").c_str()) == CLSID_ColorEffect);
}

TEST(ClassIdTexts, OneBufferThatTheNextCallOverwrites) {
  const char* first = ClsidToString(CLSID_NeonEffect);
  const char* second = ClsidToString(CLSID_CartoonEffect);
  // Both calls return the same address, so the first pointer now reads as the cartoon class. A
  // caller that needs two texts at once must copy the first before asking for the second.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "{83FA6AF5-5751-4783-8CE6-3F8A3320E154}");
}

}  // namespace
