/*
 * Keeps lists of equally sized images as 32-bit pixels behind HIMAGELIST handles, draws them, and
 * holds the image being dragged. Pixels are reduced to what a list keeps of their alpha when they
 * are added, so drawing only has to blend them. The public functions take the GDI lock and check
 * handles and indexes; AddFromBitmap and Draw rely on that lock. The drag functions draw nothing:
 * after ImageList_BeginDrag they record position and visibility, which ImageListDragState hands
 * out.
 */
#include "platform/ui/image_list.h"

#include <algorithm>
#include <string>

#include "platform/ui/gdi_internal.h"

using namespace winplat::gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr int kMaxSide = 256;

// Every image must hold exactly width x height pixels, since Draw uses width as the row length.
struct ImageList : Object {
  ImageList() : Object(Kind::kImageList) {}
  int width = 0;
  int height = 0;
  UINT flags = 0;
  // CLR_NONE means nothing is filled behind an image.
  COLORREF background = CLR_NONE;
  std::vector<std::vector<std::uint32_t>> images;  // straight 0xAARRGGBB, width x height each

  bool Masked() const { return (flags & ILC_MASK) != 0; }
  // 0xFE leaves out the ILC_MASK bit, so a 32-bit list with a mask keeps its full alpha as well.
  bool KeepsAlpha() const { return (flags & 0xFE) == ILC_COLOR32; }

  // What an image keeps of its alpha: all of it with ILC_COLOR32; a mask (half-opaque and more
  // drawn) with ILC_MASK; nothing otherwise, where it lies over black.
  std::uint32_t Stored(std::uint32_t argb) const {
    const std::uint32_t a = argb >> 24;
    if (KeepsAlpha()) return argb;
    // 0x80123456 is stored as 0xFF123456 and 0x7F123456 as 0x00123456. The colour of a transparent
    // pixel is kept, because ILD_IMAGE draws it after all.
    if (Masked()) return a >= 0x80 ? (0xFF000000u | (argb & 0xFFFFFF)) : (argb & 0xFFFFFF);
    // Scales each channel by alpha, with 127 added for rounding: red 200 at alpha 128 gives 25727
    // / 255, which is 100.
    const std::uint32_t r = (((argb >> 16) & 0xFF) * a + 127) / 255;
    const std::uint32_t g = (((argb >> 8) & 0xFF) * a + 127) / 255;
    const std::uint32_t b = ((argb & 0xFF) * a + 127) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
  }
};

std::shared_ptr<ImageList> FindList(HIMAGELIST list) { return Find<ImageList>(list, Kind::kImageList); }

// The one drag image of the process.
struct DragState {
  HIMAGELIST list = nullptr;  // a list of its own holding the dragged image
  POINT hotspot{0, 0};
  POINT position{0, 0};
  HWND lock = nullptr;
  bool shown = false;
};

DragState& Drag() {
  static auto* drag = new DragState;
  return *drag;
}

// Mixes the colour channels in quarters and keeps the alpha of pixel, so the tint does not spread
// into transparent parts. With 100 and 200 and one part of four, a channel becomes (300 + 200 + 2)
// / 4 = 125.
std::uint32_t Blend(std::uint32_t pixel, std::uint32_t with, int parts_of_four) {
  const auto mix = [&](int shift) {
    const std::uint32_t a = (pixel >> shift) & 0xFF, b = (with >> shift) & 0xFF;
    return ((a * (4 - parts_of_four) + b * parts_of_four + 2) / 4) << shift;
  };
  return (pixel & 0xFF000000u) | mix(16) | mix(8) | mix(0);
}

// Appends images cut from a bitmap, each taking its alpha from alpha_of(pixel index in the
// bitmap, colour). The index of the first, or -1.
template <class AlphaOf>
int AddFromBitmap(HIMAGELIST list, HBITMAP image, AlphaOf alpha_of) {
  auto l = FindList(list);
  auto b = Find<Bitmap>(image, Kind::kBitmap);
  // A bitmap smaller than one image is refused, so a successful call adds at least one.
  if (!l || !b || b->width < l->width || b->height < l->height) return -1;
  const int first = static_cast<int>(l->images.size());
  // Cuts whole images from left to right along the top rows. A bitmap 50 wide in a list 16 wide
  // gives three images; the last 2 columns, and rows below the list's height, are ignored.
  for (int n = 0; n + l->width <= b->width; n += l->width) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(l->width) * l->height);
    for (int y = 0; y < l->height; ++y) {
      for (int x = 0; x < l->width; ++x) {
        // Indexes the bitmap by its own width; alpha_of gets the same index and must answer 0 to
        // 255.
        const std::size_t at = static_cast<std::size_t>(y) * b->width + n + x;
        const std::uint32_t colour = b->pixels[at] & 0xFFFFFF;
        pixels[static_cast<std::size_t>(y) * l->width + x] = l->Stored(alpha_of(at, b->pixels[at]) << 24 | colour);
      }
    }
    l->images.push_back(std::move(pixels));
  }
  return first;
}

