// The N-to-1 transform base through a probe transform that notes what the base asks of it:
// bands, set-up and bindings, generation ids, bounds, picking and safety.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "transition/transform_base.h"

namespace {

using winplat::ComPtr;

// What one RenderBand call was given, copied by value so that a test can still read it once
// Execute has returned.
struct BandCall {
  DXDBND do_y;
  DXDBND out_y;
  DXDBND do_x;
  std::thread::id thread;
};

// A test sets the probe's knobs (lowered_to, prepare_result, failing_band_top, hold_bands), calls
// Execute, and then reads the counters and the band list. The bands may run on several threads and
// read the knobs without the lock, so a test must leave them alone until Execute has returned.
class ProbeTransform final : public TransformBaseNTo1, public winplat::RefCountedObject {
 public:
  explicit ProbeTransform(DWORD options = 0, ULONG max_inputs = 2) {
    options_ = options;
    max_inputs_ = max_inputs;
    // The object is born holding one reference, so whoever creates it takes it over with Attach. A
    // counting assignment would leave one reference too many and the probe would never be freed.
    AddRef();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    // IUnknown is answered here and always through the IDXTransform base, so that every query for
    // it yields the same pointer, as COM's identity rule demands.
    if (IsEqualIID(iid, IID_IUnknown)) {
      AddRef();
      *out = static_cast<IDXTransform*>(this);
      return S_OK;
    }
    return QueryBaseInterface(iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT PrepareExecution(BandWorkInfo*, ULONG* band_count) override {
    ++prepared;
    // The base's own proposal is noted before lowered_to may overwrite it; zero in lowered_to
    // leaves the proposal standing.
    planned = *band_count;
    if (lowered_to) *band_count = lowered_to;
    return prepare_result;
  }
  HRESULT FinishExecution(BandWorkInfo*) override {
    ++finished;
    return S_OK;
  }
  HRESULT RenderBand(BandWorkInfo* work, BOOL*) override {
    // The sleep comes before the lock so that held bands wait side by side. Under the lock four
    // bands would sleep one after another, 400 ms instead of about 100.
    if (hold_bands) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> guard(lock);
    bands.push_back({work->do_bounds.b.u.D[DXB_Y], work->output_bounds.b.u.D[DXB_Y], work->do_bounds.b.u.D[DXB_X],
                     std::this_thread::get_id()});
    // Only the first band to get here takes the picture, under the lock. It is not cleared
    // afterwards, so a later Execute on the same probe keeps the picture of the first.
    if (presented.empty() && InputSurface(0)) presented = Snapshot(InputSurface(0));
    // A failing band is still recorded and counted as ended. The default of -1 matches no band,
    // since the do rows in these tests start at 0 or below the top.
    const HRESULT result = failing_band_top == work->do_bounds.b.u.D[DXB_Y].Min ? E_ABORT : S_OK;
    // Counted after the sleep and the recording, so the total tells whether Execute waited for the
    // bands' work or returned ahead of it.
    ++ended;
    return result;
  }
  HRESULT ComputeOutputBounds(BoundsRecord*) override { return S_OK; }

  // The input as the band sees it: its bounds and its samples.
  struct Seen {
    LONG width = 0, height = 0;
    std::vector<DXPMSAMPLE> samples;
    bool empty() const { return width == 0; }
  };
  // Takes the size from the upper bounds alone, which holds for surfaces whose bounds start at 0.
  // If the lock fails, the size is still set and the samples stay zero, so a test sees transparent
  // black rather than an empty picture.
  static Seen Snapshot(IDXSurface* s) {
    Seen seen;
    DXBNDS b{};
    s->GetBounds(&b);
    seen.width = b.u.D[DXB_X].Max;
    seen.height = b.u.D[DXB_Y].Max;
    seen.samples.resize(std::size_t(seen.width) * seen.height);
    ComPtr<IDXARGBReadPtr> r;
    if (SUCCEEDED(s->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, r.PutVoid(), nullptr))) {
      // TRUE asks for premultiplied samples, to match the DXPMSAMPLE buffer. The row padding is 0,
      // so sample (x, y) lies at y * width + x.
      const DXPACKEDRECTDESC all{seen.samples.data(), TRUE, RECT{0, 0, seen.width, seen.height}, 0};
      r->UnpackRect(&all);
    }
    return seen;
  }

  // These three open up protected parts of the base to the tests, which otherwise reach it through
  // its interfaces.
  void SetWaitPeriod(ULONG ms) { wait_period_ = ms; }
  HRESULT PutProgress(float p) { return SetEffectProgress(p); }
  HRESULT PutDuration(float d) { return SetEffectDuration(d); }

  std::mutex lock;
  std::vector<BandCall> bands;
  Seen presented;
  std::atomic<int> ended{0};
  int prepared = 0;
  int finished = 0;
  ULONG planned = 0;
  ULONG lowered_to = 0;
  HRESULT prepare_result = S_OK;
  LONG failing_band_top = -1;
  bool hold_bands = false;
};

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one. After a failure the test goes on with whatever pointer the call left.
ComPtr<IDXSurface> Surface(ULONG w, ULONG h, DXSAMPLEFORMATENUM format = DXPF_ARGB32) {
  ComPtr<IDXSurface> s;
  EXPECT_EQ(winplat::CreateMemorySurface(format, w, h, IID_IDXSurface, s.PutVoid()), S_OK);
  return s;
}

// The count without this function's own reference: AddRef raises it by one and Release reports it
// after lowering it again. A result of 1 means that only the test's own pointer is left.
ULONG Refs(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// The smart pointers are locals of the test bodies, so they are gone before TearDown ends COM.
// Only S_OK passes in SetUp: S_FALSE would mean that the thread had COM running already, left over
// from an unbalanced call.
class TransformBase : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // A probe sited in a transform factory with the given processors.
  ComPtr<ProbeTransform> Sited(ULONG processors, DWORD options = 0) {
    ComPtr<IDXTransformFactory> factory;
    EXPECT_EQ(winplat::CreateTransformFactory(processors, factory.Put()), S_OK);
    ComPtr<ProbeTransform> probe;
    probe.Attach(new ProbeTransform(options));
    EXPECT_EQ(probe->SetSite(factory.Get()), S_OK);
    return probe;
  }
  // The vector is taken by value so that its data is a writable array that lives through the call.
  // One output and flags of 0 are fixed here; tests of other values call Setup directly.
  static HRESULT SetupWith(ProbeTransform* t, std::vector<IUnknown*> inputs, IUnknown* output) {
    return t->Setup(inputs.data(), static_cast<ULONG>(inputs.size()), &output, 1, 0);
  }
};

// The bands cover exactly the clipped rows, each a slice of the same height but the last,
// which takes the rest, and land on the output moved by the clip's offset. With one band and
// no request id the band runs on the caller's thread.
TEST_F(TransformBase, BandsCutTheClippedRowsOnOneAndFourProcessors) {
  struct Case {
    ULONG processors;
    LONG width, height, clip_top, clip_bottom;
    const GUID* request;
    std::vector<std::pair<LONG, LONG>> rows;  // each band's do rows
  };
  const GUID request{1, 2, 3, {4}};
  // The third case worked through: rows 7 to 103 are 96 rows of 200 pixels, 19200 in all. 19200 /
  // 4096 + 1 gives 5 bands, the four processors cap that at 4, and 96 / 4 makes 24 rows each. The
  // last case gets 24000 / 4096 + 1 = 6, capped at 4 and then at its three rows.
  const std::vector<Case> cases = {
      {1, 200, 103, 7, 103, nullptr, {{7, 103}}},
      {1, 200, 103, 7, 103, &request, {{7, 103}}},  // one task on a worker
      {4, 200, 103, 7, 103, nullptr, {{7, 31}, {31, 55}, {55, 79}, {79, 103}}},
      {4, 256, 100, 10, 30, nullptr, {{10, 20}, {20, 30}}},   // 5120 pixels: one band per 4096, plus one
      {4, 64, 100, 10, 30, nullptr, {{10, 30}}},              // 1280 pixels: one band
      {4, 8000, 3, 0, 3, nullptr, {{0, 1}, {1, 2}, {2, 3}}},  // three rows: no band without rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processors << " processors, " << c.width << "x" << c.height);
    ComPtr<ProbeTransform> t = Sited(c.processors);
    ComPtr<IDXSurface> in = Surface(c.width, c.height), out = Surface(c.width, c.height);
    ASSERT_EQ(SetupWith(t.Get(), {in.Get()}, out.Get()), S_OK);
    // The clip spans the full width and cuts only rows, so each band is expected to reach the
    // right edge.
    const DXBNDS clip = winplat::DiscreteBounds(0, c.clip_top, c.width, c.clip_bottom);
    ASSERT_EQ(t->Execute(c.request, &clip, nullptr), S_OK);
    // Bands add themselves in the order in which they get the lock, which varies from run to run;
    // sorting by first row makes them comparable with the expected list.
    std::sort(t->bands.begin(), t->bands.end(),
              [](const BandCall& a, const BandCall& b) { return a.do_y.Min < b.do_y.Min; });
    ASSERT_EQ(t->bands.size(), c.rows.size());
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(t->bands[k].do_y.Min, c.rows[k].first) << k;
      EXPECT_EQ(t->bands[k].do_y.Max, c.rows[k].second) << k;
      // Without a placement the clip's top row lands on output row 0: with a clip top of 7, do
      // rows 31 to 55 are expected at output rows 24 to 48.
      EXPECT_EQ(t->bands[k].out_y.Min, c.rows[k].first - c.clip_top) << k;
      EXPECT_EQ(t->bands[k].out_y.Max, c.rows[k].second - c.clip_top) << k;
      EXPECT_EQ(t->bands[k].do_x.Max, c.width) << k;
      // Both sides are booleans: a band must be on the caller's thread exactly when it is the only
      // one and no request id was given. With several bands none may run there.
      EXPECT_EQ(t->bands[k].thread == std::this_thread::get_id(), c.rows.size() == 1 && !c.request) << k;
    }
    EXPECT_EQ(t->prepared, 1);
    EXPECT_EQ(t->finished, 1);
  }
}

// A derived class may lower the band count; one band with no request runs on the caller.
TEST_F(TransformBase, PrepareLowersTheBandsAndItsFailureEndsExecute) {
  ComPtr<ProbeTransform> t = Sited(4);
  ComPtr<IDXSurface> in = Surface(256, 64), out = Surface(256, 64);
  ASSERT_EQ(SetupWith(t.Get(), {in.Get()}, out.Get()), S_OK);
  t->lowered_to = 1;
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // 256 x 64 is 16384 pixels, so 16384 / 4096 + 1 = 5 bands, capped at the four processors. The
  // probe saw 4 before it lowered the count to 1.
  EXPECT_EQ(t->planned, 4u);
  ASSERT_EQ(t->bands.size(), 1u);
  EXPECT_EQ(t->bands[0].thread, std::this_thread::get_id());

  t->prepare_result = E_OUTOFMEMORY;
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_OUTOFMEMORY);
  // The list was not cleared, so the one band is still that of the first Execute and the failed
  // one has added none.
  EXPECT_EQ(t->bands.size(), 1u);
  EXPECT_EQ(t->finished, 1) << "no FinishExecution after a failed PrepareExecution";

