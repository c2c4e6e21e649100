// Records and codes of the image-transform layer: bounds and vectors in four dimensions,
// 32-bit samples, the sample formats of surfaces, and the layer's result codes. Layouts and
// numeric values are the platform's.
#pragma once

#include <cstdint>

#include "platform/com/com_types.h"
#include "platform/ui/ui_types.h"
#include "platform/win/error.h"

// ---- Bounds and vectors --------------------------------------------------------------------

// How the four (min, max) pairs of a bounds record, or the four components of a vector, are
// stored: 32-bit or 64-bit integers, 32-bit or 64-bit floats.
enum DXBNDTYPE : std::uint32_t {
  DXBT_DISCRETE = 0,
  DXBT_DISCRETE64 = 1,
  DXBT_CONTINUOUS = 2,
  DXBT_CONTINUOUS64 = 3,
};

// The dimensions, in their order in a record.
enum DXBNDID : std::uint32_t { DXB_X = 0, DXB_Y = 1, DXB_Z = 2, DXB_T = 3 };

struct DXDBND {
  LONG Min;
  LONG Max;
};
struct DXDBND64 {
  LONGLONG Min;
  LONGLONG Max;
};
struct DXCBND {
  float Min;
  float Max;
};
struct DXCBND64 {
  double Min;
  double Max;
};

// A box in x, y, z and time; a dimension is empty when its max is not above its min.
struct DXBNDS {
  DXBNDTYPE eType;
  union {
    DXDBND D[4];
    DXDBND64 LD[4];
    DXCBND C[4];
    DXCBND64 LC[4];
  } u;
};

// A point in x, y, z and time.
struct DXVEC {
  DXBNDTYPE eType;
  union {
    LONG D[4];
    LONGLONG LD[4];
    float C[4];
    double LC[4];
  } u;
};

// ---- Samples -------------------------------------------------------------------------------

// One pixel as 32 bits: blue, green, red, alpha in memory order (0xAARRGGBB as a word).
struct DXBASESAMPLE {
  BYTE Blue;
  BYTE Green;
  BYTE Red;
  BYTE Alpha;
};
// Colour not multiplied by alpha.
struct DXSAMPLE : DXBASESAMPLE {};
// Colour multiplied by alpha: no channel exceeds the alpha.
struct DXPMSAMPLE : DXBASESAMPLE {};
static_assert(sizeof(DXBASESAMPLE) == 4 && sizeof(DXSAMPLE) == 4 && sizeof(DXPMSAMPLE) == 4);

// A surface's sample format: a format number in the low word, flags in the high word.
using DXSAMPLEFORMATENUM = DWORD;
constexpr DXSAMPLEFORMATENUM DXPF_FLAGSMASK = 0xFFFF0000;
constexpr DXSAMPLEFORMATENUM DXPF_NONPREMULT = 0x00010000;
constexpr DXSAMPLEFORMATENUM DXPF_TRANSPARENCY = 0x00020000;
constexpr DXSAMPLEFORMATENUM DXPF_TRANSLUCENCY = 0x00040000;
// Dither error bits: how many bits of each channel a format loses.
constexpr DXSAMPLEFORMATENUM DXPF_2BITERROR = 0x00200000;
constexpr DXSAMPLEFORMATENUM DXPF_3BITERROR = 0x00300000;
constexpr DXSAMPLEFORMATENUM DXPF_4BITERROR = 0x00400000;
constexpr DXSAMPLEFORMATENUM DXPF_5BITERROR = 0x00500000;
constexpr DXSAMPLEFORMATENUM DXPF_ERRORMASK = 0x00700000;
constexpr DXSAMPLEFORMATENUM DXPF_NONSTANDARD = 0;
constexpr DXSAMPLEFORMATENUM DXPF_PMARGB32 = 1 | DXPF_TRANSPARENCY | DXPF_TRANSLUCENCY;
constexpr DXSAMPLEFORMATENUM DXPF_ARGB32 = 2 | DXPF_NONPREMULT | DXPF_TRANSPARENCY | DXPF_TRANSLUCENCY;
constexpr DXSAMPLEFORMATENUM DXPF_RGB32 = 5;
constexpr DXSAMPLEFORMATENUM DXPF_RGB24 = 6;
constexpr DXSAMPLEFORMATENUM DXPF_RGB565 = 7 | DXPF_3BITERROR;
static_assert(DXPF_PMARGB32 == 0x60001 && DXPF_ARGB32 == 0x70002 && DXPF_RGB565 == 0x300007);

// ---- Result codes --------------------------------------------------------------------------

// A transform used before it was set up, or without the services of a transform factory.
constexpr HRESULT DXTERR_UNINITIALIZED = MakeHresult(0x887A0001);
// A surface lock, or a wait for tasks, that ran out of time.
constexpr HRESULT DXTERR_TIMEOUT = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
