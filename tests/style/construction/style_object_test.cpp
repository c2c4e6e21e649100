// The style object's answers to its host: the return codes of every method, its details and
// texts, the shuffle it reports and applies, and how failures of the host and of the
// construction reach the host and its sink.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "style/definitions/kelvane_a.h"
#include "style_fixture.h"

namespace {

using winplat::ComPtr;

// Drives a style object directly, in the test's own process, and checks what a host would see:
// return codes, strings, sink events and the figures of a make. A test usually builds a host from
// a small production, initialises the style, constructs, and then compares the answers; failures
// and cancels are injected through the host's call log or the style itself. Progress and cancel
// state lies outside the style object, and the fixture resets it around each test. This helper
// takes over the string it is given and frees it, so a BSTR may be passed only once; null gives an
// empty text.
std::u16string Text(BSTR text) {
  std::u16string out = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return out;
}

// A 20 s song over two videos and a picture. Every call returns a fresh copy, so a test can change
// its own without touching the others.
testhost::Fixture SmallProduction() {
  testhost::Fixture f = testhost::MakeProduction(20.0f, 120.0f, 2, 60.0f, 6, {"C:\\Pictures\\one.jpg"});
  f.preferences.flags = 0x1;
  return f;
}

using StyleObjectTest = StyleTest;

// The order of the calls matters: one object is taken from its state before Initialize, through a
// finished make, to the state after its sink is removed, and several methods answer differently
// along the way.
TEST_F(StyleObjectTest, ReturnCodes) {
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  testhost::TestHost host(SmallProduction());
  ComPtr<IPLMakeStat> stat;
  ASSERT_EQ(style.As(&stat), S_OK);

  EXPECT_EQ(style->ConstructPelaro(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), E_UNEXPECTED) << "before Initialize";
  EXPECT_EQ(style->UpdateStyleData(nullptr), E_POINTER);
  EXPECT_EQ(style->SetTimelineFormat(PL_VIDEO_FORMAT{}, PL_AUDIO_FORMAT{}), E_POINTER) << "no model yet";
  LONG preview = 0;
  EXPECT_EQ(style->ProcessPelaroTimeLine(host.AppInfo(), nullptr, &preview), E_POINTER);
  // A timeline handed in is released and cleared even when there is nothing to write.
  IAMTimeline* given = timeline_.Get();
  // The call below releases the timeline it is handed. This extra reference is the one it uses up,
  // so the fixture's own pointer stays valid.
  given->AddRef();
  EXPECT_EQ(style->ProcessPelaroTimeLine(host.AppInfo(), &given, &preview), E_POINTER);
  EXPECT_EQ(given, nullptr);
  EXPECT_EQ(style->GetPostMakeStatus(nullptr), E_POINTER);
  EXPECT_EQ(style->GetLocale(nullptr), E_POINTER);
  EXPECT_EQ(style->GetLocaleList(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(style->GetCapabilities(nullptr), E_POINTER);
  ULONG capabilities = 0;
  EXPECT_EQ(style->GetCapabilities(&capabilities), S_OK);
  EXPECT_EQ(capabilities, 1629u);
  // The 7.0 is a marker: an answer of S_FALSE must leave the caller's value as it was.
  double p1 = 7.0, p2 = 7.0;
  EXPECT_EQ(style->GetCapabilityParam(PL_STYLE_CAN_RANDOMIZE, &p1, &p2), S_FALSE);
  EXPECT_EQ(p1, 7.0);
  LONG version = 0;
  EXPECT_EQ(style->GetDataDllVersion(nullptr), E_POINTER);
  EXPECT_EQ(style->GetDataDllVersion(&version), S_OK);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(style->GetShuffle(nullptr), E_POINTER);
  double value = 5.0;
  // Figure 1 exists, as the calls after the make show, so it is the null pointer that is refused
  // here. Figure 3 does not exist, and its failure leaves value at 5.0.
  EXPECT_EQ(stat->GetMakeStat(1, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(stat->GetMakeStat(3, &value, nullptr), E_FAIL);
  EXPECT_EQ(value, 5.0);
  EXPECT_EQ(style->GetDurations(nullptr, nullptr, nullptr), S_OK);

  ULONG cookie = 0;
  EXPECT_EQ(style->Advise(host.EventSink(), &cookie), S_OK);
  EXPECT_EQ(cookie, 1u);
  // A cookie that was never handed out is still answered with S_OK, so the return code alone
  // cannot show whether a sink was removed; the event checked after the make does.
  EXPECT_EQ(style->UnAdvise(2), S_OK);
  ASSERT_EQ(style->Initialize(), S_OK);
  ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
  EXPECT_EQ(host.Fired().back(), std::make_pair(LONG{100}, LONG{100})) << "cookie 2 left the sink in place";
  // The same method answered E_POINTER above; the construction has now made the model it needs.
  EXPECT_EQ(style->SetTimelineFormat(PL_VIDEO_FORMAT{0, 25.0f, 24, 640, 480, 0, 1.0f, 0, 0},
                                     PL_AUDIO_FORMAT{44100, 2, 16}),
            S_OK);
  _PL_PELARO_MAKE_STATUS status{};
  EXPECT_EQ(style->GetPostMakeStatus(&status), S_OK);
  EXPECT_EQ(status & PL_MAKE_ALL_OK, 0u) << "never reported";
  EXPECT_EQ(stat->GetMakeStat(1, &value, nullptr), S_OK);
  EXPECT_GT(value, 0.0);
  EXPECT_EQ(stat->GetMakeStat(2, &value, nullptr), S_OK);
  EXPECT_GT(value, 0.0);
  EXPECT_EQ(style->UnAdvise(1), S_OK);
  // Counted after the sink is removed, so that one event from writing the timeline would show as a
  // difference.
  const std::size_t fired = host.Fired().size();
  ComPtr<IAMTimeline> built;
  EXPECT_EQ(style->ProcessPelaroTimeLine(host.AppInfo(), built.Put(), &preview), S_OK);
  EXPECT_NE(built.Get(), nullptr);
  EXPECT_EQ(host.Fired().size(), fired) << "no sink after UnAdvise";
}

TEST_F(StyleObjectTest, DetailsAndTexts) {
  // Two dots in the file name show that only the last extension is dropped: the style's base name
  // becomes S40713_Kelvane_A.extra.
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>("D:\\Program Files\\Look\\S40713_Kelvane_A.extra.dll");
  UINT id = 0;
  BSTR internal = nullptr, name = nullptr, description = nullptr, icon = nullptr, sample = nullptr;
  // 0x407 is German, so the name and the description below come in that language, while the
  // internal name and the paths do not depend on it.
  ASSERT_EQ(style->SetLocale(0x407), S_OK);
  ASSERT_EQ(style->GetStyleDetails(&id, &internal, &name, &description, &icon, &sample), S_OK);
  EXPECT_EQ(id, 40713u);
  EXPECT_EQ(Text(internal), u"S40713_Kelvane_A.extra");
  EXPECT_EQ(Text(name), u"Feuer im Takt");
  EXPECT_EQ(Text(description).substr(0, 17), u"Schnelle Schnitte");
  // The base name is used twice, for the folder beside the module and for the file inside it.
  EXPECT_EQ(Text(icon), u"D:\\Program Files\\Look\\S40713_Kelvane_A.extra\\S40713_Kelvane_A.extra.bmp");
  EXPECT_EQ(Text(sample), u"D:\\Program Files\\Look\\S40713_Kelvane_A.extra\\S40713_Kelvane_A.extra.wmv");
  ULONG locale = 0;
  EXPECT_EQ(style->GetLocale(&locale), S_OK);
  EXPECT_EQ(locale, 0x407u);
  // An unknown locale is accepted and not refused; only the texts fall back.
  ASSERT_EQ(style->SetLocale(0x415), S_OK) << "not in the tables: English";
  ASSERT_EQ(style->GetStyleDetails(nullptr, nullptr, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"Fire Beat");
  style->SetLocale(1033);

  BSTR title = nullptr, credits = nullptr;
  ASSERT_EQ(style->GetDefaultText(&title, &credits), S_OK);
  // Made from the base name: the leading S becomes T, and Text is added at the end.
  EXPECT_EQ(Text(title), u"T40713_Kelvane_A.extraText");
  EXPECT_EQ(Text(credits), u"T40713_Kelvane_A.extraText");
  EXPECT_EQ(style->GetDefaultText(nullptr, nullptr), S_OK);
  EXPECT_EQ(Generic(style)->StyleDataPath(u"StockVideo\\"), u"D:\\Program Files\\Look\\S40713_Kelvane_A.extra\\StockVideo\\");
}

// The user's shuffle is applied, not reported; Initialize starts again from the reported 0.
TEST_F(StyleObjectTest, Shuffle) {
  testhost::Fixture f = SmallProduction();
  f.preferences.flags = 0x1 | 0x400;
  // Above the upper limit on purpose: 1.7 has to be applied as 1.0.
  f.preferences.shuffle = 1.7;
  testhost::TestHost host(f);
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  ASSERT_EQ(style->Initialize(), S_OK);
  ASSERT_EQ(style->UpdateStyleData(host.AppInfo()), S_OK);
  EXPECT_EQ(Generic(style)->AppliedShuffle(), 1.0f) << "clamped";
  // Starts at 9.0 so that the 0.0 below is known to come from the call.
  double reported = 9.0;
  EXPECT_EQ(style->GetShuffle(&reported), S_OK);
  EXPECT_EQ(reported, 0.0);
  ASSERT_EQ(style->Initialize(), S_OK);
  EXPECT_EQ(Generic(style)->AppliedShuffle(), 0.0f);

  f.preferences.shuffle = -1.0;
  testhost::TestHost unset(f);
  // A value other than 0 is needed here: if -1 were clamped like any other number the result would
  // be 0, and it could not be told from a shuffle that was never set.
  Generic(style)->SetShuffle(0.25f);
  ASSERT_EQ(style->UpdateStyleData(unset.AppInfo()), S_OK);
  EXPECT_EQ(Generic(style)->AppliedShuffle(), 0.25f) << "-1 is no preference";
}

// A failing host call before the construction is answered as it is; a construction that
// fails inside answers E_UNEXPECTED, keeps what it built and tells the sink (0, 0).
TEST_F(StyleObjectTest, Failures) {
  {
    testhost::TestHost host(SmallProduction());
    // A code unlike the E_UNEXPECTED of a failed construction, so the check shows that the host's
    // own answer is passed on unchanged.
    host.Log().FailCall("IPLMediaData::GetVideoDPHandle", E_ACCESSDENIED);
    ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
    ASSERT_EQ(style->Initialize(), S_OK);
    EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), E_ACCESSDENIED);
  }
  {
    testhost::TestHost host(SmallProduction());
    host.Log().FailCall("IPLUserPreferences::GetSeed", E_FAIL);
    ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
    ASSERT_EQ(style->Initialize(), S_OK);
    EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), E_FAIL);
  }
  {
    // Nothing to show: the media selection has no shot to place.
    testhost::Fixture empty = SmallProduction();
    // The song stays, so the failure comes from the missing pictures and videos and not from
    // missing music.
    empty.sources.clear();
    testhost::TestHost host(empty);
    ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
    ASSERT_EQ(style->Initialize(), S_OK);
    // The cookie may be left out. The first one given is 1, which is what UnAdvise uses below.
    style->Advise(host.EventSink(), nullptr);
    EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), E_UNEXPECTED);
    EXPECT_EQ(host.Fired().back(), std::make_pair(LONG{0}, LONG{0}));
    EXPECT_NE(Generic(style)->Model(), nullptr) << "the model stays";
    style->UnAdvise(1);
  }
}

