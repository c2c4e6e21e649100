// Frames rendered through the transition object, hosted as the editing services host it,
// against the same frames rendered through the engine library's exports.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include "platform/com/persist.h"
#include "platform/dxt/sample_formats.h"
#include "platform/win/child_within.h"
#include "render_fixture.h"
#include "transition/host_effect_interfaces.h"
#include "transition/orvalis_ids.h"

namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

constexpr int kWidth = 200;
constexpr int kHeight = 160;

class TransitionRender : public ModuleHost {
 protected:
  // Renders the frames both ways and compares them byte for byte.
  template <typename Use>
  void ExpectSameFrames(DXSAMPLEFORMATENUM format, Use use) {
    std::string error;
    std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(format, kWidth, kHeight, 1, &error);
    ASSERT_TRUE(object) << error;
    std::unique_ptr<DirectRenderer> direct = DirectRenderer::Create(ORV_ENGINE_LIBRARY, &error);
    ASSERT_TRUE(direct) << error;
    ASSERT_TRUE(use(*object, &error)) << error;
    ASSERT_TRUE(use(*direct, &error)) << error;
    const FormatFrame a = Input(0, format, kWidth, kHeight), b = Input(1, format, kWidth, kHeight);
    for (double progress : {0.0, 0.3, 0.75, 1.0}) {
      FormatFrame through_object, through_exports;
      ASSERT_TRUE(object->Render(progress, a, b, &through_object, &error)) << error;
      ASSERT_TRUE(direct->Render(progress, a, b, &through_exports, &error)) << error;
      ASSERT_EQ(through_object.bytes.size(), through_exports.bytes.size());
      EXPECT_TRUE(through_object.bytes == through_exports.bytes) << SurfaceFormatName(format) << " at " << progress;
      EXPECT_FALSE(through_object.bytes == a.bytes && progress > 0) << "something was rendered";
    }
  }
};

// The formats the engine reads and writes directly, and those that go through a premultiplied
// buffer, give the same bytes as the exports given the same frames.
TEST_F(TransitionRender, FramesEqualTheExportsInEveryFormat) {
  const std::vector<std::uint8_t> record = Record("zoom-rotate");
  for (const SurfaceFormatEntry& f : kSurfaceFormats) {
    SCOPED_TRACE(f.name);
    ExpectSameFrames(f.format, [&](auto& renderer, std::string* error) { return renderer.UseRecord(record, error); });
  }
}

// "FxName" set by name through dispatch finds the same effect as obtaining it by path through
// the exports; a path the store lacks renders the default effect both ways.
TEST_F(TransitionRender, FxNameEqualsObtainingByName) {
  for (const char* path : {"classic/wipes/linear/left to right", "motion/zoom/centre/zoom in", "no/such/effect"}) {
    SCOPED_TRACE(path);
    ExpectSameFrames(DXPF_RGB24, [&](auto& renderer, std::string* error) { return renderer.UseName(path, error); });
  }
}

// Where the rendered output goes when the host asks for a part of it: that part lands on the
// output's corner, and the rest of the output is left as it was.
TEST_F(TransitionRender, ClippedFrameLandsOnTheOutputsCorner) {
  std::string error;
  std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(DXPF_RGB32, kWidth, kHeight, 4, &error);
  ASSERT_TRUE(object) << error;
  ASSERT_TRUE(object->UseRecord(Record("cross-fade"), &error)) << error;
  const FormatFrame a = Input(0, DXPF_RGB32, kWidth, kHeight), b = Input(1, DXPF_RGB32, kWidth, kHeight);
  FormatFrame full;
  ASSERT_TRUE(object->Render(0.0, a, b, &full, &error)) << error;
  // At progress 0 the cross-fade shows input A: a clip of rows 40..100 and columns 10..60
  // shows A's rows 40..100 on the output's first rows.
  const DXBNDS clip = winplat::DiscreteBounds(10, 40, 60, 100);
  ASSERT_EQ(object->transform()->Execute(nullptr, &clip, nullptr), S_OK);
  ComPtr<IDXARGBReadPtr> reader;
  ASSERT_EQ(object->output()->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, reader.PutVoid(), nullptr),
            S_OK);
  DXNATIVETYPEINFO info{};
  reader->GetNativeType(&info);
  for (int y = 2; y < 58; ++y)
    for (int x = 2; x < 48; ++x)
      ASSERT_EQ(std::memcmp(info.pFirstByte + y * info.lPitch + 4 * x, a.row(y + 40) + 4 * (x + 10), 3), 0)
          << x << "," << y;
}

