// The engine library as a host sees it: loaded through the platform's module loader, its
// exports bound by their decorated names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/programs/engine_budget.h"
#include "engine/interface/fx_record.h"
#include "gui_binding.h"
#include "interface_fixture.h"
#include "tools/orv-render/engine_binding.h"

namespace {

// Runs the engine library mostly through its bound exports: the symbol list, loading and
// unloading, which records are accepted, the hold a frame takes against other threads, rendered
// pixels, and the editor handle's record and generation counter. The memory budget test is the
// exception and calls its function directly. The fixture binds the library once for the suite into
// one shared binding, so a test that unbinds it has to bind it again for those after it. A frame
// follows a fixed path: a record is obtained first, then begin, inputs, output, info and render.
// Tests of the hold make the competing call from a second thread, because the holding thread is
// let in again.
class EngineLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(EngineBind(ORV_ENGINE_LIBRARY, &e_, &error)) << error;
  }
  static void TearDownTestSuite() { EngineUnbind(&e_); }

  // One frame: inputs A and B, the output and the progress, then the render.
  static bool Frame(FxHandle h, HostBuffer& a, HostBuffer& b, HostBuffer& out, double progress) {
    const RenderFxInput in_a = a.Input(RENDER_INPUT_A), in_b = b.Input(RENDER_INPUT_B);
    const RenderFxOutput output = out.Output();
    const RenderFxInfo info{0, progress, 1.0f, 0};
    // The chain stops at the first call that answers 0, so a refused step keeps the later ones
    // from running and the caller sees false. The handle must already have obtained a record.
    return e_.begin_render(h) && e_.set_input(h, &in_a) && e_.set_input(h, &in_b) && e_.set_output(h, &output) &&
           e_.set_info(h, &info) && e_.render(h);
  }

  // Static, so the suite's setup can fill it before a test object exists and lambdas without a
  // capture can still reach it.
  static EngineBinding e_;
};

EngineBinding EngineLibrary::e_;

