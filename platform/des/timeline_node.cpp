// Nodes: creation, interfaces by type, the model's lists, and the members every node has.
#include "platform/des/timeline_node.h"

#include <algorithm>
#include <cmath>

#include "platform/com/guid.h"
#include "platform/des/timeline_object.h"
#include "platform/win/registry_encoding.h"

namespace winplat::des {

namespace {

// Answered by every node, to find the node behind an interface pointer.
constexpr IID kIidNode{0x3C1F6B52, 0x8E0A, 0x4D57, {0xA9, 0x41, 0x62, 0x0B, 0x7E, 0xD4, 0x19, 0xC3}};

// Reached by JournalName alone, so the names show up in journal text and not in any answer given
// to callers of the interfaces.
const char* KindName(TIMELINE_MAJOR_TYPE kind) {
  switch (kind) {
    case TIMELINE_MAJOR_TYPE_GROUP: return "group";
    case TIMELINE_MAJOR_TYPE_COMPOSITE: return "composition";
    case TIMELINE_MAJOR_TYPE_TRACK: return "track";
    case TIMELINE_MAJOR_TYPE_SOURCE: return "source";
    case TIMELINE_MAJOR_TYPE_TRANSITION: return "transition";
    case TIMELINE_MAJOR_TYPE_EFFECT: return "effect";
  }
  // A kind outside the cases still gets a name, since Create takes whatever value it is given and
  // does not check it.
  return "node";
}

// Tells Adopt which kinds are placed by index. Sources and transitions answer false and are placed
// by start time instead.
bool OrderedByPriority(TIMELINE_MAJOR_TYPE kind) {
  return kind == TIMELINE_MAJOR_TYPE_TRACK || kind == TIMELINE_MAJOR_TYPE_COMPOSITE ||
         kind == TIMELINE_MAJOR_TYPE_EFFECT;
}

// part × numerator / denominator without overflow, truncated toward zero.
REFERENCE_TIME Scaled(REFERENCE_TIME part, REFERENCE_TIME numerator, REFERENCE_TIME denominator) {
  // Two times multiplied can exceed 64 bits: an hour is 36,000,000,000 units, and its square is
  // about 1.3e21 against a limit near 9.2e18. The product is therefore formed in 128 bits and
  // divided before it is narrowed again.
  return static_cast<REFERENCE_TIME>(static_cast<__int128>(part) * numerator / denominator);
}

}  // namespace

// On false, *out is left as it was, so a caller must test the result before using the value.
bool SecondsToReference(REFTIME seconds, REFERENCE_TIME* out) {
  // One second is 10,000,000 units, so 1.5 becomes 15,000,000. The finite test below is needed for
  // NaN, which would pass the size comparison because every ordered comparison with NaN is false.
  const double units = seconds * 1e7;
  // Whole reference times lie within ±2^63; a value at or beyond that has no time.
  if (!std::isfinite(units) || std::fabs(units) >= 9.2e18) return false;
  *out = std::llround(units);
  return true;
}

// Works for any COM object: one that is not a node does not know the private identifier, fails the
// query and yields null.
Node* NodeOf(IUnknown* object) {
  if (!object) return nullptr;
  IAMTimelineObj* found = nullptr;
  if (FAILED(object->QueryInterface(kIidNode, reinterpret_cast<void**>(&found)))) return nullptr;
  // The query added a reference. It is given back at once, so the result is valid only as long as
  // the caller's own reference.
  found->Release();
  // The downcast is right only because QueryInterface answers kIidNode with the IAMTimelineObj
  // base. A pointer to another base would be adjusted by the wrong offset.
  return static_cast<Node*>(found);
}

Node* Node::Create(ComServer& server, Timeline* timeline, TIMELINE_MAJOR_TYPE kind) {
  Node* node = new Node(server, timeline, kind);
  node->AddRef();
  return node;
}

// A node made with a timeline is reported to it here and once more in the destructor, whether or
// not it was ever inserted under a parent.
Node::Node(ComServer& server, Timeline* owner, TIMELINE_MAJOR_TYPE node_kind)
    : ObjectRoot(server), kind(node_kind), gen_id(NextObjectNumber()), timeline(owner) {
  if (timeline) timeline->NodeMade(this);
}

Node::~Node() {
  // Children can outlive this node when someone else holds a reference. Clearing their parent
  // pointers keeps them from pointing at a destroyed node, and makes them free again for Insert,
  // which refuses a node that has a parent.
  for (auto* list : {&layers, &sources, &effects, &transitions}) {
    for (auto& child : *list) child->parent = nullptr;
  }
  if (timeline) timeline->NodeGone(this);
  // AM_MEDIA_TYPE is a plain struct without a destructor, so its format block has to be released
  // by hand.
  FreeMediaType(media_type);
}

// A track with gen_id 7 is named track#7. The inner parentheses matter: without them '#' would be
// added to a const char*, which moves the pointer instead of joining text.
std::string Node::JournalName() const { return KindName(kind) + ('#' + std::to_string(gen_id)); }

// Takes only the method name, so the caller's arguments are neither checked nor written.
HRESULT Node::NotBuilt(const char* method) const {
  return Call(method, [] { return E_NOTIMPL; });
}

HRESULT Node::QueryInterface(REFIID iid, void** out) {
  // Several bases derive from IUnknown, so a direct conversion from this would be ambiguous. Each
  // cast names the base to go through.
  IUnknown* obj = static_cast<IAMTimelineObj*>(this);
  // Answered before the switch so that it holds for every kind, and with the same base that NodeOf
  // casts back from.
  if (out && IsEqualIID(iid, kIidNode)) {
    AddRef();
    *out = obj;
    return S_OK;
  }
  IUnknown* comp = static_cast<IAMTimelineComp*>(this);
  IUnknown* effectable = static_cast<IAMTimelineEffectable*>(this);
  IUnknown* transable = static_cast<IAMTimelineTransable*>(this);
  IUnknown* layer = static_cast<IAMTimelineVirtualTrack*>(this);
  // The class inherits the interfaces of all kinds, so this switch is what keeps a node from
  // answering for a kind it is not. A new interface has to be added under each kind that offers
  // it.
  switch (kind) {
    // A group has no virtual track interface, as Holds lets no node take a group as a child.
    case TIMELINE_MAJOR_TYPE_GROUP:
      return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj},
                                 {&IID_IAMTimelineGroup, static_cast<IAMTimelineGroup*>(this)},
                                 {&IID_IAMTimelineComp, comp},
                                 {&IID_IAMTimelineEffectable, effectable},
                                 {&IID_IAMTimelineTransable, transable}},
                                iid, out);
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
      return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj},
                                 {&IID_IAMTimelineComp, comp},
                                 {&IID_IAMTimelineEffectable, effectable},
                                 {&IID_IAMTimelineTransable, transable},
                                 {&IID_IAMTimelineVirtualTrack, layer}},
                                iid, out);
    case TIMELINE_MAJOR_TYPE_TRACK:
      return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj},
                                 {&IID_IAMTimelineTrack, static_cast<IAMTimelineTrack*>(this)},
                                 {&IID_IAMTimelineEffectable, effectable},
                                 {&IID_IAMTimelineTransable, transable},
                                 {&IID_IAMTimelineVirtualTrack, layer}},
                                iid, out);
    // A source offers the effect list but not the transition list, in step with Holds.
    case TIMELINE_MAJOR_TYPE_SOURCE:
      return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj},
                                 {&IID_IAMTimelineSrc, static_cast<IAMTimelineSrc*>(this)},
                                 {&IID_IAMTimelineEffectable, effectable}},
                                iid, out);
    case TIMELINE_MAJOR_TYPE_EFFECT:
      return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj},
                                 {&IID_IAMTimelineEffect, static_cast<IAMTimelineEffect*>(this)}},
                                iid, out);
    case TIMELINE_MAJOR_TYPE_TRANSITION:
      return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj},
                                 {&IID_IAMTimelineTrans, static_cast<IAMTimelineTrans*>(this)}},
                                iid, out);
  }
  return QueryInterfaceFrom({{&IID_IAMTimelineObj, obj}}, iid, out);
}

