/*
 * Sets up, runs and tears down editing, either around a page that the host embeds or around a
 * modal dialog. Both ways build up in one order: context, preview settings, timing, settings
 * records, window classes, preview cache, store, then the dialog state bound to the context. The
 * embedded session lives in g_session between calls, while the stand-alone run keeps its records
 * on the stack. Tearing down unbinds the dialog state first, because that writes the preview scale
 * which ReleaseContext saves, then writes the store and copies the result while the context still
 * exists.
 */
#include "engine/editor/editor_session.h"

#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/dialog_kit.h"
#include "engine/editor/editor_dialog.h"
#include "engine/editor/editor_resources.h"
#include "engine/editor/geometry_canvas.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/preview_settings.h"
#include "engine/editor/time_slide.h"
#include "engine/store/editor_context.h"
#include "engine/store/settings_file.h"
#include "engine/store/store_messages.h"
#include "platform/ui/window.h"

namespace {

constexpr std::uint16_t kFullScale = 65535;
constexpr const char* kDefaultSettingsRequestPath = "c:\\tmp\\out.dat";

struct SessionGlobals {
  EditorContext* context;
  FxSettings* caller_settings;
  // The option records and the preview settings are static because the dialog state and the
  // context keep pointers to them while the session is open.
  PreviewOptions caller_options;
  PreviewOptions working_options;
  PreviewSettings preview_settings;
};
SessionGlobals g_session;

// The store's messages (the reader's parse errors, failed saves) in the editor's error box,
// over the main dialog while one is open.
void ShowStoreMessage(void* user, const char* text) {
  auto* context = static_cast<EditorContext*>(user);
  ShowError(context, EditorDialogStateGet()->window, "%s", text);
}

void ClearOptions(PreviewOptions* options) {
  *options = {};
  options->scale = kFullScale;
}

// Preview rate and length from the params, the preview settings and the session mode.
void SetPreviewTiming(EditorContext* context, const EditorSessionParams* params, const PreviewSettings* prefs) {
  std::int32_t frames = params->frames;
  if (params->fps) {
    context->preview_rate = context->preview_rate2 = params->fps;
  } else {
    if (frames == 0) frames = prefs->length;
    if ((params->flags & CONTEXT_STANDALONE) && prefs->fps) {
      // The stored rate is held between 8 and 60, so 5 becomes 8 and 100 becomes 60; a stored 0
      // keeps the rate the context already has.
      std::uint8_t rate = prefs->fps;
      if (rate < 8) rate = 8;
      if (rate > 60) rate = 60;
      context->preview_rate = context->preview_rate2 = rate;
    }
    // Seconds become frames, so this has to follow the choice of the rate: -3 at a rate of 25 is
    // -3 * -25 = 75 frames. The cast comes before the minus so that the product is signed.
    if (frames < 0) frames *= -static_cast<std::int32_t>(context->preview_rate);
  }
  context->preview_frames = static_cast<std::uint32_t>(frames == 0 ? 10 : frames);
}

// As-opened, current and undo settings from the caller's record.
void SetOpenedSettings(EditorContext* context, const FxSettings* caller) {
  if (caller) {
    FxSettingsCopy(context->as_opened, caller);
  } else {
    FxSettingsInit(context->as_opened);
  }
  // Reversed once, before the copies, so that all three records start out alike and the caller's
  // record keeps its own form.
  FxSettingsReverseMixerWindow(context->as_opened);
  FxSettingsCopy(context->current, context->as_opened);
  FxSettingsCopy(context->undo, context->as_opened);
}

// Needed before a dialog is created, as Windows fails to create a dialog whose template names an
// unregistered control class.
void RegisterClasses() {
  WinViewRegisterClass();
  WinPosRegisterClass();
  TimeSlideRegisterClass();
}

void UnregisterClasses() {
  WinViewUnregisterClass();
  WinPosUnregisterClass();
  TimeSlideUnregisterClass();
}

// The settings file into the store; an unreadable file marks the store as not loaded, and an
// empty store gets its root group.
void LoadStore(EditorContext* context) {
  const StoreMessageSink previous = StoreSetMessageSink({ShowStoreMessage, context});
  if (!SettingsFileLoad(context)) context->flags |= CONTEXT_STORE_NOT_LOADED;
  StoreSetMessageSink(previous);
  if (context->store->root) return;
  FxNodeData data{};
  data.texts[FX_LANG_ENG].label = "Root";
  data.kind = FX_NODE_GROUP;
  if (FxNode* root = FxNodeNew(context->store, &data)) FxNodeAppend(context->store, root, nullptr);
}

// Only a changed store that was loaded is written.
void SaveStore(EditorContext* context) {
  if (!SettingsFileNeedsSave(context)) return;
  const StoreMessageSink previous = StoreSetMessageSink({ShowStoreMessage, context});
  SettingsFileSave(context);
  StoreSetMessageSink(previous);
}

// Binds the dialog state, as the two openers of the dialog share it.
void BindState(EditorContext* context, PreviewOptions* caller, PreviewOptions* working) {
  EditorDialogState* state = EditorDialogStateGet();
  *state = {};
  state->context = context;
  state->caller_options = caller;
  state->options = working;
  state->settings_request.title = "";
  state->settings_request.initial_path = kDefaultSettingsRequestPath;
  if (caller != working) *working = *caller;
  // Comes after the copy, since the stored percentage replaces the caller's scale. Adding 50
  // rounds to nearest: 50 percent gives (3276750 + 50) / 100 = 32768.
  if (context->preview_settings)
    working->scale = static_cast<std::uint16_t>((context->preview_settings->scale_percent * 65535u + 50) / 100);
}

void UnbindState(EditorContext* context) {
  EditorDialogState* state = EditorDialogStateGet();
  // The string is freed through the context, so this has to happen while the context exists and
  // before the reset loses the pointer.
  if (state->settings_request.result) ContextStringFree(context, state->settings_request.result);
  PreviewOptions* working = state->options;
  *state = {};
  // The reverse of the conversion in BindState, again rounded: 32768 gives (3276800 + 32767) /
  // 65535 = 50. Without a bound state the working pointer is null and the percentage stays as it
  // was.
  if (context->preview_settings && working)
    context->preview_settings->scale_percent = static_cast<std::uint8_t>((working->scale * 100u + 32767) / 65535);
}

void ReleaseContext(EditorContext* context) {
  PreviewCacheDestroy();
  PreviewSettingsSave(context->preview_settings);
  EditorContextFree(context);
  UnregisterClasses();
}

}  // namespace

