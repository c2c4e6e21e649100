/*
 * Implements the host-facing half of a transform that turns a bounded number of inputs into one
 * output. SetSite comes first, since it fetches the services without which Setup refuses; Setup
 * then binds the objects, and Execute maps and clips their bounds, cuts the area into horizontal
 * bands and has RenderBand draw them, on the calling thread or through the task manager. What
 * differs between transforms is left to hooks, whose plain defaults stand here. A re-entrant
 * object lock guards the bindings, and a generation number rises when settings or bound objects
 * change, so that a host can tell a stale result.
 */
#include "transition/transform_base.h"

#include <algorithm>
#include <cmath>

#include "platform/com/runtime.h"
#include "platform/win/sync.h"

using winplat::ComPtr;

namespace {

constexpr ULONG kDefaultObjectSize = 188;
// The safety option the base knows: safe for untrusted callers.
constexpr DWORD kSafetyOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
// Bands are cut one per this many output pixels, plus one.
constexpr std::uint64_t kPixelsPerBand = 4096;
// GetInOutInfo with room for too few ids.
constexpr HRESULT kMoreData = HRESULT_FROM_WIN32(ERROR_MORE_DATA);

// Written as two positive comparisons so that a NaN, which fails both, is refused.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// A failure to find an interface on an object a host gave counts as a bad argument.
HRESULT AsArgument(HRESULT hr) { return hr == E_NOINTERFACE ? E_INVALIDARG : hr; }

}  // namespace

// ---- BoundsRecord --------------------------------------------------------------------------

void BoundsRecord::SetEmpty() { b.u = {}; }

// Copies the ranges but not the type tag, so both records must already be of the same kind.
void BoundsRecord::Assign(const BoundsRecord& other) { b.u = other.b.u; }

// Works on the discrete ranges. A range of 0..0 is not neutral here: joined with 10..20 it gives
// 0..20.
void BoundsRecord::Union(const BoundsRecord& other) {
  for (int d = 0; d < 4; ++d) {
    b.u.D[d].Min = std::min(b.u.D[d].Min, other.b.u.D[d].Min);
    b.u.D[d].Max = std::max(b.u.D[d].Max, other.b.u.D[d].Max);
  }
}

// The same union for records of continuous bounds. The ranges share storage with the discrete
// ones, so the caller must pick the method that fits the record's type.
void BoundsRecord::UnionContinuous(const BoundsRecord& other) {
  for (int d = 0; d < 4; ++d) {
    b.u.C[d].Min = std::min(b.u.C[d].Min, other.b.u.C[d].Min);
    b.u.C[d].Max = std::max(b.u.C[d].Max, other.b.u.C[d].Max);
  }
}

// Narrows this record in place and tells whether something is left. Ranges exclude their maximum,
// so 0..10 and 10..20 meet in 10..10, which counts as empty. The loop goes on after an empty
// dimension, so on false the record has still been changed and may hold a maximum below its
// minimum.
bool BoundsRecord::Intersect(const BoundsRecord& other) {
  bool full = true;
  for (int d = 0; d < 4; ++d) {
    b.u.D[d].Min = std::max(b.u.D[d].Min, other.b.u.D[d].Min);
    b.u.D[d].Max = std::min(b.u.D[d].Max, other.b.u.D[d].Max);
    full = full && b.u.D[d].Max > b.u.D[d].Min;
  }
  return full;
}

bool BoundsRecord::Differs(const BoundsRecord& other) const {
  for (int d = 0; d < 4; ++d)
    if (b.u.D[d].Min != other.b.u.D[d].Min || b.u.D[d].Max != other.b.u.D[d].Max) return true;
  return false;
}

// A point becomes a cell one unit wide in each dimension, for example 5 becomes 5..6, because
// Intersect would take 5..5 for empty.
void BoundsRecord::SetFromPoint(const DXVEC& point) {
  for (int d = 0; d < 4; ++d) b.u.D[d] = {point.u.D[d], point.u.D[d] + 1};
}

HRESULT BoundsRecord::SetFromSurface(IDXSurface* surface) { return surface->GetBounds(&b); }

// A mesh box has no time axis, so that dimension gets the unit range. On failure the record keeps
// its old type and values.
HRESULT BoundsRecord::SetFromMesh(IDirect3DRMMeshBuilder3* mesh) {
  D3DRMBOX box{};
  const HRESULT hr = mesh->GetBox(&box);
  if (FAILED(hr)) return hr;
  b.eType = DXBT_CONTINUOUS;
  b.u.C[DXB_X] = {box.min.x, box.max.x};
  b.u.C[DXB_Y] = {box.min.y, box.max.y};
  b.u.C[DXB_Z] = {box.min.z, box.max.z};
  b.u.C[DXB_T] = {0.0f, 1.0f};
  return hr;
}

void BoundsRecord::OffsetBy(const DXVEC& v) {
  for (int d = 0; d < 4; ++d) {
    b.u.D[d].Min += v.u.D[d];
    b.u.D[d].Max += v.u.D[d];
  }
}

// The inverse of OffsetBy with the same vector; ComputeWorkBounds uses the pair to go from surface
// to transform coordinates and back.
void BoundsRecord::OffsetBack(const DXVEC& v) {
  for (int d = 0; d < 4; ++d) {
    b.u.D[d].Min -= v.u.D[d];
    b.u.D[d].Max -= v.u.D[d];
  }
}

