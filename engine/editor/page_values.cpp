// The page value records of the settings pages: loading them from an effect's settings and
// storing them back, with the pages' unit conversions.
#include "engine/editor/page_values.h"

#include "engine/core/catalogue/catalogue.h"
#include "engine/store/editor_context.h"

namespace {

// The name of a layer's catalogue entry into a string slot of the context.
void LoadEntryName(EditorContext* context, char** slot, CatalogueEntryId id) {
  // The settings refer to files by catalogue id while the page records hold names. The address of
  // the slot is passed because the record's own pointer is to be replaced.
  ContextStringSet(context, slot, CatalogueEntryName(CatalogueEntryFromId(id), 0));
}

// A record without a file name holds null, which is looked up as an empty name.
CatalogueEntryId FileEntryOf(const char* file) { return CatalogueEntryIdOf(CatalogueFile(file ? file : "")); }

// A picture-file layer of the name, played forward once.
void SetFileLayer(FxLayer* layer, const char* file) {
  // Play mode and loops are reset here as well, so a caller with values of its own must write them
  // after this call, as OverlayPageStore does.
  layer->play_mode = PLAY_FORWARD;
  layer->loops = 1;
  layer->kind = LAYER_FILE;
  layer->entry = FileEntryOf(file);
}

// Loops and the catalogue entry of the layer stay as they were.
void SetVideoLayer(FxLayer* layer, std::uint8_t kind) {
  layer->kind = kind;
  layer->play_mode = PLAY_FORWARD;
}

// The choice a layer's kind shows: files and sequences as a file, the two inputs, else none.
std::uint16_t ChoiceOfKind(std::uint8_t kind, std::uint16_t other) {
  // The caller decides what other kinds show: SourcePageLoad passes the record's present choice
  // and so keeps it, while the overlay passes CHOICE_NONE.
  switch (kind) {
    case LAYER_FILE:
    case LAYER_DIR:
      return CHOICE_FILE;
    case LAYER_VIDEO_A:
      return CHOICE_VIDEO_A;
    case LAYER_VIDEO_B:
      return CHOICE_VIDEO_B;
    default:
      return other;
  }
}

// Meant for use straight after a record was assigned whole: the slot then still holds the source's
// pointer, and without this copy two records would own one string.
void DupString(EditorContext* context, char** slot) { *slot = ContextStringDup(context, *slot); }

}  // namespace

// ---- one source layer ----------------------------------------------------------------------

void SourcePageValuesInit(SourcePageValues* v) {
  *v = SourcePageValues{};
  // The clear above drops the file pointer without freeing it, so this is for a record that owns
  // no string yet.
  v->choice = CHOICE_VIDEO_A;
  PageKeyframeSetDefaults(&v->start);
  PageKeyframeSetDefaults(&v->end);
}

void SourcePageLoad(EditorContext* context, SourcePageValues* v, const FxLayer* layer) {
  PageKeyframeFromFx(&layer->start, &v->start);
  PageKeyframeFromFx(&layer->end, &v->end);
  // For a video layer the name already in the record stays. The layer's play mode is not loaded
  // for any kind.
  if (layer->kind == LAYER_FILE || layer->kind == LAYER_DIR) LoadEntryName(context, &v->file, layer->entry);
  v->choice = ChoiceOfKind(layer->kind, v->choice);
}

void SourcePageStore(const SourcePageValues* v, FxLayer* layer) {
  PageKeyframeToFx(&v->start, &layer->start);
  PageKeyframeToFx(&v->end, &layer->end);
  // The three choices handled below set forward play again, so this mode lasts only with another
  // choice, such as 0. A value above PLAY_PONGPING leaves the layer's mode alone.
  if (v->play_mode <= PLAY_PONGPING) layer->play_mode = v->play_mode;
  switch (v->choice) {
    case CHOICE_VIDEO_A:
      SetVideoLayer(layer, LAYER_VIDEO_A);
      break;
    case CHOICE_VIDEO_B:
      SetVideoLayer(layer, LAYER_VIDEO_B);
      break;
    case CHOICE_FILE:
      SetFileLayer(layer, v->file);
      break;
    // Any other choice stores the keyframes but keeps the layer's kind and entry.
    default:
      break;
  }
}

