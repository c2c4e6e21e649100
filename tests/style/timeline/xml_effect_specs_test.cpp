// Effects described in XML and the general effect parameters they become: how elements,
// parameters, types, symbols, keyframes and sound effects are read; what the parameters
// write into the editing timeline; and the sample looks in data/styles turned into a
// timeline pinned by a baseline that the validator accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/des/des_fixture.h"
#include "platform/des/timeline_validate.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/sound_fx.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/xml_effect_specs.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

// Ends in a backslash because file names are appended as they are: "pic.png" must come out as
// C:\Styles\Look\pic.png, and VogPath must equal this text unchanged.
constexpr char16_t kStyleDir[] = u"C:\\Styles\\Look\\";

// The first element of a piece of XML; the document lives as long as the test program.
XmlNode Element(const std::string& xml) {
  static std::vector<std::shared_ptr<winplat::xml::Document>> keep;
  auto document = winplat::xml::Document::LoadBuffer(xml.data(), xml.size());
  // A failed load is recorded with EXPECT, since ASSERT cannot be used in a function that returns
  // a value. The caller then gets a null node.
  EXPECT_TRUE(document) << xml;
  if (!document) return XmlNode();
  keep.push_back(document);
  XmlNode root(document->Root());
  // Comments before the first element are passed over, so a test that needs a comment node must
  // wrap it in an element and fetch it with GetChild.
  for (int i = 0; i < root.GetChildCount(); ++i)
    if (!root.GetChild(i).IsNullOrComment()) return root.GetChild(i);
  return XmlNode();
}

TEST(XmlEffectSpecsTest, GuessValueTypes) {
  struct Case {
    const char* text;
    const char* type;
  };
  // Blanks around the text are ignored. Plain digits, or "#" before hexadecimal digits, give a
  // long; digits with one point, even at either end, give a double. A sign, an exponent, a comma
  // or an inner blank leaves the value a text, so "-3" needs an explicit type to become a number.
  for (const Case& c : {Case{"12", "long"}, Case{"#FF00FF", "long"}, Case{"  7  ", "long"}, Case{"1.5", "double"},
                        Case{"3.", "double"}, Case{".5", "double"}, Case{"-3", "text"}, Case{"+3", "text"},
                        Case{"1e5", "text"}, Case{"1 2", "text"}, Case{"#", "text"}, Case{"Red", "text"},
                        Case{"", "text"}, Case{"   ", "text"}, Case{"1.2.3", "text"}, Case{"#1.5", "text"},
                        Case{"1#", "text"}, Case{"#F#", "text"}, Case{"1,5", "text"}}) {
    EXPECT_STREQ(XMLEffectSpecs::GuessValueType(c.text), c.type) << '"' << c.text << '"';
  }
}

