// The text object: its interfaces' answers, the look a render uses with the host's values in
// place of the style's, the text effect's keyframe tables, and where a render places leader,
// background, text, front and sound on the text timeline, frame-rate variants included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "style/construction/text_fixture.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/localized_text.h"

namespace {

using winplat::ComPtr;

// Copies the string out first and frees it after, because the getters hand the caller ownership of
// the BSTR. The argument dangles once this returns, so a test may reuse the same variable only
// after another getter has filled it again.
std::u16string Take(BSTR text) {
  std::u16string out(winplat::BstrView(text));
  SysFreeString(text);
  return out;
}

// A string for a setter, freed after the call.
class Bstr {
 public:
  // Built as a temporary inside a setter's argument list, so the string lives until the end of
  // that full expression and is freed right after the setter returns. The tests that read a value
  // back later therefore also show that the object kept a copy of its own.
  explicit Bstr(std::u16string_view text) : text_(winplat::BstrFromText(text)) {}
  ~Bstr() { SysFreeString(text_); }
  // One owner per string: a copy would free the same BSTR a second time in its destructor.
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

class TextObjectAnswers : public TextObjectTest {};

// Pins what an object answers before any setter or style file has touched it. The later tests
// build on these defaults, above all the credits total of 7 seconds and the two Arial fonts.
TEST_F(TextObjectAnswers, FreshObject) {
  ULONG type = 0;
  ASSERT_EQ(object_->GetParamType(&type), S_OK);
  EXPECT_EQ(type, 1u);
  float duration = 0;
  ASSERT_EQ(object_->GetDuration(&duration), S_OK);
  EXPECT_FLOAT_EQ(duration, 3.5f);
  BSTR text = nullptr;
  ASSERT_EQ(object_->GetString(&text), S_OK);
  EXPECT_EQ(Take(text), u"");
  ULONG locale = 0;
  ASSERT_EQ(object_->GetLocale(&locale), S_OK);
  EXPECT_EQ(locale, 0x409u) << "the language of the ANSI code page 1252";
  BSTR internal = nullptr, local = nullptr, description = nullptr;
  ASSERT_EQ(object_->GetInfo(&internal, &local, &description), S_OK);
  EXPECT_EQ(Take(internal), u"T40713_Kelvane_AText");
  EXPECT_EQ(Take(local), u"");
  EXPECT_EQ(Take(description), u"");
  // GetInfo takes null for each of its outputs and still succeeds, unlike the single-value
  // getters, which answer E_POINTER.
  EXPECT_EQ(object_->GetInfo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text().GetFileStem(), u"S40713_Kelvane_A");
  const std::u16string dir = Text().GetStyleDirectory();
  // The scratch root in front differs from run to run, so only the tail is compared: 16 characters
  // of folder name and the closing backslash make 17. A directory shorter than that would make the
  // subtraction wrap and substr throw.
  EXPECT_EQ(dir.substr(dir.size() - 17), u"S40713_Kelvane_A\\");
  EXPECT_EQ(Text().Credits().font, u"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial");
  EXPECT_EQ(Text().Title().font, u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial");
  EXPECT_FLOAT_EQ(Text().Credits().durations.ctIntroDuration, 7.0f);
  EXPECT_EQ(object_->ConstructText(), S_OK);
  ULONG list = 0;
  UINT count = 0;
  EXPECT_EQ(object_->GetLocaleList(&list, &count), E_NOTIMPL);
}

TEST_F(TextObjectAnswers, NullPointersAndParamTypes) {
  EXPECT_EQ(object_->GetString(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetFont(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetColor(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetBkColor(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetParamType(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetDuration(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetLocale(nullptr), E_POINTER);
  EXPECT_EQ(Text().LoadTextStyle(nullptr), E_POINTER);

  // The refused 0x200000 is smaller than the accepted 0x00537111, so a word is judged by its bits
  // and not by its size. 0x80000000 tries the top bit as well.
  ASSERT_EQ(object_->SetParamType(0x00537111), S_OK);
  EXPECT_EQ(object_->SetParamType(0x200000), E_INVALIDARG);
  EXPECT_EQ(object_->SetParamType(0x80000000), E_INVALIDARG);
  ULONG type = 0;
  ASSERT_EQ(object_->GetParamType(&type), S_OK);
  EXPECT_EQ(type, 0x00537111u) << "a refused word leaves the one before";
}

// GetDuration answers the total less the dissolve: 6 - 1 = 5 for the host's record, 7 - 1 = 6 for
// the credits defaults and 9 - 2 = 7 once the credits file is read. A negative total or a negative
// dissolve gives E_FAIL, although SetTextDurations itself accepts both.
TEST_F(TextObjectAnswers, DurationsByRecord) {
  // The host's durations with bit 0x100000; negative values fail.
  ASSERT_EQ(object_->SetTextDurations(_PL_TEXT_DURATION{0, 6, 0, 1.5f, 1, 7, 1.5f, 4, 1}), S_OK);
  ASSERT_EQ(object_->SetParamType(kTextParamDurations), S_OK);
  float duration = 0;
  ASSERT_EQ(object_->GetDuration(&duration), S_OK);
  EXPECT_FLOAT_EQ(duration, 5.0f);
  ASSERT_EQ(object_->SetTextDurations(_PL_TEXT_DURATION{0, -1, 0, 1.5f, 1, 7, 1.5f, 4, 1}), S_OK);
  EXPECT_EQ(object_->GetDuration(&duration), E_FAIL);
  ASSERT_EQ(object_->SetTextDurations(_PL_TEXT_DURATION{0, 6, 0, 1.5f, -0.5f, 7, 1.5f, 4, 1}), S_OK);
  EXPECT_EQ(object_->GetDuration(&duration), E_FAIL);
  // The credits record before and after its file is read.
  WriteStyle("S40713_Kelvane_A_Credits.xml", "<durations total='9' dissolve='2'/>");
  // The file already exists here, yet the first GetDuration still answers from the defaults:
  // asking for the duration does not read the file. GetFont does, and fills the whole record, so
  // the same question gives 7 afterwards. The file names no font, so the default one stays.
  ASSERT_EQ(object_->SetParamType(kTextParamCredits), S_OK);
  ASSERT_EQ(object_->GetDuration(&duration), S_OK);
  EXPECT_FLOAT_EQ(duration, 6.0f);
  BSTR font = nullptr;
  ASSERT_EQ(object_->GetFont(&font), S_OK);
  EXPECT_EQ(Take(font), u"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial");
  ASSERT_EQ(object_->GetDuration(&duration), S_OK);
  EXPECT_FLOAT_EQ(duration, 7.0f);
}

// The host's string and colours are set from the start, but they are answered only once the
// matching bits are in the param type. Until then the getters speak for the title record. The
// order of the calls matters, since GetFont is what loads the file between the two GetColor calls.
TEST_F(TextObjectAnswers, GettersChooseTheirRecord) {
  WriteStyle("S40713_Kelvane_A_Title.xml",
             "<background type='color' red='1' green='2' blue='3'/><text><color red='16' green='32' blue='48'/>"
             "<font value='-40,0,0,0,400,0,0,0,0,3,2,1,34,Title'/></text>");
  ASSERT_EQ(object_->SetString(Bstr(u"Hello")), S_OK);
  ASSERT_EQ(object_->SetColor(0x00ABCDEF), S_OK);
  ASSERT_EQ(object_->SetBkColor(0x00FF0000), S_OK);
  ASSERT_EQ(object_->SetParamType(kTextParamTitle), S_OK);
  ULONG colour = 0;
  ASSERT_EQ(object_->GetColor(&colour), S_OK);
  EXPECT_EQ(colour, 0xFFFFFFu) << "the title record holds the file's values only after a read";
  BSTR font = nullptr;
  ASSERT_EQ(object_->GetFont(&font), S_OK);
  EXPECT_EQ(Take(font), u"-40,0,0,0,400,0,0,0,0,3,2,1,34,Title");
  ASSERT_EQ(object_->GetColor(&colour), S_OK);
  // Red 16, green 32 and blue 48 pack to 0x102030 with red in the high byte. The background packs
  // the same way, with 0xFF added on top as alpha, so 1, 2, 3 becomes 0xFF010203.
  EXPECT_EQ(colour, 0x102030u);
  ASSERT_EQ(object_->GetBkColor(&colour), S_OK);
  EXPECT_EQ(colour, 0xFF010203u);
  BSTR text = nullptr;
  ASSERT_EQ(object_->GetString(&text), S_OK);
  EXPECT_EQ(Take(text), u"") << "default texts are resolved only while rendering";
  // With the bits set, the host's values come back exactly as they were given; its background
  // colour gains no alpha byte.
  ASSERT_EQ(object_->SetParamType(kTextParamTitle | kTextParamString | kTextParamColour | kTextParamBkColour), S_OK);
  ASSERT_EQ(object_->GetString(&text), S_OK);
  EXPECT_EQ(Take(text), u"Hello");
  ASSERT_EQ(object_->GetColor(&colour), S_OK);
  EXPECT_EQ(colour, 0xABCDEFu);
  ASSERT_EQ(object_->GetBkColor(&colour), S_OK);
  EXPECT_EQ(colour, 0x00FF0000u);
}

// Every host value is set once, and only the param type changes from case to case. A case without
// a given bit must show the style's own value again, even right after a case that used the host's,
// so host values must not leak into the title record.
TEST_F(TextObjectAnswers, TheLookTakesTheHostsChosenValues) {
  WriteStyle("S40713_Kelvane_A_Title.xml",
             "<leader value='intro.avi'/><background type='image' value='sky.png'/>"
             "<text><font value='-40,0,0,0,400,0,0,0,0,3,2,1,34,Title'/><color red='1' green='1' blue='1'/></text>");
  ASSERT_EQ(object_->SetString(Bstr(u"Mine")), S_OK);
  ASSERT_EQ(object_->SetFont(Bstr(u"-12,0,0,0,400,0,0,0,0,3,2,1,34,Host")), S_OK);
  ASSERT_EQ(object_->SetColor(0x00ABCDEF), S_OK);
  ASSERT_EQ(object_->SetBkColor(0x00FF0000), S_OK);
  ASSERT_EQ(object_->SetImage(Bstr(u"C:\\host.png")), S_OK);
  ASSERT_EQ(object_->SetVideo(Bstr(u"C:\\host.avi")), S_OK);
  struct Case {
    ULONG type;
    std::u16string text, font;
    // The rows show which kind goes with which source: 100 for a colour, 200 for a picture, 300
    // for a video. The kind alone tells which background counts, because the picture's name stays
    // filled in even where a colour or a video was chosen.
    std::uint32_t colour, kind, background;
    std::u16string picture, video, leader;
  };
  const std::u16string style_font = u"-40,0,0,0,400,0,0,0,0,3,2,1,34,Title";
  const std::u16string host_font = u"-12,0,0,0,400,0,0,0,0,3,2,1,34,Host";
  const Case cases[] = {
      {kTextParamTitle, u"my pelaro", style_font, 0x010101, 200, 0xFF000000, u"sky.png", u"", u"intro.avi"},
      {kTextParamTitle | kTextParamString | kTextParamFont | kTextParamColour, u"Mine", host_font, 0xABCDEF, 200,
       0xFF000000, u"sky.png", u"", u"intro.avi"},
      // The first background bit wins; the host's colour stays without an alpha byte.
      {kTextParamTitle | kTextParamBkColour | kTextParamImage | kTextParamVideo, u"my pelaro", style_font, 0x010101,
       100, 0x00FF0000, u"sky.png", u"", u"intro.avi"},
      {kTextParamTitle | kTextParamImage | kTextParamVideo, u"my pelaro", style_font, 0x010101, 200, 0xFF000000,
       u"C:\\host.png", u"", u"intro.avi"},
      {kTextParamTitle | kTextParamVideo | kTextParamNoLeader, u"my pelaro", style_font, 0x010101, 300, 0xFF000000,
       u"sky.png", u"C:\\host.avi", u""},
      {0, u"styled by pelaro\nwww.pelaro-styles.example", u"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial", 0xFFFFFF, 100,
       0xFF000000, u"", u"", u""},
  };
  // The precedence among the background bits is colour, then picture, then video: all three give
  // kind 100, picture with video gives 200, video alone gives 300. The last case, type 0, takes
  // the credits look, so neither the title file nor any of the host's values shows in it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(object_->SetParamType(c.type), S_OK);
    TextStyle look;
    ASSERT_EQ(Text().LoadTextStyle(&look), S_OK);
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.font, c.font);
    EXPECT_EQ(look.textColour, c.colour);
    EXPECT_EQ(look.backgroundKind, c.kind);
    EXPECT_EQ(look.backgroundColour, c.background);
    EXPECT_EQ(look.backgroundPicture, c.picture);
    EXPECT_EQ(look.backgroundVideo, c.video);
    EXPECT_EQ(look.leader, c.leader);
  }
}

// The language picks the default text and, for some languages, the font too: Korean and Japanese
// bring their own, while the German title keeps the Arial one. The host's font still wins over the
// language where its bit is set, as the 0x404 case shows.
TEST_F(TextObjectAnswers, LanguagesChooseTextsAndFonts) {
  struct Case {
    ULONG language;
    ULONG type;
    std::u16string text, font;
  };
  const std::u16string title_font = u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial";
  const Case cases[] = {
      {0x407, kTextParamTitle, u"mein pelaro", title_font},
      {0x415, kTextParamTitle, u"my pelaro", title_font},  // no row: the row of 1033
      {0x412, kTextParamTitle, u"내 pelaro", u"-18,0,0,0,400,0,0,0,129,0,0,0,0,Batang"},
      {0x412, 0, u"pelaro 스타일 적용\nwww.pelaro-styles.example", u"-13,0,0,0,800,0,0,0,129,0,0,0,0,Batang"},
      {0x411, 0, u"pelaroスタイル\nwww.pelaro-styles.example", u"-14,0,0,0,400,0,0,0,128,0,0,0,0,ＭＳ Ｐ明朝"},
      {0x404, kTextParamTitle | kTextParamFont, u"我的pelaro", u"-9,0,0,0,400,0,0,0,0,3,2,1,34,Host"},
  };
  // Set once for all the cases, but only the last one carries the font bit, so the others must not
  // show it.
  ASSERT_EQ(object_->SetFont(Bstr(u"-9,0,0,0,400,0,0,0,0,3,2,1,34,Host")), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_EQ(object_->SetLocale(c.language), S_OK);
    EXPECT_EQ(GetLocalizedTextLanguage(), static_cast<std::int32_t>(c.language)) << "the language is process-wide";
    ASSERT_EQ(object_->SetParamType(c.type), S_OK);
    TextStyle look;
    ASSERT_EQ(Text().LoadTextStyle(&look), S_OK);
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.font, c.font);
  }
  // The language outlives this object, so English is put back for whatever runs later in the same
  // process.
  ASSERT_EQ(object_->SetLocale(0x409), S_OK);
}

TEST_F(TextObjectAnswers, OnlyFilesWithinThePathLimitExist) {
  Write("here.xml", "x");
  const std::u16string dir = Text().GetStyleDirectory();
  EXPECT_TRUE(WidePathExists(dir + u"here.xml"));
  EXPECT_FALSE(WidePathExists(dir + u"gone.xml"));
  EXPECT_FALSE(WidePathExists(dir)) << "a folder is no file";
  EXPECT_FALSE(WidePathExists(u""));
  // 259 bytes fit, 260 do not: the same file, through more and more ".\\" steps.
  const std::u16string name = u"here.xml";
  // Each ".\" step stays in the same folder and adds two characters, so only the length of the
  // path changes. The loop stops at a full length of 258 or 259, depending on whether the folder's
  // own length is even or odd; one step more gives 260 or 261, which is over the limit either way.
  std::u16string path = dir;
  while (path.size() + 2 + name.size() <= 259) path += u".\\";
  EXPECT_TRUE(WidePathExists(path + name));
  EXPECT_FALSE(WidePathExists(path + u".\\" + name));
}

// The rows of a table as (time, interpolate, values) text.
std::string Rows(const ParamTable& table) {
  // Writes a table as one string, so that a mismatch shows every row at once. "~" marks a row
  // reached by interpolation and "=" one that is jumped to; to_string gives times and floats six
  // decimals, which the expected strings must repeat.
  std::string out;
  for (const ParamRow& row : table.rows) {
    out += std::to_string(row.time) + (row.interpolate ? " ~" : " =");
    for (LONG v : row.longs) out += ' ' + std::to_string(v);
    for (float v : row.floats) out += ' ' + std::to_string(v);
    // Narrows each UTF-16 unit to a char, which keeps ASCII only. Tests with other characters
    // compare the row's texts directly instead.
    for (const std::u16string& v : row.texts) out += ' ' + std::string(v.begin(), v.end());
    out += ';';
  }
  return out;
}

// A look with only the values the keyframes depend on. The font's height of -29 matters as well:
// it is the full size that the zoom tables run to or from.
TextStyle Timed(float total, float fade_in, float fade_out, float dissolve, std::uint32_t flags) {
  TextStyle look;
  look.durations.ctIntroDuration = total;
  look.durations.ctLogoFadeIn = fade_in;
  look.durations.ctLogoFadeOut = fade_out;
  look.durations.ctIntroDissolveDuration = dissolve;
  look.animFlags = flags;
  look.font = u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial";
  return look;
}

TEST(TextKeyframes, FadesAndZoomsBetweenTheirTimes) {
  struct Case {
    TextStyle look;
    std::vector<std::string> tables;
  };
  // The fade-in ends at A, the smaller of its own time and 0.4 T, and the fade-out begins at B,
  // the later of T less its own time and 0.6 T. For T = 2 with fades of 1.5, A is min(1.5, 0.8) =
  // 0.8 and B is max(0.5, 1.2) = 1.2, so the text keeps a stretch at full strength however short
  // the look is.
  TextStyle faded = Timed(4.5f, 1.5f, 1.5f, 1.0f, kAnimFadeIn | kAnimFadeOut);
  // The first row must start at this value; the second case leaves it alone and starts at 0.
  faded.fadeInFrom = 0.25f;
  const Case cases[] = {
      // A = 1.5 (0.4 T = 1.8), B = 3.0 (0.6 T = 2.7).
      {faded, {"0.000000 = 0.250000;1.500000 ~ 1.000000;3.000000 ~ 1.000000;4.500000 ~ 0.000000;"}},
      // A = 0.8, B = 1.2 for T = 2.
      {Timed(2, 1.5f, 1.5f, 1, kAnimFadeIn | kAnimZoomIn),
       {"0.000000 = 0.000000;0.800000 ~ 1.000000;1.200000 ~ 1.000000;2.000000 ~ 1.000000;",
        "0.000000 = -1.000000;0.800000 ~ -29.000000;1.200000 ~ -29.000000;2.000000 ~ -29.000000;"}},
      // No fade-in time: the text starts fully in; no fade-out time: it stays in.
      {Timed(4, 0, 0, 1, kAnimFadeIn | kAnimFadeOut | kAnimZoomOut),
       {"0.000000 = 1.000000;4.000000 ~ 1.000000;",
        "0.000000 = -29.000000;0.000000 ~ -29.000000;4.000000 ~ -29.000000;4.000000 ~ -1.000000;"}},
  };
  for (const Case& c : cases) {
    // The fade table comes before the zoom table. The two treat empty spans differently: with no
    // fade times the fade table shrinks to its two ends, while the zoom table keeps four rows, two
    // at 0 and two at T.
    const std::vector<ParamTable> tables = TextKeyframeTables(c.look);
    ASSERT_EQ(tables.size(), c.tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
      EXPECT_EQ(tables[i].times_in_seconds, 1);
      EXPECT_EQ(Rows(tables[i]), c.tables[i]);
    }
  }
  // Fade times alone make no keyframes; without an animation flag there is no table at all.
  EXPECT_EQ(TextKeyframeTables(Timed(4, 1, 1, 1, 0)).size(), 0u);
}

// Typing spreads the prefixes of the text over D, the total less the fade-in and the dissolve, in
// steps of D / (length + 1). Each prefix is wrapped in braces except the empty first row, and a
// character with a meaning to the text effect is escaped inside them, as "?" is here while "!" is
// not.
TEST(TextKeyframes, TypewriterAndColourReverse) {
  TextStyle look = Timed(4.5f, 1.5f, 1.5f, 1.0f, kAnimTypewriter);
  look.text = u"Hi!?";
  std::vector<ParamTable> tables = TextKeyframeTables(look);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].names, std::vector<std::string>{"TextString"});
  EXPECT_EQ(tables[0].types, "S");
  // D = 4.5 - 1.5 - 1.0 = 2 over N = 5 steps; the escaped prefixes.
  EXPECT_EQ(Rows(tables[0]), "0.000000 = ;0.400000 = {H};0.800000 = {Hi};1.200000 = {Hi!};1.600000 = {Hi!\\?};");
  // No time left for typing: the whole text from the start, never at times before it.
  look = Timed(2, 1.5f, 1.5f, 1.0f, kAnimTypewriter);
  // D would be 2 - 1.5 - 1 = -0.5 here and is held at 0, so all rows fall on time 0 and the last
  // one, the whole text, is what shows.
  look.text = u"ab";
  tables = TextKeyframeTables(look);
  EXPECT_EQ(Rows(tables[0]), "0.000000 = ;0.000000 = {a};0.000000 = {ab};");

  // A character beyond the first plane shows whole, one step after its first half would have.
  look = Timed(4.5f, 1.5f, 1.5f, 1.0f, kAnimTypewriter);
  // The emoji takes two UTF-16 units, so the text counts four units and has five rows. Row 2 would
  // end on the first half alone and repeats "{a}" instead; row 3 shows the pair complete.
  look.text = u"a\U0001F600b";
  tables = TextKeyframeTables(look);
  ASSERT_EQ(tables[0].rows.size(), 5u);
  EXPECT_EQ(tables[0].rows[2].texts.at(0), u"{a}");
  EXPECT_EQ(tables[0].rows[3].texts.at(0), u"{a\U0001F600}");

  // The six longs are red, green and blue of the text, then of the background, with the
  // background's alpha left out. They hold until A = 1.5, then run to the swapped colours, which
  // are reached at B = 4.5 - 1.5 = 3.
  look = Timed(4.5f, 1.5f, 1.5f, 1.0f, kAnimColourReverse);
  look.textColour = 0x102030;
  look.backgroundColour = 0xFFA0B0C0;
  tables = TextKeyframeTables(look);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].types, "llllll");
  EXPECT_EQ(Rows(tables[0]),
            "0.000000 = 16 32 48 160 176 192;1.500000 ~ 16 32 48 160 176 192;3.000000 ~ 160 176 192 16 32 48;");
}

// A long text is typed in steps of several characters, so that its rows together hold at most
// 4 Mi units of text however long it is; a text whose rows fit types one character a step as
// ever. Each row comes at the time its last character would have, and the last row is the
// whole text.
TEST(TextKeyframes, LongTextsAreTypedInSteps) {
  // The switch from one character a step to two sits between neighbouring lengths. Typed singly,
  // 2895 characters add up to 2895 * 2896 / 2 = 4,191,960 units, just under the limit of
  // 4,194,304; 2896 characters add up to 4,194,856 and need a step of 2.
  const struct {
    std::size_t length;
    std::size_t step;
  } cases[] = {{2000, 1}, {2895, 1}, {2896, 2}, {20000, 48}, {100000, 1220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TextStyle look = Timed(7.0f, 1.5f, 1.5f, 1.5f, kAnimTypewriter);
    look.text.clear();
    // Lower-case letters only, because an escaped character would take more than one unit and
    // break the count of shown characters below.
    for (std::size_t i = 0; look.text.size() < c.length; ++i) look.text += static_cast<char16_t>(u'a' + i % 26);
    const std::vector<ParamTable> tables = TextKeyframeTables(look);
    ASSERT_EQ(tables.size(), 1u);
    const std::vector<ParamRow>& rows = tables[0].rows;
    // One empty row, then the length divided by the step and rounded up: 20000 characters in steps
    // of 48 give 1 + 417 rows, the last one covering the 32 left over.
    ASSERT_EQ(rows.size(), 1 + (c.length + c.step - 1) / c.step);
    std::size_t units = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      // "{" and "}" around the shown characters.
      const std::size_t shown = rows[r].texts.at(0).size() - 2;
      units += shown;
      EXPECT_EQ(shown, std::min(r * c.step, c.length)) << r;
      // D is 7 - 1.5 - 1.5 = 4 seconds. The time follows the number of characters shown and not
      // the row's number, so larger steps do not change the typing speed.
      EXPECT_FLOAT_EQ(rows[r].time, static_cast<float>(shown) * 4.0f / static_cast<float>(c.length + 1)) << r;
    }
    EXPECT_LE(units, std::size_t{4} << 20);
    EXPECT_EQ(rows.back().texts.at(0), u"{" + look.text + u"}");
  }
}

// The clips and effects of the one video track of the last render, as "name kind media place"
// and "class place" lines.
class TextRenderTest : public TextObjectTest {
 protected:
  // The timeline handed out is released on return. The tests look at the text object's own model
  // instead, which remains until the next render. A result of S_OK must come with a timeline;
  // other results are left for the caller to judge.
  HRESULT Render(LONG preview = 0) {
    ComPtr<IAMTimeline> timeline;
    const HRESULT hr = object_->RenderText(timeline.Put(), preview);
    if (hr == S_OK) {
      EXPECT_TRUE(timeline);
    }
    return hr;
  }
  // Compositions, tracks, clips and effects are all counted from 1. The checks are EXPECT and not
  // ASSERT because gtest's fatal checks work only in functions that return void.
  destl::Track VideoTrack() {
    destl::Track track;
    destl::Composition composition;
    EXPECT_TRUE(Text().GetTimeline()->GetVideoComposition(composition, 1));
    EXPECT_TRUE(composition.GetTrack(track, 1));
    return track;
  }
  // Turns the track into text, clips first and then effects, each in track order, so that one
  // comparison covers names, lengths, places and stacking. File names lose their folder, since the
  // scratch folder changes with each run.
  std::string Layout() {
    std::string out;
    destl::Track track = VideoTrack();
    for (const destl::SrcClip& clip : track.clips) {
      std::string name(clip.mediaName.begin(), clip.mediaName.end());
      if (const std::size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name = name.substr(slash + 1);
      out += name + ' ' + std::to_string(clip.kind) + ' ' + Span(clip.mediaStart, clip.mediaStop) + ' ' +
             Span(clip.timelineStart, clip.timelineStop);
      // Only colour clips carry a meaningful colour, so it is written for them alone, alpha byte
      // first.
      if (clip.kind == destl::kClipColour) out += ' ' + Hex(static_cast<std::uint32_t>(clip.colour));
      out += '\n';
    }
    for (const destl::VideoEffect& effect : track.effects) {
      // The brace and the first eight digits of the class id are enough to tell the effects apart;
      // the closing brace is added for looks.
      const std::u16string id = effect.GetParam()->GetClsidString();
      out += std::string(id.begin(), id.begin() + 9) + "} " + Span(effect.start, effect.end) + '\n';
    }
    return out;
  }
  static std::string Span(float a, float b) {
    char text[64];
    // "%g" keeps six significant digits, just enough for the longest place used here, 90004.5. A
    // longer number would be rounded or switch to an exponent.
    std::snprintf(text, sizeof text, "%g-%g", a, b);
    return text;
  }
  static std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
  }
};

// An empty text renders nothing: the answer is S_FALSE and the out pointer stays as it was. The
// value 0x1 is only a marker that is compared and not dereferenced. The null output is refused
// with E_POINTER, yet after these calls a format can be set, which a fresh object refuses.
TEST_F(TextRenderTest, EmptyTextAndNullTimeline) {
  ASSERT_EQ(object_->SetParamType(kTextParamTitle | kTextParamString), S_OK);
  ASSERT_EQ(object_->SetString(Bstr(u"")), S_OK);
  IAMTimeline* untouched = reinterpret_cast<IAMTimeline*>(0x1);
  EXPECT_EQ(object_->RenderText(&untouched, 0), S_FALSE);
  EXPECT_EQ(untouched, reinterpret_cast<IAMTimeline*>(0x1));
  ASSERT_EQ(object_->SetString(Bstr(u"Hello")), S_OK);
  EXPECT_EQ(object_->RenderText(nullptr, 0), E_POINTER);
  EXPECT_EQ(object_->SetTimelineFormat(PL_VIDEO_FORMAT{}, PL_AUDIO_FORMAT{}), S_OK) << "a model exists now";
}

// The format itself is a plausible one; it is refused because the object has not rendered yet and
// has no model to take it.
TEST_F(TextRenderTest, SetTimelineFormatBeforeTheFirstRender) {
  EXPECT_EQ(object_->SetTimelineFormat(PL_VIDEO_FORMAT{0, 25.0f, 24, 720, 576, 0, 1, 0, 0}, PL_AUDIO_FORMAT{44100, 2, 16}),
            E_POINTER);
}

// Each layout starts after the 2-second leader. A total of 4 puts colour and picture backgrounds
// at 2-6, while the 3-second video and the 5-second template override it with 2-5 and 2-7, and the
// text and the front effect follow that length. In the expected lines, AA478771 is the text effect
// and 46754C1C the Neon.
TEST_F(TextRenderTest, BackgroundsTextAndFrontFollowTheLeader) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed (scripts/install-deps)";
  MakeVideo("intro.avi", 2.0);
  MakeVideo("sea.avi", 3.0);
  Write("sky.png", "not read: only its presence counts");
  Write("swirl.vog", TemplateBytes(5.0));
  struct Case {
    const char* what;
    const char* sections;
    // A missing picture leaves opaque black, but a missing or unnamed video leaves colour 0 with
    // no alpha. Of several background effects only the first is laid: the "effects" case names
    // Cartoon and Neon, and the one Neon in its layout is the foreground's, after the text.
    const char* layout;  // after the 2-second leader
  };
  // The text and the front effect (a Neon) follow the background; videos and templates set the
  // length from their own: 3 and 5 seconds.
  const Case cases[] = {
      {"colour", "<background type='color' red='0' green='0' blue='255'/>",
       "Color 1 0-4 2-6 FF0000FF\n{AA478771} 2-6\n{46754C1C} 2-6\n"},
      {"picture", "<background type='image' color='#000010' value='sky.png'/>",
       "Color 1 0-4 2-6 FF000010\n{986644D1} 2-6\n{AA478771} 2-6\n{46754C1C} 2-6\n"},
      {"missing picture", "<background type='image' value='gone.png'/>",
       "Color 1 0-4 2-6 FF000000\n{AA478771} 2-6\n{46754C1C} 2-6\n"},
      {"video", "<background type='video' value='sea.avi'/>", "sea.avi 2 0-3 2-5\n{AA478771} 2-5\n{46754C1C} 2-5\n"},
      {"missing video", "<background type='video' value='gone.avi'/>",
       "Color 1 0-4 2-6 00000000\n{AA478771} 2-6\n{46754C1C} 2-6\n"},
      {"video without a name", "<background type='video'/>",
       "Color 1 0-4 2-6 00000000\n{AA478771} 2-6\n{46754C1C} 2-6\n"},
      {"template", "<background type='vog' value='swirl.vog'/>",
       "Color 1 0-5 2-7 FF000000\n{AE5B5C4A} 2-7\n{AA478771} 2-7\n{46754C1C} 2-7\n"},
      {"effects", "<background type='fx'><Cartoon/><Neon/></background>",
       "Color 1 0-4 2-6 FF000000\n{83FA6AF5} 2-6\n{AA478771} 2-6\n{46754C1C} 2-6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so that nothing read from the previous case's file can show in
    // this one. It comes before SetParamType because the new object starts with its own default
    // type.
    Renew();
    ASSERT_EQ(object_->SetParamType(kTextParamTitle), S_OK);
    WriteStyle("S40713_Kelvane_A_Title.xml", std::string("<durations total='4'/><leader value='intro.avi'/>") +
                                                 c.sections + "<foreground type='fx'><Neon/></foreground>");
    ASSERT_EQ(Render(), S_OK);
    EXPECT_EQ(Layout(), std::string("intro.avi 2 0-2 0-2\n") + c.layout);
  }
  // A template in front, with an effect of its own.
  Renew();
  // A template in front sets the length too: the background and the text stretch from the written
  // 4 seconds to its 5. The template goes over the text, and its own Neon over the template.
  ASSERT_EQ(object_->SetParamType(kTextParamTitle), S_OK);
  WriteStyle("S40713_Kelvane_A_Title.xml",
             "<durations total='4'/><leader value='intro.avi'/><foreground type='vog' value='swirl.vog'><Neon/></foreground>");
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Layout(), "intro.avi 2 0-2 0-2\nColor 1 0-5 2-7 FF000000\n{AA478771} 2-7\n{AE5B5C4A} 2-7\n{46754C1C} 2-7\n");
}

// Three ways to end up without a leader: the credits ignore the one their file names, a file whose
// length cannot be measured is skipped, and the title's no-leader bit drops a good one. In each
// case the text begins at 0 and the render still succeeds. The file is rewritten between renders
// of one object, so each render must read it again.
TEST_F(TextRenderTest, CreditsAndUnmeasurableLeadersPlaceNoLeader) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed (scripts/install-deps)";
  MakeVideo("intro.avi", 2.0);
  Write("broken.avi", "no video");
  WriteStyle("S40713_Kelvane_A_Credits.xml", "<leader value='intro.avi'/>");
  ASSERT_EQ(object_->SetParamType(0), S_OK);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Layout(), "Color 1 0-7 0-7 FF000000\n{AA478771} 0-7\n");
  WriteStyle("S40713_Kelvane_A_Title.xml", "<leader value='broken.avi'/>");
  ASSERT_EQ(object_->SetParamType(kTextParamTitle), S_OK);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Layout(), "Color 1 0-4.5 0-4.5 FF000000\n{AA478771} 0-4.5\n");
  // A leader of 25 hours (a frame an hour) is laid as long as it is.
  const std::string day = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=32x24:r=1/3600 -t 90000 -c:v mpeg4 '" +
                          style_dir_ + "/day.avi'";
  // One frame an hour for 90000 seconds is only 25 frames, so the long video is quick to make. The
  // title then runs from 90000 to 90004.5.
  ASSERT_EQ(std::system(day.c_str()), 0) << day;
  WriteStyle("S40713_Kelvane_A_Title.xml", "<leader value='day.avi'/>");
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Layout(), "day.avi 2 0-90000 0-90000\nColor 1 0-4.5 90000-90004.5 FF000000\n{AA478771} 90000-90004.5\n");
  WriteStyle("S40713_Kelvane_A_Title.xml", "<leader value='intro.avi'/>");
  ASSERT_EQ(object_->SetParamType(kTextParamTitle | kTextParamNoLeader), S_OK);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Layout(), "Color 1 0-4.5 0-4.5 FF000000\n{AA478771} 0-4.5\n");
}

