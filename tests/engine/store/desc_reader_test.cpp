// The description reader: what every construct stores, the errors with their full messages,
// packages, and the state a read leaves.
#include "engine/store/desc_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/store/editor_context.h"
#include "engine/store/package_table.h"
#include "store_fixture.h"

namespace {

std::string Nested(const std::string& keyword, int levels, const std::string& inner) {
  std::string text = "ORV_SETTINGS ";
  for (int i = 0; i < levels; ++i) text += keyword + " { ENG_LABEL=\"g\" ";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "} ";
  return text;
}

// Wraps settings in a single top-level ITEM, which the tests then find as the root's first child.
std::string Item(const std::string& settings) {
  return "ORV_SETTINGS ITEM { ENG_LABEL=\"e\" FXSETTINGS { " + settings + " } }";
}

// Compared byte for byte with the reader's message. The umlauts are Latin-1 bytes, and the literal
// is split after \xFC because the following b is a hex digit and would be taken into the escape.
const char kVersionMessage[] =
    "Effekt-Vorlagen wurden mit Orvalis Version 3 erstellt und\n"
    "k\xF6nnen mit der vorligenden Version 2 nicht geladen werden.\n"
    "Sie k\xF6nnen \xFC" "ber http://www.kelvane.example/orvalis eine neuere Version beziehen.";

struct BadInput {
  const char* what;
  std::string text;
  std::string message;  // after "File "t.dat" line <n>\n\n"
  int line;
};

TEST(DescReaderErrors, FirstErrorEndsTheReadWithItsFullMessage) {
  // One character more than the longest label accepted, which is 1023.
  const std::string long_label(1024, 'x');
  // The depth limit counts an ITEM as a level too, so 31 DIRs with an ITEM inside fail just as 32
  // DIRs do. Lexical errors quote the offending character, with a dot in place of an unprintable
  // one, while grammar errors say only "parse error".
  const BadInput cases[] = {
      {"string open at the end, begun on line 4 and continued by backslash-LF",
       "ORV_SETTINGS\nDIR\n{\nENG_LABEL=\"abc\\\ndef", "missing '\"' (end of string), possible beginning: 4", 5},
      {"comment open at the end", "VERSION = 2\n/* open\n\n", "missing '*/', possible beginning: 2", 4},
      {"nested comment", "\n/* a /* b */ */", "nested '/*' ", 2},
      {"comment end without start", "VERSION = 2 */", "error: '*/' without matching '/*'", 1},
      {"semicolon", "VERSION = 2;", "parse error", 1},
      {"CONFIG", "CONFIG", "parse error", 1},
      {"lower-case keyword", "version = 2", "unexpected char <v> or wrong keyword", 1},
      {"keyword run on into letters", "ORV_SETTINGS DIRX", "unexpected char <X> or wrong keyword", 1},
      {"plus sign", "VERSION = +5", "unexpected char <+> or wrong keyword", 1},
      {"digits run on into letters", Item("LEVEL=12abc"), "unexpected char <a> or wrong keyword", 1},
      {"character no token starts", "\x01", "unexpected char <.> or wrong keyword", 1},
      {"Latin-1 letter", "\xE4", "unexpected char <\xE4> or wrong keyword", 1},
      {"line end inside a string", "ORV_SETTINGS DIR { ENG_LABEL=\"ab\ncd\" }",
       "wrong string, missing '\"' before eol", 1},
      {"backslash CR LF keeps the CR and then meets the line end",
       "ORV_SETTINGS DIR { ENG_LABEL=\"ab\\\r\ncd\" }", "wrong string, missing '\"' before eol", 1},
      {"1024 characters", "ORV_SETTINGS DIR { ENG_LABEL=\"" + long_label + "\" }", "string too long", 1},
      {"32 DIRs below the root", Nested("DIR", 32, ""), "too many 'DIR's, max=31", 1},
      {"ITEM inside the 31st DIR", Nested("DIR", 31, "ITEM { ENG_LABEL=\"e\" }"), "too many 'DIR's, max=31", 1},
      {"version above 2", "VERSION = 3", kVersionMessage, 1},
      {"number beyond 32 bits", "VERSION = 2147483648", "number too large", 1},
      {"negative number beyond 32 bits", "VERSION = -2147483649", "number too large", 1},
      {"node without a label line", "ORV_SETTINGS ITEM { FXSETTINGS { MODE_FADE } }", "parse error", 1},
      {"window entries out of order", Item("FADE_TIME { END_TIME=5 START_TIME=1 }"), "parse error", 1},
      {"package string without nodes", "ORV_SETTINGS \"Wipes.1\"", "parse error", 1},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogueScope catalogue;
    MessageCapture capture;
    TreeHolder t;
    EXPECT_EQ(ReadText(c.text, t.tree), 0);
    // Exactly one message, so the reader stops at the first error and does not go on to report
    // others that follow from it.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last(), "File \"t.dat\" line " + std::to_string(c.line) + "\n\n" + c.message);
  }
}

TEST(DescReaderErrors, LimitsAreInclusive) {
  CatalogueScope catalogue;
  // The accepted neighbours of the limits tested above: each input here is the largest or smallest
  // that still passes, or a version number at the edge of what is allowed.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"1023 characters", "ORV_SETTINGS DIR { ENG_LABEL=\"" + std::string(1023, 'y') + "\" }"},
      {"31 DIRs", Nested("DIR", 31, "")},
      {"ITEM inside the 30th DIR", Nested("DIR", 30, "ITEM { ENG_LABEL=\"e\" }")},
      {"VERSION -1", "VERSION = -1"},
      {"VERSION 2", "VERSION = 2"},
      {"32-bit ends", Item("SOURCE_A { GEOMETRY { START { ROTATION=2147483647 MOVE_X=-2147483648 } } }")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MessageCapture capture;
    TreeHolder t;
    EXPECT_EQ(ReadText(c.text, t.tree), 1);
    // gtest evaluates the streamed text only when the check fails, so last() is not called on an
    // empty list.
    EXPECT_TRUE(capture.messages().empty()) << capture.last();
  }
  TreeHolder t;
  ASSERT_EQ(ReadText(Nested("DIR", 31, ""), t.tree), 1);
  FxNode* deepest = t.root();
  int levels = 0;
  // Follows first children down from the root, which is not counted itself, to prove that the 31
  // levels were really stored and not merely accepted.
  while (FxNode* child = FxNodeFirstChild(deepest)) {
    deepest = child;
    ++levels;
  }
  EXPECT_EQ(levels, 31);
}

TEST(DescReaderErrors, WhatWasReadBeforeTheErrorStays) {
  MessageCapture capture;
  TreeHolder t;
  // The semicolon breaks the read deep inside the ITEM, after both nodes have been opened and
  // labelled. Nodes join the tree as they are opened, so a caller that gets 0 still holds a partly
  // filled tree.
  EXPECT_EQ(ReadText("ORV_SETTINGS DIR { ENG_LABEL=\"kept\" ITEM { GER_LABEL=\"half\" FXSETTINGS { MODE_AM ; } } }",
                     t.tree),
            0);
  FxNode* group = ChildAt(t.root(), {0});
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->texts[FX_LANG_ENG].label, "kept");
  FxNode* item = ChildAt(t.root(), {0, 0});
  ASSERT_NE(item, nullptr);
  // An ITEM stays a group until its closing brace.
  EXPECT_EQ(item->kind, FX_NODE_GROUP);
  EXPECT_STREQ(item->texts[FX_LANG_GER].label, "half");
  EXPECT_EQ(FxNodeNextSibling(group), nullptr);  // no "Default" after an error
}