EditorContext* EditorSessionOpen(const EditorSessionParams* params) {
  ClearOptions(&g_session.caller_options);
  ClearOptions(&g_session.working_options);
  if (!params) {
    if (!g_session.context) return nullptr;
    EditorDialogAttach(g_session.context, &g_session.caller_options, &g_session.working_options);
    return g_session.context;
  }
  // One session per process: a second one would lose the first one's context and store.
  if (g_session.context) return nullptr;
  EditorResourcesInstall();
  EditorContext* context = EditorContextCreate();
  if (!context) return nullptr;
  g_session.caller_settings = params->settings;
  // Stored before the remaining steps because EditorSessionClose, which undoes a failed open,
  // finds the context here.
  g_session.context = context;
  context->autosave_hook = EditorSessionAutosave;
  context->preview_settings = &g_session.preview_settings;
  PreviewSettingsLoad(&g_session.preview_settings);
  SetPreviewTiming(context, params, &g_session.preview_settings);
  context->flags |= params->flags;
  SetOpenedSettings(context, params->settings);
  // Editing in place makes the caller's record the current one; as_opened and undo stay separate
  // copies.
  if (params->settings && (params->flags & CONTEXT_EDIT_IN_PLACE)) context->current = params->settings;
  RegisterClasses();
  PreviewCacheCreate();
  LoadStore(context);
  if (!EditorDialogAttach(context, &g_session.caller_options, &g_session.working_options)) {
    EditorSessionClose(0);
    return nullptr;
  }
  return context;
}

void EditorSessionClose(int copy_back) {
  if (EditorContext* context = g_session.context) {
    EditorDialogDetach(context);
    SaveStore(context);
    if (copy_back && g_session.caller_settings && context->current != g_session.caller_settings)
      FxSettingsCopy(g_session.caller_settings, context->current);
    ReleaseContext(context);
  }
  g_session.context = nullptr;
  g_session.caller_settings = nullptr;
  CatalogueCloseMovies();
  EngineCacheTrim();
}

EditorContext* EditorSessionContext() { return g_session.context; }

int EditorDialogAttach(EditorContext* context, PreviewOptions* caller, PreviewOptions* working) {
  BindState(context, caller, working);
  // Set after BindState, which clears the whole state.
  EditorDialogStateGet()->embedded = EDITOR_EMBEDDED;
  context->external_change_hook = EditorOnExternalChange;
  return 1;
}

void EditorDialogDetach(EditorContext* context) {
  context->external_change_hook = nullptr;
  UnbindState(context);
}

INT_PTR EditorRunModal(EditorContext* context, HWND owner, PreviewOptions* caller, PreviewOptions* working) {
  BindState(context, caller, working);
  // BindState does not reset the dialog globals, so each run sets this itself.
  EditorDialogGlobalsGet()->not_initialised = true;
  const INT_PTR result = RunDialog(kMainDialogResource, owner, EditorDialogProc);
  UnbindState(context);
  return result;
}

INT_PTR EditorRunStandalone(const EditorSessionParams* params) {
  EditorResourcesInstall();
  EditorContext* context = EditorContextCreate();
  INT_PTR result = 0;
  if (context) {
    // The context points at this local record, so ReleaseContext has to run before the block ends.
    PreviewSettings prefs;
    context->autosave_hook = EditorSessionAutosave;
    context->preview_settings = &prefs;
    PreviewSettingsLoad(&prefs);
    if (params->aspect > 0.1f) context->preview_aspect = params->aspect;
    SetPreviewTiming(context, params, &prefs);
    context->flags |= params->flags;
    SetOpenedSettings(context, params->settings);
    RegisterClasses();
    PreviewCacheCreate();
    LoadStore(context);
    PreviewOptions caller;
    PreviewOptions working;
    ClearOptions(&caller);
    ClearOptions(&working);
    result = EditorRunModal(context, params->owner, &caller, &working);
    SaveStore(context);
    // Copied even with the in-place flag, as this run does not make the caller's record the
    // current one; Cancel's 0 leaves that record untouched.
    if (result && params->settings) FxSettingsCopy(params->settings, context->current);
    ReleaseContext(context);
  }
  CatalogueCloseMovies();
  EngineCacheTrim();
  return result;
}

void DialogInitIcon(EditorContext* context, HWND dialog) {
  // Fetched at the first call and kept for later ones, a null result too; the dialog is centred
  // either way.
  static HICON big = EditorBigIcon();
  if (big) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  CentreWindow(context, dialog);
}
