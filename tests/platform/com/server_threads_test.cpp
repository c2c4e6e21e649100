// Objects of one server created and released from several threads at once while unused
// servers are unloaded under them.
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
#include "platform/win/path_map.h"
#include "sample_server.h"

namespace {

// Six threads each create, write, read back and release an object 150 times while another thread
// keeps freeing unused servers, so the module may be unloaded and loaded again between rounds.
// Only the main thread enters COM, in the multithreaded model, and the others rely on that.
// Failures are gathered in an atomic counter and checked once all threads are joined.
TEST(ComThreads, ConcurrentCreationReleaseAndUnload) {
  ScratchRegistry registry;
  std::string path;
  ASSERT_TRUE(winplat::WindowsPathOf(ORV_SAMPLE_SERVER, &path));
  std::string escaped;
  for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\CLSID\\" + winplat::GuidText(CLSID_SampleThing) +
                          "\\InprocServer32]\n@=\"" + escaped + "\"\n");
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);

  constexpr int kThreads = 6;
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::thread unloader([&] {
    while (!done.load()) CoFreeUnusedLibraries();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        winplat::ComPtr<ISampleThing> thing;
        if (CoCreateInstance(CLSID_SampleThing, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleThing, thing.PutVoid()) !=
            S_OK) {
          ++failures;
          continue;
        }
        winplat::ComPtr<ISampleThing> copy(thing.Get());
        LONG count = -1;
        // Each thread and round has its own value, as i stays below 1000: thread 2 in round 7
        // writes 2007. A mix-up between objects would show as a wrong count.
        if (thing->put_Count(t * 1000 + i) != S_OK || copy->get_Count(&count) != S_OK || count != t * 1000 + i)
          ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Set only after the workers are joined, so unloading goes on during all their rounds.
  done = true;
  unloader.join();
  EXPECT_EQ(failures.load(), 0);
  CoUninitialize();
  void* handle = dlopen(ORV_SAMPLE_SERVER, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(handle, nullptr) << "every object was released, so the server was unloaded";
  if (handle) dlclose(handle);
}

}  // namespace