// ---- the model ----

void Node::Extent(REFERENCE_TIME* from, REFERENCE_TIME* to) const {
  // A source returns here without a look at its effects. Their times count from the source's start
  // and could not be compared with timeline times below.
  if (HasOwnTimes(kind)) {
    *from = start;
    *to = stop;
    return;
  }
  // Starting from 0 means an empty node spans 0 to 0. A track with sources at 0–5 s and 8–12 s
  // spans 0 to 12 s; the gap does not matter.
  REFERENCE_TIME latest = 0;
  for (const auto* list : {&layers, &sources, &effects, &transitions}) {
    for (const auto& child : *list) {
      REFERENCE_TIME child_from, child_to;
      // Recurses through nested compositions and tracks. Only the child's stop is used, as the
      // span starts at 0 whatever the children's starts are.
      child->Extent(&child_from, &child_to);
      latest = std::max(latest, child_to);
    }
  }
  *from = 0;
  *to = latest;
}

// The one table of what may go where: both ListFor and Insert rely on it. Effects and transitions
// hold nothing, and no kind holds a group.
bool Node::Holds(TIMELINE_MAJOR_TYPE child) const {
  switch (kind) {
    case TIMELINE_MAJOR_TYPE_GROUP:
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
      return child == TIMELINE_MAJOR_TYPE_TRACK || child == TIMELINE_MAJOR_TYPE_COMPOSITE ||
             child == TIMELINE_MAJOR_TYPE_EFFECT || child == TIMELINE_MAJOR_TYPE_TRANSITION;
    case TIMELINE_MAJOR_TYPE_TRACK:
      return child == TIMELINE_MAJOR_TYPE_SOURCE || child == TIMELINE_MAJOR_TYPE_EFFECT ||
             child == TIMELINE_MAJOR_TYPE_TRANSITION;
    case TIMELINE_MAJOR_TYPE_SOURCE:
      return child == TIMELINE_MAJOR_TYPE_EFFECT;
    default:
      return false;
  }
}

