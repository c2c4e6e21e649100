// Merges of effect settings, with which the effect store derives effects from other effects.
// A merge works on parts: each part of the edited settings that differs from the base is
// copied whole into the target. Flags words and reserved words belong to no part.
#include "engine/core/settings/fx_settings.h"

#include <cstring>

namespace {

// Compares edited with base and never looks at the target, so a target that already differs keeps
// its own value where the edit made no change. With base 10 and target 40, an edited 10 leaves 40,
// while an edited 25 gives 25.
template <class T>
void CopyIfChanged(const T& base, const T& edited, T& target) {
  if (!(edited == base)) target = edited;
}

// The reserved bytes are compared together with the two keyframes, so a change in them alone also
// moves the whole geometry.
bool GeometryDiffers(const FxLayer& a, const FxLayer& b) {
  return !(a.start == b.start) || !(a.end == b.end) ||
         std::memcmp(a.reserved, b.reserved, sizeof(a.reserved)) != 0;
}

// These five fields form one part: an edit of loops alone makes the caller copy entry, kind and
// the rest with it.
bool SourceDiffers(const FxLayer& a, const FxLayer& b) {
  return a.kind != b.kind || a.play_mode != b.play_mode || a.loops != b.loops ||
         a.entry != b.entry || a.extras != b.extras;
}

// An overlay layer and its option bit are one part: the bit says how the layer is used.
void ApplyOverlayLayer(const FxLayer& base, const FxLayer& edited, FxLayer& target,
                       std::uint32_t base_options, std::uint32_t edited_options,
                       std::uint32_t& target_options, std::uint32_t bit) {
  // The xor leaves the option bits that differ and the mask keeps just this layer's bit, so a
  // change in another option does not trigger a copy here.
  if (FxLayerEqual(&base, &edited) && ((base_options ^ edited_options) & bit) == 0) return;
  // This still treats geometry and source separately. When neither differs and only the bit does,
  // the target's layer stays as it is.
  FxLayerApplyChanges(&base, &edited, &target);
  // Clears the bit before setting it, so an edit can also switch it off: target options 5, bit 4
  // and edited options 0 give 1. The target's other bits survive.
  target_options = (target_options & ~bit) | (edited_options & bit);
}

// A three-way merge: base and edited decide what is copied, and the target is only written.
// Because the parts share no fields, the result for one does not depend on another having been
// merged before it.
void ApplyDifferingParts(FxSettings* target, const FxSettings* base, const FxSettings* edited) {
  const FxSources& bs = *FxSettingsSources(base);
  const FxSources& es = *FxSettingsSources(edited);
  FxSources& ts = *FxSettingsSources(target);
  FxLayerApplyChanges(&bs.source_a, &es.source_a, &ts.source_a);
  FxLayerApplyChanges(&bs.source_b, &es.source_b, &ts.source_b);
  CopyIfChanged(bs.window_a, es.window_a, ts.window_a);
  CopyIfChanged(bs.window_b, es.window_b, ts.window_b);
  CopyIfChanged(bs.l0_moreframes, es.l0_moreframes, ts.l0_moreframes);

  FxOverlayApplyChanges(FxSettingsOverlay(base), FxSettingsOverlay(edited), FxSettingsOverlay(target));

  const FxDiffusor& bd = *FxSettingsDiffusor(base);
  const FxDiffusor& ed = *FxSettingsDiffusor(edited);
  FxDiffusor& td = *FxSettingsDiffusor(target);
  CopyIfChanged(bd.fade_time, ed.fade_time, td.fade_time);
  // The four borders move together. With base 0, 0, 0, 0, edited 4, 0, 0, 0 and target 2, 2, 2, 2
  // the target ends as 4, 0, 0, 0, not as a mixture of two trails.
  if (ed.borleft != bd.borleft || ed.borright != bd.borright || ed.bortop != bd.bortop ||
      ed.borbottom != bd.borbottom) {
    td.borleft = ed.borleft;
    td.borright = ed.borright;
    td.bortop = ed.bortop;
    td.borbottom = ed.borbottom;
  }
  CopyIfChanged(bd.soft, ed.soft, td.soft);
  CopyIfChanged(bd.random, ed.random, td.random);
  CopyIfChanged(bd.rotation, ed.rotation, td.rotation);
  CopyIfChanged(bd.preframes, ed.preframes, td.preframes);

  const FxMixer& bm = *FxSettingsMixer(base);
  const FxMixer& em = *FxSettingsMixer(edited);
  FxMixer& tm = *FxSettingsMixer(target);
  CopyIfChanged(bm.alpha_time, em.alpha_time, tm.alpha_time);
  CopyIfChanged(bm.level, em.level, tm.level);
  CopyIfChanged(bm.soft, em.soft, tm.soft);
  // The alpha mask only means something under its mode, so they travel together.
  if (!FxLayerEqual(&bm.alpha_msk, &em.alpha_msk) || bm.mode != em.mode) {
    FxLayerApplyChanges(&bm.alpha_msk, &em.alpha_msk, &tm.alpha_msk);
    // Assigned even when only the mask differs, so a target in another mode switches to the one
    // the edited mask was made for.
    tm.mode = em.mode;
  }
  CopyIfChanged(bm.color, em.color, tm.color);
  FxLayerApplyChanges(&bm.texture, &em.texture, &tm.texture);
}

}  // namespace

