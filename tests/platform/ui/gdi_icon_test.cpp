// Icons from PNG bytes and from bitmaps, drawn by DrawIcon(Ex), and image lists of 16 x 16
// images with masks, with the drag image.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_canvas.h"
#include "platform/ui/gdi_trace.h"
#include "platform/ui/image_list.h"
#include "tests/platform/ui/png_bytes.h"

namespace {

// One small picture with opaque, half-transparent and empty pixels is turned into PNG bytes, then
// into icons and image list entries, and each way of drawing it is judged by a few pixels over a
// known background. IconPng builds the bytes and MakeIcon the icon, at the size asked for. Icons,
// lists and bitmaps are each destroyed by the test that made them, and several tests then check
// that the dead handle is refused. The last test records the calls that draw one list row instead
// of looking at pixels.
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kRed = 0xFFFF0000;   // opaque red, 0xAARRGGBB
// Over kGrey this gives 0x4040C0: about half of 0x80 is 0x40 in red and green, and blue gets 0x80
// + 0x40 = 0xC0.
constexpr std::uint32_t kHalfBlue = 0x800000FF;

// A 16 x 16 icon: an opaque red square from (4, 4) to (12, 12), one half-transparent blue
// pixel at (0, 15), the rest transparent.
std::vector<std::uint8_t> IconPng() {
  std::vector<std::uint32_t> argb(16 * 16, 0);
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x) argb[y * 16 + x] = kRed;
  }
  argb[15 * 16 + 0] = kHalfBlue;
  return PngOf(16, 16, argb);
}

// Zero sizes keep the picture's own 16 x 16. The PNG bytes are freed on return, so the icon must
// not depend on them afterwards.
HICON MakeIcon(int width = 0, int height = 0) {
  const std::vector<std::uint8_t> png = IconPng();
  return GdiIconFromPng(png.data(), png.size(), width, height);
}

TEST(GdiIcons, DrawnByAlphaAtTheirSizeOrAnother) {
  HICON icon = MakeIcon();
  ASSERT_NE(icon, nullptr);
  Canvas canvas(40, 40, kGrey);
  ASSERT_TRUE(DrawIconEx(canvas.dc(), 2, 2, icon, 16, 16, 0, nullptr, DI_NORMAL));
  // The square covers 4..11 in the icon; drawn at (2, 2) it covers 6..13, and (14, 14) is the
  // first pixel past it.
  EXPECT_EQ(canvas.At(2 + 4, 2 + 4), 0xFF0000u);
  EXPECT_EQ(canvas.At(2 + 11, 2 + 11), 0xFF0000u);
  EXPECT_EQ(canvas.At(2 + 12, 2 + 12), kGrey);
  EXPECT_EQ(canvas.At(2, 2), kGrey);
  EXPECT_EQ(canvas.At(2, 2 + 15), 0x4040C0u) << "half blue over grey";

  Canvas big(40, 40, kGrey);
  ASSERT_TRUE(DrawIcon(big.dc(), 0, 0, icon));
  // Doubling 16 to 32 moves the square from 4..11 to 8..23.
  EXPECT_EQ(big.At(8, 8), 0xFF0000u) << "DrawIcon draws at the system's 32 x 32";
  EXPECT_EQ(big.At(23, 23), 0xFF0000u);
  EXPECT_EQ(big.At(24, 24), kGrey);

  Canvas mask(20, 20, kGrey);
  // Zero sizes without a default-size flag draw the icon at its own size. The mask blackens the
  // opaque pixels and leaves the others as they were.
  DrawIconEx(mask.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
  EXPECT_EQ(mask.At(5, 5), 0u);
  EXPECT_EQ(mask.At(0, 0), kGrey);
  DrawIconEx(mask.dc(), 0, 0, icon, 0, 0, 0, GetSysColorBrush(COLOR_WINDOW), DI_IMAGE);
  EXPECT_EQ(mask.At(0, 0), 0u) << "the image alone, its transparent part black";
  EXPECT_EQ(mask.At(16, 16), kGrey) << "the brush fills only the icon's rectangle";

  HICON small = MakeIcon(8, 8);
  Canvas half(10, 10, kGrey);
  DrawIconEx(half.dc(), 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL);
  // Resampled to half size, the square covers 2..5.
  EXPECT_EQ(half.At(2, 2), 0xFF0000u);
  EXPECT_EQ(half.At(1, 1), kGrey);
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, icon));
}