void SourcePageValuesCopy(EditorContext* context, SourcePageValues* to, const SourcePageValues* from) {
  // Copying a record onto itself would free its string and then duplicate the freed one.
  if (to == from) return;
  // The old string must go before the assignment, which overwrites the only pointer to it held
  // here.
  ContextStringFree(context, to->file);
  *to = *from;
  DupString(context, &to->file);
}

// ---- the mixer -----------------------------------------------------------------------------

int MixerPercentOf(std::uint16_t v) { return (v * 100 + 32767) / 65535; }
// Adding 50 before dividing by 100 rounds to the nearest value: 50 % gives 3276800 / 100 = 32768.
// At 100 % the result is 65535, so the cast loses nothing.
std::uint16_t MixerValueOfPercent(int p) {
  return static_cast<std::uint16_t>((PercentHeld(p) * 65535 + 50) / 100);
}

void MixerPageValuesInit(MixerPageValues* v) {
  *v = MixerPageValues{};
  PageKeyframeSetDefaults(&v->mask_start);
  PageKeyframeSetDefaults(&v->mask_end);
  // A keyframe holds no pointers, so plain assignment gives the texture the same defaults as the
  // mask.
  v->texture_start = v->mask_start;
  v->texture_end = v->mask_end;
}

void MixerPageLoad(EditorContext* context, MixerPageValues* v, const FxSettings* s) {
  const FxMixer* m = FxSettingsMixer(s);
  const FxDiffusor* d = FxSettingsDiffusor(s);
  v->sharpness = m->level;
  // The signed softness is shifted to an unsigned range: -32768 becomes 0, 0 becomes 32768 and
  // 32767 becomes 65535. MixerPageStore shifts it back.
  v->brightness = static_cast<std::uint16_t>(m->soft + 32768);
  v->mask_window_start = m->alpha_time.start_time;
  v->mask_window_end = m->alpha_time.end_time;
  v->fade_start = d->fade_time.start_time;
  v->fade_end = d->fade_time.end_time;
  // Only the two bits read from the settings are cleared, so other bits of the record survive a
  // reload.
  v->flags &= ~(MIXER_PAGE_INVERSE | MIXER_PAGE_FILL);
  if (m->alpha_msk.extras & EXTRAS_INVERSE) v->flags |= MIXER_PAGE_INVERSE;
  if (m->alpha_msk.extras & (EXTRAS_BACKGROUND_FILL_WHITE | EXTRAS_BACKGROUND_FILL_BLACK)) v->flags |= MIXER_PAGE_FILL;
  LoadEntryName(context, &v->mask_file, m->alpha_msk.entry);
  PageKeyframeFromFx(&m->alpha_msk.start, &v->mask_start);
  PageKeyframeFromFx(&m->alpha_msk.end, &v->mask_end);
  // The fade mode wins over whatever kind the mask layer still has. This is a first answer: the
  // switch below replaces it with CHOICE_ALPHA_FILE for the three alpha modes.
  if (m->mode == MODE_FADE)
    v->mask_choice = CHOICE_NONE;
  else if (m->alpha_msk.kind == LAYER_VIDEO_A)
    v->mask_choice = CHOICE_VIDEO_A;
  else if (m->alpha_msk.kind == LAYER_VIDEO_B)
    v->mask_choice = CHOICE_VIDEO_B;
  else
    v->mask_choice = CHOICE_FILE;
  v->colour = m->color;
  LoadEntryName(context, &v->texture_file, m->texture.entry);
  PageKeyframeFromFx(&m->texture.start, &v->texture_start);
  PageKeyframeFromFx(&m->texture.end, &v->texture_end);
  // Any texture layer that is not one of the two inputs is shown as a file. The value is used only
  // in the two texture modes.
  const std::uint16_t texture_of_kind =
      m->texture.kind == LAYER_VIDEO_A ? CHOICE_VIDEO_A : m->texture.kind == LAYER_VIDEO_B ? CHOICE_VIDEO_B : CHOICE_FILE;
  // The mode tells two things at once: what fills the texture, and whether the mask is an alpha
  // file. Modes not listed, MODE_FADE among them, show no texture.
  switch (m->mode) {
    case MODE_COLOR:
      v->texture_choice = CHOICE_COLOUR;
      break;
    case MODE_AM:
      v->texture_choice = CHOICE_NONE;
      v->mask_choice = CHOICE_ALPHA_FILE;
      break;
    case MODE_AMCOLOR:
      v->texture_choice = CHOICE_COLOUR;
      v->mask_choice = CHOICE_ALPHA_FILE;
      break;
    case MODE_AMTEXTURE:
      v->mask_choice = CHOICE_ALPHA_FILE;
      v->texture_choice = texture_of_kind;
      break;
    case MODE_TEXTURE:
      v->texture_choice = texture_of_kind;
      break;
    default:
      v->texture_choice = CHOICE_NONE;
      break;
  }
}

