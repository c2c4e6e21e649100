// Effect parameters: which effect or transition class a timeline node runs and which
// properties it gets. The timeline model keeps a clone of one as the parameter of every video
// effect or transition and applies it to the node it writes.
#pragma once

#include <string>

#include "platform/des/timeline.h"
#include "style/timeline/build_options.h"

namespace destl {

class EffectParam {
 public:
  EffectParam() = default;
  EffectParam(const EffectParam&) = default;
  EffectParam& operator=(const EffectParam&) = delete;
  virtual ~EffectParam() = default;

  // A heap copy of the whole object.
  virtual EffectParam* Clone() const;
  // Writes the node's properties; E_NOTIMPL here.
  virtual HRESULT SetProperties(IAMTimeline* timeline, IAMTimelineObj* node, BYTE preview);
  // ApplyWithPreviewFlag with the build's preview flag.
  virtual HRESULT Apply(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                        const BuildOptions& options);
  // SetProperties; the parent is not used.
  virtual HRESULT ApplyWithPreviewFlag(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                       BYTE preview);

  // 1 when the node is a transition, 0 for an effect.
  LONG IsTransition() const { return is_transition_; }
  // The class in braced form, empty when the node takes no class.
  std::u16string GetClsidString() const { return clsid_; }
  const std::string& GetName() const { return name_; }

 protected:
  std::u16string clsid_;
  LONG is_transition_ = 0;
  std::string name_ = "NONE";
};

}  // namespace destl
