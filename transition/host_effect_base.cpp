/*
 * Holds an effect's current parameter record and serves it to presets, streams, keyframes and the
 * property page. Every source of parameters ends in current_ or in the keyframe pair, and
 * UpdateRenderRecord picks from these the record to render with. Changes are announced in two
 * ways: Notify posts a command to a registered window, and TellSink calls a sink directly.
 * record_lock_ guards the records and both targets; it is recursive because methods that hold it
 * call others that take it again.
 */
#include "transition/host_effect_base.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/win/codepage.h"

namespace {

// The longest preset name the string table gives, without its terminator.
constexpr int kPresetNameChars = 260;

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

// The preset table and the class identifier are kept as pointers, not copied, so both must outlive
// the object. With a count of 0 no preset is loaded.
HostEffectBase::HostEffectBase(const ParamRecord* presets, HMODULE module, UINT string_base, LONG preset_count,
                               const CLSID* clsid)
    : preset_count_(preset_count), presets_(presets), module_(module), string_base_(string_base), clsid_(clsid) {
  // The derived class does not exist yet: the base's own preset loading runs.
  if (preset_count_ >= 1) HostEffectBase::LoadPreset(0);
}

HostEffectBase::~HostEffectBase() = default;

// Callers hold record_lock_, which covers the window and command pair. Posting does not wait for
// the window, so its thread can take the lock later to read the record.
void HostEffectBase::Notify() {
  if (notify_window_) PostMessageA(notify_window_, WM_COMMAND, notify_command_, 0);
}

void HostEffectBase::TellSink() {
  winplat::ComPtr<IUnknown> sink;
  {
    Guard guard(record_lock_);
    // A counted copy is taken so that the sink stays alive during the call even if SetSink
    // replaces it meanwhile.
    sink = sink_;
  }
  // The pointer is cast, not queried, so what SetSink receives must already be an IHostChangeSink
  // pointer.
  if (sink) static_cast<IHostChangeSink*>(sink.Get())->Changed();
}

// ---- Presets -------------------------------------------------------------------------------

HRESULT HostEffectBase::GetPresetCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = preset_count_;
  return S_OK;
}

HRESULT HostEffectBase::GetPresetName(LONG index, OLECHAR* buffer, LONG size) {
  if (index < 0 || index >= preset_count_) return E_INVALIDARG;
  if (!buffer || size < 1) return E_POINTER;
  char name[kPresetNameChars + 1];
  // Preset names lie in consecutive string identifiers: with string_base_ at 200, index 3 loads
  // string 203. A missing one leaves the caller an empty string along with the failure.
  if (LoadStringA(module_, string_base_ + static_cast<UINT>(index), name, sizeof name) <= 0) {
    buffer[0] = 0;
    return E_FAIL;
  }
  return CopyName(name, buffer, size);
}

// Needs a size of at least 1, which GetPresetName checks; 0 would wrap around in the subtraction
// below.
HRESULT HostEffectBase::CopyName(const char* name, OLECHAR* buffer, LONG size) {
  // The name is cut to the buffer and always terminated.
  std::u16string wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0)), u'\0');
  // The length of -1 makes the conversion count the terminator, so a four-letter name needs 5
  // characters.
  if (wide.empty() || MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), static_cast<int>(wide.size())) == 0)
    return E_FAIL;
  // For that name and a buffer of 3, min(4, 2) copies two characters and leaves the third for the
  // zero.
  const std::size_t n = std::min<std::size_t>(wide.size() - 1, static_cast<std::size_t>(size) - 1);
  std::copy_n(wide.data(), n, buffer);
  buffer[n] = 0;
  return S_OK;
}

HRESULT HostEffectBase::SelectPreset(LONG index) {
  if (index < 0 || index >= preset_count_) return E_INVALIDARG;
  Guard guard(record_lock_);
  const HRESULT hr = LoadPreset(index);
  Notify();
  TellSink();
  return hr;
}

// Replaces current_ only: locking, telling the listeners and the dirty flag are the caller's part.
HRESULT HostEffectBase::LoadPreset(LONG index) {
  if (!presets_ || index < 0 || index >= preset_count_) return E_INVALIDARG;
  return HostEffectBase::CopyRecord(&current_, &presets_[index]);
}

// The stream holds the record's bytes just as they lie in memory, so a change to the layout of
// ParamRecord changes what saved streams mean.
HRESULT HostEffectBase::ReadRecord(IStream* stream, ParamRecord* record) {
  return stream->Read(record, sizeof *record, nullptr);
}

HRESULT HostEffectBase::WriteRecord(IStream* stream, const ParamRecord* record) {
  return stream->Write(record, sizeof *record, nullptr);
}

HRESULT HostEffectBase::CopyRecord(ParamRecord* destination, const ParamRecord* source) {
  std::memcpy(destination, source, sizeof *destination);
  return S_OK;
}

// The base does not blend: the first record is the result at every position. A real transition
// between two records needs an override.
HRESULT HostEffectBase::Interpolate(ParamRecord* result, const ParamRecord* a, const ParamRecord*, double) {
  return CopyRecord(result, a);
}

// ---- Info ----------------------------------------------------------------------------------

HRESULT HostEffectBase::GetInfo(BYTE* buffer, ULONG size) {
  if (!buffer) return E_POINTER;
  // A smaller buffer gets the leading part of the info; a larger one is filled only up to the size
  // of info_.
  std::memcpy(buffer, &info_, std::min<ULONG>(size, sizeof info_));
  return S_OK;
}

HRESULT HostEffectBase::SetQuality(double quality) {
  // Values outside the range are pulled in, not refused: 1.7 becomes 1.0 and -0.2 becomes 0.0.
  host_quality_ = std::clamp(quality, 0.0, 1.0);
  return S_OK;
}