// Geometry and source are decided independently: an edit that only moves the layer keeps the
// target's own entry, and a new entry keeps the target's keyframes.
void FxLayerApplyChanges(const FxLayer* base, const FxLayer* edited, FxLayer* target) {
  if (GeometryDiffers(*base, *edited)) {
    target->start = edited->start;
    target->end = edited->end;
    // memmove allows overlap, so edited and target may be the same layer.
    std::memmove(target->reserved, edited->reserved, sizeof(target->reserved));
  }
  if (SourceDiffers(*base, *edited)) {
    target->kind = edited->kind;
    target->play_mode = edited->play_mode;
    target->loops = edited->loops;
    target->entry = edited->entry;
    target->extras = edited->extras;
  }
}

// The picture is tied to the colour range bit and the mask to the level bit. Other option bits of
// the target are left alone.
void FxOverlayApplyChanges(const FxOverlay* base, const FxOverlay* edited, FxOverlay* target) {
  ApplyOverlayLayer(base->overlay_gfx, edited->overlay_gfx, target->overlay_gfx, base->options,
                    edited->options, target->options, OVERLAY_OPTION_COLORRANGE);
  ApplyOverlayLayer(base->overlay_msk, edited->overlay_msk, target->overlay_msk, base->options,
                    edited->options, target->options, OVERLAY_OPTION_LEVEL);
  CopyIfChanged(base->overlay_fade, edited->overlay_fade, target->overlay_fade);
  CopyIfChanged(base->overlay_fademax, edited->overlay_fademax, target->overlay_fademax);
  CopyIfChanged(base->level, edited->level, target->level);
}

// With the defaults as base, a source value that equals its default cannot overwrite anything in
// the target.
void FxSettingsApplyNonDefault(FxSettings* target, const FxSettings* source) {
  FxSettings defaults;
  FxSettingsInit(&defaults);
  ApplyDifferingParts(target, &defaults, source);
}

// Only the base is normalised here, and in a copy, so the caller's base is unchanged. The edited
// settings are compared as given: an unused value in them that is not at its default counts as a
// change.
void FxSettingsApplyChanges(FxSettings* target, const FxSettings* base, const FxSettings* edited) {
  FxSettings normalised;
  FxSettingsCopy(&normalised, base);
  FxSettingsNormalize(&normalised);
  ApplyDifferingParts(target, &normalised, edited);
}
