// Render programs: byte-coded lists of picture ops run over a stack of eight Pictures. The
// op bytes are also the key under which a bound RenderCache keeps the program's result, so
// an op holds no addresses: its head names the executor by a registered id, and a
// sub-program names its cache by the cache's id.
//
// Op layout: u32 length (8 + argument bytes), u32 executor id, the argument record. A u32
// zero (the end word) follows the last op.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/kernels/picture.h"

struct Pool;
struct RenderCache;
struct RenderProgram;

struct OpContext {
  RenderProgram* program;         // the running program
  std::uint32_t argument;         // the run's argument word, handed on to sub-programs
  std::uint32_t argument_bytes;   // length of the op's argument record
};

// 0 or more: success; negative: failure.
using RenderOpExecutor = std::int32_t (*)(OpContext* ctx, const std::uint8_t* args);

// Executor ids of the engine's ops. Ids below RENDER_OP_LIMIT are free for tools and tests
// from RENDER_OP_FIRST_EXTRA on.
enum RenderOpId : std::uint32_t {
  RENDER_OP_NEW_PICTURE = 1,
  RENDER_OP_NEW_GREY_PICTURE = 2,
  RENDER_OP_SUB_PROGRAM = 3,
  RENDER_OP_FILL = 4,
  RENDER_OP_LUMINANCE = 5,
  RENDER_OP_EDGE_FIX = 6,
  RENDER_OP_INVERT = 7,
  RENDER_OP_TILES = 8,
  RENDER_OP_SCALE = 9,
  RENDER_OP_QUAD_MAP = 10,
  RENDER_OP_PREVIEW_FRAME = 11,
  RENDER_OP_IMAGE_LOAD = 12,
  RENDER_OP_VIDEO_INPUT = 13,
  RENDER_OP_FIRST_EXTRA = 64,
  RENDER_OP_LIMIT = 256,
};

// A kind of op: its id and the function that carries it out. Appending an op registers the
// pair; one id stands for one executor for the life of the process.
struct RenderOpKind {
  std::uint32_t id;
  RenderOpExecutor execute;
};

constexpr int kProgramStackSlots = 8;
constexpr std::uint32_t kOpHead = 8;

struct RenderProgram {
  Pool* pool;       // holds the record and the op buffer
  Pool* own_pool;   // the Pool the program made for itself, or null (the caller owns pool)
  std::int32_t top; // index of the top slot; kProgramStackSlots when the stack is empty
  Picture* stack[kProgramStackSlots];
  std::uint8_t* pc;
  std::uint8_t* begin;
  std::uint32_t length;    // bytes of all ops, without the end word
  std::uint32_t capacity;  // bytes allocated; 0 for a buffer the program does not own
  RenderCache* cache;
};

// Program life.
RenderProgram* ProgramCreate(Pool* pool, RenderCache* cache);
RenderProgram* ProgramCreateLike(RenderProgram* like, Pool* pool);
RenderProgram* ProgramCreateUncached(Pool* pool, RenderCache* cache);
void ProgramFree(RenderProgram* program);
void ProgramClear(RenderProgram* program);
RenderCache* ProgramSetCache(RenderProgram* program, RenderCache* cache);
// Appends an op; the address of its argument bytes (args copied in when given), or null
// when memory runs out or the kind's id is invalid or taken by another executor.
std::uint8_t* ProgramAppendOp(RenderProgram* program, const RenderOpKind& kind, const void* args,
                              std::uint32_t length);
// 0 at the end word, 1 after an op that succeeded, -1 after one that failed.
int ProgramStep(RenderProgram* program, std::uint32_t argument);

constexpr std::uint32_t PROGRAM_LOOKUP = 1;
constexpr std::uint32_t PROGRAM_STORE = 2;
Picture* ProgramRun(RenderProgram* program, std::uint32_t flags, std::uint32_t argument);
Picture* ProgramRunCached(RenderProgram* program, std::uint32_t argument);
Picture* ProgramRunUncached(RenderProgram* program, std::uint32_t argument);
Picture* ProgramRunMaybeCached(RenderProgram* program, int cached, std::uint32_t argument);