void MixerPageStore(const MixerPageValues* v, FxSettings* s) {
  FxMixer* m = FxSettingsMixer(s);
  FxDiffusor* d = FxSettingsDiffusor(s);
  m->level = v->sharpness;
  m->soft = static_cast<std::int16_t>(v->brightness - 32768);
  m->alpha_time.start_time = v->mask_window_start;
  m->alpha_time.end_time = v->mask_window_end;
  // The page's fade times last only without a mask or with an alpha file; the other three mask
  // choices overwrite both further down.
  d->fade_time.start_time = v->fade_start;
  d->fade_time.end_time = v->fade_end;
  // A black background fill is not offered by the page and is not kept.
  m->alpha_msk.extras &= ~(EXTRAS_INVERSE | EXTRAS_BACKGROUND_FILL_WHITE | EXTRAS_BACKGROUND_FILL_BLACK);
  if (v->flags & MIXER_PAGE_INVERSE) m->alpha_msk.extras |= EXTRAS_INVERSE;
  if (v->flags & MIXER_PAGE_FILL) m->alpha_msk.extras |= EXTRAS_BACKGROUND_FILL_WHITE;
  const std::uint16_t mask = v->mask_choice;
  // With a mask the plain cross-fade is pushed to the very end.
  if (mask == CHOICE_VIDEO_A || mask == CHOICE_VIDEO_B || mask == CHOICE_FILE)
    d->fade_time.start_time = d->fade_time.end_time = FX_TIME_END;
  switch (mask) {
    case CHOICE_NONE:
      // The mask layer itself keeps its kind and entry, since the mode alone switches the mask
      // off.
      m->mode = MODE_FADE;
      break;
    case CHOICE_VIDEO_A:
      SetVideoLayer(&m->alpha_msk, LAYER_VIDEO_A);
      break;
    case CHOICE_VIDEO_B:
      SetVideoLayer(&m->alpha_msk, LAYER_VIDEO_B);
      break;
    case CHOICE_FILE:
    case CHOICE_ALPHA_FILE:
      SetFileLayer(&m->alpha_msk, v->mask_file);
      break;
    default:
      break;
  }
  // All four keyframes and the colour are written even when no mask is chosen, so they are still
  // there when the page loads these settings again.
  PageKeyframeToFx(&v->mask_start, &m->alpha_msk.start);
  PageKeyframeToFx(&v->mask_end, &m->alpha_msk.end);
  PageKeyframeToFx(&v->texture_start, &m->texture.start);
  PageKeyframeToFx(&v->texture_end, &m->texture.end);
  m->color = v->colour;
  // MODE_FADE was set above, and the code below would replace it with a mode that uses a mask.
  if (mask == CHOICE_NONE) return;
  // The same texture choice leads to two modes: a colour with mask choice 6 gives MODE_AMCOLOR,
  // with mask choice 4 it gives MODE_COLOR.
  const bool alpha = mask == CHOICE_ALPHA_FILE;
  const std::uint16_t texture = v->texture_choice;
  if (texture == CHOICE_NONE) {
    m->mode = alpha ? MODE_AM : MODE_PLAIN;
  } else if (texture == CHOICE_COLOUR) {
    m->mode = alpha ? MODE_AMCOLOR : MODE_COLOR;
  } else if (texture >= CHOICE_VIDEO_A && texture <= 5) {
    // The range also admits 5, which has no branch below: the mode is set and the texture layer
    // stays as it was. A choice above 5 changes neither.
    m->mode = alpha ? MODE_AMTEXTURE : MODE_TEXTURE;
    if (texture == CHOICE_VIDEO_A)
      SetVideoLayer(&m->texture, LAYER_VIDEO_A);
    else if (texture == CHOICE_VIDEO_B)
      SetVideoLayer(&m->texture, LAYER_VIDEO_B);
    else if (texture == CHOICE_FILE)
      SetFileLayer(&m->texture, v->texture_file);
  }
}

