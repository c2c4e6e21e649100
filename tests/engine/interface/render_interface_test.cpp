// Inside the render interface: when the process-wide renderer is rebuilt, the records and
// flags of render handles, and the input callback's answers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/kernels/plane_fill.h"
#include "engine/interface/engine_library.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/render_exports.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/scratch_dir.h"
#include "engine_attach.h"
#include "interface_fixture.h"

namespace {

// Frames go through the exported calls by way of a small wrapper that keeps one handle, its two
// sample inputs and its output together, and results are judged by comparing whole pixel buffers
// and counting renderer builds. The renderer is shared by the process, so one handle's frame can
// replace what another handle's frame built. Tests therefore take the build count just before the
// step they examine and compare differences. The later groups skip that wrapper: they make the
// calls singly, test frame arithmetic, or fill in a handle's state by hand to question the input
// callback.
constexpr int kW = 96;
constexpr int kH = 72;

// A handle with an effect and a pair of inputs, rendering into an output of its own size.
class RenderHandle {
 public:
  // The output starts as 0x5A in every pixel byte, which lets a test recognise a frame that was
  // accepted but not drawn.
  explicit RenderHandle(int width = kW, int height = kH)
      : h_(Orv_NewFx()), a_(SampleInput(0, RENDER_FORMAT_BGRA, width, height)),
        b_(SampleInput(1, RENDER_FORMAT_BGRA, width, height)), out_(RENDER_FORMAT_BGRA, width, height) {}
  ~RenderHandle() { Orv_FreeFx(h_); }

  // The record stays with the handle, so one call can serve many frames. Obtaining again between
  // frames is how tests hand in the same or another record.
  bool Obtain(const std::vector<std::uint8_t>& record) {
    return Orv_ObtainFx(h_, record.data(), static_cast<std::uint32_t>(record.size())) == 1;
  }
  // The calls run in the order a frame needs and stop at the first that answers 0. True means that
  // every call was accepted, not that pixels were written: a record that does not decode also
  // gives true. The output is not cleared first, so an undrawn frame leaves the earlier contents
  // in place.
  bool Frame(double progress, float quality = 1.0f) {
    const RenderFxInput in_a = a_.Input(RENDER_INPUT_A), in_b = b_.Input(RENDER_INPUT_B);
    const RenderFxOutput output = out_.Output();
    const RenderFxInfo info{0, progress, quality, 0};
    return Orv_BeginRenderFxDef(h_) && Orv_SetRenderFxInput(h_, &in_a) && Orv_SetRenderFxInput(h_, &in_b) &&
           Orv_SetRenderFxOutput(h_, &output) && Orv_SetRenderFxInfo(h_, &info) && Orv_RenderFx(h_);
  }
  FxHandle handle() const { return h_; }
  const HostBuffer& out() const { return out_; }
  HostBuffer& out() { return out_; }

