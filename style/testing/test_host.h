// A host for tests: the host's data processors and component interfaces answered from a
// fixture, with counters of live objects, a log of every call, and planned failures, null
// results and hooks on chosen calls.
//
// Operations are named "Interface::Method" in the log and in plans. A data object lives while
// the host or any handle it gave out holds it; the live counters therefore reach 0 only when
// the host is gone and every handle the style took was released once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "style/construction/host_com_interfaces.h"
#include "style/testing/host_fixture.h"

namespace testhost {

enum class Kind { kVideoData, kMusicData, kSlice, kTimedData, kAudioInfo, kFactory, kAppInfo, kMediaData,
                  kMediaSource, kStyleEvent, kCount };

// Objects of every kind, or of one, that are alive in the process.
int LiveObjects();
int LiveObjects(Kind kind);

class HostLog {
 public:
  struct Outcome {
    HRESULT result = S_OK;
    // Answer success with nothing: a null pointer or a 0 handle.
    bool null = false;
  };

  // Records a call with a detail (its arguments, as text), runs the hooks planned for it and
  // tells what the call is to answer.
  Outcome Enter(std::string_view op, std::string detail = {});

  // Plans for call number nth of op (counted from 1), or for every call when nth is 0.
  void FailCall(std::string op, HRESULT result, int nth = 0);
  void NullResult(std::string op, int nth = 0);
  void OnCall(std::string op, int nth, std::function<void()> hook);

  // Off: calls are counted but not kept (for long runs).
  void SetRecording(bool on);
  std::vector<std::string> Calls() const;
  std::vector<std::string> Details(std::string_view op) const;
  int CallCount(std::string_view op) const;

 private:
  struct Plan {
    std::string op;
    int nth;
    HRESULT result;
    bool null;
    std::function<void()> hook;
  };
  struct Entry {
    std::string op;
    std::string detail;
  };

  mutable std::mutex mutex_;
  bool recording_ = true;
  std::vector<Entry> calls_;
  std::vector<std::pair<std::string, int>> counts_;
  std::vector<Plan> plans_;
};

class TestVideoData;
class TestMusicData;
class TestFactory;

class TestHost {
 public:
  explicit TestHost(Fixture fixture);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  HostLog& Log() { return *log_; }
  const Fixture& GetFixture() const { return *fixture_; }

  // The application info; the host keeps one reference.
  IPLAppInfo* AppInfo() const { return app_.Get(); }
  // New handles of the host's objects: the receiver releases each once.
  HostHandle VideoHandle();
  HostHandle MusicHandle();
  HostHandle FactoryHandle();

  // An event sink that keeps every (progress, maximum) it is fired with.
  IPLStyleEvent* EventSink() const { return sink_.Get(); }
  std::vector<std::pair<LONG, LONG>> Fired() const;

 private:
  std::shared_ptr<const Fixture> fixture_;
  std::shared_ptr<HostLog> log_;
  TestVideoData* video_;
  TestMusicData* music_;
  TestFactory* factory_;
  winplat::ComPtr<IPLAppInfo> app_;
  winplat::ComPtr<IPLStyleEvent> sink_;
};

}  // namespace testhost
