// The XML access layer: style files plain, scrambled and with a byte-order mark read the same;
// the typed reads and their defaults, whatever the locale; malformed and missing files give
// the defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "style/timeline/style_file_key.h"
#include "style/timeline/temp_dir_fixture.h"
#include "style/timeline/xml_access.h"

namespace {

// The sample mixes a comment, text with a nested element, a processing instruction and attributes
// that some nodes lack. The literal is split after \x9F because the following e would otherwise be
// read as part of the hex escape.
const std::string kStyle =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<properties>\n"
    "  <!-- a comment -->\n"
    "  <anim name=\"a\" volumedb=\"-1.5\" colour=\"#FF0000\"/>\n"
    "  <text lang=\"1031\">Gr\xC3\xBC\xC3\x9F" "e <b>aus</b> K\xC3\xB6ln</text>\n"
    "  <anim name=\"b\" volumedb=\"2\" colour=\"#ffffffff\"/>\n"
    "  <?tool hint?>\n"
    "</properties>\n";

// The file's nodes as the readers see them, one line each.
std::string Digest(XmlDocument& document) {
  // The defaults 9 and 7 differ from the values in the sample, so a line showing them means the
  // attribute was absent. Names are narrowed unit by unit, which is enough for the ASCII names
  // used here.
  std::string out;
  XmlNode& root = document.root;
  for (int i = 0; i < root.GetChildCount(); ++i) {
    XmlNode child = root.GetChild(i);
    const std::u16string name = child.GetName();
    out += std::string(name.begin(), name.end()) + "|" + std::to_string(child.IsNullOrComment());
    out += "|" + child.GetTextA() + "|" + std::to_string(child.SelectNode(u"@volumedb").GetDouble(9));
    out += "|" + std::to_string(child.SelectNodeA("@colour").GetLong(7)) + "\n";
  }
  return out;
}

// A path such as /tmp/x becomes C:/tmp/x, which leads back to the same file while drive C is
// mapped to the root. Bytes are widened one by one, so the path has to be ASCII.
std::u16string WinPath(const std::string& fs_path) { return u"C:" + std::u16string(fs_path.begin(), fs_path.end()); }

class XmlAccessTest : public ::testing::Test {
 protected:
  // The drive mapping must be in place before a document is loaded, since the paths from Write
  // start with C:. TearDown removes it so that later tests do not inherit it.
  void SetUp() override { setenv("ORV_DRIVES", "C=/", 1); }
  void TearDown() override { unsetenv("ORV_DRIVES"); }
  std::u16string Write(const std::string& name, const std::string& bytes) {
    scratch_.Plant(name, bytes);
    return WinPath(scratch_.Path(name));
  }
  ScratchTempDir scratch_;
};

TEST_F(XmlAccessTest, PlainScrambledAndMarkedFilesReadTheSame) {
  std::string scrambled(kStyle.size(), '\0');
  std::uint32_t key_length = 0;
  const std::uint8_t* key = StyleFileKeyTable(&key_length);
  // The unscrambler also makes the scrambled file. This relies on the operation being its own
  // inverse: applied again with the same key, it must give back the plain text. The output is as
  // long as the input, so the buffer is sized beforehand.
  UnscrambleBuffer(reinterpret_cast<std::uint8_t*>(scrambled.data()),
                   reinterpret_cast<const std::uint8_t*>(kStyle.data()), kStyle.size(), key, key_length);
  // The mark and the loop below write little-endian UTF-16, low byte first. This form has no line
  // breaks between elements, and the digests still match because blank text between nodes does not
  // appear as a child.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><properties><!-- a comment -->"
                                   u"<anim name=\"a\" volumedb=\"-1.5\" colour=\"#FF0000\"/>"
                                   u"<text lang=\"1031\">Grüße <b>aus</b> Köln</text>"
                                   u"<anim name=\"b\" volumedb=\"2\" colour=\"#ffffffff\"/><?tool hint?></properties>")) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  XmlDocument plain(Write("plain.xml", kStyle), u"properties");
  const std::string expected = Digest(plain);
  // The plain file's digest is pinned to literal text first, so the other forms are compared with
  // a known result and not just with each other. The text line joins the nested element's words
  // and holds Latin-1 bytes; #ffffffff fills 32 bits and reads as -1.
  EXPECT_EQ(expected,
            "#comment|1| a comment |9.000000|7\n"
            "anim|0||-1.500000|16711680\n"
            "text|0|Gr\xFC\xDF" "e aus K\xF6ln|9.000000|7\n"
            "anim|0||2.000000|-1\n"
            "tool|0|hint|9.000000|7\n");
  struct Form {
    const char* name;
    std::string bytes;
  };
  for (const Form& form : {Form{"scrambled.xml", scrambled}, Form{"utf8-bom.xml", "\xEF\xBB\xBF" + kStyle},
                           Form{"utf16-bom.xml", utf16}}) {
    SCOPED_TRACE(form.name);
    // The plain file went through the loading constructor; these forms start from an empty
    // document and use Load, so both ways in are covered.
    XmlDocument document;
    ASSERT_TRUE(document.Load(Write(form.name, form.bytes), u"properties"));
    EXPECT_EQ(Digest(document), expected);
  }
  // The scrambled file's plain copy is gone once it is loaded.
  for (const std::string& name : scratch_.Names()) EXPECT_NE(name.substr(0, 3), "pel") << name;
}