void MixerPageValuesCopy(EditorContext* context, MixerPageValues* to, const MixerPageValues* from) {
  if (to == from) return;
  ContextStringFree(context, to->mask_file);
  ContextStringFree(context, to->texture_file);
  *to = *from;
  // Both slots now hold the source's pointers and must each get a copy, or freeing one record's
  // strings would leave the other with dangling ones.
  DupString(context, &to->mask_file);
  DupString(context, &to->texture_file);
}

// ---- the diffusor --------------------------------------------------------------------------

std::int64_t RauchRoundDiv(std::int64_t dividend, std::int64_t divisor) {
  // Integer division cuts towards zero, so the half must carry the dividend's sign: 150 / 100
  // gives 2 and -150 / 100 gives -2, where adding 50 to -150 would give -1. The divisor must be
  // positive.
  return (dividend > 0 ? dividend + divisor / 2 : dividend - divisor / 2) / divisor;
}

int RauchPercentOf(std::uint16_t v) { return (v * 100 + 32767) / 65535; }
std::uint16_t RauchValueOfPercent(int p) {
  // The percent is at most 100, so the quotient is at most 65535 and fits the cast: 100 % gives
  // 6553550 / 100 = 65535.
  return static_cast<std::uint16_t>(RauchRoundDiv(static_cast<std::int64_t>(PercentHeld(p)) * 65535, 100));
}

std::int32_t RauchRotationOfPosition(int position) {
  // The trackbar's middle lies near zero and its ends fill the signed 16-bit range: position 0
  // gives -3276800 / 100 = -32768 and position 200 gives 3276700 / 100, rounded to 32767.
  const std::int64_t x = static_cast<std::int64_t>(position) * 65535 - 6553600;
  return static_cast<std::int32_t>(RauchRoundDiv(x / 2, 100));
}

int RauchPercentOfPosition(int position) {
  // Truncated towards zero, not rounded: position 0 shows -100, position 100 shows 0 and position
  // 200 shows 99.
  return static_cast<int>((static_cast<std::int64_t>(position) * 65535 - 6553600) / 65535);
}

namespace {

// The field's percent as the page's signed fraction, held within +-99 %.
std::int64_t RauchRotationX(int percent) {
  // The limit 6487965 is 99 * 65535. A typed 120 makes 7864200 and is held to it, and so is every
  // percent beyond 99 on either side.
  const std::int64_t x = static_cast<std::int64_t>(percent) * 65535;
  return x < -6487965 ? -6487965 : x > 6487965 ? 6487965 : x;
}

}  // namespace