TEST(XmlEffectSpecsTest, ParametersByTypeAndLook) {
  const XMLEffectSpecs specs(kStyleDir);
  // An element such as Speed gives the parameter its own name, while p takes it from the name
  // attribute. The type, stated or guessed, then decides which of the four maps receives the
  // value.
  const std::shared_ptr<MPEffectParam> effect = specs.BuildEffect(Element(
      "<effect clsid='{46754C1C-1AEC-4EDC-A735-527FAEDB28F2}' start='0.25'>"
      "  <Speed value='2'/>"
      "  <p name='c1' value='Red'/><p name='c2' type='text' value='Red'/><p name='c3' type='long' value='Red'/>"
      "  <p name='gray' value='Gray'/><p name='grey' value='Grey'/>"
      "  <p name='f' type='float' value='0.5' map='x'/><p name='d' type='double' value='1,5' map='xy'/>"
      "  <p name='s' type='ascii' value='caf\xC3\xA9'/><p name='path' type='path' value='pic.png'/>"
      "  <p name='odd' type='number' value='#20' map='z'/><p name='word' value='hello'/>"
      "  <!--2.5-->"
      "</effect>"));
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->Class(), CLSID_NeonEffect);
  EXPECT_EQ(effect->IsTransition(), 0);
  EXPECT_EQ(effect->StartFraction(), 0.25);
  EXPECT_EQ(effect->StopFraction(), 1.0);
  // Red is 0xFF0000 = 16711680 and Gray is 0x808080 = 8421504. Without a type a known word becomes
  // its number, so c1 is a long although its text looks like a word; type='text' keeps c2 a word.
  // Gray and Grey are different symbols here. The unknown type 'number' still reads '#20' as 32.
  // Comparing the whole map also catches a parameter that lands here by mistake.
  EXPECT_EQ(effect->Longs(), (std::map<std::string, LONG>{{"Speed", 2},
                                                          {"c1", 16711680},
                                                          {"c3", 16711680},
                                                          {"gray", 8421504},
                                                          {"grey", 3},
                                                          {"odd", 32}}));
  EXPECT_EQ(effect->Floats(), (std::map<std::string, float>{{"f", 0.5f}}));
  // Reading a double stops at the comma, so "1,5" gives 1.0. The comment takes part as a parameter
  // too: its text 2.5 is guessed to be a double and stored under "#comment".
  EXPECT_EQ(effect->Doubles(), (std::map<std::string, double>{{"d", 1.0}, {"#comment", 2.5}}));
  // The ascii value is decoded from UTF-8, the path gets the style folder in front, and hello,
  // which matches no symbol, stays a text.
  EXPECT_EQ(effect->Texts(), (std::map<std::string, std::u16string>{{"c2", u"Red"},
                                                                    {"s", u"café"},
                                                                    {"path", u"C:\\Styles\\Look\\pic.png"},
                                                                    {"word", u"hello"}}));
  // Three parameters carry a map attribute, but 'z' names no known map, so odd is stored without
  // one.
  ASSERT_EQ(effect->ValueMaps().size(), 2u);
  EXPECT_EQ(effect->ValueMaps().at("f").kind, ValueMap::kWidth);
  EXPECT_EQ(effect->ValueMaps().at("d").kind, ValueMap::kSize);
  EXPECT_TRUE(effect->Tables().empty());

  // A start after the stop begins at the stop.
  const std::shared_ptr<MPEffectParam> turned = specs.BuildEffect(Element("<Neon start='0.8' stop='0.2'/>"));
  // The start of 0.8 is pulled back to the stop of 0.2, which leaves an empty range instead of a
  // reversed one.
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->StartFraction(), 0.2);
  EXPECT_EQ(turned->StopFraction(), 0.2);
}

TEST(XmlEffectSpecsTest, KeyframedParameters) {
  const XMLEffectSpecs specs(kStyleDir);
  // Children of a parameter are its keys, whatever they are called: an "at" key jumps to its
  // value, another name such as "k" interpolates to it. The parameter's own value becomes the
  // opening key at time 0.
  const std::shared_ptr<MPEffectParam> effect = specs.BuildEffect(Element(
      "<transition clsid='{DE75D012-7A65-11D2-8CEA-00A0C9441E20}'>"
      "  <p name='level' value='0.5'><k time='0.5' value='1'/><at time='1' value='0.25'/><!--x--></p>"
      "  <p name='label'><k time='0.5' value='ignored'/><at time='1' value='late'/></p>"
      "  <p name='shift' type='long' value='#10' timeunit='secs'><k time='2' value='#20'/></p>"
      "  <soundfx><item file='a.wav'/></soundfx>"
      "</transition>"));
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->IsTransition(), 1);
  // Each parameter with children gets one table, in document order, which the indexes below rely
  // on. ASSERT ends the test before a missing table is indexed.
  ASSERT_EQ(effect->Tables().size(), 4u);
  const ParamTable& level = effect->Tables()[0];
  EXPECT_EQ(level.types, "d");
  EXPECT_EQ(level.names, std::vector<std::string>{"level"});
  EXPECT_EQ(level.times_in_seconds, 0);
  ASSERT_EQ(level.rows.size(), 4u);
  // The keys are flattened to (time, interpolate, value) so that one comparison covers them all.
  // They stay in document order, not time order: the comment's key at time 0 comes last.
  std::vector<std::tuple<float, int, double>> rows;
  for (const ParamRow& row : level.rows) rows.emplace_back(row.time, row.interpolate, row.doubles.at(0));
  EXPECT_EQ(rows, (std::vector<std::tuple<float, int, double>>{{0, 0, 0.5}, {0.5f, 1, 1}, {1, 0, 0.25}, {0, 1, 0}}))
      << "a comment among the keys is a key at 0 with the value 0";
  const ParamTable& label = effect->Tables()[1];
  EXPECT_EQ(label.types, "S");
  // The label has no value, so its opening row holds an empty text. The "k" key would have to
  // interpolate, which a text cannot do, and is dropped; the "at" key remains as the second row.
  ASSERT_EQ(label.rows.size(), 2u) << "text keys only jump";
  EXPECT_EQ(label.rows[0].texts.at(0), u"");
  EXPECT_EQ(label.rows[1].texts.at(0), u"late");
  const ParamTable& shift = effect->Tables()[2];
  // timeunit='secs' makes the key times seconds instead of fractions of the effect, so the key at
  // 2 lies two seconds in. The values are hexadecimal: #10 is 16 and #20 is 32.
  EXPECT_EQ(shift.times_in_seconds, 1);
  ASSERT_EQ(shift.rows.size(), 2u);
  EXPECT_EQ(shift.rows[0].longs.at(0), 16);
  EXPECT_EQ(shift.rows[1].longs.at(0), 32);
  // Inside an effect a "soundfx" element is just another keyframed parameter.
  EXPECT_EQ(effect->Tables()[3].names, std::vector<std::string>{"soundfx"});
  // Without a value the table holds texts, as with label: the opening row stays and the item,
  // which is not an "at" key, adds none.
  EXPECT_EQ(effect->Tables()[3].rows.size(), 1u);
  EXPECT_FALSE(effect->GetSoundFX());
}

