// Pixel probes of fills, lines, polygons, rectangles, edges, clipping and origins, and the
// rules of GDI objects.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_surface.h"
#include "platform/ui/gdi_trace.h"
#include "platform/ui/gdi_canvas.h"

namespace {

// The drawing tests paint on a small surface through a DC, then read the surface's own pixels and
// compare them with exact counts, maps or colours. Most use Canvas, whose background is black
// unless a fill is given, so touched pixels stand out from untouched ones; the clipping tests make
// the surface themselves because they choose the origin and the clip rectangles. Selected objects,
// origins, the clip region and the current position stay in the DC from call to call, so the steps
// inside a test depend on their order. The object tests check handles and return values, and the
// trace test compares recorded call texts.
constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST(GdiLines, EndPointExcludedInEveryDirection) {
  struct Case {
    POINT from, to;
    int pixels;  // pixels drawn: max(|dx|, |dy|)
  };
  // From (1, 1) to (9, 4) the line has dx 8 and dy 3, so 8 pixels. The last case starts and ends
  // on one pixel and must draw nothing.
  const Case cases[] = {
      {{2, 5}, {8, 5}, 6}, {{8, 5}, {2, 5}, 6}, {{5, 2}, {5, 8}, 6}, {{5, 8}, {5, 2}, 6},
      {{1, 1}, {6, 6}, 5}, {{6, 1}, {1, 6}, 5}, {{1, 1}, {9, 4}, 8}, {{3, 3}, {3, 3}, 0},
  };
  for (const Case& c : cases) {
    // A fresh black canvas for each case keeps the count to this one line.
    Canvas canvas(12, 12);
    SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
    MoveToEx(canvas.dc(), c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), c.to.x, c.to.y));
    EXPECT_EQ(canvas.Count(kWhite), c.pixels) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    // With no length, start and end are the same pixel, and the two checks below would contradict
    // each other.
    if (c.pixels) {
      EXPECT_EQ(canvas.At(c.from.x, c.from.y), kWhite) << "the start point is drawn";
      EXPECT_EQ(canvas.At(c.to.x, c.to.y), 0u) << "the end point is not";
    }
  }
}

TEST(GdiLines, PolylineJoinsAndCurrentPositionMoves) {
  Canvas canvas(10, 10);
  SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
  // The first segment covers x 1..5 and leaves out its end (6, 1); the second starts there and
  // covers y 1..4. The corner is therefore drawn, while the last point (6, 5) stays empty.
  const POINT corner[] = {{1, 1}, {6, 1}, {6, 5}};
  ASSERT_TRUE(Polyline(canvas.dc(), corner, 3));
  EXPECT_EQ(canvas.Map(0, 0, 8, 6, kWhite),
            "........\n"
            ".######.\n"
            "......#.\n"
            "......#.\n"
            "......#.\n"
            "........\n");
  // The first LineTo draws x 1..3 and leaves the position at (4, 8). The second draws just that
  // pixel and leaves the position at (4, 9), which the next MoveToEx hands back as the previous
  // one.
  MoveToEx(canvas.dc(), 1, 8, nullptr);
  LineTo(canvas.dc(), 4, 8);
  LineTo(canvas.dc(), 4, 9);
  POINT previous{};
  MoveToEx(canvas.dc(), 0, 0, &previous);
  EXPECT_EQ(previous.x, 4);
  EXPECT_EQ(previous.y, 9);
  EXPECT_EQ(canvas.At(4, 8), kWhite) << "the second line starts where the first ended";
}

TEST(GdiLines, StyledAndWidePens) {
  Canvas canvas(30, 10);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
  SelectObject(canvas.dc(), dot);
  MoveToEx(canvas.dc(), 0, 1, nullptr);
  LineTo(canvas.dc(), 12, 1);
  // Twelve pixels hold two periods of the dotted pen: three on, three off.
  EXPECT_EQ(canvas.Map(0, 1, 12, 2, kWhite), "###...###...\n");
  // The dotted style is asked for together with a width of 3, and the pen reports itself as solid.
  // Styles hold here for the one-pixel pen above.
  HPEN wide = CreatePen(PS_DOT, 3, RGB(255, 255, 255));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectA(wide, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID)) << "a wide pen is solid";
  EXPECT_EQ(lp.lopnWidth.x, 3);
  SelectObject(canvas.dc(), wide);
  MoveToEx(canvas.dc(), 2, 6, nullptr);
  LineTo(canvas.dc(), 8, 6);
  // The line runs over x 2..7 at y 6, and the width of 3 adds one pixel on every side, ends
  // included: x 1..8 and y 5..7. The map begins at y 4, so its first and last rows are empty.
  EXPECT_EQ(canvas.Map(0, 4, 10, 9, kWhite),
            "..........\n"
            ".########.\n"
            ".########.\n"
            ".########.\n"
            "..........\n");
  // Selecting a stock pen takes the wide one out of the DC before it is deleted; the dotted pen
  // left when the wide one came in.
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(dot);
  DeleteObject(wide);
}

