// The XTL writer: exact times, a timeline of every node kind pinned by its baseline and read
// by xmllint, the same bytes under a comma-decimal locale, and texts XML cannot hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "des_fixture.h"
#include "platform/com/bstr.h"
#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_format.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

constexpr REFERENCE_TIME kSecond = 10'000'000;

// Each row is checked in both directions: the count of 100 ns units must format to the text, and
// the text must parse back to the same count.
TEST(XtlFormatTest, TimesAreExactSecondsWithSevenDecimals) {
  struct Row {
    std::int64_t time;
    const char* text;
  };
  // The sign has to survive when the whole seconds are zero (-1 gives "-0.0000001"). The last row
  // is the smallest 64-bit value, which has no positive counterpart, so negating it before
  // formatting would overflow.
  const Row rows[] = {
      {0, "0.0000000"},
      {1, "0.0000001"},
      {15'000'000, "1.5000000"},
      {-12'500'000, "-1.2500000"},
      {-1, "-0.0000001"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685.4775807"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685.4775808"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(des::XtlTime(row.time), row.text);
    // Starts at 7, a value no row holds, so a parser that returns true without storing a result
    // fails even on the row for 0.
    std::int64_t back = 7;
    EXPECT_TRUE(des::ParseXtlTime(row.text, &back)) << row.text;
    EXPECT_EQ(back, row.time) << row.text;
  }
  std::int64_t t = 0;
  // Fewer than seven decimals are read as if zeros followed: "2" is 20,000,000 units and "2.25" is
  // 22,500,000.
  EXPECT_TRUE(des::ParseXtlTime("2", &t));
  EXPECT_EQ(t, 2 * kSecond);
  EXPECT_TRUE(des::ParseXtlTime("2.25", &t));
  EXPECT_EQ(t, 22'500'000);
  // A digit is required on both sides of the point, at most seven may follow it, and a sign may
  // stand only at the very front. The last three texts overflow: one unit above the largest value,
  // one below the smallest, and a number of seconds far too large.
  for (const char* bad : {"", "-", ".5", "1.", "1.12345678", "+1", "1e3", "1,5", " 1", "1.-5", "1.+5", "--1",
                          "922337203685.4775808", "-922337203685.4775809", "99999999999999999999"}) {
    EXPECT_FALSE(des::ParseXtlTime(bad, &t)) << bad;
  }
}

class XtlWriteTest : public DesTest {
 protected:
  // Checks with EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  ComPtr<IPropertySetter> Setter() {
    ComPtr<IPropertySetter> setter;
    EXPECT_EQ(CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                               setter.PutVoid()),
              S_OK);
    return setter;
  }
  // Takes over what the values own: VariantClear frees their strings after the call. A caller's
  // DEXTER_VALUE still holds the old pointer then and must not be used or cleared again. The
  // timeline is written later, so the setter has to hold copies of its own.
  static void Add(const ComPtr<IPropertySetter>& setter, const char16_t* name, std::vector<DEXTER_VALUE> values) {
    BSTR text = winplat::BstrFromText(name);
    EXPECT_EQ(setter->AddProp({text, 0, static_cast<LONG>(values.size())}, values.data()), S_OK);
    SysFreeString(text);
    for (DEXTER_VALUE& v : values) VariantClear(&v.v);
  }
  // Zeroes the whole record, then sets type, time and kind of change. The caller must fill the
  // union member that matches vt. The defaults, time 0 and a jump, describe a static value.
  static DEXTER_VALUE Value(VARTYPE vt, REFERENCE_TIME rt = 0, DWORD interp = DEXTERF_JUMP) {
    DEXTER_VALUE v{};
    v.v.vt = vt;
    v.rt = rt;
    v.dwInterp = interp;
    return v;
  }
  // A failed ASSERT leaves just this helper; the calling test goes on.
  static void Name(const ComPtr<IAMTimelineObj>& source, const char16_t* name) {
    BSTR text = winplat::BstrFromText(name);
    ComPtr<IAMTimelineSrc> src;
    ASSERT_EQ(source.As(&src), S_OK);
    EXPECT_EQ(src->SetMediaName(text), S_OK);
    SysFreeString(text);
  }

  // A timeline with every node kind: a video group (320 x 240, 24 bits) holding a composition
  // of two tracks, clips with effects and a colour source, a track effect with a keyed volume,
  // and a transition; an audio group with one clip.
  void BuildSample() {
    timeline_->SetDefaultFPS(25.0);

    ComPtr<IAMTimelineObj> video = Node(TIMELINE_MAJOR_TYPE_GROUP);
    const ComPtr<IAMTimelineGroup> video_group = As<IAMTimelineGroup>(video);
    // The numbers agree with each other: 320 x 240 x 3 bytes are 230,400 a frame, times 8 bits and
    // 25 frames 46,080,000 bits a second. 400,000 units of 100 ns are 40 ms, one frame at 25 a
    // second.
    VIDEOINFOHEADER info{};
    info.rcSource = {0, 0, 320, 240};
    info.rcTarget = {0, 0, 320, 240};
    info.dwBitRate = 46'080'000;
    info.AvgTimePerFrame = 400'000;
    info.bmiHeader = {40, 320, 240, 1, 24, 0, 230'400, 0, 0, 0, 0};
    // The format block is the local info, not memory from CoTaskMemAlloc, so this type must not be
    // passed to a function that frees it.
    AM_MEDIA_TYPE type{MEDIATYPE_Video, MEDIASUBTYPE_RGB24, TRUE, FALSE, 230'400, FORMAT_VideoInfo, nullptr,
                       sizeof info, reinterpret_cast<BYTE*>(&info)};
    video_group->SetMediaType(&type);
    video_group->SetOutputFPS(25.0);
    video_group->SetPreviewMode(FALSE);
    ASSERT_EQ(timeline_->AddGroup(video.Get()), S_OK);

    ComPtr<IAMTimelineObj> comp = Node(TIMELINE_MAJOR_TYPE_COMPOSITE);
    comp->SetUserID(5);
    // A group is a composition too and takes children through IAMTimelineComp. Priority -1
    // appends, so media comes before overlay below.
    ASSERT_EQ(As<IAMTimelineComp>(video)->VTrackInsBefore(comp.Get(), -1), S_OK);
    ComPtr<IAMTimelineObj> media = Node(TIMELINE_MAJOR_TYPE_TRACK);
    ComPtr<IAMTimelineObj> overlay = Node(TIMELINE_MAJOR_TYPE_TRACK);
    ASSERT_EQ(As<IAMTimelineComp>(comp)->VTrackInsBefore(media.Get(), -1), S_OK);
    ASSERT_EQ(As<IAMTimelineComp>(comp)->VTrackInsBefore(overlay.Get(), -1), S_OK);

    ComPtr<IAMTimelineObj> first = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 0, 4 * kSecond);
    // Holds a letter outside ASCII and the characters that XML markup reserves, so the writer has
    // to encode and escape the name.
    Name(first, u"C:\\Clips\\Caf\u00e9 & \"<bar>\".avi");
    // The source runs from 0.5 s to 4.5 s, four seconds as on the timeline, so the clip plays at
    // normal speed.
    As<IAMTimelineSrc>(first)->SetMediaTimes(kSecond / 2, 4 * kSecond + kSecond / 2);
    first->SetUserID(3);
    ASSERT_EQ(As<IAMTimelineTrack>(media)->SrcAdd(first.Get()), S_OK);
    // Ends one unit after 6 s, at 60,000,001, which shows in the output only if all seven decimals
    // are kept.
    ComPtr<IAMTimelineObj> colour = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 4 * kSecond, 6 * kSecond + 1);
    colour->SetSubObjectGUID(CLSID_ColorSource);
    ComPtr<IPropertySetter> colour_props = Setter();
    DEXTER_VALUE red = Value(VT_I4);
    red.v.lVal = 0x00FF0000;
    Add(colour_props, u"Color", {red});
    colour->SetPropertySetter(colour_props.Get());
    ASSERT_EQ(As<IAMTimelineTrack>(media)->SrcAdd(colour.Get()), S_OK);

    ComPtr<IAMTimelineObj> clip_effect = Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, kSecond);
    // This effect gets its class from a string, the mixer below from a GUID, so both setters are
    // used.
    BSTR picture = winplat::BstrFromText(u"{986644D1-6A97-4C23-8BA7-CD67B11463E1}");
    clip_effect->SetSubObjectGUIDB(picture);
    SysFreeString(picture);
    ComPtr<IPropertySetter> picture_props = Setter();
    DEXTER_VALUE file = Value(VT_BSTR);
    // XML parsers turn a raw line break or tab in an attribute into a space, so these must be
    // written as character references to survive. Add frees the string.
    file.v.bstrVal = winplat::BstrFromText(u"C:\\Pictures\\line\nbreak\ttab.jpg");
    DEXTER_VALUE ratio = Value(VT_R4);
    // About 1.7777778, which a float cannot hold exactly, so the baseline also pins how floats are
    // rounded to text.
    ratio.v.fltVal = 16.0f / 9.0f;
    DEXTER_VALUE quality = Value(VT_I4);
    quality.v.lVal = 1;
    Add(picture_props, u"PictureFile", {file});
    Add(picture_props, u"AspectRatio", {ratio});
    Add(picture_props, u"Quality", {quality});
    clip_effect->SetPropertySetter(picture_props.Get());
    ASSERT_EQ(As<IAMTimelineEffectable>(first)->EffectInsBefore(clip_effect.Get(), -1), S_OK);

    ComPtr<IAMTimelineObj> mixer = Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, 6 * kSecond);
    mixer->SetSubObjectGUID(CLSID_AudMixer);
    ComPtr<IPropertySetter> volume = Setter();
    // v0 is the static value and the others are keys: a ramp to 1 at 1 s, a jump to 0.1 at 5 s,
    // and a ramp to 0 at 7 s. The last has another variant type and lies past the effect's end at
    // 6 s.
    DEXTER_VALUE v0 = Value(VT_R8), v1 = Value(VT_R8, kSecond, DEXTERF_INTERPOLATE),
                 v2 = Value(VT_R8, 5 * kSecond), v3 = Value(VT_I4, 7 * kSecond, DEXTERF_INTERPOLATE);
    v0.v.dblVal = 0;
    v1.v.dblVal = 1;
    v2.v.dblVal = 0.1;
    v3.v.lVal = 0;
    Add(volume, u"Vol", {v0, v1, v2, v3});
    // A property whose first value is no static value: all of them are keys.
    DEXTER_VALUE late = Value(VT_BOOL, 2 * kSecond, DEXTERF_INTERPOLATE);
    late.v.boolVal = VARIANT_TRUE;
    DEXTER_VALUE unsigned_value = Value(VT_UI4, 3 * kSecond);
    // Above the largest signed 32-bit number: printed as signed it would come out as -294967296.
    unsigned_value.v.ulVal = 4'000'000'000u;
    Add(volume, u"Late", {late, unsigned_value});
    mixer->SetPropertySetter(volume.Get());
    ASSERT_EQ(As<IAMTimelineEffectable>(media)->EffectInsBefore(mixer.Get(), -1), S_OK);
    ComPtr<IAMTimelineObj> slow = Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, 4 * kSecond);
    slow->SetUserID(-7);
    // The track holds one effect at this point, so priority 10000 is far past the end, and the
    // insertion must still succeed.
    ASSERT_EQ(As<IAMTimelineEffectable>(media)->EffectInsBefore(slow.Get(), 10000), S_OK);

    ComPtr<IAMTimelineObj> wipe = Node(TIMELINE_MAJOR_TYPE_TRANSITION);
    // Transitions are added first and timed afterwards, and the one later in time goes in first,
    // so insertion order and time order differ.
    ASSERT_EQ(As<IAMTimelineTransable>(overlay)->TransAdd(wipe.Get()), S_OK);
    wipe->SetStartStop(3 * kSecond, 4 * kSecond);
    As<IAMTimelineTrans>(wipe)->SetSwapInputs(TRUE);
    ComPtr<IAMTimelineObj> cut = Node(TIMELINE_MAJOR_TYPE_TRANSITION);
    ASSERT_EQ(As<IAMTimelineTransable>(overlay)->TransAdd(cut.Get()), S_OK);
    cut->SetStartStop(kSecond, 2 * kSecond);
    As<IAMTimelineTrans>(cut)->SetCutsOnly(TRUE);
    // A quarter second lies before the transition's own start at 1 s, so the cut point counts from
    // that start.
    As<IAMTimelineTrans>(cut)->SetCutPoint(kSecond / 4);

    ComPtr<IAMTimelineObj> audio = Node(TIMELINE_MAJOR_TYPE_GROUP);
    // Two channels of 16 bits make a block of 4 bytes, and 44,100 blocks a second make 176,400
    // bytes.
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 2, 44100, 176'400, 4, 16, 0};
    AM_MEDIA_TYPE audio_type{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, TRUE, FALSE, 4, FORMAT_WaveFormatEx, nullptr,
                             sizeof wave, reinterpret_cast<BYTE*>(&wave)};
    As<IAMTimelineGroup>(audio)->SetMediaType(&audio_type);
    ASSERT_EQ(timeline_->AddGroup(audio.Get()), S_OK);
    ComPtr<IAMTimelineObj> music = Node(TIMELINE_MAJOR_TYPE_TRACK);
    ASSERT_EQ(As<IAMTimelineComp>(audio)->VTrackInsBefore(music.Get(), -1), S_OK);
    ComPtr<IAMTimelineObj> song = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 0, 6 * kSecond);
    Name(song, u"C:\\Music\\song.wav");
    As<IAMTimelineSrc>(song)->SetMediaTimes(0, 6 * kSecond);
    ASSERT_EQ(As<IAMTimelineTrack>(music)->SrcAdd(song.Get()), S_OK);
  }
};