void BoundsRecord::GetMinVector(DXVEC* v) const {
  for (int d = 0; d < 4; ++d) v->u.D[d] = b.u.D[d].Min;
}

void BoundsVector::Subtract(const DXVEC& other) {
  for (int d = 0; d < 4; ++d) v.u.D[d] -= other.u.D[d];
}

// Resetting the last generation to 0 makes a newly bound object with any other id count as changed
// at the next refresh.
void DataObjectRef::Release() {
  native.Reset();
  base_object.Reset();
  object.Reset();
  sample_format = 0;
  last_generation = 0;
}

// ---- Life ----------------------------------------------------------------------------------

TransformBaseNTo1::TransformBaseNTo1() = default;

// Bindings go before the services, and the band events are closed here only: they outlive a change
// of site.
TransformBaseNTo1::~TransformBaseNTo1() {
  ReleaseBindings();
  for (HANDLE& event : band_events_) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
  ReleaseServices();
  site_.Reset();
}

void TransformBaseNTo1::ReleaseServices() {
  transform_factory_.Reset();
  surface_factory_.Reset();
  task_manager_.Reset();
  direct_draw_.Reset();
  direct_3d_.Reset();
}

// Walks the slots up to the bound count, so that count must be set before a slot is filled, as
// SetupLocked does. The slots themselves stay allocated for the next Setup.
void TransformBaseNTo1::ReleaseBindings() {
  for (ULONG i = 0; i < bound_inputs_ && i < inputs_.size(); ++i) inputs_[i].Release();
  output_.Release();
  bound_inputs_ = 0;
}

// The derived class has to answer IUnknown itself, since it is not found here. Picking is offered
// only when neither side is a mesh, because it reads pixels. The pointer handed out carries a
// reference that the caller must release.
HRESULT TransformBaseNTo1::QueryBaseInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* found = nullptr;
  if (IsEqualIID(iid, IID_IDXTransform) || IsEqualIID(iid, IID_IDXBaseObject))
    found = static_cast<IDXTransform*>(this);
  else if (IsEqualIID(iid, IID_IObjectWithSite))
    found = static_cast<IObjectWithSite*>(this);
  else if (IsEqualIID(iid, IID_IObjectSafety))
    found = static_cast<IObjectSafety*>(this);
  else if (IsEqualIID(iid, IID_IDXSurfacePick) && !MeshOptions())
    found = static_cast<IDXSurfacePick*>(this);
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  *out = found;
  return S_OK;
}

// ---- IObjectSafety -------------------------------------------------------------------------

HRESULT TransformBaseNTo1::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  // The query serves only to learn whether the object has the interface at all; the options are
  // kept once for the whole object, not per interface.
  ComPtr<IUnknown> probe;
  const HRESULT hr = static_cast<IObjectSafety*>(this)->QueryInterface(iid, probe.PutVoid());
  if (FAILED(hr)) {
    *supported = *enabled = 0;
    return hr;
  }
  *supported = kSafetyOptions;
  *enabled = safety_options_;
  return S_OK;
}

HRESULT TransformBaseNTo1::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) {
  ComPtr<IUnknown> probe;
  if (FAILED(static_cast<IObjectSafety*>(this)->QueryInterface(iid, probe.PutVoid()))) return E_NOINTERFACE;
  // The one known option is bit 1, so a mask above it must name an unknown option. Within the mask
  // the bits of enabled replace the old ones: mask 1 with enabled 0 clears the option, and mask 0
  // changes nothing.
  if (mask > kSafetyOptions) return E_FAIL;
  safety_options_ = (safety_options_ & ~mask) | (mask & enabled);
  return S_OK;
}

// ---- Default hooks -------------------------------------------------------------------------

HRESULT TransformBaseNTo1::AfterSetup(DWORD) { return S_OK; }
void TransformBaseNTo1::OnObjectsReleased() {}
// Execute comes here for mesh transforms and for those whose band maximum is 0, so such a class
// must override this to draw.
HRESULT TransformBaseNTo1::ExecuteMesh(const GUID*, const DXBNDS*, const DXVEC*) { return E_FAIL; }
ULONG TransformBaseNTo1::ObjectSizeInBytes() { return kDefaultObjectSize; }
HRESULT TransformBaseNTo1::ComputeMeshBounds(BoundsRecord*) { return S_OK; }
// E_NOTIMPL is a signal to PointPick, which then goes through the candidates of ChoosePickInput.
// Any other result ends the pick.
HRESULT TransformBaseNTo1::MapPickPoint(const BoundsRecord&, ULONG*, DXVEC*) { return E_NOTIMPL; }

HRESULT TransformBaseNTo1::ChoosePickInput(const BoundsRecord&, ULONG* count, ULONG* inputs, BYTE* weights) {
  *count = 1;
  inputs[0] = 0;
  weights[0] = 255;
  // Tells PointPick that the choice of input 0 was a default and not a decision, so it can decline
  // when more than one input is bound.
  default_pick_ = true;
  return S_OK;
}