 private:
  FxHandle h_;
  HostBuffer a_;
  HostBuffer b_;
  HostBuffer out_;
};

// Copies the rows at full pitch without the guard bytes. Being a copy, the result keeps its frame
// when the handle draws again.
std::vector<std::uint8_t> Pixels(const HostBuffer& frame) {
  return std::vector<std::uint8_t>(frame.pixels(), frame.pixels() + static_cast<std::size_t>(frame.pitch()) *
                                                                         frame.height());
}

class RenderExports : public ::testing::Test {
 protected:
  // With no renderer left from an earlier test, the first frame drawn has to build one.
  void SetUp() override { RenderExportsFree(); }
  std::uint32_t Rebuilds() const { return RenderExportsRebuildCount(); }
};

TEST_F(RenderExports, RebuildsOnlyForANewRecordOrSize) {
  RenderHandle h;
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  ASSERT_TRUE(h.Obtain(wipe));
  const std::uint32_t start = Rebuilds();
  ASSERT_TRUE(h.Frame(0.4));
  ASSERT_TRUE(h.Frame(0.4));
  EXPECT_EQ(Rebuilds(), start + 1) << "two frames of one record and size build once";
  ASSERT_TRUE(h.Obtain(wipe));
  ASSERT_TRUE(h.Frame(0.6));
  EXPECT_EQ(Rebuilds(), start + 1) << "the same record handed in again changes nothing";

  // Encoding again gives a new stamp, while the vector used above kept its bytes. This separates
  // an equal effect from an equal record.
  ASSERT_TRUE(h.Obtain(SampleRecord("wipe")));
  ASSERT_TRUE(h.Frame(0.6));
  EXPECT_EQ(Rebuilds(), start + 2) << "the same effect encoded again has a new stamp";

  RenderHandle larger(kW + 2, kH);
  ASSERT_TRUE(larger.Obtain(wipe));
  ASSERT_TRUE(larger.Frame(0.6));
  EXPECT_EQ(Rebuilds(), start + 3) << "another output size";
}

TEST_F(RenderExports, ARecordWithAnotherEffectUnderTheSameStampIsRebuilt) {
  // Stamps start from the clock, so a record of an earlier run can meet the current stamp.
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  std::vector<std::uint8_t> colour = SampleRecord("mixer-colour");
  // Bytes 4 to 7 of a record hold its stamp. After this copy the two records agree there but
  // differ in their effect, so a check of stamps alone would go on drawing the wipe.
  std::memcpy(colour.data() + 4, wipe.data() + 4, 4);

  RenderHandle first, second, reference;
  ASSERT_TRUE(first.Obtain(wipe));
  ASSERT_TRUE(first.Frame(0.5));
  const std::uint32_t before = Rebuilds();
  ASSERT_TRUE(second.Obtain(colour));
  ASSERT_TRUE(second.Frame(0.5));
  EXPECT_EQ(Rebuilds(), before + 1);
  // The reference is drawn after the count has been checked, because its own stamp causes a
  // further build. Its pixels show what the colour effect should look like, and the last
  // comparison makes sure that the wipe looks different at this progress.
  ASSERT_TRUE(reference.Obtain(SampleRecord("mixer-colour")));
  ASSERT_TRUE(reference.Frame(0.5));
  EXPECT_EQ(Pixels(second.out()), Pixels(reference.out()));
  EXPECT_NE(Pixels(second.out()), Pixels(first.out()));
}

TEST_F(RenderExports, ARecordThatDoesNotDecodeLeavesTheBuiltRendererAlone) {
  RenderHandle good, bad;
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  ASSERT_TRUE(good.Obtain(wipe));
  ASSERT_TRUE(good.Frame(0.5));
  const std::vector<std::uint8_t> before = Pixels(good.out());

  // A valid head over a blob that ends inside its first word.
  std::vector<std::uint8_t> broken(wipe.begin(), wipe.begin() + 76 + 3);
  // The 76 bytes of head, 3 of blob and 4 zero bytes added here make 83. That is 80 plus the
  // length of 3 stored at offset 72, so the record's size and its length field agree and the fault
  // lies in the blob alone.
  broken.resize(broken.size() + 4);
  const std::uint32_t length = 3;
  std::memcpy(broken.data() + 72, &length, 4);
  // Taken before the bad record is tried, so a build caused by the failed attempt would be counted
  // as well as one caused by the good handle's next frame.
  const std::uint32_t rebuilds = Rebuilds();
  ASSERT_TRUE(bad.Obtain(broken));
  EXPECT_TRUE(bad.Frame(0.5)) << "the frame is not drawn, yet the call answers 1";
  EXPECT_EQ(Pixels(bad.out()), std::vector<std::uint8_t>(before.size(), 0x5A)) << "the output is not written";

  ASSERT_TRUE(good.Frame(0.5));
  EXPECT_EQ(Rebuilds(), rebuilds) << "the renderer built before still serves its record";
  EXPECT_EQ(Pixels(good.out()), before);
}

TEST_F(RenderExports, TheEmptyRecordRendersTheDefaultEffectOnce) {
  RenderHandle empty, fade;
  // Drawing the explicit cross-fade first gives the pixels to compare with. It also leaves a
  // renderer built for another record, so the first empty frame has to build its own.
  ASSERT_TRUE(fade.Obtain(SampleRecord("cross-fade")));
  ASSERT_TRUE(fade.Frame(0.3));
  ASSERT_EQ(Orv_ObtainFx(empty.handle(), nullptr, 0), 1);
  const std::uint32_t start = Rebuilds();
  for (int i = 0; i < 3; ++i) {
    // Obtaining the empty record before every frame is the point of the loop: if each obtain led
    // to a default with a new stamp, the count would rise by 3 instead of 1.
    ASSERT_EQ(Orv_ObtainFx(empty.handle(), nullptr, 0), 1);
    ASSERT_TRUE(empty.Frame(0.3));
  }
  EXPECT_EQ(Rebuilds(), start + 1) << "the default written in keeps its stamp";
  EXPECT_EQ(Pixels(empty.out()), Pixels(fade.out()));
}

// An empty record of any size the host may hand in, obtained once: the default effect written
// over it is drawn on every frame, built once.
TEST_F(RenderExports, AnEmptyRecordOfAnySizeIsDrawnOnEveryFrame) {
  RenderHandle fade;
  ASSERT_TRUE(fade.Obtain(SampleRecord("cross-fade")));
  ASSERT_TRUE(fade.Frame(0.3));
  const std::vector<std::uint8_t> drawn = Pixels(fade.out());
  for (const std::uint32_t size : {0u, 80u, 200u, 4096u}) {
    RenderHandle empty;
    const std::vector<std::uint8_t> record(size, 0);
    ASSERT_EQ(Orv_ObtainFx(empty.handle(), record.data(), size), 1) << size;
    const std::uint32_t start = Rebuilds();
    for (int frame = 0; frame < 3; ++frame) {
      // Wiping the picture back to 0x5A before each frame keeps a skipped frame from passing on
      // the pixels of the one before. Pitch times height stops short of the guard bytes.
      std::memset(empty.out().pixels(), 0x5A, static_cast<std::size_t>(empty.out().pitch()) * kH);
      ASSERT_TRUE(empty.Frame(0.3));
      EXPECT_EQ(Pixels(empty.out()), drawn) << "size " << size << ", frame " << frame;
    }
    EXPECT_EQ(Rebuilds(), start + 1) << "size " << size;
  }
}

// Each threshold at its boundary. Outputs of at most 189 x 159 render without the sources'
// extra frames and the diffusor's softness and borders: there the trail renders as a copy of
// it with those values 0 renders, and otherwise at 190 x 159 and 189 x 160. Qualities fall
// into three steps, rendering alike within a step and otherwise across: below 0.34 (drafts
// without those values), from 0.34 to below 0.66 (drafts), and from 0.66 on.
TEST_F(RenderExports, SmallOutputsAndLowQualitiesAtTheirBoundaries) {
  const std::vector<std::uint8_t> trail = SampleRecord("trail");
  FxSettings s;
  ASSERT_EQ(FxRecordDecode(trail.data(), static_cast<std::uint32_t>(trail.size()), &s), 1);
  FxDiffusor* d = FxSettingsDiffusor(&s);
  // If the trail lacked these values, clearing them would change nothing and the comparisons below
  // would prove nothing.
  ASSERT_TRUE(FxSettingsSources(&s)->l0_moreframes && d->soft && d->borleft) << "the trail has all of them";
  FxSettingsSources(&s)->l0_moreframes = 0;
  d->soft = d->borleft = d->borright = d->bortop = d->borbottom = 0;
  // The buffer has room for the largest record; the encoder returns the bytes it used, and the
  // vector is then cut to that size so that its size can be passed on as the record's.
  std::vector<std::uint8_t> reduced(kFxRecordMaxSize);
  const int size = FxRecordEncode(reduced.data(), kFxRecordMaxSize, &s);
  ASSERT_GT(size, 0);
  reduced.resize(static_cast<std::size_t>(size));

  // Each frame from a renderer built for it: the trail's shaking draws on, frame after frame.
  const auto frame = [](const std::vector<std::uint8_t>& record, int width, int height, float quality) {
    RenderExportsFree();
    RenderHandle h(width, height);
    // EXPECT is used because a failing ASSERT returns without a value, which a lambda that returns
    // pixels cannot do.
    EXPECT_TRUE(h.Obtain(record));
    EXPECT_TRUE(h.Frame(0.5, quality));
    return Pixels(h.out());
  };
  struct Size {
    int width, height;
    bool left_out;
  };
  // The first size sits on both limits. The others pass one limit by a single pixel each, which
  // shows that exceeding either width or height is enough to bring the extras back.
  for (const Size& c : {Size{189, 159, true}, Size{190, 159, false}, Size{189, 160, false}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(frame(trail, c.width, c.height, 1.0f) == frame(reduced, c.width, c.height, 1.0f), c.left_out);
  }

  struct Step {
    float quality;
    int step;
  };
  const Step steps[] = {{0.2f, 0}, {0.3399f, 0}, {0.34f, 1}, {0.5f, 1}, {0.659f, 1}, {0.66f, 2}, {1.0f, 2}};
  std::vector<std::vector<std::uint8_t>> frames;
  // At 190 x 160 both size limits are passed, so differences between these frames come from the
  // quality alone.
  for (const Step& q : steps) frames.push_back(frame(trail, 190, 160, q.quality));
  // Neighbours are compared: 0.3399 and 0.34 lie in steps 0 and 1 and must differ, while 0.34 and
  // 0.5 share step 1 and must match.
  for (std::size_t i = 0; i + 1 < std::size(steps); ++i) {
    SCOPED_TRACE(::testing::Message() << "qualities " << steps[i].quality << " and " << steps[i + 1].quality);
    EXPECT_EQ(frames[i] == frames[i + 1], steps[i].step == steps[i + 1].step);
  }
}

// The host's switches in the machine-wide key are read again whenever the renderer is
// rebuilt, and only then.
TEST_F(RenderExports, ARebuildReadsTheHostSwitchesAgain) {
  ScratchDir scratch;
  struct RegistryScope {
    // The variable is set for the life of this object. Declared after the scratch folder, it is
    // destroyed first, and that also happens when an ASSERT leaves the test early.
    explicit RegistryScope(const std::string& file) { setenv("ORV_REGISTRY", file.c_str(), 1); }
    ~RegistryScope() { unsetenv("ORV_REGISTRY"); }
  } registry(scratch.Fs("registry.reg"));
  // RegCreateKeyExA opens the key when it already exists, so repeated calls add to or replace
  // values in one key. The length passed for a REG_SZ value includes the terminating zero: 2 bytes
  // for "1".
  const auto set = [](const char* name, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kelvane\\Orvalis\\PlugIn\\1.0", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  set("Field", "1");
  set("fw-framefac", "0.5");
  RenderHandle h;
  ASSERT_TRUE(h.Obtain(SampleRecord("wipe")));
  ASSERT_TRUE(h.Frame(0.5));
  EXPECT_STREQ(EngineHostValues()->field, "1");
  EXPECT_STREQ(EngineHostValues()->fw_framefac, "0.5");

  set("Field", "2");
  const std::uint32_t rebuilds = Rebuilds();
  // A new progress with the same record and size gives no cause to rebuild, so the changed value
  // must stay unseen.
  ASSERT_TRUE(h.Frame(0.6));
  ASSERT_EQ(Rebuilds(), rebuilds);
  EXPECT_STREQ(EngineHostValues()->field, "1") << "no rebuild, no read";

  // A fresh encoding carries a new stamp, which forces the rebuild that picks up the value.
  ASSERT_TRUE(h.Obtain(SampleRecord("wipe")));
  ASSERT_TRUE(h.Frame(0.6));
  ASSERT_EQ(Rebuilds(), rebuilds + 1);
  EXPECT_STREQ(EngineHostValues()->field, "2");
}

TEST(RenderHandles, RefusalsAndTheRefusalFlag) {
  FxHandle h = Orv_NewFx();
  const RenderFxInput input{RENDER_INPUT_A, RENDER_FORMAT_BGRA, nullptr, 0, 0, 0};
  // The flag belongs to no handle and stays set until cleared, so it is cleared before each part
  // that expects a particular value.
  RenderRefusalClear();
  EXPECT_EQ(Orv_SetRenderFxInput(h, &input), 0);
  EXPECT_EQ(RenderRefusalFlag(), 1) << "a frame call before any obtain is a refusal";

  RenderRefusalClear();
  std::vector<std::uint8_t> big(kFxRecordMaxSize + 1, 0);
  // One byte over the limit is answered with 0, just like a refusal; the flag is what tells the
  // two cases apart.
  EXPECT_EQ(Orv_ObtainFx(h, big.data(), kFxRecordMaxSize + 1), 0);
  EXPECT_EQ(RenderRefusalFlag(), 0) << "a record too large is no refusal";

  RenderExclusiveSet(1);
  EXPECT_EQ(Orv_ObtainFx(h, nullptr, 0), 0);
  EXPECT_EQ(RenderRefusalFlag(), 1) << "an exclusive editor refuses at once";
  // The exclusive state is not tied to this handle, so leaving it on would make later obtains fail
  // too. The obtain that follows shows that the handle still works after being refused.
  RenderExclusiveSet(0);
  EXPECT_EQ(Orv_ObtainFx(h, nullptr, 0), 1);
  Orv_FreeFx(h);
}

TEST(RenderHandles, StoredRecordsAndTheChangeCounter) {
  FxHandle h = Orv_NewFx();
  const std::vector<std::uint8_t> wipe = SampleRecord("wipe");
  const auto size = static_cast<std::uint32_t>(wipe.size());
  ASSERT_EQ(Orv_ObtainFx(h, wipe.data(), size), 1);
  EXPECT_EQ(h->change_counter, 1u);
  EXPECT_EQ(std::memcmp(h->record, wipe.data(), size), 0);
  ASSERT_EQ(Orv_ObtainFx(h, wipe.data(), size), 1);
  EXPECT_EQ(h->change_counter, 1u) << "the same bytes again store nothing";
  // Set by hand so that the clearing by the next obtain can be seen.
  h->effect_path = "Group\\Effect";
  ASSERT_EQ(Orv_ObtainFx(h, nullptr, 0), 1);
  EXPECT_EQ(h->change_counter, 2u);
  EXPECT_EQ(h->stored_size, 0u);
  EXPECT_EQ(h->effect_path, "") << "a record replaces the effect chosen by path";
  // The whole buffer is compared, so no byte of the longer wipe record may remain behind the empty
  // one. It also shows that obtaining an empty record does not itself write the default effect in.
  EXPECT_EQ(std::vector<std::uint8_t>(h->record, h->record + kFxRecordMaxSize),
            std::vector<std::uint8_t>(kFxRecordMaxSize, 0));
  Orv_ReleaseFx(h);
  EXPECT_EQ(h->obtained, 0);
  Orv_FreeFx(h);
}

TEST(RenderFrames, IndexAndCount) {
  struct IndexCase {
    double progress;
    std::uint32_t index;
  };
  // Progress is scaled by 10000 and cut off, not rounded: 0.99995 gives 9999.5 and so index 9999.
  // Values outside 0 to 1, infinities included, are held to the ends, and NaN gives 0.
  const IndexCase indexes[] = {
      {0.0, 0},       {0.5, 5000},        {0.99995, 9999}, {1.0, 10000},
      {-0.5, 0},      {1.5, 10000},       {std::numeric_limits<double>::quiet_NaN(), 0},
      {-std::numeric_limits<double>::infinity(), 0},   {std::numeric_limits<double>::infinity(), 10000},
  };
  for (const IndexCase& c : indexes) EXPECT_EQ(RenderFrameIndex(c.progress), c.index) << c.progress;
  struct CountCase {
    std::uint16_t more;
    std::uint32_t count;
  };
  // The counts follow (200 - more) * 50: 8 gives 192 * 50 = 9600 and 199 gives 50. From 200 on the
  // result stays 0 instead of wrapping round to a huge unsigned number.
  const CountCase counts[] = {{0, 10000}, {8, 9600}, {199, 50}, {200, 0}, {201, 0}, {65535, 0}};
  for (const CountCase& c : counts) EXPECT_EQ(RenderFrameCount(c.more), c.count) << c.more;
}

TEST(RenderInputPull, SizesAndMissingInputs) {
  FxHandleState h{};
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGR24, 20, 10);
  // The output is 33 x 22 and the input 20 x 10, so a reported size shows which of them it came
  // from.
  h.output = {RENDER_FORMAT_BGRA, a.pixels(), 0, 33, 22};
  h.progress = 0.25;
  std::uint32_t count = 0;
  InputSize size{};
  // The last three members are where the answer goes: a frame count, a size or a picture. Each
  // query here sets one of them and leaves the others null.
  InputQuery q{&h, 0, INPUT_A, &count, nullptr, nullptr};
  EXPECT_EQ(RenderInputPull(&q), 1);
  EXPECT_EQ(count, 2500u) << "the frame count query hears the frame index";

  q = {&h, 0, INPUT_B, nullptr, &size, nullptr};
  EXPECT_EQ(RenderInputPull(&q), 1);
  EXPECT_EQ(size.width, 33u) << "without input A the output's size";
  h.input_a = {RENDER_FORMAT_BGR24, a.pixels(), a.pitch(), 20, 10};
  // The query still asks for input B, which is missing, and now gets the size of input A instead
  // of the output's.
  EXPECT_EQ(RenderInputPull(&q), 1);
  EXPECT_EQ(size.width, 20u);
  EXPECT_EQ(size.height, 10u);
  // A row of 20 BGR24 pixels needs 60 bytes, so a pitch of 20 is too short. The right pitch is put
  // back afterwards for the picture queries below.
  h.input_a.pitch = 20;
  EXPECT_EQ(RenderInputPull(&q), 0) << "an input A whose rows do not fit its pitch";
  h.input_a.pitch = a.pitch();

  Pool* pool = PoolCreate(nullptr, 1024, 0);
  Picture* from_b = PictureNew(pool, 20, 10, PLANES_COLOUR);
  Picture* from_a = PictureNew(pool, 20, 10, PLANES_COLOUR);
  // Filled with a known value so that a pull that answers 1 without writing anything would not
  // match the picture pulled from A.
  PictureFillPlanes(from_b, PLANES_COLOUR, 0x33);
  q = {&h, 0, INPUT_B, nullptr, nullptr, from_b};
  EXPECT_EQ(RenderInputPull(&q), 1);
  q = {&h, 0, INPUT_A, nullptr, nullptr, from_a};
  EXPECT_EQ(RenderInputPull(&q), 1);
  // The 200 bytes are the 20 x 10 samples of one plane.
  EXPECT_EQ(std::memcmp(from_a->planes[1], from_b->planes[1], 200), 0) << "input B falls back to input A";

  // A null pixel pointer makes input A count as missing even though its size and format remain.
  // The picture still holds A's pixels from the earlier pull, so zeros prove that it was
  // overwritten.
  h.input_a.pixels = nullptr;
  q = {&h, 0, INPUT_B, nullptr, nullptr, from_b};
  EXPECT_EQ(RenderInputPull(&q), 1);
  for (int p = PLANE_INDEX_RED; p <= PLANE_INDEX_BLUE; ++p)
    EXPECT_EQ(std::vector<std::uint8_t>(from_b->planes[p], from_b->planes[p] + 200), std::vector<std::uint8_t>(200, 0))
        << "without any input the picture is black, not what it held";

  // The pixels are valid again, so the answer 0 comes from the format and not from a missing
  // input, which would have given black and 1.
  h.input_a = {9, a.pixels(), a.pitch(), 20, 10};
  q = {&h, 0, INPUT_A, nullptr, nullptr, from_a};
  EXPECT_EQ(RenderInputPull(&q), 0) << "an unknown pixel format";
  PoolDelete(pool);
}

}  // namespace