// ---- Keyframes -----------------------------------------------------------------------------

HRESULT HostEffectBase::SetKeyframeMode(BOOL on) {
  Guard guard(record_lock_);
  keyframe_mode_ = on != FALSE;
  return S_OK;
}

HRESULT HostEffectBase::SaveTo(IStream* stream) {
  if (!stream) return E_POINTER;
  Guard guard(record_lock_);
  return WriteRecord(stream, &current_);
}

HRESULT HostEffectBase::LoadFrom(IStream* stream) {
  if (!stream) return E_POINTER;
  Guard guard(record_lock_);
  const HRESULT hr = ReadRecord(stream, &current_);
  // A failed read falls back to the first preset, yet the failure is still returned and the window
  // is still told, since current_ has changed.
  if (FAILED(hr)) LoadPreset(0);
  Notify();
  dirty_ = true;
  return hr;
}

HRESULT HostEffectBase::InterpolateStreams(IStream* out, IStream* a, IStream* b, double position) {
  if (!out || !a || !b) return E_POINTER;
  // Everything happens in scratch records, so the object's own parameters stay as they are and no
  // lock is taken. Nothing is written to the output stream unless both reads and the interpolation
  // succeed.
  auto scratch = std::make_unique<ParamRecord[]>(3);
  HRESULT hr = ReadRecord(a, &scratch[0]);
  if (SUCCEEDED(hr)) hr = ReadRecord(b, &scratch[1]);
  if (SUCCEEDED(hr)) hr = Interpolate(&scratch[2], &scratch[0], &scratch[1], position);
  if (FAILED(hr)) return hr;
  return WriteRecord(out, &scratch[2]);
}

HRESULT HostEffectBase::LoadKeyframes(IStream* a, IStream* b) {
  if (!a || !b) return E_POINTER;
  Guard guard(record_lock_);
  HRESULT hr = ReadRecord(a, &keyframe_a_);
  if (SUCCEEDED(hr)) hr = ReadRecord(b, &keyframe_b_);
  if (FAILED(hr)) {
    // The pair is replaced as a whole, so a failure on the second stream does not leave one new
    // keyframe beside an old one. This also overwrites current_ with the first preset.
    LoadPreset(0);
    CopyRecord(&keyframe_a_, &current_);
    CopyRecord(&keyframe_b_, &current_);
  }
  return hr;
}

HRESULT HostEffectBase::SetKeyframePosition(double position) {
  Guard guard(record_lock_);
  keyframe_position_ = position;
  return S_OK;
}

HRESULT HostEffectBase::SetSink(IUnknown* sink) {
  // After the swap this holds the old sink, and being declared outside the inner block it releases
  // it once the lock is free; a final release may run foreign code.
  winplat::ComPtr<IUnknown> dropped(sink);
  {
    Guard guard(record_lock_);
    std::swap(sink_, dropped);
  }
  return S_OK;
}

// ---- Parameters ----------------------------------------------------------------------------

HRESULT HostEffectBase::GetParams(ParamRecord* record) {
  if (!record) return E_FAIL;
  Guard guard(record_lock_);
  return CopyRecord(record, &current_);
}

HRESULT HostEffectBase::SetParams(const ParamRecord* record) {
  if (!record) return E_FAIL;
  HRESULT hr;
  {
    Guard guard(record_lock_);
    hr = CopyRecord(&current_, record);
    dirty_ = true;
  }
  // The sink is told after this method's lock is released. Notify is not called, so a page that
  // applies its edit gets no reload command back for it.
  TellSink();
  return hr;
}

HRESULT HostEffectBase::SetNotifyWindow(HWND window, UINT command) {
  Guard guard(record_lock_);
  notify_window_ = window;
  notify_command_ = command;
  return S_OK;
}

// render_ is a snapshot: later changes to the parameters or the keyframes do not reach it until
// the next call.
void HostEffectBase::UpdateRenderRecord() {
  Guard guard(record_lock_);
  if (keyframe_mode_)
    Interpolate(&render_, &keyframe_a_, &keyframe_b_, keyframe_position_);
  else
    CopyRecord(&render_, &current_);
}

// ---- Persistence ---------------------------------------------------------------------------

HRESULT HostEffectBase::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = *clsid_;
  return S_OK;
}

HRESULT HostEffectBase::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT HostEffectBase::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  Guard guard(record_lock_);
  const HRESULT hr = ReadRecord(stream, &current_);
  dirty_ = true;
  // Listeners are told only of a record that was read; a failure is returned without the fallback
  // to a preset that LoadFrom makes.
  if (SUCCEEDED(hr)) {
    Notify();
    TellSink();
  }
  return hr;
}

HRESULT HostEffectBase::Save(IStream* stream, BOOL clear_dirty) {
  if (!stream) return E_POINTER;
  Guard guard(record_lock_);
  const HRESULT hr = WriteRecord(stream, &current_);
  if (SUCCEEDED(hr)) {
    // The flag drops only after a successful write and when the host asks for it, so saving a copy
    // can leave the object dirty.
    if (clear_dirty) dirty_ = false;
    Notify();
  }
  return hr;
}

HRESULT HostEffectBase::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_INVALIDARG;
  // Must stay equal to what WriteRecord writes, since a host may size its storage by it.
  size->QuadPart = sizeof(ParamRecord);
  return S_OK;
}

HRESULT HostEffectBase::InitNew() {
  Guard guard(record_lock_);
  // Without presets this changes nothing: the record stays as it was, and the call still succeeds.
  LoadPreset(0);
  dirty_ = true;
  Notify();
  TellSink();
  return S_OK;
}
