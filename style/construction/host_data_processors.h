// The host's data-processor objects: its analysis of the user's videos, pictures and music,
// and the factory that makes further data objects.
//
// They are plain objects of the host, not components: no reference counts, no interface
// queries. The style calls their operations by position in the host's table, so each class
// below declares one virtual function per position, in position order, and no virtual
// destructor (which would take positions of its own): the Nth virtual function is the host's
// position N. Positions the style never calls keep a name and an empty body only to hold
// their place. Every object is freed by its own Release at position 1.
//
// The host hands these objects over as handles that carry the object's address. We build
// 64-bit, so a handle is 64 bits wide where the host's own 32-bit build passes 32.
#pragma once

#include <cstdint>

using HostHandle = std::uint64_t;
static_assert(sizeof(void*) <= sizeof(HostHandle));

// A series of timed values over a window: tempo, musical events, loudness.
struct ITimedData {
  virtual void Unused0() {}
  virtual void Release() = 0;
  virtual void Unused2() {}
  virtual void Unused3() {}
  virtual float GetValueAt(float time) = 0;                       // 4
  virtual void GetEvent(int index, float* time, float* value) = 0;  // 5
  virtual int GetCount() = 0;                                      // 6
  virtual void GetTimes(float* times) = 0;                         // 7: GetCount floats
  virtual void GetValues(float* values) = 0;                       // 8: GetCount floats
};

// One analysed piece of a video source, or a query slice that the style fills with targets.
struct ISlice {
  virtual void Unused0() {}
  virtual void Release() = 0;
  virtual void Unused2() {}
  virtual float GetTime() = 0;  // 3: the slices of a source come sorted by it
  virtual void Unused4() {}
  virtual float GetLookupTime() = 0;  // 5
  virtual void Unused6() {}
  virtual void Unused7() {}
  virtual void Unused8() {}
  virtual int GetHistogramSize() = 0;                           // 9
  virtual void GetHistogram(std::uint16_t* bins) = 0;           // 10
  virtual int GetFeatureListSize(int kind) = 0;                 // 11
  virtual int GetFeatureVectorSize() = 0;                       // 12
  virtual void GetFeatureList(int kind, float* values) = 0;     // 13
  virtual void GetFeatureVector(float* values) = 0;             // 14
  virtual void Unused15() {}
  virtual void Unused16() {}
  virtual void Unused17() {}
  virtual void SetFirstTarget(float value) = 0;   // 18
  virtual void SetSecondTarget(float value) = 0;  // 19
  virtual int SetThirdTarget(float value) = 0;    // 20
  virtual void SetRange(float start, float end) = 0;  // 21
};

// The time ranges of one song from which the music sections are built.
struct IAudioInfo {
  virtual void Unused0() {}
  virtual void Release() = 0;
  virtual void Unused2() {}
  virtual void GetRange1(float* start, float* end) = 0;  // 3
  virtual void GetRange2(float* start, float* end) = 0;  // 4
  virtual void GetRange3(float* start, float* end) = 0;  // 5
  virtual void GetRange4(float* start, float* end) = 0;  // 6
  virtual void GetRange5(float* start, float* end) = 0;  // 7
  virtual void GetRange6(float* start, float* end) = 0;  // 8
};

// All of the user's visual sources, videos and pictures together, numbered from 0. The
// operations without a source index act on the source chosen last by SelectSource.
struct IVideoData {
  virtual void Unused0() {}
  virtual void Release() = 0;
  virtual void Unused2() {}
  virtual void SelectSource(int index) = 0;  // 3
  virtual void Unused4() {}
  virtual int GetSourceCount() = 0;  // 5
  virtual void Unused6() {}
  virtual int GetPictureCount() = 0;  // 7
  virtual int GetNameLength() = 0;    // 8: characters without the terminator
  virtual void GetName(char* name) = 0;  // 9: the name and its terminator
  virtual void Unused10() {}
  virtual void Unused11() {}
  virtual int GetSliceCount() = 0;                 // 12
  virtual void GetSlices(HostHandle* slices) = 0;  // 13: ISlice handles the caller takes over
  virtual int GetShotBoundCount() = 0;             // 14
  virtual void GetShotBounds(float* times) = 0;    // 15
  virtual float GetVideoLength() = 0;              // 16
  virtual float GetSourceValue(int index) = 0;     // 17
  virtual void Unused18() {}
  virtual std::int32_t GetSourceTag() = 0;        // 19
  virtual std::uint8_t IsVideo(int index) = 0;    // 20: 1 for a video, 0 for a picture
  virtual int GetHighlightCount() = 0;            // 21
  virtual void GetHighlights(float* pairs) = 0;   // 22: (start, end) pairs
  virtual int GetRangeCount() = 0;                // 23
  virtual void GetRanges(float* pairs) = 0;       // 24: (start, end) pairs
  virtual float GetSpanStart() = 0;               // 25
  virtual float GetSpanEnd() = 0;                 // 26
  virtual std::uint8_t GetSourceFlag() = 0;       // 27
  virtual void Prepare() = 0;                     // 28: once at the start of every make
};

// All songs of the production, numbered from 0 in production order. The series getters hand
// out a new ITimedData over the window [start, end].
struct IMusicData {
  virtual void Unused0() {}
  virtual void Release() = 0;
  virtual void Unused2() {}
  virtual void Unused3() {}
  virtual float GetDuration() = 0;  // 4
  virtual void Unused5() {}
  virtual void SetProductionDuration(float seconds) = 0;  // 6: when there is a song
  virtual void Unused7() {}
  virtual void SelectSong(int index) = 0;  // 8
  virtual void Unused9() {}
  virtual int GetSongCount() = 0;                              // 10
  virtual std::int32_t GetSongTag() = 0;                       // 11: of the current song
  virtual int GetSongNameLength(int song) = 0;                 // 12
  virtual void GetSongName(int song, char* name) = 0;          // 13
  virtual void Unused14() {}
  virtual void Unused15() {}
  virtual void GetTempo(float start, float end, HostHandle* series) = 0;  // 16: beats per minute
  virtual void Unused17() {}
  virtual void GetEvents(float start, float end, HostHandle* series) = 0;  // 18
  virtual void Unused19() {}
  virtual void GetHits(float start, float end, HostHandle* series) = 0;  // 20
  virtual void Unused21() {}
  virtual void Unused22() {}
  virtual void Unused23() {}
  virtual void Unused24() {}
  virtual void Unused25() {}
  virtual void GetLoudness(float start, float end, HostHandle* series) = 0;  // 26
  virtual void Unused27() {}
  virtual void GetAudioInfo(HostHandle* info) = 0;  // 28: of the current song
  virtual void GetPeaks(int song, std::int16_t* negative, std::int16_t* positive) = 0;  // 29
  virtual void Unused30() {}
  virtual void Unused31() {}
  virtual void SetFixedDuration(float seconds) = 0;  // 32
  virtual void PrepareA() = 0;                       // 33
  virtual void PrepareB() = 0;                       // 34
  virtual void PrepareC() = 0;                       // 35
  virtual void SetDurationWithoutSongs(float seconds) = 0;  // 36
};

// Makes new, empty data objects of the four kinds.
struct IPLInterfaceObjectFactory {
  virtual void Unused0() {}
  virtual void Release() = 0;
  virtual void Unused2() {}
  virtual void Unused3() {}
  virtual IVideoData* CreateVideoData() = 0;   // 4
  virtual IMusicData* CreateMusicData() = 0;   // 5
  virtual ISlice* CreateSlice() = 0;           // 6
  virtual ITimedData* CreateTimedData() = 0;   // 7
};
