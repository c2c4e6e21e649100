#include "engine/interface/gui_exports.h"

#include <cstring>
#include <new>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/heap_picture.h"
#include "engine/core/settings/fx_blob.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/fx_handle.h"

namespace {

// The interface's pools are made of 1024-byte puddles.
constexpr std::uint32_t kGuiPuddle = 1024;

// GetGuiBoolData's one question: was a render call refused?
constexpr std::int32_t kBoolRenderRefused = 1;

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
// effect for a valid one; any other record leaves them as they are. Done whenever a host hands
// in a new record, so that reading the effect back before an editor opened gives that effect.
void GuiSettingsFromRecord(GuiHandleState* handle) {
  if (handle->stored_size == 0 || FxRecordReadHead(handle->record).valid == FX_RECORD_EMPTY) {
    FxSettingsInit(&handle->settings);
    return;
  }
  FxSettings decoded;
  if (FxRecordDecode(handle->record, handle->stored_size, &decoded)) handle->settings = decoded;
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
  // Closing the handle refreshes its record as a session's close does.
  GuiRecordRefresh(handle);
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

// The editor itself opens with its own session; until then no template can be given.
const void* Orv_DlgTmplateGui(GuiHandle handle) { return Orv_DlgTmplateGui2(handle, 0); }
const void* Orv_DlgTmplateGui2(GuiHandle, std::int32_t) { return nullptr; }
LRESULT Orv_DlgProc(GuiHandle, HANDLE, UINT, WPARAM, LPARAM) { return 0; }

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