// A look's total is what the title and the credits last, however long; one of no time (0,
// negative, not a number) would lay them over nothing, and the look takes its kind's length.
TEST_F(TextRenderTest, TheLooksTotalOrItsKindsLength) {
  // The title falls back to 4.5 seconds and the credits to 7. The two large totals lie beyond a
  // day, so they would show any upper limit put on the length.
  const struct {
    const char* total;
    bool title;
    const char* layout;
  } cases[] = {
      {"100000", true, "Color 1 0-100000 0-100000 FF000000\n{AA478771} 0-100000\n"},
      {"86401", false, "Color 1 0-86401 0-86401 FF000000\n{AA478771} 0-86401\n"},
      {"0", true, "Color 1 0-4.5 0-4.5 FF000000\n{AA478771} 0-4.5\n"},
      {"-2", false, "Color 1 0-7 0-7 FF000000\n{AA478771} 0-7\n"},
      {"soon", true, "Color 1 0-4.5 0-4.5 FF000000\n{AA478771} 0-4.5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    WriteStyle(c.title ? "S40713_Kelvane_A_Title.xml" : "S40713_Kelvane_A_Credits.xml",
               std::string("<durations total='") + c.total + "'/>");
    // The braces give both arms of the conditional the same type.
    ASSERT_EQ(object_->SetParamType(c.title ? ULONG{kTextParamTitle} : ULONG{0}), S_OK);
    ASSERT_EQ(Render(), S_OK);
    EXPECT_EQ(Layout(), c.layout);
  }
}