TEST(GdiIcons, IconInfoRoundTripAndRefusals) {
  HICON icon = MakeIcon();
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  // An icon's hotspot is its centre, 16 / 2.
  EXPECT_EQ(info.xHotspot, 8u);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, info.hbmMask);
  // In the mask bitmap white marks transparent pixels and black marks opaque ones.
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(0, 0, 0));
  // The mask has to leave the DC before it goes into another icon, as does the colour bitmap after
  // it is painted.
  SelectObject(mem, old);

  // A colour bitmap without alpha takes the mask.
  HBITMAP colour = CreateCompatibleBitmap(mem, 16, 16);
  old = SelectObject(mem, colour);
  const RECT all{0, 0, 16, 16};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  SelectObject(mem, old);
  ICONINFO made{TRUE, 0, 0, info.hbmMask, colour};
  HICON copy = CreateIconIndirect(&made);
  ASSERT_NE(copy, nullptr);
  // A green background tells the grey square from pixels that the mask leaves out.
  Canvas canvas(16, 16, 0x00FF00);
  DrawIconEx(canvas.dc(), 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(canvas.At(5, 5), kGrey);
  EXPECT_EQ(canvas.At(0, 0), 0x00FF00u);
  // The colour bitmap of GetIconInfo carries the alpha.
  ICONINFO again{TRUE, 0, 0, nullptr, info.hbmColor};
  HICON alpha = CreateIconIndirect(&again);
  Canvas blended(16, 16, kGrey);
  DrawIconEx(blended.dc(), 0, 0, alpha, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(blended.At(0, 15), 0x4040C0u);
  EXPECT_EQ(blended.At(6, 6), 0xFF0000u);

  const std::vector<std::uint8_t> png = IconPng();
  EXPECT_EQ(GdiIconFromPng(png.data(), png.size() - 20, 0, 0), nullptr) << "cut short";
  // The requested size is limited as well as the picture's own, which the next case reaches by
  // passing zero sizes.
  EXPECT_EQ(GdiIconFromPng(png.data(), png.size(), 300, 16), nullptr);
  const std::vector<std::uint8_t> large = PngOf(300, 2, std::vector<std::uint32_t>(600, kRed));
  EXPECT_EQ(GdiIconFromPng(large.data(), large.size(), 0, 0), nullptr) << "icons are at most 256 a side";
  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);

  DestroyIcon(alpha);
  DestroyIcon(copy);
  DestroyIcon(icon);
  DeleteObject(colour);
  // GetIconInfo hands out bitmaps that belong to the caller, so they are deleted apart from the
  // icon.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DeleteDC(mem);
}

