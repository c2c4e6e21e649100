// Image lists: rows of same-sized images with masks, drawn by index, and the one drag image
// of the process that follows the mouse while something is dragged.
//
// Images keep their full colour whatever colour depth the list was made with. A list made
// with ILC_COLOR32 blends images by their alpha; one with ILC_MASK turns alpha into the mask
// (half-opaque and more is drawn); one with neither lays its images over black. Lists are
// handles with a generation count, like the GDI objects.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/ui_types.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT ILC_MASK = 0x00000001;
constexpr UINT ILC_COLOR = 0x00000000;
constexpr UINT ILC_COLORDDB = 0x000000FE;
constexpr UINT ILC_COLOR4 = 0x00000004;
constexpr UINT ILC_COLOR8 = 0x00000008;
constexpr UINT ILC_COLOR16 = 0x00000010;
constexpr UINT ILC_COLOR24 = 0x00000018;
constexpr UINT ILC_COLOR32 = 0x00000020;

constexpr UINT ILD_NORMAL = 0x00000000;
constexpr UINT ILD_TRANSPARENT = 0x00000001;
constexpr UINT ILD_BLEND25 = 0x00000002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x00000004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x00000010;
constexpr UINT ILD_IMAGE = 0x00000020;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// A list of width x height images (at most 256 a side); it grows as images are added, whatever
// room and growth step are asked for. The background colour starts as CLR_NONE.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);

// Appends the images of a bitmap (as many as its width holds) with a mask bitmap (white is
// transparent) or without one (all drawn); the index of the first, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As ImageList_Add with the pixels of the mask colour transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour);
// Replaces image index by the icon, resampled to the list's size; index -1 appends. The index
// written, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Removes one image (later ones move up) or, with index -1, all.
BOOL ImageList_Remove(HIMAGELIST list, int index);
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }

// Draws image index at (x, y). ILD_NORMAL fills the transparent part with the list's
// background colour unless that is CLR_NONE; ILD_TRANSPARENT leaves it; ILD_MASK draws the
// mask (black drawn, white transparent); ILD_BLEND25 / ILD_BLEND50 blend the drawn part with
// the foreground colour (the highlight colour by default).
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// As ImageList_Draw with a part of width x height (0: the whole image), a background colour
// (CLR_DEFAULT: the list's; CLR_NONE: transparent) and a foreground colour for blends
// (CLR_DEFAULT: the highlight colour; CLR_NONE: no blend).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height,
                      COLORREF background, COLORREF foreground, UINT style);

// The drag image. BeginDrag copies the image with its hot spot into the drag list; DragEnter
// shows it over the lock window (null: the screen) at (x, y) relative to that window's
// top-left corner; DragMove moves it; DragShowNolock hides or shows it; DragLeave hides it;
// EndDrag forgets it.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspot_x, int hotspot_y);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
// The drag list (null when no drag runs), the position and the hot spot.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot);

// What the window layer needs to show the drag image: the lock window, whether it is shown,
// and where its top-left pixel lies relative to the lock window (position - hot spot).
struct ImageListDragView {
  HIMAGELIST list;  // null when no drag runs
  HWND lock;
  bool shown;
  POINT top_left;
};
ImageListDragView ImageListDragState();