  // A failing band: the others still run, its result is Execute's, and Finish runs.
  t->prepare_result = S_OK;
  t->lowered_to = 0;
  // With the count no longer lowered, 64 rows make four bands of 16 that start at 0, 16, 32 and
  // 48; this picks the third.
  t->failing_band_top = 32;
  t->bands.clear();
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_ABORT);
  EXPECT_EQ(t->bands.size(), 4u);
  // One for the first Execute and one for this one; the run that failed in PrepareExecution added
  // nothing.
  EXPECT_EQ(t->finished, 2);
}

TEST_F(TransformBase, NothingIsDrawnBeforeSetupOrOffTheSurface) {
  ComPtr<ProbeTransform> t = Sited(1);
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), DXTERR_UNINITIALIZED);
  ComPtr<IDXSurface> in = Surface(40, 30), out = Surface(40, 30);
  ASSERT_EQ(SetupWith(t.Get(), {in.Get()}, out.Get()), S_OK);
  // A Setup with no inputs and no outputs is a valid call that only lets go of what was bound.
  ASSERT_EQ(t->Setup(nullptr, 0, nullptr, 0, 0), S_OK);
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), DXTERR_UNINITIALIZED) << "after the bindings were dropped";

  ASSERT_EQ(SetupWith(t.Get(), {in.Get()}, out.Get()), S_OK);
  const DXBNDS outside = winplat::DiscreteBounds(50, 0, 60, 30);
  DXVEC far{};
  far.eType = DXBT_DISCRETE;
  // Upper bounds are exclusive, so column 40 is the first one past a surface 40 wide.
  far.u.D[DXB_X] = 40;
  EXPECT_EQ(t->Execute(nullptr, &outside, nullptr), S_FALSE);
  EXPECT_EQ(t->Execute(nullptr, nullptr, &far), S_FALSE);
  // The counters start with the probe, so this sum covers the two uninitialised calls above as
  // well as the two that had nothing to draw.
  EXPECT_EQ(t->prepared + t->finished + static_cast<int>(t->bands.size()), 0) << "no hook was called";

  DXBNDS continuous = winplat::DiscreteBounds(0, 0, 10, 10);
  continuous.eType = DXBT_CONTINUOUS;
  EXPECT_EQ(t->Execute(nullptr, &continuous, nullptr), E_INVALIDARG);
  // A placement moves the area's corner onto it; what leaves the surface is not drawn.
  DXVEC placement{};
  placement.eType = DXBT_DISCRETE;
  // The 40 x 30 area moved to (30, 25) keeps 40 - 30 = 10 columns and 30 - 25 = 5 rows on the
  // surface. The do bounds therefore end at 10 and 5, while the output rows start at 25.
  placement.u.D[DXB_X] = 30;
  placement.u.D[DXB_Y] = 25;
  ASSERT_EQ(t->Execute(nullptr, nullptr, &placement), S_OK);
  ASSERT_EQ(t->bands.size(), 1u);
  EXPECT_EQ(t->bands[0].do_y.Max, 5);
  EXPECT_EQ(t->bands[0].out_y.Min, 25);
  EXPECT_EQ(t->bands[0].do_x.Max, 10);
}

