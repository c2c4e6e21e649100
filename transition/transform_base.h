// The base of image transforms with N inputs and one output: everything a transform needs to
// be one besides what it draws. It takes the services of the transform factory its host
// sites it in, binds the inputs and the output that Setup is given, works out for every
// Execute which part of the output is to be drawn, cuts that into horizontal bands and has
// the derived class draw each band (RenderBand), on the caller's thread or on the task
// manager's workers while the caller waits. It also keeps the transform's misc flags,
// quality, generation id and effect timing, maps bounds both ways and answers point picks.
//
// The derived class sets its counts, options, capabilities and timing in its constructor,
// answers IUnknown (QueryBaseInterface after its own interfaces) and supplies the hooks.
//
// Locking: the object lock (re-entrant) is held by Setup, Execute (bands included), the site
// and generation calls, the locked setters and the calls that read the bindings. Bands run on
// workers while the caller holds it: RenderBand never takes it, and nothing it reads may
// change during an Execute. A derived class's own locks are taken inside it.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/site.h"
#include "platform/dxt/direct_draw.h"
#include "platform/dxt/mesh_builder.h"
#include "platform/dxt/surface_factory.h"
#include "platform/dxt/task_manager.h"
#include "platform/dxt/transform_factory.h"
#include "platform/win/sync.h"

// Option flags of a derived class.
inline constexpr DWORD kTransformInputsAreMeshes = 0x1;
inline constexpr DWORD kTransformOutputIsMesh = 0x2;
inline constexpr DWORD kTransformUnifyInputSizes = 0x4;  // bring every input to one size
inline constexpr DWORD kTransformCentreInputs = 0x8;     // a smaller input in the middle of that size

// Blit flags, derived from the misc options and the bound formats.
inline constexpr DWORD kBlitBlend = 0x1;
inline constexpr DWORD kBlitDither = 0x2;

// The most bands an Execute is cut into: one band event each.
inline constexpr ULONG kMaxBands = 4;

// A bounds record of the base: discrete unless made from meshes, all pairs zero at first.
struct BoundsRecord {
  DXBNDS b{};

  BoundsRecord() = default;
  explicit BoundsRecord(const DXBNDS& bounds) : b(bounds) {}

  // All four pairs (0, 0); the type stays.
  void SetEmpty();
  // The four pairs of another record; this record's type stays.
  void Assign(const BoundsRecord& other);
  LONG Width() const { return Dimension(DXB_X).Max - Dimension(DXB_X).Min; }
  LONG Height() const { return Dimension(DXB_Y).Max - Dimension(DXB_Y).Min; }
  // The (min, max) pair of dimension d (DXB_X, DXB_Y, DXB_Z or DXB_T).
  DXDBND& Dimension(int d) { return b.u.D[d]; }
  const DXDBND& Dimension(int d) const { return b.u.D[d]; }
  // The smaller min and the larger max of each dimension (discrete, or continuous pairs).
  void Union(const BoundsRecord& other);
  void UnionContinuous(const BoundsRecord& other);
  // The larger min and the smaller max of each dimension: false when one comes out empty.
  bool Intersect(const BoundsRecord& other);
  bool Differs(const BoundsRecord& other) const;
  // Each dimension (v, v + 1) from the vector's component v.
  void SetFromPoint(const DXVEC& point);
  HRESULT SetFromSurface(IDXSurface* surface);
  // Continuous x, y and z from the mesh's box, time (0, 1).
  HRESULT SetFromMesh(IDirect3DRMMeshBuilder3* mesh);
  // Adds (subtracts) the vector's components to (from) both ends of each dimension.
  void OffsetBy(const DXVEC& v);
  void OffsetBack(const DXVEC& v);
  // The four mins into the vector's components; its type stays.
  void GetMinVector(DXVEC* v) const;
};

// A vector record of the base: discrete, all components zero at first.
struct BoundsVector {
  DXVEC v{};

  // Component by component, this vector less the other.
  void Subtract(const DXVEC& other);
};