// True once for each change seen, since the new id is stored at once. An object without the
// base-object interface, or one whose query fails, counts as unchanged.
bool TransformBaseNTo1::RefreshOne(DataObjectRef& record) {
  ULONG now = 0;
  if (!record.base_object || FAILED(record.base_object->GetGenerationId(&now)) || now == record.last_generation)
    return false;
  record.last_generation = now;
  return true;
}

// Adds one for each changed object, however far its own number moved: an input going from 4 to 9
// adds 1. The output counts only for in-place operation, where its old pixels take part in the
// result. Call with the object lock held.
void TransformBaseNTo1::RefreshGenerationId() {
  if ((misc_flags_ & DXTMF_INPLACE_OPERATION) && RefreshOne(output_)) ++generation_;
  for (ULONG i = 0; i < bound_inputs_ && i < inputs_.size(); ++i)
    if (RefreshOne(inputs_[i])) ++generation_;
}

// ---- IDXBaseObject -------------------------------------------------------------------------

HRESULT TransformBaseNTo1::GetGenerationId(ULONG* id) {
  if (!id) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  RefreshGenerationId();
  *id = generation_;
  return S_OK;
}

HRESULT TransformBaseNTo1::IncrementGenerationId(BOOL refresh) {
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  ++generation_;
  // Without bound objects there is nothing to set up again, and the raised number is the whole
  // effect.
  if (!refresh || (bound_inputs_ == 0 && !output_.object)) return S_OK;
  // The host's own objects are passed, not the native surfaces, which may be size modifiers made
  // by an earlier Setup. Wrapping those again would stack one modifier on another. Setup takes the
  // object lock a second time here, which needs the lock to be re-entrant.
  std::vector<IUnknown*> inputs;
  for (ULONG i = 0; i < bound_inputs_; ++i) inputs.push_back(inputs_[i].object.Get());
  IUnknown* output = output_.object.Get();
  return Setup(inputs.data(), bound_inputs_, output ? &output : nullptr, output ? 1 : 0, 0);
}

HRESULT TransformBaseNTo1::GetObjectSize(ULONG* size) {
  if (!size) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  *size = ObjectSizeInBytes();
  return S_OK;
}

// ---- Setup ---------------------------------------------------------------------------------

HRESULT TransformBaseNTo1::Setup(IUnknown* const* inputs, ULONG input_count, IUnknown* const* outputs,
                                 ULONG output_count, DWORD flags) {
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  // No inputs and no outputs is the request to let go of the objects. It succeeds without a site
  // too, since the check for services comes later, in SetupLocked.
  if (input_count == 0 && output_count == 0) {
    ReleaseBindings();
    OnObjectsReleased();
    return S_OK;
  }
  const HRESULT hr = SetupLocked(inputs, input_count, outputs, output_count, flags);
  // SetupLocked may fail with some slots already bound. Clearing them all leaves the transform
  // unbound, so a later Execute reports that it is uninitialised and does not draw with half a
  // set.
  if (FAILED(hr)) {
    ReleaseBindings();
    OnObjectsReleased();
  }
  return hr;
}

HRESULT TransformBaseNTo1::SetupLocked(IUnknown* const* inputs, ULONG input_count, IUnknown* const* outputs,
                                       ULONG output_count, DWORD flags) {
  // SetSite keeps either all services it needs or none, so this one check also covers the surface
  // factory that BindDataObject uses.
  if (!transform_factory_) return DXTERR_UNINITIALIZED;
  if (flags != 0 || output_count != 1 || input_count < required_inputs_ || input_count > max_inputs_ ||
      input_count > inputs_.size() || (input_count > 0 && !inputs) || !outputs || !outputs[0])
    return E_INVALIDARG;
  // Only the required inputs, which come first, must be given. A null after them is allowed and
  // leaves its slot unbound, which is why later loops ask InputBound.
  for (ULONG i = 0; i < required_inputs_; ++i)
    if (!inputs[i]) return E_INVALIDARG;
  // The objects are held for the call: a host may hand in objects that only the bindings
  // about to be released keep alive (IncrementGenerationId hands in the bound ones).
  std::vector<ComPtr<IUnknown>> held(inputs, inputs + input_count);
  held.emplace_back(outputs[0]);
  ReleaseBindings();
  bound_inputs_ = input_count;
  for (ULONG i = 0; i < input_count; ++i) {
    if (const HRESULT hr = BindDataObject(&inputs_[i], (options_ & kTransformInputsAreMeshes) != 0, inputs[i]);
        FAILED(hr))
      return hr;
  }
  if (const HRESULT hr = BindDataObject(&output_, (options_ & kTransformOutputIsMesh) != 0, outputs[0]); FAILED(hr))
    return hr;
  // Sizes are unified before the blit flags are computed, because a modifier surface can have
  // another pixel format than the input it presents.
  if (options_ & kTransformUnifyInputSizes) {
    if (const HRESULT hr = UnifyInputSizes(); FAILED(hr)) return hr;
  }
  UpdateBlitFlags();
  return AfterSetup(flags);
}