// Every failed Setup drops the bindings of the one before; the objects are held while they
// are bound again, also when the bindings held their last references.
TEST_F(TransformBase, FailedSetupDropsEarlierBindings) {
  ComPtr<ProbeTransform> t = Sited(1);
  ComPtr<IDXSurface> a = Surface(8, 8), b = Surface(8, 8), out = Surface(8, 8);
  ASSERT_EQ(SetupWith(t.Get(), {a.Get(), b.Get()}, out.Get()), S_OK);
  // While bound, only "more than the test's own" is checked, because how many references the base
  // takes for a binding is its own affair. After a failed Setup the count must be exactly 1 again.
  EXPECT_GT(Refs(a.Get()), 1u);
  EXPECT_GT(Refs(out.Get()), 1u);
  EXPECT_EQ(SetupWith(t.Get(), {nullptr, b.Get()}, out.Get()), E_INVALIDARG) << "input 0 is required";
  EXPECT_EQ(Refs(a.Get()), 1u);
  EXPECT_EQ(Refs(b.Get()), 1u);
  EXPECT_EQ(Refs(out.Get()), 1u);
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), DXTERR_UNINITIALIZED);

  ComPtr<IUnknown> no_surface;
  // A second probe serves as a COM object that offers no surface. Attach takes over the reference
  // its constructor made, and the cast names the base through which it becomes an IUnknown.
  no_surface.Attach(static_cast<IDXTransform*>(new ProbeTransform));
  ASSERT_EQ(SetupWith(t.Get(), {a.Get()}, out.Get()), S_OK);
  EXPECT_EQ(SetupWith(t.Get(), {a.Get(), no_surface.Get()}, out.Get()), E_INVALIDARG) << "no surface";
  // Input 0 was valid in both calls, yet it is let go as well: a failure at a later input must not
  // leave the earlier ones bound.
  EXPECT_EQ(Refs(a.Get()), 1u);
  IUnknown* const input = a.Get();
  IUnknown* const output = out.Get();
  EXPECT_EQ(t->Setup(&input, 1, &output, 1, 1), E_INVALIDARG) << "flags";
  EXPECT_EQ(t->Setup(&input, 1, &output, 2, 0), E_INVALIDARG) << "two outputs";

  // Only the bindings hold the surfaces now; refreshing binds the same objects again.
  ASSERT_EQ(SetupWith(t.Get(), {a.Get(), nullptr}, out.Get()), S_OK);
  a.Reset();
  out.Reset();
  // TRUE asks for the refresh. If it released the old bindings before holding their objects, both
  // surfaces would be destroyed here; the Execute after it shows that they are still bound.
  EXPECT_EQ(t->IncrementGenerationId(TRUE), S_OK);
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);

  ComPtr<ProbeTransform> unsited;
  unsited.Attach(new ProbeTransform);
  ComPtr<IDXSurface> c = Surface(4, 4);
  EXPECT_EQ(SetupWith(unsited.Get(), {c.Get()}, c.Get()), DXTERR_UNINITIALIZED);
  ComPtr<IDXTransformFactory> no_draw;
  ASSERT_EQ(winplat::CreateTransformFactory(1, no_draw.Put()), S_OK);
  // A null service takes DirectDraw out of the factory again. SetSite still answers S_OK, and the
  // lack shows only in Setup.
  no_draw->SetService(SID_SDirectDraw, nullptr, FALSE);
  EXPECT_EQ(unsited->SetSite(no_draw.Get()), S_OK);
  EXPECT_EQ(SetupWith(unsited.Get(), {c.Get()}, c.Get()), DXTERR_UNINITIALIZED) << "a site without every service";
}

