// The text-style file reader: sections with their defaults, keywords, clamps and colour rules,
// lengths measured from videos and templates, plain and scrambled files alike, and files that
// are missing or cannot be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "style/construction/text_fixture.h"
#include "style/timeline/style_file_key.h"

namespace {

// Tests the reader of text-style files by filling a record with marker values, reading a small XML
// file over it and comparing the whole record, printed as text, with an expected one. The expected
// record starts from what a file with only its root does and then takes the changes a case names,
// so a field touched by mistake fails as surely as one missed. The text object carries state
// between reads: the kind set with SetParamType picks the default length, and the elements it
// keeps come from the last file read. Lengths taken from videos and templates are tested apart,
// and need ffmpeg.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Every field of a look, one "name=value" per line.
std::string Describe(const TextStyle& s) {
  std::ostringstream out;
  // Nine significant digits tell any two different floats apart, so comparing two descriptions is
  // as strict as comparing the fields. With the default of six, a small rounding difference would
  // go unseen.
  out.precision(9);
  const _PL_TEXT_DURATION& d = s.durations;
  // std::hex stays in force until std::dec, so each colour or flag group has to switch back before
  // the next integer is printed. Floats are not affected. Narrow cuts every UTF-16 unit to one
  // char, which keeps the text intact only while the tests use ASCII strings.
  out << "text=" << Narrow(s.text) << "\nfont=" << Narrow(s.font) << std::hex << "\ntextColour=" << s.textColour
      << "\nanimFlags=" << s.animFlags << std::dec << "\nlayout=" << s.x0 << ',' << s.x1 << ',' << s.y0 << ','
      << s.y1 << "\nalign=" << s.horizontalAlign << ',' << s.verticalAlign << "\nshadow=" << s.shadowType << ','
      << s.shadowDx << ',' << s.shadowDy << ',' << s.shadowSize << "\nbackground=" << s.backgroundKind << std::hex
      << ',' << s.backgroundColour << std::dec << ',' << Narrow(s.backgroundPicture) << ','
      << Narrow(s.backgroundVideo) << ',' << Narrow(s.backgroundTemplate) << "\nforeground="
      << Narrow(s.foregroundTemplate) << "\nleader=" << Narrow(s.leader) << ',' << s.leaderLength << "\ndurations="
      << d.ctIntroStart << ',' << d.ctIntroDuration << ',' << d.ctIntroLogoDuration << ',' << d.ctLogoFadeIn << ','
      << d.ctIntroDissolveDuration << ',' << d.ctClosingDuration << ',' << d.ctLogoFadeOut << ','
      << d.ctClosingLogoDuration << ',' << d.ctClosingDissolveDuration << "\nfades=" << s.fadeInFrom << ','
      << s.fadeInTo << ',' << s.fadeOutFrom << ',' << s.fadeOutTo << "\naudio=" << Narrow(s.audioFile) << ','
      << s.audioGain << ',' << s.audioFadeIn << ',' << s.audioFadeOut << '\n';
  return out.str();
}

// A record whose every field differs from what a read sets, so that untouched fields show.
TextStyle Marked() {
  TextStyle s;
  s.text = u"kept";
  s.font = u"-10,0,0,0,400,0,0,0,0,3,2,1,34,Kept";
  s.textColour = 0x123456;
  // All six animation bits are set, so a reader that fails to clear them is noticed even when the
  // file has no text element.
  s.animFlags = 0x3F;
  s.x0 = 0.2f, s.x1 = 0.7f, s.y0 = 0.3f, s.y1 = 0.6f;
  s.horizontalAlign = 2, s.verticalAlign = 0;
  s.shadowType = 3, s.shadowDx = 0.5f, s.shadowDy = 0.25f, s.shadowSize = 0.125f;
  // 999 is none of the kinds the cases expect (100, 200, 400, 500), so an unknown type that leaves
  // the kind alone can be told from one that sets it.
  s.backgroundKind = 999, s.backgroundColour = 0x11223344;
  s.backgroundPicture = u"p.png", s.backgroundVideo = u"v.avi", s.backgroundTemplate = u"b.vog";
  s.foregroundTemplate = u"f.vog", s.leader = u"l.avi", s.leaderLength = 2.5f;
  // No default equals 9. The three closing lengths are still 9 after an empty read, which shows
  // that the reader leaves them alone.
  s.durations = _PL_TEXT_DURATION{9, 9, 9, 9, 9, 9, 9, 9, 9};
  s.fadeInFrom = 0.5f, s.fadeInTo = 0.5f, s.fadeOutFrom = 0.5f, s.fadeOutTo = 0.5f;
  s.audioFile = u"a.wav", s.audioGain = 0.5f, s.audioFadeIn = 3, s.audioFadeOut = 4;
  return s;
}

// What a read of a file holding only the root does to Marked(): the durations' defaults and no
// animation.
TextStyle MarkedAfterEmptyRead(float total) {
  TextStyle s = Marked();
  s.durations.ctIntroStart = 0, s.durations.ctIntroLogoDuration = 0;
  s.durations.ctLogoFadeIn = 1.5f, s.durations.ctLogoFadeOut = 1.5f;
  // total depends on the kind set before the read: 4.5 for kTextParamTitle and 7 for kind 0.
  s.durations.ctIntroDissolveDuration = 1.0f, s.durations.ctIntroDuration = total;
  s.animFlags = 0;
  return s;
}

// Kind and kept elements live in the text object, not in the record, so they carry over from one
// Read to the next within a test. A test that relies on the default length must set the kind
// first.
class TextStyleReaderTest : public TextObjectTest {
 protected:
  // Reads body as a text-style file into Marked().
  TextStyle Read(const std::string& body) {
    WriteStyle("look.xml", body);
    TextStyle record = Marked();
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so cannot be
    // used in a function that returns a record.
    EXPECT_TRUE(Text().ReadTextStyleFile(u"look.xml", record));
    return record;
  }
};

TEST_F(TextStyleReaderTest, SectionsDefaultsKeywordsAndClamps) {
  struct Case {
    const char* what;
    const char* body;
    // Edits a record that already holds the result of an empty read, so a row names only what its
    // body changes. A plain function pointer is enough because the lambdas capture nothing.
    void (*expect)(TextStyle&);
  };
  const Case cases[] = {
      {"durations and sound",
       "<durations total='6' dissolve='0.5'/><audioclip value='s.wav' gaindb='-10' fadein='1' fadeout='2'/>",
       [](TextStyle& s) {
         s.durations.ctIntroDuration = 6, s.durations.ctIntroDissolveDuration = 0.5f;
         // A gain of -10 dB is expected as 10^(-10/10) = 0.1; the rule with 20 as divisor would
         // give about 0.316.
         s.audioFile = u"s.wav", s.audioGain = 0.1f, s.audioFadeIn = 1, s.audioFadeOut = 2;
       }},
      {"an audio clip without attributes", "<audioclip/>",
       [](TextStyle& s) { s.audioFile.clear(), s.audioGain = 1, s.audioFadeIn = 0, s.audioFadeOut = 0; }},
      {"leader", "<leader value='intro_30.avi'/>", [](TextStyle& s) { s.leader = u"intro_30.avi"; }},
      {"colour background, blue missing", "<background type='color' red='255' green='0'/>",
       [](TextStyle& s) { s.backgroundKind = 100, s.backgroundColour = 0xFFFF00FF; }},
      {"colour background ignores its colour attribute", "<background type='color' color='#102030'/>",
       [](TextStyle& s) { s.backgroundKind = 100, s.backgroundColour = 0xFFFFFFFF; }},
      {"channels clamp", "<background type='color' red='300' green='-5' blue='7'/>",
       [](TextStyle& s) { s.backgroundKind = 100, s.backgroundColour = 0xFFFF0007; }},
      {"picture over a colour", "<background type='image' color='#102030' value='sky.png'/>",
       [](TextStyle& s) { s.backgroundKind = 200, s.backgroundColour = 0xFF102030, s.backgroundPicture = u"sky.png"; }},
      {"decimal colour", "<background type='image' color='255'/>",
       [](TextStyle& s) { s.backgroundKind = 200, s.backgroundColour = 0xFF0000FF, s.backgroundPicture.clear(); }},
      {"unknown kind keeps the kind, takes the colour", "<background type='Color' color='#000001'/>",
       [](TextStyle& s) { s.backgroundColour = 0xFF000001; }},
      {"effect background", "<background type='fx'><Neon/></background>", [](TextStyle& s) { s.backgroundKind = 500; }},
      {"effect foreground", "<foreground type='fx'><Neon/></foreground>", [](TextStyle&) {}},
      {"text colour, font, layout",
       "<text><color red='1' green='2' blue='300'/><font value='-20,0,0,0,700,0,0,0,0,3,2,1,34,Serif'/><layout "
       "x0='0.25' y1='0.5'/></text>",
       [](TextStyle& s) {
         // Red is the highest byte and blue the lowest: 1, 2 and 300 clamped to 255 give 0x0102FF.
         // A channel that is missing counts as 255, while one that does not parse counts as 0, as
         // the later row with red='x' shows.
         s.animFlags = 0, s.textColour = 0x0102FF, s.font = u"-20,0,0,0,700,0,0,0,0,3,2,1,34,Serif";
         // A layout element sets all four edges. The two it does not give become 0.1 and 0.9
         // instead of keeping the marked 0.3 and 0.7.
         s.x0 = 0.25f, s.y0 = 0.1f, s.x1 = 0.9f, s.y1 = 0.5f;
       }},
      {"two animations", "<text><anim type='fadein' duration='0.5'/><anim type='zoomin'/><anim type='spin'/></text>",
       [](TextStyle& s) { s.animFlags = 5, s.durations.ctLogoFadeIn = 0.5f, s.fadeInFrom = 0, s.fadeInTo = 1; }},
      {"every animation, the last fade wins",
       "<text><anim type='fadeout' duration='2' initial='0.8' final='0.1'/><anim type='zoomout'/>"
       "<anim type='typewriter'/><anim type='colorreverse'/><anim type='fadeout'/><anim type='fadein' initial='0.2' "
       "final='0.9'/></text>",
       [](TextStyle& s) {
         // 0x3B is 0x3F without zoomin's 4. The second fadeout has no attributes, yet it replaces
         // the first one whole: its 2, 0.8 and 0.1 go back to 1.5, 1 and 0.
         s.animFlags = 0x3B, s.durations.ctLogoFadeOut = 1.5f, s.fadeOutFrom = 1, s.fadeOutTo = 0;
         s.fadeInFrom = 0.2f, s.fadeInTo = 0.9f;
       }},
      {"soft shadow in pixels of 320 x 240", "<text><effect type='softshadow' dx='3' dy='2'/></text>",
       [](TextStyle& s) {
         // Offsets become fractions of the frame: 3 / 320 = 0.009375 across and 2 / 240 = 0.00833
         // down. The factors are written as floats because the nine printed digits must match
         // exactly. Size goes by the width, so the next row's 4 gives 4 / 320 = 0.0125.
         s.animFlags = 0, s.shadowType = 2, s.shadowDx = 3 * 0.003125f, s.shadowDy = 2 * 0.004166667f, s.shadowSize = 0;
       }},
      {"hard and inner shadows", "<text><effect type='hardshadow' size='4'/></text>",
       [](TextStyle& s) { s.animFlags = 0, s.shadowType = 1, s.shadowDx = 0, s.shadowDy = 0, s.shadowSize = 0.0125f; }},
      {"an unknown shadow changes nothing", "<text><effect type='glow' dx='9'/></text>",
       [](TextStyle& s) { s.animFlags = 0; }},
      {"alignment keywords are case-sensitive", "<text><alignment horizontal='Left' vertical='bottom'/></text>",
       [](TextStyle& s) { s.animFlags = 0, s.verticalAlign = 2; }},
      {"alignment", "<text><alignment horizontal='center' vertical='top'/></text>",
       [](TextStyle& s) { s.animFlags = 0, s.horizontalAlign = 1, s.verticalAlign = 0; }},
      {"numbers that do not parse read 0", "<durations dissolve='soon'/><text><color red='x'/></text>",
       [](TextStyle& s) { s.durations.ctIntroDissolveDuration = 0, s.animFlags = 0, s.textColour = 0x00FFFF; }},
      {"lengths beyond what a timeline can lay, either way, read as missing",
       "<durations total='1e30' dissolve='-1e300'/><audioclip fadein='2e11' fadeout='nan'/>"
       "<text><anim type='fadein' duration='-2e11'/><anim type='fadeout' duration='1e30'/></text>",
       [](TextStyle& s) {
         // The audioclip element is present, so its fields are reset even though neither fade can
         // be used. 2e11 is refused here, while a later row accepts 1e11, so the limit lies
         // between them.
         s.audioFile.clear(), s.audioGain = 1, s.audioFadeIn = 0, s.audioFadeOut = 0;
         // 3 is fadein's 1 plus fadeout's 2: an unusable duration does not cancel the animation.
         // The fade lengths stay at 1.5, the total at 4.5 and the dissolve at 1.
         s.animFlags = 3, s.fadeInFrom = 0, s.fadeInTo = 1, s.fadeOutFrom = 1, s.fadeOutTo = 0;
       }},
      {"lengths of more than a day", "<durations total='100000' dissolve='-86401'/><audioclip fadein='1e9'/>",
       [](TextStyle& s) {
         // A day is no limit, and a negative dissolve is kept as written. Only the total has to be
         // positive, as the last rows show.
         s.durations.ctIntroDuration = 100000, s.durations.ctIntroDissolveDuration = -86401;
         s.audioFile.clear(), s.audioGain = 1, s.audioFadeIn = 1e9f, s.audioFadeOut = 0;
       }},
      {"the longest length", "<durations total='1e11'/>", [](TextStyle& s) { s.durations.ctIntroDuration = 1e11f; }},
      // A total of no time would lay the text over nothing: the look takes its kind's length.
      {"a total of 0", "<durations total='0'/>", [](TextStyle&) {}},
      {"a negative total", "<durations total='-3'/>", [](TextStyle&) {}},
      {"a total that is no number", "<durations total='soon'/>", [](TextStyle&) {}},
      {"a total shorter than the timeline's unit", "<durations total='1e-8'/>", [](TextStyle&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The title kind makes 4.5 the length that a row without a usable total falls back to,
    // matching the value passed to MarkedAfterEmptyRead below.
    ASSERT_EQ(Text().SetParamType(kTextParamTitle), S_OK);
    TextStyle expected = MarkedAfterEmptyRead(4.5f);
    c.expect(expected);
    EXPECT_EQ(Describe(Read(c.body)), Describe(expected));
  }
}

TEST_F(TextStyleReaderTest, RootOnlyGivesTheDefaultLengthOfItsKind) {
  ASSERT_EQ(Text().SetParamType(kTextParamTitle), S_OK);
  EXPECT_EQ(Describe(Read("")), Describe(MarkedAfterEmptyRead(4.5f)));
  EXPECT_FALSE(Text().TextElement().IsValid());
  // Kind 0 has another default, so the same empty file now gives 7 instead of 4.5.
  ASSERT_EQ(Text().SetParamType(0), S_OK);
  EXPECT_EQ(Describe(Read("")), Describe(MarkedAfterEmptyRead(7.0f)));
}

TEST_F(TextStyleReaderTest, KeptElementsBelongToTheLastFileRead) {
  // The returned record is dropped, since the elements are kept by the text object. An empty text
  // element is enough to be kept.
  Read("<background type='fx'><Neon/></background><foreground type='fx'><Neon/></foreground><text/>");
  EXPECT_EQ(Text().BackgroundElement().GetName(), u"background");
  EXPECT_EQ(Text().ForegroundElement().GetName(), u"foreground");
  EXPECT_EQ(Text().TextElement().GetName(), u"text");
  // A look without them does not inherit the other look's.
  Read("<background type='color'/><foreground type='none'/>");
  // The second file does have background and foreground elements, but of types that are not kept,
  // so the old ones must be cleared and not merely left unreplaced.
  EXPECT_FALSE(Text().BackgroundElement().IsValid());
  EXPECT_FALSE(Text().ForegroundElement().IsValid());
  EXPECT_FALSE(Text().TextElement().IsValid());
}

TEST_F(TextStyleReaderTest, MissingUnreadableAndForeignFiles) {
  TextStyle record = Marked();
  // Only a file that is absent makes the read fail, and then the record is left as it was, without
  // even the defaults.
  EXPECT_FALSE(Text().ReadTextStyleFile(u"absent.xml", record));
  EXPECT_EQ(Describe(record), Describe(Marked()));

  ASSERT_EQ(Text().SetParamType(0), S_OK);
  // A file that exists but is cut short, binary, under another root or empty still reads as true
  // and gives the defaults. Two of them carry total='3', so a length of 3 instead of 7 would show
  // that part of the file had been used.
  for (const char* bytes : {"<?xml version='1.0'?><textstyle><durations total='3'", "\x01\x02garbage",
                            "<?xml version='1.0'?><properties><durations total='3'/></properties>", ""}) {
    SCOPED_TRACE(bytes);
    Write("odd.xml", bytes);
    // The previous pass has overwritten the record, so it has to be marked afresh or its changes
    // would hide what this read does.
    record = Marked();
    EXPECT_TRUE(Text().ReadTextStyleFile(u"odd.xml", record));
    EXPECT_EQ(Describe(record), Describe(MarkedAfterEmptyRead(7.0f)));
  }
}

TEST_F(TextStyleReaderTest, ScrambledFilesReadAsPlainOnes) {
  const std::string plain =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<textstyle>\n"
      "  <durations total=\"5.5\" dissolve=\"0.75\"/>\n"
      "  <audioclip value=\"chime.wav\" gaindb=\"-3\" fadein=\"0.5\" fadeout=\"1\"/>\n"
      "  <leader value=\"intro_30.avi\"/>\n"
      "  <background type=\"image\" color=\"#203040\" value=\"sky.png\"/>\n"
      "  <text><color red=\"250\" green=\"240\" blue=\"200\"/><font value=\"-24,0,0,0,400,0,0,0,0,3,2,1,34,Serif\"/>"
      "<layout x0=\"0.05\" y0=\"0.6\" x1=\"0.95\" y1=\"0.9\"/><anim type=\"fadein\" duration=\"1\"/>"
      "<anim type=\"typewriter\"/><effect type=\"innershadow\" dx=\"1\" dy=\"1\" size=\"2\"/>"
      "<alignment horizontal=\"right\" vertical=\"bottom\"/><param name=\"Outline\" value=\"2\"/></text>\n"
      "</textstyle>\n";
  std::uint32_t key_length = 0;
  const std::uint8_t* key = StyleFileKeyTable(&key_length);
  // UnscrambleBuffer writes through a raw pointer, so the string must have its full size first.
  // The output is as long as the input.
  std::string scrambled(plain.size(), '\0');
  // The unscrambler itself makes the scrambled file from the plain text. This works only while
  // applying it twice with the same key gives back the input; a transform that is not its own
  // inverse would need a separate scrambler here.
  UnscrambleBuffer(reinterpret_cast<std::uint8_t*>(scrambled.data()), reinterpret_cast<const std::uint8_t*>(plain.data()),
                   plain.size(), key, key_length);
  Write("plain.xml", plain);
  Write("scrambled.xml", scrambled);
  TextStyle from_plain = Marked(), from_scrambled = Marked();
  ASSERT_TRUE(Text().ReadTextStyleFile(u"plain.xml", from_plain));
  // Read last, so that the text element checked at the end comes from the scrambled file.
  ASSERT_TRUE(Text().ReadTextStyleFile(u"scrambled.xml", from_scrambled));
  EXPECT_EQ(Describe(from_scrambled), Describe(from_plain));
  // Two reads that both fell back to the defaults would also be equal, so this and the next check
  // prove that the content was really read. 0x11 is fadein's 1 plus typewriter's 0x10.
  EXPECT_EQ(from_plain.backgroundPicture, u"sky.png");
  EXPECT_EQ(from_plain.animFlags, 0x11u);
  EXPECT_TRUE(Text().TextElement().IsValid()) << "the scrambled file's text element is kept like the plain one's";
}

TEST_F(TextStyleReaderTest, VideosAndTemplatesSetTheLength) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed (scripts/install-deps)";
  MakeVideo("sea.avi", 12.5);
  Write("swirl.vog", TemplateBytes(6.25));
  Write("glint.vog", TemplateBytes(3.0));
  Write("endless.vog", TemplateBytes(1e300));
  // Half a second more than a day of 86400 seconds, and a value that a float holds exactly.
  Write("long.vog", TemplateBytes(86400.5));
  Write("instant.vog", TemplateBytes(0.0));
  // 25 hours at a frame an hour.
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=32x24:r=1/3600 -t 90000 -c:v mpeg4 '" +
                              style_dir_ + "/day.avi'";
  // 90000 seconds at one frame per 3600 seconds is only 25 frames, so the long video stays cheap
  // to make. A non-zero status stops the test before the rows that need the file.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  struct Case {
    const char* body;
    float total;
  };
  for (const Case& c :
       {Case{"<durations total='3'/><background type='video' value='sea.avi'/>", 12.5f},
        Case{"<durations total='3'/><background type='vog' value='swirl.vog'/>", 6.25f},
        // The foreground is read last.
        Case{"<background type='vog' value='swirl.vog'/><foreground type='vog' value='glint.vog'/>", 3.0f},
        // What cannot be measured leaves the length read before.
        Case{"<durations total='3'/><background type='video' value='gone.avi'/>", 3.0f},
        Case{"<durations total='3'/><background type='vog' value='gone.vog'/><foreground type='vog' value='sea.avi'/>",
             3.0f},
        // Nor does a template longer than a timeline can lay, or one of no time.
        Case{"<durations total='3'/><background type='vog' value='endless.vog'/>", 3.0f},
        Case{"<durations total='3'/><background type='vog' value='instant.vog'/>", 3.0f},
        // A template or a video longer than a day sets its length.
        Case{"<durations total='3'/><background type='video' value='day.avi'/>", 90000.0f},
        Case{"<durations total='3'/><foreground type='vog' value='long.vog'/>", 86400.5f}}) {
    SCOPED_TRACE(c.body);
    // A measured length replaces the total written in the file, whichever is longer: 12.5 and 3.0
    // both win over what was read before them. No kind is set because no row falls back to the
    // default length.
    EXPECT_FLOAT_EQ(Read(c.body).durations.ctIntroDuration, c.total);
  }
  const TextStyle both = Read("<background type='vog' value='swirl.vog'/><foreground type='vog' value='glint.vog'/>");
  EXPECT_EQ(both.backgroundKind, 400u);
  EXPECT_EQ(both.backgroundTemplate, u"swirl.vog");
  EXPECT_EQ(both.foregroundTemplate, u"glint.vog");
  // A foreground that names a template is kept as well, not just one of type fx.
  EXPECT_EQ(Text().ForegroundElement().GetName(), u"foreground");
}

}  // namespace
