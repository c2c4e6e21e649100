#include "transition/dxt_orvalis.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/com/marshaler.h"
#include "platform/com/task_memory.h"
#include "platform/win/codepage.h"
#include "transition/engine_binding.h"
#include "transition/render_lock.h"
#include "transition/surface_lock.h"

using winplat::ComPtr;

namespace {

// The host's information block of the transition; its counts of inputs are the transform's.
constexpr std::uint32_t kInfoFirst = 5;
constexpr double kInfoSecond = 3.0;
constexpr std::uint32_t kInfoFlags = 577;

// Preset names are looked up from this string id on; the transition's come from the engine.
constexpr UINT kPresetStringBase = 10000;
// The room for a store effect's name.
constexpr std::uint32_t kStoreNameBuffer = 256;
// The store type whose effects are found by path.
constexpr std::uint32_t kStoreTypeByName = 2;
// A record the object refuses to take: too long for it.
constexpr HRESULT kRecordRefused = -1;

// The interfaces whose safety options the object keeps, each one's in safety_.
const IID* const kSafetyInterfaces[] = {&IID_IDispatch, &IID_IPersistPropertyBag, &IID_IPersistStorage,
                                        &IID_IPersistStream};

constexpr OLECHAR kContentsStream[] = u"Contents";

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

DXTOrvalis::DXTOrvalis(winplat::ComServer& server)
    : HostEffectBase(nullptr, server.Module(), kPresetStringBase, 0, &CLSID_DXTOrvalis), ObjectRoot(server) {
  max_inputs_ = 2;
  required_inputs_ = 1;
  options_ = kTransformUnifyInputSizes | kTransformCentreInputs;
  misc_flags_ |= DXTMF_QUALITY_SUPPORTED | DXTMF_OPAQUE_RESULT;
  duration_ = 2.0f;
  info_ = HostInfoBlock{kInfoFirst, 0, kInfoSecond, required_inputs_, max_inputs_, kInfoFlags, 0};
  EngineLoad();
}

DXTOrvalis::~DXTOrvalis() {
  marshaler_.Reset();
  if (fx_) EngineFreeFx(fx_);
  fx_ = nullptr;
  EngineUnload();
}

HRESULT DXTOrvalis::FinalConstruct() {
  fx_ = EngineNewFx();
  if (!fx_) return E_NOINTERFACE;
  return CoCreateFreeThreadedMarshaler(static_cast<IHostEffectInfo*>(this), marshaler_.Put());
}

HRESULT DXTOrvalis::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (SUCCEEDED(winplat::QueryInterfaceFrom(
          {{&IID_IHostEffectInfo, static_cast<IHostEffectInfo*>(this)},
           {&IID_IHostEffectKeyframes, static_cast<IHostEffectKeyframes*>(this)},
           {&IID_IHostEffectPresets, static_cast<IHostEffectPresets*>(this)},
           {&IID_IPersistStreamInit, static_cast<IPersistStreamInit*>(this)},
           {&IID_IHostEffectParams, static_cast<IHostEffectParams*>(this)},
           {&IID_IDXTOrvalis, static_cast<IDXTOrvalis*>(this)},
           {&IID_IDispatch, static_cast<IDXTOrvalis*>(this)}},
          iid, out)))
    return S_OK;
  if (IsEqualIID(iid, IID_IMarshal) && marshaler_) return marshaler_->QueryInterface(iid, out);
  if (SUCCEEDED(winplat::QueryInterfaceFrom(
          {{&IID_IDXEffect, static_cast<IDXTOrvalis*>(this)},
           {&IID_IObjectSafety, static_cast<IObjectSafety*>(this)},
           {&IID_IPersistStorage, static_cast<IPersistStorage*>(this)},
           {&IID_ISpecifyPropertyPages, static_cast<ISpecifyPropertyPages*>(this)},
           {&IID_IPersistPropertyBag, static_cast<IPersistPropertyBag*>(this)}},
          iid, out)))
    return S_OK;
  return QueryBaseInterface(iid, out);
}

// ---- IDXTOrvalis ---------------------------------------------------------------------------