TEST(XmlEffectSpecsTest, StacksAndBuiltInEffects) {
  const XMLEffectSpecs specs(kStyleDir);
  // The first effect of a stack becomes the result itself and later ones become its children, so
  // Neon is returned with Cartoon below it. After that first effect, blank and unknown names are
  // skipped, and a soundfx element is attached to the result.
  const std::shared_ptr<MPEffectParam> stack = specs.BuildEffect(Element(
      "<stack start='0.5'><Neon/><soundfx timescale='2'><s file='a.wav'/></soundfx><blank/><Nothing/>"
      "<Cartoon stop='0.5'/></stack>"));
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->Class(), CLSID_NeonEffect);
  EXPECT_EQ(stack->StartFraction(), 0.0) << "a stack's own attributes are not read";
  ASSERT_EQ(stack->Children().size(), 1u);
  EXPECT_EQ(stack->Children()[0].Class(), CLSID_CartoonEffect);
  EXPECT_EQ(stack->Children()[0].StopFraction(), 0.5);
  ASSERT_TRUE(stack->GetSoundFX());
  EXPECT_EQ(stack->GetSoundFX()->Items().size(), 1u);

  // The first entry must give an effect, because it is the one that carries the rest. A comment or
  // a blank in that place ends the whole stack, even with Neon right behind it.
  for (const char* empty : {"<stack><!--x--><Neon/></stack>", "<stack><blank/><Neon/></stack>", "<stack/>",
                            "<blank/>", "<Unknown><Speed value='1'/></Unknown>"}) {
    EXPECT_FALSE(specs.BuildEffect(Element(empty))) << empty;
  }
  EXPECT_FALSE(specs.BuildEffect(XmlNode()));

  // Stacks nested deeper than any look needs end in no effect rather than deep recursion.
  std::string deep;
  // The XML parser has to take this depth as well: Element records a failure if the document does
  // not load, so a parser that gives up cannot pass for the expected empty result.
  for (int i = 0; i < 100000; ++i) deep += "<stack>";
  deep += "<Neon/>";
  for (int i = 0; i < 100000; ++i) deep += "</stack>";
  EXPECT_FALSE(specs.BuildEffect(Element(deep)));

  // Built-in effects are handed out as clones.
  std::shared_ptr<MPEffectParam> colour = specs.FindEffect(u"WaterColour");
  std::shared_ptr<MPEffectParam> color = specs.FindEffect(u"WaterColor");
  ASSERT_TRUE(colour && color);
  EXPECT_EQ(colour->Class(), color->Class());
  colour->SetLong("Speed", 3);
  EXPECT_TRUE(color->Longs().empty());
  EXPECT_TRUE(specs.FindEffect(u"WaterColour")->Longs().empty());
  const std::shared_ptr<MPEffectParam> vog = specs.FindEffect(u"VogTrans");
  ASSERT_TRUE(vog);
  EXPECT_EQ(vog->IsTransition(), 1);
  // This transition is handed the folder given to the constructor, which is why the built-in
  // effects depend on the style folder.
  EXPECT_EQ(vog->Texts().at("VogPath"), kStyleDir);
  EXPECT_EQ(specs.FindEffect(u"Grey")->Longs().at("EffectType"), 3);
  EXPECT_EQ(specs.FindEffect(u"Gray")->Longs().at("EffectType"), 3);
  EXPECT_EQ(specs.FindEffect(u"MoreContrast")->Longs().at("EffectType"), 19);
  EXPECT_EQ(specs.FindEffect(u"Acid0")->Class(), CLSID_TypedEffect);
  EXPECT_FALSE(specs.FindEffect(u"grey")) << "names compare with case";
}