// The index must already be checked. A width or height of zero or less means the whole image; a
// larger one is cut to the image's size, not stretched.
void Draw(Dc& dc, const ImageList& list, int index, int x, int y, int width, int height, COLORREF background,
          COLORREF foreground, UINT style) {
  const std::vector<std::uint32_t>& image = list.images[index];
  const int w = width > 0 ? std::min(width, list.width) : list.width;
  const int h = height > 0 ? std::min(height, list.height) : list.height;
  // Only the corner is mapped to device coordinates; the size stays in pixels.
  const POINT at = ToDevice(dc, POINT{x, y});
  if (style & ILD_MASK) {
    // The mask itself: black where the image is drawn, white where it is transparent.
    std::vector<std::uint32_t> mask(image.size());
    for (std::size_t k = 0; k < image.size(); ++k) mask[k] = 0xFF000000u | ((image[k] >> 24) >= 0x80 ? 0 : 0xFFFFFF);
    BlendArgb(dc, at.x, at.y, mask.data(), w, h, list.width);
    return;
  }
  // A copy, so that tinting and forced opacity do not alter the list.
  std::vector<std::uint32_t> pixels = image;
  if (style & ILD_IMAGE) {
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  }
  // ILD_BLEND50 wins if both blend styles are set; a foreground of CLR_NONE turns blending off.
  const int parts = (style & ILD_BLEND50) ? 2 : (style & ILD_BLEND25) ? 1 : 0;
  if (parts && foreground != CLR_NONE) {
    const std::uint32_t fg = PixelOf(foreground == CLR_DEFAULT ? SysColour(COLOR_HIGHLIGHT) : foreground);
    for (std::uint32_t& p : pixels) p = Blend(p, fg, parts);
  }
  const COLORREF bk = background == CLR_DEFAULT ? list.background : background;
  // Filled before the image is blended, so the colour shows through its transparent pixels.
  if (!(style & (ILD_TRANSPARENT | ILD_IMAGE)) && bk != CLR_NONE) {
    FillDevice(dc, RECT{at.x, at.y, at.x + w, at.y + h}, PixelOf(bk));
  }
  BlendArgb(dc, at.x, at.y, pixels.data(), w, h, list.width);
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || initial < 0) return nullptr;
  Guard guard(Lock());
  auto list = std::make_shared<ImageList>();
  list->width = width;
  list->height = height;
  list->flags = flags;
  // The initial count only reserves room, at most for 4096 images; the new list is still empty.
  list->images.reserve(static_cast<std::size_t>(std::min(initial, 4096)));
  return HandleOf<HIMAGELIST>(AddObject(std::move(list)));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  Guard guard(Lock());
  return RemoveObject(reinterpret_cast<std::uintptr_t>(list), Kind::kImageList) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  Guard guard(Lock());
  auto l = FindList(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  Guard guard(Lock());
  auto l = FindList(list);
  if (!l || !width || !height) return FALSE;
  *width = l->width;
  *height = l->height;
  return TRUE;
}

// Answers the previous colour; CLR_NONE may thus mean either no background or an unknown list.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  Guard guard(Lock());
  auto l = FindList(list);
  if (!l) return CLR_NONE;
  const COLORREF old = l->background;
  l->background = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  Guard guard(Lock());
  auto l = FindList(list);
  return l ? l->background : CLR_NONE;
}

// In the mask, black pixels are drawn and all others are transparent. Without a mask the images
// are opaque, unless the list keeps alpha and the bitmap carries some.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  Guard guard(Lock());
  auto l = FindList(list);
  auto m = mask ? Find<Bitmap>(mask, Kind::kBitmap) : nullptr;
  if (!l || (mask && !m)) return -1;
  auto b = Find<Bitmap>(image, Kind::kBitmap);
  // The mask is read at every column the bitmap can supply and every row of an image, so it must
  // cover both.
  if (!b || (m && (m->width < b->width || m->height < l->height))) return -1;
  const int bitmap_width = b->width;
  const int mask_width = m ? m->width : 0;
  // Alpha in the bitmap's high bytes (as icon colours carry it) counts for lists that keep it.
  const bool alpha_in_bitmap =
      l->KeepsAlpha() && std::any_of(b->pixels.begin(), b->pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
  return AddFromBitmap(list, image, [&](std::size_t at, std::uint32_t pixel) -> std::uint32_t {
    // One pixel with non-zero alpha makes the bitmap's alpha count throughout, and the mask is
    // then ignored.
    if (alpha_in_bitmap) return pixel >> 24;
    if (!m) return 0xFF;
    // The index is split into row and column because the mask may be wider: 70 in a bitmap 32 wide
    // is row 2, column 6, which in a mask 40 wide is pixel 86.
    const std::size_t y = at / static_cast<std::size_t>(bitmap_width), x = at % static_cast<std::size_t>(bitmap_width);
    return (m->pixels[y * static_cast<std::size_t>(mask_width) + x] & 0xFFFFFF) ? 0 : 0xFF;
  });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour) {
  Guard guard(Lock());
  const std::uint32_t key = PixelOf(mask_colour);
  return AddFromBitmap(list, image, [&](std::size_t, std::uint32_t pixel) -> std::uint32_t {
    // Only an exact match becomes transparent. In a list with neither mask nor alpha, Stored turns
    // those pixels black.
    return (pixel & 0xFFFFFF) == key ? 0 : 0xFF;
  });
}

