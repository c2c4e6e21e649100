// A scratch registry with the editing services' module registered, the component layer
// entered, and small helpers for building timelines through their interfaces.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/des/timeline.h"
#include "platform/win/path_map.h"
#include "platform/com/com_fixture.h"

class DesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string module;
    ASSERT_TRUE(winplat::WindowsPathOf(ORV_DES_MODULE, &module));
    std::string escaped;
    for (char c : module) {
      if (c == '\\' || c == '"') escaped.push_back('\\');
      escaped.push_back(c);
    }
    for (const CLSID* clsid : {&CLSID_AMTimeline, &CLSID_PropertySetter}) {
      ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\CLSID\\" + winplat::GuidText(*clsid) +
                              "\\InprocServer32]\n@=\"" + escaped + "\"\n");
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

  ScratchRegistry registry_;
  winplat::ComPtr<IAMTimeline> timeline_;
};
