/*
 * Checks how a text is chosen from a table of language rows. GetText looks for the current
 * language, then for English, then takes the first row, and its result tells whether the current
 * language itself was found. The language is one setting shared by all LocalizedText objects, so
 * the fixture puts the default back after each test.
 */
#include "style/timeline/localized_text.h"

#include <gtest/gtest.h>

namespace {

// The literal is split before the "e" because a hex escape takes in all the hex digits that
// follow, and "e" is one. The row with language 0 ends the table.
const LocalizedTextEntry kWithEnglish[] = {
    {1031, "Gr\xc3\xbc\xc3\x9f" "e"},  // UTF-8
    {1033, "Greetings"},
    {1036, "Salutations"},
    {0, ""},
};
// Italian comes first so that falling back to the first row can be told from finding German.
const LocalizedTextEntry kWithoutEnglish[] = {
    {1040, "Saluti"},
    {1031, "Gr\xc3\xbc\xc3\x9f" "e"},
    {0, ""},
};
const LocalizedTextEntry kEmpty[] = {{0, ""}};

class LocalizedTexts : public ::testing::Test {
 protected:
  void TearDown() override { SetLocalizedTextLanguage(kDefaultTextLanguage); }

  static std::u16string Text(const LocalizedText& text, bool* found) {
    BSTR out = nullptr;
    *found = text.GetText(&out);
    // The text is copied before the BSTR is freed, since the view only points into it.
    std::u16string result(winplat::BstrView(out));
    SysFreeString(out);
    return result;
  }
};

TEST_F(LocalizedTexts, CurrentLanguageThenEnglishThenTheFirstRow) {
  struct Case {
    std::int32_t language;
    const LocalizedTextEntry* table;
    std::u16string text;
    bool found;
  };
  // No table has 1049, so a fallback text comes back with found false. False therefore does not
  // mean that the text is empty.
  const Case cases[] = {
      {1031, kWithEnglish, u"Gr\u00fc\u00dfe", true},
      {1049, kWithEnglish, u"Greetings", false},
      {1036, kWithEnglish, u"Salutations", true},
      {1049, kWithoutEnglish, u"Saluti", false},
      {1031, kWithoutEnglish, u"Gr\u00fc\u00dfe", true},
      {1033, kEmpty, u"", false},
      {1033, nullptr, u"", false},
  };
  for (const Case& c : cases) {
    SetLocalizedTextLanguage(c.language);
    bool found = false;
    EXPECT_EQ(Text(LocalizedText(c.table), &found), c.text) << c.language;
    EXPECT_EQ(found, c.found) << c.language;
  }
}

TEST_F(LocalizedTexts, OneLanguageForEveryText) {
  LocalizedText a(kWithEnglish);
  LocalizedText b;
  b.SetTable(kWithoutEnglish);
  SetLocalizedTextLanguage(1031);
  bool found = false;
  EXPECT_EQ(Text(a, &found), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(Text(b, &found), u"Gr\u00fc\u00dfe");
  EXPECT_FALSE(a.GetText(nullptr));
}

TEST_F(LocalizedTexts, LookupWithoutTableGivesAnEmptyString) {
  BSTR out = nullptr;
  EXPECT_FALSE(LocalizedText().Lookup(&out));
  // A failed lookup still allocates a string, so the caller has one to free in either case.
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(SysStringLen(out), 0u);
  SysFreeString(out);
}

}  // namespace
