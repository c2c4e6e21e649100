// Transition objects on several threads: two objects rendering at once, and a record or a store
// path set from another thread while an object renders. Run under ThreadSanitizer (label threads).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "render_fixture.h"
#include "transition/host_effect_interfaces.h"
#include "transition/orvalis_ids.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 6;

class TransitionThreads : public ModuleHost {};

std::vector<FormatFrame> RenderAll(ObjectRenderer& r, DXSAMPLEFORMATENUM format) {
  const FormatFrame a = ModuleHost::Input(0, format, kWidth, kHeight), b = ModuleHost::Input(1, format, kWidth, kHeight);
  std::vector<FormatFrame> frames(kFrames);
  std::string error;
  for (int i = 0; i < kFrames; ++i)
    EXPECT_TRUE(r.Render(double(i) / (kFrames - 1), a, b, &frames[i], &error)) << error;
  return frames;
}

// Each object renders what it renders alone, while the others render on other threads: objects
// with surfaces the engine reads directly, and objects whose frames go through the premultiplied
// buffers that the module keeps for all of them.
TEST_F(TransitionThreads, ObjectsRenderAtOnce) {
  struct Case {
    DXSAMPLEFORMATENUM format;
    const char* record;  // else by path
    const char* path;
  };
  const Case cases[] = {{DXPF_PMARGB32, "wipe", nullptr},
                        {DXPF_RGB24, nullptr, "classic/shapes/iris/round/circle out"},
                        {DXPF_ARGB32, "zoom-rotate", nullptr},
                        {DXPF_RGB565, nullptr, "classic/wipes/linear/left to right"}};
  constexpr std::size_t kObjects = std::size(cases);
  std::unique_ptr<ObjectRenderer> objects[kObjects];
  std::vector<FormatFrame> alone[kObjects], together[kObjects];
  for (std::size_t k = 0; k < kObjects; ++k) {
    std::string error;
    objects[k] = ObjectRenderer::Create(cases[k].format, kWidth, kHeight, 2, &error);
    ASSERT_TRUE(objects[k]) << error;
    ASSERT_TRUE(cases[k].record ? objects[k]->UseRecord(Record(cases[k].record), &error)
                                : objects[k]->UseName(cases[k].path, &error))
        << error;
    alone[k] = RenderAll(*objects[k], cases[k].format);
  }
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < kObjects; ++k)
    threads.emplace_back([&, k] { together[k] = RenderAll(*objects[k], cases[k].format); });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < kObjects; ++k)
    for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(together[k][i].bytes == alone[k][i].bytes) << k << " frame " << i;
}

// A record set while frames render reaches a later frame whole: every frame shows one of the
// two effects, never a mixture of their records.
TEST_F(TransitionThreads, RecordSetWhileAFrameRenders) {
  std::string error;
  std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(DXPF_RGB32, kWidth, kHeight, 2, &error);
  ASSERT_TRUE(object) << error;
  const std::vector<std::uint8_t> records[2] = {Record("cross-fade"), Record("zoom-rotate")};
  const FormatFrame a = Input(0, DXPF_RGB32, kWidth, kHeight), b = Input(1, DXPF_RGB32, kWidth, kHeight);
  FormatFrame expected[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(object->UseRecord(records[k], &error)) << error;
    ASSERT_TRUE(object->Render(0.5, a, b, &expected[k], &error)) << error;
  }
  ASSERT_FALSE(expected[0].bytes == expected[1].bytes);

  ComPtr<IHostEffectParams> params;
  ComPtr<IDXTOrvalis> effect;
  ASSERT_EQ(ComPtr<IDXTransform>(object->transform()).As(&params), S_OK);
  ASSERT_EQ(ComPtr<IDXTransform>(object->transform()).As(&effect), S_OK);
  std::atomic<bool> rendering{true};
  std::thread setter([&] {
    auto value = std::make_unique<ParamRecord>();
    for (int i = 0; rendering; ++i) {
      const std::vector<std::uint8_t>& r = records[i % 2];
      value->length = static_cast<std::uint32_t>(r.size());
      std::copy(r.begin(), r.end(), value->data);
      params->SetParams(value.get());
      effect->put_FX(value->length, value->data);
      ULONG size = kParamRecordMax;
      std::vector<BYTE> got(size);
      effect->get_FX(&size, got.data());
    }
  });
  for (int i = 0; i < 20; ++i) {
    FormatFrame frame;
    ASSERT_TRUE(object->Render(0.5, a, b, &frame, &error)) << error;
    EXPECT_TRUE(frame.bytes == expected[0].bytes || frame.bytes == expected[1].bytes) << i;
  }
  rendering = false;
  setter.join();
}

