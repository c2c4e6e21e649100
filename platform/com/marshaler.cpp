/*
 * Passes interface pointers between threads of one process by writing the raw pointer, with a
 * reference held for it, into a stream and reading it back. MarshalInterface takes that reference;
 * UnmarshalInterface or ReleaseMarshalData gives it up, depending on the flags stored in the
 * record. The marshaler has two identities: its inner unknown counts references on the marshaler
 * itself, while its IMarshal face forwards identity and counting to the outer object.
 */
#include "platform/com/marshaler.h"

#include <cstdint>
#include <cstring>
#include <random>

#include "platform/com/server.h"

namespace {

// A marshaled pointer: the record's tag, a key drawn once per process so that bytes from
// another process or a forged record are refused, the flags and the pointer.
struct Record {
  // Written to the stream as raw memory, 4 + 4 + 8 + 8 = 24 bytes, so reader and writer must share
  // this exact layout.
  std::uint32_t tag;
  std::uint32_t flags;
  std::uint64_t key;
  std::uint64_t pointer;
};
constexpr std::uint32_t kTag = 0x4D544650;  // "PFTM"

std::uint64_t ProcessKey() {
  // A function-local static is initialised once even when threads race here, so all records of the
  // process carry the same key.
  static const std::uint64_t key = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
  }();
  return key;
}

HRESULT ReadRecord(IStream* stream, Record* record) {
  if (!stream) return E_INVALIDARG;
  ULONG done = 0;
  if (const HRESULT hr = stream->Read(record, sizeof *record, &done); FAILED(hr)) return hr;
  // A stream that ends early can report success with fewer bytes, so the count is checked before
  // any field is used.
  if (done != sizeof *record) return STG_E_READFAULT;
  if (record->tag != kTag || record->key != ProcessKey() || !record->pointer) return E_INVALIDARG;
  return S_OK;
}

class FreeThreadedMarshaler final : public IMarshal, winplat::RefCountedObject {
 public:
  // The outer object is held without AddRef: it owns the marshaler, and a counted pointer back
  // would be a cycle that keeps both alive. With no outer, the inner unknown takes its place and
  // both faces share one count.
  explicit FreeThreadedMarshaler(IUnknown* outer) : outer_(outer ? outer : &inner_) {}

  IUnknown* Inner() { return &inner_; }

  HRESULT QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_InProcFreeMarshaler;
    return S_OK;
  }
  HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) override {
    if (!size) return E_POINTER;
    *size = sizeof(Record);
    return S_OK;
  }
  HRESULT MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD, void*, DWORD flags) override {
    if (!stream || !object) return E_INVALIDARG;
    void* p = nullptr;
    // The reference that QueryInterface adds now belongs to the record in the stream; if the write
    // fails, no reader can give it up, so it is released here.
    if (const HRESULT hr = static_cast<IUnknown*>(object)->QueryInterface(iid, &p); FAILED(hr)) return hr;
    const Record record{kTag, flags, ProcessKey(), reinterpret_cast<std::uintptr_t>(p)};
    ULONG done = 0;
    HRESULT hr = stream->Write(&record, sizeof record, &done);
    if (SUCCEEDED(hr) && done != sizeof record) hr = STG_E_WRITEFAULT;
    if (FAILED(hr)) static_cast<IUnknown*>(p)->Release();
    return hr;
  }
  HRESULT UnmarshalInterface(IStream* stream, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Record record{};
    if (const HRESULT hr = ReadRecord(stream, &record); FAILED(hr)) return hr;
    IUnknown* object = reinterpret_cast<IUnknown*>(static_cast<std::uintptr_t>(record.pointer));
    // Must come before the release below, because the record's reference may be the last one
    // keeping the object alive.
    const HRESULT hr = object->QueryInterface(iid, out);
    // A normal marshal is unmarshaled once and hands its reference over; table marshals keep
    // theirs until ReleaseMarshalData.
    if (record.flags == MSHLFLAGS_NORMAL) object->Release();
    return hr;
  }
  // Gives up the reference of a table marshal, or of a normal one that was not unmarshaled; a
  // normal record already unmarshaled has none left.
  HRESULT ReleaseMarshalData(IStream* stream) override {
    Record record{};
    if (const HRESULT hr = ReadRecord(stream, &record); FAILED(hr)) return hr;
    reinterpret_cast<IUnknown*>(static_cast<std::uintptr_t>(record.pointer))->Release();
    return S_OK;
  }
  HRESULT DisconnectObject(DWORD) override { return S_OK; }

 private:
  // The unknown that the outer object keeps: it owns the marshaler.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(FreeThreadedMarshaler& self) : self_(self) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (IsEqualIID(iid, IID_IUnknown)) {
        *out = this;
      } else if (IsEqualIID(iid, IID_IMarshal)) {
        *out = static_cast<IMarshal*>(&self_);
      } else {
        return E_NOINTERFACE;
      }
      // The virtual call picks the count: for IUnknown it is the marshaler's own, for IMarshal the
      // outer object's, so a client holding IMarshal keeps the outer object alive.
      static_cast<IUnknown*>(*out)->AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return self_.AddRefObject(); }
    ULONG Release() override { return self_.ReleaseObject(); }

   private:
    FreeThreadedMarshaler& self_;
  };

  InnerUnknown inner_{*this};
  IUnknown* outer_;
};

}  // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** inner) {
  if (!inner) return E_INVALIDARG;
  *inner = nullptr;
  FreeThreadedMarshaler* marshaler = new (std::nothrow) FreeThreadedMarshaler(outer);
  if (!marshaler) return E_OUTOFMEMORY;
  *inner = marshaler->Inner();
  (*inner)->AddRef();
  return S_OK;
}
