// Streams: IStream with the platform's slots, a stream over memory, and a stream that fails
// on demand (for tests of readers and writers of persisted data).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/unknown.h"

inline constexpr IID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_CREATE = 0x00001000;

struct STATSTG {
  LPOLESTR pwcsName;  // task memory (CoTaskMemFree); null with STATFLAG_NONAME
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : IUnknown {
  static constexpr const IID& kIid = IID_ISequentialStream;
  // Reads up to size bytes; *done (when given) gets the count read, fewer at the end.
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* done) = 0;
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* done) = 0;
};

struct IStream : ISequentialStream {
  static constexpr const IID& kIid = IID_IStream;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** out) = 0;
};

namespace winplat {

// A stream over memory holding bytes, positioned at its start. Reads past the end read what
// there is; writes grow it; Clone shares the bytes with a position of its own; region locks
// are not offered (STG_E_INVALIDFUNCTION). Safe to use from several threads.
HRESULT CreateMemoryStream(std::string_view bytes, IStream** out);
// All the bytes of a memory stream (or of any stream, read from its start; its position is
// left at the end).
HRESULT StreamBytes(IStream* stream, std::string* out);

// A stream over inner that passes reads and writes through until budget bytes have gone
// through, then fails with failure; the call that crosses the budget moves the bytes up to
// it and fails. Seek and Stat pass through.
HRESULT CreateFailingStream(IStream* inner, ULONG budget, HRESULT failure, IStream** out);

}  // namespace winplat