TEST(ImageLists, IconsWithMasksAndDrawStyles) {
  // As the editor makes its list: 16 x 16, 4-bit colour with mask, room for 38, not growing.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR4 | ILC_MASK, 38, 0);
  ASSERT_NE(list, nullptr);
  HICON icon = MakeIcon();
  HICON big = MakeIcon(32, 32);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
  EXPECT_EQ(ImageList_AddIcon(list, big), 1) << "resampled to the list's size";
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  int w = 0, h = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &w, &h));
  EXPECT_EQ(w, 16);

  struct Case {
    UINT style;
    COLORREF list_background;
    // Expected colours of a transparent pixel, an opaque red one and the half-transparent blue
    // one.
    std::uint32_t corner, centre, half_blue;
  };
  // With no background colour the normal style leaves transparent pixels alone; with white it
  // paints them. The selected style averages the image with the highlight colour 0x0A246A: red
  // gives (255 + 10) / 2, rounded up to 0x85, and half of 0x24 is 0x12.
  const Case cases[] = {
      {ILD_TRANSPARENT, CLR_NONE, kGrey, 0xFF0000, 0x0000FF},
      {ILD_NORMAL, CLR_NONE, kGrey, 0xFF0000, 0x0000FF},
      {ILD_NORMAL, RGB(255, 255, 255), 0xFFFFFF, 0xFF0000, 0x0000FF},
      {ILD_MASK, CLR_NONE, 0xFFFFFF, 0x000000, 0x000000},
      {ILD_TRANSPARENT | ILD_SELECTED, CLR_NONE, kGrey, 0x851235, 0x0512B5},
  };
  for (const Case& c : cases) {
    Canvas canvas(20, 20, kGrey);
    ImageList_SetBkColor(list, c.list_background);
    // Image 1 came from the 32 x 32 icon, so these pixels also check that it was resampled to 16 x
    // 16.
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc(), 2, 2, c.style));
    EXPECT_EQ(canvas.At(2, 2), c.corner) << c.style;
    EXPECT_EQ(canvas.At(2 + 6, 2 + 6), c.centre) << c.style;
    EXPECT_EQ(canvas.At(2, 2 + 15), c.half_blue) << c.style << ": half-opaque is drawn whole in a masked list";
  }
  // Setting the background colour returns the one before it.
  EXPECT_EQ(ImageList_SetBkColor(list, RGB(1, 2, 3)), CLR_NONE) << "the last case's colour";
  EXPECT_EQ(ImageList_GetBkColor(list), RGB(1, 2, 3));

  Canvas part(20, 20, kGrey);
  ASSERT_TRUE(ImageList_DrawEx(list, 0, part.dc(), 0, 0, 6, 6, CLR_NONE, CLR_NONE, ILD_NORMAL));
  // Both (5, 5) and (6, 6) lie in the red square, so the grey at (6, 6) comes from the part's
  // limit and not from the mask.
  EXPECT_EQ(part.At(5, 5), 0xFF0000u);
  EXPECT_EQ(part.At(6, 6), kGrey) << "only a 6 x 6 part";

  HIMAGELIST alpha = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ImageList_AddIcon(alpha, icon);
  Canvas blended(20, 20, kGrey);
  ImageList_Draw(alpha, 0, blended.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(blended.At(0, 15), 0x4040C0u) << "a 32-bit list blends by alpha";

  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, big), 0);
  // The list holds two images, so index 2 is past its end. A replacement that works returns its
  // index and leaves the count as it was.
  EXPECT_EQ(ImageList_ReplaceIcon(list, 2, big), -1);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 1);
  // After the removal the remaining image has index 0, so index 1 is no longer valid.
  EXPECT_FALSE(ImageList_Remove(list, 1));
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_FALSE(ImageList_Draw(list, 0, blended.dc(), 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_AddIcon(list, icon), -1) << "a destroyed list is refused";
  ImageList_Destroy(alpha);
  DestroyIcon(icon);
  DestroyIcon(big);
}

TEST(ImageLists, BitmapsWithMaskBitmapsAndMaskColours) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(mem, 32, 16);
  HBITMAP mask = CreateCompatibleBitmap(mem, 32, 16);
  HGDIOBJ old = SelectObject(mem, strip);
  const RECT first{0, 0, 16, 16}, second{16, 0, 32, 16}, left_half{0, 0, 8, 16};
  FillRect(mem, &first, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(mem, &second, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Selecting the mask also takes the strip out of the DC, and the later SelectObject frees the
  // mask, so neither is in a DC when the list reads them.
  SelectObject(mem, mask);
  FillRect(mem, &left_half, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // transparent
  SelectObject(mem, old);

  // There is room for four images at first; the third strip below brings the count to six and
  // makes the list grow.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
  EXPECT_EQ(ImageList_Add(list, strip, mask), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2) << "a 32-pixel strip holds two images";
  // Adding a strip returns the index of its first image. These two become 2, white, and 3, black;
  // since black is the mask colour, image 3 is transparent all over.
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(0, 0, 0)), 2);
  Canvas canvas(40, 20, kGrey);
  ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(canvas.At(2, 2), kGrey) << "white in the mask";
  EXPECT_EQ(canvas.At(12, 2), 0xFFFFFFu);
  ImageList_Draw(list, 3, canvas.dc(), 20, 0, ILD_TRANSPARENT);
  EXPECT_EQ(canvas.At(25, 5), kGrey) << "the mask colour is transparent";
  EXPECT_EQ(ImageList_Add(list, mask, strip), 4) << "any bitmap serves as a mask";
  HBITMAP narrow = CreateCompatibleBitmap(mem, 8, 16);
  // A width of 8 holds no whole 16-pixel image, so nothing is added.
  EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1) << "narrower than one image";
  ImageList_Destroy(list);
  DeleteObject(narrow);
  DeleteObject(strip);
  DeleteObject(mask);
  DeleteDC(mem);
}