std::int32_t RauchRotationOfPercent(int percent) {
  // Half of the fraction is used, so that 100 % would match the end of the signed 16-bit range. 50
  // % gives 1638375 / 100, rounded to 16384, which RauchPercentOfRotation shows as 50 again.
  return static_cast<std::int32_t>(RauchRoundDiv(RauchRotationX(percent) / 2, 100));
}

// Zero percent lies at position 100. The offset is 100 more than 100 * 65535, which keeps the
// truncating division on the right step: 50 % gives 9830350 / 65535 = 150. With the percent held,
// the result runs from 1 to 199.
int RauchPositionOfPercent(int percent) { return static_cast<int>((RauchRotationX(percent) + 6553600) / 65535); }

int RauchPercentOfRotation(std::int32_t rotation) {
  const std::int64_t r = static_cast<std::int64_t>(rotation) * 100;
  // Here 32767 stands for 100 %, and half of it is added with the sign of the rotation, so that
  // -16384 shows -50 just as 16384 shows 50.
  return static_cast<int>((r > 0 ? r + 16383 : r - 16383) / 32767);
}

int RauchPageApplyDefaults(RauchPageValues* v) {
  int changed = 0;
  // One border or a rotation other than 0 counts as a setting of the user's, and then zero borders
  // are kept too.
  if (!v->left && !v->top && !v->right && !v->bottom && !v->rotation) {
    v->left = v->top = v->right = v->bottom = 0x3333;
    changed = 1;
  }
  // Tested apart from the borders, so either default can apply alone. The value is 3276, which
  // RauchPercentOf rounds to 5.
  if (!v->softness) {
    v->softness = 0xCCC;
    changed = 1;
  }
  return changed;
}

void RauchPageLoad(EditorContext*, RauchPageValues* v, const FxSettings* s) {
  const FxDiffusor* d = FxSettingsDiffusor(s);
  v->softness = d->soft;
  v->randomness = d->random;
  v->left = d->borleft;
  v->right = d->borright;
  v->top = d->bortop;
  v->bottom = d->borbottom;
  v->lead_in = d->preframes;
  // Widened before the multiplication: 4095 becomes 32760, and -4096 becomes -32768.
  v->rotation = static_cast<std::int32_t>(d->rotation) * 8;
  // The lead-out is kept with the sources, not with the diffusor, so loading and storing this page
  // touch both parts of the settings.
  v->lead_out = FxSettingsSources(s)->l0_moreframes;
  v->flags |= RAUCH_PAGE_ON;
  // The page counts as off when softness, randomness and all four borders are 0. Rotation, lead-in
  // and lead-out are loaded but have no say in this.
  if (!d->soft && !d->random && !d->borleft && !d->borright && !d->bortop && !d->borbottom) v->flags &= ~RAUCH_PAGE_ON;
}

void RauchPageStore(const RauchPageValues* v, FxSettings* s) {
  FxDiffusor* d = FxSettingsDiffusor(s);
  FxSources* sources = FxSettingsSources(s);
  if (v->flags & RAUCH_PAGE_ON) {
    d->soft = v->softness;
    d->random = v->randomness;
    d->borleft = v->left;
    d->borright = v->right;
    d->bortop = v->top;
    d->borbottom = v->bottom;
    d->preframes = v->lead_in;
    // Division by 8 drops the remainder towards zero: 32767 is stored as 4095 and loads again as
    // 32760, which still shows 100 %.
    d->rotation = static_cast<std::int16_t>(v->rotation / 8);
    sources->l0_moreframes = v->lead_out;
  } else {
    // Being off has no field of its own in the settings; the zeros written here are what
    // RauchPageLoad recognises. The page record is not changed and keeps its values.
    d->soft = d->random = 0;
    d->rotation = 0;
    d->preframes = 0;
    d->borleft = d->borright = d->bortop = d->borbottom = 0;
    sources->l0_moreframes = 0;
  }
}

