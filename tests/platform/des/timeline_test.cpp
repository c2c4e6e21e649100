// The timeline's nodes through their interfaces: priorities, insertion rules, sources on a
// track, times, groups and the layer walks.
#include <gtest/gtest.h>

#include <vector>

#include "des_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"

namespace {

using winplat::ComPtr;

// Drives the timeline's nodes through their interfaces and checks the rules that hold between
// them. The fixture makes nodes on timeline_, the tests give them user ids as names, put them
// together, and read the order back with LayerIds and EffectIds. Refusals are checked by their
// code and then by the state, which has to be as before. Times are in units of 100 ns, so kSecond
// turns them into seconds; media times are given apart from the times on the timeline, and the two
// may run at different speeds.
constexpr REFERENCE_TIME kSecond = 10'000'000;

// User ids stand for names: each node of a case carries its own.
std::vector<LONG> LayerIds(const ComPtr<IAMTimelineComp>& comp) {
  std::vector<LONG> ids;
  LONG count = 0;
  EXPECT_EQ(comp->VTrackGetCount(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IAMTimelineObj> layer;
    EXPECT_EQ(comp->GetVTrack(layer.Put(), i), S_OK);
    ComPtr<IAMTimelineVirtualTrack> virtual_track;
    EXPECT_EQ(layer.As(&virtual_track), S_OK);
    LONG priority = -1, id = 0;
    EXPECT_EQ(virtual_track->TrackGetPriority(&priority), S_OK);
    // Priorities have no gaps: the one a layer reports is the index it was fetched by, whatever
    // number was asked for on insertion.
    EXPECT_EQ(priority, i);
    layer->GetUserID(&id);
    ids.push_back(id);
  }
  return ids;
}

// The same reading for effects: fetched by index, each has to report that index as its priority.
std::vector<LONG> EffectIds(const ComPtr<IAMTimelineEffectable>& parent) {
  std::vector<LONG> ids;
  LONG count = 0;
  EXPECT_EQ(parent->EffectGetCount(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IAMTimelineObj> effect;
    EXPECT_EQ(parent->GetEffect(effect.Put(), i), S_OK);
    ComPtr<IAMTimelineEffect> as_effect;
    EXPECT_EQ(effect.As(&as_effect), S_OK);
    LONG priority = -1, id = 0;
    EXPECT_EQ(as_effect->EffectGetPriority(&priority), S_OK);
    EXPECT_EQ(priority, i);
    effect->GetUserID(&id);
    ids.push_back(id);
  }
  return ids;
}

// One call of a case: the node's user id and the priority asked for, where -1 means at the end.
struct Insertion {
  LONG id;
  LONG priority;
};

struct PriorityCase {
  const char* name;
  std::vector<Insertion> insertions;
  std::vector<LONG> order;  // ids by priority afterwards
};

// Insertions run from left to right, each on the list the earlier ones left. In "far beyond the
// last", 3 asks for 10000 and lands at 2, and 4 then asks for 0 and moves the rest up: 4, 1, 2, 3.
// The number 10000 is not kept anywhere.
const PriorityCase kPriorityCases[] = {
    {"append", {{1, -1}, {2, -1}, {3, -1}}, {1, 2, 3}},
    {"front", {{1, -1}, {2, -1}, {3, 0}}, {3, 1, 2}},
    {"occupied middle moves it and later ones up", {{1, -1}, {2, -1}, {3, -1}, {4, 1}}, {1, 4, 2, 3}},
    {"at the count appends", {{1, -1}, {2, 1}}, {1, 2}},
    {"far beyond the last appends", {{1, -1}, {2, -1}, {3, 10000}, {4, 0}}, {4, 1, 2, 3}},
    {"into an empty list", {{1, 5}}, {1}},
};

TEST_F(DesTest, LayersAndEffectsTakeTheirPriorities) {
  for (const PriorityCase& c : kPriorityCases) {
    SCOPED_TRACE(c.name);
    // New parents for every case, since priorities depend on what is already there.
    ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
    ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
    for (const Insertion& in : c.insertions) {
      // Odd ids become tracks and even ones compositions, so that both kinds share one numbering.
      ComPtr<IAMTimelineObj> layer = Node(in.id % 2 ? TIMELINE_MAJOR_TYPE_TRACK : TIMELINE_MAJOR_TYPE_COMPOSITE);
      layer->SetUserID(in.id);
      EXPECT_EQ(As<IAMTimelineComp>(group)->VTrackInsBefore(layer.Get(), in.priority), S_OK);
      ComPtr<IAMTimelineObj> effect = Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, kSecond);
      effect->SetUserID(in.id);
      // The same insertions go to a track's effects, because layers and effects are to follow the
      // same rule.
      EXPECT_EQ(As<IAMTimelineEffectable>(track)->EffectInsBefore(effect.Get(), in.priority), S_OK);
    }
    EXPECT_EQ(LayerIds(As<IAMTimelineComp>(group)), c.order);
    EXPECT_EQ(EffectIds(As<IAMTimelineEffectable>(track)), c.order);
  }
}

TEST_F(DesTest, InsertionsThatCannotBeChangeNothing) {
  ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
  ComPtr<IAMTimelineObj> outer = Node(TIMELINE_MAJOR_TYPE_COMPOSITE);
  ComPtr<IAMTimelineObj> inner = Node(TIMELINE_MAJOR_TYPE_COMPOSITE);
  ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
  // Gives inner and track their parents: the refusals below need nodes that already stand
  // somewhere.
  ASSERT_EQ(As<IAMTimelineComp>(outer)->VTrackInsBefore(inner.Get(), -1), S_OK);
  ASSERT_EQ(As<IAMTimelineComp>(group)->VTrackInsBefore(track.Get(), -1), S_OK);

  // A second timeline, only to make a node that does not belong to timeline_.
  ComPtr<IAMTimeline> other;
  ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline, other.PutVoid()), S_OK);
  ComPtr<IAMTimelineObj> foreign;
  ASSERT_EQ(other->CreateEmptyNode(foreign.Put(), TIMELINE_MAJOR_TYPE_TRACK), S_OK);