// One bound input or the bound output.
struct DataObjectRef {
  winplat::ComPtr<IUnknown> object;            // as the host gave it
  winplat::ComPtr<IUnknown> native;            // IDXSurface (maybe a wrapper) or the mesh builder
  winplat::ComPtr<IDXBaseObject> base_object;  // the object's, when it has one
  DXSAMPLEFORMATENUM sample_format = 0;
  ULONG last_generation = 0;  // the generation id last seen; 0 until then

  void Release();
};

class TransformBaseNTo1;

// What one call of RenderBand draws.
struct BandWorkInfo {
  TransformBaseNTo1* transform;
  BoundsRecord do_bounds;      // the part of the transform's output space to compute
  BoundsRecord output_bounds;  // where it lands on the output surface, of the same size
  void* user_data;             // free for the derived class
  HRESULT result;              // a band task's result
};

class TransformBaseNTo1 : public IObjectSafety, public IDXTransform, public IObjectWithSite, public IDXSurfacePick {
 public:
  TransformBaseNTo1();
  TransformBaseNTo1(const TransformBaseNTo1&) = delete;
  TransformBaseNTo1& operator=(const TransformBaseNTo1&) = delete;

  // IObjectSafety: option 1 (safe for untrusted callers) for every interface the object has.
  HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
  HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

  // The hooks, in the class's slot order after IObjectSafety.
  //
  // Once per Execute before any band, with the band count it may lower; a failure ends
  // Execute without FinishExecution.
  virtual HRESULT PrepareExecution(BandWorkInfo* work, ULONG* band_count) = 0;
  // After the bands, also when one failed, whenever PrepareExecution succeeded.
  virtual HRESULT FinishExecution(BandWorkInfo* work) = 0;
  // The end of a successful Setup; its result is Setup's.
  virtual HRESULT AfterSetup(DWORD flags);
  // Whenever Setup drops every binding.
  virtual void OnObjectsReleased();
  // Execute of mesh transforms, and of transforms without bands.
  virtual HRESULT ExecuteMesh(const GUID* request, const DXBNDS* clip, const DXVEC* placement);
  // Moves the generation id on for every bound object whose own generation id moved.
  virtual void RefreshGenerationId();
  virtual ULONG ObjectSizeInBytes();
  // Draws one band; never takes the object lock.
  virtual HRESULT RenderBand(BandWorkInfo* work, BOOL* continue_processing) = 0;
  // The end of MapBoundsIn2Out for surface outputs, with the inputs' union in bounds.
  virtual HRESULT ComputeOutputBounds(BoundsRecord* bounds) = 0;
  virtual HRESULT ComputeMeshBounds(BoundsRecord* bounds);
  // Where an output point lies in an input; any answer but E_NOTIMPL is PointPick's.
  virtual HRESULT MapPickPoint(const BoundsRecord& point, ULONG* input, DXVEC* input_point);
  // The inputs a point may show, with weights 0..255; the default names input 0 alone.
  virtual HRESULT ChoosePickInput(const BoundsRecord& point, ULONG* count, ULONG* inputs, BYTE* weights);

  // IDXBaseObject
  HRESULT GetGenerationId(ULONG* id) override;
  HRESULT IncrementGenerationId(BOOL refresh) override;
  HRESULT GetObjectSize(ULONG* size) override;
  // IDXTransform
  HRESULT Setup(IUnknown* const* inputs, ULONG input_count, IUnknown* const* outputs, ULONG output_count,
                DWORD flags) override;
  HRESULT Execute(const GUID* request, const DXBNDS* clip, const DXVEC* placement) override;
  HRESULT MapBoundsIn2Out(const DXBNDS* input_bounds, ULONG count, ULONG output_index,
                          DXBNDS* output_bounds) override;
  HRESULT MapBoundsOut2In(ULONG output_index, const DXBNDS* output_bounds, ULONG input_index,
                          DXBNDS* input_bounds) override;
  HRESULT SetMiscFlags(DWORD flags) override;
  HRESULT GetMiscFlags(DWORD* flags) override;
  HRESULT GetInOutInfo(BOOL is_output, ULONG index, DWORD* flags, GUID* ids, ULONG* id_count,
                       IUnknown** current) override;
  HRESULT SetQuality(float quality) override;
  HRESULT GetQuality(float* quality) override;
  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(REFIID iid, void** out) override;
  // IDXSurfacePick
  HRESULT PointPick(const DXVEC* point, ULONG* input_index, DXVEC* input_point) override;