std::vector<ComPtr<Node>>* Node::ListFor(TIMELINE_MAJOR_TYPE child) {
  if (!Holds(child)) return nullptr;
  switch (child) {
    // Tracks and compositions share one list, and so one run of priorities.
    case TIMELINE_MAJOR_TYPE_TRACK:
    case TIMELINE_MAJOR_TYPE_COMPOSITE: return &layers;
    case TIMELINE_MAJOR_TYPE_SOURCE: return &sources;
    case TIMELINE_MAJOR_TYPE_EFFECT: return &effects;
    case TIMELINE_MAJOR_TYPE_TRANSITION: return &transitions;
    default: return nullptr;
  }
}

// Makes no checks of its own. The child's kind must be one this node holds, or ListFor gives null
// and the dereference fails, and the child must not be in another node's list. Insert checks both
// first.
void Node::Adopt(Node* child, LONG at_priority) {
  std::vector<ComPtr<Node>>& list = *ListFor(child->kind);
  child->parent = this;
  if (OrderedByPriority(child->kind)) {
    // With three layers, priority 1 inserts before the second, while -1, 3 or 10 all append.
    const size_t at = at_priority < 0 || static_cast<size_t>(at_priority) >= list.size()
                          ? list.size()
                          : static_cast<size_t>(at_priority);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), ComPtr<Node>(child));
    // Renumbers the whole list so that priority equals index. An insert at 1 moves the former 1
    // and 2 to 2 and 3.
    for (size_t i = 0; i < list.size(); ++i) list[i]->priority = static_cast<LONG>(i);
  } else {
    // upper_bound places a child after those with the same start, so equal starts keep the order
    // of insertion. It needs the list to be sorted already, which is why PutTimes sorts again
    // after a change.
    const auto after = std::upper_bound(list.begin(), list.end(), child->start,
                                        [](REFERENCE_TIME t, const ComPtr<Node>& n) { return t < n->start; });
    list.insert(after, ComPtr<Node>(child));
  }
}

void Node::ReorderByStart(std::vector<ComPtr<Node>>& list) {
  // The sort is stable so that children with equal starts do not change places.
  std::stable_sort(list.begin(), list.end(),
                   [](const ComPtr<Node>& a, const ComPtr<Node>& b) { return a->start < b->start; });
}