TEST(XmlEffectSpecsTest, SoundEffects) {
  const XMLEffectSpecs specs(kStyleDir);
  struct Case {
    const char* what;
    const char* xml;
    // The span is the time in seconds that the owning effect covers on the timeline, onto which
    // item fractions are spread. The limit is the latest time at which a clip may end.
    float span_start, span_stop, limit;
    std::vector<std::array<float, 4>> clips;  // timeline start, stop; media start, stop
  };
  // Item times are divided by the timescale and spread over the span: start 2 and stop 5 of 10 on
  // the span 20 to 40 give 24 and 30. The media window then bounds the length: 1 to 3 holds two
  // seconds, so that clip ends at 26. A missing mstop counts as the timescale, while -1 lifts the
  // bound. In SMPTE times the digits after the point are frames, 30 to a second, so 1.15 is 1.5
  // seconds.
  const std::vector<Case> cases = {
      {"fractions of the timescale", "<soundfx timescale='10'><s file='a.wav' start='2' stop='5'/></soundfx>", 20,
       40, 100, {{24, 30, 0, 6}}},
      {"bounded by the media window", "<soundfx timescale='10'><s start='2' stop='5' mstart='1' mstop='3'/></soundfx>",
       20, 40, 100, {{24, 26, 1, 3}}},
      {"a stop below the start runs the media length",
       "<soundfx timescale='10'><s start='4' stop='1' mstart='0' mstop='2.5'/></soundfx>", 0, 10, 100,
       {{4, 6.5f, 0, 2.5f}}},
      {"an octave up reads twice the media", "<soundfx><s start='0' stop='0.2' mstop='-1' pitch='1'/></soundfx>", 0,
       10, 100, {{0, 2, 0, 4}}},
      {"an octave down reads half", "<soundfx><s start='0' stop='0.2' mstop='-1' pitch='-1'/></soundfx>", 0, 10, 100,
       {{0, 2, 0, 1}}},
      {"the bound uses the normal-speed length",
       "<soundfx><s start='0' stop='0.5' mstart='1' mstop='3' pitch='1'/></soundfx>", 0, 10, 100, {{0, 2, 1, 5}}},
      {"ends at the limit", "<soundfx><s start='0.5' mstop='-1'/></soundfx>", 0, 10, 7, {{5, 7, 0, 2}}},
      {"SMPTE times", "<soundfx timescale='10.00' unit='SMPTE'><s start='1.15' stop='2.00' mstop='-1'/></soundfx>",
       0, 10, 100, {{1.5f, 2, 0, 0.5f}}},
      {"a comment is an item of the whole span", "<soundfx timescale='10'><!--x--></soundfx>", 0, 10, 100,
       {{0, 10, 0, 10}}},
      {"a start beyond the limit gives no clip", "<soundfx><s start='0.9' mstop='-1'/></soundfx>", 0, 10, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<SoundFX> sound = specs.ParseSoundFX(Element(c.xml));
    ASSERT_TRUE(sound);
    std::vector<destl::SrcClip> clips;
    sound->AddToTrackClips(clips, c.span_start, c.span_stop, c.limit);
    // The sizes must agree before the loop indexes both lists. For a start beyond the limit this
    // is the whole check, as no clip is expected.
    ASSERT_EQ(clips.size(), c.clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
      EXPECT_NEAR(clips[i].timelineStart, c.clips[i][0], 1e-5);
      EXPECT_NEAR(clips[i].timelineStop, c.clips[i][1], 1e-5);
      EXPECT_NEAR(clips[i].mediaStart, c.clips[i][2], 1e-5);
      // Pitch counts octaves and changes how much media is read, not the timeline length: two
      // seconds at pitch 1 read four, at -1 one. With the window 1 to 3 the timeline length is
      // still bounded to 3 - 1 = 2 seconds, and the media then runs from 1 to 5, past mstop.
      EXPECT_NEAR(clips[i].mediaStop, c.clips[i][3], 1e-5);
      EXPECT_EQ(clips[i].kind, destl::kClipSound);
    }
  }
  // Fades of 0.3 and 0.3 of a 10-second span on a 4-second clip shrink to 2 and 2.
  const std::shared_ptr<SoundFX> faded = specs.ParseSoundFX(
      Element("<soundfx><s file='a.wav' start='0' stop='0.4' mstop='-1' fadein='0.3' fadeout='0.3' volumedb='-3'/></soundfx>"));
  std::vector<destl::SrcClip> clips;
  faded->AddToTrackClips(clips, 0, 10, 100);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].MediaName(), u"C:\\Styles\\Look\\a.wav");
  EXPECT_NEAR(clips[0].fadeInEnd, 2, 1e-5);
  EXPECT_NEAR(clips[0].fadeOutStart, 2, 1e-5);
  EXPECT_NEAR(clips[0].fadeOutEnd, 4, 1e-5);
  // The decibels are divided by 10, not by 20 as for amplitudes: -3 gives about 0.501, where the
  // other rule would give about 0.708.
  EXPECT_NEAR(clips[0].gain, std::pow(10.0, -0.3), 1e-6);

  // SMPTE times are read as floats before they count frames: "1.15" is the float nearest 1.15,
  // whose 15 frames come to a hair under half a second. Every time of an item reads so; the
  // timescale, read as a double, gives exactly 10 seconds.
  const std::shared_ptr<SoundFX> smpte = specs.ParseSoundFX(Element(
      "<soundfx unit='smpte'><s start='1.15' fadein='1.15' fadeout='1.15' stop='1.15' mstart='1.15' mstop='1.15'/>"
      "</soundfx>"));
  ASSERT_TRUE(smpte);
  // The next float below 1.5. The comparison is exact, so reading the times as doubles, which
  // would give 1.5, fails the test.
  const float just_under = std::nextafter(1.5f, 0.0f);
  const SoundFXItem& item = smpte->Items().at(0);
  for (const float value : {item.start, item.fadeIn, item.fadeOut, item.stop, item.mediaStart, item.mediaStop})
    EXPECT_EQ(value, just_under);
  const std::shared_ptr<SoundFX> tenths =
      specs.ParseSoundFX(Element("<soundfx timescale='10.00' unit='SMPTE'><s start='5'/></soundfx>"));
  EXPECT_EQ(tenths->Items().at(0).start, 0.5f) << "5 seconds of a timescale of 10";

  // Times beyond what a timeline can lay (kLongestFileSeconds) either way read as missing, and a
  // timescale outside a millisecond to that gives no sound: no time a timeline can hold comes
  // of them. Days are read.
  const std::shared_ptr<SoundFX> far = specs.ParseSoundFX(Element(
      "<soundfx timescale='10'><s start='-1e30' stop='2e13' fadein='1e30' fadeout='inf' mstart='nan' mstop='-2e11'/>"
      "<s start='86400' mstop='100000'/></soundfx>"));
  ASSERT_TRUE(far);
  // Each rejected time falls back to its own default: start, fades and media start to 0, stop to
  // 1, the end of the span, and media stop to the timescale of 10.
  const SoundFXItem& missing = far->Items().at(0);
  EXPECT_EQ(missing.start, 0.0f);
  EXPECT_EQ(missing.stop, 1.0f);
  EXPECT_EQ(missing.fadeIn, 0.0f);
  EXPECT_EQ(missing.fadeOut, 0.0f);
  EXPECT_EQ(missing.mediaStart, 0.0f);
  EXPECT_EQ(missing.mediaStop, 10.0f);
  // Only the start is divided by the timescale, 86400 / 10 = 8640; the media stop stays in seconds
  // as written.
  EXPECT_EQ(far->Items().at(1).start, 8640.0f);
  EXPECT_EQ(far->Items().at(1).mediaStop, 100000.0f);
  // An unknown unit refuses the whole element just as a bad timescale does. 0.0009 lies just under
  // the smallest timescale of 0.001.
  for (const char* none : {"<soundfx unit='frames'><s/></soundfx>", "<soundfx timescale='0'><s/></soundfx>",
                           "<soundfx timescale='-2'><s/></soundfx>", "<soundfx timescale='1e-300'><s/></soundfx>",
                           "<soundfx timescale='0.0009'><s/></soundfx>", "<soundfx timescale='2e11'><s/></soundfx>",
                           "<soundfx timescale='nan'><s/></soundfx>", "<soundfx timescale='inf'><s/></soundfx>"}) {
    EXPECT_FALSE(specs.ParseSoundFX(Element(none))) << none;
  }
  // Element passes over comments, so the comment is reached through a parent. Its text spells the
  // element's name, yet a comment gives no sound.
  EXPECT_FALSE(specs.ParseSoundFX(Element("<r><!--soundfx--></r>").GetChild(0)));
}

