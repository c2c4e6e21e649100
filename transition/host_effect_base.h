// The base of effects that a video host drives through its plug-in interfaces: presets, the
// host's information block and quality, keyframes, direct parameters with change
// notification, and stream persistence. Every one of them works on parameter records whose
// bytes the base never reads; how a record is loaded, read, written, copied and interpolated
// is left to five class virtuals.
//
// Four records are kept under one record lock: the current record that the host edits and
// saves, two keyframes, and the render record that the next frame is drawn from
// (UpdateRenderRecord). After a change the base posts WM_COMMAND (command, 0) to the notify
// window and calls the host's change sink, as the table of each method says.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/com/com_ptr.h"
#include "platform/com/persist.h"
#include "platform/win/modules.h"
#include "transition/host_effect_interfaces.h"

class HostEffectBase : public IHostEffectPresets,
                       public IHostEffectInfo,
                       public IHostEffectKeyframes,
                       public IHostEffectParams,
                       public IPersistStreamInit {
 public:
  // presets: preset_count records one after the other (null when there are none); names
  // come from the module's string table from string_base on. With presets, preset 0 becomes
  // the current record.
  HostEffectBase(const ParamRecord* presets, HMODULE module, UINT string_base, LONG preset_count, const CLSID* clsid);
  HostEffectBase(const HostEffectBase&) = delete;
  HostEffectBase& operator=(const HostEffectBase&) = delete;

  // IHostEffectPresets
  HRESULT GetPresetCount(LONG* count) override;
  HRESULT GetPresetName(LONG index, OLECHAR* buffer, LONG size) override;
  HRESULT SelectPreset(LONG index) override;

  // The record virtuals, in the class's slot order after IHostEffectPresets.
  //
  // The current record := preset index.
  virtual HRESULT LoadPreset(LONG index);
  virtual HRESULT ReadRecord(IStream* stream, ParamRecord* record);
  virtual HRESULT WriteRecord(IStream* stream, const ParamRecord* record);
  virtual HRESULT CopyRecord(ParamRecord* destination, const ParamRecord* source);
  // The record between two keyframes at position; the base takes keyframe a.
  virtual HRESULT Interpolate(ParamRecord* result, const ParamRecord* a, const ParamRecord* b, double position);

  // IHostEffectInfo
  HRESULT GetInfo(BYTE* buffer, ULONG size) override;
  HRESULT SetQuality(double quality) override;
  // IHostEffectKeyframes
  HRESULT SetKeyframeMode(BOOL on) override;
  HRESULT SaveTo(IStream* stream) override;
  HRESULT LoadFrom(IStream* stream) override;
  HRESULT InterpolateStreams(IStream* out, IStream* a, IStream* b, double position) override;
  HRESULT LoadKeyframes(IStream* a, IStream* b) override;
  HRESULT SetKeyframePosition(double position) override;
  HRESULT SetSink(IUnknown* sink) override;
  // IHostEffectParams
  HRESULT GetParams(ParamRecord* record) override;
  HRESULT SetParams(const ParamRecord* record) override;
  HRESULT SetNotifyWindow(HWND window, UINT command) override;
  // IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT InitNew() override;

 protected:
  ~HostEffectBase();

  // Under the record lock: the render record := the interpolation of the keyframes in keyframe
  // mode, else the current record.
  void UpdateRenderRecord();
  // The records and their lock (re-entrant), for the derived class.
  ParamRecord* RenderRecord() { return &render_; }
  ParamRecord* CurrentRecord() { return &current_; }
  std::recursive_mutex& RecordLock() { return record_lock_; }

  // Posts the notification to the notify window, when there is one; with the record lock held.
  void Notify();
  // Calls the change sink, when there is one.
  void TellSink();
  // A name in code page text into buffer: at most size - 1 characters and a terminator.
  static HRESULT CopyName(const char* name, OLECHAR* buffer, LONG size);

  HostInfoBlock info_{2, 0, 1.0, 1, 1, 0, 0};
  double host_quality_ = 1.0;
  std::atomic<LONG> preset_count_;

 private:
  const ParamRecord* const presets_;
  const HMODULE module_;
  const UINT string_base_;
  const CLSID* const clsid_;
  winplat::ComPtr<IUnknown> sink_;
  bool keyframe_mode_ = false;
  double keyframe_position_ = 0.0;
  ParamRecord keyframe_a_{};
  ParamRecord keyframe_b_{};
  HWND notify_window_ = nullptr;
  UINT notify_command_ = 0;
  std::atomic<bool> dirty_{false};
  std::recursive_mutex record_lock_;
  ParamRecord current_{};
  ParamRecord render_{};
};