TEST(GdiPolygons, SquareFillAndOutline) {
  const POINT square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
  {
    Canvas canvas(12, 12);
    // Without a pen the count shows the fill alone: 6 x 6 pixels, with the edges at x 8 and y 8
    // left out.
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(Polygon(canvas.dc(), square, 4));
    EXPECT_EQ(canvas.Count(kWhite), 36) << "pixel centres inside: x and y 2..7";
    EXPECT_EQ(canvas.At(2, 2), kWhite);
    EXPECT_EQ(canvas.At(8, 7), 0u);
  }
  {
    Canvas canvas(12, 12);
    SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Polygon(canvas.dc(), square, 4));
    // Polygon joins the last point to the first. Each of the four sides draws 6 pixels, its start
    // but not its end, so every corner is counted once: 4 x 6 = 24. The pixel (8, 8) belongs to
    // the outline although the fill leaves it out.
    EXPECT_EQ(canvas.Count(kWhite), 24) << "the outline runs through all four corners";
    EXPECT_EQ(canvas.At(8, 8), kWhite);
  }
}

TEST(GdiPolygons, FillModesOfAPentagram) {
  POINT star[5];
  for (int i = 0; i < 5; ++i) {
    // Each step turns by 144 degrees, so successive points skip a neighbour and the edges cross.
    // The start at -90 degrees is the top point (25, 5), since y grows downwards.
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star[i] = POINT{static_cast<LONG>(std::lround(25 + 20 * std::cos(a))),
                    static_cast<LONG>(std::lround(25 + 20 * std::sin(a)))};
  }
  struct Case {
    int mode;
    bool centre_filled;
  };
  // The outline goes round the centre twice. An even count leaves it empty in ALTERNATE mode,
  // while any count other than zero fills it in WINDING mode. The tips are enclosed once and are
  // filled in both.
  for (const Case c : {Case{ALTERNATE, false}, Case{WINDING, true}}) {
    Canvas canvas(50, 50);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
    // The return value is the mode before the call, so this needs the new DC that each pass makes.
    EXPECT_EQ(SetPolyFillMode(canvas.dc(), c.mode), ALTERNATE) << "a new DC fills alternately";
    ASSERT_TRUE(Polygon(canvas.dc(), star, 5));
    EXPECT_EQ(canvas.At(25, 26), c.centre_filled ? kWhite : 0u) << c.mode;
    EXPECT_EQ(canvas.At(25, 8), kWhite) << "the top point is inside either way";
    EXPECT_EQ(canvas.At(2, 2), 0u);
  }
}

TEST(GdiPolygons, QuadWithPenAndBrushAsTheCanvasDrawsIt) {
  Canvas canvas(20, 20, 0x808080);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH green = CreateSolidBrush(RGB(0x40, 0xDC, 0x40));
  HGDIOBJ old_pen = SelectObject(canvas.dc(), pen);
  HGDIOBJ old_brush = SelectObject(canvas.dc(), green);
  // The last point repeats the first, so the figure is closed already and the edge that Polygon
  // adds has no length.
  const POINT quad[] = {{3, 3}, {15, 5}, {13, 15}, {4, 12}, {3, 3}};
  ASSERT_TRUE(Polygon(canvas.dc(), quad, 5));
  EXPECT_EQ(canvas.At(9, 9), 0x40DC40u);
  EXPECT_EQ(canvas.At(3, 3), kWhite);
  EXPECT_EQ(canvas.At(13, 15), kWhite);
  EXPECT_EQ(canvas.At(1, 1), 0x808080u);
  // SelectObject returns the object it replaces. Putting the old ones back yields the test's own
  // pen and brush, which are then out of the DC and can be deleted.
  EXPECT_EQ(SelectObject(canvas.dc(), old_pen), pen);
  EXPECT_EQ(SelectObject(canvas.dc(), old_brush), green);
  DeleteObject(pen);
  DeleteObject(green);
}