// What general effect parameters and the XML looks write into a timeline.
class EffectWriteTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    // Maps drive C to the root of the file system, so that Windows paths such as "C:" followed by
    // a native path can be opened. It is set after the base set-up and removed before the base
    // tear-down.
    setenv("ORV_DRIVES", "C=/", 1);
  }
  void TearDown() override {
    unsetenv("ORV_DRIVES");
    DesTest::TearDown();
  }

  // A 720 x 576 video group holding a composition of two tracks with a 20-second clip each.
  void BuildTracks() {
    ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
    destl::VideoGroup format;
    format.SetWidth(720);
    format.SetHeight(576);
    format.BuildMediaType();
    ASSERT_EQ(As<IAMTimelineGroup>(group)->SetMediaType(&format.mediaType), S_OK);
    ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
    composition_ = Node(TIMELINE_MAJOR_TYPE_COMPOSITE);
    ASSERT_EQ(As<IAMTimelineComp>(group)->VTrackInsBefore(composition_.Get(), -1), S_OK);
    // The position -1 appends, so the order of this list is the stacking order: below_ is added
    // first and lies under above_.
    for (ComPtr<IAMTimelineObj>* track : {&below_, &above_}) {
      *track = Node(TIMELINE_MAJOR_TYPE_TRACK);
      ASSERT_EQ(As<IAMTimelineComp>(composition_)->VTrackInsBefore(track->Get(), -1), S_OK);
      ComPtr<IAMTimelineObj> clip = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 0, 20 * 10'000'000LL);
      // The caller owns the BSTR and frees it once the name is set.
      BSTR name = winplat::BstrFromText(u"C:\\Clips\\clip.avi");
      As<IAMTimelineSrc>(clip)->SetMediaName(name);
      SysFreeString(name);
      ASSERT_EQ(As<IAMTimelineTrack>(*track)->SrcAdd(clip.Get()), S_OK);
    }
  }

  // The effect written by the timeline writer onto track from start to end (seconds).
  void Place(const destl::EffectParam& param, const ComPtr<IAMTimelineObj>& track, float start, float end,
             bool preview, std::int32_t aspect) {
    destl::VideoEffect effect;
    effect.SetStart(start);
    effect.SetEnd(end);
    effect.SetParam(param);
    EXPECT_EQ(effect.AddToTimeline(timeline_.Get(), track.Get(), BuildOptions{preview, aspect}), S_OK);
  }

  void ExpectSound(const std::string& baseline) {
    // Both steps look at timeline_, so a test that builds its own timeline has to store it there
    // first. Each problem is reported as its own failure, and the baseline is compared even when
    // there are some.
    for (const des::Problem& p : des::ValidateTimeline(timeline_.Get())) ADD_FAILURE() << p.where << ": " << p.what;
    ExpectBaseline(baseline, Xtl());
  }

  ComPtr<IAMTimelineObj> composition_;
  ComPtr<IAMTimelineObj> below_;
  ComPtr<IAMTimelineObj> above_;
};