HRESULT TransformBaseNTo1::BindDataObject(DataObjectRef* record, bool mesh, IUnknown* object) {
  if (!object) {
    record->Release();
    return S_OK;
  }
  ComPtr<IUnknown> native;
  HRESULT hr;
  if (mesh) {
    hr = object->QueryInterface(IID_IDirect3DRMMeshBuilder3, native.PutVoid());
  } else {
    // A surface that lacks the transform interface but is a DirectDraw surface is wrapped by the
    // surface factory. The format is read before the record is touched, so a failure leaves the
    // slot as it was.
    hr = object->QueryInterface(IID_IDXSurface, native.PutVoid());
    if (FAILED(hr)) {
      ComPtr<IUnknown> draw_surface;
      hr = object->QueryInterface(IID_IDirectDrawSurface, draw_surface.PutVoid());
      if (SUCCEEDED(hr))
        hr = surface_factory_->CreateFromDDSurface(draw_surface.Get(), nullptr, 0, nullptr, IID_IDXSurface,
                                                   native.PutVoid());
    }
  }
  if (FAILED(hr)) return AsArgument(hr);
  DXSAMPLEFORMATENUM format = 0;
  if (!mesh) {
    if (hr = static_cast<IDXSurface*>(native.Get())->GetPixelFormat(nullptr, &format); FAILED(hr)) return hr;
  }
  record->Release();
  record->native = native;
  record->object = ComPtr<IUnknown>(object);
  // The result is ignored on purpose: the interface is optional, and RefreshOne copes with its
  // absence.
  object->QueryInterface(IID_IDXBaseObject, record->base_object.PutVoid());
  record->sample_format = format;
  return S_OK;
}

// Works in two passes, since the union must be complete before an input can be compared with it.
// Inputs that already match keep their own surface; each other one is replaced by a modifier
// surface that presents it over the union's bounds.
HRESULT TransformBaseNTo1::UnifyInputSizes() {
  if (bound_inputs_ < 2) return S_OK;
  BoundsRecord all;
  for (ULONG i = 0; i < bound_inputs_; ++i) {
    if (!InputBound(i)) continue;
    BoundsRecord one;
    if (const HRESULT hr = one.SetFromSurface(InputSurface(i)); FAILED(hr)) return hr;
    all.Union(one);
  }
  for (ULONG i = 0; i < bound_inputs_; ++i) {
    if (!InputBound(i)) continue;
    BoundsRecord one;
    if (const HRESULT hr = one.SetFromSurface(InputSurface(i)); FAILED(hr)) return hr;
    if (!one.Differs(all)) continue;
    ComPtr<IDXSurfaceModifier> modifier;
    HRESULT hr = CoCreateInstance(CLSID_DXSurfaceModifier, nullptr, CLSCTX_INPROC_SERVER, IID_IDXSurfaceModifier,
                                  modifier.PutVoid());
    if (FAILED(hr)) return hr;
    POINT origin{0, 0};
    // With a union of 100 x 100 and an input of 60 x 40 the origin is (20, 30), which leaves equal
    // margins on both sides. Without the option it stays at (0, 0).
    if (options_ & kTransformCentreInputs)
      origin = POINT{(all.Width() - one.Width()) / 2, (all.Height() - one.Height()) / 2};
    // Each step is checked: a modifier that cannot present the input would leave it at its
    // own size while the transform works at the union's.
    ComPtr<IDXSurface> presented;
    DXSAMPLEFORMATENUM format = 0;
    if (FAILED(hr = modifier->SetForeground(InputSurface(i), FALSE, &origin)) ||
        FAILED(hr = modifier->SetBounds(&all.b)) ||
        FAILED(hr = modifier->QueryInterface(IID_IDXSurface, presented.PutVoid())) ||
        FAILED(hr = presented->GetPixelFormat(nullptr, &format)))
      return hr;
    // Only the native surface and its format change. The host's object stays in the record for
    // GetInOutInfo, for generation checks and for a repeated Setup.
    inputs_[i].native = ComPtr<IUnknown>(presented.Get());
    inputs_[i].sample_format = format;
  }
  return S_OK;
}

void TransformBaseNTo1::UpdateBlitFlags() {
  blit_flags_ = 0;
  if (options_ & kTransformOutputIsMesh) return;
  bool any_input = false;
  bool transparent = false;
  for (ULONG i = 0; i < bound_inputs_; ++i) {
    if (!InputBound(i)) continue;
    any_input = true;
    transparent = transparent || (inputs_[i].sample_format & DXPF_TRANSPARENCY);
  }
  // Blending is switched on only where it can matter. Opaque surface inputs cover what lies below,
  // so for them the flag stays off although the host asked for blending.
  if ((misc_flags_ & DXTMF_BLEND_WITH_OUTPUT) &&
      ((options_ & kTransformInputsAreMeshes) || !any_input || transparent))
    blit_flags_ |= kBlitBlend;
  const DWORD output_error = output_.sample_format & DXPF_ERRORMASK;
  // Dithering helps only when precision is lost. An input with error value 0 going to an output
  // with 3 is dithered, 3 to 3 is not, and an output with 0 never is. With no input bound the
  // source counts as finer.
  if ((misc_flags_ & DXTMF_DITHER_OUTPUT) && output_error != 0) {
    bool finer = !any_input;
    for (ULONG i = 0; i < bound_inputs_; ++i)
      if (InputBound(i) && (inputs_[i].sample_format & DXPF_ERRORMASK) < output_error) finer = true;
    if (finer) blit_flags_ |= kBlitDither;
  }
}

