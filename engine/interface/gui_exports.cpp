#include "engine/interface/gui_exports.h"

#include <cstring>
#include <new>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/heap_picture.h"
#include "engine/core/settings/fx_blob.h"
#include "engine/editor/editor_dialog.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/preview_source.h"
#include "engine/interface/engine_library.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/fx_handle.h"
#include "engine/interface/gui_preview_source.h"
#include "engine/store/editor_context.h"
#include "platform/ui/resources.h"

namespace {

// The interface's pools are made of 1024-byte puddles.
constexpr std::uint32_t kGuiPuddle = 1024;

// GetGuiBoolData's one question: was a render call refused?
constexpr std::int32_t kBoolRenderRefused = 1;

// The editor's rate in a host, and the notifications a host callback hears of.
constexpr std::uint8_t kGuiPreviewRate = 25;
constexpr int kNotifyOk = 1;
constexpr int kNotifyCancel = 2;
// GuiPreviewInfo flags bit 0: renders of the process wait while the editor is open.
constexpr std::uint32_t kPreviewExclusive = 1;
// Frame aspects at or below this keep the editor's own.
constexpr double kMinimumAspect = 0.1;

void GuiRecordRefresh(GuiHandleState* handle) {
  FxBlobBuffer blob{handle->pool, nullptr, 0};
  if (FxBlobEncode(&handle->settings, &blob) && !FxRecordHoldsBlob(handle->record, handle->stored_size, &blob)) {
    // An encoding that does not fit keeps the previous record.
    const int size = FxRecordWriteBlob(handle->record, sizeof handle->record, &blob);
    if (size > 0) {
      handle->stored_size = static_cast<std::uint32_t>(size);
      ++handle->generation;
    }
  }
  PoolReset(handle->pool);
}

// The edited settings from the stored record: the defaults for an empty record, the record's
// effect for a valid one; any other record leaves them as they are. The record's valid field
// decides, not the stored size: a touched handle has no size but keeps its record, whose own
// length then counts. Done at a session's open and whenever a host hands in a new record, so
// that reading the effect back before an editor opened gives that effect.
void GuiSettingsFromRecord(GuiHandleState* handle) {
  if (FxRecordReadHead(handle->record).valid == FX_RECORD_EMPTY) {
    FxSettingsInit(&handle->settings);
    return;
  }
  FxSettings decoded;
  if (FxRecordDecode(handle->record, FxRecordHeldSize(handle->record, handle->stored_size), &decoded))
    handle->settings = decoded;
}

// The context's change hook: the host sees the edit by the generation counter.
int GuiNotifyChanged(EditorContext* context, int) {
  if (auto* handle = static_cast<GuiHandleState*>(context->change_user)) ++handle->generation;
  return 1;
}

// The context's host notification: Ok and Cancel go to the host's callback, whose answer is
// the editor's; without a callback, and for other codes, the editor goes on by itself.
int GuiNotifyHost(EditorContext* context, int code) {
  auto* handle = static_cast<GuiHandleState*>(context->host_user);
  if (!handle || !handle->callback || (code != kNotifyOk && code != kNotifyCancel)) return 1;
  return handle->callback(handle, code, nullptr);
}

// Opens the process's editor on the handle's settings, once: later calls answer 1 at once.
// Runs outside the engine lock, as the probe calls back into the host. While another handle's
// session is open nothing is touched (its preview source stays its own) and the answer is 0.
int GuiSessionOpen(GuiHandleState* handle) {
  if (handle->context) return 1;
  if (EditorSessionContext()) return 0;
  RenderRefusalClear();
  handle->preview_frames = GuiPreviewSourcesPrepare(handle);
  GuiSettingsFromRecord(handle);
  PreviewVideoSourceSet(handle, PreviewSourcePull);
  EditorSessionParams params{};
  params.frames = static_cast<std::int32_t>(handle->preview_frames);
  params.fps = kGuiPreviewRate;
  params.settings = &handle->settings;
  params.flags = CONTEXT_EDIT_IN_PLACE | CONTEXT_HOST_BUTTONS;
  EditorContext* context = EditorSessionOpen(&params);
  if (!context) {
    PreviewVideoSourceSet(nullptr, nullptr);
    return 0;
  }
  handle->context = context;
  if (handle->preview.flags & kPreviewExclusive) {
    context->flags |= CONTEXT_HOST_SESSION;
    RenderExclusiveSet(1);
  }
  context->change_hook = GuiNotifyChanged;
  context->change_user = handle;
  context->host_notify = GuiNotifyHost;
  context->host_user = handle;
  if (handle->preview.aspect > kMinimumAspect) context->preview_aspect = static_cast<float>(handle->preview.aspect);
  return 1;
}

// Closes the handle's session, which saves the effect store when it was changed, and takes the
// edited settings into the record. Only the handle that had the session ends the exclusive
// preview and withdraws itself as the previews' source, which would otherwise name a freed
// handle.
void GuiSessionClose(GuiHandleState* handle) {
  const bool had_session = handle->context != nullptr;
  if (had_session) {
    EditorSessionClose(handle->copy_back);
    handle->context = nullptr;
    if (PreviewVideoSourceGet().user == handle) PreviewVideoSourceSet(nullptr, nullptr);
  }
  GuiRecordRefresh(handle);
  if (had_session) RenderExclusiveSet(0);
}

}  // namespace