  const ComPtr<IAMTimelineComp> comp = As<IAMTimelineComp>(group);
  EXPECT_EQ(comp->VTrackInsBefore(nullptr, -1), E_POINTER);
  // The unnamed node lives until the end of the statement, so the pointer is good for the whole
  // call.
  EXPECT_EQ(comp->VTrackInsBefore(Node(TIMELINE_MAJOR_TYPE_SOURCE).Get(), -1), E_INVALIDARG) << "no layer";
  EXPECT_EQ(comp->VTrackInsBefore(Node(TIMELINE_MAJOR_TYPE_GROUP).Get(), -1), E_INVALIDARG) << "a group is no layer";
  EXPECT_EQ(comp->VTrackInsBefore(track.Get(), -1), E_INVALIDARG) << "has a parent already";
  EXPECT_EQ(comp->VTrackInsBefore(inner.Get(), -1), E_INVALIDARG) << "has a parent already";
  EXPECT_EQ(comp->VTrackInsBefore(foreign.Get(), -1), E_INVALIDARG) << "of another timeline";
  // Only -1 stands for the end; a lower number is refused, not read as the same wish.
  EXPECT_EQ(comp->VTrackInsBefore(Node(TIMELINE_MAJOR_TYPE_TRACK).Get(), -2), E_INVALIDARG);
  // outer already holds inner, so taking it in would close a ring that no walk could leave.
  EXPECT_EQ(As<IAMTimelineComp>(inner)->VTrackInsBefore(outer.Get(), -1), E_INVALIDARG) << "below itself";
  LONG count = 0;
  comp->VTrackGetCount(&count);
  // Still the one track from the start: none of the refused calls left a layer behind.
  EXPECT_EQ(count, 1);

