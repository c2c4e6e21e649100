// Gradient fills reached as callers reach them: the imaging module loaded by name, its
// export bound by name, and its absence forced by the test setting.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_canvas.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"

namespace {

// The tests get GradientFill as callers do, from a module handle and an export name, then paint
// two-vertex rectangles and compare pixels with the interpolated colours. Vertex moves each 8-bit
// channel into the high byte of a 16-bit one, so 166 becomes 0xA600. Loads of the module are
// counted and its handle works until the last one is freed, so every successful load is paired
// with FreeLibrary. The forced absence lasts until it is switched off, which the test does before
// it ends.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF c) {
  return TRIVERTEX{x, y, static_cast<COLOR16>(GetRValue(c) << 8), static_cast<COLOR16>(GetGValue(c) << 8),
                   static_cast<COLOR16>(GetBValue(c) << 8), 0};
}

TEST(ImagingModule, LoadBindNameAndFree) {
  HMODULE module = LoadLibraryA("Msimg32.dll");
  ASSERT_NE(module, nullptr);
  // By the old Windows convention, values below 32 are error codes rather than handles.
  EXPECT_GE(reinterpret_cast<std::uintptr_t>(module), 32u);
  // This is a second load of the same module, so two FreeLibrary calls are needed below.
  EXPECT_EQ(LoadLibraryA("MSIMG32"), module) << "letter case and the extension do not matter";
  EXPECT_EQ(LoadLibraryA("C:\\nowhere\\msimg32.dll"), nullptr) << "a path names a file, not the built-in module";
  ASSERT_NE(GetProcAddress(module, "GradientFill"), nullptr);
  // The decorated name carries the size of the arguments in bytes, and both names lead to one
  // function.
  EXPECT_EQ(GetProcAddress(module, "GradientFill@24"), GetProcAddress(module, "GradientFill"));
  EXPECT_EQ(GetProcAddress(module, "AlphaBlend"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  char name[64];
  EXPECT_EQ(GetModuleFileNameA(module, name, sizeof name), std::string("C:\\Windows\\System32\\msimg32.dll").size());
  EXPECT_STREQ(name, "C:\\Windows\\System32\\msimg32.dll");
  // A buffer that is too small returns its own size, 8, and sets the error. A full copy returns
  // the length without the terminator.
  EXPECT_EQ(GetModuleFileNameA(module, name, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(DisableThreadLibraryCalls(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_NE(GetProcAddress(module, "GradientFill"), nullptr) << "one load is still held";
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetProcAddress(module, "GradientFill"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetModuleFileNameA(module, name, sizeof name), 0u);
}

TEST(ImagingModule, ForcedAbsenceForTheCallersFallBack) {
  winplat::RefuseBuiltinModule("msimg32.dll", true);
  // Clearing the error first shows that the failed load sets it.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryA("Msimg32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  winplat::RefuseBuiltinModule("msimg32.dll", false);
  HMODULE module = LoadLibraryA("Msimg32.dll");
  EXPECT_NE(module, nullptr);
  FreeLibrary(module);
}

TEST(GradientFill, HorizontalAsThePositionBarDrawsIt) {
  HMODULE module = LoadLibraryA("Msimg32.dll");
  auto fill = reinterpret_cast<GradientFillFn>(GetProcAddress(module, "GradientFill"));
  ASSERT_NE(fill, nullptr);
  // Position 32768 on a bar 101 pixels wide fills 50 pixels.
  Canvas canvas(101, 10, 0x123456);
  const COLORREF from = GetSysColor(COLOR_ACTIVECAPTION);
  const COLORREF to = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
  // The rectangle ends at x 50, which is excluded, so 49 is the last column filled.
  TRIVERTEX v[2] = {Vertex(0, 0, from), Vertex(50, 10, to)};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(fill(canvas.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(canvas.At(0, 0), Px(from));
  EXPECT_EQ(canvas.At(0, 9), Px(from));
  EXPECT_EQ(canvas.At(50, 5), 0x123456u) << "the right edge is not filled";
  const std::uint32_t last = canvas.At(49, 5);
  // Each channel is start + (end - start) * x / 50, rounded down. At x 49 red is 10 + 156 * 49 /
  // 50 = 10 + 152 = 162.
  EXPECT_EQ(last, (10u + (166u - 10u) * 49 / 50) << 16 | (36u + (202u - 36u) * 49 / 50) << 8 | (106u + (240u - 106u) * 49 / 50));
  for (int x = 1; x < 50; ++x) EXPECT_GE(canvas.At(x, 5) >> 16, canvas.At(x - 1, 5) >> 16) << x;
  FreeLibrary(module);
}

TEST(GradientFill, VerticalSwappedVerticesAndRefusals) {
  HMODULE module = LoadLibraryA("msimg32.dll");
  auto fill = reinterpret_cast<GradientFillFn>(GetProcAddress(module, "GradientFill"));
  ASSERT_NE(fill, nullptr);
  Canvas canvas(4, 256);
  // The vertex below comes first in the list: the colours still run from top to bottom.
  TRIVERTEX v[2] = {Vertex(4, 256, RGB(255, 255, 255)), Vertex(0, 0, RGB(0, 0, 0))};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(fill(canvas.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(canvas.At(0, 0), 0u);
  EXPECT_EQ(canvas.At(3, 128), 0x7F7F7Fu) << "255 x 128 / 256";
  // The lower colour belongs to the excluded row 256, so the last row stops short of white: 255 *
  // 255 / 256 gives 254.
  EXPECT_EQ(canvas.At(3, 255), 0xFEFEFEu);
  // Two vertices have the indices 0 and 1.
  GRADIENT_RECT bad{0, 2};
  EXPECT_FALSE(fill(canvas.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H)) << "a vertex index past the list";
  EXPECT_FALSE(fill(canvas.dc(), v, 2, &r, 1, 2)) << "triangle meshes";
  EXPECT_FALSE(fill(nullptr, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  FreeLibrary(module);
}

}  // namespace