TEST(GdiRectangles, PenInsideAndNullPenOnePixelSmaller) {
  {
    // The grey background tells the black outline and the white inside from pixels that were not
    // touched.
    Canvas canvas(10, 10, 0x808080);
    ASSERT_TRUE(Rectangle(canvas.dc(), 2, 2, 8, 7));  // black pen, white brush
    EXPECT_EQ(canvas.Map(0, 0, 10, 9, 0),
              "..........\n"
              "..........\n"
              "..######..\n"
              "..#....#..\n"
              "..#....#..\n"
              "..#....#..\n"
              "..######..\n"
              "..........\n"
              "..........\n");
    // The right and bottom coordinates are excluded, so the outline runs along x 2 and 7 and y 2
    // and 6. That leaves x 3..6 and y 3..5 for the brush.
    EXPECT_EQ(canvas.Count(kWhite), 4 * 3);
  }
  {
    Canvas canvas(10, 10);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Rectangle(canvas.dc(), 2, 2, 8, 7);
    // With the null pen the fill covers x 2..6 and y 2..5. The column x 7 and the row y 6, where a
    // pen would draw, stay untouched.
    EXPECT_EQ(canvas.Count(kWhite), 5 * 4);
    EXPECT_EQ(canvas.At(6, 5), kWhite);
    EXPECT_EQ(canvas.At(7, 5), 0u);
  }
}

TEST(GdiFills, ColoursBrushesAndFrames) {
  Canvas canvas(10, 10);
  // Byte order: COLORREF is 0x00BBGGRR, the pixel 0x00RRGGBB.
  HBRUSH brush = CreateSolidBrush(RGB(0x22, 0x11, 0x00));
  const RECT all{0, 0, 10, 10};
  ASSERT_EQ(FillRect(canvas.dc(), &all, brush), 1);
  EXPECT_EQ(canvas.At(9, 9), 0x221100u);
  const RECT left{0, 0, 5, 10};
  // A brush argument may also be a system colour index plus one, cast to a handle. The added one
  // keeps index 0 apart from a null handle.
  ASSERT_EQ(FillRect(canvas.dc(), &left, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 1);
  EXPECT_EQ(canvas.At(4, 0), 0xD4D0C8u);
  EXPECT_EQ(canvas.At(5, 0), 0x221100u);
  const RECT frame{1, 1, 9, 9};
  // The frame is one pixel thick and lies inside the rectangle, on x and y 1 and 8, so (2, 2)
  // keeps the button face and (9, 9) the first brush.
  ASSERT_EQ(FrameRect(canvas.dc(), &frame, GetSysColorBrush(COLOR_WINDOW)), 1);
  EXPECT_EQ(canvas.At(1, 1), kWhite);
  EXPECT_EQ(canvas.At(8, 8), kWhite);
  EXPECT_EQ(canvas.At(2, 2), 0xD4D0C8u);
  EXPECT_EQ(canvas.At(9, 9), 0x221100u);
  ASSERT_TRUE(InvertRect(canvas.dc(), &all));
  // Each channel is complemented: 0x22 to 0xDD, 0x11 to 0xEE and 0x00 to 0xFF.
  EXPECT_EQ(canvas.At(9, 9), 0xDDEEFFu);
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  EXPECT_EQ(GetSysColor(COLOR_GRADIENTACTIVECAPTION), RGB(166, 202, 240));
  DeleteObject(brush);
}

TEST(GdiFills, PatBltAndPixels) {
  Canvas canvas(8, 8, 0x123456);
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 4, 4, PATINVERT));
  // PATINVERT combines the brush and the pixel by exclusive or; with white, 0x123456 becomes
  // 0xEDCBA9.
  EXPECT_EQ(canvas.At(0, 0), 0xEDCBA9u);
  // From (4, 4) with sizes of -2 the area is x and y 2..3, and the starting pixel itself is left
  // out.
  ASSERT_TRUE(PatBlt(canvas.dc(), 4, 4, -2, -2, BLACKNESS)) << "negative sizes extend up and left";
  EXPECT_EQ(canvas.At(2, 2), 0u);
  EXPECT_EQ(canvas.At(3, 3), 0u);
  EXPECT_EQ(canvas.At(4, 4), 0x123456u);
  EXPECT_EQ(SetPixel(canvas.dc(), 7, 7, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(canvas.dc(), 7, 7), RGB(1, 2, 3));
  // Column 8 is the first one past an 8-pixel surface. Reading there gives the error value, not a
  // colour.
  EXPECT_EQ(GetPixel(canvas.dc(), 8, 0), CLR_INVALID);
}