HRESULT Node::Insert(const char* method, IAMTimelineObj* child, TIMELINE_MAJOR_TYPE wanted, LONG at_priority) {
  return Call(
      method,
      [&]() -> HRESULT {
        if (!child) return E_POINTER;
        Node* node = NodeOf(child);
        // Asking for a track means asking for any layer, so a composition is accepted too.
        const bool layer_wanted = wanted == TIMELINE_MAJOR_TYPE_TRACK;
        if (!node || !(node->kind == wanted || (layer_wanted && node->kind == TIMELINE_MAJOR_TYPE_COMPOSITE)))
          return E_INVALIDARG;
        // The node must be free, since it can sit in one list only, and must come from the same
        // timeline. -1 is the only negative priority allowed and means append.
        if (!Holds(node->kind) || node->parent || node->timeline != timeline || at_priority < -1)
          return E_INVALIDARG;
        // A composition cannot go below itself.
        for (const Node* up = this; up; up = up->parent) {
          if (up == node) return E_INVALIDARG;
        }
        // Comes after all other checks because it changes the track. Nothing after it can refuse,
        // so a refused insert leaves the existing sources as they were.
        if (node->kind == TIMELINE_MAJOR_TYPE_SOURCE && !MakeRoomFor(node->start, node->stop)) return E_INVALIDARG;
        Adopt(node, at_priority);
        return S_OK;
      },
      child, at_priority);
}

bool Node::MakeRoomFor(REFERENCE_TIME from, REFERENCE_TIME to) {
  // A separate pass ahead of any change, so that false means nothing was touched. Both comparisons
  // are strict: a new source at 0–4 s over one at 0–10 s is allowed and cuts it back to 4–10 s.
  for (const auto& s : sources) {
    if (s->start < from && s->stop > to) return false;
  }
  std::vector<ComPtr<Node>> kept;
  for (auto& s : sources) {
    // Sources that only touch the new one do not overlap it, as the stop is not part of the span.
    if (s->stop <= from || s->start >= to) {
      kept.push_back(s);
      continue;
    }
    if (s->start >= from && s->stop <= to) {
      // The taken source is now free, so a caller that still holds it can insert it again.
      s->parent = nullptr;
      continue;
    }
    // Cut back at the source's own rate: the media window shrinks in proportion.
    const REFERENCE_TIME length = s->stop - s->start;
    // Both lengths are taken before any edit below. length is above zero here, because the source
    // overlaps the new span and also reaches beyond it.
    const REFERENCE_TIME media_length = s->media_stop - s->media_start;
    if (s->start < from) {
      // A source at 0–10 s playing media 0–20 s, with a new one from 6 s, keeps 20 × 6 / 10 = 12 s
      // of media and stops at 6 s.
      s->media_stop = s->media_start + Scaled(media_length, from - s->start, length);
      s->stop = from;
    } else {
      // The tail is measured back from media_stop. A source at 5–15 s playing media 100–110 s,
      // with a new one ending at 8 s, keeps 10 × 7 / 10 = 7 s: media from 103 s, starting at 8 s.
      s->media_start = s->media_stop - Scaled(media_length, s->stop - to, length);
      s->start = to;
    }
    kept.push_back(s);
  }
  sources = std::move(kept);
  return true;
}

HRESULT Node::ChildAt(const char* method, const std::vector<ComPtr<Node>>& list, IAMTimelineObj** out,
                      LONG at) const {
  // Cleared before the checks, so a refused call leaves null and not a stale pointer.
  if (out) *out = nullptr;
  return Call(
      method,
      [&]() -> HRESULT {
        if (!out) return E_POINTER;
        if (at < 0 || static_cast<size_t>(at) >= list.size()) return E_INVALIDARG;
        *out = list[static_cast<size_t>(at)].Get();
        (*out)->AddRef();
        return S_OK;
      },
      at);
}

// ---- IAMTimelineObj ----

HRESULT Node::GetStartStop(REFERENCE_TIME* from, REFERENCE_TIME* to) {
  return Call("IAMTimelineObj::GetStartStop", [&]() -> HRESULT {
    if (!from || !to) return E_POINTER;
    Extent(from, to);
    return S_OK;
  });
}

HRESULT Node::GetStartStop2(REFTIME* from, REFTIME* to) {
  return Call("IAMTimelineObj::GetStartStop2", [&]() -> HRESULT {
    if (!from || !to) return E_POINTER;
    REFERENCE_TIME a, b;
    Extent(&a, &b);
    *from = ReferenceToSeconds(a);
    *to = ReferenceToSeconds(b);
    return S_OK;
  });
}