TEST(DescReaderErrors, NextReadStartsCleanAfterAnErrorOrAnOpenLineComment) {
  MessageCapture capture;
  // The three inputs stop inside a line comment, a string and a block comment. Scanner state
  // carried over would swallow the start of the next text or shift its line count.
  for (const char* first : {"VERSION = 2 // open at the end", "ORV_SETTINGS DIR { ENG_LABEL=\"x", "/* open"}) {
    SCOPED_TRACE(first);
    TreeHolder a;
    // The result is ignored because only the state left behind matters here.
    ReadText(first, a.tree);
    capture.clear();
    TreeHolder b;
    EXPECT_EQ(ReadText("\n\nVERSION = 2 ;", b.tree), 0);
    EXPECT_EQ(capture.last(), "File \"t.dat\" line 3\n\nparse error");
  }
}

TEST(DescReaderErrors, MessagesHoldLongNamesWhole) {
  MessageCapture capture;
  TreeHolder t;
  // The name has 3 + 1020 = 1023 characters and the label is as long, which would expose a fixed
  // message or token buffer that is too short.
  const std::string name = "D:\\" + std::string(1020, 'n');
  const std::string label(1023, 'l');
  std::string text = "ORV_SETTINGS DIR { ENG_LABEL=\"" + label + "\" } VERSION = 9";
  // The stream reads directly from the string's buffer, so text has to stay alive and unchanged
  // until it is closed. Closing it is left to the caller, not to DescReadStream.
  std::FILE* stream = fmemopen(text.data(), text.size(), "rb");
  EXPECT_EQ(DescReadStream(nullptr, name.c_str(), stream, t.tree), 0);
  std::fclose(stream);
  // The 6 is the length of the word File with its space and opening quote; the 2 covers the
  // closing quote and the space after it.
  EXPECT_EQ(capture.last().substr(0, 6 + name.size() + 2), "File \"" + name + "\" ");
  // The message names the version found in the file, here 9, while kVersionMessage above shows the
  // text for 3.
  EXPECT_NE(capture.last().find("Version 9"), std::string::npos);
}

