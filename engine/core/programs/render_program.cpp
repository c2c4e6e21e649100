/*
 * Records drawing steps as a byte string of ops and runs them against a small stack of Pictures.
 * Appending an op also registers its executor by id, which is how a run finds the code for the
 * bytes it reads. Executors pop and push Pictures, and the one on top when the ops end is the
 * result. The same bytes are the key into the render cache, so a run may answer from there or
 * store what it drew. Either way the result goes back through ProgramReleasePicture.
 */
#include "engine/core/programs/render_program.h"

#include <algorithm>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/programs/render_cache.h"

namespace {

constexpr std::uint32_t kFirstBuffer = 256;
// Room kept behind the ops: an op head and the end word always fit.
constexpr std::uint32_t kBufferSpare = 16;
constexpr std::uint32_t kGrowth = 256 + kBufferSpare;
constexpr std::uint32_t kOwnPuddle = 256;
constexpr std::uint32_t kCacheChildPuddle = 64;
constexpr std::uint32_t kEndWord = 4;

// Shared by all programs and filled as ops are appended; a step that meets a null entry fails.
RenderOpExecutor g_executors[RENDER_OP_LIMIT];

std::uint32_t LoadWord(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void StoreWord(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Ids index the table, so 0 and ids from RENDER_OP_LIMIT up are refused. The first executor for an
// id keeps it: the same pair may come again, a different one fails the append.
bool RegisterKind(const RenderOpKind& kind) {
  if (kind.id == 0 || kind.id >= RENDER_OP_LIMIT || !kind.execute) return false;
  RenderOpExecutor& slot = g_executors[kind.id];
  if (!slot) slot = kind.execute;
  return slot == kind.execute;
}

// Takes over own, which is deleted here when the record can't be had. The stack grows down from
// kProgramStackSlots, so top at that value means empty.
RenderProgram* NewRecord(Pool* pool, Pool* own, RenderCache* cache) {
  auto* program = static_cast<RenderProgram*>(PoolAlloc(pool, sizeof(RenderProgram), MEM_ZERO));
  if (!program) {
    PoolDelete(own);
    return nullptr;
  }
  program->pool = pool;
  program->own_pool = own;
  program->top = kProgramStackSlots;
  program->cache = cache;
  return program;
}

void ReleaseStack(RenderProgram* program) {
  while (program->top < kProgramStackSlots) ProgramReleasePicture(program, program->stack[program->top++]);
}

// Ties the Picture to the Pool it was made from and to the matching free function, so that it can
// be given back without the program. Null passes through, so callers hand in an allocation's
// result unchecked.
Picture* Adopt(RenderProgram* program, Picture* picture, PictureReleaseFn release) {
  if (!picture) return nullptr;
  picture->release = release;
  picture->owner = ProgramPicturePool(program);
  picture->cache_node = nullptr;
  return picture;
}

constexpr RenderOpKind kNewPicture{RENDER_OP_NEW_PICTURE, NewPictureExecute};
constexpr RenderOpKind kNewGreyPicture{RENDER_OP_NEW_GREY_PICTURE, NewGreyPictureExecute};
constexpr RenderOpKind kSubProgram{RENDER_OP_SUB_PROGRAM, SubProgramExecute};

}  // namespace

// Without a pool the program gets one of its own, a child of the cache's Pool if there is a cache,
// and ProgramFree deletes it. In a caller's pool the record lives as long as that pool.
RenderProgram* ProgramCreate(Pool* pool, RenderCache* cache) {
  Pool* own = nullptr;
  if (!pool) {
    own = cache ? PoolCreate(cache->pool, kCacheChildPuddle, 0) : PoolCreate(nullptr, kOwnPuddle, 0);
    if (!own) return nullptr;
    pool = own;
  }
  return NewRecord(pool, own, cache);
}

// Without a pool the new program shares the one of like; where that is like's own Pool, freeing
// like ends both.
RenderProgram* ProgramCreateLike(RenderProgram* like, Pool* pool) {
  if (!like) return nullptr;
  return ProgramCreate(pool ? pool : like->pool, like->cache);
}

// The cache only lends its Pool: the program itself gets no cache, so its runs neither look up nor
// store.
RenderProgram* ProgramCreateUncached(Pool* pool, RenderCache* cache) {
  Pool* own = nullptr;
  if (!pool && cache) pool = cache->pool;
  if (!pool) {
    own = PoolCreate(nullptr, kOwnPuddle, 0);
    if (!own) return nullptr;
    pool = own;
  }
  return NewRecord(pool, own, nullptr);
}

void ProgramFree(RenderProgram* program) {
  if (program && program->own_pool) PoolDelete(program->own_pool);
}

// The buffer is kept for the next ops; only its first word is set to the end mark.
void ProgramClear(RenderProgram* program) {
  program->length = 0;
  program->pc = program->begin;
  if (program->begin) StoreWord(program->begin, 0);
}

// Pictures made afterwards come from the new cache's Pool; earlier ones carry their owner and
// still go back to it.
RenderCache* ProgramSetCache(RenderProgram* program, RenderCache* cache) {
  RenderCache* previous = program->cache;
  program->cache = cache;
  return previous;
}

// The stored length counts the op head too, and the 0 word behind the op is overwritten by the
// next append. The pointer returned leads to the arguments and holds only until a later append
// moves the buffer. With null args the caller fills those bytes itself.
std::uint8_t* ProgramAppendOp(RenderProgram* program, const RenderOpKind& kind, const void* args,
                              std::uint32_t length) {
  if (!program || !RegisterKind(kind)) return nullptr;
  // Op lengths are 32-bit words; the whole buffer stays well inside them.
  if (length > 0x7FFF0000u - program->length) return nullptr;
  if (!program->begin) {
    const std::uint32_t size = std::max(length, kFirstBuffer) + kBufferSpare;
    auto* buffer = static_cast<std::uint8_t*>(PoolAlloc(program->pool, size, 0));
    if (!buffer) return nullptr;
    program->begin = program->pc = buffer;
    program->length = 0;
    program->capacity = size;
  }
  // With 240 bytes of ops and 40 of arguments, 296 is more than a first buffer of 272, so the ops
  // move to one of 552 bytes and pc goes back to its start.
  if (std::uint64_t(program->length) + length + kBufferSpare > program->capacity) {
    const std::uint32_t size = program->length + length + kGrowth;
    auto* buffer = static_cast<std::uint8_t*>(PoolAlloc(program->pool, size, 0));
    if (!buffer) return nullptr;
    std::memcpy(buffer, program->begin, program->length);
    PoolFree(program->pool, program->begin, program->capacity);
    program->begin = program->pc = buffer;
    program->capacity = size;
  }
  std::uint8_t* op = program->begin + program->length;
  StoreWord(op, length + kOpHead);
  StoreWord(op + 4, kind.id);
  if (args && length) std::memcpy(op + kOpHead, args, length);
  program->length += length + kOpHead;
  StoreWord(program->begin + program->length, 0);
  return op + kOpHead;
}

// Answers 1 after an op, 0 at the end of the ops, and -1 for a malformed op, an unknown id or a
// failing executor.
int ProgramStep(RenderProgram* program, std::uint32_t argument) {
  if (!program->pc) return 0;
  const std::uint64_t offset = static_cast<std::uint64_t>(program->pc - program->begin);
  if (offset >= program->length) return 0;
  const std::uint32_t length = LoadWord(program->pc);
  if (length == 0) return 0;
  // The sum is 64-bit, so a huge length word can't wrap past the test. The lower bound keeps the
  // id word inside the op and length - kOpHead from wrapping.
  if (length < kOpHead || offset + length > program->length) return -1;
  const std::uint32_t id = LoadWord(program->pc + 4);
  const RenderOpExecutor execute = id < RENDER_OP_LIMIT ? g_executors[id] : nullptr;
  std::uint8_t* args = program->pc + kOpHead;
  program->pc += length;
  if (!execute) return -1;
  OpContext ctx{program, argument, length - kOpHead};
  return execute(&ctx, args) >= 0 ? 1 : -1;
}

// The key is the op bytes alone; the argument is not in it, so a hit gives the same Picture
// whatever the argument. Null means no ops, a failed step or an empty stack at the end.
Picture* ProgramRun(RenderProgram* program, std::uint32_t flags, std::uint32_t argument) {
  if (!program || program->length == 0) return nullptr;
  RenderCache* cache = program->cache;
  if (cache && (flags & PROGRAM_LOOKUP))
    if (Picture* hit = cache->lookup(cache, program->begin, program->length)) return hit;
  program->pc = program->begin;
  int step;
  do step = ProgramStep(program, argument);
  while (step > 0);
  // Earlier ops may have left Pictures behind when a later one fails; they are released here, as
  // the next run starts on the same stack.
  if (step < 0) {
    ReleaseStack(program);
    return nullptr;
  }
  Picture* result = nullptr;
  if (program->top < kProgramStackSlots) result = program->stack[program->top++];
  // Ops that leave more than their result behind must not hand it to the next run.
  ReleaseStack(program);
  // Once stored, the caller's hold is a user count on the node; if the cache keeps nothing, the
  // Picture stays the caller's own. One release ends either.
  if (result && cache && (flags & PROGRAM_STORE)) cache->store(cache, result, program->begin, program->length);
  return result;
}

Picture* ProgramRunCached(RenderProgram* program, std::uint32_t argument) {
  return ProgramRun(program, PROGRAM_LOOKUP | PROGRAM_STORE, argument);
}

Picture* ProgramRunUncached(RenderProgram* program, std::uint32_t argument) { return ProgramRun(program, 0, argument); }

Picture* ProgramRunMaybeCached(RenderProgram* program, int cached, std::uint32_t argument) {
  return ProgramRun(program, cached ? PROGRAM_LOOKUP | PROGRAM_STORE : 0, argument);
}

// 0 means the stack is full and the Picture still belongs to the caller.
int ProgramPushPicture(OpContext* ctx, Picture* picture) {
  RenderProgram* program = ctx->program;
  if (program->top <= 0) return 0;
  program->stack[--program->top] = picture;
  return 1;
}

// The Picture now belongs to the op, which has to release it or push it again.
Picture* ProgramPopPicture(OpContext* ctx) {
  RenderProgram* program = ctx->program;
  if (program->top >= kProgramStackSlots) return nullptr;
  return program->stack[program->top++];
}

std::int32_t ProgramPushOrRelease(OpContext* ctx, Picture* picture) {
  if (ProgramPushPicture(ctx, picture)) return 1;
  PictureRelease(ctx, picture);
  return -1;
}

// Goes to the cache that holds the node, not to the program's, because a sub-program's result may
// sit in another cache.
void ProgramReleasePicture(RenderProgram*, Picture* picture) {
  if (!picture) return;
  if (RenderCacheNode* node = picture->cache_node) {
    node->cache->release(node->cache, picture);
    return;
  }
  if (picture->release) picture->release(picture);
}

void PictureRelease(OpContext* ctx, Picture* picture) { ProgramReleasePicture(ctx->program, picture); }

// With a cache, Pictures come from the cache's Pool, so that a stored one can outlive the program
// that drew it.
Pool* ProgramPicturePool(RenderProgram* program) { return program->cache ? program->cache->pool : program->pool; }

void ProgramPictureFree(Picture* picture) { PictureFree(picture->owner, picture); }

void ProgramGreyPictureFree(Picture* picture) { PictureFreeGrey(picture->owner, picture); }

// Of flags, only the two plane-clearing bits pass straight into the mask; PROGRAM_NEW_CLEAR is
// translated to PLANES_CLEAR.
Picture* ProgramNewPicture(RenderProgram* program, std::int32_t width, std::int32_t height, PlaneMask planes,
                           std::uint32_t flags) {
  PlaneMask mask = planes | (flags & (PLANES_CLEAR | PLANES_CLEAR_ALPHA));
  if (flags & PROGRAM_NEW_CLEAR) mask |= PLANES_CLEAR;
  return Adopt(program, PictureNew(ProgramPicturePool(program), width, height, mask), ProgramPictureFree);
}

Picture* ProgramNewColourPicture(RenderProgram* program, std::int32_t width, std::int32_t height,
                                 std::uint32_t flags) {
  return ProgramNewPicture(program, width, height, PLANES_COLOUR, flags);
}

Picture* ProgramNewColourAlphaPicture(RenderProgram* program, std::int32_t width, std::int32_t height,
                                      std::uint32_t flags) {
  return ProgramNewPicture(program, width, height, PLANES_ALL, flags);
}

Picture* ProgramNewPictureLike(RenderProgram* program, const Picture* like, std::int32_t width,
                               std::int32_t height, std::uint32_t flags) {
  // A cleared Picture gets an alpha plane even if like has none. Plane i sets bit i, so red, green
  // and blue at 1 to 3 give 14.
  PlaneMask planes = (flags & PROGRAM_NEW_CLEAR) ? PLANE_ALPHA : 0;
  for (int i = 0; i < 4; ++i)
    if (like->planes[i]) planes |= 1u << i;
  return ProgramNewPicture(program, width, height, planes, flags);
}

Picture* ProgramNewGreyPicture(RenderProgram* program, std::int32_t width, std::int32_t height) {
  return Adopt(program, PictureNewGrey(ProgramPicturePool(program), width, height), ProgramGreyPictureFree);
}

int ProgramSetPlanes(RenderProgram* program, Picture* picture, PlaneMask change, PlaneMask wanted) {
  // New planes must come from the Pool the release function gives them back to.
  Pool* pool = picture->owner ? picture->owner : ProgramPicturePool(program);
  return PictureSetPlanes(pool, picture, change, wanted);
}

int NewPictureEmit(RenderProgram* program, std::uint32_t width, std::uint32_t height, std::uint32_t flags) {
  return NewPictureEmitMask(program, width, height, PLANES_COLOUR, flags);
}

int NewPictureEmitAlpha(RenderProgram* program, std::uint32_t width, std::uint32_t height, std::uint32_t flags) {
  return NewPictureEmitMask(program, width, height, PLANES_ALL, flags);
}

int NewPictureEmitMask(RenderProgram* program, std::uint32_t width, std::uint32_t height, PlaneMask planes,
                       std::uint32_t flags) {
  // These bytes become part of the cache key, so op starts from zero and no field is left
  // undefined.
  NewPictureOp op{};
  op.width = width;
  op.height = height;
  op.planes = planes;
  op.flags = flags;
  return ProgramEmit(program, kNewPicture, op);
}

std::int32_t NewPictureExecute(OpContext* ctx, const std::uint8_t* args) {
  NewPictureOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  Picture* picture = ProgramNewPicture(ctx->program, static_cast<std::int32_t>(op.width),
                                       static_cast<std::int32_t>(op.height), op.planes, op.flags);
  if (!picture) return -1;
  return ProgramPushOrRelease(ctx, picture);
}

int NewGreyPictureEmit(RenderProgram* program, std::uint32_t width, std::uint32_t height, std::uint32_t word) {
  NewGreyPictureOp op{};
  op.width = width;
  op.height = height;
  op.word = word;
  return ProgramEmit(program, kNewGreyPicture, op);
}

std::int32_t NewGreyPictureExecute(OpContext* ctx, const std::uint8_t* args) {
  NewGreyPictureOp op;
  if (!ReadOpArgs(ctx, args, &op)) return -1;
  Picture* picture = ProgramNewGreyPicture(ctx->program, static_cast<std::int32_t>(op.width),
                                           static_cast<std::int32_t>(op.height));
  if (!picture) return -1;
  return ProgramPushOrRelease(ctx, picture);
}

// The arguments are the source's cache id, a copy of its ops and an end word: 40 bytes of ops make
// 48. Being a copy, they don't follow later changes to the source. A source without a cache writes
// 0.
int SubProgramEmit(RenderProgram* program, const RenderProgram* source) {
  const std::uint32_t ops = source->length;
  if (ops > 0x7FFF0000u) return 0;
  std::uint8_t* args = ProgramAppendOp(program, kSubProgram, nullptr, ops + kEndWord + 4);
  if (!args) return 0;
  StoreWord(args, source->cache ? source->cache->id : 0);
  if (ops) std::memcpy(args + 4, source->begin, ops);
  StoreWord(args + 4 + ops, 0);
  return 1;
}

std::int32_t SubProgramExecute(OpContext* ctx, const std::uint8_t* args) {
  if (ctx->argument_bytes < 4 + kEndWord) return -1;
  const std::uint32_t available = ctx->argument_bytes - 4;
  const std::uint8_t* ops = args + 4;
  // The embedded ops end at their end word, which must lie inside this op's arguments.
  std::uint32_t length = 0;
  // length stays at or below available - kEndWord, so each word read lies inside the arguments and
  // the subtraction in the size test can't wrap. With 48 argument bytes, available is 44 and the
  // end word may start at 40 at the latest.
  for (;;) {
    if (length > available - kEndWord) return -1;
    const std::uint32_t op = LoadWord(ops + length);
    if (op == 0) break;
    if (op < kOpHead || op > available - kEndWord - length) return -1;
    length += op;
  }
  // A temporary record whose ops stay in the outer program's buffer, so nothing may be appended to
  // it. An id of 0 or of a freed cache gives no cache: the ops then run uncached, with Pictures
  // from the outer program's Pool.
  RenderProgram sub{};
  sub.pool = ctx->program->pool;
  sub.top = kProgramStackSlots;
  sub.cache = RenderCacheFromId(LoadWord(args));
  sub.begin = sub.pc = const_cast<std::uint8_t*>(ops);
  sub.length = length;
  // Empty embedded ops give no Picture and so fail the op. A result held in the cache keeps its
  // user while it lies on the outer stack.
  Picture* result = ProgramRunCached(&sub, ctx->argument);
  if (!result) return -1;
  return ProgramPushOrRelease(ctx, result);
}
