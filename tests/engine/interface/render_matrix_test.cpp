// The sample effects rendered through the exports at four sizes, in every host pixel format,
// with and without fields and at the three quality levels; then malformed records and inputs
// that do not match the output.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/interface/fx_record.h"
#include "engine/interface/render_exports.h"
#include "engine_attach.h"
#include "interface_fixture.h"

namespace {

struct Setting {
  std::uint32_t fields;
  float quality;
};

// Full quality, draft, and draft without extra frames.
constexpr Setting kSettings[] = {
    {0, 1.0f},
    {0, 0.5f},
    {0, 0.3f},
    {RENDER_FLAG_FIELD, 1.0f},
    {RENDER_FLAG_FIELD, 0.5f},
    {RENDER_FLAG_FIELD, 0.3f},
    {RENDER_FLAG_FIELD_SECOND, 1.0f},
    {RENDER_FLAG_FIELD_SECOND, 0.5f},
    {RENDER_FLAG_FIELD_SECOND, 0.3f},
};

constexpr double kProgress = 0.45;

struct Inputs {
  const HostBuffer* a;
  const HostBuffer* b;
};

// One frame of a record into out: every call must answer 1.
void Render(const std::vector<std::uint8_t>& record, Inputs in, HostBuffer* out, Setting s,
            double progress = kProgress) {
  RenderRecord(record, in.a, in.b, out, {0, progress, s.quality, s.fields});
}

// The colour bytes of a row in a form all formats of one family share: B, G, R of the 32- and
// 24-bit formats; Y, U, Y, V of the 4:2:2 formats.
std::vector<std::uint8_t> Colours(const HostBuffer& f, int y) {
  std::vector<std::uint8_t> v;
  const std::uint8_t* row = f.row(y);
  switch (f.format()) {
    case RENDER_FORMAT_BGRA:
    case RENDER_FORMAT_BGRX:
      for (int x = 0; x < f.width(); ++x) v.insert(v.end(), row + 4 * x, row + 4 * x + 3);
      break;
    case RENDER_FORMAT_BGR24: v.assign(row, row + 3 * f.width()); break;
    case RENDER_FORMAT_YUY2: v.assign(row, row + 4 * (f.width() / 2)); break;
    default:
      for (int i = 0; i + 3 < 4 * (f.width() / 2); i += 4) v.insert(v.end(), {row[i + 1], row[i], row[i + 3], row[i + 2]});
      break;
  }
  return v;
}

bool Untouched(const HostBuffer& f, int y) {
  const std::vector<std::uint8_t> c = Colours(f, y);
  for (std::uint8_t v : c)
    if (v != 0x5A) return false;
  return true;
}

bool InField(int y, int height, std::uint32_t fields) {
  if (!fields) return true;
  const int first = fields & RENDER_FLAG_FIELD_SECOND ? 1 : 0;
  return y % 2 == first && y / 2 < height / 2;
}

// Renders the effect in the formats given, all with one setting, and checks that each format
// wrote exactly the rows it should and that the formats of one family agree.
void RenderFamily(const char* effect, int w, int h, Setting s, std::initializer_list<std::uint32_t> formats) {
  SCOPED_TRACE(::testing::Message() << effect << " " << w << "x" << h << " fields " << s.fields << " quality "
                                    << s.quality);
  std::vector<HostBuffer> outs;
  for (std::uint32_t format : formats) {
    SCOPED_TRACE(::testing::Message() << "format " << format);
    const HostBuffer a = SampleInput(0, format, w, h, 8), b = SampleInput(1, format, w, h);
    outs.emplace_back(format, w, h, 4);
    Render(SampleRecord(effect), {&a, &b}, &outs.back(), s);
    const HostBuffer& out = outs.back();
    // A YUV frame of width 1 holds no pixel pair.
    if (w > 1 || out.format() < RENDER_FORMAT_YUY2) {
      for (int y = 0; y < h; ++y) ASSERT_EQ(Untouched(out, y), !InField(y, h, s.fields)) << "row " << y;
    }
  }
  for (std::size_t i = 1; i < outs.size(); ++i) {
    const bool same_family = (outs[i].format() >= RENDER_FORMAT_YUY2) == (outs[0].format() >= RENDER_FORMAT_YUY2);
    if (!same_family) continue;
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(Colours(outs[i], y), Colours(outs[0], y)) << "formats " << outs[0].format() << " and "
                                                           << outs[i].format() << " row " << y;
  }
}

class SampleEffects : public ::testing::TestWithParam<int> {
 protected:
  const char* effect() const { return kSampleEffects[GetParam()].name; }
};

TEST_P(SampleEffects, SmallSizesInEveryFormatFieldAndQuality) {
  for (auto [w, h] : {std::pair{8, 8}, std::pair{190, 160}}) {
    for (const Setting& s : kSettings) {
      RenderFamily(effect(), w, h, s, {RENDER_FORMAT_BGRA, RENDER_FORMAT_BGRX, RENDER_FORMAT_BGR24});
      RenderFamily(effect(), w, h, s, {RENDER_FORMAT_YUY2, RENDER_FORMAT_UYVY});
    }
  }
}

TEST_P(SampleEffects, VideoSizes) {
  for (auto [w, h] : {std::pair{720, 576}, std::pair{1920, 1080}}) {
    RenderFamily(effect(), w, h, kSettings[0], {RENDER_FORMAT_BGRA, RENDER_FORMAT_BGRX, RENDER_FORMAT_BGR24});
    RenderFamily(effect(), w, h, kSettings[0], {RENDER_FORMAT_YUY2, RENDER_FORMAT_UYVY});
    RenderFamily(effect(), w, h, kSettings[7], {RENDER_FORMAT_BGRA, RENDER_FORMAT_BGR24});
    RenderFamily(effect(), w, h, kSettings[5], {RENDER_FORMAT_YUY2, RENDER_FORMAT_UYVY});
  }
}

INSTANTIATE_TEST_SUITE_P(All, SampleEffects, ::testing::Range(0, kSampleEffectCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = kSampleEffects[info.param].name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(RenderInputs, MismatchedAndMissingInputs) {
  constexpr int kW = 48, kH = 36;
  const HostBuffer large = SampleInput(0, RENDER_FORMAT_BGRA, kW + 30, kH + 20);
  const HostBuffer small = SampleInput(1, RENDER_FORMAT_BGR24, kW / 2, kH / 3);
  const HostBuffer yuv = SampleInput(1, RENDER_FORMAT_UYVY, kW - 1, kH);
  const HostBuffer same = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
  struct Case {
    const char* what;
    Inputs inputs;
  };
  const Case cases[] = {
      {"A larger than the output, B smaller", {&large, &small}},
      {"B smaller and of another format", {&same, &small}},
      {"B of odd width in 4:2:2", {&same, &yuv}},
      {"no input B", {&same, nullptr}},
      {"no input A", {nullptr, &same}},
      {"no inputs", {nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    for (int e = 0; e < kSampleEffectCount; ++e) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << kSampleEffects[e].name);
      HostBuffer out(RENDER_FORMAT_BGRA, kW, kH);
      Render(SampleRecord(kSampleEffects[e].name), c.inputs, &out, kSettings[0]);
    }
  }
}

TEST(RenderInputs, InputsWhoseRowsDoNotFitTheirPitch) {
  constexpr int kW = 40, kH = 30;
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH);
  HostBuffer out(RENDER_FORMAT_BGRA, kW, kH);
  FxHandle h = Orv_NewFx();
  const std::vector<std::uint8_t> record = SampleRecord("cross-fade");
  ASSERT_EQ(Orv_ObtainFx(h, record.data(), static_cast<std::uint32_t>(record.size())), 1);
  RenderFxInput in_a = a.Input(RENDER_INPUT_A), in_b = a.Input(RENDER_INPUT_B);
  in_b.pitch = 4 * kW - 1;
  const RenderFxOutput output = out.Output();
  const RenderFxInfo info{0, 0.5, 1.0f, 0};
  ASSERT_TRUE(Orv_BeginRenderFxDef(h) && Orv_SetRenderFxInput(h, &in_a) && Orv_SetRenderFxInput(h, &in_b) &&
              Orv_SetRenderFxOutput(h, &output) && Orv_SetRenderFxInfo(h, &info));
  EXPECT_EQ(Orv_RenderFx(h), 1);
  EXPECT_TRUE(Untouched(out, kH / 2)) << "the layer of B cannot be read, so no frame is drawn";
  Orv_FreeFx(h);
}

TEST(RenderRecords, MalformedRecordsRenderNothingOrTheirEffect) {
  constexpr int kW = 32, kH = 24;
  const HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH), b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
  std::vector<std::vector<std::uint8_t>> records;
  // Every prefix of a rich record, with its data length saying so.
  const std::vector<std::uint8_t> overlay = SampleRecord("overlay");
  for (std::size_t n = 0; n + 80 <= overlay.size(); n += 3) {
    std::vector<std::uint8_t> r(overlay.begin(), overlay.begin() + static_cast<std::ptrdiff_t>(76 + n));
    r.resize(n + 80, 0);
    const auto length = static_cast<std::uint32_t>(n);
    std::memcpy(r.data() + 72, &length, 4);
    records.push_back(r);
  }
  // Records with a changed byte, and random blobs behind a valid head.
  std::mt19937 random(20240617);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> r = overlay;
    r[76 + random() % (r.size() - 80)] ^= static_cast<std::uint8_t>(1 + random() % 255);
    records.push_back(r);
    std::vector<std::uint8_t> noise(80 + random() % 400);
    for (std::uint8_t& v : noise) v = static_cast<std::uint8_t>(random());
    const std::uint32_t head[2] = {1, static_cast<std::uint32_t>(i)};
    std::memcpy(noise.data(), head, sizeof head);
    const auto length = static_cast<std::uint32_t>(noise.size() - 80);
    std::memcpy(noise.data() + 72, &length, 4);
    records.push_back(noise);
  }
  // Heads that are not valid.
  for (std::uint32_t valid : {2u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> r = overlay;
    std::memcpy(r.data(), &valid, 4);
    records.push_back(r);
  }
  for (const std::vector<std::uint8_t>& r : records) {
    HostBuffer out(RENDER_FORMAT_BGR24, kW, kH);
    Render(r, {&a, &b}, &out, kSettings[0]);
  }
  for (std::uint32_t valid : {2u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> r = overlay;
    std::memcpy(r.data(), &valid, 4);
    HostBuffer out(RENDER_FORMAT_BGR24, kW, kH);
    Render(r, {&a, &b}, &out, kSettings[0]);
    EXPECT_TRUE(Untouched(out, kH / 2)) << "valid " << valid << " is no effect";
  }
}

// A cross-fade that fades over part of the effect only, with extra frames of the sources, so
// that the fast path's weight must follow the stages' own frame count.
void LateCrossFade(FxSettings* s, const SamplePictureFiles&) {
  FxSettingsDiffusor(s)->fade_time = {0x3000, 0xB000, 0};
  FxSettingsSources(s)->l0_moreframes = 40;
}

// The sample wipe with a slope of 1 (wide soft edges: many groups of four that mix), over part
// of the effect and with extra frames of the sources.
void LateSoftWipe(FxSettings* s, const SamplePictureFiles& pictures) {
  SampleEffectNamed("wipe")->build(s, pictures);
  FxMixer* m = FxSettingsMixer(s);
  m->level = 0;
  m->alpha_time = {0x3000, 0xB000, 0};
  FxSettingsSources(s)->l0_moreframes = 40;
}

// A wipe through input B's own luminance: the mask is a host input of the frame.
void WipeThroughB(FxSettings* s, const SamplePictureFiles& pictures) {
  SampleEffectNamed("wipe")->build(s, pictures);
  FxSettingsMixer(s)->alpha_msk.kind = LAYER_VIDEO_B;
  FxSettingsMixer(s)->alpha_msk.entry = 0;
}

// Renders the record with the fast paths on and off: the fused pass must give the bytes of
// the stage chain, whatever the size (groups of four pixels and their remainder, sizes with
// and without the layers' edge fix), pitch, input format and progress.
TEST(FastPaths, GiveTheStageChainsBytes) {
  std::vector<std::vector<std::uint8_t>> records = {SampleRecord("cross-fade"), SampleRecord("wipe")};
  for (const SampleEffect& variant : {SampleEffect{"late cross-fade", "", LateCrossFade},
                                      SampleEffect{"late soft wipe", "", LateSoftWipe},
                                      SampleEffect{"wipe through B", "", WipeThroughB}}) {
    records.emplace_back();
    ASSERT_TRUE(SampleEffectRecord(variant, SamplePictureFolder::Windows(), &records.back())) << variant.name;
  }
  struct Case {
    int width, height, extra_pitch;
    std::uint32_t input_format;
  };
  const Case cases[] = {{1, 1, 0, RENDER_FORMAT_BGRA},     {3, 2, 4, RENDER_FORMAT_BGRX},
                        {7, 130, 0, RENDER_FORMAT_BGRA},   {101, 101, 8, RENDER_FORMAT_BGRA},
                        {102, 100, 0, RENDER_FORMAT_BGRX}, {150, 103, 0, RENDER_FORMAT_BGRA},
                        {211, 113, 12, RENDER_FORMAT_BGRX}, {333, 190, 4, RENDER_FORMAT_BGRA}};
  const double steps[] = {0.0, 0.00005, 0.2, 0.5, 0.77, 0.99995, 1.0};
  for (std::size_t r = 0; r < records.size(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const std::vector<std::uint8_t>& record = records[r];
    for (const Case& c : cases) {
      const HostBuffer a = SampleInput(0, c.input_format, c.width, c.height, c.extra_pitch);
      const HostBuffer b = SampleInput(1, c.input_format, c.width, c.height, c.extra_pitch);
      for (double progress : steps) {
        HostBuffer fast(RENDER_FORMAT_BGRA, c.width, c.height, c.extra_pitch);
        HostBuffer chain(RENDER_FORMAT_BGRA, c.width, c.height, c.extra_pitch);
        RenderRecord(record, &a, &b, &fast, {0, progress, 1.0f, 0});
        RenderExportsSetFastPaths(0);
        RenderRecord(record, &a, &b, &chain, {0, progress, 1.0f, 0});
        RenderExportsSetFastPaths(1);
        for (int y = 0; y < c.height; ++y)
          ASSERT_EQ(std::memcmp(fast.row(y), chain.row(y), static_cast<std::size_t>(fast.row_bytes())), 0)
              << c.width << "x" << c.height << " progress " << progress << " row " << y;
      }
    }
  }
}

}  // namespace
