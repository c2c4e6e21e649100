// The host effect base with the transition's records: the persisted stream read from every
// kind of stream, written back, kept in storages, and the keyframes.
#include <gtest/gtest.h>

#include <functional>

#include "object_fixture.h"
#include "platform/com/storage.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace {

// The four bytes of v in memory order, the form a persisted length has: on a little-endian machine
// Word(100) is 64 00 00 00. The explicit count of 4 keeps the zero bytes, which a conversion from
// a C string would cut off.
std::string Word(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Bytes(const std::vector<BYTE>& b) { return std::string(b.begin(), b.end()); }

// Checks with EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failure the caller goes on with whatever pointer is there.
ComPtr<IStream> StreamOf(const std::string& bytes) {
  ComPtr<IStream> s;
  EXPECT_EQ(winplat::CreateMemoryStream(bytes, s.Put()), S_OK);
  return s;
}

// A copy of the object's current record. It lives on the heap because a record holds up to 4096
// bytes of data.
std::unique_ptr<ParamRecord> Params(IHostEffectParams* params) {
  auto r = std::make_unique<ParamRecord>();
  EXPECT_EQ(params->GetParams(r.get()), S_OK);
  return r;
}

// Both pointers are interfaces of one object, new for each test, so what is loaded or set through
// one shows through the other.
class HostEffect : public FakeEngineObject {
 protected:
  void SetUp() override {
    FakeEngineObject::SetUp();
    persist_ = NewObject<IPersistStreamInit>();
    ASSERT_EQ(persist_.As(&params_), S_OK);
  }
  // Sets a current record of 30 bytes, so that a load that keeps stale bytes shows them.
  void SetCurrent(std::size_t size = 30, IHostEffectParams* params = nullptr) {
    // With params null the fixture's own object is set; the keyframe test passes another object's
    // interface. The fill is not bounded, so size must not exceed the 4096 data bytes. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    auto r = std::make_unique<ParamRecord>();
    r->length = static_cast<std::uint32_t>(size);
    std::fill_n(r->data, size, BYTE{0x5A});
    ASSERT_EQ((params ? params : params_.Get())->SetParams(r.get()), S_OK);
  }

  ComPtr<IPersistStreamInit> persist_;
  ComPtr<IHostEffectParams> params_;
};

// A persisted stream is a length and that many bytes. Whatever it holds, a load leaves either
// the whole record or an empty one, and a load that fails says so.
TEST_F(HostEffect, StreamsOfEveryLengthAndDamage) {
  const std::vector<BYTE> r100 = CountingRecord(100, 1), r4096 = CountingRecord(4096, 2);
  ComPtr<IStream> inner = StreamOf(Word(100) + Bytes(r100));
  ComPtr<IStream> failing;
  // The limit of 50 lies behind the 4 length bytes and inside the 100 data bytes, so the length is
  // read and the data are not. The load must hand on the stream's own error, not STG_E_READFAULT.
  ASSERT_EQ(winplat::CreateFailingStream(inner.Get(), 50, STG_E_ACCESSDENIED, failing.Put()), S_OK);
  struct Case {
    const char* what;
    ComPtr<IStream> stream;
    HRESULT result;
    std::vector<BYTE> record;
  };
  // 4096 is the largest length taken. The 4097 case really carries 4097 data bytes, so its -1
  // comes from the length and not from a stream that ends early; streams that do end early give
  // STG_E_READFAULT.
  const Case cases[] = {
      {"length 0", StreamOf(Word(0)), S_OK, {}},
      {"length 100", StreamOf(Word(100) + Bytes(r100)), S_OK, r100},
      {"length 4096", StreamOf(Word(4096) + Bytes(r4096)), S_OK, r4096},
      {"length 4097", StreamOf(Word(4097) + Bytes(r4096) + "x"), -1, {}},
      {"data cut short", StreamOf(Word(100) + Bytes(r100).substr(0, 60)), STG_E_READFAULT, {}},
      {"length cut short", StreamOf(Word(100).substr(0, 2)), STG_E_READFAULT, {}},
      {"an empty stream", StreamOf(""), STG_E_READFAULT, {}},
      {"a failing stream", failing, STG_E_ACCESSDENIED, {}},
  };
  for (const Case& c : cases) {
    SetCurrent();
    // SetCurrent leaves the object dirty. Saving with TRUE clears that, so a dirty object after
    // the load can only be the load's doing.
    ASSERT_EQ(persist_->Save(StreamOf("").Get(), TRUE), S_OK);
    ASSERT_EQ(persist_->IsDirty(), S_FALSE);
    EXPECT_EQ(persist_->Load(c.stream.Get()), c.result) << c.what;
    const std::unique_ptr<ParamRecord> r = Params(params_.Get());
    EXPECT_EQ(std::vector<BYTE>(r->data, r->data + r->length), c.record) << c.what;
    EXPECT_EQ(persist_->IsDirty(), S_OK) << c.what << ": a load marks the object dirty whatever it read";
  }
}

TEST_F(HostEffect, SavedStreamsAndStorages) {
  ComPtr<IStream> out = StreamOf("");
  ASSERT_EQ(persist_->Save(out.Get(), FALSE), S_OK);
  std::string bytes;
  ASSERT_EQ(winplat::StreamBytes(out.Get(), &bytes), S_OK);
  EXPECT_EQ(bytes, Word(0)) << "an empty record is its length alone";
  SetCurrent(77);
  out = StreamOf("");
  ASSERT_EQ(persist_->Save(out.Get(), TRUE), S_OK);
  ASSERT_EQ(winplat::StreamBytes(out.Get(), &bytes), S_OK);
  EXPECT_EQ(bytes, Word(77) + std::string(77, '\x5A'));
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
  ULARGE_INTEGER max{};
  ASSERT_EQ(persist_->GetSizeMax(&max), S_OK);
  // 4 bytes of length and the largest record, 4096 bytes.
  EXPECT_EQ(max.QuadPart, 4100u);
  EXPECT_EQ(persist_->GetSizeMax(nullptr), E_INVALIDARG);
  ComPtr<IStream> full;
  // The save needs 4 + 77 = 81 bytes, so it breaks off at the limit of 40.
  ASSERT_EQ(winplat::CreateFailingStream(StreamOf("").Get(), 40, STG_E_MEDIUMFULL, full.Put()), S_OK);
  SetCurrent(77);
  EXPECT_EQ(persist_->Save(full.Get(), TRUE), STG_E_MEDIUMFULL);
  EXPECT_EQ(persist_->IsDirty(), S_OK) << "a failed save leaves the object dirty";

  // A storage keeps the same stream under the name "Contents".
  ComPtr<IPersistStorage> storage_persist;
  ASSERT_EQ(persist_.As(&storage_persist), S_OK);
  ComPtr<IStorage> storage;
  ASSERT_EQ(winplat::CreateMemoryStorage(storage.Put()), S_OK);
  // Saves the 77 bytes set before the failed save, which must not have harmed them.
  ASSERT_EQ(storage_persist->Save(storage.Get(), TRUE), S_OK);
  ComPtr<IStream> contents;
  ASSERT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, contents.Put()), S_OK);
  ASSERT_EQ(winplat::StreamBytes(contents.Get(), &bytes), S_OK);
  EXPECT_EQ(bytes, Word(77) + std::string(77, '\x5A'));
  // Ends the exclusive opening, since the next object has to open the same stream in this storage.
  contents.Reset();
  // A second object starts without this record, so the length of 77 below can only come from the
  // storage.
  ComPtr<IPersistStorage> other = NewObject<IPersistStorage>();
  ASSERT_EQ(other->Load(storage.Get()), S_OK);
  ComPtr<IHostEffectParams> other_params;
  ASSERT_EQ(other.As(&other_params), S_OK);
  EXPECT_EQ(Params(other_params.Get())->length, 77u);
  ComPtr<IStorage> empty;
  ASSERT_EQ(winplat::CreateMemoryStorage(empty.Put()), S_OK);
  EXPECT_EQ(other->Load(empty.Get()), STG_E_FILENOTFOUND);
  EXPECT_EQ(storage_persist->SaveCompleted(nullptr), S_OK);
  EXPECT_EQ(storage_persist->HandsOffStorage(), S_OK);
}