TEST(DescReaderErrors, FileThatCannotBeOpenedFailsWithoutMessage) {
  MessageCapture capture;
  TreeHolder t;
  // Unlike a syntax error, a failed open leaves the root null and says nothing, so a caller that
  // wants to tell the user must do so itself.
  EXPECT_EQ(DescReadFile(nullptr, "/no/such/folder/settings.dat", t.tree), 0);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(t.root(), nullptr);
}

TEST(DescReader, EmptyFileOrOnlyCommentsGivesTheDefaultEffect) {
  // None of these texts yields a node: an empty one, comments alone, an empty package list and a
  // settings keyword with nothing after it.
  for (const char* text : {"", "/* nothing */\n// here\n", "VERSION = 2 PACKAGES { }", "ORV_SETTINGS"}) {
    SCOPED_TRACE(text);
    TreeHolder t;
    ASSERT_EQ(ReadText(text, t.tree), 1);
    ASSERT_NE(t.root(), nullptr);
    EXPECT_STREQ(t.root()->texts[FX_LANG_ENG].label, "Root");
    EXPECT_STREQ(t.root()->texts[FX_LANG_ENG].comment, "");
    FxNode* only = FxNodeFirstChild(t.root());
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(FxNodeNextSibling(only), nullptr);
    EXPECT_EQ(only->kind, FX_NODE_EFFECT);
    EXPECT_STREQ(only->texts[FX_LANG_ENG].label, "Default");
    // The comment is an empty string and not null, unlike the unused language slot checked in
    // LabelsFlagsAndNesting.
    EXPECT_STREQ(only->texts[FX_LANG_ENG].comment, "");
    FxSettings defaults;
    FxSettingsInit(&defaults);
    // These are plain initial settings. An ITEM read from text differs from them by its reversed
    // alpha window, as ItemWithOnlyALabelHasDefaultsButTheReversedAlphaWindow shows.
    EXPECT_TRUE(FxSettingsEqual(only->settings, &defaults));
  }
}