// A cancel request made while nothing runs ends the next construction at its first step, once.
TEST_F(StyleObjectTest, PendingCancel) {
  testhost::TestHost host(SmallProduction());
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  ASSERT_EQ(style->Initialize(), S_OK);
  style->Advise(host.EventSink(), nullptr);
  ASSERT_EQ(style->CancelConstruction(), S_OK);
  // Cancelling is no error: the answer is S_FALSE, a success code, so a caller that tests only for
  // failure would take this make for a finished one.
  EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_FALSE);
  EXPECT_EQ(host.Fired().back(), std::make_pair(LONG{0}, LONG{0}));
  {
    // The state is read under its lock, and the block gives the lock back before the next
    // construction starts.
    ProgressLock lock;
    // The request is used up by the make it ended; if it stayed set, the second construction below
    // would be cancelled too.
    EXPECT_FALSE(TheProgressState().cancel);
    EXPECT_EQ(TheProgressState().progress, 6) << "the first step";
  }
  // The fixture points TMPDIR at its scratch folder, so a temporary file left there by the
  // cancelled make would be counted.
  EXPECT_EQ(TempFiles(), 0);
  EXPECT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
  style->UnAdvise(1);
}

// The figures are compared as one value, so a mix of two makes cannot pass. The -1 stands for a
// count that was not filled in, as no real count is negative.
struct MakeFigures {
  _PL_PELARO_MAKE_STATUS status{};
  double effects = -1.0;
  double transitions = -1.0;
  bool operator==(const MakeFigures&) const = default;
};