// From 24 to 26 frames per second, both ends included, a leader whose name ends in "_30" gives way
// to its "_25" twin; just outside, at 23.99 and 26.01, it stays. A preview keeps the written name
// at any rate. The twins last 1 and 2 seconds, so the layout tells by length as well as by name
// which was laid.
TEST_F(TextRenderTest, FrameRateVariantsAtTheEdges) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed (scripts/install-deps)";
  MakeVideo("intro_30.avi", 1.0);
  MakeVideo("intro_25.avi", 2.0);
  MakeVideo("sea_30.avi", 1.0);
  WriteStyle("S40713_Kelvane_A_Title.xml",
             "<leader value='intro_30.avi'/><background type='video' value='sea_30.avi'/><durations total='3'/>");
  ASSERT_EQ(object_->SetParamType(kTextParamTitle), S_OK);
  struct Case {
    float rate;
    LONG preview;
    const char* leader;
  };
  for (const Case& c : {Case{0.0f, 0, "intro_30.avi 2 0-1 0-1\n"}, Case{23.99f, 0, "intro_30.avi 2 0-1 0-1\n"},
                        Case{24.0f, 0, "intro_25.avi 2 0-2 0-2\n"}, Case{25.0f, 0, "intro_25.avi 2 0-2 0-2\n"},
                        Case{26.0f, 0, "intro_25.avi 2 0-2 0-2\n"}, Case{26.01f, 0, "intro_30.avi 2 0-1 0-1\n"},
                        Case{29.97f, 0, "intro_30.avi 2 0-1 0-1\n"}, Case{25.0f, 1, "intro_30.avi 2 0-1 0-1\n"}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " preview " << c.preview);
    // The result is not checked, because on the first pass the object has not rendered yet and
    // refuses the format. The case with rate 0 stands first for that reason: it expects the
    // written name, which needs no accepted format.
    object_->SetTimelineFormat(PL_VIDEO_FORMAT{0, c.rate, 24, 720, 576, 0, 1, 0, 0}, PL_AUDIO_FORMAT{44100, 2, 16});
    ASSERT_EQ(Render(c.preview), S_OK);
    // The background video has no "_25" twin: it stays as written, measured at 1 second.
    const std::string layout = Layout();
    // The first line with its line break. Without any break, npos + 1 wraps to 0 and the
    // comparison fails on an empty string.
    EXPECT_EQ(layout.substr(0, layout.find('\n') + 1), c.leader);
    // Only the clip's own span is checked, since its place moves with the length of the leader.
    EXPECT_NE(layout.find("sea_30.avi 2 0-1 "), std::string::npos) << layout;
  }
}

