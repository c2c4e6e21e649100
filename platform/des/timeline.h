// The editing timeline: a tree of nodes that describes a production. A timeline holds groups
// (one output stream each, video or audio, with its media type and frame rate); groups and
// compositions hold layers (tracks and compositions) by priority, 0 lowest; tracks hold
// sources in time order; groups, compositions, tracks and sources hold effects by priority;
// groups, compositions and tracks hold transitions in time order. Node times are reference
// times (100-ns units) on the timeline, except those of an effect on a source, which count
// from the source's start. Every node may carry a property setter, a sub-object class (the
// effect, transition or source class that renders it) and a user id.
//
// Priorities: inserting at priority -1, or beyond the last one, appends; inserting at an
// occupied priority puts the new node there and moves that node and every later one up by one.
//
// Results: E_POINTER for a null out pointer or a null node; E_INVALIDARG for a node of the
// wrong type, a node that already has a parent, stop before start, an index out of range or
// a frame rate that is not above 0; E_NOTIMPL for the members no caller uses.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/des/media_type.h"
#include "platform/des/property_setter.h"

enum TIMELINE_MAJOR_TYPE : std::int32_t {
  TIMELINE_MAJOR_TYPE_COMPOSITE = 1,
  TIMELINE_MAJOR_TYPE_TRACK = 2,
  TIMELINE_MAJOR_TYPE_SOURCE = 4,
  TIMELINE_MAJOR_TYPE_TRANSITION = 8,
  TIMELINE_MAJOR_TYPE_EFFECT = 16,
  TIMELINE_MAJOR_TYPE_GROUP = 128,
};