TEST(GdiClipping, SurfaceOriginClipAndLogicalOrigins) {
  GdiSurface* surface = GdiSurfaceCreate(40, 40);
  // The clip rectangle is in surface coordinates, while drawing coordinates count from the origin
  // passed beside it. Logical (0, 0) is therefore surface (10, 10).
  const RECT clip{10, 10, 30, 30};
  HDC dc = GdiSurfaceGetDC(surface, POINT{10, 10}, &clip, 1);
  ASSERT_NE(dc, nullptr);
  const std::uint32_t* px = GdiSurfacePixels(surface);
  const auto at = [&](int x, int y) { return px[y * 40 + x]; };
  // This rectangle reaches past the surface on all sides, so the clip alone decides which pixels
  // change.
  const RECT big{-100, -100, 100, 100};
  FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(at(10, 10), kWhite);
  EXPECT_EQ(at(29, 29), kWhite);
  EXPECT_EQ(at(9, 9), 0u);
  EXPECT_EQ(at(30, 30), 0u);

  RECT box{};
  // The clip box comes back in the DC's coordinates: 10..30 on the surface less the origin 10
  // gives 0..20.
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 20);

  const RECT small{0, 0, 2, 2};
  // The viewport origin adds to the surface origin: logical 0 lands on 10 + 5 = 15, so the 2 x 2
  // square covers 15..16.
  SetViewportOrgEx(dc, 5, 5, nullptr);
  FillRect(dc, &small, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(at(15, 15), 0u);
  EXPECT_EQ(at(16, 16), 0u);
  EXPECT_EQ(at(17, 17), kWhite);
  POINT previous{};
  // The viewport origin must return to zero here, or it would shift the window origin check that
  // follows.
  SetViewportOrgEx(dc, 0, 0, &previous);
  EXPECT_EQ(previous.x, 5);
  // The window origin is subtracted: logical 5 gives 5 - 5 + 10 = 10 on the surface.
  SetWindowOrgEx(dc, 5, 5, nullptr);
  const RECT at_origin{5, 5, 6, 6};
  FillRect(dc, &at_origin, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(at(10, 10), 0x808080u) << "window origin (5, 5) lies at the surface origin";
  SetWindowOrgEx(dc, 0, 0, nullptr);

  // The intersection leaves surface pixels 10..19. Cutting a hole out of it gives an area that one
  // rectangle cannot describe, hence the complex result.
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 10, 10), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 2, 2, 4, 4), COMPLEXREGION);
  FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  EXPECT_EQ(at(10, 10), 0xC0C0C0u);
  // This pixel and (20, 20) still show the white of the first fill.
  EXPECT_EQ(at(12, 12), kWhite) << "excluded";
  EXPECT_EQ(at(19, 19), 0xC0C0C0u);
  EXPECT_EQ(at(20, 20), kWhite) << "outside the intersection";
  EXPECT_EQ(IntersectClipRect(dc, 50, 50, 60, 60), NULLREGION);
  GdiSurfaceReleaseDC(dc);
  GdiSurfaceDestroy(surface);
}

