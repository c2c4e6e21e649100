// Surfaces: pictures that transforms read and write. A surface is locked over a rectangle for
// reading (any number of readers at once) or for reading and writing (one writer, no
// readers); the lock is a pointer object that moves over the rectangle, unpacks its samples
// into 32-bit samples and, for a write lock, packs them back. The lock ends when the pointer
// is released.
//
// Memory surfaces hold premultiplied ARGB32, ARGB32, RGB32, RGB24 or RGB565 pixels, rows
// top-down. Their generation id moves when a write lock ends.
#pragma once

#include "platform/dxt/transform.h"

inline constexpr IID IID_IDXSurface{0xB39FD73F, 0xE139, 0x11D1, {0x90, 0x65, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXARGBReadPtr{0xEAAAC2D6, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXARGBReadWritePtr{
    0xEAAAC2D7, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// Lock flags. DXLOCKF_NONPREMULT tells the surface that the caller works with samples not
// premultiplied; a pointer unpacks either way on request, whichever is given.
constexpr DWORD DXLOCKF_READ = 0x0;
constexpr DWORD DXLOCKF_READWRITE = 0x1;
constexpr DWORD DXLOCKF_NONPREMULT = 0x10000;

// Where a lock's pixels lie in the surface's own format.
struct DXNATIVETYPEINFO {
  BYTE* pCurrentData;  // the pointer's position
  BYTE* pFirstByte;    // the locked rectangle's first pixel
  LONG lPitch;         // bytes from one row to the next
  DWORD dwColorKey;
};

// A rectangle of the locked area (relative to its top-left corner) and the 32-bit samples it
// is unpacked into or packed from, row after row with lRowPadding samples between rows.
struct DXPACKEDRECTDESC {
  DXBASESAMPLE* pSamples;
  BOOL bPremult;
  RECT rect;
  LONG lRowPadding;
};

struct IDXSurface : IDXBaseObject {
  static constexpr const IID& kIid = IID_IDXSurface;
  // The sample format; the format id, when asked for, is GUID_NULL: surfaces here are known by
  // their sample formats alone.
  virtual HRESULT GetPixelFormat(GUID* format_id, DXSAMPLEFORMATENUM* sample_format) = 0;
  // Discrete bounds from (0, 0) to (width, height), z and time (0, 1).
  virtual HRESULT GetBounds(DXBNDS* bounds) = 0;
  // Locks the bounds (null: the whole surface) and answers a pointer of interface iid
  // (IDXARGBReadPtr, or IDXARGBReadWritePtr for DXLOCKF_READWRITE), placed on the first pixel.
  // Waits up to timeout milliseconds for other locks to end (DXTERR_TIMEOUT);
  // E_INVALIDARG for bounds outside the surface or empty; *generation (when given) gets the
  // surface's generation id.
  virtual HRESULT LockSurface(const DXBNDS* bounds, ULONG timeout, DWORD flags, REFIID iid, void** pointer,
                              ULONG* generation) = 0;
};

struct IDXARGBReadPtr : IUnknown {
  static constexpr const IID& kIid = IID_IDXARGBReadPtr;
  virtual HRESULT GetSurface(REFIID iid, void** surface) = 0;
  // The surface's sample format, and where its pixels lie.
  virtual DXSAMPLEFORMATENUM GetNativeType(DXNATIVETYPEINFO* info) = 0;
  // Moves along the row by count samples; positions are kept inside the locked area.
  virtual void Move(LONG count) = 0;
  virtual void MoveToRow(ULONG y) = 0;
  virtual void MoveToXY(ULONG x, ULONG y) = 0;
  // Unpacks count samples from the position (at most to the row's end) into samples and
  // answers samples; with move the position moves past them.
  virtual DXSAMPLE* Unpack(DXSAMPLE* samples, ULONG count, BOOL move) = 0;
  virtual DXPMSAMPLE* UnpackPremult(DXPMSAMPLE* samples, ULONG count, BOOL move) = 0;
  virtual void UnpackRect(const DXPACKEDRECTDESC* desc) = 0;
};

struct IDXARGBReadWritePtr : IDXARGBReadPtr {
  static constexpr const IID& kIid = IID_IDXARGBReadWritePtr;
  // Packs count samples at the position (at most to the row's end) and moves past them.
  virtual void PackAndMove(const DXSAMPLE* samples, ULONG count) = 0;
  virtual void PackPremultAndMove(const DXPMSAMPLE* samples, ULONG count) = 0;
  virtual void PackRect(const DXPACKEDRECTDESC* desc) = 0;
};

namespace winplat {

// The largest side of a memory surface.
inline constexpr ULONG kSurfaceMaxSide = 32767;

// A memory surface of the format (DXPF_PMARGB32, DXPF_ARGB32, DXPF_RGB32, DXPF_RGB24 or
// DXPF_RGB565) and size, cleared to zero. E_INVALIDARG for another format or a side outside
// 1..kSurfaceMaxSide, E_OUTOFMEMORY.
HRESULT CreateMemorySurface(DXSAMPLEFORMATENUM format, ULONG width, ULONG height, REFIID iid, void** out);

// Bounds from (left, top) to (right, bottom), z and time (0, 1).
DXBNDS DiscreteBounds(LONG left, LONG top, LONG right, LONG bottom);

}  // namespace winplat
