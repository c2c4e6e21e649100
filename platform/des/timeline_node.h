// The nodes of the editing timeline: one class for every node type, answering the interfaces
// of its type. The model's fields are open to the validator, the XTL writer and the XTL reader
// of this library; callers outside it go through the interfaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/server.h"
#include "platform/des/journal.h"
#include "platform/des/timeline.h"

namespace winplat::des {

class Timeline;

class Node final : public IAMTimelineObj,
                   public IAMTimelineGroup,
                   public IAMTimelineComp,
                   public IAMTimelineTrack,
                   public IAMTimelineSrc,
                   public IAMTimelineEffectable,
                   public IAMTimelineEffect,
                   public IAMTimelineTransable,
                   public IAMTimelineTrans,
                   public IAMTimelineVirtualTrack,
                   public ObjectRoot,
                   public Journaled {
 public:
  // A new node of a timeline (null for none), with one reference for the caller.
  static Node* Create(ComServer& server, Timeline* timeline, TIMELINE_MAJOR_TYPE kind);

  // ---- the model ----
  const TIMELINE_MAJOR_TYPE kind;
  const LONG gen_id;
  Timeline* timeline;     // the timeline that made the node; no reference
  Node* parent = nullptr;  // no reference; a group's parent is null (its timeline holds it)
  // On the timeline; an effect on a source counts from the source's start. Groups,
  // compositions and tracks have no times of their own (see Extent).
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  // Among the parent's layers (tracks, compositions), its effects (effects) or the timeline's
  // groups (groups).
  LONG priority = 0;
  ComPtr<IPropertySetter> setter;
  GUID sub_object = GUID_NULL;
  LONG user_id = 0;
  std::vector<ComPtr<Node>> layers;       // groups and compositions, by priority
  std::vector<ComPtr<Node>> sources;      // tracks, by start
  std::vector<ComPtr<Node>> effects;      // groups, compositions, tracks, sources, by priority
  std::vector<ComPtr<Node>> transitions;  // groups, compositions, tracks, by start
  // Groups.
  AM_MEDIA_TYPE media_type{};
  double output_fps = 15.0;
  BOOL preview_mode = TRUE;
  int output_buffering = 30;
  // Sources.
  REFERENCE_TIME media_start = 0;
  REFERENCE_TIME media_stop = 0;
  std::u16string media_name;
  // Transitions.
  BOOL swap_inputs = FALSE;
  BOOL cuts_only = FALSE;
  std::optional<REFERENCE_TIME> cut_point;

  // The node's own times, or for a group, composition or track 0 to the latest stop of
  // anything below it.
  void Extent(REFERENCE_TIME* from, REFERENCE_TIME* to) const;
  // Whether a node of this kind may hold children of the kind as layers, sources, effects or
  // transitions.
  bool Holds(TIMELINE_MAJOR_TYPE child) const;
  // The list of this node that holds children of the kind (null when it holds none).
  std::vector<ComPtr<Node>>* ListFor(TIMELINE_MAJOR_TYPE child);
  // Takes the child into the list for its kind: layers and effects at the priority (-1 or
  // beyond the last appends), sources and transitions by start.
  void Adopt(Node* child, LONG at_priority);
  // Keeps a time-ordered list in order after a child's times changed.
  void ReorderByStart(std::vector<ComPtr<Node>>& list);

  std::string JournalName() const override;

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // ---- IAMTimelineObj ----
  HRESULT GetStartStop(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT GetStartStop2(REFTIME* start, REFTIME* stop) override;
  HRESULT FixTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT FixTimes2(REFTIME* start, REFTIME* stop) override;
  HRESULT SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT SetStartStop2(REFTIME start, REFTIME stop) override;
  HRESULT GetPropertySetter(IPropertySetter** setter) override;
  HRESULT SetPropertySetter(IPropertySetter* setter) override;
  HRESULT GetSubObject(IUnknown** object) override;
  HRESULT SetSubObject(IUnknown* object) override;
  HRESULT SetSubObjectGUID(GUID clsid) override;
  HRESULT SetSubObjectGUIDB(BSTR clsid) override;
  HRESULT GetSubObjectGUID(GUID* clsid) override;
  HRESULT GetSubObjectGUIDB(BSTR* clsid) override;
  HRESULT GetSubObjectLoaded(BOOL* loaded) override;
  HRESULT GetTimelineType(TIMELINE_MAJOR_TYPE* type) override;
  HRESULT SetTimelineType(TIMELINE_MAJOR_TYPE type) override;
  HRESULT GetUserID(LONG* id) override;
  HRESULT SetUserID(LONG id) override;
  HRESULT GetGenID(LONG* id) override;
  HRESULT GetUserName(BSTR* name) override;
  HRESULT SetUserName(BSTR name) override;
  HRESULT GetUserData(BYTE* data, LONG* size) override;
  HRESULT SetUserData(BYTE* data, LONG size) override;
  HRESULT GetMuted(BOOL* muted) override;
  HRESULT SetMuted(BOOL muted) override;
  HRESULT GetLocked(BOOL* locked) override;
  HRESULT SetLocked(BOOL locked) override;
  HRESULT GetDirtyRange(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT GetDirtyRange2(REFTIME* start, REFTIME* stop) override;
  HRESULT SetDirtyRange(REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT SetDirtyRange2(REFTIME start, REFTIME stop) override;
  HRESULT ClearDirty() override;
  HRESULT Remove() override;
  HRESULT RemoveAll() override;
  HRESULT GetTimelineNoRef(IAMTimeline** timeline) override;
  HRESULT GetGroupIBelongTo(IAMTimelineGroup** group) override;
  HRESULT GetEmbedDepth(LONG* depth) override;

  // ---- IAMTimelineGroup ----
  HRESULT SetTimeline(IAMTimeline* timeline) override;
  HRESULT GetTimeline(IAMTimeline** timeline) override;
  HRESULT GetPriority(LONG* priority) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT SetOutputFPS(double fps) override;
  HRESULT GetOutputFPS(double* fps) override;
  HRESULT SetGroupName(BSTR name) override;
  HRESULT GetGroupName(BSTR* name) override;
  HRESULT SetPreviewMode(BOOL preview) override;
  HRESULT GetPreviewMode(BOOL* preview) override;
  HRESULT SetMediaTypeForVB(LONG type) override;
  HRESULT GetOutputBuffering(int* frames) override;
  HRESULT SetOutputBuffering(int frames) override;
  HRESULT SetSmartRecompressFormat(LONG* format) override;
  HRESULT GetSmartRecompressFormat(LONG** format) override;
  HRESULT IsSmartRecompressFormatSet(BOOL* set) override;
  HRESULT IsRecompressFormatDirty(BOOL* dirty) override;
  HRESULT ClearRecompressFormatDirty() override;
  HRESULT SetRecompFormatFromSource(IAMTimelineSrc* source) override;

  // ---- IAMTimelineComp ----
  HRESULT VTrackInsBefore(IAMTimelineObj* layer, LONG priority) override;
  HRESULT VTrackSwapPriorities(LONG a, LONG b) override;
  HRESULT VTrackGetCount(LONG* count) override;
  HRESULT GetVTrack(IAMTimelineObj** layer, LONG priority) override;
  HRESULT GetCountOfType(LONG* count, LONG* count_with_comps, TIMELINE_MAJOR_TYPE type) override;
  HRESULT GetRecursiveLayerOfType(IAMTimelineObj** layer, LONG which, TIMELINE_MAJOR_TYPE type) override;
  HRESULT GetRecursiveLayerOfTypeI(IAMTimelineObj** layer, LONG* which, TIMELINE_MAJOR_TYPE type) override;
  HRESULT GetNextVTrack(IAMTimelineObj* layer, IAMTimelineObj** next) override;

  // ---- IAMTimelineTrack ----
  HRESULT SrcAdd(IAMTimelineObj* source) override;
  HRESULT GetNextSrc(IAMTimelineObj** source, REFERENCE_TIME* in_out) override;
  HRESULT GetNextSrc2(IAMTimelineObj** source, REFTIME* in_out) override;
  HRESULT MoveEverythingBy(REFERENCE_TIME start, REFERENCE_TIME by) override;
  HRESULT MoveEverythingBy2(REFTIME start, REFTIME by) override;
  HRESULT GetSourcesCount(LONG* count) override;
  HRESULT AreYouBlank(LONG* blank) override;
  HRESULT GetSrcAtTime(IAMTimelineObj** source, REFERENCE_TIME time, LONG direction) override;
  HRESULT GetSrcAtTime2(IAMTimelineObj** source, REFTIME time, LONG direction) override;
  HRESULT InsertSpace(REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT InsertSpace2(REFTIME start, REFTIME stop) override;
  HRESULT ZeroBetween(REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT ZeroBetween2(REFTIME start, REFTIME stop) override;
  HRESULT GetNextSrcEx(IAMTimelineObj* last, IAMTimelineObj** next) override;

  // ---- IAMTimelineSrc ----
  HRESULT GetMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT GetMediaTimes2(REFTIME* start, REFTIME* stop) override;
  HRESULT ModifyStopTime(REFERENCE_TIME stop) override;
  HRESULT ModifyStopTime2(REFTIME stop) override;
  HRESULT FixMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT FixMediaTimes2(REFTIME* start, REFTIME* stop) override;
  HRESULT SetMediaTimes(REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT SetMediaTimes2(REFTIME start, REFTIME stop) override;
  HRESULT SetMediaLength(REFERENCE_TIME length) override;
  HRESULT SetMediaLength2(REFTIME length) override;
  HRESULT GetMediaLength(REFERENCE_TIME* length) override;
  HRESULT GetMediaLength2(REFTIME* length) override;
  HRESULT GetMediaName(BSTR* name) override;
  HRESULT SetMediaName(BSTR name) override;
  HRESULT SpliceWithNext(IAMTimelineObj* next) override;
  HRESULT GetStreamNumber(LONG* stream) override;
  HRESULT SetStreamNumber(LONG stream) override;
  HRESULT IsNormalRate(BOOL* normal) override;
  HRESULT GetDefaultFPS(double* fps) override;
  HRESULT SetDefaultFPS(double fps) override;
  HRESULT GetStretchMode(int* mode) override;
  HRESULT SetStretchMode(int mode) override;

  // ---- IAMTimelineEffectable ----
  HRESULT EffectInsBefore(IAMTimelineObj* effect, LONG priority) override;
  HRESULT EffectSwapPriorities(LONG a, LONG b) override;
  HRESULT EffectGetCount(LONG* count) override;
  HRESULT GetEffect(IAMTimelineObj** effect, LONG priority) override;

  // ---- IAMTimelineEffect ----
  HRESULT EffectGetPriority(LONG* priority) override;

  // ---- IAMTimelineTransable ----
  HRESULT TransAdd(IAMTimelineObj* transition) override;
  HRESULT TransGetCount(LONG* count) override;
  HRESULT GetNextTrans(IAMTimelineObj** transition, REFERENCE_TIME* in_out) override;
  HRESULT GetNextTrans2(IAMTimelineObj** transition, REFTIME* in_out) override;
  HRESULT GetTransAtTime(IAMTimelineObj** transition, REFERENCE_TIME time, LONG direction) override;
  HRESULT GetTransAtTime2(IAMTimelineObj** transition, REFTIME time, LONG direction) override;

  // ---- IAMTimelineTrans ----
  HRESULT GetCutPoint(REFERENCE_TIME* time) override;
  HRESULT GetCutPoint2(REFTIME* time) override;
  HRESULT SetCutPoint(REFERENCE_TIME time) override;
  HRESULT SetCutPoint2(REFTIME time) override;
  HRESULT GetSwapInputs(BOOL* swap) override;
  HRESULT SetSwapInputs(BOOL swap) override;
  HRESULT GetCutsOnly(BOOL* cuts_only) override;
  HRESULT SetCutsOnly(BOOL cuts_only) override;

  // ---- IAMTimelineVirtualTrack ----
  HRESULT TrackGetPriority(LONG* priority) override;
  HRESULT SetTrackDirty() override;

 private:
  Node(ComServer& server, Timeline* timeline, TIMELINE_MAJOR_TYPE kind);
  ~Node() override;

  // A method that no caller of the timeline uses: it is journaled and answers E_NOTIMPL.
  HRESULT NotBuilt(const char* method) const;
  // The bodies of SetStartStop(2) and SetMediaTimes(2).
  HRESULT PutTimes(REFERENCE_TIME from, REFERENCE_TIME to);
  HRESULT PutMediaTimes(REFERENCE_TIME from, REFERENCE_TIME to);
  // Inserts a free node of the wanted kind into this node (the checks of VTrackInsBefore,
  // EffectInsBefore, TransAdd and SrcAdd).
  HRESULT Insert(const char* method, IAMTimelineObj* child, TIMELINE_MAJOR_TYPE wanted, LONG at_priority);
  // The sources of this track that a new source over [from, to) leaves, cuts back or takes
  // away; false when the new source lies inside one of them.
  bool MakeRoomFor(REFERENCE_TIME from, REFERENCE_TIME to);
  // The child at the priority, with a reference, for the Get* methods of layers and effects.
  HRESULT ChildAt(const char* method, const std::vector<ComPtr<Node>>& list, IAMTimelineObj** out, LONG at) const;
};

// Sources, effects and transitions have times of their own; groups, compositions and tracks
// span what they hold.
inline bool HasOwnTimes(TIMELINE_MAJOR_TYPE kind) {
  return kind == TIMELINE_MAJOR_TYPE_SOURCE || kind == TIMELINE_MAJOR_TYPE_EFFECT ||
         kind == TIMELINE_MAJOR_TYPE_TRANSITION;
}

// The node behind an interface of one, or null for anything else. No reference is added:
// the caller's own keeps it alive.
Node* NodeOf(IUnknown* object);

// Seconds to reference time, to the nearest unit; false for a value out of range.
bool SecondsToReference(REFTIME seconds, REFERENCE_TIME* out);
inline REFTIME ReferenceToSeconds(REFERENCE_TIME time) { return static_cast<REFTIME>(time) / 1e7; }

}  // namespace winplat::des
