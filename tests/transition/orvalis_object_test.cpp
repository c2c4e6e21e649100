// The transition object against a fake engine: what each frame tells the engine and in which
// order, in record mode and in path mode, after failures; records put and got; the host's
// information, presets and the object's interfaces.
#include <gtest/gtest.h>

#include "object_fixture.h"
#include "platform/com/guid.h"
#include "platform/com/marshaler.h"
#include "platform/com/task_memory.h"

namespace {

// Each format's engine format, and how the first bytes of inputs A and B reach the engine.
struct FrameCase {
  // The surface format of the inputs and the output alike; SetUpObject makes all three surfaces
  // with it.
  DXSAMPLEFORMATENUM format;
  // The number the journal is expected to show for both inputs and the output. It belongs to the
  // memory the engine is given, so a format that goes through a premultiplied buffer has 1 here,
  // the same as DXPF_PMARGB32.
  unsigned engine_format;
  // Decimal, as the journal prints them: SetUpObject's 0x11 and 0x22 are 17 and 34.
  unsigned a, b;
};
// In RGB565, blue 17 keeps its top five bits, 17 >> 3 = 2, and widens to (2 << 3) | (2 >> 2) = 16;
// 34 becomes 4 and widens to 32 | 1 = 33. The values therefore show that the engine saw the
// converted copy and not the bytes first packed.
const FrameCase kFrameCases[] = {
    {DXPF_PMARGB32, 1, 17, 34}, {DXPF_RGB32, 2, 17, 34}, {DXPF_RGB24, 3, 17, 34},
    {DXPF_ARGB32, 1, 17, 34},   // through a premultiplied buffer
    {DXPF_RGB565, 1, 16, 33},   // through a buffer, five bits of blue widened
};

// The journal of one described frame, for surfaces of SetUpObject's default 16x8 and a progress of
// 0.25, which the caller must have put. b is passed apart from the case because input A's byte
// stands there when B is missing; render is empty for a frame that ends before RenderFx. Obtaining
// and releasing are left to the caller, since they differ between record and path mode.
std::string Frame(const FrameCase& c, const std::string& b, const std::string& render = "RenderFx;") {
  const std::string f = std::to_string(c.engine_format);
  return "BeginRenderFxDef;SetRenderFxInput 0 " + f + " 16x8 #" + std::to_string(c.a) + ";SetRenderFxInput 1 " + f +
         " 16x8 #" + b + ";SetRenderFxOutput " + f + " 16x8;SetRenderFxInfo 0 0.25 0.5 0;" + render;
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class TransitionObject : public FakeEngineObject {};

// Record mode: the record is handed over, the frame described and rendered inside one render
// hold, and the handle released after the frame. Input A stands in for a missing input B.
TEST_F(TransitionObject, FrameInTheOrderTheEngineIsToldIt) {
  for (const FrameCase& c : kFrameCases) {
    for (bool with_b : {true, false}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.format << (with_b ? " with B" : " without B"));
      ComPtr<IDXTransform> t = SetUpObject(c.format, with_b);
      ComPtr<IDXTOrvalis> effect;
      ASSERT_EQ(t.As(&effect), S_OK);
      ASSERT_EQ(effect->put_Progress(0.25f), S_OK);
      // Taking the journal empties it, so that what was noted during set-up does not count as part
      // of the frame.
      Journal();
      ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
      EXPECT_EQ(Journal(), "ObtainFx 0;" + Frame(c, std::to_string(with_b ? c.b : c.a)) + "ReleaseFx;");
    }
  }
}

// A refused obtain ends the frame before anything else; after a refused call inside the frame
// record mode still releases the handle, which gives the render hold back.
TEST_F(TransitionObject, FailedFramesCallOnlyWhatTheyMust) {
  // Format 1 with bytes 17 and 34, which the journals spelled out below rely on.
  const FrameCase& c = kFrameCases[0];
  ComPtr<IDXTransform> t = SetUpObject(c.format, true);
  ComPtr<IDXTOrvalis> effect;
  ASSERT_EQ(t.As(&effect), S_OK);
  effect->put_Progress(0.25f);
  struct Case {
    const char* refused;
    std::string journal;
  };
  // The refused call is itself in the journal, because the fake notes it before answering 0; what
  // must be absent is everything between it and ReleaseFx. A refused ObtainFx yields no handle, so
  // its row has no ReleaseFx.
  const Case cases[] = {
      {"ObtainFx", "ObtainFx 0;"},
      {"SetRenderFxInput", "ObtainFx 0;BeginRenderFxDef;SetRenderFxInput 0 1 16x8 #17;ReleaseFx;"},
      {"SetRenderFxOutput",
       "ObtainFx 0;BeginRenderFxDef;SetRenderFxInput 0 1 16x8 #17;SetRenderFxInput 1 1 16x8 #34;"
       "SetRenderFxOutput 1 16x8;ReleaseFx;"},
      {"RenderFx", "ObtainFx 0;" + Frame(c, "34") + "ReleaseFx;"},
  };
  // The same object serves every case, so each row also shows that the failed frame before it left
  // the object able to start another. Each Refuse replaces the last one: the second row gets past
  // ObtainFx, which the first row refused.
  for (const Case& k : cases) {
    Journal();
    Refuse(k.refused);
    EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_POINTER) << k.refused;
    EXPECT_EQ(Journal(), k.journal) << k.refused;
  }
  // RenderFx is still refused from the last row; lifting that leaves the lock as the only reason
  // for the next failure.
  Refuse(nullptr);
  // A lock that cannot be taken ends the frame with its result.
  ComPtr<IDXARGBReadPtr> reader;
  // A read lock held on the output keeps the frame from taking it for writing. The journal below
  // places the locking after BeginRenderFxDef and before the first input is described, and the
  // handle is released on this way out too.
  ASSERT_EQ(out_->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, reader.PutVoid(), nullptr), S_OK);
  Journal();
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), DXTERR_TIMEOUT);
  EXPECT_EQ(Journal(), "ObtainFx 0;BeginRenderFxDef;ReleaseFx;");
}