// Equal times are accepted and give an empty span. For a source the media window stays as it is,
// so a new length changes its playing rate.
HRESULT Node::PutTimes(REFERENCE_TIME from, REFERENCE_TIME to) {
  if (!HasOwnTimes(kind)) return E_NOTIMPL;
  if (to < from) return E_INVALIDARG;
  start = from;
  stop = to;
  // The parent's list is sorted by start for sources and transitions and has to be put in order
  // again. Effects stay put, as their place is their priority.
  if (parent && kind != TIMELINE_MAJOR_TYPE_EFFECT) ReorderByStart(*parent->ListFor(kind));
  return S_OK;
}

HRESULT Node::SetStartStop(REFERENCE_TIME from, REFERENCE_TIME to) {
  return Call("IAMTimelineObj::SetStartStop", [&] { return PutTimes(from, to); }, from, to);
}

HRESULT Node::SetStartStop2(REFTIME from, REFTIME to) {
  REFERENCE_TIME a = 0, b = 0;
  // Converted before the kind is looked at, so an out-of-range value gives E_INVALIDARG even on a
  // track, where a valid one gives E_NOTIMPL. The journal still gets the seconds as passed.
  const bool valid = SecondsToReference(from, &a) && SecondsToReference(to, &b);
  return Call(
      "IAMTimelineObj::SetStartStop2", [&] { return valid ? PutTimes(a, b) : E_INVALIDARG; }, from, to);
}

HRESULT Node::GetPropertySetter(IPropertySetter** out) {
  if (out) *out = nullptr;
  return Call("IAMTimelineObj::GetPropertySetter", [&]() -> HRESULT {
    if (!out) return E_POINTER;
    // S_FALSE counts as success, so a caller that tests only SUCCEEDED must still expect a null
    // pointer.
    if (!setter) return S_FALSE;
    *out = setter.Get();
    (*out)->AddRef();
    return S_OK;
  });
}

HRESULT Node::SetPropertySetter(IPropertySetter* new_setter) {
  return Call(
      "IAMTimelineObj::SetPropertySetter",
      [&] {
        // Passing null removes the setter, after which GetPropertySetter answers S_FALSE.
        setter = ComPtr<IPropertySetter>(new_setter);
        return S_OK;
      },
      new_setter);
}

HRESULT Node::SetSubObjectGUID(GUID clsid) {
  return Call(
      "IAMTimelineObj::SetSubObjectGUID",
      [&] {
        sub_object = clsid;
        return S_OK;
      },
      clsid);
}

HRESULT Node::SetSubObjectGUIDB(BSTR text) {
  return Call(
      "IAMTimelineObj::SetSubObjectGUIDB",
      [&]() -> HRESULT {
        // Parsed into a local first, so text that is not a GUID leaves the stored one unchanged.
        GUID clsid;
        if (!ParseGuid(BstrView(text), &clsid)) return E_INVALIDARG;
        sub_object = clsid;
        return S_OK;
      },
      text);
}

HRESULT Node::GetSubObjectGUID(GUID* clsid) {
  return Call("IAMTimelineObj::GetSubObjectGUID", [&]() -> HRESULT {
    // A node whose GUID was never set answers GUID_NULL with S_OK; there is no separate answer for
    // unset.
    if (!clsid) return E_POINTER;
    *clsid = sub_object;
    return S_OK;
  });
}