TEST_F(XmlAccessTest, WhatCannotBeReadGivesTheDefaults) {
  struct Case {
    const char* what;
    std::string bytes;
    const char16_t* root;
  };
  const Case cases[] = {
      {"another root element", kStyle, u"textstyle"},
      {"not well-formed", "<?xml version=\"1.0\"?><properties><anim></properties>", u"properties"},
      {"a mark before plain XML without a declaration is no plain file", "\xEF\xBB\xBF<properties/>", u"properties"},
      {"empty", "", u"properties"},
      {"scrambled bytes that are no XML", "\x01\x02\x03garbage", u"properties"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument document;
    EXPECT_FALSE(document.Load(Write("case.xml", c.bytes), c.root));
    EXPECT_FALSE(document.root.IsValid());
    // Selecting from an invalid root yields another node without content, so a chain of calls
    // needs no checks on the way and ends in the caller's default.
    EXPECT_EQ(document.root.SelectNode(u"anim").GetLong(-3), -3);
    EXPECT_EQ(document.root.GetChildCount(), 0);
  }
  // Nothing outside the file is read: an entity that names another file stays unresolved.
  XmlDocument outside(Write("outside.xml", "<?xml version=\"1.0\"?><!DOCTYPE properties [<!ENTITY x SYSTEM "
                                           "\"/etc/hostname\">]><properties>[&x;]</properties>"),
                      u"properties");
  EXPECT_EQ(outside.root.GetText(), u"[&x;]");

  XmlDocument missing(WinPath(scratch_.Path("missing.xml")), u"properties");
  EXPECT_FALSE(missing.root.IsValid());
  // A missing file answers -1, a value of its own that callers must not take for true in a plain
  // condition.
  EXPECT_EQ(FileHasXmlDeclaration(WinPath(scratch_.Path("missing.xml"))), -1);

  // The 99 is a marker: a failed read must not write to the length.
  std::uint64_t length = 99;
  EXPECT_FALSE(ReadScrambledFile(Write("empty.xml", ""), &length, nullptr, 0));
  EXPECT_EQ(length, 99u) << "left as the caller set it";
  const std::optional<std::vector<std::uint8_t>> whole = ReadWholeFile(Write("three.xml", "abc"), &length);
  ASSERT_TRUE(whole);
  EXPECT_EQ(length, 3u);
  // Two zero bytes follow the content but are not counted: length is 3 while the vector holds 5.
  // Use the length, not the vector's size, as the file's size.
  EXPECT_EQ(*whole, (std::vector<std::uint8_t>{'a', 'b', 'c', 0, 0}));
}

// The typed reads of an attribute's text, under the "C" locale and a comma-decimal one.
class XmlGetterTables : public ::testing::TestWithParam<bool> {
 protected:
  // The locale object is a member so that it lasts through the test body. If no such locale can be
  // entered, skipping in SetUp keeps the body from running and passing without having tested a
  // decimal comma.
  void SetUp() override {
    if (!GetParam()) return;
    comma_.emplace();
    if (!comma_->entered()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef)";
  }
  // The "v" attribute of an element holding text.
  static XmlNode Attribute(const std::string& text) {
    // The text goes into the markup unescaped, so a case must not contain a quote, an ampersand or
    // a less-than sign; the XML would not parse.
    const std::string xml = "<e v=\"" + text + "\"/>";
    // Parsed documents are kept for the rest of the run, so a returned node never outlives the
    // document it came from.
    static std::vector<std::shared_ptr<winplat::xml::Document>> keep;
    keep.push_back(winplat::xml::Document::LoadBuffer(xml.data(), xml.size()));
    return XmlNode(keep.back()->Root().SelectSingle(u"e").SelectSingle(u"@v"));
  }
  std::optional<CommaLocale> comma_;
};
INSTANTIATE_TEST_SUITE_P(Locales, XmlGetterTables, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "CommaDecimal" : "C"; });

