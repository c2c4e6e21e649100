// A text object over a scratch style folder: the editing services' module registered with the
// stand-in of the text effect, drive C: the file system's root, the module's folder a scratch
// folder holding the style folder "S40713_Kelvane_A" into which tests write text-style files,
// videos made by ffmpeg and small animation templates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/des/des_fixture.h"
#include "style/construction/text_object.h"
#include "style/timeline/guid_constants.h"

// The server the text objects of the tests hold.
inline winplat::ComServer& TextTestServer() {
  static winplat::ComServer server({});
  return server;
}

// A new text object of a module at the Windows path.
inline winplat::ComPtr<IPLText2> MakeTextObject(const std::string& module_path) {
  winplat::ComPtr<IPLText2> object;
  EXPECT_EQ(winplat::CreateObject<Kelvane_AText>(IID_IPLText2, object.PutVoid(), TextTestServer(), module_path), S_OK);
  return object;
}

inline Kelvane_AText& TextOf(const winplat::ComPtr<IPLText2>& object) {
  return *static_cast<Kelvane_AText*>(object.Get());
}

inline bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A small animation template whose root track runs from 0 to length seconds.
inline std::string TemplateBytes(double length) {
  std::string bytes;
  const auto u32 = [&bytes](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  const auto f64 = [&bytes](double v) { bytes.append(reinterpret_cast<const char*>(&v), 8); };
  u32(0xBABEB00B);
  u32(0);
  u32(1);   // the track tree
  u32(28);  // its length
  u32(7);   // depth
  f64(0.0);
  f64(length);
  u32(0);  // keyframes
  u32(0);  // children
  return bytes;
}

class TextObjectTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    // The text effect, whose members a render asks for (every registration is a synced rewrite
    // of the registry file, so only this one).
    ASSERT_EQ(winplat::des::UpdateClassRegistry(CLSID_TextEffect, TRUE), S_OK);
    setenv("ORV_DRIVES", "C=/", 1);
    style_dir_ = registry_.dir() + "/S40713_Kelvane_A";
    std::filesystem::create_directory(style_dir_);
    Renew();
  }
  void TearDown() override {
    object_.Reset();
    unsetenv("ORV_DRIVES");
    DesTest::TearDown();
  }

  Kelvane_AText& Text() { return TextOf(object_); }
  // A new object in place of the test's: the look records start afresh.
  void Renew() {
    object_ = MakeTextObject("C:" + registry_.dir() + "/S40713_Kelvane_A.so");
    ASSERT_TRUE(object_);
  }

  // Writes a file of the style folder.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(style_dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // A text-style file whose root holds body.
  void WriteStyle(const std::string& name, const std::string& body) {
    Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<textstyle>" + body + "</textstyle>\n");
  }
  // A video of the style folder, made by ffmpeg, of the given length in seconds (whole frames
  // at 24 per second).
  void MakeVideo(const std::string& name, double seconds) {
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=32x24:rate=24 -t " +
                                std::to_string(seconds) + " -c:v mpeg4 '" + style_dir_ + "/" + name + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::string style_dir_;
  winplat::ComPtr<IPLText2> object_;
};