HRESULT Node::GetSubObjectGUIDB(BSTR* text) {
  if (text) *text = nullptr;
  return Call("IAMTimelineObj::GetSubObjectGUIDB", [&]() -> HRESULT {
    if (!text) return E_POINTER;
    *text = BstrFromText(reg::Utf16FromUtf8(GuidText(sub_object)));
    // The string is newly allocated for the caller to free; a failed allocation shows up as null.
    return *text ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT Node::GetTimelineType(TIMELINE_MAJOR_TYPE* type) {
  return Call("IAMTimelineObj::GetTimelineType", [&]() -> HRESULT {
    if (!type) return E_POINTER;
    *type = kind;
    return S_OK;
  });
}

HRESULT Node::GetUserID(LONG* id) {
  return Call("IAMTimelineObj::GetUserID", [&]() -> HRESULT {
    if (!id) return E_POINTER;
    *id = user_id;
    return S_OK;
  });
}

HRESULT Node::SetUserID(LONG id) {
  return Call(
      "IAMTimelineObj::SetUserID",
      [&] {
        user_id = id;
        return S_OK;
      },
      id);
}

HRESULT Node::GetGenID(LONG* id) {
  // Fixed when the node is made, unlike the user ID, which callers may set and which may repeat.
  return Call("IAMTimelineObj::GetGenID", [&]() -> HRESULT {
    if (!id) return E_POINTER;
    *id = gen_id;
    return S_OK;
  });
}

HRESULT Node::GetTimelineNoRef(IAMTimeline** out) {
  if (out) *out = nullptr;
  return Call("IAMTimelineObj::GetTimelineNoRef", [&]() -> HRESULT {
    if (!out) return E_POINTER;
    // The pointer goes out without a reference, so the caller must not release it. A node made
    // without a timeline fails here.
    if (!timeline) return E_FAIL;
    *out = timeline;
    return S_OK;
  });
}

// From here on each method only journals its name. Out parameters stay unwritten, so a caller must
// look at the result before reading them.
HRESULT Node::FixTimes(REFERENCE_TIME*, REFERENCE_TIME*) { return NotBuilt("IAMTimelineObj::FixTimes"); }
HRESULT Node::FixTimes2(REFTIME*, REFTIME*) { return NotBuilt("IAMTimelineObj::FixTimes2"); }
HRESULT Node::GetSubObject(IUnknown**) { return NotBuilt("IAMTimelineObj::GetSubObject"); }
HRESULT Node::SetSubObject(IUnknown*) { return NotBuilt("IAMTimelineObj::SetSubObject"); }
HRESULT Node::GetSubObjectLoaded(BOOL*) { return NotBuilt("IAMTimelineObj::GetSubObjectLoaded"); }
// kind is const and decides the interfaces and lists of a node, so its type holds for life.
HRESULT Node::SetTimelineType(TIMELINE_MAJOR_TYPE) { return NotBuilt("IAMTimelineObj::SetTimelineType"); }
HRESULT Node::GetUserName(BSTR*) { return NotBuilt("IAMTimelineObj::GetUserName"); }
HRESULT Node::SetUserName(BSTR) { return NotBuilt("IAMTimelineObj::SetUserName"); }
HRESULT Node::GetUserData(BYTE*, LONG*) { return NotBuilt("IAMTimelineObj::GetUserData"); }
HRESULT Node::SetUserData(BYTE*, LONG) { return NotBuilt("IAMTimelineObj::SetUserData"); }
HRESULT Node::GetMuted(BOOL*) { return NotBuilt("IAMTimelineObj::GetMuted"); }
HRESULT Node::SetMuted(BOOL) { return NotBuilt("IAMTimelineObj::SetMuted"); }
HRESULT Node::GetLocked(BOOL*) { return NotBuilt("IAMTimelineObj::GetLocked"); }
HRESULT Node::SetLocked(BOOL) { return NotBuilt("IAMTimelineObj::SetLocked"); }
HRESULT Node::GetDirtyRange(REFERENCE_TIME*, REFERENCE_TIME*) { return NotBuilt("IAMTimelineObj::GetDirtyRange"); }
HRESULT Node::GetDirtyRange2(REFTIME*, REFTIME*) { return NotBuilt("IAMTimelineObj::GetDirtyRange2"); }
HRESULT Node::SetDirtyRange(REFERENCE_TIME, REFERENCE_TIME) { return NotBuilt("IAMTimelineObj::SetDirtyRange"); }
HRESULT Node::SetDirtyRange2(REFTIME, REFTIME) { return NotBuilt("IAMTimelineObj::SetDirtyRange2"); }
HRESULT Node::ClearDirty() { return NotBuilt("IAMTimelineObj::ClearDirty"); }
// The node keeps its parent and its place in the parent's list.
HRESULT Node::Remove() { return NotBuilt("IAMTimelineObj::Remove"); }
HRESULT Node::RemoveAll() { return NotBuilt("IAMTimelineObj::RemoveAll"); }
HRESULT Node::GetGroupIBelongTo(IAMTimelineGroup**) { return NotBuilt("IAMTimelineObj::GetGroupIBelongTo"); }
HRESULT Node::GetEmbedDepth(LONG*) { return NotBuilt("IAMTimelineObj::GetEmbedDepth"); }

}  // namespace winplat::des
