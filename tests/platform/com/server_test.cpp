// A sample server module found through the registry, created, released and unloaded.
#include "platform/com/server.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"
#include "sample_server.h"

namespace {

using winplat::ComPtr;

// Whether the sample module is mapped now, asked without loading it.
bool SampleMapped() {
  // RTLD_NOLOAD gives a handle only if the module is already mapped, but that handle counts as a
  // reference. Without the dlclose below, the check itself would keep the module mapped and spoil
  // later checks.
  void* handle = dlopen(ORV_SAMPLE_SERVER, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// The sample module's own answer to DllCanUnloadNow, asked without loading it.
HRESULT SampleCanUnloadNow() {
  void* handle = dlopen(ORV_SAMPLE_SERVER, RTLD_NOW | RTLD_NOLOAD);
  // E_UNEXPECTED marks a module that is not mapped or lacks the export, so it can't be mistaken
  // for S_OK or S_FALSE.
  if (!handle) return E_UNEXPECTED;
  const auto fn = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
  // Called while the handle is still held, so the code can't be unmapped during the call.
  const HRESULT hr = fn ? fn() : E_UNEXPECTED;
  dlclose(handle);
  return hr;
}

// The registry entries hold Windows paths, so the host path of the module is translated first.
// EXPECT is used because a fatal assertion can't return from a function with a result.
std::string SampleWindowsPath() {
  std::string path;
  EXPECT_TRUE(winplat::WindowsPathOf(ORV_SAMPLE_SERVER, &path));
  return path;
}

// Escapes text for a quoted value in a .reg file: C:\a becomes C:\\a.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Classes of the sample module written by hand, as a registration would leave them.
void RegisterByHand() {
  // Both sample classes get this same default value, so the missing class leads to a real module
  // that does not know it. The third key imported below names a module file that does not exist.
  const std::string server = "@=\"" + Escaped(SampleWindowsPath()) + "\"\n";
  ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\CLSID\\" + winplat::GuidText(CLSID_SampleThing) + "\\InprocServer32]\n" +
                          server + "[HKEY_CLASSES_ROOT\\CLSID\\" + winplat::GuidText(CLSID_SampleMissing) +
                          "\\InprocServer32]\n" + server +
                          "[HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32]\n"
                          "@=\"C:\\\\no\\\\such\\\\module.so\"\n");
}

// Each test starts and ends with the sample module unmapped. TearDown runs after the test body's
// local pointers are destroyed, so a server still mapped after CoUninitialize points to a leaked
// reference or lock.
class ComServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SampleMapped());
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_FALSE(SampleMapped()) << "the last CoUninitialize unloads unused servers";
  }
  ScratchRegistry registry_;
};

TEST_F(ComServerTest, CreateReleaseAndUnload) {
  RegisterByHand();
  ComPtr<ISampleThing> thing;
  ASSERT_EQ(CoCreateInstance(CLSID_SampleThing, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleThing, thing.PutVoid()),
            S_OK);
  EXPECT_TRUE(SampleMapped());
  EXPECT_EQ(SampleCanUnloadNow(), S_FALSE) << "an object holds the server";

  BSTR name = SysAllocString(u"first");
  EXPECT_EQ(thing->put_Name(name), S_OK);
  SysFreeString(name);
  BSTR back = nullptr;
  ASSERT_EQ(thing->get_Name(&back), S_OK);
  EXPECT_EQ(winplat::BstrView(back), u"first");
  SysFreeString(back);

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(thing.As(&unknown), S_OK);
  ComPtr<ISampleThing> again;
  ASSERT_EQ(unknown.As(&again), S_OK);
  // One object answers for both interfaces, so going through IUnknown and back must give the same
  // pointer. From here three smart pointers hold it.
  EXPECT_EQ(again.Get(), thing.Get());
  ComPtr<IClassFactory> not_there;
  EXPECT_EQ(thing.As(&not_there), E_NOINTERFACE);
  EXPECT_EQ(not_there.Get(), nullptr);

  CoFreeUnusedLibraries();
  EXPECT_TRUE(SampleMapped()) << "a server in use stays";
  thing.Reset();
  unknown.Reset();
  // The reference in again is still left, so the server must go on refusing to unload.
  EXPECT_EQ(SampleCanUnloadNow(), S_FALSE);
  again.Reset();
  // Being ready to unload does not unmap the module; that takes the CoFreeUnusedLibraries call
  // that follows.
  EXPECT_EQ(SampleCanUnloadNow(), S_OK);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(SampleMapped());
}