TEST_F(TransformBase, GenerationIdMovesWithEveryChange) {
  ComPtr<ProbeTransform> t = Sited(1);
  ComPtr<IDXSurface> a = Surface(8, 8), out = Surface(8, 8);
  ULONG id = 0;
  // A new probe starts at 1. Asking for the id is also what notices a changed input, which is why
  // the test asks twice in a row: without a change in between the second answer must be the same.
  ASSERT_EQ(t->GetGenerationId(&id), S_OK);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(SetupWith(t.Get(), {a.Get()}, out.Get()), S_OK);
  t->GetGenerationId(&id);
  EXPECT_EQ(id, 2u) << "the input is seen for the first time; the output only counts in place";
  t->GetGenerationId(&id);
  EXPECT_EQ(id, 2u);
  ComPtr<IDXARGBReadWritePtr> w;
  ASSERT_EQ(a->LockSurface(nullptr, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr), S_OK);
  // Letting go of the pointer ends the lock. No sample was touched, so a lock for writing alone
  // counts as a change.
  w.Reset();
  t->GetGenerationId(&id);
  EXPECT_EQ(id, 3u) << "the input was written";

  // One call, the result it must give and how far it must move the id.
  struct Step {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT result;
    ULONG moves;
  };
  // The steps share one probe and run in order, so moving one can change what another expects. The
  // first relies on the options starting at 0x03, and "the same duration" on a duration of 1.
  // Setting the same progress again still moves the id, while the same options or duration do not.
  // A refused call never moves it.
  const Step steps[] = {
      {"the same misc options", [&] { return t->SetMiscFlags(0x03); }, S_OK, 0},
      {"an unknown option", [&] { return t->SetMiscFlags(0x04); }, E_INVALIDARG, 0},
      {"blending off", [&] { return t->SetMiscFlags(0x02); }, S_OK, 1},
      {"progress", [&] { return t->PutProgress(0.5f); }, S_OK, 1},
      {"the same progress again", [&] { return t->PutProgress(0.5f); }, S_OK, 1},
      {"progress 1.5", [&] { return t->PutProgress(1.5f); }, E_INVALIDARG, 0},
      {"the same duration", [&] { return t->PutDuration(1.0f); }, S_OK, 0},
      {"a duration", [&] { return t->PutDuration(3.0f); }, S_OK, 1},
      {"duration 0", [&] { return t->PutDuration(0.0f); }, E_INVALIDARG, 0},
      {"quality without its capability", [&] { return t->SetQuality(0.7f); }, E_NOTIMPL, 0},
      {"an increment", [&] { return t->IncrementGenerationId(FALSE); }, S_OK, 1},
  };
  for (const Step& s : steps) {
    ULONG before = 0, after = 0;
    t->GetGenerationId(&before);
    EXPECT_EQ(s.call(), s.result) << s.what;
    t->GetGenerationId(&after);
    EXPECT_EQ(after - before, s.moves) << s.what;
  }
  ComPtr<ProbeTransform> unbound = Sited(1);
  EXPECT_EQ(unbound->IncrementGenerationId(TRUE), S_OK) << "nothing bound: only the id moves";
  unbound->GetGenerationId(&id);
  // From the starting 1 by a single step, although TRUE also asked for a refresh.
  EXPECT_EQ(id, 2u);
}