HRESULT DXTOrvalis::get_Capabilities(LONG* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = 0;
  return S_OK;
}

HRESULT DXTOrvalis::put_FX(ULONG size, BYTE* data) {
  if (size > kParamRecordMax) return E_INVALIDARG;
  if (!data) return E_POINTER;
  Guard guard(RecordLock());
  ParamRecord* render = RenderRecord();
  if (render->length == size && std::memcmp(render->data, data, size) == 0) return S_OK;
  render->length = size;
  std::memcpy(render->data, data, size);
  named_mode_ = 0;
  BumpGenerationId();
  return S_OK;
}

HRESULT DXTOrvalis::get_FX(ULONG* size, BYTE* buffer) {
  if (!size || !buffer) return E_POINTER;
  Guard guard(RecordLock());
  const ParamRecord* render = RenderRecord();
  if (*size < render->length) return E_INVALIDARG;
  std::memcpy(buffer, render->data, render->length);
  *size = render->length;
  return S_OK;
}

HRESULT DXTOrvalis::put_FxName(BSTR path) {
  named_mode_ = 1;
  EngineSetStoreFxType(fx_, kStoreTypeByName);
  std::optional<std::string> narrow;
  if (path) {
    // The engine takes paths in the code page's 8-bit form, as long as the converter says.
    const std::u16string_view text = winplat::BstrView(path);
    const int chars = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), chars, nullptr, 0, nullptr, nullptr);
    narrow.emplace(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), chars, narrow->data(), bytes, nullptr, nullptr);
  }
  {
    std::lock_guard<std::mutex> lock(name_lock_);
    name_ = narrow;
  }
  name_pending_ = true;
  EngineObtainFxByNameA(fx_, narrow ? narrow->c_str() : nullptr);
  return S_OK;
}

HRESULT DXTOrvalis::get_Type(ULONG* type) {
  if (!type) return E_POINTER;
  *type = host_driven_;
  return S_OK;
}

// ---- HostEffectBase ------------------------------------------------------------------------

HRESULT DXTOrvalis::GetInfo(BYTE* buffer, ULONG size) {
  host_driven_ = 1;
  return HostEffectBase::GetInfo(buffer, size);
}

HRESULT DXTOrvalis::SetQuality(double quality) {
  HostEffectBase::SetQuality(quality);
  return TransformBaseNTo1::SetQuality(static_cast<float>(host_quality_));
}

HRESULT DXTOrvalis::SetParams(const ParamRecord* record) {
  const HRESULT hr = HostEffectBase::SetParams(record);
  if (FAILED(hr)) return hr;
  put_FX(record->length, const_cast<BYTE*>(record->data));
  return hr;
}

HRESULT DXTOrvalis::GetPresetCount(LONG* count) {
  if (!count) return E_POINTER;
  const std::int32_t n = EngineGetNumOfStoreFx(fx_);
  preset_count_ = n > 0 ? n : 0;
  *count = preset_count_;
  return S_OK;
}

HRESULT DXTOrvalis::GetPresetName(LONG index, OLECHAR* buffer, LONG size) {
  if (!buffer || size < 1) return E_POINTER;
  char name[kStoreNameBuffer] = {};
  if (!EngineGetStoreFxName(fx_, index, name, sizeof name)) return E_INVALIDARG;
  name[sizeof name - 1] = '\0';  // terminated, whatever the engine wrote
  return CopyName(name, buffer, size);
}

HRESULT DXTOrvalis::LoadPreset(LONG index) {
  ParamRecord* current = CurrentRecord();
  const std::int32_t size = EngineGetStoreFx(fx_, index, current->data, kParamRecordMax);
  if (size < 0) return E_INVALIDARG;
  current->length = static_cast<std::uint32_t>(size);
  return S_OK;
}

HRESULT DXTOrvalis::ReadRecord(IStream* stream, ParamRecord* record) {
  ULONG read = 0;
  HRESULT hr = stream->Read(&record->length, sizeof record->length, &read);
  // A stream that ends early gives no record: the bytes it lacks would be the previous
  // record's.
  if (SUCCEEDED(hr) && read != sizeof record->length) hr = STG_E_READFAULT;
  if (SUCCEEDED(hr) && record->length > kParamRecordMax) hr = kRecordRefused;
  if (SUCCEEDED(hr) && record->length > 0) {
    hr = stream->Read(record->data, record->length, &read);
    if (SUCCEEDED(hr) && read != record->length) hr = STG_E_READFAULT;
  }
  if (FAILED(hr)) record->length = 0;
  return hr;
}