// Lets googletest print readable figures when a comparison fails.
std::ostream& operator<<(std::ostream& out, const MakeFigures& f) {
  return out << "status " << f.status << ", " << f.effects << " effects, " << f.transitions << " transitions";
}

MakeFigures Figures(const ComPtr<IPLStyle>& style) {
  MakeFigures f;
  ComPtr<IPLMakeStat> stat;
  EXPECT_EQ(style.As(&stat), S_OK);
  EXPECT_EQ(style->GetPostMakeStatus(&f.status), S_OK);
  // Figure 1 is the effects and figure 2 the transitions; the return codes are not checked here.
  stat->GetMakeStat(1, &f.effects, nullptr);
  stat->GetMakeStat(2, &f.transitions, nullptr);
  return f;
}

// A make cancelled after its status was counted (while the music is laid, or the timeline
// assembled) answers its status and its counts for one and the same construction.
TEST_F(StyleObjectTest, ALateCancelAnswersStatusAndCountsOfOneMake) {
  // Differs from the small production in song, videos, pictures and highlights, so that the two
  // makes give different figures.
  testhost::Fixture second = testhost::MakeProduction(60.0f, 100.0f, 3, 40.0f, 9, {});
  second.sources[0].highlights = {{1.0f, 2.0f}, {3.0f, 4.0f}};
  second.preferences.flags = 0x1;
  // The reference: the figures of this production from an uninterrupted make on an object of its
  // own.
  MakeFigures alone;
  {
    testhost::TestHost host(second);
    ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
    ASSERT_EQ(style->Initialize(), S_OK);
    ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
    alone = Figures(style);
  }
  // Two host calls that come after the status is counted, each used in turn as the moment of the
  // cancel.
  for (const char* late : {"IMusicData::GetAudioInfo", "IPLMediaSource::GetHasSync"}) {
    SCOPED_TRACE(late);
    ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
    ASSERT_EQ(style->Initialize(), S_OK);
    testhost::TestHost first(SmallProduction());
    // Leaves a complete make in the object first, so that any figure not renewed by the second
    // make shows up as an old one.
    ASSERT_EQ(style->ConstructPelaro(first.AppInfo(), nullptr), S_OK);
    const MakeFigures before = Figures(style);
    // Without these two differences, stale figures would look the same as fresh ones and the last
    // check would prove nothing.
    ASSERT_NE(before.status, alone.status) << "the two makes must differ for the test to tell them apart";
    ASSERT_NE(before.effects, alone.effects);

    testhost::TestHost host(second);
    // The cancel is made from inside the host call, so it always falls at the same point of the
    // construction, with no second thread or waiting.
    host.Log().OnCall(late, 1, [&]() { style->CancelConstruction(); });
    ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_FALSE);
    // Though cancelled, the make must answer exactly as the uninterrupted one does. A new status
    // beside the counts of the first make would fail here.
    EXPECT_EQ(Figures(style), alone) << "the status and the counts of the cancelled make";
  }
}

}  // namespace