// Frames in every surface format take no page faults once the object has rendered its first
// ones: the formats that go through a premultiplied copy keep its buffers from frame to frame
// rather than taking them from the heap and giving them back at every frame (at 1920x1080 each
// is 8 MB, which the heap maps or grows anew every time). Between the frames counted the host
// writes its inputs and reads the output, as a host does.
TEST_F(TransitionRender, FramesInEveryFormatKeepTheirBuffers) {
  constexpr int kFullWidth = 1920, kFullHeight = 1080, kSettlingFrames = 3, kCountedFrames = 3;
  // A page or two a frame may come from the engine's caches; a buffer taken anew takes thousands.
  constexpr long kFaultsAllowed = 50;
  constexpr int kFixedMapThreshold = 1 << 20;
  // Whether a buffer given back goes back to the system depends on the heap's state; with a
  // fixed threshold every block of a frame's size is mapped when taken and unmapped when given
  // back, so that a buffer taken anew shows whatever came before. (A sanitizer's heap takes no
  // such setting; it maps such blocks anew while it holds freed ones back.)
  mallopt(M_MMAP_THRESHOLD, kFixedMapThreshold);
  const std::vector<std::uint8_t> record = Record("zoom-rotate");
  for (const SurfaceFormatEntry& f : kSurfaceFormats) {
    SCOPED_TRACE(f.name);
    std::string error;
    std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(f.format, kFullWidth, kFullHeight, 2, &error);
    ASSERT_TRUE(object && object->UseRecord(record, &error)) << error;
    const FormatFrame a = Input(0, f.format, kFullWidth, kFullHeight), b = Input(1, f.format, kFullWidth, kFullHeight);
    long faults = 0;
    for (int i = 0; i < kSettlingFrames + kCountedFrames; ++i) {
      FormatFrame out;
      ASSERT_TRUE(object->Render(double(i) / (kSettlingFrames + kCountedFrames), a, b, &out, &error)) << error;
      const long before = MinorFaults();
      ASSERT_EQ(object->transform()->Execute(nullptr, nullptr, nullptr), S_OK);
      if (i >= kSettlingFrames) faults += MinorFaults() - before;
    }
    EXPECT_LE(faults / kCountedFrames, kFaultsAllowed) << "minor page faults a frame";
  }
}

// The presets come from the store the process loaded first. Once an object has listed them
// (its InitNew takes preset 0), another object given a path changes nothing for the others:
// the presets are still listed and named, and a new object still starts from preset 0.
TEST_F(TransitionRender, PresetsStayListedAfterAnotherObjectTookAPath) {
  const auto make = [] {
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()), S_OK);
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(object.As(&persist), S_OK);
    EXPECT_TRUE(persist && persist->InitNew() == S_OK);
    return object;
  };
  const auto params_of = [](IUnknown* object) {
    ComPtr<IHostEffectParams> params;
    EXPECT_EQ(object->QueryInterface(IID_IHostEffectParams, params.PutVoid()), S_OK);
    auto record = std::make_unique<ParamRecord>();
    EXPECT_EQ(params->GetParams(record.get()), S_OK);
    // From the data length on: the stamp differs with every encoding.
    if (record->length <= 72) return std::vector<BYTE>();
    return std::vector<BYTE>(record->data + 72, record->data + record->length);
  };
  ComPtr<IUnknown> listing = make();
  ComPtr<IHostEffectPresets> presets;
  ASSERT_EQ(listing.As(&presets), S_OK);
  LONG count = 0;
  ASSERT_EQ(presets->GetPresetCount(&count), S_OK);
  ASSERT_GT(count, 1);
  const std::vector<BYTE> first = params_of(listing.Get());
  ASSERT_GT(first.size(), 8u) << "preset 0";

  ComPtr<IUnknown> by_path = make();
  ComPtr<IDXTOrvalis> named;
  ASSERT_EQ(by_path.As(&named), S_OK);
  BSTR path = SysAllocString(u"classic/wipes/linear/left to right");
  ASSERT_EQ(named->put_FxName(path), S_OK);
  SysFreeString(path);

  LONG again = 0;
  ASSERT_EQ(presets->GetPresetCount(&again), S_OK);
  EXPECT_EQ(again, count);
  OLECHAR name[64] = {};
  EXPECT_EQ(presets->GetPresetName(1, name, 64), S_OK);
  EXPECT_NE(name[0], 0);
  EXPECT_EQ(presets->SelectPreset(1), S_OK);
  EXPECT_EQ(params_of(make().Get()), first) << "a new object starts from preset 0";
}

// A host that gives a request id has the frame drawn by the task manager's worker. When that
// frame fails inside its band (the output is locked elsewhere, and frames lock with time-out
// 0), Execute answers the failure at once and the engine is left free: the next frames render
// as they would have, with or without a request id, by record and by path. Run in a child, so
// that an engine left held fails the test instead of hanging it.
TEST_F(TransitionRender, AFailedBandOnTheTaskManagerLeavesTheEngineFree) {
  const std::vector<std::uint8_t> record = Record("wipe");
  EXPECT_TRUE(ChildPassesWithin(120, [&] {
    int failures = 0;
    for (bool by_name : {false, true}) {
      std::string error;
      std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(DXPF_RGB32, kWidth, kHeight, 2, &error);
      if (!object) return 100;
      const bool used = by_name ? object->UseName("classic/wipes/linear/left to right", &error)
                                : object->UseRecord(record, &error);
      if (!used) return 100;
      const FormatFrame a = Input(0, DXPF_RGB32, kWidth, kHeight), b = Input(1, DXPF_RGB32, kWidth, kHeight);
      FormatFrame before, after;
      failures += !object->Render(0.4, a, b, &before, &error);

      const GUID request{0x5EED0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
      ComPtr<IDXARGBReadPtr> held;
      if (FAILED(object->output()->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, held.PutVoid(),
                                               nullptr)))
        return 100;
      failures += SUCCEEDED(object->transform()->Execute(&request, nullptr, nullptr));
      held.Reset();

      failures += object->transform()->Execute(&request, nullptr, nullptr) != S_OK;
      failures += !object->Render(0.4, a, b, &after, &error);
      failures += after.bytes != before.bytes;
    }
    return failures;
  }));
}

}  // namespace