  // The parent is right and the kind of node wrong in each of these: a transition as an effect, an
  // effect as a transition, a track as a source and a track as a group.
  EXPECT_EQ(As<IAMTimelineEffectable>(track)->EffectInsBefore(Node(TIMELINE_MAJOR_TYPE_TRANSITION).Get(), -1),
            E_INVALIDARG);
  EXPECT_EQ(As<IAMTimelineTransable>(track)->TransAdd(Node(TIMELINE_MAJOR_TYPE_EFFECT).Get()), E_INVALIDARG);
  EXPECT_EQ(As<IAMTimelineTrack>(track)->SrcAdd(Node(TIMELINE_MAJOR_TYPE_TRACK).Get()), E_INVALIDARG);
  EXPECT_EQ(timeline_->AddGroup(track.Get()), E_INVALIDARG);
  ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
  EXPECT_EQ(timeline_->AddGroup(group.Get()), E_INVALIDARG) << "added twice";
  EXPECT_EQ(timeline_->GetGroupCount(&count), S_OK);
  // The second AddGroup was refused, so the group is listed once.
  EXPECT_EQ(count, 1);
}

TEST_F(DesTest, EveryNodeTypeAnswersItsOwnInterfaces) {
  struct Row {
    TIMELINE_MAJOR_TYPE type;
    // Whether the type answers each interface, in the order in which the interfaces are asked
    // below.
    bool group, comp, track, source, effectable, effect, transable, trans, layer;
  };
  const Row rows[] = {
      {TIMELINE_MAJOR_TYPE_GROUP, true, true, false, false, true, false, true, false, false},
      {TIMELINE_MAJOR_TYPE_COMPOSITE, false, true, false, false, true, false, true, false, true},
      {TIMELINE_MAJOR_TYPE_TRACK, false, false, true, false, true, false, true, false, true},
      {TIMELINE_MAJOR_TYPE_SOURCE, false, false, false, true, true, false, false, false, false},
      {TIMELINE_MAJOR_TYPE_EFFECT, false, false, false, false, false, true, false, false, false},
      {TIMELINE_MAJOR_TYPE_TRANSITION, false, false, false, false, false, false, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ComPtr<IAMTimelineObj> node = Node(row.type);
    // The pointer lives inside the lambda, so each answer is released before the next question.
    auto answers = [&](REFIID iid) {
      ComPtr<IUnknown> out;
      return SUCCEEDED(node->QueryInterface(iid, out.PutVoid()));
    };
    // Both answers count: an interface too many would let a caller take a node for something it is
    // not.
    EXPECT_EQ(answers(IID_IAMTimelineGroup), row.group);
    EXPECT_EQ(answers(IID_IAMTimelineComp), row.comp);
    EXPECT_EQ(answers(IID_IAMTimelineTrack), row.track);
    EXPECT_EQ(answers(IID_IAMTimelineSrc), row.source);
    EXPECT_EQ(answers(IID_IAMTimelineEffectable), row.effectable);
    EXPECT_EQ(answers(IID_IAMTimelineEffect), row.effect);
    EXPECT_EQ(answers(IID_IAMTimelineTransable), row.transable);
    EXPECT_EQ(answers(IID_IAMTimelineTrans), row.trans);
    EXPECT_EQ(answers(IID_IAMTimelineVirtualTrack), row.layer);
    TIMELINE_MAJOR_TYPE type{};
    EXPECT_EQ(node->GetTimelineType(&type), S_OK);
    EXPECT_EQ(type, row.type);
  }
  ComPtr<IAMTimelineObj> node;
  // None of the six types in the table. The call must fail and leave the pointer empty.
  EXPECT_EQ(timeline_->CreateEmptyNode(node.Put(), static_cast<TIMELINE_MAJOR_TYPE>(3)), E_INVALIDARG);
  EXPECT_FALSE(node);
}

// Sources on one track: a new one takes the time it covers from those already there.
struct Placed {
  // Times on the timeline first, then the part of the media shown in them. The defaulted
  // comparison takes in all four.
  REFERENCE_TIME start, stop, media_start, media_stop;
  bool operator==(const Placed&) const = default;
};

TEST_F(DesTest, NewSourcesTakeTheTimeTheyCover) {
  struct Case {
    const char* name;
    Placed existing;
    Placed added;
    HRESULT result;
    // Empty when the new source covers the old one completely and so removes it.
    std::vector<Placed> left;  // the existing source afterwards, if it stays
  };
  // The existing source plays its media at half speed: 4 s of timeline show 2 s of media.
  const Placed existing{2 * kSecond, 6 * kSecond, 10 * kSecond, 12 * kSecond};
  // A cut on the timeline moves the media time in proportion. Over the tail, 3 of 4 s stay, so 1.5
  // of the 2 s of media do: 10 to 11.5. Over the head, 1 s goes and the media starts half a second
  // later, at 10.5. "Apart" starts exactly where the old source stops, which is no overlap.
  // "Inside" would cut the old source in two and is refused.
  const Case cases[] = {
      {"apart", existing, {6 * kSecond, 8 * kSecond, 0, 2 * kSecond}, S_OK, {existing}},
      {"over the tail", existing, {5 * kSecond, 8 * kSecond, 0, 3 * kSecond}, S_OK,
       {{2 * kSecond, 5 * kSecond, 10 * kSecond, 11 * kSecond + kSecond / 2}}},
      {"over the head", existing, {0, 3 * kSecond, 0, 3 * kSecond}, S_OK,
       {{3 * kSecond, 6 * kSecond, 10 * kSecond + kSecond / 2, 12 * kSecond}}},
      {"over the whole", existing, {1 * kSecond, 6 * kSecond, 0, 5 * kSecond}, S_OK, {}},
      {"inside", existing, {3 * kSecond, 4 * kSecond, 0, kSecond}, E_INVALIDARG, {existing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
    ComPtr<IAMTimelineObj> first = Timed(TIMELINE_MAJOR_TYPE_SOURCE, c.existing.start, c.existing.stop);
    As<IAMTimelineSrc>(first)->SetMediaTimes(c.existing.media_start, c.existing.media_stop);
    ComPtr<IAMTimelineObj> second = Timed(TIMELINE_MAJOR_TYPE_SOURCE, c.added.start, c.added.stop);
    As<IAMTimelineSrc>(second)->SetMediaTimes(c.added.media_start, c.added.media_stop);
    const ComPtr<IAMTimelineTrack> as_track = As<IAMTimelineTrack>(track);
    ASSERT_EQ(as_track->SrcAdd(first.Get()), S_OK);
    EXPECT_EQ(as_track->SrcAdd(second.Get()), c.result);

    LONG count = 0;
    as_track->GetSourcesCount(&count);
    // The old source if it stays, and the new one if it was taken: 2 when apart, 1 over the whole,
    // 1 when refused.
    EXPECT_EQ(count, static_cast<LONG>(c.left.size()) + (c.result == S_OK ? 1 : 0));
    REFERENCE_TIME start, stop, media_start, media_stop;
    first->GetStartStop(&start, &stop);
    As<IAMTimelineSrc>(first)->GetMediaTimes(&media_start, &media_stop);
    // The test still holds a source that was removed, and its times then say nothing about the
    // track, so they are compared only if it stayed.
    if (!c.left.empty()) {
      EXPECT_EQ((Placed{start, stop, media_start, media_stop}), c.left[0]);
    }
  }
}

TEST_F(DesTest, TimesAreCheckedAndKeptInOrder) {
  ComPtr<IAMTimelineObj> effect = Node(TIMELINE_MAJOR_TYPE_EFFECT);
  // Refused, as a span may not end before it starts.
  EXPECT_EQ(effect->SetStartStop(2 * kSecond, kSecond), E_INVALIDARG);
  EXPECT_EQ(effect->SetStartStop(kSecond, kSecond), S_OK) << "an instant is a span";
  // Seconds go to the nearest unit, so that times read in seconds and written back stay.
  EXPECT_EQ(effect->SetStartStop2(0.1, 2.2), S_OK);
  REFERENCE_TIME start = 0, stop = 0;
  effect->GetStartStop(&start, &stop);
  EXPECT_EQ(start, 1'000'000);
  // 2.2 has no exact binary form, yet 2.2 s must come out as exactly 22,000,000 units.
  EXPECT_EQ(stop, 22'000'000);
  REFTIME start2 = 0, stop2 = 0;
  effect->GetStartStop2(&start2, &stop2);
  // Writes back what was just read in seconds. A stop that lost a unit on the way would shrink a
  // little with each round.
  EXPECT_EQ(effect->SetStartStop2(start2, stop2), S_OK);
  effect->GetStartStop(&start, &stop);
  EXPECT_EQ(stop, 22'000'000);
  // The order is right here; it is the size that is refused, as such times do not fit into 64
  // bits.
  EXPECT_EQ(effect->SetStartStop2(1e300, 2e300), E_INVALIDARG);

  // Groups, compositions and tracks span what they hold.
  ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
  // A track has no times of its own to set, only those that follow from what it holds.
  EXPECT_EQ(track->SetStartStop(0, kSecond), E_NOTIMPL);
  ComPtr<IAMTimelineObj> source = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 3 * kSecond, 7 * kSecond);
  ASSERT_EQ(As<IAMTimelineTrack>(track)->SrcAdd(source.Get()), S_OK);
  track->GetStartStop(&start, &stop);
  // The span starts at 0 although the only source starts at 3 s.
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, 7 * kSecond);

  // Transitions get their times after they were added; the track spans them too.
  ComPtr<IAMTimelineObj> late = Node(TIMELINE_MAJOR_TYPE_TRANSITION);
  ComPtr<IAMTimelineObj> early = Node(TIMELINE_MAJOR_TYPE_TRANSITION);
  late->SetUserID(2);
  early->SetUserID(1);
  const ComPtr<IAMTimelineTransable> transable = As<IAMTimelineTransable>(track);
  // Added before they have any times, and the later one first, so insertion cannot depend on the
  // order in time.
  ASSERT_EQ(transable->TransAdd(late.Get()), S_OK);
  ASSERT_EQ(transable->TransAdd(early.Get()), S_OK);
  ASSERT_EQ(late->SetStartStop(5 * kSecond, 6 * kSecond), S_OK);
  ASSERT_EQ(early->SetStartStop(kSecond, 2 * kSecond), S_OK);
  track->GetStartStop(&start, &stop);
  // The last transition ends at 6 s, before the source does, so the end stays at 7 s.
  EXPECT_EQ(stop, 7 * kSecond);
  LONG count = 0;
  transable->TransGetCount(&count);
  EXPECT_EQ(count, 2);
}

TEST_F(DesTest, GroupsKeepCopiesOfTheirSettings) {
  ComPtr<IAMTimelineObj> node = Node(TIMELINE_MAJOR_TYPE_GROUP);
  const ComPtr<IAMTimelineGroup> group = As<IAMTimelineGroup>(node);
  double fps = 0;
  BOOL preview = FALSE;
  int buffering = 0;
  group->GetOutputFPS(&fps);
  group->GetPreviewMode(&preview);
  group->GetOutputBuffering(&buffering);
  // The variables started at other values, so these three defaults come from the group.
  EXPECT_EQ(fps, 15.0);
  EXPECT_EQ(preview, TRUE);
  EXPECT_EQ(buffering, 30);
  // A rate of 0 would leave a frame without a length.
  EXPECT_EQ(group->SetOutputFPS(0), E_INVALIDARG);
  EXPECT_EQ(group->SetOutputBuffering(-1), E_INVALIDARG);
  EXPECT_EQ(group->SetOutputFPS(12.0), S_OK);
  EXPECT_EQ(group->SetPreviewMode(5), S_OK);
  group->GetPreviewMode(&preview);
  // The 5 given above reads back as TRUE, which is 1: whatever is not zero is kept as plain TRUE.
  EXPECT_EQ(preview, TRUE);

  AM_MEDIA_TYPE none{};
  EXPECT_EQ(group->GetMediaType(&none), S_OK);
  EXPECT_EQ(none.majortype, GUID_NULL) << "no media type until one is set";
  AM_MEDIA_TYPE wrong{};
  // A subtype in the place of the major type.
  wrong.majortype = MEDIASUBTYPE_RGB24;
  EXPECT_EQ(group->SetMediaType(&wrong), E_INVALIDARG);
  EXPECT_EQ(group->SetMediaType(nullptr), E_POINTER);

  VIDEOINFOHEADER info{};
  info.bmiHeader.biWidth = 720;
  info.bmiHeader.biHeight = 576;
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof info;
  // Points at the local header, so this type must not go to FreeMediaType; the copy got back
  // further down does.
  type.pbFormat = reinterpret_cast<BYTE*>(&info);
  ASSERT_EQ(group->SetMediaType(&type), S_OK);
  info.bmiHeader.biHeight = 480;  // the group keeps its own copy
  AM_MEDIA_TYPE got{};
  ASSERT_EQ(group->GetMediaType(&got), S_OK);
  ASSERT_NE(winplat::VideoInfoOf(got), nullptr);
  EXPECT_EQ(winplat::VideoInfoOf(got)->bmiHeader.biHeight, 576);
  // The block handed out by GetMediaType belongs to the caller. Once freed, got can be filled
  // again below.
  FreeMediaType(got);

  // An audio type without a format block is a type of its own.
  AM_MEDIA_TYPE audio{};
  audio.majortype = MEDIATYPE_Audio;
  EXPECT_EQ(group->SetMediaType(&audio), S_OK);
  ASSERT_EQ(group->GetMediaType(&got), S_OK);
  EXPECT_EQ(got.majortype, MEDIATYPE_Audio);
  // Nothing of the video header set earlier may remain after the change to audio.
  EXPECT_EQ(got.pbFormat, nullptr);
}

TEST_F(DesTest, LayerWalksComposeEachCompositionAfterItsLayers) {
  // group: track 1, composition 2 (track 3, composition 4 (track 5)), track 6
  ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
  std::vector<ComPtr<IAMTimelineObj>> nodes;
  // Appends a new node under the parent and keeps it in nodes, in the order of the calls, which is
  // also the order of the ids up to 6 except that the places count from 0: nodes[2] is track 3.
  auto add = [&](const ComPtr<IAMTimelineObj>& parent, TIMELINE_MAJOR_TYPE type, LONG id) {
    ComPtr<IAMTimelineObj> node = Node(type);
    node->SetUserID(id);
    EXPECT_EQ(As<IAMTimelineComp>(parent)->VTrackInsBefore(node.Get(), -1), S_OK);
    nodes.push_back(node);
    return node;
  };
  // An id apart from the others, because the walks list the group itself as well.
  group->SetUserID(100);
  add(group, TIMELINE_MAJOR_TYPE_TRACK, 1);
  ComPtr<IAMTimelineObj> two = add(group, TIMELINE_MAJOR_TYPE_COMPOSITE, 2);
  add(two, TIMELINE_MAJOR_TYPE_TRACK, 3);
  ComPtr<IAMTimelineObj> four = add(two, TIMELINE_MAJOR_TYPE_COMPOSITE, 4);
  add(four, TIMELINE_MAJOR_TYPE_TRACK, 5);
  add(group, TIMELINE_MAJOR_TYPE_TRACK, 6);

  const ComPtr<IAMTimelineComp> comp = As<IAMTimelineComp>(group);
  auto walk = [&](TIMELINE_MAJOR_TYPE type) {
    LONG count = 0, with_comps = 0;
    // Two counts: the nodes of the type alone, and the length of the walk, which also passes the
    // compositions and the group. For tracks they are 4 and 7.
    EXPECT_EQ(comp->GetCountOfType(&count, &with_comps, type), S_OK);
    std::vector<LONG> ids;
    for (LONG i = 0; i < with_comps; ++i) {
      ComPtr<IAMTimelineObj> layer;
      EXPECT_EQ(comp->GetRecursiveLayerOfType(layer.Put(), i, type), S_OK);
      LONG id = 0;
      layer->GetUserID(&id);
      ids.push_back(id);
    }
    ComPtr<IAMTimelineObj> past;
    // The indices end at with_comps - 1, so the count itself is already past the end.
    EXPECT_EQ(comp->GetRecursiveLayerOfType(past.Put(), with_comps, type), E_INVALIDARG);
    return std::make_pair(count, ids);
  };
  // Layers come by priority, and a composition only after all it holds: 1, then down into 2 for 3,
  // down into 4 for 5, then 4, then 2, then 6 and at last the group. A composition is thus reached
  // when the layers it is composed of are done.
  EXPECT_EQ(walk(TIMELINE_MAJOR_TYPE_TRACK), std::make_pair(4, std::vector<LONG>{1, 3, 5, 4, 2, 6, 100}));
  // Without the tracks the same walk leaves 4, 2 and the group, which counts as a composition
  // here, so both numbers are 3.
  EXPECT_EQ(walk(TIMELINE_MAJOR_TYPE_COMPOSITE), std::make_pair(3, std::vector<LONG>{4, 2, 100}));

  std::vector<LONG> own;
  ComPtr<IAMTimelineObj> layer;
  // Null as the previous layer asks for the first one.
  HRESULT hr = comp->GetNextVTrack(nullptr, layer.Put());
  while (hr == S_OK) {
    LONG id = 0;
    layer->GetUserID(&id);
    own.push_back(id);
    // A pointer of its own, because layer is still the input of the same call that hands out the
    // next one.
    ComPtr<IAMTimelineObj> next;
    hr = comp->GetNextVTrack(layer.Get(), next.Put());
    layer = next;
  }
  EXPECT_EQ(hr, S_FALSE);
  // At the end the call hands out nothing, and layer has taken over that empty pointer.
  EXPECT_FALSE(layer);
  // Just the group's own layers: 3, 4 and 5 lie deeper and are not visited.
  EXPECT_EQ(own, (std::vector<LONG>{1, 2, 6}));
  EXPECT_EQ(comp->GetNextVTrack(nodes[2].Get(), layer.Put()), E_INVALIDARG) << "a layer of another composition";
}

TEST_F(DesTest, SubObjectClassesAndNodesThatOutliveTheirTimeline) {
  ComPtr<IAMTimelineObj> effect = Node(TIMELINE_MAJOR_TYPE_EFFECT);
  BSTR mixed = winplat::BstrFromText(u"{AA478751-468A-41ab-9D97-263B6580FE8C}");
  EXPECT_EQ(effect->SetSubObjectGUIDB(mixed), S_OK);
  SysFreeString(mixed);
  BSTR text = nullptr;
  ASSERT_EQ(effect->GetSubObjectGUIDB(&text), S_OK);
  // The text was given in mixed case and comes back in capitals, so it is written anew from the id
  // and is not the caller's string.
  EXPECT_EQ(winplat::BstrView(text), u"{AA478751-468A-41AB-9D97-263B6580FE8C}");
  SysFreeString(text);
  BSTR bad = winplat::BstrFromText(u"AA478751-468A-41ab-9D97-263B6580FE8C");
  // The same id without its braces is refused.
  EXPECT_EQ(effect->SetSubObjectGUIDB(bad), E_INVALIDARG);
  SysFreeString(bad);
  GUID clsid{};
  effect->GetSubObjectGUID(&clsid);
  // The id set first is still there after the refused text.
  EXPECT_EQ(winplat::GuidText(clsid), "{AA478751-468A-41AB-9D97-263B6580FE8C}");

  // GetTimelineNoRef adds no reference, so the pointer stays plain and the test must not release
  // it.
  IAMTimeline* owner = nullptr;
  EXPECT_EQ(effect->GetTimelineNoRef(&owner), S_OK);
  EXPECT_EQ(owner, timeline_.Get());
  ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
  // A group is still in the timeline when it goes, and the test goes on holding that group too.
  ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
  // The test's reference to the timeline ends here while effect and group live on.
  timeline_.Reset();
  EXPECT_EQ(effect->GetTimelineNoRef(&owner), E_FAIL);
  // It pointed at the timeline a moment ago, so the failing call has to clear it, or the caller
  // would be left with a pointer to an object that is gone.
  EXPECT_EQ(owner, nullptr);
}

}  // namespace
