/*
 * Keeps a storage as a map from case-folded names to shared byte buffers. Creating or opening an
 * element finds its buffer under the storage's lock, then hands it to OpenMemoryStream once the
 * lock is released, so storage and streams share bytes without copying. Removing or replacing an
 * entry only drops the map's share: streams already open go on with the old buffer. The storage's
 * lock covers the map, class id and state bits, while the bytes have the buffer's own lock.
 */
#include "platform/com/storage.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/memory_bytes.h"
#include "platform/com/server.h"

namespace winplat {

namespace {

// Counted in UTF-16 code units, without the terminating null.
constexpr size_t kMaxNameLength = 31;

// Element names compare without case: the key is the name folded to upper case.
bool KeyOf(LPCOLESTR name, std::u16string* key) {
  if (!name) return false;
  const std::u16string_view text(name);
  if (text.empty() || text.size() > kMaxNameLength) return false;
  key->clear();
  for (char16_t c : text) {
    if (c == '\\' || c == '/' || c == ':' || c == '!' || c < 0x20) return false;
    // Folds only a to z: "data" and "Data" share the key "DATA", while é and É stay two names.
    key->push_back(c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 'a' + 'A') : c);
  }
  return true;
}

class MemoryStorage final : public IStorage, RefCountedObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IStorage, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::u16string key;
    if (!KeyOf(name, &key)) return STG_E_INVALIDNAME;
    auto bytes = std::make_shared<SharedBytes>();
    {
      std::lock_guard<std::mutex> guard(lock_);
      const auto it = streams_.find(key);
      // STGM_CREATE is the only mode bit looked at. Replacing stores a fresh empty buffer instead
      // of clearing the old one, so a stream opened earlier keeps its contents.
      if (it != streams_.end() && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      streams_[key] = bytes;
    }
    return OpenMemoryStream(std::move(bytes), out);
  }
  HRESULT OpenStream(LPCOLESTR name, void*, DWORD, DWORD, IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::u16string key;
    if (!KeyOf(name, &key)) return STG_E_INVALIDNAME;
    std::shared_ptr<SharedBytes> bytes;
    {
      std::lock_guard<std::mutex> guard(lock_);
      const auto it = streams_.find(key);
      if (it == streams_.end()) return STG_E_FILENOTFOUND;
      // This share keeps the buffer alive if another thread destroys the element before the stream
      // is made.
      bytes = it->second;
    }
    return OpenMemoryStream(std::move(bytes), out);
  }
  HRESULT CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override { return STG_E_INVALIDFUNCTION; }
  HRESULT OpenStorage(LPCOLESTR, IStorage*, DWORD, SNB, DWORD, IStorage**) override { return STG_E_INVALIDFUNCTION; }
  HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return STG_E_INVALIDFUNCTION; }
  // Stream writes reach the shared buffer at once, so Commit has nothing to flush and Revert
  // undoes nothing.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return STG_E_INVALIDFUNCTION; }
  HRESULT DestroyElement(LPCOLESTR name) override {
    std::u16string key;
    if (!KeyOf(name, &key)) return STG_E_INVALIDNAME;
    std::lock_guard<std::mutex> guard(lock_);
    return streams_.erase(key) ? S_OK : STG_E_FILENOTFOUND;
  }
  HRESULT RenameElement(LPCOLESTR old_name, LPCOLESTR new_name) override {
    std::u16string from, to;
    if (!KeyOf(old_name, &from) || !KeyOf(new_name, &to)) return STG_E_INVALIDNAME;
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = streams_.find(from);
    if (it == streams_.end()) return STG_E_FILENOTFOUND;
    if (streams_.count(to)) return STG_E_FILEALREADYEXISTS;
    // The share is taken before the erase, which invalidates the iterator and could otherwise free
    // the bytes.
    auto bytes = it->second;
    streams_.erase(it);
    streams_[to] = std::move(bytes);
    return S_OK;
  }
  HRESULT SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*, const FILETIME*) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT SetClass(REFCLSID clsid) override {
    std::lock_guard<std::mutex> guard(lock_);
    clsid_ = clsid;
    return S_OK;
  }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Bits outside mask keep their value: in binary, state 1100 with bits 0011 and mask 0110
    // becomes 1010.
    state_bits_ = (state_bits_ & ~mask) | (bits & mask);
    return S_OK;
  }
  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // Clearing first leaves size, times and name zero; SetUnnamed then adds an empty name unless
    // the flags decline it.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STORAGE;
    stat->grfMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    {
      std::lock_guard<std::mutex> guard(lock_);
      stat->clsid = clsid_;
      stat->grfStateBits = state_bits_;
    }
    return SetUnnamed(stat, flags);
  }

 private:
  std::mutex lock_;
  std::map<std::u16string, std::shared_ptr<SharedBytes>> streams_;
  CLSID clsid_{};
  DWORD state_bits_ = 0;
};

}  // namespace

HRESULT CreateMemoryStorage(IStorage** out) {
  return CreateObject<MemoryStorage>(IID_IStorage, reinterpret_cast<void**>(out));
}

}  // namespace winplat