// With options 0x4 and 0x8 every input is presented at the size of the union, the smaller
// one in the middle (integer halves of the differences).
TEST_F(TransformBase, SmallerInputIsCentredAtTheUnionsSize) {
  ComPtr<ProbeTransform> t = Sited(1, kTransformUnifyInputSizes | kTransformCentreInputs);
  ComPtr<IDXSurface> small = Surface(3, 2), large = Surface(8, 7), out = Surface(8, 7);
  {
    // The block ends the lock for writing before the surface is bound and read.
    ComPtr<IDXARGBReadWritePtr> w;
    ASSERT_EQ(small->LockSurface(nullptr, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr),
              S_OK);
    // The bytes run blue, green, red, alpha, so this is opaque red. A freshly locked pointer
    // stands at (0, 0), and only that one sample of the six is written.
    const DXSAMPLE red{DXBASESAMPLE{0, 0, 255, 255}};
    w->PackAndMove(&red, 1);
  }
  ASSERT_EQ(SetupWith(t.Get(), {small.Get(), large.Get()}, out.Get()), S_OK);
  DXBNDS bounds{};
  // With no bounds given, the answer is the union of the bound inputs: 3 x 2 and 8 x 7 give 8 x 7.
  ASSERT_EQ(t->MapBoundsIn2Out(nullptr, 0, 0, &bounds), S_OK);
  EXPECT_EQ(bounds.u.D[DXB_X].Max, 8);
  EXPECT_EQ(bounds.u.D[DXB_Y].Max, 7);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(t->presented.width, 8);
  ASSERT_EQ(t->presented.height, 7);
  const auto at = [&](int x, int y) { return t->presented.samples[std::size_t(y) * 8 + x]; };
  // Both halves are 5 / 2 = 2 in integers, so the small input covers columns 2 to 4 and rows 2 and
  // 3. The checks around (2, 2) would catch a shift by one to the right or downwards.
  EXPECT_EQ(at(2, 2).Red, 255) << "the small input's corner at ((8 - 3) / 2, (7 - 2) / 2)";
  EXPECT_EQ(at(2, 2).Alpha, 255);
  EXPECT_EQ(at(1, 2).Alpha, 0) << "around it, transparent black";
  EXPECT_EQ(at(3, 2).Alpha, 0) << "the rest of the small input is transparent too";
  EXPECT_EQ(at(2, 1).Alpha, 0);
}