// Reads the symbol table by running nm; the quotes keep a path with spaces in one argument. If the
// command cannot be started the set is empty, which the comparison with the expected names then
// reports.
std::set<std::string> DefinedDynamicSymbols(const char* path) {
  std::set<std::string> names;
  const std::string command = std::string("nm -D --defined-only '") + path + "'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return names;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char address[64], type[8], name[400];
    // Takes only lines of three fields: address, type and name. Each width is one less than its
    // array, leaving room for the terminating zero.
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

TEST_F(EngineLibrary, ExportsExactlyTheTwentyNineFunctions) {
  std::set<std::string> expected;
  for (const char* name : kOrvExportNames) {
    const std::string decorated = name;
    // The symbol table holds the plain name while GetProcAddress is asked for the decorated one,
    // so "Orv_Version@0" is cut to "Orv_Version" for this comparison.
    expected.insert(decorated.substr(0, decorated.find('@')));
  }
  // Comparing whole sets catches both a missing export and an extra one.
  EXPECT_EQ(DefinedDynamicSymbols(ORV_ENGINE_LIBRARY), expected) << "nothing of the engine's inside is exported";
  for (const char* name : kOrvExportNames) EXPECT_NE(GetProcAddress(e_.module, name), nullptr) << name;
}

TEST_F(EngineLibrary, LoadsAndUnloadsAgainAnsweringVersionTwo) {
  EXPECT_EQ(e_.version(), 2);
  // Each round attaches a fresh library and detaches it again.
  EngineUnbind(&e_);
  // The suite's binding had to go first: its own reference would keep the library loaded, and no
  // FreeLibrary in the loop would be the last.
  for (int round = 0; round < 3; ++round) {
    HMODULE m = LoadLibraryA(ORV_ENGINE_LIBRARY);
    ASSERT_NE(m, nullptr);
    auto version = reinterpret_cast<OrvVersionFn>(GetProcAddress(m, "Orv_Version@0"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 2);
    EXPECT_TRUE(FreeLibrary(m));
  }
  std::string error;
  // Later tests of the suite use the shared binding, so it is restored here.
  ASSERT_TRUE(EngineBind(ORV_ENGINE_LIBRARY, &e_, &error)) << error;
}

TEST(MemoryBudget, FromInstalledMemory) {
  constexpr std::uint64_t kMb = 1048576;
  struct Case {
    std::uint64_t installed;
    std::uint32_t graphics;
    std::uint32_t preview;
  };
  // The rows agree with half of the memory above 128 MB for graphics and a third of it for the
  // preview, kept between 16 MB and 80 MB. With 256 MB installed, 128 MB is left over, giving
  // 67108864 and 44739242 (rounded down); 160 MB leaves 32 MB, whose half is just the lower limit.
  // The row of 0 guards the subtraction, and the last one a size cut to 32 bits, which would read
  // as 0.
  const Case cases[] = {
      {0, 16 * kMb, 16 * kMb},
      {128 * kMb, 16 * kMb, 16 * kMb},
      {160 * kMb, 16 * kMb, 16 * kMb},
      {256 * kMb, 67108864, 44739242},
      {512 * kMb, 83886080, 83886080},
      {2048 * kMb, 83886080, 83886080},
      {std::uint64_t(1) << 40, 83886080, 83886080},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryBudgetFor(MEMORY_BUDGET_GRAPHICS, c.installed), c.graphics) << c.installed;
    EXPECT_EQ(MemoryBudgetFor(MEMORY_BUDGET_PREVIEW, c.installed), c.preview) << c.installed;
    // Kind 1 is the preview's; every other kind is the graphics budget.
    for (const int other : {-1, 2, 7})
      EXPECT_EQ(MemoryBudgetFor(other, c.installed), c.graphics) << "kind " << other << ", " << c.installed;
  }
}

TEST_F(EngineLibrary, RecordsTheEngineTakesAndRefuses) {
  std::vector<std::uint8_t> record = SampleRecord("wipe");
  ASSERT_GE(record.size(), kFxRecordSizeExtra);
  // Builds a zeroed record with 1 in its first byte and the data length at offset 72. The one byte
  // beyond size lets the 8193 byte case pass a size that the buffer really has.
  const auto with_length = [&](std::uint32_t size, std::uint32_t data_length) {
    std::vector<std::uint8_t> r(size + 1, 0);
    r[0] = 1;
    std::memcpy(r.data() + 72, &data_length, 4);
    return r;
  };
  const std::vector<std::uint8_t> largest = with_length(kFxRecordMaxSize, kFxRecordMaxSize - 80);
  // The data starts at byte 80, so 80 + 21 = 101 overruns a record of 100 bytes, while 80 + 20
  // ends exactly on it.
  const std::vector<std::uint8_t> too_long = with_length(100, 21);
  const std::vector<std::uint8_t> fits = with_length(100, 20);
  struct Case {
    const char* what;
    const void* data;
    std::uint32_t size;
    int answer;
  };
  const Case cases[] = {
      {"an encoded effect", record.data(), static_cast<std::uint32_t>(record.size()), 1},
      {"the empty record", nullptr, 0, 1},
      {"8192 bytes", largest.data(), kFxRecordMaxSize, 1},
      {"8193 bytes", largest.data(), kFxRecordMaxSize + 1, 0},
      {"one byte", record.data(), 1, 0},
      {"79 bytes", record.data(), 79, 0},
      {"no data", nullptr, 100, 0},
      {"data beyond the size", too_long.data(), 100, 0},
      {"data to the size", fits.data(), 100, 1},
  };
  for (const Case& c : cases) {
    // A new handle for each case, so that nothing obtained earlier can make a refused record look
    // accepted.
    FxHandle h = e_.new_fx();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(e_.obtain_fx(h, c.data, c.size), c.answer) << c.what;
    EXPECT_EQ(e_.begin_render(h), c.answer) << c.what << ": only an obtained handle renders";
    EXPECT_EQ(e_.render(h), c.answer) << c.what;
    e_.free_fx(h);
  }
  const RenderFxInput input{};
  const RenderFxOutput output{};
  const RenderFxInfo info{};
  EXPECT_EQ(e_.obtain_fx(nullptr, record.data(), static_cast<std::uint32_t>(record.size())), 0);
  EXPECT_EQ(e_.begin_render(nullptr), 0);
  EXPECT_EQ(e_.set_input(nullptr, &input), 0);
  EXPECT_EQ(e_.set_output(nullptr, &output), 0);
  EXPECT_EQ(e_.set_info(nullptr, &info), 0);
  EXPECT_EQ(e_.render(nullptr), 0);
  EXPECT_EQ(e_.release_fx(nullptr), 0);
  EXPECT_EQ(e_.free_fx(nullptr), 0);
}

TEST_F(EngineLibrary, RenderHoldIsRecursiveAndAnObtainGivesUpAfterItsWait) {
  FxHandle mine = e_.new_fx(), theirs = e_.new_fx();
  ASSERT_EQ(e_.obtain_fx(mine, nullptr, 0), 1);
  ASSERT_EQ(e_.begin_render(mine), 1);
  EXPECT_EQ(e_.obtain_fx(mine, nullptr, 0), 1) << "the holder takes the lock again";
  EXPECT_EQ(e_.begin_render(mine), 1) << "a second begin keeps the one hold";

  // Starts at a value neither outcome gives. The join before each check makes the plain int safe
  // to read.
  int answer = -1;
  std::thread([&] { answer = e_.obtain_fx(theirs, nullptr, 0); }).join();
  EXPECT_EQ(answer, 0) << "another thread gives up while the frame is held";

  // One render is enough although begin ran twice: the other thread's obtain below succeeds, so
  // the second begin added no hold.
  EXPECT_EQ(e_.render(mine), 1) << "the frame ends, without an output to write";
  std::thread([&] { answer = e_.obtain_fx(theirs, nullptr, 0); }).join();
  EXPECT_EQ(answer, 1);
  e_.free_fx(mine);
  e_.free_fx(theirs);
}

TEST_F(EngineLibrary, EveryWayOutOfAFrameDropsTheRenderHold) {
  const RenderFxInput bad_index{2, RENDER_FORMAT_BGRA, nullptr, 0, 0, 0};
  struct Case {
    const char* how;
    // Takes a pointer to the handle so that the case which frees it can set it to null, and the
    // loop does not free it twice.
    std::function<void(FxHandle*)> end;
  };
  const Case cases[] = {
      {"render", [](FxHandle* h) { EXPECT_EQ(e_.render(*h), 1); }},
      {"release", [](FxHandle* h) { e_.release_fx(*h); }},
      {"an input of index 2", [&](FxHandle* h) { EXPECT_EQ(e_.set_input(*h, &bad_index), 0); }},
      {"free", [](FxHandle* h) {
         e_.free_fx(*h);
         *h = nullptr;
       }},
  };
  FxHandle theirs = e_.new_fx();
  for (const Case& c : cases) {
    FxHandle mine = e_.new_fx();
    ASSERT_EQ(e_.obtain_fx(mine, nullptr, 0), 1);
    ASSERT_EQ(e_.begin_render(mine), 1);
    c.end(&mine);
    int answer = -1;
    // Must run on another thread, since this one would get the lock even if the hold were still
    // there. A successful obtain does not itself keep the lock: the next round obtains its own
    // handle without a release here.
    std::thread([&] { answer = e_.obtain_fx(theirs, nullptr, 0); }).join();
    EXPECT_EQ(answer, 1) << c.how;
    if (mine) e_.free_fx(mine);
  }
  e_.free_fx(theirs);
}

TEST_F(EngineLibrary, CrossFadeRunsFromAToB) {
  constexpr int kW = 64, kH = 48;
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH);
  HostBuffer b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
  const std::vector<std::uint8_t> record = SampleRecord("cross-fade");
  FxHandle h = e_.new_fx();
  ASSERT_EQ(e_.obtain_fx(h, record.data(), static_cast<std::uint32_t>(record.size())), 1);
  // Ordered as the progress values: 0 is the start, 1 the middle and 2 the end.
  std::vector<HostBuffer> outs;
  for (double progress : {0.0, 0.5, 1.0}) {
    outs.emplace_back(RENDER_FORMAT_BGRA, kW, kH);
    ASSERT_TRUE(Frame(h, a, b, outs.back(), progress)) << progress;
    EXPECT_TRUE(outs.back().GuardsIntact());
  }
  e_.release_fx(h);
  e_.free_fx(h);
  // The outermost rows and columns repeat their neighbours; inside, the ends are the inputs
  // and the middle lies between them.
  for (int y = 2; y < kH - 2; ++y) {
    for (int x = 2; x < kW - 2; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Four bytes to a pixel, with c running over the three colour bytes: x = 2 and c = 1 give
        // byte 9 of the row.
        const int i = 4 * x + c;
        const int va = a.row(y)[i], vb = b.row(y)[i];
        ASSERT_EQ(outs[0].row(y)[i], va) << x << "," << y;
        ASSERT_EQ(outs[2].row(y)[i], vb) << x << "," << y;
        // The blends shift right, which rounds a falling difference down by up to 1.
        ASSERT_GE(outs[1].row(y)[i], std::min(va, vb) - 1) << x << "," << y;
        // No slack is needed on this side, because the shift rounds downwards.
        ASSERT_LE(outs[1].row(y)[i], std::max(va, vb)) << x << "," << y;
      }
      ASSERT_EQ(outs[1].row(y)[4 * x + 3], 255) << "the fourth byte of format 1 is opaque";
    }
  }
}

