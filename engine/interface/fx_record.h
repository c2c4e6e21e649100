// Effect records: an effect as it crosses the engine interface. A record is a flat byte
// image: a 76-byte head (valid flag, generation stamp, 64 reserved bytes, data length)
// followed by the effect blob. Its size is counted as the data length plus 80, 4 bytes more
// than head and data occupy; every buffer that receives a record holds that many bytes.
// Records are read and written through memcpy, never through a cast of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/settings/fx_blob.h"
#include "engine/core/settings/fx_settings.h"

// valid: the record holds an effect, or is empty and stands for the default effect. Other
// values make the record unusable.
inline constexpr std::uint32_t FX_RECORD_EMPTY = 0;
inline constexpr std::uint32_t FX_RECORD_VALID = 1;

inline constexpr std::uint32_t kFxRecordHeadSize = 76;
// A record's size is its data length plus this.
inline constexpr std::uint32_t kFxRecordSizeExtra = 80;
// The largest record the engine accepts and keeps.
inline constexpr std::uint32_t kFxRecordMaxSize = 8192;

struct FxRecordHead {
  std::uint32_t valid;  // FX_RECORD_*
  std::uint32_t stamp;  // the generation stamp taken when the engine encoded the record
  std::uint8_t reserved[64];  // never written or read by the engine
  std::uint32_t data_length;  // blob bytes that follow the head
};
static_assert(sizeof(FxRecordHead) == kFxRecordHeadSize);
static_assert(offsetof(FxRecordHead, valid) == 0 && offsetof(FxRecordHead, stamp) == 4 &&
              offsetof(FxRecordHead, reserved) == 8 && offsetof(FxRecordHead, data_length) == 72);
static_assert(std::is_trivially_copyable_v<FxRecordHead> &&
              std::has_unique_object_representations_v<FxRecordHead>);

// The head of a record of at least kFxRecordHeadSize bytes.
FxRecordHead FxRecordReadHead(const void* record);

// Whether a record of the given size may be read: it is there, its size lies between 80 and
// 8192 bytes and its data length fits in it. Sizes 1 to 79 cannot even hold the head.
int FxRecordUsable(const void* record, std::uint32_t size);
// Whether a host's record may be taken in: the empty record (size 0) or a usable one.
int FxRecordAcceptable(const void* record, std::uint32_t size);
// The size a held record is read by: the size it was stored with, or, when that is 0 (the
// engine wrote the record over an empty one, or a host touched it), the size its own head
// gives, data length + 80; 0 when that exceeds 8192 bytes.
std::uint32_t FxRecordHeldSize(const void* record, std::uint32_t stored_size);
// Decodes a usable record whose valid flag is 1 into settings (FxSettingsInit, then the blob):
// 1, or 0 when the record is not usable, not valid or its blob does not decode.
int FxRecordDecode(const void* record, std::uint32_t size, FxSettings* settings);

// 1 when two records are the same: equal sizes and all bytes of that size equal, the head and
// its stamp included.
int FxRecordSame(const void* a, std::uint32_t size_a, const void* b, std::uint32_t size_b);
// 1 when a stored record holds exactly this blob: valid 1, a size of the blob's length + 80 and
// equal data bytes. The stamp does not take part.
int FxRecordHoldsBlob(const void* record, std::uint32_t size, const FxBlobBuffer* blob);
// Stores a host's record into a buffer of capacity bytes, byte for byte for exactly its size:
// size 0 clears the whole buffer (valid reads 0). 1, or 0 with the buffer unchanged when the
// record is not acceptable or does not fit.
int FxRecordStore(void* buffer, std::uint32_t capacity, const void* record, std::uint32_t size);

// Writes a blob into a record buffer of capacity bytes: data length, data, valid := 1 and a
// new generation stamp; the reserved bytes stay as they were, the 4 bytes counted after the
// data are cleared. The record's size (length + 80), or -1 with the buffer unchanged when it
// does not fit the buffer or exceeds 8192 bytes.
int FxRecordWriteBlob(void* record, std::uint32_t capacity, const FxBlobBuffer* blob);
// Encodes settings into a record buffer (FxRecordWriteBlob): the size, or -1 with the buffer
// unchanged when encoding fails or the record does not fit.
int FxRecordEncode(void* record, std::uint32_t capacity, const FxSettings* settings);
// Fills a record buffer with the default effect: 1, or 0 with the buffer unchanged when memory
// runs out or the record does not fit.
int FxRecordInitDefault(void* record, std::uint32_t capacity);