TEST_F(XtlWriteTest, EveryNodeKindIsWrittenAsItsBaselineSays) {
  BuildSample();
  const std::string xtl = Xtl();
  ExpectBaseline("every_node_kind.xtl", xtl);
  std::string said;
  EXPECT_TRUE(XmllintAccepts(xtl, &said)) << said;
  // An empty list of problems passes. Otherwise each problem becomes a failure of its own, so one
  // run shows them all.
  for (const des::Problem& p : des::ValidateTimeline(timeline_.Get())) ADD_FAILURE() << p.where << ": " << p.what;
}

TEST_F(XtlWriteTest, NumbersDoNotFollowTheLocale) {
  BuildSample();
  // Taken before the locale changes, as the reference. With a decimal comma, locale-dependent
  // printing would turn 0.1 into "0,1".
  const std::string in_c = Xtl();
  ORV_IN_COMMA_LOCALE(comma);
  EXPECT_EQ(Xtl(), in_c);
}

TEST_F(XtlWriteTest, TextsXmlCannotHoldAreRefused) {
  ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
  ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
  ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
  ASSERT_EQ(As<IAMTimelineComp>(group)->VTrackInsBefore(track.Get(), -1), S_OK);
  ComPtr<IAMTimelineObj> clip = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 0, kSecond);
  ASSERT_EQ(As<IAMTimelineTrack>(track)->SrcAdd(clip.Get()), S_OK);
  std::string text, problem;
  for (const std::u16string& name : {std::u16string(u"half \xD800 pair"), std::u16string(u"bell \a"),
                                     std::u16string(u"not \xFFFE a character")}) {
    Name(clip, name.c_str());
    EXPECT_FALSE(des::WriteXtl(timeline_.Get(), &text, &problem));
    // rfind from position 0 tests for a prefix: the message must open with the path from the group
    // down to the attribute.
    EXPECT_EQ(problem.rfind("group 0 / track 0 / clip 0: the text of src", 0), 0u) << problem;
  }
  // A good name goes in first, so the next refusal can come only from the property's text.
  Name(clip, u"fine");
  ComPtr<IPropertySetter> setter = Setter();
  DEXTER_VALUE value = Value(VT_BSTR);
  value.v.bstrVal = winplat::BstrFromText(u"\x01");
  Add(setter, u"Text", {value});
  clip->SetPropertySetter(setter.Get());
  EXPECT_FALSE(des::WriteXtl(timeline_.Get(), &text, &problem));
  EXPECT_NE(problem.find("clip 0"), std::string::npos) << problem;
  // With the setter gone the same timeline is written, so the refusals left it usable and the
  // property was the sole cause.
  clip->SetPropertySetter(nullptr);
  EXPECT_TRUE(des::WriteXtl(timeline_.Get(), &text, &problem)) << problem;
}