// ---- the overlay ---------------------------------------------------------------------------

int OverlayPercentOf(std::uint16_t v) { return v * 100 / 65535; }
std::uint16_t OverlayValueOfPercent(int p) {
  // At 100 % this gives 6553550 / 100 = 65535, so the added half never pushes the result past 16
  // bits.
  return static_cast<std::uint16_t>((PercentHeld(p) * 65535 + 50) / 100);
}

void OverlayPageValuesInit(OverlayPageValues* v) {
  *v = OverlayPageValues{};
  PageKeyframeSetDefaults(&v->start);
  PageKeyframeSetDefaults(&v->end);
  v->fade_end = 0xFFFF;
  v->fade_max = OVERLAY_FADEMAX_DEFAULT;
  v->mask_level = OVERLAY_LEVEL_DEFAULT;
}

void OverlayPageLoad(EditorContext* context, OverlayPageValues* v, const FxSettings* s) {
  const FxOverlay* o = FxSettingsOverlay(s);
  // The page's three flags lie within these four bits; higher bits of the record are kept.
  v->flags &= ~0x0F;
  if (o->overlay_gfx.extras & EXTRAS_INVERSE) v->flags |= OVERLAY_PAGE_GFX_INVERSE;
  v->fade_start = o->overlay_fade.start_time;
  v->fade_end = o->overlay_fade.end_time;
  v->fade_max = o->overlay_fademax;
  v->mask_level = o->level;
  // Taken from the graphic for now; the mask's values replace both below unless the graphic is a
  // plain file.
  v->loops = o->overlay_gfx.loops;
  v->play_mode = o->overlay_gfx.play_mode;
  v->gfx_choice = ChoiceOfKind(o->overlay_gfx.kind, CHOICE_NONE);
  if (v->gfx_choice == CHOICE_FILE) {
    LoadEntryName(context, &v->gfx_file, o->overlay_gfx.entry);
    // A colour range is an option on a file layer, not a kind of its own, so it is asked for only
    // here. The file name is loaded for both choices.
    if (o->options & OVERLAY_OPTION_COLORRANGE) v->gfx_choice = CHOICE_COLOUR;
  }
  if (o->overlay_msk.extras & EXTRAS_INVERSE) v->flags |= OVERLAY_PAGE_MASK_INVERSE;
  if (o->options & OVERLAY_OPTION_LEVEL) v->flags |= OVERLAY_PAGE_MIX_MASK;
  // With a video input, a colour-range file or no graphic, the mask is the layer whose playing the
  // page shows.
  if (v->gfx_choice != CHOICE_FILE) {
    v->loops = o->overlay_msk.loops;
    v->play_mode = o->overlay_msk.play_mode;
  }
  v->mask_choice = ChoiceOfKind(o->overlay_msk.kind, CHOICE_NONE);
  if (v->mask_choice == CHOICE_FILE) LoadEntryName(context, &v->mask_file, o->overlay_msk.entry);
  // Storing gives both layers the same keyframes, so it matters which one is read only where the
  // settings hold different ones.
  const FxLayer& moved = v->gfx_choice == CHOICE_COLOUR ? o->overlay_msk : o->overlay_gfx;
  PageKeyframeFromFx(&moved.start, &v->start);
  PageKeyframeFromFx(&moved.end, &v->end);
}