// By path the handle stays obtained: the first frame after the name obtains it once more (a
// frame by record running meanwhile may have released it), later frames neither hand records
// over nor release; a record that differs returns the object to record mode.
TEST_F(TransitionObject, PathModeNeitherObtainsNorReleases) {
  const FrameCase& c = kFrameCases[2];
  ComPtr<IDXTransform> t = SetUpObject(c.format, true);
  ComPtr<IDXTOrvalis> effect;
  ASSERT_EQ(t.As(&effect), S_OK);
  effect->put_Progress(0.25f);
  Journal();
  BSTR path = SysAllocString(u"Überblendungen/Weich");
  ASSERT_EQ(effect->put_FxName(path), S_OK);
  // The caller's string is freed before any frame runs, yet the next frame obtains by the same
  // path, so the object has to keep a copy of its own.
  SysFreeString(path);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
  // "be" of the word would be read as part of \xDC.
  const std::string obtained =
      "ObtainFxByNameA \xDC"
      "berblendungen/Weich;";
  EXPECT_EQ(Journal(), "SetStoreFxType 2;" + obtained) << "in the 8-bit code page";
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Journal(), obtained + Frame(c, "34"));
  // This is the second frame after the name, so its journal has no obtain in front. The refusal
  // comes before RenderFx, hence the empty render text.
  Refuse("SetRenderFxInfo");
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(Journal(), Frame(c, "34", "") + "SetRenderFxInput 2 0 0x0 none;")
      << "the hold is given back, the handle kept";
  Refuse(nullptr);

  // No record has been put yet, so the render record is empty and a length of 0 equals it. The
  // object therefore stays in path mode, and the next frame neither obtains nor releases.
  BYTE same = 0;
  ASSERT_EQ(effect->put_FX(0, &same), S_OK) << "the render record's own bytes change nothing";
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Journal(), Frame(c, "34"));
  // These 120 bytes differ from the empty render record, which ends path mode. The frame still
  // hands over a length of 0: it renders the current record, which put_FX has not filled here.
  // SetParams, tested below, reaches both records.
  std::vector<BYTE> record = CountingRecord(120, 1);
  ASSERT_EQ(effect->put_FX(120, record.data()), S_OK);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Journal(), "ObtainFx 0;" + Frame(c, "34") + "ReleaseFx;")
      << "back in record mode, rendering the current record";
  // A null name is accepted and goes to the engine as null, not as an empty string.
  EXPECT_EQ(effect->put_FxName(nullptr), S_OK);
  EXPECT_EQ(Journal(), "SetStoreFxType 2;ObtainFxByNameA (null);");
}