TEST_F(ComServerTest, ClassFactoryAndServerLocks) {
  RegisterByHand();
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_SampleThing, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(SampleCanUnloadNow(), S_FALSE) << "a held class factory holds the server";
  // The lock is counted by the server and not by this factory pointer, so it outlives the Reset on
  // the next line.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(SampleCanUnloadNow(), S_FALSE) << "so does a server lock";
  CoFreeUnusedLibraries();
  ASSERT_TRUE(SampleMapped());
  ASSERT_EQ(CoGetClassObject(CLSID_SampleThing, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.PutVoid()), S_OK);
  // Takes back the lock set through the earlier factory pointer; any factory of the server will
  // do. The new pointer and the object made below now hold the server instead.
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);

  ComPtr<IUnknown> outer_object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer_object.PutVoid()), S_OK);
  // Starts out non-null, so finding null afterwards proves that the failed call cleared it.
  void* out = &out;
  EXPECT_EQ(factory->CreateInstance(outer_object.Get(), IID_ISampleThing, &out), CLASS_E_NOAGGREGATION)
      << "an aggregated object is asked for its IUnknown only";
  EXPECT_EQ(out, nullptr);
  // IUnknown is the interface an aggregating caller has to ask for, so here the refusal comes from
  // the class itself: CreateThing rejects any outer object.
  EXPECT_EQ(factory->CreateInstance(outer_object.Get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  outer_object.Reset();
  factory.Reset();
  EXPECT_EQ(SampleCanUnloadNow(), S_OK);
}

TEST_F(ComServerTest, ClassesThatCannotBeCreated) {
  RegisterByHand();
  const CLSID unknown_class{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  CLSID no_module{};
  ASSERT_TRUE(winplat::ParseGuid(std::string_view("{00000000-1111-2222-3333-444444444444}"), &no_module));
  // The rows fail at different stages: no class key at all, a module without the class, a class
  // registered only as an in-process server but asked for as a local one, and a module path that
  // leads nowhere.
  struct Case {
    const CLSID* clsid;
    DWORD context;
    HRESULT hr;
  } cases[] = {
      {&unknown_class, CLSCTX_ALL, REGDB_E_CLASSNOTREG},
      {&CLSID_SampleMissing, CLSCTX_ALL, CLASS_E_CLASSNOTAVAILABLE},  // the server lacks it
      {&CLSID_SampleThing, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
      {&no_module, CLSCTX_INPROC_SERVER, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    void* out = &out;
    EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, c.context, IID_IUnknown, &out), c.hr) << winplat::GuidText(*c.clsid);
    EXPECT_EQ(out, nullptr);
  }
  void* out = &out;
  // Asked directly, the server answers the same for a class it does not serve.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_SampleThing, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.PutVoid()), S_OK);
  // The factory above keeps the module mapped, so RTLD_NOLOAD finds it. The entry point is then
  // called without the runtime in between.
  void* handle = dlopen(ORV_SAMPLE_SERVER, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  const auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get(unknown_class, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  dlclose(handle);
}

// Does without the fixture because no thread may have entered COM when the first worker runs. Had
// the main thread already entered the multithreaded model, the worker's first creation would
// succeed, as the second half shows.
TEST(ComRuntime, InitialisationModels) {
  ScratchRegistry registry;
  RegisterByHand();
  std::thread([] {
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_SampleThing, nullptr, CLSCTX_ALL, IID_IUnknown, &out), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE still counts as an entry and needs its own CoUninitialize, while RPC_E_CHANGED_MODE
    // does not. The two successful calls are thus balanced by the first two CoUninitialize calls
    // below.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one too many: nothing happens
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "the model can change once uninitialised";
    CoUninitialize();
  }).join();

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  std::thread([] {
    // Destroyed when the thread's function ends, so the object is gone before the main thread
    // leaves COM and the module can be unmapped.
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_SampleThing, nullptr, CLSCTX_ALL, IID_IUnknown, object.PutVoid()), S_OK)
        << "a thread of a process with a multithreaded thread may create objects";
  }).join();
  CoUninitialize();
  EXPECT_FALSE(SampleMapped());
}

}  // namespace