TEST(DescReader, StringEscapes) {
  // Only n, t and e gain a special meaning after a backslash; other characters stand for
  // themselves, so \a\b\f gives abf and not control codes. Backslash and LF together vanish, which
  // joins lines, and a bare CR is dropped.
  const struct {
    const char* source;  // between the quotes
    const char* value;
  } cases[] = {
      {"a\\nb", "a\nb"},         {"a\\tb", "a\tb"},     {"a\\eb", "a\x1b" "b"}, {"\\\"q\\\"", "\"q\""},
      {"a\\\\b", "a\\b"},         {"\\a\\b\\f", "abf"},  {"con\\\ntinued", "continued"},
      {"cr\rdropped", "crdropped"}, {"\\\xA0nbsp", "\xA0nbsp"}, {"tab\tkept", "tab\tkept"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    TreeHolder t;
    ASSERT_EQ(ReadText(std::string("ORV_SETTINGS DIR { ENG_LABEL=\"") + c.source + "\" }", t.tree), 1);
    EXPECT_STREQ(ChildAt(t.root(), {0})->texts[FX_LANG_ENG].label, c.value);
  }
}

TEST(DescReader, LabelsFlagsAndNesting) {
  TreeHolder t;
  ASSERT_EQ(ReadText("VERSION = 2\n"
                     "ORV_SETTINGS\n"
                     "DIR : ANCHOR { ENG_LABEL=\"Wipes\" GER_LABEL=\"Wischer\" ITA_LABEL=\"i\" FRA_LABEL=\"f\"\n"
                     "  ENG_COMMENT=\"c0\" GER_COMMENT=\"c1\" ITA_COMMENT=\"c2\" FRA_COMMENT=\"c3\"\n"
                     "  ITEM : DELTA ANCHOR { ENG_LABEL=\"first\" ENG_LABEL=\"last wins\" }\n"
                     "  DIR { GER_LABEL=\"inner\" ITEM { GER_LABEL=\"e\" } }\n"
                     "}\n"
                     "ITEM : DELTA { ENG_LABEL=\"top\" }\n",
                     t.tree),
            1);
  FxNode* wipes = ChildAt(t.root(), {0});
  EXPECT_EQ(wipes->kind, FX_NODE_GROUP);
  EXPECT_EQ(wipes->flags, FX_NODE_ANCHOR);
  // Listed in slot order, so index 0 is English and 1 is German; the comments c0 to c3 check the
  // same order.
  const char* labels[4] = {"Wipes", "Wischer", "i", "f"};
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_STREQ(wipes->texts[slot].label, labels[slot]);
    EXPECT_EQ(wipes->texts[slot].comment, "c" + std::to_string(slot));
  }
  // No keyword in the text fills this slot, so its label stays null.
  EXPECT_EQ(wipes->texts[FX_LANG_NONE].label, nullptr);
  FxNode* first = ChildAt(t.root(), {0, 0});
  EXPECT_EQ(first->kind, FX_NODE_EFFECT);
  EXPECT_EQ(first->flags, FX_NODE_ANCHOR | FX_NODE_DELTA);
  // A repeated label line replaces the earlier one without an error.
  EXPECT_STREQ(first->texts[FX_LANG_ENG].label, "last wins");
  EXPECT_STREQ(ChildAt(t.root(), {0, 1, 0})->texts[FX_LANG_GER].label, "e");
  // Flags are not inherited: this DIR has none although the DIR around it is an ANCHOR.
  EXPECT_EQ(ChildAt(t.root(), {0, 1})->flags, 0);
  EXPECT_EQ(ChildAt(t.root(), {1})->flags, FX_NODE_DELTA);
  EXPECT_EQ(ChildAt(t.root(), {1})->parent, t.root());
}

