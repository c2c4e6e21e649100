// The effect blob: the compact tagged binary form of an FxSettings, the form in which effects
// cross the engine's exported interface.
//
// The blob is a stream of 32-bit little-endian words of tagged items and nested groups closed
// by a 0 word; string bytes are packed without padding, so the words after a string are
// unaligned. There is no header and no terminator: the top level ends where the data ends.
// Picture sources travel as catalogue names and become catalogue entries again when decoded.
#pragma once

#include <cstdint>

#include "engine/core/foundation/pool.h"
#include "engine/core/settings/fx_settings.h"

// Both directions' buffer descriptor. FxBlobEncode takes its output buffer from pool and sets
// data and length; FxBlobDecode reads length bytes at data and does not use the pool.
struct FxBlobBuffer {
  Pool* pool;
  const std::uint8_t* data;
  std::uint32_t length;
};

// Encodes the settings into a buffer of the descriptor's Pool (freed with that Pool): 1 with
// data and length set; 0 when memory runs out or there is no Pool (data and length untouched;
// what was built so far stays in the Pool).
int FxBlobEncode(const FxSettings* settings, FxBlobBuffer* buffer);

// Decodes a blob into settings fresh from FxSettingsInit: the decoder writes only the fields
// the stream holds and ORs the flip bits in. 1 when the whole data was read, then the settings
// are normalised; 0 when the data is short or malformed, names a source longer than the
// catalogue's names, or the catalogue cannot take a source (the settings then hold what was
// read so far, not normalised). Catalogue entries made before a failure stay.
int FxBlobDecode(FxSettings* settings, const FxBlobBuffer* buffer);

// ---- Tags ----------------------------------------------------------------------------------

// Top level.
inline constexpr std::uint32_t BLOB_SOURCE_A = 21;
inline constexpr std::uint32_t BLOB_SOURCE_B = 22;
inline constexpr std::uint32_t BLOB_L0_MOREFRAMES = 23;
inline constexpr std::uint32_t BLOB_ALPHA_MSK = 24;
inline constexpr std::uint32_t BLOB_TEXTURE = 25;
inline constexpr std::uint32_t BLOB_COLOR = 26;
inline constexpr std::uint32_t BLOB_ALPHA_TIME = 27;
inline constexpr std::uint32_t BLOB_MIXER_LEVEL = 28;
inline constexpr std::uint32_t BLOB_MIXER_SOFT = 29;   // sign-extended
inline constexpr std::uint32_t BLOB_MODE = 30;
inline constexpr std::uint32_t BLOB_FADE_TIME = 32;
inline constexpr std::uint32_t BLOB_DIFFUSOR_SOFT = 33;
inline constexpr std::uint32_t BLOB_RANDOM = 34;
inline constexpr std::uint32_t BLOB_DIFFUSOR_ROTATION = 35;  // sign-extended
inline constexpr std::uint32_t BLOB_BORLEFT = 36;
inline constexpr std::uint32_t BLOB_BORRIGHT = 37;
inline constexpr std::uint32_t BLOB_BORTOP = 38;
inline constexpr std::uint32_t BLOB_BORBOTTOM = 39;
inline constexpr std::uint32_t BLOB_PREFRAMES = 55;
inline constexpr std::uint32_t BLOB_OVERLAY_GFX = 40;
inline constexpr std::uint32_t BLOB_OVERLAY_MSK = 41;
inline constexpr std::uint32_t BLOB_OVERLAY_FADE = 54;
inline constexpr std::uint32_t BLOB_OVERLAY_FADEMAX = 56;
inline constexpr std::uint32_t BLOB_MODE_COLORRANGE = 71;  // overlay option bit 1
inline constexpr std::uint32_t BLOB_OVERLAY_LEVEL = 72;    // overlay option bit 0 and LEVEL

// Window group members; inside a dynamic group the same two tags are its START and END.
inline constexpr std::uint32_t BLOB_START_TIME = 42;
inline constexpr std::uint32_t BLOB_END_TIME = 43;

// Layer group members and their parts.
inline constexpr std::uint32_t BLOB_IMAGE = 16;
inline constexpr std::uint32_t BLOB_GEOMETRY = 17;
inline constexpr std::uint32_t BLOB_EXTRAS_GROUP = 51;
inline constexpr std::uint32_t BLOB_KIND = 44;
inline constexpr std::uint32_t BLOB_PLAY_MODE = 45;
inline constexpr std::uint32_t BLOB_LOOPS = 53;
inline constexpr std::uint32_t BLOB_FILE_SOURCE = 18;
inline constexpr std::uint32_t BLOB_DIRECTORY_SOURCE = 19;
inline constexpr std::uint32_t BLOB_LIST_SOURCE = 20;
inline constexpr std::uint32_t BLOB_START = 49;
inline constexpr std::uint32_t BLOB_END = 50;
inline constexpr std::uint32_t BLOB_EXTRAS = 52;

// Keyframe group members.
inline constexpr std::uint32_t BLOB_ROTATION = 46;
inline constexpr std::uint32_t BLOB_SCALE = 47;
inline constexpr std::uint32_t BLOB_MOVE = 48;
inline constexpr std::uint32_t BLOB_BORDER = 70;
inline constexpr std::uint32_t BLOB_VERTEX_DA = 57;  // DB, DC, DD follow
inline constexpr std::uint32_t BLOB_TILES_X = 73;
inline constexpr std::uint32_t BLOB_TILES_Y = 74;
inline constexpr std::uint32_t BLOB_FLIP = 75;
inline constexpr std::uint32_t BLOB_TILESFLIP = 76;
inline constexpr std::uint32_t BLOB_DYNAMIC_ROTATION = 61;
inline constexpr std::uint32_t BLOB_DYNAMIC_MOVEH = 62;
inline constexpr std::uint32_t BLOB_DYNAMIC_MOVEV = 63;
inline constexpr std::uint32_t BLOB_DYNAMIC_SCALEH = 64;
inline constexpr std::uint32_t BLOB_DYNAMIC_SCALEV = 65;
inline constexpr std::uint32_t BLOB_DYNAMIC_VERTEXD = 66;

// Dynamic group members (with BLOB_START_TIME and BLOB_END_TIME as START and END).
inline constexpr std::uint32_t BLOB_TYPE = 69;
inline constexpr std::uint32_t BLOB_OSCILLATION = 68;
inline constexpr std::uint32_t BLOB_STEAMING = 67;

// Type words of the typed pieces.
inline constexpr std::uint32_t BLOB_PIECE_WORD = 1;
inline constexpr std::uint32_t BLOB_PIECE_STRING = 2;
inline constexpr std::uint32_t BLOB_PIECE_PAIR = 3;
inline constexpr std::uint32_t BLOB_PIECE_COLOR = 4;

// The dynamic groups in the order the blob carries them, as indexes of FxKeyframe::dynamic
// (the blob's order differs from the keyframe's).
inline constexpr std::uint32_t kBlobDynamicTags[FX_DYNAMIC_COUNT] = {
    BLOB_DYNAMIC_ROTATION, BLOB_DYNAMIC_MOVEH, BLOB_DYNAMIC_MOVEV,
    BLOB_DYNAMIC_SCALEH,   BLOB_DYNAMIC_SCALEV, BLOB_DYNAMIC_VERTEXD};
inline constexpr int kBlobDynamicIndex[FX_DYNAMIC_COUNT] = {
    DYNAMIC_ROTATION, DYNAMIC_MOVEH, DYNAMIC_MOVEV, DYNAMIC_SCALEH, DYNAMIC_SCALEV, DYNAMIC_VERTEXD};

