/*
 * Checks, compares, copies and converts effect records between their flat byte form and
 * FxSettings. Host bytes pass a size test before their head is read, and decoding then hands the
 * blob behind the head to FxBlobDecode. Encoding runs the other way, through a temporary pool and
 * FxRecordWriteBlob, which alone sets the head's length, valid flag and stamp.
 */
#include "engine/interface/fx_record.h"

#include <bit>
#include <cstring>

#include "engine/core/foundation/pool.h"
#include "engine/interface/generation_stamp.h"

static_assert(std::endian::native == std::endian::little, "record heads are stored as in memory");

namespace {

// The interface's pools are made of 1024-byte puddles.
constexpr std::uint32_t kRecordPuddle = 1024;

const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }
std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }

void PutWord(void* record, std::size_t offset, std::uint32_t w) { std::memcpy(Bytes(record) + offset, &w, sizeof w); }

bool SizeInRange(std::uint32_t size) { return size >= kFxRecordSizeExtra && size <= kFxRecordMaxSize; }

}  // namespace

FxRecordHead FxRecordReadHead(const void* record) {
  FxRecordHead head;
  std::memcpy(&head, record, sizeof head);
  return head;
}

int FxRecordUsable(const void* record, std::uint32_t size) {
  if (!record || !SizeInRange(size)) return 0;
  // The range test before this keeps the subtraction from wrapping below zero. A size of 100
  // allows at most 20 blob bytes.
  return FxRecordReadHead(record).data_length <= size - kFxRecordSizeExtra ? 1 : 0;
}

int FxRecordAcceptable(const void* record, std::uint32_t size) {
  return size == 0 || FxRecordUsable(record, size) ? 1 : 0;
}

std::uint32_t FxRecordHeldSize(const void* record, std::uint32_t stored_size) {
  if (stored_size || !record) return stored_size;
  // Added in 64 bits, because a data_length near the 32-bit maximum would wrap to a small size and
  // pass the limit. A cleared head gives 0 + 80 = 80.
  const std::uint64_t size = std::uint64_t(FxRecordReadHead(record).data_length) + kFxRecordSizeExtra;
  return size <= kFxRecordMaxSize ? static_cast<std::uint32_t>(size) : 0;
}

int FxRecordDecode(const void* record, std::uint32_t size, FxSettings* settings) {
  if (!settings || !FxRecordUsable(record, size)) return 0;
  const FxRecordHead head = FxRecordReadHead(record);
  if (head.valid != FX_RECORD_VALID) return 0;
  // Settings stay untouched if a check above refuses the record; from here on they are reset even
  // when the blob then fails to decode.
  FxSettingsInit(settings);
  const FxBlobBuffer blob{nullptr, Bytes(record) + kFxRecordHeadSize, head.data_length};
  return FxBlobDecode(settings, &blob);
}

int FxRecordSame(const void* a, std::uint32_t size_a, const void* b, std::uint32_t size_b) {
  if (size_a != size_b) return 0;
  // Two empty records match whatever their pointers, null included.
  if (size_a == 0) return 1;
  if (!a || !b) return 0;
  return std::memcmp(a, b, size_a) == 0 ? 1 : 0;
}

int FxRecordHoldsBlob(const void* record, std::uint32_t size, const FxBlobBuffer* blob) {
  if (!record || !blob || size < kFxRecordHeadSize) return 0;
  const FxRecordHead head = FxRecordReadHead(record);
  if (head.valid != FX_RECORD_VALID || std::uint64_t(size) != std::uint64_t(blob->length) + kFxRecordSizeExtra ||
      head.data_length != blob->length)
    return 0;
  // An empty blob may have null data, so memcmp is skipped for it.
  return blob->length == 0 || std::memcmp(Bytes(record) + kFxRecordHeadSize, blob->data, blob->length) == 0 ? 1 : 0;
}

int FxRecordStore(void* buffer, std::uint32_t capacity, const void* record, std::uint32_t size) {
  if (!buffer || !FxRecordAcceptable(record, size) || size > capacity) return 0;
  // Clearing the full capacity leaves no bytes of an earlier record behind; memmove allows the
  // source to overlap the buffer.
  if (size == 0)
    std::memset(buffer, 0, capacity);
  else if (buffer != record)
    std::memmove(buffer, record, size);
  return 1;
}

int FxRecordWriteBlob(void* record, std::uint32_t capacity, const FxBlobBuffer* blob) {
  if (!record || !blob || (!blob->data && blob->length)) return -1;
  const std::uint64_t size = std::uint64_t(blob->length) + kFxRecordSizeExtra;
  // Tested before the first write, so a refusal changes nothing. A blob of 8112 bytes makes
  // exactly 8192 and fits; 8113 is refused.
  if (size > capacity || size > kFxRecordMaxSize) return -1;
  PutWord(record, offsetof(FxRecordHead, data_length), blob->length);
  if (blob->length) std::memcpy(Bytes(record) + kFxRecordHeadSize, blob->data, blob->length);
  // Cleared so that byte comparisons of whole records never see stale bytes there.
  std::memset(Bytes(record) + kFxRecordHeadSize + blob->length, 0, kFxRecordSizeExtra - kFxRecordHeadSize);
  PutWord(record, offsetof(FxRecordHead, valid), FX_RECORD_VALID);
  // With a new stamp, rewriting an equal blob makes FxRecordSame see a change, while
  // FxRecordHoldsBlob still matches.
  PutWord(record, offsetof(FxRecordHead, stamp), GenerationStampNext());
  return static_cast<int>(size);
}

int FxRecordEncode(void* record, std::uint32_t capacity, const FxSettings* settings) {
  if (!record || !settings) return -1;
  Pool* pool = PoolCreate(nullptr, kRecordPuddle, 0);
  if (!pool) return -1;
  FxBlobBuffer blob{pool, nullptr, 0};
  // The blob is copied into the record before its pool is deleted.
  const int size = FxBlobEncode(settings, &blob) ? FxRecordWriteBlob(record, capacity, &blob) : -1;
  PoolDelete(pool);
  return size;
}

int FxRecordInitDefault(void* record, std::uint32_t capacity) {
  FxSettings defaults;
  FxSettingsInit(&defaults);
  return FxRecordEncode(record, capacity, &defaults) > 0 ? 1 : 0;
}
