// The timeline object: its groups, its default frame rate and the nodes it made.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/server.h"
#include "platform/des/journal.h"
#include "platform/des/timeline.h"

namespace winplat::des {

class Node;

class Timeline final : public IAMTimeline, public ObjectRoot, public Journaled {
 public:
  explicit Timeline(ComServer& server);

  // ---- the model ----
  const LONG gen_id;
  std::vector<ComPtr<Node>> groups;  // by priority
  double default_fps = 15.0;

  // A node of this timeline was made, or is going away. A node knows its timeline without a
  // reference; the timeline tells its nodes when it goes first.
  void NodeMade(Node* node) { made_.insert(node); }
  void NodeGone(Node* node) { made_.erase(node); }

  std::string JournalName() const override;

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // ---- IAMTimeline ----
  HRESULT CreateEmptyNode(IAMTimelineObj** node, TIMELINE_MAJOR_TYPE type) override;
  HRESULT AddGroup(IAMTimelineObj* group) override;
  HRESULT RemGroupFromList(IAMTimelineObj* group) override;
  HRESULT GetGroup(IAMTimelineObj** group, LONG which) override;
  HRESULT GetGroupCount(LONG* count) override;
  HRESULT ClearAllGroups() override;
  HRESULT GetInsertMode(LONG* mode) override;
  HRESULT SetInsertMode(LONG mode) override;
  HRESULT EnableTransitions(BOOL enabled) override;
  HRESULT TransitionsEnabled(BOOL* enabled) override;
  HRESULT EnableEffects(BOOL enabled) override;
  HRESULT EffectsEnabled(BOOL* enabled) override;
  HRESULT SetInterestRange(REFERENCE_TIME start, REFERENCE_TIME stop) override;
  HRESULT GetDuration(REFERENCE_TIME* duration) override;
  HRESULT GetDuration2(REFTIME* duration) override;
  HRESULT SetDefaultFPS(double fps) override;
  HRESULT GetDefaultFPS(double* fps) override;
  HRESULT IsDirty(BOOL* dirty) override;
  HRESULT GetDirtyRange(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT GetCountOfType(LONG group, LONG* count, LONG* count_with_comps, TIMELINE_MAJOR_TYPE type) override;
  HRESULT ValidateSourceNames(LONG flags, IMediaLocator* locator, std::intptr_t notify_event) override;
  HRESULT SetDefaultTransition(GUID* clsid) override;
  HRESULT GetDefaultTransition(GUID* clsid) override;
  HRESULT SetDefaultEffect(GUID* clsid) override;
  HRESULT GetDefaultEffect(GUID* clsid) override;
  HRESULT SetDefaultTransitionB(BSTR clsid) override;
  HRESULT GetDefaultTransitionB(BSTR* clsid) override;
  HRESULT SetDefaultEffectB(BSTR clsid) override;
  HRESULT GetDefaultEffectB(BSTR* clsid) override;

 private:
  ~Timeline() override;
  HRESULT NotBuilt(const char* method) const;

  std::set<Node*> made_;
};

// The timeline behind an IAMTimeline of this library, or null. No reference is added.
Timeline* TimelineOf(IUnknown* object);

}  // namespace winplat::des