TEST(DescReader, EveryConstructFillsItsField) {
  // Layers store catalogue ids instead of names, so the catalogue has to stay in place until the
  // checks below have resolved them.
  CatalogueScope catalogue;
  TreeHolder t;
  ASSERT_EQ(ReadText(Item("SOURCE_A { IMAGE { FILE=\"a.tif\" PLAY_PONGPING LOOPS=3 } EXTRAS { INVERSE "
                          "BACKGROUND_FILL_WHITE } } "
                          "SOURCE_B { GEOMETRY { START { ROTATION=-7 SCALE_X=1 SCALE_Y=2 MOVE_X=3 MOVE_Y=4 "
                          "VERTEX_DA {5,6} VERTEX_DB {7,8} VERTEX_DC {9,10} VERTEX_DD {11,12} BORDER {13,14} "
                          "TILES {259,3} FLIP = \"vh\" TILESFLIP = \"xV\" "
                          "DYNAMIC_MOVEV { TYPE=4 START=10 END=200 OSCILLATION=3 STEAMING=-1 } } "
                          "END { DYNAMIC_ROTATION { TYPE=2 } } } } "
                          "L0_MOREFRAMES = 65537 "
                          "FADE_TIME { START_TIME=100 END_TIME=65536 } "
                          "DIFFUSOR { SOFT=1 RANDOM=2 ROTATION=-3 BORLEFT=4 BORRIGHT=5 BORTOP=6 BORBOTTOM=7 "
                          "PREFRAMES=8 } "
                          "MODE_AMTEXTURE ALPHA_TIME { START_TIME=1 END_TIME=2 } "
                          "ALPHA_MSK { IMAGE { DIR=\"masks\" } EXTRAS { INVERSE NO_INVERSE BACKGROUND_FILL_BLACK } } "
                          "TEXTURE { IMAGE { VIDEO_B PLAY_BACKWARD } } "
                          "COLOR { 257, 2, -1 } LEVEL=70000 SOFT=-5 "
                          "OVERLAY_GFX { IMAGE { VIDEO_A } MODE_COLORRANGE } "
                          "OVERLAY_MSK { IMAGE { NONE } LEVEL=100 } "
                          "OVERLAY_FADE { START_TIME=3 END_TIME=4 } OVERLAY_FADEMAX = 12"),
                     t.tree),
            1);
  // This and the references below point into the node's settings and are valid only while the tree
  // lives.
  const FxSettings& s = *ChildAt(t.root(), {0})->settings;
  const FxSources& src = *FxSettingsSources(&s);
  const FxLayer& a = src.source_a;
  EXPECT_EQ(a.kind, LAYER_FILE);
  EXPECT_EQ(a.play_mode, PLAY_PONGPING);
  EXPECT_EQ(a.loops, 3);
  EXPECT_STREQ(CatalogueEntryName(CatalogueEntryFromId(a.entry), 0), "a.tif");
  EXPECT_EQ(a.extras, EXTRAS_INVERSE | EXTRAS_BACKGROUND_FILL_WHITE);

  const FxKeyframe& k = src.source_b.start;
  // SOURCE_B has a GEOMETRY but no IMAGE, so its kind is the default.
  EXPECT_EQ(src.source_b.kind, LAYER_VIDEO_B);
  EXPECT_EQ(k.rotation, -7);
  EXPECT_EQ(k.scale_x, 1);
  EXPECT_EQ(k.scale_y, 2);
  EXPECT_EQ(k.move_x, 3);
  EXPECT_EQ(k.move_y, 4);
  // The corners follow one pattern: index 0 is (5, 6) and index 3 is (11, 12).
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k.vertex[i], (FxPoint{5 + 2 * i, 6 + 2 * i}));
  EXPECT_EQ(k.border_x, 13);
  EXPECT_EQ(k.border_y, 14);
  EXPECT_EQ(k.tiles_x, 3);  // the low 8 bits of 259
  EXPECT_EQ(k.tiles_y, 3);
  // The letters may come in any order and in either case, and an unknown one such as x is skipped,
  // so "xV" sets just the vertical tile flip.
  EXPECT_EQ(k.flip, FLIP_H | FLIP_V | TILESFLIP_V);
  // STEAMING=-1 is kept in 8 bits and reads back as 255.
  EXPECT_EQ(k.dynamic[DYNAMIC_MOVEV], (FxDynamic{4, 10, 200, 3, 255}));
  // Only TYPE was given; the other four values are the defaults.
  EXPECT_EQ(src.source_b.end.dynamic[DYNAMIC_ROTATION], (FxDynamic{2, 0, 255, 1, 128}));
  // 65537 keeps its low 16 bits, which leaves 1. In the same way END_TIME=65536 below becomes 0.
  EXPECT_EQ(src.l0_moreframes, 1);

  const FxDiffusor& df = *FxSettingsDiffusor(&s);
  // FADE_TIME stands outside the DIFFUSOR block in the text but is stored with it.
  EXPECT_EQ(df.fade_time.start_time, 100);
  EXPECT_EQ(df.fade_time.end_time, 0);
  EXPECT_EQ(df.soft, 1);
  EXPECT_EQ(df.random, 2);
  EXPECT_EQ(df.rotation, -3);
  EXPECT_EQ(df.borleft, 4);
  EXPECT_EQ(df.borright, 5);
  EXPECT_EQ(df.bortop, 6);
  EXPECT_EQ(df.borbottom, 7);
  EXPECT_EQ(df.preframes, 8);

  const FxMixer& m = *FxSettingsMixer(&s);
  EXPECT_EQ(m.mode, MODE_AMTEXTURE);
  EXPECT_EQ(m.alpha_time.start_time, 1);
  EXPECT_EQ(m.alpha_time.end_time, 2);
  // The text does not ask for this flag; the reader sets it on the alpha window even when both
  // times are given.
  EXPECT_EQ(m.alpha_time.flags, WINDOW_REVERSE);
  EXPECT_EQ(m.alpha_msk.kind, LAYER_DIR);
  EXPECT_EQ(m.alpha_msk.loops, 1);
  EXPECT_EQ(CatalogueEntryKind(CatalogueEntryFromId(m.alpha_msk.entry)), CATALOGUE_DIRECTORY);
  // NO_INVERSE takes back the INVERSE before it, so entries in an EXTRAS block act in the order
  // they are written.
  EXPECT_EQ(m.alpha_msk.extras, EXTRAS_BACKGROUND_FILL_BLACK);
  EXPECT_EQ(m.texture.kind, LAYER_VIDEO_B);
  EXPECT_EQ(m.texture.play_mode, PLAY_BACKWARD);
  // Each part keeps its low 8 bits: 257 becomes 1, 2 stays and -1 becomes 255. They fill the upper
  // three bytes from low to high, and the lowest byte is 0.
  EXPECT_EQ(m.color, 0xFF020100u);
  // This LEVEL stands directly in the settings. The one inside OVERLAY_MSK goes to the overlay
  // instead and must not overwrite it.
  EXPECT_EQ(m.level, 70000 & 0xFFFF);
  EXPECT_EQ(m.soft, -5);

  const FxOverlay& o = *FxSettingsOverlay(&s);
  EXPECT_EQ(o.overlay_gfx.kind, LAYER_VIDEO_A);
  EXPECT_EQ(o.overlay_msk.kind, LAYER_NONE);
  // One bit comes from MODE_COLORRANGE, the other is set by the mere presence of LEVEL in the mask
  // block.
  EXPECT_EQ(o.options, OVERLAY_OPTION_COLORRANGE | OVERLAY_OPTION_LEVEL);
  EXPECT_EQ(o.level, 100);
  EXPECT_EQ(o.overlay_fade.start_time, 3);
  EXPECT_EQ(o.overlay_fade.end_time, 4);
  EXPECT_EQ(o.overlay_fademax, 12);
}