TEST(GdiClipping, OverlappingClipRectanglesTouchEachPixelOnce) {
  GdiSurface* surface = GdiSurfaceCreate(20, 20);
  // The second rectangle overlaps the first, and the third repeats it. Pixel (12, 12) lies in the
  // second alone; (12, 2) lies in none, although a box around all three would contain it.
  const RECT clips[] = {{0, 0, 10, 10}, {5, 5, 15, 15}, {0, 0, 10, 10}};
  HDC dc = GdiSurfaceGetDC(surface, POINT{0, 0}, clips, 3);
  const RECT all{0, 0, 20, 20};
  ASSERT_TRUE(InvertRect(dc, &all));
  const std::uint32_t* px = GdiSurfacePixels(surface);
  EXPECT_EQ(px[7 * 20 + 7], kWhite) << "inverted once, not twice";
  EXPECT_EQ(px[12 * 20 + 12], kWhite);
  EXPECT_EQ(px[2 * 20 + 12], 0u);
  EXPECT_EQ(DeleteDC(dc), FALSE) << "a surface DC goes back through its surface";
  GdiSurfaceReleaseDC(dc);
  // The surface still exists at this point, so the 0 comes from the released DC.
  EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0) << "released";
  GdiSurfaceDestroy(surface);
}

TEST(GdiClipping, DcOutlivingItsSurfaceDrawsNothing) {
  GdiSurface* surface = GdiSurfaceCreate(4, 4);
  HDC dc = GdiSurfaceGetDC(surface, POINT{0, 0}, nullptr, 0);
  // The surface goes first here, against the usual order. The DC remains a valid handle, so
  // FillRect still reports 1, unlike the 0 for a released DC, and the DC can then be released.
  GdiSurfaceDestroy(surface);
  const RECT all{0, 0, 4, 4};
  EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  GdiSurfaceReleaseDC(dc);
}

TEST(GdiObjects, StaleHandlesAndDeferredDeletion) {
  Canvas canvas(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc(), brush);
  EXPECT_EQ(old, GetStockObject(WHITE_BRUSH)) << "a new DC has the white brush";
  // The brush is still selected when it is deleted. Its handle dies at once for callers, as the
  // refusals below show, but the DC goes on painting with it.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush)) << "a deleted handle is refused";
  EXPECT_EQ(GetObjectType(brush), 0u);
  const RECT all{0, 0, 4, 4};
  EXPECT_EQ(FillRect(canvas.dc(), &all, brush), 0);
  // PATCOPY takes the brush from the DC, not from a handle argument, so it reaches the deleted
  // brush that FillRect has just refused.
  ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(canvas.At(0, 0), 0xFF0000u) << "the DC keeps a deleted brush it has selected";
  HBRUSH next = CreateSolidBrush(RGB(0, 255, 0));
  EXPECT_NE(next, brush) << "handles are never reused";
  SelectObject(canvas.dc(), next);
  DeleteObject(next);
  // Deleting a stock object reports success and changes nothing: its type can still be read.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH))) << "stock objects stay";
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(canvas.dc()), OBJ_DC);
  EXPECT_EQ(SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x1234})), nullptr);
}

TEST(GdiObjects, MemoryDcsAndBitmaps) {
  HDC mem = CreateCompatibleDC(nullptr);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GetObjectType(mem), OBJ_MEMDC);
  HBITMAP bitmap = CreateCompatibleBitmap(mem, 16, 8);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 8);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // A null buffer asks only for the size that a full call would need.
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  // A new memory DC already holds a bitmap, which comes back here. It is kept so that the test can
  // put it back and free its own bitmap for another DC.
  HGDIOBJ first = SelectObject(mem, bitmap);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetObjectType(first), OBJ_BITMAP);
  EXPECT_EQ(GetCurrentObject(mem, OBJ_BITMAP), bitmap);
  // The width of a memory DC is that of the bitmap selected into it.
  EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 16);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSY), 96);
  HDC other = CreateCompatibleDC(mem);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr) << "a bitmap lives in one DC at a time";
  const RECT r{0, 0, 16, 8};
  FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetPixel(mem, 15, 7), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 16, 0), CLR_INVALID);
  // Taking the bitmap out of the first DC is what lets the second one accept it on the next line.
  SelectObject(mem, first);
  EXPECT_NE(SelectObject(other, bitmap), nullptr);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_FALSE(DeleteDC(mem));
  EXPECT_TRUE(DeleteObject(bitmap));
  // A width of zero yields no bitmap.
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
}