TEST_F(TransformBase, InputsOutputAndBoundsAsTheHostAsks) {
  ComPtr<ProbeTransform> t = Sited(1);
  ComPtr<IDXSurface> a = Surface(10, 6), out = Surface(10, 6);
  ASSERT_EQ(SetupWith(t.Get(), {a.Get(), nullptr}, out.Get()), S_OK) << "input 1 is optional";
  // A value that none of the expected answers uses, so that an untouched variable can be told from
  // a written one.
  DWORD flags = 9;
  GUID ids[2];
  ULONG count = 2;
  ComPtr<IUnknown> current;
  EXPECT_EQ(t->GetInOutInfo(FALSE, 2, &flags, ids, &count, current.Put()), S_FALSE);
  EXPECT_EQ(flags, 9u) << "nothing written";
  EXPECT_EQ(t->GetInOutInfo(FALSE, 1, &flags, ids, &count, current.Put()), S_OK);
  EXPECT_EQ(flags, DXINOUTF_OPTIONAL);
  EXPECT_EQ(ids[0], IID_IDXSurface);
  EXPECT_EQ(ids[1], IID_IDirectDrawSurface);
  EXPECT_FALSE(current) << "given as null";
  EXPECT_EQ(t->GetInOutInfo(FALSE, 0, &flags, ids, &count, current.Put()), S_OK);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(current.Get(), static_cast<IUnknown*>(a.Get()));
  // On entry the count is the room in the array and on return the number of ids there are. Room
  // for one is too little for two, so the call fails but reports the 2 that the caller needs.
  count = 1;
  EXPECT_EQ(t->GetInOutInfo(TRUE, 0, &flags, ids, &count, current.Put()), HRESULT_FROM_WIN32(ERROR_MORE_DATA));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(t->GetInOutInfo(TRUE, 0, nullptr, nullptr, &count, nullptr), S_OK);

  const DXBNDS part = winplat::DiscreteBounds(2, 3, 5, 6);
  DXBNDS in{};
  EXPECT_EQ(t->MapBoundsOut2In(0, &part, 1, &in), S_OK);
  EXPECT_EQ(in.u.D[DXB_X].Min, 2);
  EXPECT_EQ(in.u.D[DXB_Y].Max, 6);
  // The probe takes two inputs at most, so 2 is the first index out of range; the two calls below
  // name an output 1, which does not exist.
  EXPECT_EQ(t->MapBoundsOut2In(0, &part, 2, &in), E_INVALIDARG);
  EXPECT_EQ(t->MapBoundsOut2In(1, &part, 0, &in), E_INVALIDARG);
  EXPECT_EQ(t->MapBoundsIn2Out(&part, 1, 1, &in), E_INVALIDARG);
  const DXBNDS wide = winplat::DiscreteBounds(0, 0, 20, 2);
  const DXBNDS both[] = {part, wide};
  // The union of columns 2 to 5 and 0 to 20 and of rows 3 to 6 and 0 to 2 is 0 to 20 by 0 to 6:
  // each upper bound comes from a different record.
  ASSERT_EQ(t->MapBoundsIn2Out(both, 2, 0, &in), S_OK);
  EXPECT_EQ(in.u.D[DXB_X].Max, 20);
  EXPECT_EQ(in.u.D[DXB_Y].Max, 6);
  ASSERT_EQ(t->MapBoundsIn2Out(nullptr, 0, 0, &in), S_OK) << "the bound inputs' union";
  EXPECT_EQ(in.u.D[DXB_X].Max, 10);

  // Picking: one input, opaque where it was written, transparent elsewhere.
  {
    ComPtr<IDXARGBReadWritePtr> w;
    ASSERT_EQ(a->LockSurface(nullptr, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr), S_OK);
    const DXSAMPLE opaque{DXBASESAMPLE{1, 2, 3, 255}};
    w->MoveToXY(4, 5);
    w->PackAndMove(&opaque, 1);
  }
  DXVEC point{};
  point.eType = DXBT_DISCRETE;
  point.u.D[DXB_X] = 4;
  point.u.D[DXB_Y] = 5;
  ULONG index = 9;
  DXVEC input_point{};
  EXPECT_EQ(t->PointPick(&point, &index, &input_point), S_OK);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(input_point.u.D[DXB_X], 4);
  EXPECT_EQ(input_point.u.D[DXB_Y], 5);
  point.u.D[DXB_X] = 3;
  EXPECT_EQ(t->PointPick(&point, &index, &input_point), S_FALSE);
  // The same surface bound twice still counts as two inputs, and then the base has no rule of its
  // own for which one was hit.
  ASSERT_EQ(SetupWith(t.Get(), {a.Get(), a.Get()}, out.Get()), S_OK);
  EXPECT_EQ(t->PointPick(&point, &index, &input_point), E_NOTIMPL) << "the default choice with two inputs";
}