// "FxName" set from another thread while a frame renders by record: the frame in flight
// renders either effect, and every frame begun after the name was set renders the named effect.
// Each trial is a fresh object in record mode, the name set at a different moment of its frames.
TEST_F(TransitionThreads, FxNameSetWhileAFrameRendersByRecord) {
  constexpr int kTrialWidth = 1280, kTrialHeight = 720, kTrials = 12, kFramesAfter = 2;
  const char* const path = "classic/shapes/iris/round/circle out";
  const FormatFrame a = Input(0, DXPF_PMARGB32, kTrialWidth, kTrialHeight);
  const FormatFrame b = Input(1, DXPF_PMARGB32, kTrialWidth, kTrialHeight);
  std::string error;
  FormatFrame named;
  {
    std::unique_ptr<ObjectRenderer> alone = ObjectRenderer::Create(DXPF_PMARGB32, kTrialWidth, kTrialHeight, 2, &error);
    ASSERT_TRUE(alone && alone->UseName(path, &error)) << error;
    ASSERT_TRUE(alone->Render(0.5, a, b, &named, &error)) << error;
  }
  // An effect of the stage chain, whose output is converted after the engine lock was given back.
  const std::vector<std::uint8_t> record = Record("zoom-rotate");
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::unique_ptr<ObjectRenderer> object =
        ObjectRenderer::Create(DXPF_PMARGB32, kTrialWidth, kTrialHeight, 2, &error);
    ASSERT_TRUE(object && object->UseRecord(record, &error)) << error;
    FormatFrame first;
    ASSERT_TRUE(object->Render(0.5, a, b, &first, &error)) << error;
    ASSERT_FALSE(first.bytes == named.bytes);
    // Set through dispatch, as a timeline's property setter sets it, while the frames run back to
    // back: only the transform's executions, so that the name lands in a frame most of the time.
    std::atomic<bool> name_set{false};
    std::string setter_error;
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + 3 * (trial % 4)));
      EXPECT_TRUE(object->UseName(path, &setter_error)) << setter_error;
      name_set = true;
    });
    for (int frame = 0; !name_set && frame < 1000; ++frame) object->transform()->Execute(nullptr, nullptr, nullptr);
    setter.join();
    for (int frame = 0; frame < kFramesAfter; ++frame) {
      FormatFrame out;
      const bool rendered = object->Render(0.5, a, b, &out, &error);
      EXPECT_TRUE(rendered) << "frame " << frame << " after the name: " << error;
      EXPECT_TRUE(rendered && out.bytes == named.bytes) << "frame " << frame << " after the name";
    }
  }
}

// Frames drawn by the task manager's workers (the host gives a request id), a failed one among
// them, give the frames drawn on the caller's thread, and leave the engine free.
TEST_F(TransitionThreads, FramesOnTheTaskManagersWorkers) {
  std::string error;
  std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(DXPF_RGB32, kWidth, kHeight, 2, &error);
  ASSERT_TRUE(object) << error;
  ASSERT_TRUE(object->UseRecord(Record("zoom-rotate"), &error)) << error;
  const FormatFrame a = Input(0, DXPF_RGB32, kWidth, kHeight), b = Input(1, DXPF_RGB32, kWidth, kHeight);
  FormatFrame on_caller;
  ASSERT_TRUE(object->Render(0.5, a, b, &on_caller, &error)) << error;
  const GUID request{0x5EED0002, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  for (int i = 0; i < 4; ++i) {
    // The second frame's output is locked elsewhere: its band fails.
    ComPtr<IDXARGBReadPtr> held;
    const HRESULT locked =
        i == 1 ? object->output()->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, held.PutVoid(), nullptr)
               : S_OK;
    ASSERT_EQ(locked, S_OK);
    EXPECT_EQ(SUCCEEDED(object->transform()->Execute(&request, nullptr, nullptr)), i != 1) << i;
  }
  ComPtr<IDXARGBReadPtr> reader;
  ASSERT_EQ(object->output()->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, reader.PutVoid(), nullptr),
            S_OK);
  DXNATIVETYPEINFO info{};
  reader->GetNativeType(&info);
  for (int y = 0; y < kHeight; ++y)
    ASSERT_EQ(std::memcmp(info.pFirstByte + y * info.lPitch, on_caller.row(y), 4 * kWidth), 0) << "row " << y;
}

}  // namespace