TEST(GdiEdges, RaisedSunkenAndAdjusted) {
  Canvas canvas(10, 10, 0x123456);
  RECT r{0, 0, 10, 10};
  // BF_ADJUST shrinks the rectangle past both one-pixel rings, from 0..10 to 2..8. Without
  // BF_MIDDLE the inside keeps the background.
  ASSERT_TRUE(DrawEdge(canvas.dc(), &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
  EXPECT_EQ(canvas.At(0, 0), Px(GetSysColor(COLOR_3DLIGHT)));
  EXPECT_EQ(canvas.At(1, 1), Px(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(canvas.At(9, 9), Px(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(canvas.At(9, 0), Px(GetSysColor(COLOR_3DDKSHADOW))) << "the dark side owns the top-right corner";
  EXPECT_EQ(canvas.At(8, 8), Px(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(canvas.At(2, 2), 0x123456u);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 8);
  // A new rectangle is needed because the first call has shrunk the other. This edge is painted
  // over the raised one, with the shadow colours now at the top left and the highlight at the
  // bottom right.
  RECT s{0, 0, 10, 10};
  DrawEdge(canvas.dc(), &s, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  EXPECT_EQ(canvas.At(0, 0), Px(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(canvas.At(1, 1), Px(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(canvas.At(9, 9), kWhite);
  EXPECT_EQ(canvas.At(5, 5), Px(GetSysColor(COLOR_BTNFACE)));
}

TEST(GdiEdges, FrameControlsAndFocus) {
  // The background has no black in it, so counting black pixels counts the mark alone.
  Canvas canvas(20, 20, 0x123456);
  RECT box{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(canvas.dc(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  EXPECT_EQ(canvas.Count(0), 21) << "the check mark";
  EXPECT_EQ(canvas.At(2, 2), kWhite);
  EXPECT_EQ(canvas.At(0, 0), Px(GetSysColor(COLOR_BTNSHADOW)));
  RECT radio{0, 0, 12, 12};
  DrawFrameControl(canvas.dc(), &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
  EXPECT_EQ(canvas.At(5, 5), 0u);
  EXPECT_EQ(canvas.At(0, 0), Px(GetSysColor(COLOR_BTNSHADOW))) << "the radio's corner leaves the box beneath";
  EXPECT_EQ(canvas.At(3, 3), kWhite);
  // The 16 x 16 button covers both controls drawn before it, so none of their black pixels remain
  // in the count below.
  RECT arrow{0, 0, 16, 16};
  DrawFrameControl(canvas.dc(), &arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_EQ(canvas.Count(0), 7 + 5 + 3 + 1) << "a 4-row arrow over the button face";
  EXPECT_EQ(canvas.Map(4, 6, 11, 10, 0),
            "#######\n"
            ".#####.\n"
            "..###..\n"
            "...#...\n");

  Canvas focus(8, 8, 0x404040);
  const RECT f{1, 1, 7, 7};
  DrawFocusRect(focus.dc(), &f);
  // Every other pixel of the border is inverted: 0x40 becomes 0xBF at (1, 1), while its neighbour
  // (2, 1) is skipped. Inverting the same pixels again restores them.
  EXPECT_EQ(focus.At(1, 1), 0xBFBFBFu);
  EXPECT_EQ(focus.At(2, 1), 0x404040u);
  DrawFocusRect(focus.dc(), &f);
  EXPECT_EQ(focus.Count(0x404040), 64) << "a second call takes it away";
}

TEST(GdiTrace, RecordsCallsWithTheirArguments) {
  Canvas canvas(8, 8);
  GdiTraceStart();
  const RECT r{1, 2, 3, 4};
  FillRect(canvas.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), RGB(0x12, 0x34, 0x56));
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 5, 0);
  // Taking the list also empties it, but recording goes on. The brush argument is traced as the
  // colour index without its added one, and LineTo names the pen of a new DC, solid black.
  EXPECT_EQ(GdiTraceTake(), (std::vector<std::string>{"FillRect (1,2,3,4), syscolor 5", "SetBkMode TRANSPARENT",
                                                      "SetTextColor #123456", "MoveToEx 0,0",
                                                      "LineTo 5,0, pen solid 1 #000000"}));
  HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(canvas.dc(), b);
  // The list starts after the last take. Creating the brush leaves no entry; selecting it does.
  EXPECT_EQ(GdiTraceStop(), (std::vector<std::string>{"SelectObject brush #ff0000"}));
  FillRect(canvas.dc(), &r, b);
  GdiTraceStart();
  EXPECT_TRUE(GdiTraceStop().empty()) << "nothing is kept while stopped";
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
}

}  // namespace