GuiHandle Orv_NewGui() {
  auto* handle = new (std::nothrow) GuiHandleState{};
  if (!handle) return nullptr;
  FxSettingsInit(&handle->settings);
  handle->pool = PoolCreate(nullptr, kGuiPuddle, 0);
  if (!handle->pool) {
    delete handle;
    return nullptr;
  }
  return handle;
}

std::int32_t Orv_FreeGui(GuiHandle handle) {
  if (!handle) return 0;
  GuiSessionClose(handle);
  PoolDelete(handle->pool);
  HeapPictureFree(handle->sample_a);
  HeapPictureFree(handle->sample_b);
  delete handle;
  return 1;
}

std::int32_t Orv_SetGuiFx(GuiHandle handle, const void* record, std::uint32_t size) {
  if (!handle || size > kFxRecordMaxSize) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  if (FxRecordSame(record, size, handle->record, handle->stored_size)) return 1;
  // Records the engine could not read whole are refused, as Orv_ObtainFx refuses them.
  if (!FxRecordStore(handle->record, sizeof handle->record, record, size)) return 0;
  handle->stored_size = size;
  ++handle->generation;
  GuiSettingsFromRecord(handle);
  // The open editor shows the new effect.
  if (handle->context && handle->context->external_change_hook) handle->context->external_change_hook(handle->context, 0);
  return 1;
}

std::int32_t Orv_GetGuiFx(GuiHandle handle, void* buffer, std::uint32_t size) {
  if (!handle) return -1;
  EngineLockHold lock;
  if (!lock.held()) return -1;
  if (handle->generation != handle->generation_encoded) {
    handle->generation_encoded = handle->generation;
    GuiRecordRefresh(handle);
  }
  if (size < handle->stored_size || (handle->stored_size && !buffer)) return -1;
  if (handle->stored_size) std::memcpy(buffer, handle->record, handle->stored_size);
  return static_cast<std::int32_t>(handle->stored_size);
}

std::uint32_t Orv_GetGuiFxGernerationID(GuiHandle handle) { return handle ? handle->generation : 0; }

GuiHandle Orv_TouchGuiFx(GuiHandle handle) {
  if (!handle) return nullptr;
  handle->stored_size = 0;
  ++handle->generation;
  return handle;
}

const void* Orv_DlgTmplateGui(GuiHandle handle) { return Orv_DlgTmplateGui2(handle, 0); }

// The template of the whole editor window or of the page a host embeds, from the library's own
// resources, once the session is open.
const void* Orv_DlgTmplateGui2(GuiHandle handle, std::int32_t full) {
  if (!handle || !GuiSessionOpen(handle)) return nullptr;
  HMODULE module = EngineModuleInstance();
  HRSRC found =
      FindResourceA(module, MAKEINTRESOURCEA(full ? kMainDialogResource : kEmbeddedDialogResource), RT_DIALOG);
  return found ? LockResource(LoadResource(module, found)) : nullptr;
}

// The editor works on the open session whichever handle is named.
LRESULT Orv_DlgProc(GuiHandle, HANDLE window, UINT message, WPARAM wparam, LPARAM lparam) {
  EngineLockHold lock;
  if (!lock.held()) return 0;
  return EditorDialogProc(static_cast<HWND>(window), message, wparam, lparam);
}

std::int32_t Orv_SetGuiNtCallback(GuiHandle handle, HostCallback callback) {
  if (!handle) return 0;
  handle->callback = callback;
  return 1;
}

std::uint32_t Orv_SetGuiUsrData(GuiHandle handle, std::uint32_t value) {
  if (handle) handle->host_value = value;
  return value;
}

std::uint32_t Orv_GetGuiUsrData(GuiHandle handle) { return handle ? handle->host_value : 0; }

std::int32_t Orv_SetGuiPreview(GuiHandle handle, const GuiPreviewInfo* info) {
  if (!handle || !info) return 0;
  std::memcpy(&handle->preview, info, sizeof handle->preview);
  return 1;
}

std::int32_t Orv_GetGuiBoolData(GuiHandle, std::int32_t which) {
  return which == kBoolRenderRefused ? RenderRefusalFlag() : 0;
}