// A wait period that runs out: Execute answers so, but only once every band has ended, since
// the bands write the records Execute keeps.
TEST_F(TransformBase, BandsOutliveAWaitThatRunsOut) {
  ComPtr<ProbeTransform> t = Sited(4);
  // 512 x 64 is 32768 pixels, enough for nine bands by size, so all four processors get one.
  ComPtr<IDXSurface> in = Surface(512, 64), out = Surface(512, 64);
  ASSERT_EQ(SetupWith(t.Get(), {in.Get()}, out.Get()), S_OK);
  // The wait of 10 ms runs out well inside the 100 ms that each band sleeps.
  t->SetWaitPeriod(10);
  t->hold_bands = true;
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), DXTERR_TIMEOUT);
  EXPECT_EQ(t->ended, 4);
  EXPECT_EQ(t->finished, 1);
}

TEST_F(TransformBase, SafetyOptionsOfTheInterfacesItHas) {
  ComPtr<ProbeTransform> t = Sited(1);
  DWORD supported = 0, enabled = 0;
  ASSERT_EQ(t->SetInterfaceSafetyOptions(IID_IDXTransform, 1, 1), S_OK);
  ASSERT_EQ(t->GetInterfaceSafetyOptions(IID_IDXTransform, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 1u);
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(t->SetInterfaceSafetyOptions(IID_IDXTransform, 2, 2), E_FAIL);
  EXPECT_EQ(t->SetInterfaceSafetyOptions(IID_IDispatch, 1, 1), E_NOINTERFACE);
  EXPECT_EQ(t->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), E_NOINTERFACE);
  // Both held 1 from the calls above, so the refusal must also have written zeros over them.
  EXPECT_EQ(supported + enabled, 0u);
  ComPtr<IDXSurfacePick> pick;
  EXPECT_EQ(t->QueryInterface(IID_IDXSurfacePick, pick.PutVoid()), S_OK);
  ComPtr<ProbeTransform> mesh = Sited(1, kTransformOutputIsMesh);
  EXPECT_EQ(mesh->QueryInterface(IID_IDXSurfacePick, pick.PutVoid()), E_NOINTERFACE) << "meshes are not picked";
}