inline constexpr IID IID_IAMTimeline{0x78530B74, 0x61F9, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineObj{0x78530B77, 0x61F9, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineSrc{0x78530B79, 0x61F9, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineGroup{0x9EED4F00, 0xB8A6, 0x11D2, {0x80, 0x23, 0x00, 0xC0, 0xDF, 0x10, 0xD4, 0x34}};
inline constexpr IID IID_IAMTimelineComp{0xEAE58536, 0x622E, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineEffectable{
    0xEAE58537, 0x622E, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineTrack{0xEAE58538, 0x622E, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineEffect{
    0xBCE0C264, 0x622D, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineTrans{0xBCE0C265, 0x622D, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineTransable{
    0x378FA386, 0x622E, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr IID IID_IAMTimelineVirtualTrack{
    0xA8ED5F80, 0xC2C7, 0x11D2, {0x8D, 0x39, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20}};
inline constexpr IID IID_IAMTimelineSplittable{
    0xA0F840A0, 0xD590, 0x11D2, {0x8D, 0x55, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20}};

inline constexpr CLSID CLSID_AMTimeline{0x78530B75, 0x61F9, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
// Sub-object classes of the editing services that timelines name: the source of a solid
// colour (property "Color") and the audio mixer of a track's volume (property "Vol").
inline constexpr CLSID CLSID_ColorSource{0x0CFDD070, 0x581A, 0x11D2, {0x9E, 0xE6, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr CLSID CLSID_AudMixer{0x036A9790, 0xC153, 0x11D2, {0x9E, 0xF7, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

struct IAMTimeline;
struct IAMTimelineGroup;
struct IAMTimelineSrc;
struct IMediaLocator;

struct IAMTimelineObj : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineObj;
  // A group, composition or track spans 0 to the latest stop of anything below it, and takes
  // no times of its own.
  virtual HRESULT GetStartStop(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT GetStartStop2(REFTIME* start, REFTIME* stop) = 0;
  virtual HRESULT FixTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT FixTimes2(REFTIME* start, REFTIME* stop) = 0;
  virtual HRESULT SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  // Seconds, to the nearest reference time.
  virtual HRESULT SetStartStop2(REFTIME start, REFTIME stop) = 0;
  // S_FALSE with null when the node has none.
  virtual HRESULT GetPropertySetter(IPropertySetter** setter) = 0;
  // Keeps a reference to setter; null takes the node's setter away.
  virtual HRESULT SetPropertySetter(IPropertySetter* setter) = 0;
  virtual HRESULT GetSubObject(IUnknown** object) = 0;
  virtual HRESULT SetSubObject(IUnknown* object) = 0;
  virtual HRESULT SetSubObjectGUID(GUID clsid) = 0;
  // The class as braced text, either case; E_INVALIDARG for text that is no such form.
  virtual HRESULT SetSubObjectGUIDB(BSTR clsid) = 0;
  virtual HRESULT GetSubObjectGUID(GUID* clsid) = 0;
  virtual HRESULT GetSubObjectGUIDB(BSTR* clsid) = 0;
  virtual HRESULT GetSubObjectLoaded(BOOL* loaded) = 0;
  virtual HRESULT GetTimelineType(TIMELINE_MAJOR_TYPE* type) = 0;
  virtual HRESULT SetTimelineType(TIMELINE_MAJOR_TYPE type) = 0;
  virtual HRESULT GetUserID(LONG* id) = 0;
  virtual HRESULT SetUserID(LONG id) = 0;
  // A number of the node's own, unique in the process.
  virtual HRESULT GetGenID(LONG* id) = 0;
  virtual HRESULT GetUserName(BSTR* name) = 0;
  virtual HRESULT SetUserName(BSTR name) = 0;
  virtual HRESULT GetUserData(BYTE* data, LONG* size) = 0;
  virtual HRESULT SetUserData(BYTE* data, LONG size) = 0;
  virtual HRESULT GetMuted(BOOL* muted) = 0;
  virtual HRESULT SetMuted(BOOL muted) = 0;
  virtual HRESULT GetLocked(BOOL* locked) = 0;
  virtual HRESULT SetLocked(BOOL locked) = 0;
  virtual HRESULT GetDirtyRange(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT GetDirtyRange2(REFTIME* start, REFTIME* stop) = 0;
  virtual HRESULT SetDirtyRange(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  virtual HRESULT SetDirtyRange2(REFTIME start, REFTIME stop) = 0;
  virtual HRESULT ClearDirty() = 0;
  virtual HRESULT Remove() = 0;
  virtual HRESULT RemoveAll() = 0;
  // The timeline that made the node, without a reference; E_FAIL once it is gone.
  virtual HRESULT GetTimelineNoRef(IAMTimeline** timeline) = 0;
  virtual HRESULT GetGroupIBelongTo(IAMTimelineGroup** group) = 0;
  virtual HRESULT GetEmbedDepth(LONG* depth) = 0;
};

struct IAMTimeline : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimeline;
  // A new node of the type that belongs to this timeline and to no parent yet.
  virtual HRESULT CreateEmptyNode(IAMTimelineObj** node, TIMELINE_MAJOR_TYPE type) = 0;
  // Appends a group node; its priority is its index.
  virtual HRESULT AddGroup(IAMTimelineObj* group) = 0;
  virtual HRESULT RemGroupFromList(IAMTimelineObj* group) = 0;
  virtual HRESULT GetGroup(IAMTimelineObj** group, LONG which) = 0;
  virtual HRESULT GetGroupCount(LONG* count) = 0;
  virtual HRESULT ClearAllGroups() = 0;
  virtual HRESULT GetInsertMode(LONG* mode) = 0;
  virtual HRESULT SetInsertMode(LONG mode) = 0;
  virtual HRESULT EnableTransitions(BOOL enabled) = 0;
  virtual HRESULT TransitionsEnabled(BOOL* enabled) = 0;
  virtual HRESULT EnableEffects(BOOL enabled) = 0;
  virtual HRESULT EffectsEnabled(BOOL* enabled) = 0;
  virtual HRESULT SetInterestRange(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  virtual HRESULT GetDuration(REFERENCE_TIME* duration) = 0;
  virtual HRESULT GetDuration2(REFTIME* duration) = 0;
  virtual HRESULT SetDefaultFPS(double fps) = 0;
  // 15 until set.
  virtual HRESULT GetDefaultFPS(double* fps) = 0;
  virtual HRESULT IsDirty(BOOL* dirty) = 0;
  virtual HRESULT GetDirtyRange(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT GetCountOfType(LONG group, LONG* count, LONG* count_with_comps, TIMELINE_MAJOR_TYPE type) = 0;
  virtual HRESULT ValidateSourceNames(LONG flags, IMediaLocator* locator, std::intptr_t notify_event) = 0;
  virtual HRESULT SetDefaultTransition(GUID* clsid) = 0;
  virtual HRESULT GetDefaultTransition(GUID* clsid) = 0;
  virtual HRESULT SetDefaultEffect(GUID* clsid) = 0;
  virtual HRESULT GetDefaultEffect(GUID* clsid) = 0;
  virtual HRESULT SetDefaultTransitionB(BSTR clsid) = 0;
  virtual HRESULT GetDefaultTransitionB(BSTR* clsid) = 0;
  virtual HRESULT SetDefaultEffectB(BSTR clsid) = 0;
  virtual HRESULT GetDefaultEffectB(BSTR* clsid) = 0;
};

// A group: the root of one output stream.
struct IAMTimelineGroup : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineGroup;
  virtual HRESULT SetTimeline(IAMTimeline* timeline) = 0;
  virtual HRESULT GetTimeline(IAMTimeline** timeline) = 0;
  virtual HRESULT GetPriority(LONG* priority) = 0;
  // A copy with its own format block, for the caller to free (FreeMediaType); all zero until
  // set.
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE* type) = 0;
  // Keeps a copy. The major type must be video or audio (E_INVALIDARG), a format block must be
  // present when its size is not 0 (E_POINTER).
  virtual HRESULT SetMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetOutputFPS(double fps) = 0;
  // 15 until set.
  virtual HRESULT GetOutputFPS(double* fps) = 0;
  virtual HRESULT SetGroupName(BSTR name) = 0;
  virtual HRESULT GetGroupName(BSTR* name) = 0;
  virtual HRESULT SetPreviewMode(BOOL preview) = 0;
  // TRUE until set.
  virtual HRESULT GetPreviewMode(BOOL* preview) = 0;
  virtual HRESULT SetMediaTypeForVB(LONG type) = 0;
  // 30 until set.
  virtual HRESULT GetOutputBuffering(int* frames) = 0;
  // At least 0 (E_INVALIDARG otherwise).
  virtual HRESULT SetOutputBuffering(int frames) = 0;
  virtual HRESULT SetSmartRecompressFormat(LONG* format) = 0;
  virtual HRESULT GetSmartRecompressFormat(LONG** format) = 0;
  virtual HRESULT IsSmartRecompressFormatSet(BOOL* set) = 0;
  virtual HRESULT IsRecompressFormatDirty(BOOL* dirty) = 0;
  virtual HRESULT ClearRecompressFormatDirty() = 0;
  virtual HRESULT SetRecompFormatFromSource(IAMTimelineSrc* source) = 0;
};

// Groups and compositions: their layers.
struct IAMTimelineComp : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineComp;
  // Inserts a track or composition that has no parent at the priority (see the top).
  virtual HRESULT VTrackInsBefore(IAMTimelineObj* layer, LONG priority) = 0;
  virtual HRESULT VTrackSwapPriorities(LONG a, LONG b) = 0;
  virtual HRESULT VTrackGetCount(LONG* count) = 0;
  virtual HRESULT GetVTrack(IAMTimelineObj** layer, LONG priority) = 0;
  // Layers of the type in the whole tree below and including this node; *count_with_comps
  // also counts the compositions (this one included).
  virtual HRESULT GetCountOfType(LONG* count, LONG* count_with_comps, TIMELINE_MAJOR_TYPE type) = 0;
  // The which-th (from 0) of the layers that GetCountOfType counts with compositions, in the
  // order they are composed: each composition's layers by priority, a composition after its
  // own layers, this node last. E_INVALIDARG past the end.
  virtual HRESULT GetRecursiveLayerOfType(IAMTimelineObj** layer, LONG which, TIMELINE_MAJOR_TYPE type) = 0;
  virtual HRESULT GetRecursiveLayerOfTypeI(IAMTimelineObj** layer, LONG* which, TIMELINE_MAJOR_TYPE type) = 0;
  // The layer after the given one by priority (the first for null); S_FALSE with null after
  // the last; E_INVALIDARG for a node that is no layer of this one.
  virtual HRESULT GetNextVTrack(IAMTimelineObj* layer, IAMTimelineObj** next) = 0;
};

// Tracks: their sources, kept in time order without overlaps. A source added over others
// takes the time it covers: sources it covers wholly leave the track, and sources it
// overlaps are cut back (their media window with them, at their own rate). A source that
// would lie inside another one is refused (E_INVALIDARG).
struct IAMTimelineTrack : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineTrack;
  virtual HRESULT SrcAdd(IAMTimelineObj* source) = 0;
  virtual HRESULT GetNextSrc(IAMTimelineObj** source, REFERENCE_TIME* in_out) = 0;
  virtual HRESULT GetNextSrc2(IAMTimelineObj** source, REFTIME* in_out) = 0;
  virtual HRESULT MoveEverythingBy(REFERENCE_TIME start, REFERENCE_TIME by) = 0;
  virtual HRESULT MoveEverythingBy2(REFTIME start, REFTIME by) = 0;
  virtual HRESULT GetSourcesCount(LONG* count) = 0;
  virtual HRESULT AreYouBlank(LONG* blank) = 0;
  virtual HRESULT GetSrcAtTime(IAMTimelineObj** source, REFERENCE_TIME time, LONG direction) = 0;
  virtual HRESULT GetSrcAtTime2(IAMTimelineObj** source, REFTIME time, LONG direction) = 0;
  virtual HRESULT InsertSpace(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  virtual HRESULT InsertSpace2(REFTIME start, REFTIME stop) = 0;
  virtual HRESULT ZeroBetween(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  virtual HRESULT ZeroBetween2(REFTIME start, REFTIME stop) = 0;
  virtual HRESULT GetNextSrcEx(IAMTimelineObj* last, IAMTimelineObj** next) = 0;
};

// Sources: the media file and the window of it that plays.
struct IAMTimelineSrc : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineSrc;
  virtual HRESULT GetMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT GetMediaTimes2(REFTIME* start, REFTIME* stop) = 0;
  virtual HRESULT ModifyStopTime(REFERENCE_TIME stop) = 0;
  virtual HRESULT ModifyStopTime2(REFTIME stop) = 0;
  virtual HRESULT FixMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT FixMediaTimes2(REFTIME* start, REFTIME* stop) = 0;
  virtual HRESULT SetMediaTimes(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  virtual HRESULT SetMediaTimes2(REFTIME start, REFTIME stop) = 0;
  virtual HRESULT SetMediaLength(REFERENCE_TIME length) = 0;
  virtual HRESULT SetMediaLength2(REFTIME length) = 0;
  virtual HRESULT GetMediaLength(REFERENCE_TIME* length) = 0;
  virtual HRESULT GetMediaLength2(REFTIME* length) = 0;
  virtual HRESULT GetMediaName(BSTR* name) = 0;
  // Keeps a copy; null is the empty name.
  virtual HRESULT SetMediaName(BSTR name) = 0;
  virtual HRESULT SpliceWithNext(IAMTimelineObj* next) = 0;
  virtual HRESULT GetStreamNumber(LONG* stream) = 0;
  virtual HRESULT SetStreamNumber(LONG stream) = 0;
  virtual HRESULT IsNormalRate(BOOL* normal) = 0;
  virtual HRESULT GetDefaultFPS(double* fps) = 0;
  virtual HRESULT SetDefaultFPS(double fps) = 0;
  virtual HRESULT GetStretchMode(int* mode) = 0;
  virtual HRESULT SetStretchMode(int mode) = 0;
};

// Groups, compositions, tracks and sources: their effects by priority.
struct IAMTimelineEffectable : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineEffectable;
  // Inserts an effect node that has no parent at the priority (see the top).
  virtual HRESULT EffectInsBefore(IAMTimelineObj* effect, LONG priority) = 0;
  virtual HRESULT EffectSwapPriorities(LONG a, LONG b) = 0;
  virtual HRESULT EffectGetCount(LONG* count) = 0;
  virtual HRESULT GetEffect(IAMTimelineObj** effect, LONG priority) = 0;
};

struct IAMTimelineEffect : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineEffect;
  // E_INVALIDARG when the effect has no parent.
  virtual HRESULT EffectGetPriority(LONG* priority) = 0;
};

// Groups, compositions and tracks: their transitions, in time order.
struct IAMTimelineTransable : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineTransable;
  // Adds a transition node that has no parent.
  virtual HRESULT TransAdd(IAMTimelineObj* transition) = 0;
  virtual HRESULT TransGetCount(LONG* count) = 0;
  virtual HRESULT GetNextTrans(IAMTimelineObj** transition, REFERENCE_TIME* in_out) = 0;
  virtual HRESULT GetNextTrans2(IAMTimelineObj** transition, REFTIME* in_out) = 0;
  virtual HRESULT GetTransAtTime(IAMTimelineObj** transition, REFERENCE_TIME time, LONG direction) = 0;
  virtual HRESULT GetTransAtTime2(IAMTimelineObj** transition, REFTIME time, LONG direction) = 0;
};

// A transition blends the layers below its parent (input A) into its parent (input B).
struct IAMTimelineTrans : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineTrans;
  // Where a cuts-only transition cuts, from the transition's start; its middle until set.
  virtual HRESULT GetCutPoint(REFERENCE_TIME* time) = 0;
  virtual HRESULT GetCutPoint2(REFTIME* time) = 0;
  virtual HRESULT SetCutPoint(REFERENCE_TIME time) = 0;
  virtual HRESULT SetCutPoint2(REFTIME time) = 0;
  virtual HRESULT GetSwapInputs(BOOL* swap) = 0;
  virtual HRESULT SetSwapInputs(BOOL swap) = 0;
  virtual HRESULT GetCutsOnly(BOOL* cuts_only) = 0;
  virtual HRESULT SetCutsOnly(BOOL cuts_only) = 0;
};

// Tracks and compositions as layers of their parent.
struct IAMTimelineVirtualTrack : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineVirtualTrack;
  // E_INVALIDARG when the layer has no parent.
  virtual HRESULT TrackGetPriority(LONG* priority) = 0;
  virtual HRESULT SetTrackDirty() = 0;
};

struct IAMTimelineSplittable : IUnknown {
  static constexpr const IID& kIid = IID_IAMTimelineSplittable;
  virtual HRESULT SplitAt(REFERENCE_TIME time) = 0;
  virtual HRESULT SplitAt2(REFTIME time) = 0;
};
