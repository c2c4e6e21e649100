// Ops and release hooks for the render program tests: pictures whose releases are counted,
// and ops that push such pictures, fail, or record that they ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/programs/render_cache.h"
#include "engine/core/programs/render_program.h"

namespace render_test {

inline int g_released = 0;
inline int g_executed = 0;

inline void CountedFree(Picture* picture) {
  ++g_released;
  ProgramPictureFree(picture);
}

// A picture of the program's picture Pool whose release is counted.
inline Picture* CountedPicture(RenderProgram* program, std::int32_t w, std::int32_t h, PlaneMask planes) {
  Picture* p = ProgramNewPicture(program, w, h, planes, PROGRAM_NEW_CLEAR);
  if (p) p->release = CountedFree;
  return p;
}

// Pushes a counted colour picture of the size in its arguments (u32 width, u32 height).
inline std::int32_t PushExecute(OpContext* ctx, const std::uint8_t* args) {
  ++g_executed;
  std::uint32_t size[2];
  std::memcpy(size, args, sizeof size);
  Picture* p = CountedPicture(ctx->program, std::int32_t(size[0]), std::int32_t(size[1]), PLANES_COLOUR);
  if (!p) return -1;
  return ProgramPushOrRelease(ctx, p);
}

inline std::int32_t FailExecute(OpContext*, const std::uint8_t*) {
  ++g_executed;
  return -1;
}

// Pops nothing, pushes nothing.
inline std::int32_t NothingExecute(OpContext*, const std::uint8_t*) {
  ++g_executed;
  return 1;
}

// Pictures the supply op pushes, first to last.
inline std::vector<Picture*> g_supply;

inline std::int32_t SupplyExecute(OpContext* ctx, const std::uint8_t*) {
  if (g_supply.empty()) return -1;
  Picture* p = g_supply.front();
  g_supply.erase(g_supply.begin());
  return ProgramPushOrRelease(ctx, p);
}

constexpr RenderOpKind kPush{RENDER_OP_FIRST_EXTRA, PushExecute};
constexpr RenderOpKind kFail{RENDER_OP_FIRST_EXTRA + 1, FailExecute};
constexpr RenderOpKind kNothing{RENDER_OP_FIRST_EXTRA + 2, NothingExecute};
constexpr RenderOpKind kSupply{RENDER_OP_FIRST_EXTRA + 3, SupplyExecute};

// Queues a picture and appends the op that pushes it.
inline int EmitSupply(RenderProgram* program, Picture* picture) {
  g_supply.push_back(picture);
  return ProgramAppendOp(program, kSupply, nullptr, 0) ? 1 : 0;
}

inline int EmitPush(RenderProgram* program, std::uint32_t w, std::uint32_t h) {
  const std::uint32_t size[2] = {w, h};
  return ProgramAppendOp(program, kPush, size, sizeof size) ? 1 : 0;
}

// Resets the counters at the start of each test.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_released = 0;
    g_executed = 0;
    g_supply.clear();
  }
};

}  // namespace render_test