// ---- Execute -------------------------------------------------------------------------------

HRESULT TransformBaseNTo1::Execute(const GUID* request, const DXBNDS* clip, const DXVEC* placement) {
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  if (!output_.native) return DXTERR_UNINITIALIZED;
  // Mesh transforms and those without bands take the whole request in one call. Clip and placement
  // are refused here unless the flags declare support for them, so ExecuteMesh need not check
  // that.
  if (max_bands_ == 0 || MeshOptions()) {
    if ((clip && !(misc_flags_ & DXTMF_BOUNDS_SUPPORTED)) || (placement && !(misc_flags_ & DXTMF_PLACEMENT_SUPPORTED)))
      return E_INVALIDARG;
    return ExecuteMesh(request, clip, placement);
  }
  BandWorkInfo work{this, BoundsRecord(), BoundsRecord(), nullptr, S_OK};
  if ((clip && clip->eType != DXBT_DISCRETE) || (placement && placement->eType != DXBT_DISCRETE))
    return E_INVALIDARG;
  // With no bounds given, the bound inputs determine the area. The call takes the object lock
  // again on this thread.
  HRESULT hr = MapBoundsIn2Out(nullptr, 0, 0, &work.do_bounds.b);
  if (hr != S_OK) return hr;
  hr = work.output_bounds.SetFromSurface(OutputSurface());
  if (hr != S_OK) return hr;
  // S_FALSE means that nothing is left to draw. It goes back to the host before PrepareExecution,
  // so the hooks see non-empty areas only.
  if ((hr = ComputeWorkBounds(&work.do_bounds, clip, &work.output_bounds, placement)) != S_OK) return hr;

  ULONG bands = processors_;
  if (bands > 1) {
    // The output bounds are already clipped, so the count follows the work really to be done. An
    // area of 640 x 480 has 307200 pixels and asks for 75 + 1 = 76 bands; with 4 processors and at
    // least 4 bands allowed, 4 remain.
    const std::uint64_t pixels = std::uint64_t(work.output_bounds.Width()) * std::uint64_t(work.output_bounds.Height());
    const std::uint64_t wanted = pixels / kPixelsPerBand + 1;
    // No band is left without rows when the area is lower than the band count.
    bands = static_cast<ULONG>(std::min<std::uint64_t>({wanted, max_bands_, processors_,
                                                        std::uint64_t(work.do_bounds.Height())}));
  }
  const ULONG planned = bands;
  if (FAILED(hr = PrepareExecution(&work, &bands))) return hr;
  // PrepareExecution may lower the band count but not raise it, and 0 becomes 1, since RunBands
  // divides by it.
  bands = std::clamp<ULONG>(bands, 1, planned);
  // A single band runs on this thread, which saves the scheduling. With a request id even one band
  // goes through the task manager, because the id travels in the task record.
  if (bands == 1 && !request) {
    BOOL go_on = TRUE;
    hr = RenderBand(&work, &go_on);
  } else {
    hr = RunBands(&work, bands, request);
  }
  // Runs after failed bands too, so a derived class can release here what PrepareExecution set up.
  // It is not called when PrepareExecution itself fails.
  FinishExecution(&work);
  return hr;
}

// Takes the area in transform coordinates and the whole surface, and leaves matching areas in
// both. For example, an area 0..100 clipped to 20..60, placement 5 and a surface 0..30: the offset
// is 20 - 5 = 15, the surface covers 15..45, the work is 20..45 and the output 5..30. The offset
// must be taken after the clip, so that the clipped corner lands at the placement, or at 0 without
// one.
HRESULT TransformBaseNTo1::ComputeWorkBounds(BoundsRecord* do_bounds, const DXBNDS* clip,
                                             BoundsRecord* output_bounds, const DXVEC* placement) {
  if (clip && !do_bounds->Intersect(BoundsRecord(*clip))) return S_FALSE;
  BoundsVector v;
  do_bounds->GetMinVector(&v.v);
  if (placement) v.Subtract(*placement);
  BoundsRecord area = *output_bounds;
  area.OffsetBy(v.v);
  if (!do_bounds->Intersect(area)) return S_FALSE;
  output_bounds->Assign(*do_bounds);
  output_bounds->OffsetBack(v.v);
  return S_OK;
}

