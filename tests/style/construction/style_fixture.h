// For tests of the style object: a style made in the test's own process (no module), the
// editing services registered in a scratch registry, a scratch temporary folder, and the
// productions the tests make.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/server.h"
#include "platform/des/des_fixture.h"
#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_write.h"
#include "style/construction/progress.h"
#include "style/construction/style_server.h"
#include "style/testing/test_host.h"

inline constexpr char kStylePathA[] = "C:\\Styles\\S40713_Kelvane_A.dll";
inline constexpr char kStylePathB[] = "C:\\Styles\\S40714_Kelvane_B.dll";

// A style object of class Style, as if its module lived at path.
template <typename Style>
winplat::ComPtr<IPLStyle> NewStyle(const char* path) {
  winplat::ComPtr<IPLStyle> style;
  EXPECT_EQ(winplat::CreateObject<StyleObject<Style>>(IID_IPLStyle, style.PutVoid(), nullptr, std::string(path)),
            S_OK);
  return style;
}

inline style::GenericStyle* Generic(const winplat::ComPtr<IPLStyle>& style) {
  return static_cast<style::GenericStyle*>(style.Get());
}

class StyleTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-style-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
    const char* old = std::getenv("TMPDIR");
    oldTemp_ = old ? old : "";
    hadTemp_ = old != nullptr;
    setenv("TMPDIR", temp_.c_str(), 1);
    ClearProgress();
  }
  void TearDown() override {
    ClearProgress();
    if (hadTemp_)
      setenv("TMPDIR", oldTemp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    std::filesystem::remove_all(temp_, ec);
    DesTest::TearDown();
  }
  static void ClearProgress() {
    ProgressLock lock;
    TheProgressState() = ProgressState{};
  }
  // Files left in the scratch temporary folder.
  int TempFiles() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp_)) ++n;
    return n;
  }

  // Writes the style's model as a final (or preview) timeline: its XTL text, checked by the
  // validator and the coverage check.
  std::string BuildXtl(IPLStyle* style, testhost::TestHost& host, LONG preview = 0) {
    winplat::ComPtr<IAMTimeline> built;
    EXPECT_EQ(style->ProcessPelaroTimeLine(host.AppInfo(), built.Put(), &preview), S_OK);
    if (!built) return {};
    for (const winplat::des::Problem& p : winplat::des::ValidateTimeline(built.Get()))
      ADD_FAILURE() << p.where << ": " << p.what;
    for (const winplat::des::Problem& p : winplat::des::CoverageProblems(built.Get()))
      ADD_FAILURE() << p.where << ": " << p.what;
    std::string text, problem;
    EXPECT_TRUE(winplat::des::WriteXtl(built.Get(), &text, &problem)) << problem;
    return text;
  }

  std::string temp_;
  std::string oldTemp_;
  bool hadTemp_ = false;
};

// The two productions the golden timelines are made of. The first: one song over three
// videos, one of them with its own sound and a highlight, and two pictures. The second: two
// songs brought to one peak level over two videos and a picture.
inline testhost::Fixture GoldenProduction(int which) {
  if (which == 0) {
    testhost::Fixture f =
        testhost::MakeProduction(45.0f, 120.0f, 3, 120.0f, 12, {"C:\\Pictures\\beach.jpg", "C:\\Pictures\\hills.jpg"});
    f.sources[0].hasSync = 1;
    f.sources[1].highlights = {{10.0f, 12.0f}};
    f.preferences.flags = 0x1;
    f.preferences.seed = 42;
    return f;
  }
  testhost::Fixture f = testhost::MakeProduction(30.0f, 100.0f, 2, 80.0f, 8, {"C:\\Pictures\\harbour.jpg"});
  f.songs.push_back(testhost::MakeSong("second.wav", 40.0f, 128.0f));
  f.songs[1].tag = 7;
  f.songs[1].negativePeak = -8192;
  f.refMusicDuration = 70.0f;
  f.sources[1].hasSync = 1;
  f.preferences.flags = 0x1 | 0x1000;
  f.preferences.seed = 123456;
  return f;
}