// Control characters that the text effect's escapes do not name, in the host's text and in a
// style file's text parameter, are dropped where the text is laid, so that the timeline can be
// saved; those the escapes name keep their escapes, in the typewriter's rows too.
TEST_F(TextRenderTest, ControlCharactersWithoutAnEscapeAreDropped) {
  // The two character references put U+0001 and U+001F into a parameter value; they must vanish
  // and leave "abc".
  WriteStyle("S40713_Kelvane_A_Title.xml",
             "<text><anim type='typewriter'/><param name='Caption' type='text' value='a&#x1;b&#x1F;c'/></text>");
  ASSERT_EQ(object_->SetParamType(kTextParamTitle | kTextParamString), S_OK);
  // Halves of surrogate pairs standing alone and U+FFFF cannot be saved either; a whole pair
  // can.
  ASSERT_EQ(object_->SetString(Bstr(u"Quay\x01\t\x0E\x1Fside\x06\xD800 \U0001F600\xDC00\xFFFF")), S_OK);
  // Calls RenderText directly, because the timeline itself is needed afterwards to be written out
  // as XTL.
  ComPtr<IAMTimeline> timeline;
  ASSERT_EQ(object_->RenderText(timeline.Put(), 0), S_OK);
  std::string xtl, problem;
  ASSERT_TRUE(winplat::des::WriteXtl(timeline.Get(), &xtl, &problem)) << problem;
  // The typewriter's last row is the whole text.
  EXPECT_NE(xtl.find("value=\"{Quay\\tside \U0001F600}\"/>"), std::string::npos) << xtl;
  // An earlier typing row, showing that the characters are dropped from the prefixes as well and
  // not only from the whole text.
  EXPECT_NE(xtl.find("value=\"{Quay}\"/>"), std::string::npos) << xtl;
  EXPECT_NE(xtl.find("name=\"Caption\" type=\"text\" value=\"abc\""), std::string::npos) << xtl;
}