// The stamp is bytes 4 to 7 of the record, copied out so that alignment does not matter. The
// record must have at least 8 bytes.
std::uint32_t Stamp(const std::vector<std::uint8_t>& record) {
  std::uint32_t stamp;
  std::memcpy(&stamp, record.data() + 4, 4);
  return stamp;
}

// A record handed in comes back byte for byte, the host's stamp and reserved bytes included;
// the generation counter moves once for it and not at all for the same bytes again.
TEST_F(EngineLibrary, EditorHandleGivesBackTheRecordItWasGiven) {
  const GuiExports g(e_.module);
  std::vector<std::uint8_t> record = SampleRecord("wipe");
  // Fills the bytes between the stamp and the data length with a pattern that is never zero in
  // this range (8 gives 56, 37 gives 259 and so 3), so a handle that cleared or rebuilt them would
  // be noticed.
  for (int i = 8; i < 72; ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  const auto size = static_cast<std::uint32_t>(record.size());
  GuiHandle h = g.new_gui();
  ASSERT_NE(h, nullptr);
  // The 16 spare bytes hold a marker that shows a write past the record's end.
  std::vector<std::uint8_t> back(size + 16, 0xEE);
  EXPECT_EQ(g.get_fx(h, back.data(), size), 0) << "a new handle holds no record";
  EXPECT_EQ(g.generation(h), 0u);

  ASSERT_EQ(g.set_fx(h, record.data(), size), 1);
  EXPECT_EQ(g.generation(h), 1u);
  // A buffer too small answers -1, distinct from the 0 of a handle without a record.
  EXPECT_EQ(g.get_fx(h, back.data(), size - 1), -1) << "one byte short";
  ASSERT_EQ(g.get_fx(h, back.data(), size), static_cast<std::int32_t>(size));
  EXPECT_TRUE(std::equal(record.begin(), record.end(), back.begin()));
  EXPECT_EQ(back[size], 0xEE) << "nothing beyond the record";
  EXPECT_EQ(g.generation(h), 1u) << "reading the unedited effect back changes nothing";

  ASSERT_EQ(g.set_fx(h, record.data(), size), 1);
  EXPECT_EQ(g.generation(h), 1u) << "the same bytes again change nothing";
  const std::vector<std::uint8_t> again = SampleRecord("wipe");
  ASSERT_EQ(g.set_fx(h, again.data(), static_cast<std::uint32_t>(again.size())), 1);
  EXPECT_EQ(g.generation(h), 2u) << "the effect re-encoded carries a new stamp";

  // Both refusals below, one byte too many and one too few for the 80 byte head, must leave the
  // counter at 2.
  std::vector<std::uint8_t> large(kFxRecordMaxSize + 1, 0);
  EXPECT_EQ(g.set_fx(h, large.data(), kFxRecordMaxSize + 1), 0);
  EXPECT_EQ(g.set_fx(h, record.data(), 79), 0) << "a record shorter than its head";
  EXPECT_EQ(g.generation(h), 2u);
  EXPECT_EQ(g.free_gui(h), 1);
  EXPECT_EQ(g.free_gui(nullptr), 0);
}

// Touching makes the next read re-encode: the same data under a new stamp, and the counter
// moved by two in all.
TEST_F(EngineLibrary, TouchedEditorHandleReEncodesItsEffect) {
  const GuiExports g(e_.module);
  // A stamp this process's encodings do not give (their first is taken from the clock, as the
  // library's is).
  std::vector<std::uint8_t> record = SampleRecord("zoom-rotate");
  const std::uint32_t foreign_stamp = 7;
  std::memcpy(record.data() + 4, &foreign_stamp, 4);
  const auto size = static_cast<std::uint32_t>(record.size());
  GuiHandle h = g.new_gui();
  ASSERT_EQ(g.set_fx(h, record.data(), size), 1);
  const std::uint32_t before = g.generation(h);
  EXPECT_EQ(g.touch(h), h);
  std::vector<std::uint8_t> back(size);
  ASSERT_EQ(g.get_fx(h, back.data(), size), static_cast<std::int32_t>(size));
  EXPECT_EQ(g.generation(h), before + 2);
  EXPECT_NE(Stamp(back), Stamp(record));
  // Compared from offset 72 because the stamp before it has just changed.
  EXPECT_TRUE(std::equal(record.begin() + 72, record.end(), back.begin() + 72)) << "length and data";
  ASSERT_EQ(g.get_fx(h, back.data(), size), static_cast<std::int32_t>(size));
  EXPECT_EQ(g.generation(h), before + 2) << "a second read finds nothing new";

  // The empty record stands for the default effect, which a read encodes.
  ASSERT_EQ(g.set_fx(h, nullptr, 0), 1);
  // Given the largest record's room, as the length of the default effect is not known beforehand.
  std::vector<std::uint8_t> default_record(kFxRecordMaxSize);
  const std::int32_t n = g.get_fx(h, default_record.data(), kFxRecordMaxSize);
  ASSERT_GT(n, static_cast<std::int32_t>(kFxRecordSizeExtra));
  EXPECT_EQ(FxRecordReadHead(default_record.data()).valid, FX_RECORD_VALID);
  g.free_gui(h);
}

TEST_F(EngineLibrary, EditorHandleKeepsTheHostsValues) {
  const GuiExports g(e_.module);
  GuiHandle h = g.new_gui();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(g.set_user(h, 0xC0FFEEu), 0xC0FFEEu);
  EXPECT_EQ(g.get_user(h), 0xC0FFEEu);
  EXPECT_EQ(g.set_callback(h, [](GuiHandle, std::int32_t, void*) -> std::int32_t { return 1; }), 1);
  const GuiPreviewInfo preview{0, 2.0, 1.5, 1};
  EXPECT_EQ(g.set_preview(h, &preview), 1);
  EXPECT_EQ(g.set_preview(h, nullptr), 0);

  // Which 1 reports a refused render call.
  FxHandle fx = e_.new_fx();
  const RenderFxInput input{};
  EXPECT_EQ(e_.set_input(fx, &input), 0) << "nothing obtained";
  // The refusal happened on a render handle, yet the editor handle reports it: the flag belongs to
  // the library, which is why a null handle gets the same answer.
  EXPECT_EQ(g.bool_data(h, 1), 1);
  EXPECT_EQ(g.bool_data(nullptr, 1), 1) << "the handle is not used";
  EXPECT_EQ(g.bool_data(h, 2), 0);
  e_.free_fx(fx);
  g.free_gui(h);
}

}  // namespace