// Keyframe mode renders keyframe A whatever the position; keyframes that cannot be read fall
// back to preset 0 for both.
TEST_F(HostEffect, KeyframesRenderTheFirstKeyframe) {
  ComPtr<IDXTransform> t = SetUpObject(DXPF_RGB24, true);
  ComPtr<IHostEffectKeyframes> keys;
  ComPtr<IHostEffectParams> params;
  ASSERT_EQ(t.As(&keys), S_OK);
  ASSERT_EQ(t.As(&params), S_OK);
  // Different lengths, 50 and 80, tell in the journal which keyframe was rendered.
  const std::vector<BYTE> a = CountingRecord(50, 1), b = CountingRecord(80, 2);
  ASSERT_EQ(keys->LoadKeyframes(StreamOf(Word(50) + Bytes(a)).Get(), StreamOf(Word(80) + Bytes(b)).Get()), S_OK);
  ASSERT_EQ(keys->SetKeyframeMode(TRUE), S_OK);
  for (double position : {0.0, 0.6, 1.0}) {
    ASSERT_EQ(keys->SetKeyframePosition(position), S_OK);
    // Empties the journal, so that what is read after Execute belongs to this frame alone.
    Journal();
    ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
    // "ObtainFx 50;" is 12 characters long, so this also demands that handing over the record is
    // the first thing a frame notes. The journal is kept per thread, so Execute must reach the
    // engine on this thread.
    EXPECT_EQ(Journal().substr(0, 12), "ObtainFx 50;") << position;
  }
  ComPtr<IStream> between = StreamOf("");
  ASSERT_EQ(keys->InterpolateStreams(between.Get(), StreamOf(Word(50) + Bytes(a)).Get(),
                                     StreamOf(Word(80) + Bytes(b)).Get(), 0.5),
            S_OK);
  std::string bytes;
  winplat::StreamBytes(between.Get(), &bytes);
  EXPECT_EQ(bytes, Word(50) + Bytes(a));
  // Both streams hold a length and no data behind it.
  EXPECT_EQ(keys->InterpolateStreams(between.Get(), StreamOf(Word(50)).Get(), StreamOf(Word(80)).Get(), 0.5),
            STG_E_READFAULT);

  // Keyframe A is readable here and only B is not, yet A is given up too: the next frame shows 19,
  // not 50. The 19 is what the fake's Orv_GetStoreFx answers.
  EXPECT_EQ(keys->LoadKeyframes(StreamOf(Word(50) + Bytes(a)).Get(), StreamOf(Word(4097)).Get()), -1);
  Journal();
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Journal().substr(0, 12), "ObtainFx 19;") << "preset 0 (the fake store's size) in both keyframes";
  ASSERT_EQ(keys->SetKeyframeMode(FALSE), S_OK);
  SetCurrent(30, params.Get());
  Journal();
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Journal().substr(0, 12), "ObtainFx 30;") << "the current record again";

  ComPtr<IStream> saved = StreamOf("");
  ASSERT_EQ(keys->SaveTo(saved.Get()), S_OK);
  winplat::StreamBytes(saved.Get(), &bytes);
  // 4 bytes of length and the current record of 30.
  EXPECT_EQ(bytes.size(), 34u);
  EXPECT_EQ(keys->LoadFrom(StreamOf(Word(9999)).Get()), -1);
  // Unlike IPersistStreamInit::Load, which leaves an empty record after a failure, LoadFrom puts
  // preset 0 in its place.
  EXPECT_EQ(Params(params.Get())->length, 19u) << "a record that cannot be read gives way to preset 0";
}

