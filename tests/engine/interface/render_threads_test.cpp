// Frames rendered from several threads at once. With alternating output pictures a frame is
// converted after the engine lock was given back, and a plain cross-fade is faded straight from
// the host frames after it, while other threads render the next frames or rebuild the renderer
// for another effect; every frame must still come out as it does alone. Meant to run under
// ThreadSanitizer as well, as are frames drawn in row bands by the band workers.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/foundation/band_workers.h"
#include "engine/interface/render_exports.h"
#include "engine_attach.h"
#include "interface_fixture.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;
constexpr int kFrames = 24;

double Progress(int i) { return static_cast<double>(i) / (kFrames - 1); }

// Renders frame i of a record into a fresh output of the inputs' size and returns the output's
// bytes.
std::vector<std::uint8_t> RenderFrame(FxHandle h, const std::vector<std::uint8_t>& record, HostBuffer& a,
                                      HostBuffer& b, int i) {
  HostBuffer out(RENDER_FORMAT_BGRA, a.width(), a.height());
  const RenderFxInput in_a = a.Input(RENDER_INPUT_A), in_b = b.Input(RENDER_INPUT_B);
  const RenderFxOutput output = out.Output();
  const RenderFxInfo info{0, Progress(i), 1.0f, 0};
  const bool ok = Orv_ObtainFx(h, record.data(), static_cast<std::uint32_t>(record.size())) &&
                  Orv_BeginRenderFxDef(h) && Orv_SetRenderFxInput(h, &in_a) && Orv_SetRenderFxInput(h, &in_b) &&
                  Orv_SetRenderFxOutput(h, &output) && Orv_SetRenderFxInfo(h, &info) && Orv_RenderFx(h);
  Orv_ReleaseFx(h);
  if (!ok || !out.GuardsIntact()) return {};
  return std::vector<std::uint8_t>(out.pixels(), out.pixels() + static_cast<std::size_t>(out.pitch()) * out.height());
}

class ConcurrentFrames : public ::testing::TestWithParam<int> {};

TEST_P(ConcurrentFrames, MatchFramesRenderedAlone) {
  RenderExportsSetAlternating(GetParam());
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  const std::vector<std::uint8_t> colour = SampleRecord("mixer-colour");
  const std::vector<std::uint8_t> fade = SampleRecord("cross-fade");
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH), b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);

  std::vector<std::vector<std::uint8_t>> wipe_alone(kFrames), colour_alone(kFrames), fade_alone(kFrames);
  FxHandle alone = Orv_NewFx();
  for (int i = 0; i < kFrames; ++i) {
    wipe_alone[i] = RenderFrame(alone, wipe, a, b, i);
    colour_alone[i] = RenderFrame(alone, colour, a, b, i);
    fade_alone[i] = RenderFrame(alone, fade, a, b, i);
    ASSERT_FALSE(wipe_alone[i].empty());
    ASSERT_FALSE(colour_alone[i].empty());
    ASSERT_FALSE(fade_alone[i].empty());
  }
  Orv_FreeFx(alone);

  // Two threads render the wipe, one forwards and one backwards, sharing its renderer; a third
  // keeps switching effects, so that the renderer is rebuilt under the other two; a fourth
  // renders the cross-fade, whose frames are faded outside the engine lock.
  std::vector<int> mismatches(4, 0);
  auto wipe_worker = [&](int which, bool backwards) {
    FxHandle h = Orv_NewFx();
    HostBuffer my_a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH), my_b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
    for (int n = 0; n < kFrames; ++n) {
      const int i = backwards ? kFrames - 1 - n : n;
      if (RenderFrame(h, wipe, my_a, my_b, i) != wipe_alone[i]) ++mismatches[which];
    }
    Orv_FreeFx(h);
  };
  auto switching_worker = [&] {
    FxHandle h = Orv_NewFx();
    HostBuffer my_a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH), my_b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
    for (int i = 0; i < kFrames; ++i) {
      if (RenderFrame(h, colour, my_a, my_b, i) != colour_alone[i]) ++mismatches[2];
      if (RenderFrame(h, wipe, my_a, my_b, kFrames - 1 - i) != wipe_alone[kFrames - 1 - i]) ++mismatches[2];
    }
    Orv_FreeFx(h);
  };
  auto fade_worker = [&] {
    FxHandle h = Orv_NewFx();
    HostBuffer my_a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH), my_b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
    for (int i = 0; i < kFrames; ++i)
      if (RenderFrame(h, fade, my_a, my_b, i) != fade_alone[i]) ++mismatches[3];
    Orv_FreeFx(h);
  };
  std::thread forwards(wipe_worker, 0, false), backwards(wipe_worker, 1, true), switching(switching_worker),
      fading(fade_worker);
  forwards.join();
  backwards.join();
  switching.join();
  fading.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(OutputPictures, ConcurrentFrames, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param ? std::string("Alternating") : std::string("One");
                         });

// Frames large enough to be drawn in row bands (quad maps, conversions, fast passes), from
// several threads at once on eight band workers: each comes out as it does in one band.
TEST(ConcurrentBands, FramesMatchOneBand) {
  constexpr int kBigW = 400, kBigH = 300, kBigFrames = 6;
  const std::vector<std::uint8_t> records[] = {SampleRecord("zoom-rotate"), SampleRecord("wipe"),
                                               SampleRecord("cross-fade")};
  constexpr int kRecords = static_cast<int>(std::size(records));
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kBigW, kBigH), b = SampleInput(1, RENDER_FORMAT_BGRA, kBigW, kBigH);
  std::vector<std::uint8_t> alone[kRecords][kBigFrames];
  BandWorkersSet(1);
  FxHandle single = Orv_NewFx();
  for (int r = 0; r < kRecords; ++r)
    for (int i = 0; i < kBigFrames; ++i) {
      alone[r][i] = RenderFrame(single, records[r], a, b, i * (kFrames - 1) / (kBigFrames - 1));
      ASSERT_FALSE(alone[r][i].empty());
    }
  Orv_FreeFx(single);

  BandWorkersSet(8);
  std::vector<int> mismatches(kRecords, 0);
  std::vector<std::thread> threads;
  for (int r = 0; r < kRecords; ++r)
    threads.emplace_back([&, r] {
      FxHandle h = Orv_NewFx();
      HostBuffer my_a = SampleInput(0, RENDER_FORMAT_BGRA, kBigW, kBigH);
      HostBuffer my_b = SampleInput(1, RENDER_FORMAT_BGRA, kBigW, kBigH);
      for (int i = 0; i < kBigFrames; ++i)
        if (RenderFrame(h, records[r], my_a, my_b, i * (kFrames - 1) / (kBigFrames - 1)) != alone[r][i])
          ++mismatches[r];
      Orv_FreeFx(h);
    });
  for (std::thread& t : threads) t.join();
  BandWorkersSet(0);
  EXPECT_EQ(mismatches, std::vector<int>(kRecords, 0));
}

}  // namespace
