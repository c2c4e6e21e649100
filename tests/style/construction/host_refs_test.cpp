// The host's data-processor interfaces and the references that hold them.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "live_objects.h"

namespace {

using testhost::Fixture;
using testhost::TestHost;

// The vtable slot of a virtual member function: under the Itanium C++ ABI a pointer to one
// holds 1 + the byte offset of its entry.
template <typename Member>
std::ptrdiff_t SlotOf(Member member) {
  // Such a pointer takes two words; the second adjusts the object's address and is not needed
  // here. With 8-byte entries a first word of 25 gives (25 - 1) / 8 = slot 3. This works only for
  // virtual functions, since for others the first word is a code address, and on targets that mark
  // virtual functions in the first word, as x86-64 does. The assertion stops the build where
  // member pointers have another size.
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(HostInterfaceSlots, EveryOperationSitsAtItsHostPosition) {
  // Calls through these interfaces go by position, so a virtual function added, removed or moved
  // shifts the ones after it and sends calls to the wrong function. Functions not listed are
  // covered in part: one inserted between slots 1 and 3 would move SelectSource. Release at 1
  // shows that this interface does not begin with IUnknown's methods, where it would be at 2.
  EXPECT_EQ(SlotOf(&IVideoData::Release), 1);
  EXPECT_EQ(SlotOf(&IVideoData::SelectSource), 3);
  EXPECT_EQ(SlotOf(&IVideoData::GetSourceCount), 5);
  EXPECT_EQ(SlotOf(&IVideoData::GetPictureCount), 7);
  EXPECT_EQ(SlotOf(&IVideoData::GetName), 9);
  EXPECT_EQ(SlotOf(&IVideoData::GetSliceCount), 12);
  EXPECT_EQ(SlotOf(&IVideoData::GetShotBounds), 15);
  EXPECT_EQ(SlotOf(&IVideoData::GetVideoLength), 16);
  EXPECT_EQ(SlotOf(&IVideoData::GetSourceValue), 17);
  EXPECT_EQ(SlotOf(&IVideoData::GetSourceTag), 19);
  EXPECT_EQ(SlotOf(&IVideoData::IsVideo), 20);
  EXPECT_EQ(SlotOf(&IVideoData::GetHighlights), 22);
  EXPECT_EQ(SlotOf(&IVideoData::GetRanges), 24);
  EXPECT_EQ(SlotOf(&IVideoData::GetSpanEnd), 26);
  EXPECT_EQ(SlotOf(&IVideoData::GetSourceFlag), 27);
  EXPECT_EQ(SlotOf(&IVideoData::Prepare), 28);

  EXPECT_EQ(SlotOf(&IMusicData::GetDuration), 4);
  EXPECT_EQ(SlotOf(&IMusicData::SetProductionDuration), 6);
  EXPECT_EQ(SlotOf(&IMusicData::SelectSong), 8);
  EXPECT_EQ(SlotOf(&IMusicData::GetSongCount), 10);
  EXPECT_EQ(SlotOf(&IMusicData::GetSongName), 13);
  EXPECT_EQ(SlotOf(&IMusicData::GetTempo), 16);
  EXPECT_EQ(SlotOf(&IMusicData::GetEvents), 18);
  EXPECT_EQ(SlotOf(&IMusicData::GetHits), 20);
  EXPECT_EQ(SlotOf(&IMusicData::GetLoudness), 26);
  EXPECT_EQ(SlotOf(&IMusicData::GetAudioInfo), 28);
  EXPECT_EQ(SlotOf(&IMusicData::GetPeaks), 29);
  EXPECT_EQ(SlotOf(&IMusicData::SetFixedDuration), 32);
  EXPECT_EQ(SlotOf(&IMusicData::PrepareC), 35);
  EXPECT_EQ(SlotOf(&IMusicData::SetDurationWithoutSongs), 36);

  EXPECT_EQ(SlotOf(&ITimedData::GetValueAt), 4);
  EXPECT_EQ(SlotOf(&ITimedData::GetValues), 8);
  EXPECT_EQ(SlotOf(&ISlice::GetTime), 3);
  EXPECT_EQ(SlotOf(&ISlice::GetLookupTime), 5);
  EXPECT_EQ(SlotOf(&ISlice::GetHistogramSize), 9);
  EXPECT_EQ(SlotOf(&ISlice::GetFeatureVector), 14);
  EXPECT_EQ(SlotOf(&ISlice::SetFirstTarget), 18);
  EXPECT_EQ(SlotOf(&ISlice::SetRange), 21);
  EXPECT_EQ(SlotOf(&IAudioInfo::GetRange1), 3);
  EXPECT_EQ(SlotOf(&IAudioInfo::GetRange6), 8);
  EXPECT_EQ(SlotOf(&IPLInterfaceObjectFactory::Release), 1);
  EXPECT_EQ(SlotOf(&IPLInterfaceObjectFactory::CreateVideoData), 4);
  EXPECT_EQ(SlotOf(&IPLInterfaceObjectFactory::CreateTimedData), 7);

  EXPECT_EQ(SlotOf(&IPLMediaSource::GetType), 3);
  EXPECT_EQ(SlotOf(&IPLMediaSource::GetName), 8);
  EXPECT_EQ(SlotOf(&IPLMediaSource::GetCountExclusions), 9);
  EXPECT_EQ(SlotOf(&IPLMediaSource::GetHasSync), 10);
  EXPECT_EQ(SlotOf(&IPLMediaSource2::GetRotation), 33);
  EXPECT_EQ(SlotOf(&IPLPictureState::GetRectCount), 38);
  EXPECT_EQ(SlotOf(&IPLPictureState::GetRect), 39);
  EXPECT_EQ(SlotOf(&IPLPictureState::GetState), 42);
  EXPECT_EQ(SlotOf(&IPLUserPreferences::GetDuration), 6);
  EXPECT_EQ(SlotOf(&IPLUserPreferences::GetShuffle), 10);
  EXPECT_EQ(SlotOf(&IPLUserPreferences::GetSeed), 12);
  EXPECT_EQ(SlotOf(&IPLUserPreferences::GetFlags), 17);
  EXPECT_EQ(SlotOf(&IPLMediaList::GetSourceCount), 3);
  EXPECT_EQ(SlotOf(&IPLMediaList::GetSource), 4);
  EXPECT_EQ(SlotOf(&IPLAppInfo::GetMediaData), 5);
  EXPECT_EQ(SlotOf(&IPLStyleEvent::Fire), 3);
}

// The module's type library declares the media source's methods where the interface has them.
TEST(HostInterfaceSlots, TheTypeLibraryDeclaresTheMediaSourceAsItIs) {
  // The slots are computed from the interface instead of written as numbers, so the test above
  // stays the one place here that states positions.
  const std::pair<const char*, std::ptrdiff_t> slots[] = {
      {"GetType", SlotOf(&IPLMediaSource::GetType)},
      {"GetName", SlotOf(&IPLMediaSource::GetName)},
      {"GetCountExclusions", SlotOf(&IPLMediaSource::GetCountExclusions)},
      {"GetHasSync", SlotOf(&IPLMediaSource::GetHasSync)},
  };
  // Fatal, so that the loop cannot index past the methods when the counts differ.
  ASSERT_EQ(kMediaSourceInfo.methods.size(), std::size(slots));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    EXPECT_STREQ(kMediaSourceInfo.methods[i].name, slots[i].first);
    EXPECT_EQ(kMediaSourceInfo.methods[i].slot, slots[i].second) << slots[i].first;
  }
  EXPECT_TRUE(IsEqualIID(*kMediaSourceInfo.iid, IID_IPLMediaSource));
}

class HostRefTest : public LiveObjectsTest {};

// Source 0 is the video and source 1 the picture. Half a slice a second over 10 s makes 5 slices,
// at 0, 2, 4, 6 and 8 s, and the video's two shots meet at 5 s.
Fixture OneVideoAndOnePicture() {
  Fixture fixture;
  fixture.songs.push_back(testhost::MakeSong("first.wav", 30.0f, 120.0f));
  fixture.songs[0].negativePeak = -1200;
  fixture.songs[0].positivePeak = 3400;
  testhost::VisualSource video = testhost::MakeVideo("clip.avi", 10.0f, 2, 7, 1);
  video.highlights = {{2.0f, 3.0f}, {6.0f, 8.5f}};
  video.slicesPerSecond = 0.5f;
  fixture.sources.push_back(video);
  fixture.sources.push_back(testhost::MakePicture("picture.bmp", 8));
  return fixture;
}

TEST_F(HostRefTest, CopiesShareAndTheLastReleaseFreesOnce) {
  TestHost host(OneVideoAndOnePicture());
  {
    VideoDataRef first(host.VideoHandle());
    VideoDataRef copy = first;
    EXPECT_EQ(copy.Get(), first.Get());
    // Gives up only this reference's share; the object is released when copy, the last holder,
    // goes out of scope at the end of the block.
    first.Reset(0);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(host.Log().CallCount("IVideoData::Release"), 0) << "the copy still holds the object";
    EXPECT_EQ(copy.GetSourceCount(), 2);
  }
  EXPECT_EQ(host.Log().CallCount("IVideoData::Release"), 1);
  EXPECT_EQ(testhost::LiveObjects(testhost::Kind::kVideoData), 1) << "the host's own object stays";
}

TEST_F(HostRefTest, ResetReleasesTheEarlierObjectWhenNoCopyHoldsIt) {
  TestHost host(OneVideoAndOnePicture());
  MusicDataRef music(host.MusicHandle());
  MusicDataRef kept = music;
  // music moves to a new object while kept still holds the earlier one, so nothing is released
  // yet. Emptying kept then releases the earlier object, and the new one stays with music, hence a
  // count of 1.
  music.Reset(host.MusicHandle());
  EXPECT_EQ(host.Log().CallCount("IMusicData::Release"), 0);
  kept.Reset(0);
  EXPECT_EQ(host.Log().CallCount("IMusicData::Release"), 1);
}

TEST_F(HostRefTest, EmptyReferencesWithoutAFactoryGiveTheDefaults) {
  // With a factory set, an empty video reference would create an object when used, as the next
  // test shows, and the values below would be that object's answers instead of the defaults.
  ASSERT_EQ(GetHostFactory(), nullptr);
  const VideoDataRef video;
  const MusicDataRef music;
  const SliceRef slice;
  const TimedDataRef series;
  const AudioInfoRef info;
  EXPECT_EQ(video.Get(), nullptr);
  EXPECT_EQ(video.GetName(), "");
  EXPECT_TRUE(video.GetSlices().empty());
  EXPECT_TRUE(video.GetShotBounds().empty());
  EXPECT_TRUE(video.GetHighlights().empty());
  EXPECT_TRUE(video.GetRanges().empty());
  EXPECT_EQ(video.GetSourceCount(), 0);
  EXPECT_FALSE(video.IsVideo(0));
  video.SelectSource(3);
  EXPECT_EQ(music.GetSongName(0), "");
  EXPECT_EQ(music.GetTempo(0, 10).Get(), nullptr);
  EXPECT_EQ(music.GetAudioInfo().Get(), nullptr);
  EXPECT_EQ(music.GetPeaks(0), (std::pair<std::int16_t, std::int16_t>{0, 0}));
  EXPECT_EQ(series.GetValueAt(1.0f), 0.0f);
  EXPECT_TRUE(series.GetTimes().empty());
  EXPECT_TRUE(series.GetValues().empty());
  // -1 rather than the 0 that an empty series gives, since 0 can be the time of a video's first
  // slice.
  EXPECT_EQ(slice.GetTime(), -1.0f);
  EXPECT_EQ(slice.GetLookupTime(), -1.0f);
  EXPECT_TRUE(slice.GetFeatureVector().empty());
  EXPECT_TRUE(slice.GetHistogram().empty());
  EXPECT_EQ(info.GetRange(3), (TimePair{0.0f, 0.0f}));
}

TEST_F(HostRefTest, EmptyReferencesCreateTheirObjectThroughTheFactory) {
  TestHost host(OneVideoAndOnePicture());
  SetHostFactory(host.FactoryHandle());
  const VideoDataRef video;
  // Asking for the pointer creates the object, even through a const reference. The single
  // CreateVideoData call counted further down shows that later uses keep to that object.
  ASSERT_NE(video.Get(), nullptr);
  EXPECT_EQ(video.GetSourceCount(), 0) << "a new video data object has no sources";
  EXPECT_NE(HostRefGetPointer(video), nullptr);
  const AudioInfoRef info;
  EXPECT_EQ(info.Get(), nullptr) << "audio info is never created";
  SliceRef slice;
  slice.Create();
  slice.SetFirstTarget(0.25f);
  EXPECT_EQ(slice.GetFeatureVector(), (std::vector<float>{0.25f, -1.0f, -1.0f}));
  EXPECT_EQ(host.Log().CallCount("IPLInterfaceObjectFactory::CreateVideoData"), 1);
  EXPECT_EQ(host.Log().CallCount("IPLInterfaceObjectFactory::CreateSlice"), 1);
  // A factory that answers with null leaves the reference empty, and the getter falls back to the
  // default it has without a factory.
  host.Log().NullResult("IPLInterfaceObjectFactory::CreateTimedData");
  const TimedDataRef series;
  EXPECT_EQ(series.GetValueAt(2.0f), 0.0f);
  EXPECT_EQ(series.Get(), nullptr);
}

TEST_F(HostRefTest, GettersReadTheHostsListsAndNames) {
  TestHost host(OneVideoAndOnePicture());
  const VideoDataRef video(host.VideoHandle());
  // The name, tag, shot bounds, highlights, ranges and slices read below are those of the selected
  // source, so this has to come first; IsVideo takes an index of its own.
  video.SelectSource(0);
  EXPECT_TRUE(video.IsVideo(0));
  EXPECT_FALSE(video.IsVideo(1));
  EXPECT_EQ(video.GetName(), "clip.avi");
  EXPECT_EQ(video.GetSourceTag(), 7);
  EXPECT_EQ(video.GetShotBounds(), (std::vector<float>{5.0f}));
  EXPECT_EQ(video.GetHighlights(), (std::vector<TimePair>{{2.0f, 3.0f}, {6.0f, 8.5f}}));
  EXPECT_EQ(video.GetRanges(), (std::vector<TimePair>{{0.0f, 10.0f}}));
  {
    // The vector holds the slices' references, so the end of this block decides when all five are
    // released.
    const std::vector<SliceRef> slices = video.GetSlices();
    ASSERT_EQ(slices.size(), 5u);
    EXPECT_EQ(slices[3].GetTime(), 6.0f);
    EXPECT_EQ(slices[3].GetFeatureVector().size(), 5u);
    EXPECT_EQ(testhost::LiveObjects(testhost::Kind::kSlice), 5);
  }
  EXPECT_EQ(testhost::LiveObjects(testhost::Kind::kSlice), 0) << "each slice was released with its reference";
  video.SelectSource(1);
  EXPECT_EQ(video.GetName(), "picture.bmp");

  const MusicDataRef music(host.MusicHandle());
  EXPECT_EQ(music.GetSongName(0), "first.wav");
  EXPECT_EQ(music.GetPeaks(0), (std::pair<std::int16_t, std::int16_t>{-1200, 3400}));
  // GetAudioInfo takes no song index, so the song is selected before it is asked.
  music.SelectSong(0);
  EXPECT_EQ(music.GetAudioInfo().GetRange(4), (TimePair{29.0f, 29.0f})) << "the fade-out starts a second before the end";
  // At 120 bpm a beat falls every 0.5 s, and both ends of the span count, so 0 to 2 s gives 5
  // events. The beats at 0 and 2 s, four apart, have the value 1.0 and those between them 0.6.
  const TimedDataRef events = music.GetEventSeries(0.0f, 2.0f);
  EXPECT_EQ(events.GetTimes(), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(events.GetValues(), (std::vector<float>{1.0f, 0.6f, 0.6f, 0.6f, 1.0f}));
  EXPECT_EQ(music.GetTempo(0.0f, 30.0f).GetValueAt(12.0f), 120.0f);
}

TEST_F(HostRefTest, ReferencesFromTheApplicationInfoAreEmptyWhenTheHostGivesNothing) {
  TestHost host(OneVideoAndOnePicture());
  EXPECT_EQ(GetVideoDataPtr(host.AppInfo()).GetSourceCount(), 2);
  EXPECT_EQ(GetMusicDataPtr(host.AppInfo()).GetSongCount(), 1);
  EXPECT_EQ(GetVideoDataPtr(nullptr).Get(), nullptr);

  // The numbers count calls since the host was made, not from here on. GetMediaData was called
  // twice above, and not for the null application info, so the first check below makes its third
  // call. That one ends before a handle is asked for, so the second GetMusicDPHandle and the
  // second GetVideoDPHandle come with the next two checks. Each setting hits one call, and the
  // last check succeeds.
  host.Log().FailCall("IPLAppInfo::GetMediaData", E_FAIL, 3);
  host.Log().NullResult("IPLMediaData::GetMusicDPHandle", 2);
  host.Log().FailCall("IPLMediaData::GetVideoDPHandle", E_UNEXPECTED, 2);
  EXPECT_EQ(GetVideoDataPtr(host.AppInfo()).Get(), nullptr) << "no media data";
  EXPECT_EQ(GetMusicDataPtr(host.AppInfo()).Get(), nullptr) << "a null handle";
  EXPECT_EQ(GetVideoDataPtr(host.AppInfo()).Get(), nullptr) << "a failed handle getter";
  EXPECT_NE(GetVideoDataPtr(host.AppInfo()).Get(), nullptr);
}

TEST_F(HostRefTest, PreferenceSeedAndHooksOnTheNthCall) {
  Fixture fixture = OneVideoAndOnePicture();
  fixture.preferences.seed = 123456;
  TestHost host(fixture);
  int hooked = 0;
  host.Log().OnCall("IPLUserPreferences::GetSeed", 2, [&] { ++hooked; });
  EXPECT_EQ(GetPreferenceSeed(host.AppInfo()), 123456u);
  EXPECT_EQ(hooked, 0);
  EXPECT_EQ(GetPreferenceSeed(host.AppInfo()), 123456u);
  EXPECT_EQ(hooked, 1);
  // A failed getter gives seed 0, so a caller cannot tell it from a stored seed of 0.
  host.Log().FailCall("IPLUserPreferences::GetSeed", E_FAIL);
  EXPECT_EQ(GetPreferenceSeed(host.AppInfo()), 0u);
}

}  // namespace