// The picture stack. A push onto a full stack is refused (0).
int ProgramPushPicture(OpContext* ctx, Picture* picture);
Picture* ProgramPopPicture(OpContext* ctx);
// Pushes the Picture, or releases it when the stack is full: 1, or -1 for the executor.
std::int32_t ProgramPushOrRelease(OpContext* ctx, Picture* picture);

void ProgramReleasePicture(RenderProgram* program, Picture* picture);
void PictureRelease(OpContext* ctx, Picture* picture);
Pool* ProgramPicturePool(RenderProgram* program);
void ProgramPictureFree(Picture* picture);
void ProgramGreyPictureFree(Picture* picture);

// Allocation flags: bit 0 clears every new plane; bits 28 and 29 pass through as the
// PlaneMask clear flags.
constexpr std::uint32_t PROGRAM_NEW_CLEAR = 1;
Picture* ProgramNewPicture(RenderProgram* program, std::int32_t width, std::int32_t height, PlaneMask planes,
                           std::uint32_t flags);
Picture* ProgramNewColourPicture(RenderProgram* program, std::int32_t width, std::int32_t height,
                                 std::uint32_t flags);
Picture* ProgramNewColourAlphaPicture(RenderProgram* program, std::int32_t width, std::int32_t height,
                                      std::uint32_t flags);
// With the planes of like; flags bit 0 adds an alpha plane and clears every plane.
Picture* ProgramNewPictureLike(RenderProgram* program, const Picture* like, std::int32_t width,
                               std::int32_t height, std::uint32_t flags);
Picture* ProgramNewGreyPicture(RenderProgram* program, std::int32_t width, std::int32_t height);
// Adds or drops planes, in the Pool the Picture came from (the picture Pool when it has none).
int ProgramSetPlanes(RenderProgram* program, Picture* picture, PlaneMask change, PlaneMask wanted);

// The three basic ops.
int NewPictureEmit(RenderProgram* program, std::uint32_t width, std::uint32_t height, std::uint32_t flags);
int NewPictureEmitAlpha(RenderProgram* program, std::uint32_t width, std::uint32_t height, std::uint32_t flags);
int NewPictureEmitMask(RenderProgram* program, std::uint32_t width, std::uint32_t height, PlaneMask planes,
                       std::uint32_t flags);
std::int32_t NewPictureExecute(OpContext* ctx, const std::uint8_t* args);
int NewGreyPictureEmit(RenderProgram* program, std::uint32_t width, std::uint32_t height, std::uint32_t word);
std::int32_t NewGreyPictureExecute(OpContext* ctx, const std::uint8_t* args);
int SubProgramEmit(RenderProgram* program, const RenderProgram* source);
std::int32_t SubProgramExecute(OpContext* ctx, const std::uint8_t* args);

struct NewPictureOp {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t planes;
  std::uint32_t flags;
};
static_assert(sizeof(NewPictureOp) == 16);

struct NewGreyPictureOp {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t word;
};
static_assert(sizeof(NewGreyPictureOp) == 12);

// Copies an op's argument record out of the op bytes; false when the op is shorter.
template <class Record>
bool ReadOpArgs(const OpContext* ctx, const std::uint8_t* args, Record* out) {
  if (ctx->argument_bytes < sizeof(Record)) return false;
  std::memcpy(out, args, sizeof(Record));
  return true;
}

// Appends a whole argument record: 1, or 0 when memory ran out.
template <class Record>
int ProgramEmit(RenderProgram* program, const RenderOpKind& kind, const Record& record) {
  return ProgramAppendOp(program, kind, &record, sizeof(Record)) ? 1 : 0;
}
