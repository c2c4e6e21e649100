// The transition: an image transform with one output and one or two inputs (input A stands in
// for a missing input B) that renders one engine effect at the transform's progress. The
// effect is chosen by record (the object's parameters, persisted with the host's project) or
// by its path in the engine's effect store (the text property "FxName").
//
// Every frame is one band: the record is handed to the engine (in record mode), then, on the
// band's thread (the caller's, or a worker of the task manager when the host gives a request
// id), the surfaces are locked and described to the engine, the engine renders inside the
// module's render lock and, in record mode, the engine's handle is released, also after a
// failed frame. A frame by record that runs while "FxName" is set releases the handle after
// the name obtained it: the first frame by path after a new name obtains it again.
//
// Locks: the transform's object lock, then the record lock (released before the engine is
// called), then the engine's own; the object lock, then the engine's render hold, then the
// module's render lock. put_FX and get_FX take only the record lock, put_FxName only the lock
// of the path it keeps.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "engine/interface/orv_exports.h"
#include "platform/com/dispatch.h"
#include "platform/com/persist.h"
#include "platform/com/property_page.h"
#include "platform/com/server.h"
#include "transition/host_effect_base.h"
#include "transition/orvalis_ids.h"
#include "transition/orvalis_typelib.h"
#include "transition/transform_base.h"

class DXTOrvalis final : public winplat::DispatchImpl<IDXTOrvalis, kIDXTOrvalisInfo>,
                         public HostEffectBase,
                         public TransformBaseNTo1,
                         public IPersistStorage,
                         public ISpecifyPropertyPages,
                         public IPersistPropertyBag,
                         public winplat::ObjectRoot {
 public:
  explicit DXTOrvalis(winplat::ComServer& server);
  ~DXTOrvalis() override;
  // The engine handle and the free-threaded marshaler; E_NOINTERFACE when the engine is not
  // bound.
  HRESULT FinalConstruct();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // IDXEffect
  HRESULT get_Capabilities(LONG* capabilities) override;
  HRESULT get_Progress(float* progress) override { return EffectProgress(progress); }
  HRESULT put_Progress(float progress) override { return SetEffectProgress(progress); }
  HRESULT get_StepResolution(float* resolution) override { return EffectStepResolution(resolution); }
  HRESULT get_Duration(float* duration) override { return EffectDuration(duration); }
  HRESULT put_Duration(float duration) override { return SetEffectDuration(duration); }
  // IDXTOrvalis
  HRESULT put_FX(ULONG size, BYTE* data) override;
  HRESULT put_FxName(BSTR path) override;
  HRESULT get_FX(ULONG* size, BYTE* buffer) override;
  HRESULT get_Type(ULONG* type) override;

  // HostEffectBase
  HRESULT GetInfo(BYTE* buffer, ULONG size) override;
  HRESULT SetQuality(double quality) override;
  // The transform's quality of the same name stays the transform base's.
  using TransformBaseNTo1::SetQuality;
  HRESULT SetParams(const ParamRecord* record) override;
  HRESULT GetPresetCount(LONG* count) override;
  HRESULT GetPresetName(LONG index, OLECHAR* buffer, LONG size) override;
  HRESULT LoadPreset(LONG index) override;
  HRESULT ReadRecord(IStream* stream, ParamRecord* record) override;
  HRESULT WriteRecord(IStream* stream, const ParamRecord* record) override;
  HRESULT CopyRecord(ParamRecord* destination, const ParamRecord* source) override;

  // TransformBaseNTo1
  HRESULT PrepareExecution(BandWorkInfo* work, ULONG* band_count) override;
  HRESULT FinishExecution(BandWorkInfo* work) override;
  HRESULT RenderBand(BandWorkInfo* work, BOOL* continue_processing) override;
  HRESULT ComputeOutputBounds(BoundsRecord* bounds) override;

  // The object's own safety options, for IDispatch, IPersistPropertyBag, IPersistStorage and
  // IPersistStream.
  HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
  HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

  // The persistence interfaces share one class id, one dirty flag and one initialisation.
  HRESULT GetClassID(CLSID* clsid) override { return HostEffectBase::GetClassID(clsid); }
  HRESULT IsDirty() override { return HostEffectBase::IsDirty(); }
  HRESULT InitNew() override { return HostEffectBase::InitNew(); }
  using HostEffectBase::Load;
  using HostEffectBase::Save;
  // IPersistStorage: the parameter stream in the storage's stream "Contents".
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL same_as_load) override;
  HRESULT SaveCompleted(IStorage* storage) override;
  HRESULT HandsOffStorage() override;
  // IPersistPropertyBag: the object keeps no named properties.
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;
  // ISpecifyPropertyPages
  HRESULT GetPages(CAUUID* pages) override;

 private:
  // Gives back the engine's render hold of a frame by path that failed before its render, on
  // the thread that took it, leaving the handle's effect obtained.
  void DropRenderHold();
  // Obtains the handle's effect by the path put_FxName kept, for the first frame by path after
  // it: S_OK, or E_POINTER when the engine refuses.
  HRESULT ObtainNamedEffect();
  HRESULT RenderFrame(const BandWorkInfo& work);

  winplat::ComPtr<IUnknown> marshaler_;
  FxHandle fx_ = nullptr;
  std::atomic<ULONG> host_driven_{0};
  std::atomic<ULONG> named_mode_{0};
  std::atomic<DWORD> safety_[4] = {};  // by the interfaces of kSafetyInterfaces
  // The path of the last put_FxName (none for a null text) in the engine's 8-bit form, and
  // whether no frame by path has obtained it since.
  std::mutex name_lock_;
  std::optional<std::string> name_;
  std::atomic<bool> name_pending_{false};
  // Of the Execute running, under the object lock: the mode it runs in, the record it handed
  // to the engine, and whether its band released the engine's handle.
  bool frame_named_ = false;
  bool frame_released_ = false;
  ParamRecord frame_record_{};
};

HRESULT CreateDXTOrvalis(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);