void OverlayPageStore(const OverlayPageValues* v, FxSettings* s) {
  FxOverlay* o = FxSettingsOverlay(s);
  // A mode outside this range is stored as forward play, for the graphic and the mask alike.
  const std::uint8_t play = v->play_mode >= PLAY_BACKWARD && v->play_mode <= PLAY_PONGPING ? v->play_mode : PLAY_FORWARD;
  o->overlay_gfx.extras = (o->overlay_gfx.extras & ~EXTRAS_INVERSE) | (v->flags & OVERLAY_PAGE_GFX_INVERSE ? 1 : 0);
  o->overlay_fade.start_time = v->fade_start;
  o->overlay_fade.end_time = v->fade_end;
  o->overlay_fademax = v->fade_max;
  o->level = v->mask_level;
  // The helpers also set play mode and, for a file, loops. Those are provisional: the two
  // assignments after the switch replace them for every choice, so they must stay after it.
  switch (v->gfx_choice) {
    case CHOICE_NONE:
      o->overlay_gfx.kind = LAYER_NONE;
      o->overlay_gfx.play_mode = PLAY_FORWARD;
      break;
    case CHOICE_VIDEO_A:
      SetVideoLayer(&o->overlay_gfx, LAYER_VIDEO_A);
      break;
    case CHOICE_VIDEO_B:
      SetVideoLayer(&o->overlay_gfx, LAYER_VIDEO_B);
      break;
    case CHOICE_COLOUR:
    case CHOICE_FILE:
      // A colour-range file is stored as an ordinary file layer; only the option bit set at the
      // end tells the two apart.
      SetFileLayer(&o->overlay_gfx, v->gfx_file);
      break;
    default:
      break;
  }
  o->overlay_gfx.play_mode = play;
  o->overlay_gfx.loops = v->loops;
  // The mask's entry changes only for a file. With another choice the layer keeps its old entry
  // under the new kind.
  switch (v->mask_choice) {
    case CHOICE_NONE:
      o->overlay_msk.kind = LAYER_NONE;
      break;
    case CHOICE_VIDEO_A:
      o->overlay_msk.kind = LAYER_VIDEO_A;
      break;
    case CHOICE_VIDEO_B:
      o->overlay_msk.kind = LAYER_VIDEO_B;
      break;
    case CHOICE_FILE:
      o->overlay_msk.kind = LAYER_FILE;
      o->overlay_msk.entry = FileEntryOf(v->mask_file);
      break;
    default:
      break;
  }
  o->overlay_msk.play_mode = play;
  o->overlay_msk.loops = v->loops;
  // The mask always moves with the graphic.
  PageKeyframeToFx(&v->start, &o->overlay_gfx.start);
  PageKeyframeToFx(&v->end, &o->overlay_gfx.end);
  // Must follow the conversion, since the finished keyframes of the graphic are copied whole,
  // curves included.
  o->overlay_msk.start = o->overlay_gfx.start;
  o->overlay_msk.end = o->overlay_gfx.end;
  o->overlay_msk.extras &= ~(EXTRAS_INVERSE | EXTRAS_BACKGROUND_FILL_WHITE | EXTRAS_BACKGROUND_FILL_BLACK);
  if (v->flags & OVERLAY_PAGE_MASK_INVERSE) o->overlay_msk.extras |= EXTRAS_INVERSE;
  // Both options are cleared first, so that a box switched off on the page also goes off in the
  // settings. The remaining options are kept.
  o->options &= ~(OVERLAY_OPTION_LEVEL | OVERLAY_OPTION_COLORRANGE);
  if (v->flags & OVERLAY_PAGE_MIX_MASK) o->options |= OVERLAY_OPTION_LEVEL;
  // OverlayPageLoad needs this bit to show the file as CHOICE_COLOUR again instead of CHOICE_FILE.
  if (v->gfx_choice == CHOICE_COLOUR) o->options |= OVERLAY_OPTION_COLORRANGE;
}

void OverlayPageValuesCopy(EditorContext* context, OverlayPageValues* to, const OverlayPageValues* from) {
  // With the same record on both sides the strings would be freed and then read for the copies.
  if (to == from) return;
  ContextStringFree(context, to->gfx_file);
  ContextStringFree(context, to->mask_file);
  *to = *from;
  // Until these two calls the target shares the source's strings, so nothing may free them in
  // between.
  DupString(context, &to->gfx_file);
  DupString(context, &to->mask_file);
}