TEST_F(XtlWriteTest, ThePropertySetterPrintsItsParams) {
  ComPtr<IPropertySetter> setter = Setter();
  DEXTER_VALUE first = Value(VT_R8), second = Value(VT_R8, kSecond, DEXTERF_INTERPOLATE);
  first.v.dblVal = 0.5;
  second.v.dblVal = 1;
  Add(setter, u"Progress", {first, second});
  // The last argument of PrintXML, 1, is the indent: two spaces before the param and four before
  // its key. The value at time 0 becomes an attribute and the interpolated one a linear element.
  const std::string expected =
      "  <param name=\"Progress\" type=\"double\" value=\"0.5\">\n"
      "    <linear time=\"1.0000000\" value=\"1\"/>\n"
      "  </param>\n";
  char text[256];
  int printed = 0;
  ASSERT_EQ(setter->PrintXML(text, sizeof text, &printed, 1), S_OK);
  EXPECT_EQ(std::string(text), expected);
  // The count leaves out the terminating zero, though the buffer needs room for it: a buffer of
  // exactly this many bytes is refused below.
  EXPECT_EQ(printed, static_cast<int>(expected.size()));
  EXPECT_EQ(setter->PrintXML(text, static_cast<int>(expected.size()), &printed, 1), E_OUTOFMEMORY)
      << "no room for the terminator";
}

}  // namespace