// A host's change sink that counts its calls.
class CountingSink : public IHostChangeSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Answers for IUnknown only; even a request for IHostChangeSink is refused, so the object has
    // to use the pointer given to SetSink.
    if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  // Counts but never deletes, because the sink is a local variable of the test.
  ULONG Release() override { return --references_; }
  HRESULT Changed() override {
    ++calls_;
    return E_FAIL;  // ignored
  }
  // Reads and zeroes in one step, so each case counts from 0.
  int TakeCalls() { return std::exchange(calls_, 0); }

 private:
  ULONG references_ = 1;
  int calls_ = 0;
};

// Which changes mark the object dirty, post the notification to the notify window and tell
// the host's sink, after success and after failure.
TEST_F(HostEffect, DirtyNotifyAndSinkAfterEachChange) {
  constexpr UINT kCommand = 4711;
  const HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CountingSink sink;
  ComPtr<IHostEffectKeyframes> keys;
  ComPtr<IHostEffectPresets> presets;
  ASSERT_EQ(persist_.As(&keys), S_OK);
  ASSERT_EQ(persist_.As(&presets), S_OK);
  LONG count = 0;
  // Presets count from 0, so count itself is the first index out of range, used in the table
  // below.
  ASSERT_EQ(presets->GetPresetCount(&count), S_OK);
  ASSERT_EQ(keys->SetSink(&sink), S_OK);
  ASSERT_EQ(params_->SetNotifyWindow(window, kCommand), S_OK);
  // Takes every message waiting for the window, not just WM_COMMAND, so a stray message of another
  // kind fails the check. The window belongs to this thread, as PeekMessageA requires.
  const auto posts = [&] {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
      EXPECT_EQ(msg.message, WM_COMMAND);
      EXPECT_EQ(msg.wParam, WPARAM{kCommand});
      EXPECT_EQ(msg.lParam, LPARAM{0});
      ++n;
    }
    return n;
  };
  // Sets the length only and leaves the data zero, so a length of 4097 can be claimed without
  // writing past the array.
  const auto record = [](std::uint32_t length) {
    auto r = std::make_unique<ParamRecord>();
    r->length = length;
    return r;
  };
  ComPtr<IStream> full;
  // With a limit of 0 even the length cannot be written.
  ASSERT_EQ(winplat::CreateFailingStream(StreamOf("").Get(), 0, STG_E_MEDIUMFULL, full.Put()), S_OK);
  struct Case {
    const char* what;
    bool dirty_before;
    std::function<HRESULT()> change;
    HRESULT result;
    bool dirty_after;
    int posted, told;
  };
  // The three effects are independent of each other. Save posts but does not tell the sink,
  // SetParams tells but does not post, and LoadFrom posts even when it fails while a failed Load
  // does neither. SelectPreset posts and tells yet leaves the object clean. The changes run later,
  // in the loop, one case after another on the same object.
  const Case cases[] = {
      {"SelectPreset", false, [&] { return presets->SelectPreset(1); }, S_OK, false, 1, 1},
      {"SelectPreset out of range", false, [&] { return presets->SelectPreset(count); }, E_INVALIDARG, false, 0, 0},
      {"InitNew", false, [&] { return persist_->InitNew(); }, S_OK, true, 1, 1},
      {"Load", false, [&] { return persist_->Load(StreamOf(Word(0)).Get()); }, S_OK, true, 1, 1},
      {"Load of length 4097", false, [&] { return persist_->Load(StreamOf(Word(4097)).Get()); }, -1, true, 0, 0},
      {"Save clearing", true, [&] { return persist_->Save(StreamOf("").Get(), TRUE); }, S_OK, false, 1, 0},
      {"Save keeping", true, [&] { return persist_->Save(StreamOf("").Get(), FALSE); }, S_OK, true, 1, 0},
      {"Save keeping a clean object", false, [&] { return persist_->Save(StreamOf("").Get(), FALSE); }, S_OK,
       false, 1, 0},
      {"Save that fails", true, [&] { return persist_->Save(full.Get(), TRUE); }, STG_E_MEDIUMFULL, true, 0, 0},
      {"LoadFrom", false, [&] { return keys->LoadFrom(StreamOf(Word(0)).Get()); }, S_OK, true, 1, 0},
      {"LoadFrom that fails", false, [&] { return keys->LoadFrom(StreamOf("").Get()); }, STG_E_READFAULT, true, 1,
       0},
      {"SetParams", false, [&] { return params_->SetParams(record(30).get()); }, S_OK, true, 0, 1},
      {"SetParams of 4097 bytes", false, [&] { return params_->SetParams(record(4097).get()); }, -1, true, 0, 1},
  };
  for (const Case& c : cases) {
    // Brings the object to a known state: the save makes it clean, and InitNew makes it dirty
    // where the case wants that.
    ASSERT_EQ(persist_->Save(StreamOf("").Get(), TRUE), S_OK);
    if (c.dirty_before) {
      ASSERT_EQ(persist_->InitNew(), S_OK);
    }
    // The preparation posts and tells as well, so both counts are emptied just before the change.
    posts();
    sink.TakeCalls();
    EXPECT_EQ(c.change(), c.result) << c.what;
    EXPECT_EQ(persist_->IsDirty(), c.dirty_after ? S_OK : S_FALSE) << c.what;
    EXPECT_EQ(posts(), c.posted) << c.what;
    EXPECT_EQ(sink.TakeCalls(), c.told) << c.what;
  }

  // Without a notify window nothing is posted; without a sink nothing is told.
  ASSERT_EQ(params_->SetNotifyWindow(nullptr, kCommand), S_OK);
  // The fixture's object outlives this function and the sink does not, so it must let go of the
  // sink here.
  ASSERT_EQ(keys->SetSink(nullptr), S_OK);
  ASSERT_EQ(persist_->InitNew(), S_OK);
  EXPECT_EQ(posts(), 0);
  EXPECT_EQ(sink.TakeCalls(), 0);
  // Comes last, since posts() still reads from the window and the object has to forget it first.
  DestroyWindow(window);
}

}  // namespace
