// The transition object made inside the test's process, bound to a fake engine that notes
// what each frame tells it, with surfaces the test fills.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "platform/com/runtime.h"
#include "platform/dxt/transform_factory.h"
#include "transition/dxt_orvalis.h"

using winplat::ComPtr;

class FakeEngineObject : public ::testing::Test {
 protected:
  void SetUp() override {
    NameEngine(WindowsPath(ORV_FAKE_ENGINE));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // A new object, answering T.
  template <typename T>
  ComPtr<T> NewObject() {
    ComPtr<T> object;
    EXPECT_EQ(CreateDXTOrvalis(server_, nullptr, T::kIid, object.PutVoid()), S_OK);
    return object;
  }

  // The object sited and set up with inputs A and (unless null) B and an output of the format
  // and size; the first pixel of A is opaque blue 0x11, B's 0x22.
  ComPtr<IDXTransform> SetUpObject(DXSAMPLEFORMATENUM format, bool with_b, ULONG width = 16, ULONG height = 8) {
    ComPtr<IDXTransform> t = NewObject<IDXTransform>();
    ComPtr<IDXTransformFactory> factory;
    EXPECT_EQ(winplat::CreateTransformFactory(1, factory.Put()), S_OK);
    ComPtr<IObjectWithSite> site;
    EXPECT_EQ(t.As(&site), S_OK);
    EXPECT_EQ(site->SetSite(factory.Get()), S_OK);
    a_ = Filled(format, width, height, 0x11);
    b_ = Filled(format, width, height, 0x22);
    out_ = Filled(format, width, height, 0);
    IUnknown* inputs[] = {a_.Get(), with_b ? b_.Get() : nullptr};
    IUnknown* output = out_.Get();
    EXPECT_EQ(t->Setup(inputs, 2, &output, 1, 0), S_OK);
    return t;
  }

  static ComPtr<IDXSurface> Filled(DXSAMPLEFORMATENUM format, ULONG width, ULONG height, BYTE first) {
    ComPtr<IDXSurface> s;
    EXPECT_EQ(winplat::CreateMemorySurface(format, width, height, IID_IDXSurface, s.PutVoid()), S_OK);
    ComPtr<IDXARGBReadWritePtr> w;
    EXPECT_EQ(s->LockSurface(nullptr, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr), S_OK);
    const DXSAMPLE sample{DXBASESAMPLE{first, 0, 0, 255}};
    w->PackAndMove(&sample, 1);
    return s;
  }

  // What the engine was told on this thread since the last call.
  static std::string Journal() {
    using Take = void (*)(char*, std::size_t);
    const auto take = reinterpret_cast<Take>(GetProcAddress(EngineModuleHandle(), "FakeEngine_TakeJournal"));
    char text[4096] = {};
    if (take) take(text, sizeof text);
    return text;
  }
  // The engine export of that name (without "Orv_") answers 0 on this thread; null: none.
  static void Refuse(const char* name) {
    using RefuseFn = void (*)(const char*);
    const auto refuse = reinterpret_cast<RefuseFn>(GetProcAddress(EngineModuleHandle(), "FakeEngine_Refuse"));
    ASSERT_NE(refuse, nullptr);
    refuse(name);
  }

  ScratchRegistry registry_;
  winplat::ComServer server_{std::span<const winplat::ClassEntry>()};
  ComPtr<IDXSurface> a_, b_, out_;
};

// A record of size bytes whose bytes count up from first.
inline std::vector<BYTE> CountingRecord(std::size_t size, BYTE first) {
  std::vector<BYTE> r(size);
  for (std::size_t i = 0; i < size; ++i) r[i] = static_cast<BYTE>(first + i);
  return r;
}