HRESULT DXTOrvalis::WriteRecord(IStream* stream, const ParamRecord* record) {
  if (record->length > kParamRecordMax) return kRecordRefused;
  ULONG written = 0;
  HRESULT hr = stream->Write(&record->length, sizeof record->length, &written);
  if (SUCCEEDED(hr) && written != sizeof record->length) hr = STG_E_WRITEFAULT;
  if (SUCCEEDED(hr) && record->length > 0) {
    hr = stream->Write(record->data, record->length, &written);
    if (SUCCEEDED(hr) && written != record->length) hr = STG_E_WRITEFAULT;
  }
  return hr;
}

HRESULT DXTOrvalis::CopyRecord(ParamRecord* destination, const ParamRecord* source) {
  if (source->length > kParamRecordMax) {
    destination->length = 0;
    return kRecordRefused;
  }
  destination->length = source->length;
  std::memcpy(destination->data, source->data, source->length);
  return S_OK;
}

// ---- The frame -----------------------------------------------------------------------------

HRESULT DXTOrvalis::PrepareExecution(BandWorkInfo*, ULONG* band_count) {
  *band_count = 1;
  frame_named_ = named_mode_ != 0;
  frame_released_ = false;
  if (frame_named_) return name_pending_.exchange(false) ? ObtainNamedEffect() : S_OK;
  {
    // The record is taken under the record lock and handed to the engine after it: a record
    // set meanwhile is rendered by the next frame.
    Guard guard(RecordLock());
    UpdateRenderRecord();
    CopyRecord(&frame_record_, RenderRecord());
  }
  return EngineObtainFx(fx_, frame_record_.data, frame_record_.length) ? S_OK : E_POINTER;
}

HRESULT DXTOrvalis::ObtainNamedEffect() {
  std::optional<std::string> path;
  {
    std::lock_guard<std::mutex> lock(name_lock_);
    path = name_;
  }
  // The same path as the engine holds changes nothing there; it only marks the handle obtained.
  if (EngineObtainFxByNameA(fx_, path ? path->c_str() : nullptr)) return S_OK;
  name_pending_ = true;
  return E_POINTER;
}

HRESULT DXTOrvalis::FinishExecution(BandWorkInfo*) {
  // The band released the handle itself unless it never ran (the task manager refused it).
  if (!frame_named_ && !frame_released_) EngineReleaseFx(fx_);
  return S_OK;
}

// The band may run on a worker of the task manager. The engine's render hold belongs to the
// thread that took it, so the band gives it back on its own thread whatever happens: by the
// release in record mode, by dropping it after a failure by path. Left to the caller's thread,
// a hold of a failed frame would stay with an idle worker and every later engine call would
// wait for it for ever.
HRESULT DXTOrvalis::RenderBand(BandWorkInfo* work, BOOL*) {
  EngineBeginRenderFxDef(fx_);
  const HRESULT hr = RenderFrame(*work);
  if (!frame_named_) {
    EngineReleaseFx(fx_);
    frame_released_ = true;
  } else if (FAILED(hr)) {
    DropRenderHold();
  }
  return hr;
}