// The record operations work on all four dimensions' pairs and leave a record's type (and a
// vector's) as it was.
TEST(BoundsRecords, PairsOfAllFourDimensions) {
  // The arguments are left, top, right and bottom, hence a width of 9 - 2 and a height of 7 - 3.
  const DXBNDS box = winplat::DiscreteBounds(2, 3, 9, 7);
  BoundsRecord a(box);
  a.Dimension(DXB_Z) = {-4, 5};
  a.Dimension(DXB_T) = {10, 11};
  EXPECT_EQ(a.Dimension(DXB_X).Min, 2);
  EXPECT_EQ(a.Dimension(DXB_Y).Max, 7);
  EXPECT_EQ(a.Width(), 7);
  EXPECT_EQ(a.Height(), 4);

  BoundsRecord continuous;
  continuous.b.eType = DXBT_CONTINUOUS;
  continuous.Assign(a);
  EXPECT_EQ(continuous.b.eType, DXBT_CONTINUOUS) << "the pairs are copied, not the type";
  // The two records have different types here, so Differs compares the pairs alone.
  EXPECT_FALSE(continuous.Differs(a));

  DXVEC mins{};
  mins.eType = DXBT_CONTINUOUS64;
  a.GetMinVector(&mins);
  EXPECT_EQ(mins.eType, DXBT_CONTINUOUS64);
  EXPECT_EQ(std::vector<LONG>(mins.u.D, mins.u.D + 4), (std::vector<LONG>{2, 3, -4, 10}));

  BoundsVector v;
  a.GetMinVector(&v.v);
  DXVEC placement{};
  placement.u.D[DXB_X] = 5;
  placement.u.D[DXB_Y] = -1;
  placement.u.D[DXB_T] = 10;
  // Dimension by dimension: 2 - 5 = -3, 3 - (-1) = 4, -4 - 0 = -4 and 10 - 10 = 0. The unset Z of
  // the placement counts as 0.
  v.Subtract(placement);
  EXPECT_EQ(v.v.eType, DXBT_DISCRETE);
  EXPECT_EQ(std::vector<LONG>(v.v.u.D, v.v.u.D + 4), (std::vector<LONG>{-3, 4, -4, 0}));

  continuous.SetEmpty();
  EXPECT_EQ(continuous.b.eType, DXBT_CONTINUOUS);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(continuous.Dimension(d).Min, 0) << d;
    EXPECT_EQ(continuous.Dimension(d).Max, 0) << d;
  }
  EXPECT_FALSE(continuous.Intersect(a)) << "an empty record meets nothing";
}

}  // namespace
