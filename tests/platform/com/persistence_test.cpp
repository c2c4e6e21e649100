// Streams, storages, property bags and the free-threaded marshaler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/marshaler.h"
#include "platform/com/persist.h"
#include "platform/com/property_page.h"
#include "platform/com/server.h"
#include "platform/com/site.h"
#include "platform/com/storage.h"
#include "platform/com/stream.h"
#include "platform/com/task_memory.h"

namespace {

using winplat::ComPtr;

// Exercises the in-memory persistence objects and the marshaler through their COM interfaces, and
// pins two record sizes at compile time. The stream tests follow one position and one set of bytes
// through reads, writes, clones and copies, then wrap a stream in one that fails after a set
// number of bytes. The storage and property bag tests store by name and read back with other
// casing. The last test passes an object's pointer through a stream to a second thread and watches
// the reference count at each step.
static_assert(sizeof(STATSTG) == 80 && sizeof(PROPPAGEINFO) == 48, "the platform's record layouts");

LARGE_INTEGER Move(long long n) {
  LARGE_INTEGER m;
  m.QuadPart = n;
  return m;
}

// Gives the whole content wherever the stream stands: the tests call it right after a write at the
// end and still get the bytes from the start. A failure is recorded without stopping the test.
std::string ReadAll(IStream* stream) {
  std::string bytes;
  EXPECT_EQ(winplat::StreamBytes(stream, &bytes), S_OK);
  return bytes;
}

TEST(MemoryStream, ReadWriteSeekAndClone) {
  ComPtr<IStream> stream;
  ASSERT_EQ(winplat::CreateMemoryStream("abcdef", stream.Put()), S_OK);
  char buf[8] = {};
  ULONG done = 0;
  ASSERT_EQ(stream->Read(buf, 4, &done), S_OK);
  EXPECT_EQ(std::string(buf, done), "abcd");
  ASSERT_EQ(stream->Read(buf, 8, &done), S_OK) << "a read past the end reads what there is";
  EXPECT_EQ(std::string(buf, done), "ef");

  ULARGE_INTEGER at{};
  // One back from the end of six bytes is 5, so the write below replaces "f" and grows the stream
  // to the eight bytes "abcdeXYZ", leaving the position at 8.
  ASSERT_EQ(stream->Seek(Move(-1), STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 5u);
  ASSERT_EQ(stream->Write("XYZ", 3, &done), S_OK);
  EXPECT_EQ(done, 3u);
  // From position 8, nine back would be -1, before the start. The next call fails for its origin,
  // as 7 is none of the three seek origins.
  EXPECT_EQ(stream->Seek(Move(-9), STREAM_SEEK_CUR, &at), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(Move(0), 7, &at), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(stream->Seek(Move(10), STREAM_SEEK_SET, &at), S_OK) << "a position past the end is allowed";
  ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK);
  // The explicit length of 11 is needed because the text holds two zero bytes, at 8 and 9, where a
  // plain literal would end.
  EXPECT_EQ(ReadAll(stream.Get()), std::string("abcdeXYZ\0\0!", 11)) << "the gap reads as zeros";

  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize.QuadPart, 11u);
  EXPECT_EQ(stat.pwcsName, nullptr);

  ComPtr<IStream> clone;
  ASSERT_EQ(stream->Seek(Move(2), STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Clone(clone.Put()), S_OK);
  // Writes over "cd" at position 2. Cutting the size to 4 through the original then leaves "ab__"
  // for both, as they share bytes but each has its own position.
  ASSERT_EQ(clone->Write("__", 2, nullptr), S_OK) << "the clone starts where the stream stood";
  ULARGE_INTEGER size;
  size.QuadPart = 4;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(ReadAll(clone.Get()), "ab__") << "a clone shares the bytes";
  // 2^40 bytes is beyond what the stream will hold, so it reports a full medium instead of trying
  // to allocate.
  size.QuadPart = 1ull << 40;
  EXPECT_EQ(stream->SetSize(size), STG_E_MEDIUMFULL);
  EXPECT_EQ(stream->LockRegion(size, size, 0), STG_E_INVALIDFUNCTION);

  ComPtr<IStream> target;
  ASSERT_EQ(winplat::CreateMemoryStream("", target.Put()), S_OK);
  ASSERT_EQ(stream->Seek(Move(1), STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER read{}, written{};
  // Asks for more than is there: from position 1 of "ab__" only three bytes remain, and the copy
  // succeeds with both counts at 3.
  size.QuadPart = 100;
  ASSERT_EQ(stream->CopyTo(target.Get(), size, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 3u);
  EXPECT_EQ(written.QuadPart, 3u);
  EXPECT_EQ(ReadAll(target.Get()), "b__");
}

TEST(FailingStream, FailsWhenItsBudgetRunsOut) {
  ComPtr<IStream> inner;
  ASSERT_EQ(winplat::CreateMemoryStream("", inner.Put()), S_OK);
  ComPtr<IStream> failing;
  // The budget of 6 counts bytes over all calls: the first write uses 4, the second gets 2 of its
  // 4 through before it fails, and the third gets none.
  ASSERT_EQ(winplat::CreateFailingStream(inner.Get(), 6, STG_E_WRITEFAULT, failing.Put()), S_OK);
  ULONG done = 99;
  EXPECT_EQ(failing->Write("1234", 4, &done), S_OK);
  EXPECT_EQ(failing->Write("5678", 4, &done), STG_E_WRITEFAULT);
  EXPECT_EQ(done, 2u) << "the bytes up to the budget went through";
  EXPECT_EQ(failing->Write("9", 1, &done), STG_E_WRITEFAULT);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(ReadAll(inner.Get()), "123456");

  ComPtr<IStream> reader;
  ASSERT_EQ(winplat::CreateFailingStream(inner.Get(), 3, STG_E_READFAULT, reader.Put()), S_OK);
  char buf[8];
  // Starts the reads at the first byte. The seek takes nothing from the budget of 3, since two
  // bytes and then one more still come through before the fault.
  ASSERT_EQ(reader->Seek(Move(0), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(reader->Read(buf, 2, &done), S_OK);
  EXPECT_EQ(reader->Read(buf, 4, &done), STG_E_READFAULT);
  EXPECT_EQ(done, 1u);
}

TEST(MemoryStorage, NamedStreams) {
  ComPtr<IStorage> storage;
  ASSERT_EQ(winplat::CreateMemoryStorage(storage.Put()), S_OK);
  {
    // The block releases this stream pointer, so the later open can find the bytes only in the
    // storage.
    ComPtr<IStream> contents;
    ASSERT_EQ(storage->CreateStream(u"Contents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, contents.Put()), S_OK);
    ASSERT_EQ(contents->Write("saved", 5, nullptr), S_OK);
  }
  ComPtr<IStream> again;
  ASSERT_EQ(storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, again.Put()), S_OK);
  EXPECT_EQ(ReadAll(again.Get()), "saved") << "names compare without case; bytes stay with the storage";

  ComPtr<IStream> other;
  EXPECT_EQ(storage->CreateStream(u"contents", STGM_READWRITE, 0, 0, other.Put()), STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(storage->CreateStream(u"contents", STGM_CREATE | STGM_READWRITE, 0, 0, other.Put()), S_OK);
  EXPECT_EQ(ReadAll(other.Get()), "") << "STGM_CREATE replaces the stream";
  EXPECT_EQ(ReadAll(again.Get()), "saved") << "a stream opened before keeps the old bytes";

  // A name may have up to 31 characters, so the one of 32 is refused. An invalid name gets an
  // error of its own, apart from a valid name that isn't there.
  struct Case {
    const char16_t* name;
    HRESULT hr;
  } cases[] = {{u"Missing", STG_E_FILENOTFOUND},
               {u"", STG_E_INVALIDNAME},
               {u"a/b", STG_E_INVALIDNAME},
               {u"12345678901234567890123456789012", STG_E_INVALIDNAME},
               {nullptr, STG_E_INVALIDNAME}};
  for (const Case& c : cases) EXPECT_EQ(storage->OpenStream(c.name, nullptr, 0, 0, other.Put()), c.hr);
  ASSERT_EQ(storage->RenameElement(u"Contents", u"Moved"), S_OK);
  ASSERT_EQ(storage->DestroyElement(u"moved"), S_OK);
  EXPECT_EQ(storage->DestroyElement(u"moved"), STG_E_FILENOTFOUND);
  const CLSID clsid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  ASSERT_EQ(storage->SetClass(clsid), S_OK);
  STATSTG stat{};
  ASSERT_EQ(storage->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.clsid, clsid);
  EXPECT_EQ(stat.type, STGTY_STORAGE);
  // STATFLAG_DEFAULT asks for the name as well, which the caller must free; STATFLAG_NONAME in the
  // stream test avoids that.
  CoTaskMemFree(stat.pwcsName);
}

TEST(MemoryPropertyBag, ValuesByNameWithConversion) {
  ComPtr<IPropertyBag> bag;
  ASSERT_EQ(winplat::CreateMemoryPropertyBag(bag.Put()), S_OK);
  VARIANT v = TextVariant(u"42");
  ASSERT_EQ(bag->Write(u"Count", &v), S_OK);
  // Cleared before any read, so the values read below show that the bag holds its own copy of the
  // text.
  VariantClear(&v);

  VARIANT as_number;
  VariantInit(&as_number);
  // The type set on entry is the type asked for, so the text "42" arrives as the number 42. The
  // VT_EMPTY of as_stored below takes the value as it was stored.
  as_number.vt = VT_I4;
  ASSERT_EQ(bag->Read(u"COUNT", &as_number, nullptr), S_OK);
  EXPECT_EQ(as_number.lVal, 42);
  VARIANT as_stored;
  VariantInit(&as_stored);
  ASSERT_EQ(bag->Read(u"count", &as_stored, nullptr), S_OK);
  EXPECT_EQ(winplat::BstrView(as_stored.bstrVal), u"42");
  VariantClear(&as_stored);
  EXPECT_EQ(bag->Read(u"Other", &as_stored, nullptr), E_INVALIDARG);
}

// An object that aggregates the free-threaded marshaler, as the transition classes do.
class Agile final : public IObjectWithSite, winplat::RefCountedObject {
 public:
  // Needs the object already held by a pointer, since it hands itself to the marshaler as the
  // outer object. What comes back is the marshaler's inner IUnknown, which this object owns.
  HRESULT Init() { return CoCreateFreeThreadedMarshaler(this, marshaler_.Put()); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // Only IMarshal is passed on, to the inner IUnknown. The interface it returns sends later
    // queries back to this object, which is how the test gets from IMarshal to IObjectWithSite.
    if (IsEqualIID(iid, IID_IMarshal)) return marshaler_->QueryInterface(iid, out);
    return winplat::QueryInterfaceFrom({{&IID_IObjectWithSite, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }
  HRESULT SetSite(IUnknown*) override { return S_OK; }
  HRESULT GetSite(REFIID, void** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  // Release returns the count after it has undone the AddRef, so this reads the current count. The
  // caller must hold a reference, or the Release would be the last one.
  ULONG Count() {
    AddRef();
    return Release();
  }

 private:
  ComPtr<IUnknown> marshaler_;
};

TEST(FreeThreadedMarshaler, AggregatedAndPointersAcrossThreads) {
  Agile* agile = new Agile;
  ComPtr<IObjectWithSite> object(agile);
  ASSERT_EQ(agile->Init(), S_OK);
  ComPtr<IMarshal> marshal;
  ASSERT_EQ(object.As(&marshal), S_OK);
  ComPtr<IObjectWithSite> back;
  ASSERT_EQ(marshal.As(&back), S_OK) << "the marshaler's interface answers for its outer object";
  EXPECT_EQ(back.Get(), object.Get());
  back.Reset();
  CLSID clsid{};
  ASSERT_EQ(marshal->GetUnmarshalClass(IID_IObjectWithSite, object.Get(), MSHCTX_INPROC, nullptr, 0, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_InProcFreeMarshaler);
  // Taken after back is released, so the baseline holds only the pointers that stay until the end.
  const ULONG before = agile->Count();

  ComPtr<IStream> stream;
  ASSERT_EQ(winplat::CreateMemoryStream("", stream.Put()), S_OK);
  ASSERT_EQ(marshal->MarshalInterface(stream.Get(), IID_IObjectWithSite, object.Get(), MSHCTX_INPROC, nullptr,
                                      MSHLFLAGS_NORMAL),
            S_OK);
  EXPECT_EQ(agile->Count(), before + 1) << "the marshaled data hold a reference";
  IObjectWithSite* unmarshaled = nullptr;
  // A fatal assertion leaves only the lambda, so the checks after the join run in any case. The
  // join also makes it sound to read unmarshaled on this thread.
  std::thread([&] {
    ASSERT_EQ(stream->Seek(Move(0), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(marshal->UnmarshalInterface(stream.Get(), IID_IObjectWithSite, reinterpret_cast<void**>(&unmarshaled)),
              S_OK);
  }).join();
  EXPECT_EQ(unmarshaled, object.Get()) << "in one process the object itself comes back";
  // Reading normal marshal data uses up the reference they held, and the caller gets one instead.
  // Releasing that one brings the count back to the baseline.
  unmarshaled->Release();
  EXPECT_EQ(agile->Count(), before);

  std::string bytes = ReadAll(stream.Get());
  // One changed bit is enough for the data to be refused. ReleaseMarshalData must then not drop a
  // reference, which the last count check confirms.
  bytes[8] ^= 1;  // the process key
  ComPtr<IStream> forged;
  ASSERT_EQ(winplat::CreateMemoryStream(bytes, forged.Put()), S_OK);
  EXPECT_EQ(marshal->ReleaseMarshalData(forged.Get()), E_INVALIDARG);
  ComPtr<IStream> short_stream;
  ASSERT_EQ(winplat::CreateMemoryStream(bytes.substr(0, 10), short_stream.Put()), S_OK);
  EXPECT_EQ(marshal->UnmarshalInterface(short_stream.Get(), IID_IUnknown, reinterpret_cast<void**>(&unmarshaled)),
            STG_E_READFAULT);
  EXPECT_EQ(agile->Count(), before);
}

}  // namespace