HRESULT TransformBaseNTo1::RunBands(BandWorkInfo* work, ULONG band_count, const GUID* request) {
  // The band records are arrays of the most bands, whatever a derived class set as its most.
  band_count = std::min(band_count, kMaxBands);
  std::array<BandWorkInfo, kMaxBands> bands{};
  std::array<DXTMTASKINFO, kMaxBands> tasks{};
  std::array<DWORD, kMaxBands> ids{};
  const LONG y0 = work->do_bounds.Dimension(DXB_Y).Min;
  const ULONG height = static_cast<ULONG>(work->do_bounds.Height());
  // Whole rows per band, and the last band takes the rest. Work rows 20..45 in 3 bands give 8
  // each: 20..28, 28..36 and 36..45. With output rows starting at 5 the shift is -15, so the bands
  // write 5..13, 13..21 and 21..30. The output ranges do not overlap.
  const LONG rows = static_cast<LONG>(height / band_count);
  const LONG shift = work->output_bounds.Dimension(DXB_Y).Min - y0;
  for (ULONG k = 0; k < band_count; ++k) {
    BandWorkInfo& band = bands[k];
    band = *work;
    const LONG top = y0 + static_cast<LONG>(k) * rows;
    const LONG bottom = k + 1 == band_count ? work->do_bounds.Dimension(DXB_Y).Max : top + rows;
    band.do_bounds.Dimension(DXB_Y) = {top, bottom};
    band.output_bounds.Dimension(DXB_Y) = {top + shift, bottom + shift};
    tasks[k] = DXTMTASKINFO{RunBandTask, &band, nullptr, 0, request};
  }
  HRESULT hr = task_manager_->ScheduleTasks(tasks.data(), band_events_.data(), ids.data(), band_count, wait_period_);
  if (hr == DXTERR_TIMEOUT) {
    // The bands still running write their records: those stay until every band has ended.
    for (ULONG k = 0; k < band_count; ++k)
      if (band_events_[k]) WaitForSingleObject(band_events_[k], INFINITE);
    return hr;
  }
  if (FAILED(hr)) return hr;
  // The first band, from the top, with a result other than S_OK decides, whichever finished first.
  // Success codes such as S_FALSE are passed on as well.
  for (ULONG k = 0; k < band_count; ++k)
    if (bands[k].result != S_OK) return bands[k].result;
  return hr;
}

// A task may run on another thread while the thread in Execute holds the object lock and waits for
// it. RenderBand must therefore not take that lock, or neither would go on.
void TransformBaseNTo1::RunBandTask(void* task_data, BOOL* continue_processing) {
  auto* work = static_cast<BandWorkInfo*>(task_data);
  work->result = work->transform->RenderBand(work, continue_processing);
}

// ---- Bounds --------------------------------------------------------------------------------

HRESULT TransformBaseNTo1::MapBoundsIn2Out(const DXBNDS* input_bounds, ULONG count, ULONG output_index,
                                           DXBNDS* output_bounds) {
  if ((count > 0 && !input_bounds) || output_index != 0) return E_INVALIDARG;
  if (!output_bounds) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  // Given bounds take the place of the bound inputs, and only with a count of 0 are the inputs
  // asked for theirs. A bounds record of the wrong type is refused before its union is read.
  const bool mesh_inputs = (options_ & kTransformInputsAreMeshes) != 0;
  BoundsRecord out;
  out.b.eType = (options_ & kTransformOutputIsMesh) ? DXBT_CONTINUOUS : DXBT_DISCRETE;
  for (ULONG i = 0; i < count; ++i)
    if (input_bounds[i].eType != (mesh_inputs ? DXBT_CONTINUOUS : DXBT_DISCRETE)) return E_INVALIDARG;

  HRESULT hr = S_OK;
  if (!(options_ & kTransformOutputIsMesh)) {
    for (ULONG i = 0; i < count; ++i) out.Union(BoundsRecord(input_bounds[i]));
    for (ULONG i = 0; count == 0 && i < bound_inputs_; ++i) {
      if (!InputBound(i)) continue;
      BoundsRecord one;
      if (FAILED(hr = one.SetFromSurface(InputSurface(i)))) return hr;
      out.Union(one);
    }
    hr = ComputeOutputBounds(&out);
  } else {
    // Surfaces say nothing about the size of a mesh made from them, so the output starts as a cube
    // from -1 to 1 with unit time.
    if (!mesh_inputs) {
      for (int d = DXB_X; d <= static_cast<int>(DXB_Z); ++d) out.b.u.C[d] = {-1.0f, 1.0f};
      out.b.u.C[DXB_T] = {0.0f, 1.0f};
    }
    for (ULONG i = 0; mesh_inputs && i < count; ++i) out.UnionContinuous(BoundsRecord(input_bounds[i]));
    for (ULONG i = 0; mesh_inputs && count == 0 && i < bound_inputs_; ++i) {
      if (!InputBound(i)) continue;
      BoundsRecord one;
      if (FAILED(hr = one.SetFromMesh(static_cast<IDirect3DRMMeshBuilder3*>(inputs_[i].native.Get())))) return hr;
      out.UnionContinuous(one);
    }
    for (int d = DXB_X; d <= static_cast<int>(DXB_Z); ++d) {
      // Widens the three space axes by a ten-thousandth of their extent on each side: -1..1
      // becomes -1.0002..1.0002. Time is left alone.
      const float margin = (out.b.u.C[d].Max - out.b.u.C[d].Min) * 0.0001f;
      out.b.u.C[d].Min -= margin;
      out.b.u.C[d].Max += margin;
    }
    hr = ComputeMeshBounds(&out);
  }
  *output_bounds = out.b;
  return hr;
}

// By default an output area needs the same area of each input. A transform that moves or scales
// pixels has to override this, and PickInput relies on it as well.
HRESULT TransformBaseNTo1::MapBoundsOut2In(ULONG output_index, const DXBNDS* output_bounds, ULONG input_index,
                                           DXBNDS* input_bounds) {
  if (options_ & kTransformOutputIsMesh) return E_NOTIMPL;
  if (input_index >= max_inputs_ || output_index != 0 || !output_bounds) return E_INVALIDARG;
  if (!input_bounds) return E_POINTER;
  *input_bounds = *output_bounds;
  return S_OK;
}