// Covers the 4096-byte limit from both sides, the generation id that tells a host of a change, and
// the two ways in and out: put_FX with get_FX, and SetParams with GetParams.
TEST_F(TransitionObject, RecordsPutGotAndSetAsParameters) {
  ComPtr<IDXTransform> t = SetUpObject(DXPF_RGB32, true);
  ComPtr<IDXTOrvalis> effect;
  ComPtr<IHostEffectParams> params;
  ASSERT_EQ(t.As(&effect), S_OK);
  ASSERT_EQ(t.As(&params), S_OK);
  // One byte over the limit, so the same buffer serves the refused put of 4097 and the accepted
  // one of 4096. The values wrap after 255.
  std::vector<BYTE> record = CountingRecord(4097, 3);
  EXPECT_EQ(effect->put_FX(4097, record.data()), E_INVALIDARG);
  EXPECT_EQ(effect->put_FX(10, nullptr), E_POINTER);
  ULONG id = 0, after = 0;
  t->GetGenerationId(&id);
  ASSERT_EQ(effect->put_FX(4096, record.data()), S_OK);
  t->GetGenerationId(&after);
  // One put raises the id by exactly one, and the refused puts came before the first reading.
  EXPECT_EQ(after, id + 1);
  ASSERT_EQ(effect->put_FX(4096, record.data()), S_OK);
  t->GetGenerationId(&id);
  EXPECT_EQ(id, after) << "the same bytes again";

  std::vector<BYTE> got(4096, 0);
  // The size goes in as the room in the caller's buffer and comes out as the record's length. With
  // 4095 for a 4096-byte record the call fails and leaves the size alone; with 5000 it comes back
  // as 4096.
  ULONG size = 4095;
  EXPECT_EQ(effect->get_FX(&size, got.data()), E_INVALIDARG);
  EXPECT_EQ(size, 4095u) << "unchanged";
  size = 5000;
  ASSERT_EQ(effect->get_FX(&size, got.data()), S_OK);
  EXPECT_EQ(size, 4096u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), record.begin()));
  EXPECT_EQ(effect->get_FX(nullptr, got.data()), E_POINTER);

  // A record set as parameters reaches the current record and the one rendered next.
  EXPECT_EQ(params->SetParams(nullptr), E_FAIL);
  auto value = std::make_unique<ParamRecord>();
  value->length = 200;
  // Starting 7 bytes in makes the first byte 10 instead of 3, so these bytes cannot be mistaken
  // for the start of the record put earlier.
  std::copy_n(record.begin() + 7, 200, value->data);
  ASSERT_EQ(params->SetParams(value.get()), S_OK);
  auto back = std::make_unique<ParamRecord>();
  ASSERT_EQ(params->GetParams(back.get()), S_OK);
  EXPECT_EQ(back->length, 200u);
  EXPECT_EQ(std::memcmp(back->data, value->data, 200), 0);
  size = 4096;
  ASSERT_EQ(effect->get_FX(&size, got.data()), S_OK);
  EXPECT_EQ(size, 200u);
  EXPECT_EQ(params->GetParams(nullptr), E_FAIL);
  Journal();
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // "ObtainFx 200;" is 13 characters long; the rest of the frame is checked in the tests above.
  EXPECT_EQ(Journal().substr(0, 13), "ObtainFx 200;");

  // Only the length is changed. Unlike put_FX, which refuses a long record and keeps the old one,
  // SetParams loses the 200 bytes set before.
  value->length = 4097;
  EXPECT_EQ(params->SetParams(value.get()), -1) << "too long: the current record is emptied";
  ASSERT_EQ(params->GetParams(back.get()), S_OK);
  EXPECT_EQ(back->length, 0u);
}

