// A scratch registry with the editing services' module registered, the component layer
// entered, and small helpers for building timelines through their interfaces and for
// checking the XTL text they save.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/des/des_server.h"
#include "platform/des/media_det.h"
#include "platform/des/timeline.h"
#include "platform/des/xtl_write.h"
#include "baseline.h"

// The module's entry points. The tests link the module, so what they register is the very
// module that CoCreateInstance then finds.
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

class DesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The editing services' own classes; every write of the registry is a synced rewrite of
    // its file, so the stand-ins are registered only by the tests that ask for them.
    for (const CLSID* clsid : {&CLSID_AMTimeline, &CLSID_PropertySetter, &CLSID_MediaDet}) {
      ASSERT_EQ(winplat::des::UpdateClassRegistry(*clsid, TRUE), S_OK);
    }
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                               timeline_.PutVoid()),
              S_OK);
  }
  void TearDown() override {
    timeline_.Reset();
    CoUninitialize();
  }

 public:
  // A new node of the timeline.
  winplat::ComPtr<IAMTimelineObj> Node(TIMELINE_MAJOR_TYPE type) {
    winplat::ComPtr<IAMTimelineObj> node;
    EXPECT_EQ(timeline_->CreateEmptyNode(node.Put(), type), S_OK);
    return node;
  }
  // A node's interface I.
  template <typename I>
  static winplat::ComPtr<I> As(const winplat::ComPtr<IAMTimelineObj>& node) {
    winplat::ComPtr<I> out;
    EXPECT_EQ(node.As(&out), S_OK);
    return out;
  }
  // A timed node of the type.
  winplat::ComPtr<IAMTimelineObj> Timed(TIMELINE_MAJOR_TYPE type, REFERENCE_TIME start, REFERENCE_TIME stop) {
    winplat::ComPtr<IAMTimelineObj> node = Node(type);
    EXPECT_EQ(node->SetStartStop(start, stop), S_OK);
    return node;
  }

  // The timeline's XTL text.
  std::string Xtl() {
    std::string text, problem;
    EXPECT_TRUE(winplat::des::WriteXtl(timeline_.Get(), &text, &problem)) << problem;
    return text;
  }

  ScratchRegistry registry_;
  winplat::ComPtr<IAMTimeline> timeline_;
};

// Compares text with the baseline file of that name in tests/platform/des/baselines.
inline void ExpectBaseline(const std::string& name, const std::string& text) {
  ExpectBaselineIn("tests/platform/des/baselines", name, text);
}

// Whether xmllint reads the text as well-formed XML; what it says goes to *output.
inline bool XmllintAccepts(const std::string& text, std::string* output) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("orv-xtl-" + std::to_string(::getpid()) + ".xtl")).string();
  std::ofstream(path, std::ios::binary) << text;
  FILE* pipe = ::popen(("xmllint --noout '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return false;
  char buffer[512];
  output->clear();
  while (std::fgets(buffer, sizeof buffer, pipe)) *output += buffer;
  const int status = ::pclose(pipe);
  std::filesystem::remove(path);
  return status == 0;
}