// ---- Flags, quality, timing ----------------------------------------------------------------

HRESULT TransformBaseNTo1::SetMiscFlags(DWORD flags) {
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  // Bits outside the option mask are dropped without an error, so a caller may hand back what
  // GetMiscFlags gave. The support bits cannot be changed this way.
  const DWORD options = flags & DXTMF_OPTION_MASK;
  if (options == (misc_flags_ & DXTMF_OPTION_MASK)) return S_OK;
  if ((options & ~DXTMF_VALID_OPTIONS) ||
      ((options & DXTMF_BLEND_WITH_OUTPUT) && !(misc_flags_ & DXTMF_BLEND_SUPPORTED)) ||
      ((options & DXTMF_DITHER_OUTPUT) && !(misc_flags_ & DXTMF_DITHER_SUPPORTED)))
    return E_INVALIDARG;
  misc_flags_ = (misc_flags_ & ~DXTMF_OPTION_MASK) | options;
  // Blend and dither both feed the blit flags, which would otherwise stay as the last Setup left
  // them.
  UpdateBlitFlags();
  ++generation_;
  return S_OK;
}

HRESULT TransformBaseNTo1::GetMiscFlags(DWORD* flags) {
  if (!flags) return E_POINTER;
  *flags = misc_flags_;
  return S_OK;
}

HRESULT TransformBaseNTo1::GetInOutInfo(BOOL is_output, ULONG index, DWORD* flags, GUID* ids, ULONG* id_count,
                                        IUnknown** current) {
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  DWORD io_flags = 0;
  bool mesh = false;
  if (is_output) {
    if (index != 0) return S_FALSE;
    mesh = (options_ & kTransformOutputIsMesh) != 0;
  } else {
    if (index >= max_inputs_) return S_FALSE;
    io_flags = index >= required_inputs_ ? DXINOUTF_OPTIONAL : 0;
    mesh = (options_ & kTransformInputsAreMeshes) != 0;
  }
  if (flags) *flags = io_flags;
  const ULONG needed = mesh ? 1 : 2;
  HRESULT hr = S_OK;
  if (ids && !id_count) return E_INVALIDARG;
  if (id_count && ids) {
    // A surface side names the surface interface first and the drawing surface second; a
    // mesh side names the mesh builder.
    const IID* const names[] = {mesh ? &IID_IDirect3DRMMeshBuilder3 : &IID_IDXSurface, &IID_IDirectDrawSurface};
    for (ULONG i = 0; i < std::min(*id_count, needed); ++i) ids[i] = *names[i];
    // With room for one id on a surface side, one is written, the count becomes 2 and the call
    // returns the more-data code without touching current. Null ids with a count pointer just ask
    // for the number.
    if (*id_count < needed) hr = kMoreData;
  }
  if (id_count) *id_count = needed;
  if (hr == S_OK && current) {
    IUnknown* object = nullptr;
    if (is_output)
      object = output_.native.Get();
    else if (index < bound_inputs_)
      object = inputs_[index].object.Get();
    // The caller gets its own reference and must release it; an unbound slot gives null with S_OK.
    if (object) object->AddRef();
    *current = object;
  }
  return hr;
}

HRESULT TransformBaseNTo1::SetQuality(float quality) {
  if (!(misc_flags_ & DXTMF_QUALITY_SUPPORTED)) return E_NOTIMPL;
  if (!InUnitRange(quality)) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  if (quality != quality_) {
    quality_ = quality;
    ++generation_;
  }
  return S_OK;
}

HRESULT TransformBaseNTo1::GetQuality(float* quality) {
  if (!(misc_flags_ & DXTMF_QUALITY_SUPPORTED)) return E_NOTIMPL;
  if (!quality) return E_POINTER;
  *quality = quality_;
  return S_OK;
}

HRESULT TransformBaseNTo1::EffectProgress(float* progress) {
  if (!progress) return E_POINTER;
  *progress = progress_;
  return S_OK;
}

HRESULT TransformBaseNTo1::SetEffectProgress(float progress) {
  if (!InUnitRange(progress)) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  progress_ = progress;
  // Raised even when the value is the same, unlike quality and duration, which count only real
  // changes.
  ++generation_;
  return S_OK;
}

HRESULT TransformBaseNTo1::EffectStepResolution(float* resolution) {
  if (!resolution) return E_POINTER;
  *resolution = step_resolution_;
  return S_OK;
}

HRESULT TransformBaseNTo1::EffectDuration(float* duration) {
  if (!duration) return E_POINTER;
  *duration = duration_;
  return S_OK;
}

HRESULT TransformBaseNTo1::SetEffectDuration(float duration) {
  // The negated comparison refuses zero, negative values and NaN alike.
  if (!(duration > 0.0f)) return E_INVALIDARG;
  if (duration != duration_) {
    std::lock_guard<std::recursive_mutex> guard(object_lock_);
    duration_ = duration;
    ++generation_;
  }
  return S_OK;
}

// ---- Site ----------------------------------------------------------------------------------