// Index -1 appends; any other must name an existing image, which is replaced. Answers the index
// used, or -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  Guard guard(Lock());
  auto l = FindList(list);
  auto i = Find<Icon>(icon, Kind::kIcon);
  if (!l || !i || index < -1 || index >= static_cast<int>(l->images.size())) return -1;
  // An icon of another size is resampled, which keeps every image at width x height pixels.
  std::vector<std::uint32_t> pixels = i->width == l->width && i->height == l->height
                                          ? i->argb
                                          : Resample(i->argb.data(), i->width, i->height, l->width, l->height);
  for (std::uint32_t& p : pixels) p = l->Stored(p);
  if (index == -1) {
    l->images.push_back(std::move(pixels));
    return static_cast<int>(l->images.size()) - 1;
  }
  l->images[index] = std::move(pixels);
  return index;
}

// Index -1 empties the list. Removing one image moves those after it down, so their indexes drop
// by one.
BOOL ImageList_Remove(HIMAGELIST list, int index) {
  Guard guard(Lock());
  auto l = FindList(list);
  if (!l || index < -1 || index >= static_cast<int>(l->images.size())) return FALSE;
  if (index == -1) l->images.clear();
  else l->images.erase(l->images.begin() + index);
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height, COLORREF background,
                      COLORREF foreground, UINT style) {
  Guard guard(Lock());
  auto l = FindList(list);
  Dc* d = FindDc(dc);
  if (!l || !d || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  // Asked first so that no text is built when nothing is recorded; calls refused above leave no
  // line.
  if (TraceOn()) {
    Trace("ImageList_DrawEx", std::to_string(index), TraceInts({x, y}), TraceInts({width, height}), TraceColour(background),
          TraceColour(foreground), std::to_string(style));
  }
  Draw(*d, *l, index, x, y, width, height, background, foreground, style);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  Guard guard(Lock());
  auto l = FindList(list);
  Dc* d = FindDc(dc);
  if (!l || !d || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  if (TraceOn()) Trace("ImageList_Draw", std::to_string(index), TraceInts({x, y}), std::to_string(style));
  // Draws at full size, over the list's own background colour if it has one.
  Draw(*d, *l, index, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
  return TRUE;
}

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspot_x, int hotspot_y) {
  Guard guard(Lock());
  auto l = FindList(list);
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  // Ends an earlier drag first, so its list is not left behind; the lock is recursive, so the
  // nested call can take it again. Even if list is that earlier drag image, l still holds it for
  // the copy below.
  ImageList_EndDrag();
  auto copy = std::make_shared<ImageList>();
  copy->width = l->width;
  copy->height = l->height;
  copy->flags = l->flags;
  // Copied, so the source list can be changed or destroyed during the drag.
  copy->images.push_back(l->images[index]);
  DragState& drag = Drag();
  drag.list = HandleOf<HIMAGELIST>(AddObject(std::move(copy)));
  drag.hotspot = POINT{hotspot_x, hotspot_y};
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  Guard guard(Lock());
  DragState& drag = Drag();
  if (!drag.list) return FALSE;
  drag.lock = lock;
  drag.position = POINT{x, y};
  drag.shown = true;
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  Guard guard(Lock());
  DragState& drag = Drag();
  if (!drag.list) return FALSE;
  drag.position = POINT{x, y};
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  Guard guard(Lock());
  DragState& drag = Drag();
  if (!drag.list) return FALSE;
  drag.shown = show != FALSE;
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  Guard guard(Lock());
  DragState& drag = Drag();
  if (!drag.list) return FALSE;
  // Only hides the image; position and window are kept until ImageList_EndDrag.
  drag.shown = false;
  return TRUE;
}

// Destroys the list made by ImageList_BeginDrag and resets the state; with no drag under way it
// changes nothing.
void ImageList_EndDrag() {
  Guard guard(Lock());
  DragState& drag = Drag();
  if (drag.list) RemoveObject(reinterpret_cast<std::uintptr_t>(drag.list), Kind::kImageList);
  drag = DragState{};
}

// The list still belongs to the drag and goes away with ImageList_EndDrag. The position is the one
// last given, without the hotspot taken off.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot) {
  Guard guard(Lock());
  const DragState& drag = Drag();
  if (!drag.list) return nullptr;
  if (position) *position = drag.position;
  if (hotspot) *hotspot = drag.hotspot;
  return drag.list;
}

// Answers where the image's corner belongs: position (100, 80) with hotspot (8, 8) gives (92, 72).
// It counts as shown only while there is a drag list.
ImageListDragView ImageListDragState() {
  Guard guard(Lock());
  const DragState& drag = Drag();
  return ImageListDragView{drag.list, drag.lock, drag.list && drag.shown,
                           POINT{drag.position.x - drag.hotspot.x, drag.position.y - drag.hotspot.y}};
}