TEST(DescReader, ItemWithOnlyALabelHasDefaultsButTheReversedAlphaWindow) {
  TreeHolder t;
  ASSERT_EQ(ReadText("ORV_SETTINGS ITEM { ENG_LABEL=\"e\" }", t.tree), 1);
  FxSettings expected;
  FxSettingsInit(&expected);
  // Without this step the comparison would fail, since FxSettingsInit leaves the window
  // unreversed.
  FxSettingsReverseMixerWindow(&expected);
  EXPECT_TRUE(FxSettingsEqual(ChildAt(t.root(), {0})->settings, &expected));
}

TEST(DescReader, ExplicitListsGetUniqueNamesAndTheirMembers) {
  CatalogueScope catalogue;
  TreeHolder t;
  // The same text is used for both sources, so only the reader can tell the two lists apart. The
  // repeated p1.tif must count as a frame of its own.
  const std::string list = "IMAGE { DIR \"seq\" { \"p1.tif\" \"p2.tif\" \"p1.tif\" } }";
  ASSERT_EQ(ReadText(Item("SOURCE_A { " + list + " } SOURCE_B { " + list + " }"), t.tree), 1);
  const FxSources& src = *FxSettingsSources(ChildAt(t.root(), {0})->settings);
  CatalogueEntry* first = CatalogueEntryFromId(src.source_a.entry);
  CatalogueEntry* second = CatalogueEntryFromId(src.source_b.entry);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, first);
  const std::string a = CatalogueEntryName(first, 0);
  const std::string b = CatalogueEntryName(second, 0);
  ASSERT_EQ(a.rfind("seq@", 0), 0u) << a;
  ASSERT_EQ(b.rfind("seq@", 0), 0u) << b;
  // The name continues with a hex number after the four characters "seq@", and lists read one
  // after the other get consecutive numbers.
  EXPECT_EQ(std::stoul(b.substr(4), nullptr, 16), std::stoul(a.substr(4), nullptr, 16) + 1);
  EXPECT_GT(std::stoul(a.substr(4), nullptr, 16), 1000u);
  EXPECT_EQ(CatalogueFrameCount(first), 3u);
  // Members count from 1: the second is p2.tif, whereas counting from 0 would give the repeated
  // p1.tif here.
  EXPECT_STREQ(CatalogueEntryNameNoList(first, 2), "p2.tif");
  EXPECT_EQ(src.source_a.kind, LAYER_DIR);
}