TEST(ImageLists, DragImageFollowsTheMouse) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR4 | ILC_MASK, 2, 0);
  HICON icon = MakeIcon();
  ImageList_AddIcon(list, icon);
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragEnter(nullptr, 0, 0)) << "no drag runs";
  // The list has one image, so index 1 is refused and no drag begins.
  EXPECT_FALSE(ImageList_BeginDrag(list, 1, 0, 0));
  // Beginning a drag stores the image and its hotspot (4, 5) but shows nothing until DragEnter.
  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 4, 5));
  HIMAGELIST drag = ImageList_GetDragImage(nullptr, nullptr);
  ASSERT_NE(drag, nullptr);
  EXPECT_NE(drag, list) << "the drag image is a list of its own";
  EXPECT_EQ(ImageList_GetImageCount(drag), 1);
  EXPECT_FALSE(ImageListDragState().shown);
  ASSERT_TRUE(ImageList_DragEnter(nullptr, 30, 40));
  ImageListDragView view = ImageListDragState();
  EXPECT_TRUE(view.shown);
  // The image is placed so that its hotspot lies under the mouse: 30 - 4 = 26 and 40 - 5 = 35.
  EXPECT_EQ(view.top_left.x, 26);
  EXPECT_EQ(view.top_left.y, 35);
  // Hiding the image does not end the drag: the same list is still returned after it is shown
  // again and moved.
  ASSERT_TRUE(ImageList_DragShowNolock(FALSE));
  EXPECT_FALSE(ImageListDragState().shown);
  ImageList_DragShowNolock(TRUE);
  ASSERT_TRUE(ImageList_DragMove(50, 60));
  POINT at{}, hot{};
  EXPECT_EQ(ImageList_GetDragImage(&at, &hot), drag);
  // This is the mouse position itself, not the image's top left corner, which would be 46.
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(hot.y, 5);
  ASSERT_TRUE(ImageList_DragLeave(nullptr));
  EXPECT_FALSE(ImageListDragState().shown);
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  // The handle taken before the end of the drag is stale by now and counts as an empty list.
  EXPECT_EQ(ImageList_GetImageCount(drag), 0) << "the drag list is gone";
  EXPECT_EQ(ImageList_GetImageCount(list), 1) << "the source list stays";
  ImageList_Destroy(list);
  DestroyIcon(icon);
}

TEST(GdiTrace, AnOwnerDrawnComboRow) {
  HICON icon = MakeIcon();
  Canvas canvas(100, 20);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const RECT item{0, 0, 100, 17};
  // The recording starts after the font is selected, so that call is not in the expected list.
  GdiTraceStart();
  // The setters return the old colours, which are put back after the text. The trace shows them as
  // a new DC's black text on white.
  const COLORREF text = SetTextColor(canvas.dc(), GetSysColor(COLOR_HIGHLIGHTTEXT));
  const COLORREF back = SetBkColor(canvas.dc(), GetSysColor(COLOR_HIGHLIGHT));
  // ETO_OPAQUE, the 0x2 in the trace, fills the whole row with the background colour behind the
  // text. A text height of 13 in a row of 17 gives y = 4 / 2 = 2, and the 16-pixel icon below gets
  // 1 / 2 = 0.
  ExtTextOutA(canvas.dc(), 22, (0 + 17 - 13) / 2, ETO_OPAQUE, &item, "Video-Source-A", 14, nullptr);
  SetTextColor(canvas.dc(), text);
  SetBkColor(canvas.dc(), back);
  DrawIconEx(canvas.dc(), 1, (0 + 17 - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GdiTraceStop(),
            (std::vector<std::string>{"SetTextColor #ffffff", "SetBkColor #0a246a",
                                      "ExtTextOutA 22,2, 0x2, (0,0,100,17), \"Video-Source-A\"",
                                      "SetTextColor #000000", "SetBkColor #ffffff", "DrawIconEx 1,0, 16x16, 16x16, 3"}));
  DestroyIcon(icon);
}

}  // namespace