TEST_F(EffectWriteTest, GeneralEffectParameters) {
  BuildTracks();
  // Fractions 0.25 to 0.75 of 10 to 14 seconds: 11 to 13, with "Duration" and "Progress"; the
  // module first, long parameters by name.
  MPEffectParam ranged(CLSID_NeonEffect, MPEffectParam::kEffect);
  ranged.SetRange(0.25, 0.75);
  ranged.SetLong("b", 2);
  ranged.SetLong("a", 1);
  ranged.SetText("Module", "glow");
  ranged.SetText("Effect", "soft");
  ranged.SetText("Caption", "Hello");
  Place(ranged, below_, 10, 14, false, -1);
  // Without "Duration" and "Progress"; a float through a height map on 576 lines; a double
  // through a linear map.
  MPEffectParam plain(CLSID_CartoonEffect, MPEffectParam::kPlainEffect);
  std::map<std::string, ValueMap> maps;
  // Half of 576 lines puts Top at 288, and the linear map from 0..1 onto 10..20 turns Level 0.5
  // into 15. Free has no map and keeps 0.125.
  maps["Top"].Init(ValueMap::kHeight, 0, 1, 0, 1);
  maps["Level"].Init(ValueMap::kLinear, 0, 1, 10, 20);
  plain.SetValueMaps(maps);
  plain.SetFloat("Top", 0.5f);
  plain.SetDouble("Level", 0.5);
  plain.SetFloat("Free", 0.125f);
  // A table of fractions: the property falls to 0.1 halfway and rises back; the column of
  // an unknown letter is skipped; a table without rows writes nothing.
  ParamTable table("Intensity", 'f', "Skip", 'q', "Count", 'l', "Word", 's', nullptr);
  // Values are given just for the columns the table keeps: 0.9 is Intensity, 1 is Count and "one"
  // is Word. Nothing is passed for Skip, or the values after it would shift by one column.
  table.AddKey(0.0f, 0.9, 1, "one");
  table.AddInterpolatedKey(0.5f, 0.1, 2, "two");
  table.AddInterpolatedKey(1.0f, 0.9, 3, "three");
  plain.AddKeyframes(table);
  plain.AddKeyframes(ParamTable("Empty", 'd', nullptr));
  Place(plain, below_, 0, 4, false, -1);
  // The picture effect in preview and final builds.
  MPEffectParam picture(CLSID_PictureEffect, MPEffectParam::kPlainEffect);
  picture.SetPictureFile(u"C:\\Pictures\\sky.png");
  // The three spans follow one another without overlap, so each build of the same object appears
  // as a separate effect in the baseline.
  Place(picture, below_, 4, 6, true, -1);
  Place(picture, below_, 6, 8, false, 1);
  picture.SetWideText("PictureFile", u"C:\\Pictures\\own.png");
  Place(picture, below_, 8, 10, false, 1);
  // A transition with two stacked effects: they go on the composition that holds its track,
  // over the span the transition had before its fractions narrowed it.
  MPEffectParam transition(CLSID_WaterColorEffect, MPEffectParam::kTransition);
  // On the span 14 to 18 this narrows the transition to 16 to 18, while its two children still
  // cover 14 to 18.
  transition.SetRange(0.5, 1.0);
  transition.AddChild(MPEffectParam(CLSID_NeonEffect, MPEffectParam::kPlainEffect));
  MPEffectParam second(CLSID_TypedEffect);
  second.SetLong("EffectType", 4);
  transition.AddChild(second);
  Place(transition, above_, 14, 18, false, -1);
  ExpectSound("style_mp_effects.xtl");
}