// A section is skipped when the table holds the same package, ignoring case, at an equal or higher
// version. A held name without a version loses to a numbered one, and a section without a version
// is taken even over Wipes.3.
TEST(DescReaderPackages, SectionsOfCurrentPackagesAreSkipped) {
  const struct {
    const char* held;     // in the context's table before the read, or null
    const char* section;  // the section's package string
    bool taken;
    const char* after;    // the table's entry afterwards
    bool updated;
  } cases[] = {
      {"Wipes.3", "Wipes.3", false, "Wipes.3", false}, {"Wipes.4", "wipes.3", false, "Wipes.4", false},
      {"Wipes.2", "Wipes.3", true, "Wipes.3", true},   {nullptr, "Wipes.3", true, "Wipes.3", true},
      {"Wipes", "Wipes.3", true, "Wipes.3", true},     {"Wipes.3", "Wipes", true, "Wipes", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.held ? c.held : "(none)") + " / " + c.section);
    EditorContext* context = EditorContextCreate();
    // The quiet add does not mark the entry as updated, so a set flag after the read comes from
    // the section.
    if (c.held) PackageAddQuiet(context, c.held);
    ASSERT_EQ(ReadText(std::string("ORV_SETTINGS \"") + c.section +
                           "\" DIR { ENG_LABEL=\"pkg\" DIR { ENG_LABEL=\"inner\" ITEM { ENG_LABEL=\"e\" } } }",
                       context->store, context),
              1);
    FxNode* first = FxNodeFirstChild(context->store->root);
    // A skipped section adds no nodes, so the tree is empty at the end and gets the default
    // effect. The nested groups make sure that skipping passes over inner braces.
    EXPECT_STREQ(first->texts[FX_LANG_ENG].label, c.taken ? "pkg" : "Default");
    EXPECT_STREQ(PackageGet(context, 0), c.after);
    EXPECT_EQ(PackageIsUpdated(context, 0), c.updated ? 1 : 0);
    EditorContextFree(context);
  }
}