HRESULT DXTOrvalis::RenderFrame(const BandWorkInfo& work) {
  const auto width = static_cast<std::uint32_t>(work.output_bounds.Width());
  const auto height = static_cast<std::uint32_t>(work.output_bounds.Height());
  // Declared in the order the locks end in reverse: input B, input A, then the output, whose
  // buffer is written back last.
  SurfaceLock output, input_a, input_b;
  HRESULT hr = output.Open(OutputSurface(), &work.output_bounds.b, true);
  if (FAILED(hr)) return hr;
  if (SUCCEEDED(input_a.Open(InputSurface(0), &work.do_bounds.b, false))) {
    const RenderFxInput a{RENDER_INPUT_A, input_a.engine_format(), input_a.pixels(), input_a.pitch(), width, height};
    if (!EngineSetRenderFxInput(fx_, &a)) return E_POINTER;
  }
  const SurfaceLock* b = SUCCEEDED(input_b.Open(InputSurface(1), &work.do_bounds.b, false)) ? &input_b
                         : input_a.open()                                                   ? &input_a
                                                                                            : nullptr;
  if (b) {
    const RenderFxInput in{RENDER_INPUT_B, b->engine_format(), b->pixels(), b->pitch(), width, height};
    if (!EngineSetRenderFxInput(fx_, &in)) return E_POINTER;
  }
  const RenderFxOutput out{output.engine_format(), output.pixels(), output.pitch(), width, height};
  if (!EngineSetRenderFxOutput(fx_, &out)) return E_POINTER;
  const RenderFxInfo info{output.placement().values[1], static_cast<double>(Progress()), Quality(), 0};
  if (!EngineSetRenderFxInfo(fx_, &info)) return E_POINTER;
  std::int32_t rendered;
  {
    std::lock_guard<std::mutex> render(RenderLock());
    rendered = EngineRenderFx(fx_);
  }
  return rendered ? S_OK : E_POINTER;
}

void DXTOrvalis::DropRenderHold() {
  // The engine gives the hold back on an input of no known index and keeps the effect.
  const RenderFxInput none{RENDER_INPUT_B + 1, 0, nullptr, 0, 0, 0};
  EngineSetRenderFxInput(fx_, &none);
}

HRESULT DXTOrvalis::ComputeOutputBounds(BoundsRecord* bounds) {
  bool any_input = false;
  for (ULONG i = 0; i < BoundInputCount(); ++i) any_input = any_input || InputBound(i);
  if (!any_input && OutputSurface()) return bounds->SetFromSurface(OutputSurface());
  return S_OK;
}

// ---- Safety --------------------------------------------------------------------------------

HRESULT DXTOrvalis::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  for (std::size_t i = 0; i < std::size(kSafetyInterfaces); ++i) {
    if (!IsEqualIID(iid, *kSafetyInterfaces[i])) continue;
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = safety_[i];
    return S_OK;
  }
  *supported = *enabled = 0;
  return E_NOINTERFACE;
}

HRESULT DXTOrvalis::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) {
  for (std::size_t i = 0; i < std::size(kSafetyInterfaces); ++i) {
    if (!IsEqualIID(iid, *kSafetyInterfaces[i])) continue;
    safety_[i] = mask & enabled;
    return S_OK;
  }
  return E_NOINTERFACE;
}

// ---- Storage, property bag, pages ----------------------------------------------------------

HRESULT DXTOrvalis::InitNew(IStorage*) { return InitNew(); }

HRESULT DXTOrvalis::Load(IStorage* storage) {
  if (!storage) return E_POINTER;
  ComPtr<IStream> stream;
  const HRESULT hr =
      storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Put());
  return FAILED(hr) ? hr : HostEffectBase::Load(stream.Get());
}

HRESULT DXTOrvalis::Save(IStorage* storage, BOOL same_as_load) {
  if (!storage) return E_POINTER;
  ComPtr<IStream> stream;
  const HRESULT hr = storage->CreateStream(kContentsStream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                           0, stream.Put());
  return FAILED(hr) ? hr : HostEffectBase::Save(stream.Get(), same_as_load);
}

HRESULT DXTOrvalis::SaveCompleted(IStorage*) { return S_OK; }
HRESULT DXTOrvalis::HandsOffStorage() { return S_OK; }

HRESULT DXTOrvalis::Load(IPropertyBag* bag, IErrorLog*) { return bag ? S_OK : E_POINTER; }
HRESULT DXTOrvalis::Save(IPropertyBag* bag, BOOL, BOOL) { return bag ? S_OK : E_POINTER; }

HRESULT DXTOrvalis::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = CLSID_DXTOrvalisPropPage;
  return S_OK;
}

HRESULT CreateDXTOrvalis(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return winplat::CreateObject<DXTOrvalis>(iid, out, server);
}