// The order matters here: the type has to be read before the first GetInfo, because reading the
// block is what turns it from 0 to 1.
TEST_F(TransitionObject, HostInformationQualityAndPresets) {
  ComPtr<IDXTransform> t = SetUpObject(DXPF_RGB24, true);
  ComPtr<IHostEffectInfo> info;
  ComPtr<IDXTOrvalis> effect;
  ASSERT_EQ(t.As(&info), S_OK);
  ASSERT_EQ(t.As(&effect), S_OK);
  ULONG type = 9;
  ASSERT_EQ(effect->get_Type(&type), S_OK);
  EXPECT_EQ(type, 0u);
  // The 0xEE filling shows where GetInfo stops writing: after 16 bytes when 16 are asked for, and
  // after the block's 32 when 40 are.
  BYTE block[40];
  std::memset(block, 0xEE, sizeof block);
  ASSERT_EQ(info->GetInfo(block, 16), S_OK);
  HostInfoBlock expected{5, 0, 3.0, 1, 2, 577, 0};
  EXPECT_EQ(std::memcmp(block, &expected, 16), 0);
  EXPECT_EQ(block[16], 0xEE) << "only the bytes asked for";
  ASSERT_EQ(info->GetInfo(block, 40), S_OK);
  EXPECT_EQ(std::memcmp(block, &expected, 32), 0);
  EXPECT_EQ(block[32], 0xEE);
  EXPECT_EQ(info->GetInfo(nullptr, 4), E_POINTER);
  effect->get_Type(&type);
  EXPECT_EQ(type, 1u) << "a host read the block";
  LONG capabilities = 7;
  EXPECT_EQ(effect->get_Capabilities(&capabilities), S_OK);
  EXPECT_EQ(capabilities, 0);

  ASSERT_EQ(info->SetQuality(1.7), S_OK);
  float quality = 0;
  ASSERT_EQ(t->GetQuality(&quality), S_OK);
  EXPECT_EQ(quality, 1.0f) << "clamped and passed to the transform";

  ComPtr<IHostEffectPresets> presets;
  ASSERT_EQ(t.As(&presets), S_OK);
  LONG count = 0;
  ASSERT_EQ(presets->GetPresetCount(&count), S_OK);
  EXPECT_EQ(count, 18) << "the fake store's count";
  // Filled with x so that a call that wrote nothing would be noticed.
  OLECHAR name[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_EQ(presets->GetPresetName(2, name, 4), S_OK);
  EXPECT_EQ(name[0], 0) << "the fake gives no name: an empty one, terminated";
  // With 18 presets the valid indexes run from 0 to 17, so 18 is the first one past the end.
  EXPECT_EQ(presets->SelectPreset(18), E_INVALIDARG);
  EXPECT_EQ(presets->SelectPreset(-1), E_INVALIDARG);
  ASSERT_EQ(presets->SelectPreset(3), S_OK);
  ComPtr<IHostEffectParams> params;
  ASSERT_EQ(t.As(&params), S_OK);
  auto current = std::make_unique<ParamRecord>();
  // Selecting a preset replaces the current record, which GetParams then reads.
  params->GetParams(current.get());
  EXPECT_EQ(current->length, 19u) << "the size the fake store answers";
}

// Uses an object that is neither sited nor set up, so all that is asked here has to work before
// Setup.
TEST_F(TransitionObject, InterfacesSafetyAndPages) {
  ComPtr<IUnknown> object = NewObject<IUnknown>();
  const IID* const ids[] = {&IID_IHostEffectInfo,    &IID_IHostEffectKeyframes, &IID_IHostEffectPresets,
                            &IID_IPersistStreamInit, &IID_IHostEffectParams,    &IID_IDXTOrvalis,
                            &IID_IDispatch,          &IID_IMarshal,             &IID_IDXEffect,
                            &IID_IObjectSafety,      &IID_IPersistStorage,      &IID_ISpecifyPropertyPages,
                            &IID_IPersistPropertyBag, &IID_IDXTransform,        &IID_IDXBaseObject,
                            &IID_IObjectWithSite,    &IID_IDXSurfacePick};
  // COM's identity rule: asking for IUnknown through any interface of an object must give the same
  // pointer, which hosts compare to tell objects apart.
  for (const IID* id : ids) {
    ComPtr<IUnknown> p, identity;
    ASSERT_EQ(object->QueryInterface(*id, p.PutVoid()), S_OK) << winplat::GuidText(*id);
    ASSERT_EQ(p->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), object.Get()) << winplat::GuidText(*id);
  }
  ComPtr<IUnknown> none;
  // IPersistStreamInit is answered above, but IPersistStream is a separate interface and is not.
  EXPECT_EQ(object->QueryInterface(IID_IPersistStream, none.PutVoid()), E_NOINTERFACE);

  ComPtr<IObjectSafety> safety;
  ASSERT_EQ(object.As(&safety), S_OK);
  DWORD supported = 0, enabled = 0;
  ASSERT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStorage, 3, 2), S_OK);
  ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistStorage, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 1u);
  EXPECT_EQ(enabled, 2u);
  // The options are kept for each interface apart: those set for IPersistStorage leave IDispatch
  // at 0.
  ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDXTransform, &supported, &enabled), E_NOINTERFACE)
      << "only the object's table";
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDXTransform, 1, 1), E_NOINTERFACE);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);

  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(object.As(&pages), S_OK);
  CAUUID list{};
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_EQ(list.pElems[0], CLSID_DXTOrvalisPropPage);
  // GetPages allocates the array and the caller frees it.
  CoTaskMemFree(list.pElems);

  // Set by name, as a timeline's property setter sets it.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(object.As(&dispatch), S_OK);
  // All lower case on purpose, since dispatch names are matched without regard to case. It is an
  // array because LPOLESTR points to characters that are not const.
  OLECHAR fx_name[] = u"fxname";
  LPOLESTR names[] = {fx_name};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, DISPID_Orvalis_FxName);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"Wipes/Iris");
  // A property put through Invoke has to pass its value as a named argument with this id; it is
  // the one name counted in params.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &put, 1, 1};
  Journal();
  ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&value);
  EXPECT_EQ(Journal(), "SetStoreFxType 2;ObtainFxByNameA Wipes/Iris;");
  VARIANT type;
  VariantInit(&type);
  DISPPARAMS no_args{nullptr, nullptr, 0, 0};
  // The type is reached as a method and the duration below as a property, so the flags differ.
  ASSERT_EQ(dispatch->Invoke(DISPID_Orvalis_GetType, IID_NULL, 0, DISPATCH_METHOD, &no_args, &type, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(type.vt, VT_UI4);
  VARIANT duration;
  VariantInit(&duration);
  ASSERT_EQ(dispatch->Invoke(DISPID_DXE_DURATION, IID_NULL, 0, DISPATCH_PROPERTYGET, &no_args, &duration, nullptr,
                             nullptr),
            S_OK);
  EXPECT_EQ(duration.vt, VT_R4);
  EXPECT_EQ(duration.fltVal, 2.0f);
}

// Without an engine the object cannot be made, and the failed attempt is not repeated.
TEST(TransitionObjectAlone, NotMadeWithoutAnEngine) {
  // No engine is named in this registry yet, and there is no fixture here to do it.
  ScratchRegistry registry;
  winplat::ComServer server{std::span<const winplat::ClassEntry>()};
  void* out = nullptr;
  EXPECT_EQ(CreateDXTOrvalis(server, nullptr, IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The failed creation must not leave a lock behind, or the server could never be unloaded.
  EXPECT_EQ(server.LockCount(), 0);
  NameEngine(WindowsPath(ORV_FAKE_ENGINE));
  // Naming an engine after the first failure comes too late, which is why the fixture's SetUp
  // names it before any object is made.
  EXPECT_EQ(CreateDXTOrvalis(server, nullptr, IID_IUnknown, &out), E_NOINTERFACE);
}

}  // namespace