TEST_P(XmlGetterTables, Numbers) {
  struct LongCase {
    const char* text;
    LONG value;
  };
  // A leading # means hexadecimal: #10 is 16, while 10 is ten. Reading stops at the first
  // character that does not fit, so #1g gives 1, and too many hex digits keep the low 32 bits, so
  // #123456789 becomes 0x23456789. Text that is present but holds no number gives 0, not the
  // default 5.
  for (const LongCase& c : {LongCase{"#10", 16}, LongCase{"10", 10}, LongCase{"-7", -7}, LongCase{"abc", 0},
                            LongCase{"", 0}, LongCase{"#FF0000", 16711680}, LongCase{"#FFFFFFFF", -1},
                            LongCase{"#", 0}, LongCase{"#1g", 1}, LongCase{"  42x", 42},
                            LongCase{"#123456789", 0x23456789}}) {
    EXPECT_EQ(Attribute(c.text).GetLong(5), c.value) << c.text;
  }
  struct DoubleCase {
    const char* text;
    double value;
  };
  // Only a dot separates decimals, so 1,5 stops at the comma and gives 1 in both locales. An
  // exponent without digits is ignored, as in 1e. The words inf and nan and the overflowing 1e999
  // give 0, so no infinite or undefined value reaches the caller.
  for (const DoubleCase& c : {DoubleCase{"1.5", 1.5}, DoubleCase{"1,5", 1.0}, DoubleCase{"", 0.0},
                              DoubleCase{" -2.5e2x", -250.0}, DoubleCase{"+.5", 0.5}, DoubleCase{"3.", 3.0},
                              DoubleCase{"1e", 1.0}, DoubleCase{"e5", 0.0}, DoubleCase{"inf", 0.0},
                              DoubleCase{"nan", 0.0}, DoubleCase{"1e999", 0.0}}) {
    EXPECT_EQ(Attribute(c.text).GetDouble(5.0), c.value) << c.text;
  }
  // The limit is 255 characters: that many ones still convert, and one more gives 0 instead of a
  // shortened number.
  EXPECT_EQ(TextToDouble(std::u16string(255, u'1')), 1.1111111111111111e254);
  EXPECT_EQ(TextToDouble(std::u16string(256, u'1')), 0.0) << "longer than the runtime's buffer";
  // The default counts only when the node itself is absent; an empty attribute above gave 0.
  const XmlNode absent;
  EXPECT_EQ(absent.GetLong(-9), -9);
  EXPECT_EQ(absent.GetInt(12), 12);
  EXPECT_EQ(absent.GetDouble(2.5), 2.5);
  EXPECT_EQ(absent.GetFloat(0.25f), 0.25);
}

TEST_P(XmlGetterTables, Texts) {
  EXPECT_EQ(Attribute("Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 x").GetTextA(), "Gr\xFC\xDF" "e ")
      << "narrow text ends before the first character beyond Latin-1";
  EXPECT_EQ(Attribute("plain").GetText(u"default"), u"plain");
  const XmlNode absent;
  EXPECT_EQ(absent.GetText(u"default"), u"default");
  EXPECT_EQ(absent.GetText(), u"");
  EXPECT_EQ(absent.GetTextA("narrow"), "narrow");
  // The length limit covers the default as well: 300 wide characters come back as 255 narrow ones.
  EXPECT_EQ(absent.GetTextA(std::u16string(300, u'w')), std::string(255, 'w'));
  EXPECT_EQ(absent.GetName(), u"");
}

TEST(XmlNodeTest, ListsAndNodeTypes) {
  const std::string xml = "<r><anim/><!--c--><x>t</x><anim/><?pi data?></r>";
  const auto document = winplat::xml::Document::LoadBuffer(xml.data(), xml.size());
  ASSERT_TRUE(document);
  XmlNode root(document->Root().SelectSingle(u"r"));
  EXPECT_EQ(root.GetChildCount(), 5);
  // SelectNodes replaces the node's child list with the matches, so counts and indexes refer to
  // the two anim elements until LoadChildren brings back the full list.
  root.SelectNodes(u"anim");
  EXPECT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(root.GetChild(1).GetName(), u"anim");
  EXPECT_FALSE(root.GetChild(2).IsValid());
  root.LoadChildren();
  // The loop below reads five children by position, so a wrong count ends the test here.
  ASSERT_EQ(root.GetChildCount(), 5);
  const std::vector<std::pair<std::u16string, bool>> expected = {
      {u"anim", false}, {u"#comment", true}, {u"x", false}, {u"anim", false}, {u"pi", false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(root.GetChild(i).GetName(), expected[i].first);
    EXPECT_EQ(root.GetChild(i).IsNullOrComment(), expected[i].second);
  }
  // Child 2 is the x element, and its own child is the text t. A text node counts as content,
  // unlike a comment, although both have names starting with #.
  EXPECT_FALSE(root.GetChild(2).GetChild(0).IsNullOrComment()) << "a text node";
  EXPECT_EQ(root.GetChild(2).GetChild(0).GetName(), u"#text");
  EXPECT_FALSE(root.GetChild(-1).IsValid());
  EXPECT_TRUE(XmlNode().IsNullOrComment());
  EXPECT_FALSE(root.SelectNode(u"missing").IsValid());
  EXPECT_FALSE(root.SelectNode(u"@missing").IsValid());
}

}  // namespace