// The host's background colour wins over the style's picture, so the missing x.png does not
// matter. The sound is laid beside the video in an audio composition of its own.
TEST_F(TextRenderTest, HostColourAndSound) {
  Write("chime.wav", "presence is enough");
  WriteStyle("S40713_Kelvane_A_Title.xml",
             "<audioclip value='chime.wav' gaindb='-10' fadein='0.5' fadeout='1'/><background type='image' value='x.png'/>"
             "<text><anim type='colorreverse'/></text>");
  ASSERT_EQ(object_->SetBkColor(0x00FF0000), S_OK);
  ASSERT_EQ(object_->SetParamType(kTextParamTitle | kTextParamBkColour), S_OK);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Layout(), "Color 1 0-4.5 0-4.5 00FF0000\n{AA478771} 0-4.5\n");
  destl::VideoEffect text;
  ASSERT_TRUE(VideoTrack().GetEffect(text, 1));
  // The reference points into the effect's parameters, so the effect must outlive it. A member
  // that was not set makes at() throw and fails the test.
  const auto& longs = static_cast<const MPEffectParam*>(text.GetParam())->Longs();
  EXPECT_EQ(longs.at("BkgndMode"), 2);
  EXPECT_EQ(longs.at("AutoResize"), 0) << "the stand-in of the text effect has the member";

  ASSERT_EQ(Text().GetTimeline()->GetAudioCompositionCount(), 1u);
  destl::Composition sound;
  destl::Track track;
  destl::SrcClip clip;
  ASSERT_TRUE(Text().GetTimeline()->GetAudioComposition(sound, 1));
  ASSERT_TRUE(sound.GetTrack(track, 1));
  ASSERT_TRUE(track.GetClip(clip, 1));
  EXPECT_EQ(track.GetKind(), destl::kTrackSound);
  EXPECT_EQ(clip.GetKind(), destl::kClipSound);
  // The clip runs as long as the title, from 0 to 4.5. The fade-in ends at 0.5, and the fade-out
  // of 1 second starts at 4.5 - 1 = 3.5.
  EXPECT_EQ(std::make_tuple(clip.mediaStart, clip.mediaStop, clip.timelineStart, clip.timelineStop),
            std::make_tuple(0.0f, 4.5f, 0.0f, 4.5f));
  EXPECT_EQ(std::make_tuple(clip.fadeInStart, clip.fadeInEnd, clip.fadeOutStart, clip.fadeOutEnd),
            std::make_tuple(0.0f, 0.5f, 3.5f, 4.5f));
  // The decibels are turned into a power ratio: 10 to the power of -10 / 10 is 0.1. Read as an
  // amplitude ratio, the same -10 would give about 0.32.
  EXPECT_FLOAT_EQ(clip.gain, 0.1f);

  // The registry switch takes the sound away and nothing else.
  const std::string video = Layout();
  ScratchRegistry::Import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\pelaro Labs\\030625\\STY040419]\n"
                          "\"SoundEffectsDisable\"=dword:00000001\n\n");
  // The same object renders again, so the switch must take effect without a new object, and the
  // audio composition of the first render must not linger.
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Text().GetTimeline()->GetAudioCompositionCount(), 0u);
  EXPECT_EQ(Layout(), video);
}

}  // namespace
