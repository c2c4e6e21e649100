/*
 * Apply reduces the build options to a preview flag and ApplyWithPreviewFlag hands it to
 * SetProperties; all three are virtual, so a derived class can take over at whichever step suits
 * it.
 */
#include "style/timeline/effect_param.h"

namespace destl {

EffectParam* EffectParam::Clone() const { return new EffectParam(*this); }

HRESULT EffectParam::SetProperties(IAMTimeline*, IAMTimelineObj*, BYTE) { return E_NOTIMPL; }

HRESULT EffectParam::Apply(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                           const BuildOptions& options) {
  return ApplyWithPreviewFlag(timeline, parent, node, options.preview ? 1 : 0);
}

HRESULT EffectParam::ApplyWithPreviewFlag(IAMTimeline* timeline, IAMTimelineObj*, IAMTimelineObj* node,
                                          BYTE preview) {
  return SetProperties(timeline, node, preview);
}

}  // namespace destl