HRESULT TransformBaseNTo1::SetSite(IUnknown* site) {
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  site_ = ComPtr<IUnknown>(site);
  ReleaseServices();
  if (!site) return S_OK;
  if (FAILED(site->QueryInterface(IID_IDXTransformFactory, transform_factory_.PutVoid()))) return S_OK;
  // The slots are allocated once, with the first usable site, and kept through later changes of
  // site.
  if (inputs_.empty() && max_inputs_ != 0) inputs_.resize(max_inputs_);
  const bool ok = [&] {
    if (FAILED(transform_factory_->QueryService(SID_SDXSurfaceFactory, IID_IDXSurfaceFactory,
                                                surface_factory_.PutVoid())) ||
        FAILED(transform_factory_->QueryService(SID_SDXTaskManager, IID_IDXTaskManager, task_manager_.PutVoid())) ||
        FAILED(task_manager_->QueryNumProcessors(&processors_)))
      return false;
    processors_ = std::max<ULONG>(processors_, 1);
    if (max_bands_ != 0 && !MeshOptions()) {
      for (ULONG k = 0; k < std::min<ULONG>(max_bands_, kMaxBands); ++k) {
        // Events are made once and reused. They are manual-reset and start unsignalled.
        if (!band_events_[k]) band_events_[k] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!band_events_[k]) return false;
      }
    }
    if (FAILED(transform_factory_->QueryService(SID_SDirectDraw, IID_IDirectDraw, direct_draw_.PutVoid())))
      return false;
    return !MeshOptions() ||
           SUCCEEDED(transform_factory_->QueryService(SID_SDirect3DRM, IID_IDirect3DRM3, direct_3d_.PutVoid()));
  }();
  if (!ok) ReleaseServices();
  return S_OK;
}

HRESULT TransformBaseNTo1::GetSite(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  *out = nullptr;
  if (!site_) return E_FAIL;
  return site_->QueryInterface(iid, out);
}

// ---- Picking -------------------------------------------------------------------------------

HRESULT TransformBaseNTo1::PointPick(const DXVEC* point, ULONG* input_index, DXVEC* input_point) {
  if (!point || point->eType != DXBT_DISCRETE) return E_INVALIDARG;
  if (!input_index || !input_point) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(object_lock_);
  BoundsRecord at;
  at.SetFromPoint(*point);
  *input_point = *point;
  HRESULT hr = MapPickPoint(at, input_index, input_point);
  if (hr != E_NOTIMPL) return hr;
  std::vector<ULONG> candidates(max_inputs_);
  std::vector<BYTE> weights(max_inputs_);
  ULONG count = 0;
  if (FAILED(hr = ChoosePickInput(at, &count, candidates.data(), weights.data()))) return hr;
  ULONG bound = 0;
  for (ULONG i = 0; i < bound_inputs_; ++i) bound += InputBound(i) ? 1 : 0;
  // With several inputs bound, the default choice of input 0 would be a guess, so the pick is
  // declined. An override of ChoosePickInput that leaves the flag alone is not held back.
  if (default_pick_ && bound > 1) return E_NOTIMPL;
  for (ULONG c = 0; c < std::min(count, max_inputs_); ++c) {
    if (!InputBound(candidates[c]) || weights[c] == 0) continue;
    hr = PickInput(at, candidates[c], weights[c], input_index, input_point);
    // S_FALSE means that this input is transparent or absent at the point, and the next candidate
    // is tried. A hit or an error ends the search.
    if (hr != S_FALSE) return hr;
  }
  return S_FALSE;
}

HRESULT TransformBaseNTo1::PickInput(const BoundsRecord& point, ULONG input, BYTE weight, ULONG* input_index,
                                     DXVEC* input_point) {
  BoundsRecord mapped;
  HRESULT hr = MapBoundsOut2In(0, &point.b, input, &mapped.b);
  if (FAILED(hr)) return hr;
  BoundsRecord area;
  if (FAILED(hr = area.SetFromSurface(InputSurface(input)))) return hr;
  if (!area.Intersect(mapped)) return S_FALSE;
  ComPtr<IDXARGBReadPtr> reader;
  // The area has shrunk to the picked pixel by now, so the lock covers it alone and one sample is
  // enough.
  if (FAILED(hr = InputSurface(input)->LockSurface(&area.b, wait_period_, DXLOCKF_READ, IID_IDXARGBReadPtr,
                                                   reader.PutVoid(), nullptr)))
    return hr;
  DXPMSAMPLE sample{};
  reader->UnpackPremult(&sample, 1, FALSE);
  // Integer division makes a faint pixel count as a miss: alpha 1 with weight 254 gives 254 / 255
  // = 0, while the full weight 255 keeps it at 1.
  if (sample.Alpha * weight / 255 == 0) return S_FALSE;
  area.GetMinVector(input_point);
  *input_index = input;
  return S_OK;
}

// ---- Accessors -----------------------------------------------------------------------------

IDXSurface* TransformBaseNTo1::InputSurface(ULONG i) const {
  return InputBound(i) && !(options_ & kTransformInputsAreMeshes) ? static_cast<IDXSurface*>(inputs_[i].native.Get())
                                                                    : nullptr;
}

IDXSurface* TransformBaseNTo1::OutputSurface() const {
  return output_.native && !(options_ & kTransformOutputIsMesh) ? static_cast<IDXSurface*>(output_.native.Get())
                                                                 : nullptr;
}