TEST(DescReaderPackages, WithoutContextEverySectionIsTakenAndMerged) {
  TreeHolder t;
  // The list names the very version of the later section, but without a context there is no table
  // to remember it, so nothing is skipped.
  ASSERT_EQ(ReadText("PACKAGES { \"Wipes.3\" }\n"
                     "ORV_SETTINGS DIR { ENG_LABEL=\"Wipes\" ITEM { ENG_LABEL=\"a\" } }\n"
                     "ORV_SETTINGS \"Wipes.3\" DIR { ENG_LABEL=\"WIPES\" GER_LABEL=\"Wischer\" "
                     "ITEM { ENG_LABEL=\"b\" } }\n",
                     t.tree),
            1);
  // Two sections: the equally named groups merged into the first.
  FxNode* wipes = ChildAt(t.root(), {0});
  EXPECT_EQ(FxNodeNextSibling(wipes), nullptr);
  // The groups match although their case differs, and the later spelling replaces the earlier one,
  // while both effects are kept.
  EXPECT_STREQ(wipes->texts[FX_LANG_ENG].label, "WIPES");
  EXPECT_STREQ(wipes->texts[FX_LANG_GER].label, "Wischer");
  EXPECT_EQ(FxNodeCountEffects(wipes), 2);
}

TEST(DescReaderPackages, PackagesBlockFillsTheTableQuietly) {
  EditorContext* context = EditorContextCreate();
  // The last entry names a package already listed, in other case and with a lower version, so it
  // neither adds a row nor replaces Wipes.3.
  ASSERT_EQ(ReadText("PACKAGES { \"Wipes.3\" \"Fades.1\" \"wipes.2\" }", context->store, context), 1);
  EXPECT_STREQ(PackageGet(context, 0), "Wipes.3");
  EXPECT_STREQ(PackageGet(context, 1), "Fades.1");
  EXPECT_EQ(PackageGet(context, 2), nullptr);
  EXPECT_EQ(PackageAnyUpdated(context), 0);
  EditorContextFree(context);
}

TEST(DescReaderPackages, NestingLimitHoldsInSkippedSections) {
  EditorContext* context = EditorContextCreate();
  PackageAddQuiet(context, "Deep.1");
  MessageCapture capture;
  std::string text = Nested("DIR", 32, "");
  // Puts the package string after the leading keyword. The table already holds Deep.1, so this
  // section is one that gets skipped.
  text.replace(0, std::strlen("ORV_SETTINGS"), "ORV_SETTINGS \"Deep.1\"");
  EXPECT_EQ(ReadText(text, context->store, context), 0);
  EXPECT_EQ(capture.last(), "File \"t.dat\" line 1\n\ntoo many 'DIR's, max=31");
  capture.clear();
  TreeHolder t;
  text = Nested("DIR", 31, "");
  text.replace(0, std::strlen("ORV_SETTINGS"), "ORV_SETTINGS \"Deep.1\"");
  // The deepest allowed section is skipped without complaint and reading goes on behind it. The
  // context is the one from the failed read, which therefore has to remain usable.
  EXPECT_EQ(ReadText(text + " ORV_SETTINGS DIR { ENG_LABEL=\"after\" }", context->store, context), 1);
  EXPECT_TRUE(capture.messages().empty());
  EditorContextFree(context);
}

}  // namespace
