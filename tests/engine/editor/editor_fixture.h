// What the editor controls' tests share: the window layer headless on the test's clock, an
// editor context with the three control classes registered, the engine's caches, a host
// dialog holding the controls, synthetic video inputs behind the preview source hook, and
// PNG snapshots compared with pinned pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/programs/engine_caches.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/geometry_canvas.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/preview_source.h"
#include "engine/editor/time_slide.h"
#include "engine/store/editor_context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/ui_test_support.h"

class EngineCachesForEditor : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_NE(EngineCachesCreate(), 0); }
  void TearDown() override { EngineCachesDestroy(); }
};
inline ::testing::Environment* const kEditorEngineCaches =
    ::testing::AddGlobalTestEnvironment(new EngineCachesForEditor);

// Video inputs A and B made of their own coordinates, at any size the renderer asks for.
struct SyntheticInputs {
  static constexpr std::uint32_t kWidth = 200;
  static constexpr std::uint32_t kHeight = 160;
  int pictures = 0;

  static std::uint8_t Value(int input, int plane, std::int32_t x, std::int32_t y) {
    if (input == INPUT_A) return static_cast<std::uint8_t>(plane == 1 ? x * 255 / 200 : plane == 2 ? y * 255 / 160 : 60);
    return static_cast<std::uint8_t>(plane == 1 ? 230 : plane == 2 ? ((x / 20 + y / 20) % 2) * 200 : 40 + y);
  }
  static int Pull(const InputQuery* q) {
    auto* self = static_cast<SyntheticInputs*>(q->context);
    if (q->frame_count) {
      *q->frame_count = 100;
      return 1;
    }
    if (q->size) {
      *q->size = {kWidth, kHeight};
      return 1;
    }
    ++self->pictures;
    Picture* p = q->picture;
    for (int plane = 1; plane < 4; ++plane)
      for (std::int32_t y = 0; y < p->height; ++y)
        for (std::int32_t x = 0; x < p->width; ++x) *PictureAt(p, plane, x, y) = Value(q->input, plane, x, y);
    return 1;
  }
};

// Ids of the controls in the host dialog.
constexpr int kPreviewId = 100;
constexpr int kSmallPreviewId = 101;
constexpr int kCanvasId = 104;

inline const DLGITEMTEMPLATE kHostItems[] = {
    {WS_CHILD | WS_VISIBLE, 0, 4, 4, 120, 80, kPreviewId, kWinViewClass, ""},
    {WS_CHILD | WS_VISIBLE, 0, 4, 100, 40, 32, kSmallPreviewId, kWinViewClass, ""},
    {WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 130, 4, 140, 110, kCanvasId, kWinPosClass, ""},
};
inline const DLGTEMPLATE kHostDialog{DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, std::size(kHostItems), 10, 10,
                                     276, 140, nullptr, "Editor controls", 8, "MS Sans Serif", kHostItems};

class EditorControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(PreviewCacheCreate(), 0);
    context_ = EditorContextCreate();
    ASSERT_NE(context_, nullptr);
    WinViewRegisterClass();
    TimeSlideRegisterClass();
    WinPosRegisterClass();
    PreviewVideoSourceSet(&inputs_, SyntheticInputs::Pull);
  }
  void TearDown() override {
    UiTest::TearDown();
    WinViewUnregisterClass();
    TimeSlideUnregisterClass();
    WinPosUnregisterClass();
    PreviewVideoSourceSet(nullptr, nullptr);
    EditorContextFree(context_);
    PreviewCacheDestroy();
  }
  static INT_PTR HostProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }
  // The host dialog with its controls attached to the context.
  HWND OpenHost() {
    HWND dialog = CreateDialogIndirectParamA(Self(), &kHostDialog, nullptr, HostProc, 0);
    EXPECT_NE(dialog, nullptr);
    for (int id : {kPreviewId, kSmallPreviewId})
      SendDlgItemMessageA(dialog, id, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(context_));
    SendDlgItemMessageA(dialog, kCanvasId, WM_COMMAND, WINPOS_ATTACH, reinterpret_cast<LPARAM>(context_));
    return dialog;
  }

  EditorContext* context_ = nullptr;
  SyntheticInputs inputs_;
};

// The pixels of a PNG file, row by row; empty when it cannot be read.
inline std::vector<COLORREF> PngPixels(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  HBITMAP bitmap = bytes.empty() ? nullptr : GdiBitmapFromPng(bytes.data(), bytes.size());
  std::vector<COLORREF> pixels;
  if (!bitmap) return pixels;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  *width = info.bmWidth;
  *height = info.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return pixels;
}

// Snapshots the window to name.png in the working folder and compares it with the picture
// pinned under tests/engine/editor/golden.
inline void ExpectPinnedSnapshot(HWND window, const std::string& name) {
  const std::string actual = name + ".png";
  ASSERT_TRUE(winplat::ui::driver::Snapshot(window, actual));
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string golden = std::string(source) + "/tests/engine/editor/golden/" + actual;
  int aw = 0, ah = 0, gw = 0, gh = 0;
  const std::vector<COLORREF> a = PngPixels(actual, &aw, &ah);
  const std::vector<COLORREF> g = PngPixels(golden, &gw, &gh);
  ASSERT_FALSE(g.empty()) << "no pinned picture " << golden << " (the snapshot is " << actual << ")";
  ASSERT_EQ(aw, gw);
  ASSERT_EQ(ah, gh);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != g[i];
  EXPECT_EQ(differing, 0u) << actual << " differs from " << golden;
}