 protected:
  // Not virtual, so that the hooks keep their slots: objects are deleted through the derived
  // class's own count.
  ~TransformBaseNTo1();

  // The base's interfaces, for the derived class's QueryInterface after its own: the
  // transform with its base object, the site, safety, and picking unless meshes are involved.
  HRESULT QueryBaseInterface(REFIID iid, void** out);

  // IDXEffect's members, exposed by the derived class's dual interface.
  HRESULT EffectProgress(float* progress);
  HRESULT SetEffectProgress(float progress);
  HRESULT EffectStepResolution(float* resolution);
  HRESULT EffectDuration(float* duration);
  HRESULT SetEffectDuration(float duration);

  // The bound objects: the native surface of input i (null when it was given as null or is
  // not bound) and of the output.
  IDXSurface* InputSurface(ULONG i) const;
  IDXSurface* OutputSurface() const;
  ULONG BoundInputCount() const { return bound_inputs_; }
  bool InputBound(ULONG i) const { return i < bound_inputs_ && i < inputs_.size() && inputs_[i].native; }
  DXSAMPLEFORMATENUM InputSampleFormat(ULONG i) const { return InputBound(i) ? inputs_[i].sample_format : 0; }
  DXSAMPLEFORMATENUM OutputSampleFormat() const { return output_.sample_format; }
  float Progress() const { return progress_; }
  float Quality() const { return quality_; }
  void BumpGenerationId() { ++generation_; }
  std::recursive_mutex& ObjectLock() { return object_lock_; }

  // Set by the derived class's constructor.
  DWORD misc_flags_ = 0x06030003;
  float duration_ = 1.0f;
  DWORD options_ = 0;
  ULONG wait_period_ = INFINITE;  // for band tasks, and for the surface locks of picking
  ULONG max_inputs_ = 1;
  ULONG required_inputs_ = 1;
  ULONG max_bands_ = kMaxBands;

 private:
  static void RunBandTask(void* task_data, BOOL* continue_processing);

  bool MeshOptions() const { return (options_ & (kTransformInputsAreMeshes | kTransformOutputIsMesh)) != 0; }
  void ReleaseServices();
  void ReleaseBindings();
  HRESULT SetupLocked(IUnknown* const* inputs, ULONG input_count, IUnknown* const* outputs, ULONG output_count,
                      DWORD flags);
  HRESULT BindDataObject(DataObjectRef* record, bool mesh, IUnknown* object);
  HRESULT UnifyInputSizes();
  void UpdateBlitFlags();
  HRESULT ComputeWorkBounds(BoundsRecord* do_bounds, const DXBNDS* clip, BoundsRecord* output_bounds,
                            const DXVEC* placement);
  HRESULT RunBands(BandWorkInfo* work, ULONG band_count, const GUID* request);
  HRESULT PickInput(const BoundsRecord& point, ULONG input, BYTE weight, ULONG* input_index, DXVEC* input_point);
  bool RefreshOne(DataObjectRef& record);

  DWORD safety_options_ = 0;
  std::recursive_mutex object_lock_;
  winplat::ComPtr<IUnknown> site_;
  winplat::ComPtr<IDXTransformFactory> transform_factory_;
  winplat::ComPtr<IDXSurfaceFactory> surface_factory_;
  winplat::ComPtr<IDXTaskManager> task_manager_;
  winplat::ComPtr<IDirectDraw> direct_draw_;
  winplat::ComPtr<IUnknown> direct_3d_;
  std::array<HANDLE, kMaxBands> band_events_{};
  ULONG processors_ = 1;
  std::atomic<ULONG> generation_{1};  // also moved by a derived class without the object lock
  bool default_pick_ = false;
  float step_resolution_ = 0.0f;
  float quality_ = 0.5f;
  ULONG bound_inputs_ = 0;
  DWORD blit_flags_ = 0;
  float progress_ = 0.0f;
  std::vector<DataObjectRef> inputs_;  // made by the first SetSite that finds a transform factory
  DataObjectRef output_;
};
