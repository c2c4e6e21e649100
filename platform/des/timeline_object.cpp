/*
 * Keeps the timeline model: a list of groups, a default frame rate and plain pointers to the nodes
 * made for it. A client makes a node with CreateEmptyNode and hands a group node to AddGroup,
 * which takes it only if it belongs to this timeline; GetGroup then gives it back by its index.
 * The IAMTimeline methods run their bodies through Call, which also gets the method's name, and
 * those that answer E_NOTIMPL share NotBuilt. TimelineOf leads from an interface pointer back to
 * this class through an interface id of its own.
 */
#include "platform/des/timeline_object.h"

#include <algorithm>
#include <cmath>

#include "platform/des/timeline_node.h"

namespace winplat::des {

namespace {

// Answered by every timeline, to find the timeline behind an interface pointer.
constexpr IID kIidTimeline{0x3C1F6B53, 0x8E0A, 0x4D57, {0xA9, 0x41, 0x62, 0x0B, 0x7E, 0xD4, 0x19, 0xC3}};

// The type comes from the client and may be any integer; a value outside these six reaches the end
// and is refused.
bool IsNodeType(TIMELINE_MAJOR_TYPE type) {
  switch (type) {
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
    case TIMELINE_MAJOR_TYPE_TRACK:
    case TIMELINE_MAJOR_TYPE_SOURCE:
    case TIMELINE_MAJOR_TYPE_TRANSITION:
    case TIMELINE_MAJOR_TYPE_EFFECT:
    case TIMELINE_MAJOR_TYPE_GROUP:
      return true;
  }
  return false;
}

}  // namespace

// The reference that QueryInterface adds is dropped at once, so the caller must keep the object
// alive while it uses the result. The downcast holds because Timeline::QueryInterface answers this
// id with its IAMTimeline base, not with the address of another base.
Timeline* TimelineOf(IUnknown* object) {
  if (!object) return nullptr;
  IAMTimeline* found = nullptr;
  if (FAILED(object->QueryInterface(kIidTimeline, reinterpret_cast<void**>(&found)))) return nullptr;
  found->Release();
  return static_cast<Timeline*>(found);
}

// The number is drawn once and is const, so the journal name stays the same for the object's life:
// number 7 gives "timeline#7".
Timeline::Timeline(ComServer& server) : ObjectRoot(server), gen_id(NextObjectNumber()) {}

Timeline::~Timeline() {
  // A client may still hold nodes when the timeline goes, and their plain pointers would dangle.
  // This body runs before the members are destroyed, and made_ goes before groups, so nodes
  // released along with groups must already have lost their way back to made_.
  for (Node* node : made_) node->timeline = nullptr;
}

std::string Timeline::JournalName() const { return "timeline#" + std::to_string(gen_id); }

HRESULT Timeline::NotBuilt(const char* method) const {
  return Call(method, [] { return E_NOTIMPL; });
}

HRESULT Timeline::QueryInterface(REFIID iid, void** out) {
  // Answered ahead of the shared lookup. The AddRef pairs with the Release in TimelineOf. A null
  // out goes on to QueryInterfaceFrom.
  if (out && IsEqualIID(iid, kIidTimeline)) {
    AddRef();
    *out = static_cast<IAMTimeline*>(this);
    return S_OK;
  }
  return QueryInterfaceFrom({{&IID_IAMTimeline, static_cast<IAMTimeline*>(this)}}, iid, out);
}

HRESULT Timeline::CreateEmptyNode(IAMTimelineObj** node, TIMELINE_MAJOR_TYPE type) {
  // Cleared before anything can fail, so a refused call leaves null and not an old pointer.
  if (node) *node = nullptr;
  return Call(
      "IAMTimeline::CreateEmptyNode",
      [&]() -> HRESULT {
        if (!node) return E_POINTER;
        // The reference that Create returns passes to the client. The new node is in no group list
        // until AddGroup is called.
        if (!IsNodeType(type)) return E_INVALIDARG;
        *node = Node::Create(server(), this, type);
        return S_OK;
      },
      type);
}

HRESULT Timeline::AddGroup(IAMTimelineObj* group) {
  return Call(
      "IAMTimeline::AddGroup",
      [&]() -> HRESULT {
        if (!group) return E_POINTER;
        Node* node = NodeOf(group);
        // The null test must come first, since the other two read the node. A node of another
        // timeline, or one whose timeline has gone, fails the last test.
        if (!node || node->kind != TIMELINE_MAJOR_TYPE_GROUP || node->timeline != this) return E_INVALIDARG;
        // The same node twice would stand at two indexes with only one priority to hold.
        if (std::any_of(groups.begin(), groups.end(), [&](const ComPtr<Node>& g) { return g.Get() == node; }))
          return E_INVALIDARG;
        // Taken before the node is added, so the priority equals its index: the first group gets
        // 0, the third 2. It replaces whatever priority the node had.
        node->priority = static_cast<LONG>(groups.size());
        groups.emplace_back(node);
        return S_OK;
      },
      group);
}

HRESULT Timeline::GetGroup(IAMTimelineObj** group, LONG which) {
  if (group) *group = nullptr;
  return Call(
      "IAMTimeline::GetGroup",
      [&]() -> HRESULT {
        if (!group) return E_POINTER;
        // The number is an index into groups, not a stored priority. A timeline read from text
        // with a single group of priority 5 gives that group for 0 and refuses 5.
        if (which < 0 || static_cast<size_t>(which) >= groups.size()) return E_INVALIDARG;
        *group = groups[static_cast<size_t>(which)].Get();
        (*group)->AddRef();
        return S_OK;
      },
      which);
}

HRESULT Timeline::GetGroupCount(LONG* count) {
  return Call("IAMTimeline::GetGroupCount", [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(groups.size());
    return S_OK;
  });
}

HRESULT Timeline::SetDefaultFPS(double fps) {
  return Call(
      "IAMTimeline::SetDefaultFPS",
      [&]() -> HRESULT {
        // NaN needs the finite test, as it would pass the comparison with 0. A refused rate leaves
        // the old one in place.
        if (!std::isfinite(fps) || fps <= 0) return E_INVALIDARG;
        default_fps = fps;
        return S_OK;
      },
      fps);
}

HRESULT Timeline::GetDefaultFPS(double* fps) {
  return Call("IAMTimeline::GetDefaultFPS", [&]() -> HRESULT {
    if (!fps) return E_POINTER;
    *fps = default_fps;
    return S_OK;
  });
}

// The methods from here on ignore their arguments, so an out parameter keeps what it held before
// the call.
HRESULT Timeline::RemGroupFromList(IAMTimelineObj*) { return NotBuilt("IAMTimeline::RemGroupFromList"); }
HRESULT Timeline::ClearAllGroups() { return NotBuilt("IAMTimeline::ClearAllGroups"); }
HRESULT Timeline::GetInsertMode(LONG*) { return NotBuilt("IAMTimeline::GetInsertMode"); }
HRESULT Timeline::SetInsertMode(LONG) { return NotBuilt("IAMTimeline::SetInsertMode"); }
HRESULT Timeline::EnableTransitions(BOOL) { return NotBuilt("IAMTimeline::EnableTransitions"); }
HRESULT Timeline::TransitionsEnabled(BOOL*) { return NotBuilt("IAMTimeline::TransitionsEnabled"); }
HRESULT Timeline::EnableEffects(BOOL) { return NotBuilt("IAMTimeline::EnableEffects"); }
HRESULT Timeline::EffectsEnabled(BOOL*) { return NotBuilt("IAMTimeline::EffectsEnabled"); }
HRESULT Timeline::SetInterestRange(REFERENCE_TIME, REFERENCE_TIME) { return NotBuilt("IAMTimeline::SetInterestRange"); }
HRESULT Timeline::GetDuration(REFERENCE_TIME*) { return NotBuilt("IAMTimeline::GetDuration"); }
HRESULT Timeline::GetDuration2(REFTIME*) { return NotBuilt("IAMTimeline::GetDuration2"); }
HRESULT Timeline::IsDirty(BOOL*) { return NotBuilt("IAMTimeline::IsDirty"); }
HRESULT Timeline::GetDirtyRange(REFERENCE_TIME*, REFERENCE_TIME*) { return NotBuilt("IAMTimeline::GetDirtyRange"); }
HRESULT Timeline::GetCountOfType(LONG, LONG*, LONG*, TIMELINE_MAJOR_TYPE) {
  return NotBuilt("IAMTimeline::GetCountOfType");
}
HRESULT Timeline::ValidateSourceNames(LONG, IMediaLocator*, std::intptr_t) {
  return NotBuilt("IAMTimeline::ValidateSourceNames");
}
HRESULT Timeline::SetDefaultTransition(GUID*) { return NotBuilt("IAMTimeline::SetDefaultTransition"); }
HRESULT Timeline::GetDefaultTransition(GUID*) { return NotBuilt("IAMTimeline::GetDefaultTransition"); }
HRESULT Timeline::SetDefaultEffect(GUID*) { return NotBuilt("IAMTimeline::SetDefaultEffect"); }
HRESULT Timeline::GetDefaultEffect(GUID*) { return NotBuilt("IAMTimeline::GetDefaultEffect"); }
HRESULT Timeline::SetDefaultTransitionB(BSTR) { return NotBuilt("IAMTimeline::SetDefaultTransitionB"); }
HRESULT Timeline::GetDefaultTransitionB(BSTR*) { return NotBuilt("IAMTimeline::GetDefaultTransitionB"); }
HRESULT Timeline::SetDefaultEffectB(BSTR) { return NotBuilt("IAMTimeline::SetDefaultEffectB"); }
HRESULT Timeline::GetDefaultEffectB(BSTR*) { return NotBuilt("IAMTimeline::GetDefaultEffectB"); }

}  // namespace winplat::des
