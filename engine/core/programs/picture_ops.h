// The picture ops of render programs with which a layer's picture is built and prepared for
// placing: fill, luminance, edge fix-up, invert, tiles and flip, and scale. Each emitter
// appends its argument record (zero-filled, every byte written, since the bytes are cache
// keys) and answers 1, or 0 when memory ran out; each executor answers 1 or -1.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/programs/render_program.h"

struct FillOp {
  std::uint32_t colour;  // byte i is the value of plane i
  std::uint32_t planes;
};
static_assert(sizeof(FillOp) == 8);

struct LuminanceOp {
  std::uint32_t zero;
};
static_assert(sizeof(LuminanceOp) == 4);

struct EdgeFixOp {
  std::uint32_t word;  // carried along for the caller; not read
  std::int32_t left, top, right, bottom;
  std::uint32_t off;
  std::uint32_t planes;
};
static_assert(sizeof(EdgeFixOp) == 28);

struct InvertOp {
  std::uint32_t planes;
  std::uint32_t copy;
};
static_assert(sizeof(InvertOp) == 8);

constexpr std::uint32_t TILES_MARGINS_FRACTIONS = 2;  // margins are 16.16 fractions of the size
constexpr std::uint32_t TILES_EMIT_FLAGS = 3;

struct TilesOp {
  std::int32_t left, top, right, bottom;
  std::uint32_t planes;
  std::uint32_t flags;
  std::uint16_t across;
  std::uint16_t down;
  std::uint8_t flip;
  std::uint8_t column_toggle;
  std::uint8_t row_toggle;
  std::uint8_t zero;
};
static_assert(sizeof(TilesOp) == 32);

// Scale kernel pairs, by the word the op stores.
constexpr std::uint32_t SCALE_KERNEL_FULL = 1;
constexpr std::uint32_t SCALE_KERNEL_DRAFT = 2;

constexpr std::uint32_t SCALE_SOURCE_RECT = 1;
constexpr std::uint32_t SCALE_DEST_RECT = 2;
constexpr std::uint32_t SCALE_MAKES_DEST = 4;
constexpr std::uint32_t SCALE_CLIP_SHORT = 8;
constexpr std::uint32_t SCALE_SWITCH = 16;

struct ScaleOp {
  std::uint32_t kernel;
  std::uint32_t flags;
  std::int32_t src_x0, src_y0, src_x1, src_y1;
  std::int32_t dst_x0, dst_y0, dst_x1, dst_y1;
};
static_assert(sizeof(ScaleOp) == 40);

int FillEmit(RenderProgram* program, const std::uint32_t* colour, PlaneMask planes);
std::int32_t FillExecute(OpContext* ctx, const std::uint8_t* args);

int LuminanceEmit(RenderProgram* program);
std::int32_t LuminanceExecute(OpContext* ctx, const std::uint8_t* args);

// margins: left, top, right, bottom, or null for none.
int EdgeFixEmit(RenderProgram* program, const std::uint32_t* word, PlaneMask planes, std::uint32_t off,
                const std::int32_t* margins);
std::int32_t EdgeFixExecute(OpContext* ctx, const std::uint8_t* args);

int InvertEmit(RenderProgram* program, PlaneMask planes, std::uint32_t copy);
std::int32_t InvertExecute(OpContext* ctx, const std::uint8_t* args);

int TilesEmit(RenderProgram* program, PlaneMask planes, const std::int32_t* margins, std::uint32_t across,
              std::uint32_t down, std::uint32_t flip, std::uint32_t column_toggle, std::uint32_t row_toggle);
std::int32_t TilesExecute(OpContext* ctx, const std::uint8_t* args);

int ScaleEmit(RenderProgram* program, std::int32_t width, std::int32_t height, int switch_bit);
int ScaleEmitDraft(RenderProgram* program, std::int32_t width, std::int32_t height);
int ScaleIntoEmit(RenderProgram* program);
int ScaleIntoEmitDraft(RenderProgram* program);
std::int32_t ScaleExecute(OpContext* ctx, const std::uint8_t* args);