TEST_F(EffectWriteTest, CharcoalOnlyWhereItIsInstalled) {
  ASSERT_EQ(des::UpdateClassRegistry(CLSID_CharcoalEffect, FALSE), S_OK);
  // A new XMLEffectSpecs is made for each lookup, so the result follows the registry at that
  // moment. The second update leaves the class registered again for later tests.
  EXPECT_FALSE(XMLEffectSpecs(kStyleDir).FindEffect(u"Charcoal"));
  ASSERT_EQ(des::UpdateClassRegistry(CLSID_CharcoalEffect, TRUE), S_OK);
  const std::shared_ptr<MPEffectParam> charcoal = XMLEffectSpecs(kStyleDir).FindEffect(u"Charcoal");
  ASSERT_TRUE(charcoal);
  EXPECT_EQ(charcoal->Texts().at("FxType"), u"edge_detect");
}

// The sample looks: each look's background stack on the lower track, its foreground on the
// upper track, the text effect with the look's text parameters on the upper track, and the
// sound effects of all of them on tracks of their own, written by the timeline writer.
TEST_F(EffectWriteTest, SampleLooksBecomeTimelineEffects) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  // The check has to come before the path is built, as a std::string cannot be made from a null
  // pointer.
  ASSERT_NE(source, nullptr);
  const std::string dir = std::string(source) + "/data/styles/";
  const XMLEffectSpecs specs(u"C:\\Styles\\Samples\\");
  destl::TimeLine model;
  model.SetOutputFormat(PL_VIDEO_FORMAT{0, 25.0f, 24, 720, 576, 0, 1.0f, 0, 0}, PL_AUDIO_FORMAT{44100, 2, 16});
  destl::Composition video;
  destl::Track& lower = video.AddNewTrack(destl::kTrackVideo);
  destl::Track& upper = video.AddNewTrack(destl::kTrackVideo);
  destl::Composition sound;
  std::vector<destl::SrcClip> sound_clips;
  // ASSERT works here because the lambda returns nothing. A failure leaves the lambda alone and
  // not the test around it.
  const auto place = [](destl::Track& track, const std::shared_ptr<MPEffectParam>& param, float start, float end) {
    ASSERT_TRUE(param);
    destl::VideoEffect effect;
    effect.SetStart(start);
    effect.SetEnd(end);
    effect.SetParam(*param);
    track.AddEffect(effect);
  };
  // Where the current look begins; each look starts where the one before it ended.
  float at = 0.0f;
  std::int32_t order = 0;
  for (const char* look : {"Aurora_Title.xml", "Harbour_Credits.xml"}) {
    SCOPED_TRACE(look);
    const std::string path = dir + look;
    XmlDocument document(u"C:" + std::u16string(path.begin(), path.end()), u"textstyle");
    ASSERT_TRUE(document.root.IsValid());
    const float length = static_cast<float>(document.root.SelectNode(u"durations").SelectNode(u"@total").GetFloat(0));
    // The shot's media advances with the timeline, whereas the title below starts its media at 0
    // for each look.
    destl::SrcClip shot(u"C:\\Clips\\shot.avi", at, at + length, at, at + length);
    shot.SetOrderIndex(++order);
    lower.AddClip(shot);
    destl::SrcClip title(u"C:\\Clips\\title.avi", 0, length, at, at + length);
    title.SetOrderIndex(++order);
    upper.AddClip(title);
    const std::shared_ptr<MPEffectParam> background =
        specs.BuildStack(document.root.SelectNode(u"background"), nullptr);
    place(lower, background, at, at + length);
    const std::shared_ptr<MPEffectParam> front = specs.BuildStack(document.root.SelectNode(u"foreground"), nullptr);
    place(upper, front, at, at + length);
    // FindEffect returns a clone, so the parameters read into it for one look do not carry over to
    // the next.
    const std::shared_ptr<MPEffectParam> text = specs.FindEffect(u"Text");
    specs.ParseParams(document.root.SelectNode(u"text"), *text);
    place(upper, text, at, at + length);
    // The limit equals the end of the look, so no sound runs on into the following one.
    background->AddSoundEffects(sound_clips, at, at + length, at + length);
    front->AddSoundEffects(sound_clips, at, at + length, at + length);
    at += length;
  }
  // Pointers are taken only after the last clip has been added, because a growing vector moves its
  // elements.
  std::vector<const destl::SrcClip*> refs;
  for (const destl::SrcClip& clip : sound_clips) refs.push_back(&clip);
  sound.DistributeClips(refs, destl::kTrackSound);
  model.AddVideoComposition(video);
  model.AddAudioComposition(sound);
  model.Prepare();
  // The fixture's own timeline is released first, and the built one takes its place for
  // ExpectSound to examine.
  timeline_.Reset();
  ASSERT_EQ(model.Build(timeline_.Put(), false), S_OK);
  ExpectSound("style_xml_effects.xtl");
}

}  // namespace
