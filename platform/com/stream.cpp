/*
 * Implements two streams. A memory stream pairs a shared byte buffer with a position of its own,
 * so clones, and streams opened from one storage element, see each other's writes but move
 * separately; the buffer's lock guards its bytes and the positions of the streams over it. A
 * failing stream wraps another one and counts down a budget of bytes before returning a chosen
 * error. The factory functions go through CreateObject, while StreamBytes drains a stream through
 * its interface alone.
 */
#include "platform/com/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/memory_bytes.h"
#include "platform/com/server.h"
#include "platform/com/task_memory.h"

namespace winplat {

namespace {

// Memory streams stop growing at 2 GiB, where the platform's 32-bit counts end.
constexpr ULONGLONG kMaxStreamBytes = 0x7FFFFFFF;

// Works out a seek target without storing it, so a refused seek leaves the stream's position
// alone. With position 10 and size 100, a move of -4 gives 6 from STREAM_SEEK_CUR and 96 from
// STREAM_SEEK_END. A target past the end is allowed.
HRESULT NewPosition(ULONGLONG position, ULONGLONG size, LARGE_INTEGER move, DWORD origin, ULONGLONG* out) {
  long long base = 0;
  switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<long long>(position);
      break;
    case STREAM_SEEK_END:
      base = static_cast<long long>(size);
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // A move back may reach 0 but not pass it: from 10, -10 gives 0 and -11 fails.
  if (move.QuadPart < 0 && -move.QuadPart > base) return STG_E_INVALIDFUNCTION;
  *out = static_cast<ULONGLONG>(base + move.QuadPart);
  return S_OK;
}

class MemoryStream final : public IStream, RefCountedObject {
 public:
  explicit MemoryStream(std::shared_ptr<SharedBytes> data) : data_(std::move(data)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IStream, this}, {&IID_ISequentialStream, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT Read(void* buffer, ULONG size, ULONG* done) override {
    if (!buffer && size) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> guard(data_->lock);
    const ULONGLONG have = data_->bytes.size();
    // The position may lie past the end after a seek or a shrink, so that case is tested before
    // the unsigned subtraction. With 10 bytes and position 8, a request for 5 reads 2; at position
    // 10 it reads 0 and still returns S_OK.
    const ULONG n = position_ >= have ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(size, have - position_));
    if (n) std::memcpy(buffer, data_->bytes.data() + position_, n);
    position_ += n;
    if (done) *done = n;
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* done) override {
    if (done) *done = 0;
    if (!buffer && size) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> guard(data_->lock);
    const ULONGLONG end = position_ + size;
    // The limit is tested before the buffer grows, so a write that would cross it moves nothing,
    // not even a part.
    if (end > kMaxStreamBytes) return STG_E_MEDIUMFULL;
    if (end > data_->bytes.size()) {
      try {
        // The resize fills with zeros: writing 3 bytes at position 8 of a 5-byte stream leaves
        // zeros in bytes 5 to 7 and a size of 11.
        data_->bytes.resize(end);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    if (size) std::memcpy(data_->bytes.data() + position_, buffer, size);
    position_ = end;
    if (done) *done = size;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    std::lock_guard<std::mutex> guard(data_->lock);
    ULONGLONG next = 0;
    if (const HRESULT hr = NewPosition(position_, data_->bytes.size(), move, origin, &next); FAILED(hr)) return hr;
    position_ = next;
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kMaxStreamBytes) return STG_E_MEDIUMFULL;
    std::lock_guard<std::mutex> guard(data_->lock);
    try {
      // Growth is zero-filled. The position stays put even when a shrink leaves it past the new
      // end; Read then gives 0 bytes, and a Write there fills the gap with zeros.
      data_->bytes.resize(size.QuadPart);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    // The bytes go through a private chunk so that the lock is dropped before target is called: a
    // target over the same buffer takes that lock in its own Write, and holding it here would
    // deadlock.
    std::vector<char> chunk;
    {
      std::lock_guard<std::mutex> guard(data_->lock);
      const ULONGLONG have = data_->bytes.size();
      const ULONGLONG n = position_ >= have ? 0 : std::min<ULONGLONG>(size.QuadPart, have - position_);
      chunk.assign(data_->bytes.begin() + static_cast<std::ptrdiff_t>(position_),
                   data_->bytes.begin() + static_cast<std::ptrdiff_t>(position_ + n));
      position_ += n;
    }
    ULONG done = 0;
    const HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &done);
    if (read) read->QuadPart = chunk.size();
    if (written) written->QuadPart = done;
    return hr;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    {
      std::lock_guard<std::mutex> guard(data_->lock);
      stat->cbSize.QuadPart = data_->bytes.size();
    }
    stat->grfMode = STGM_READWRITE;
    return SetUnnamed(stat, flags);
  }
  HRESULT Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    MemoryStream* clone = new (std::nothrow) MemoryStream(data_);
    *out = clone;
    if (!clone) return E_OUTOFMEMORY;
    std::lock_guard<std::mutex> guard(data_->lock);
    clone->position_ = position_;
    clone->AddRef();
    return S_OK;
  }

 private:
  std::shared_ptr<SharedBytes> data_;
  ULONGLONG position_ = 0;  // guarded by data_->lock
};

// The budget counts the bytes of reads and writes together. SetSize, CopyTo, Commit, Revert and
// Clone return the chosen failure at once, whatever budget is left.
class FailingStream final : public IStream, RefCountedObject {
 public:
  FailingStream(IStream* inner, ULONG budget, HRESULT failure) : inner_(inner), budget_(budget), failure_(failure) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IStream, this}, {&IID_ISequentialStream, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT Read(void* buffer, ULONG size, ULONG* done) override {
    return Pass(size, done, [&](ULONG n, ULONG* moved) { return inner_->Read(buffer, n, moved); });
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* done) override {
    return Pass(size, done, [&](ULONG n, ULONG* moved) { return inner_->Write(buffer, n, moved); });
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return inner_->Seek(move, origin, position);
  }
  HRESULT SetSize(ULARGE_INTEGER) override { return failure_; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return failure_; }
  HRESULT Commit(DWORD) override { return failure_; }
  HRESULT Revert() override { return failure_; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }
  HRESULT Clone(IStream**) override { return failure_; }

 private:
  // Asks inner for at most the remaining budget and charges what it reports as moved. With a
  // budget of 10, a write of 6 passes and leaves 4; a second write of 6 moves 4, sets *done to 4
  // and returns the failure. A call that uses up the budget exactly still succeeds.
  template <typename Move>
  HRESULT Pass(ULONG size, ULONG* done, Move move) {
    std::lock_guard<std::mutex> guard(lock_);
    const ULONG allowed = std::min(size, budget_);
    ULONG moved = 0;
    // With the budget spent, or for a size of 0, inner is not called; a size of 0 then succeeds.
    const HRESULT hr = allowed ? move(allowed, &moved) : S_OK;
    budget_ -= moved;
    if (done) *done = moved;
    if (FAILED(hr)) return hr;
    return allowed < size ? failure_ : hr;
  }

  ComPtr<IStream> inner_{};
  std::mutex lock_;
  ULONG budget_;
  HRESULT failure_;
};

}  // namespace

HRESULT CreateMemoryStream(std::string_view bytes, IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto data = std::make_shared<SharedBytes>();
  data->bytes.assign(bytes.begin(), bytes.end());
  return OpenMemoryStream(std::move(data), out);
}

// The Stat methods clear the record before calling this, so STATFLAG_NONAME leaves the name null.
// Otherwise the name is an empty string that the caller frees with CoTaskMemFree.
HRESULT SetUnnamed(STATSTG* stat, DWORD flags) {
  if (flags & STATFLAG_NONAME) return S_OK;
  stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(OLECHAR)));
  if (!stat->pwcsName) return E_OUTOFMEMORY;
  stat->pwcsName[0] = 0;
  return S_OK;
}

HRESULT OpenMemoryStream(std::shared_ptr<SharedBytes> bytes, IStream** out) {
  return CreateObject<MemoryStream>(IID_IStream, reinterpret_cast<void**>(out), std::move(bytes));
}

HRESULT StreamBytes(IStream* stream, std::string* out) {
  if (!stream || !out) return E_POINTER;
  out->clear();
  LARGE_INTEGER start{};
  if (const HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr); FAILED(hr)) return hr;
  char chunk[4096];
  while (true) {
    ULONG done = 0;
    if (const HRESULT hr = stream->Read(chunk, sizeof chunk, &done); FAILED(hr)) return hr;
    // Only a read of 0 bytes ends the loop; a short count does not. If a read fails instead, out
    // keeps the bytes gathered so far.
    if (done == 0) return S_OK;
    out->append(chunk, done);
  }
}

HRESULT CreateFailingStream(IStream* inner, ULONG budget, HRESULT failure, IStream** out) {
  if (!inner) return E_POINTER;
  return CreateObject<FailingStream>(IID_IStream, reinterpret_cast<void**>(out), inner, budget, failure);
}

}  // namespace winplat
