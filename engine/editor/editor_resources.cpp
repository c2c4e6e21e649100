/*
 * Holds the editor's five dialog templates and the pictures they name as constant data, and draws
 * the icons for the effect store at run time. One table lists templates and pictures by type and
 * number, and a static object is built over it during static initialisation, before any dialog is
 * opened. The icon half is reached through a table of function pointers, which
 * EditorResourcesInstall hands over; until that call the icon store has no access to it. The drawn
 * icons come from MakeIcon, which pairs a picture with a mask. Their ids select shape and colour
 * and are not looked up in the resource table.
 */
#include "engine/editor/editor_resources.h"

#include <array>
#include <iterator>

#include "engine/editor/editor_dialog.h"
#include "engine/editor/editor_pictures.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/preview_control.h"
#include "engine/store/editor_icons.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image_list.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// TVS_EDITLABELS lets names be edited in the tree, TVS_SHOWSELALWAYS keeps the selection visible
// while another control has the focus, and TVS_SINGLEEXPAND opens the selected branch and closes
// the one left.
constexpr DWORD kTreeStyle = kChild | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_TRACKSELECT | TVS_SINGLEEXPAND | TVS_INFOTIP;
// Without WS_TABSTOP the previews are passed over by the Tab key.
constexpr DWORD kView = kChild;
constexpr DWORD kLabel = kChild | SS_LEFT;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The list is owner-drawn, so the dialog has to paint its items; CBS_OWNERDRAWFIXED gives them all
// one height.
constexpr DWORD kOwnerList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
// With SS_ICON the control's text names the icon: "#10" means resource number 10, which must
// therefore be in kResources.
constexpr DWORD kIcon = kChild | SS_ICON;
constexpr DWORD kPicture = kChild | SS_BITMAP;
// The id of the statics that nothing addresses.
constexpr WORD kUnnamed = 0xFFFF;

// The icons of the work steps: a picture beside each step and arrows between them, as the
// main dialog shows them; dy moves them with the work-step block.
constexpr std::array<DLGITEMTEMPLATE, 9> StepIcons(short dy) {
  // Adding two shorts yields an int, which brace initialisation would refuse to narrow, hence the
  // cast. With dy at -20 an icon at 216 moves to 196.
  const auto icon = [dy](short x, short y, LPCSTR name) {
    return DLGITEMTEMPLATE{kIcon, 0, x, static_cast<short>(y + dy), 21, 20, kUnnamed, WC_STATICA, name};
  };
  // The array size in the return type must match this list, since a shorter list would leave empty
  // controls at the end.
  return {icon(18, 216, "#10"), icon(18, 264, "#11"),  icon(101, 214, "#5"),
          icon(101, 246, "#6"), icon(141, 204, "#20"), icon(181, 232, "#7"),
          icon(221, 204, "#23"), icon(261, 232, "#7"), icon(301, 204, "#19")};
}

// A template's controls followed by more.
template <std::size_t N, std::size_t M>
constexpr std::array<DLGITEMTEMPLATE, N + M> Joined(const std::array<DLGITEMTEMPLATE, N>& first,
                                                    const std::array<DLGITEMTEMPLATE, M>& more) {
  // Initialised with {} because a constant expression may not work on an uninitialised array
  // before C++20. The second set goes after the first, and since dialogs take their tab and
  // stacking order from the item order, the first set keeps its place.
  std::array<DLGITEMTEMPLATE, N + M> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) all[N + i] = more[i];
  return all;
}

// The full window; the embedded page has the same controls without the buttons of the
// bottom row, its tree 18 units lower and its work-step block 20 units higher.
constexpr std::array<DLGITEMTEMPLATE, 19> kMainControls{{
    {kTreeStyle, 0, 8, 8, 164, 172, IDC_EDITOR_TREE, WC_TREEVIEWA, "TreeView1"},
    {kView, 0, 180, 18, 172, 154, IDC_EDITOR_RESULT, kWinViewClass, "Animation1"},
    {kChild | BS_GROUPBOX, 0, 8, 186, 344, 100, IDC_EDITOR_STEPS, WC_BUTTONA, "Arbeitsschritte"},
    {kView, 0, 50, 198, 44, 36, IDC_EDITOR_VIDEO_A, kWinViewClass, "Animation"},
    {kView, 0, 50, 246, 44, 36, IDC_EDITOR_VIDEO_B, kWinViewClass, "Animation3"},
    {kView, 0, 130, 224, 44, 36, IDC_EDITOR_MIXER, kWinViewClass, "Animation6"},
    {kView, 0, 210, 224, 44, 36, IDC_EDITOR_RAUCH, kWinViewClass, "Animation7"},
    {kView, 0, 290, 224, 44, 36, IDC_EDITOR_OVERLAY, kWinViewClass, "Animation7"},
    {kLabel, 0, 12, 202, 36, 12, 301, WC_STATICA, "Video-A"},
    {kLabel, 0, 12, 250, 36, 12, 302, WC_STATICA, "Video-B"},
    {kLabel, 0, 120, 194, 64, 12, 303, WC_STATICA, "Mixer"},
    {kLabel, 0, 200, 194, 64, 12, 304, WC_STATICA, "Rauch"},
    {kLabel, 0, 280, 194, 64, 12, 305, WC_STATICA, "Overlay"},
    {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 264, 266, 84, 16, IDC_EDITOR_ANIMATE, WC_BUTTONA, "Preview"},
    {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 8, 290, 80, 16, IDOK, WC_BUTTONA, "Ok"},
    {kButton, 0, 116, 290, 56, 16, IDC_EDITOR_UNDO, WC_BUTTONA, "Undo"},
    {kButton, 0, 184, 290, 56, 16, IDC_EDITOR_RESET, WC_BUTTONA, "Reset"},
    {kButton, 0, 282, 290, 70, 16, IDCANCEL, WC_BUTTONA, "Abbrechen"},
    {kButton, 0, 337, 0, 24, 10, IDC_EDITOR_MENU, WC_BUTTONA, "Menu"},
}};
// Kept as a named constant because the template below stores only a pointer to the items: 19
// controls and 9 icons make 28.
constexpr auto kMainItems = Joined(kMainControls, StepIcons(0));
// Positions and sizes are dialog units, scaled by the font named here, so changing the font
// resizes the whole window.
const DLGTEMPLATE kMainDialog{DS_SETFONT | DS_CONTEXTHELP | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                              0, kMainItems.size(), 0, 0, 361, 311, nullptr, "MainWindow", 8, "MS Sans Serif",
                              kMainItems.data()};

// The controls keep the ids of the full window, so the shared dialog procedure finds them in both.
// Ok, Cancel, Undo and Reset do not exist here, and code that addresses them meets no such control
// on this page.
constexpr std::array<DLGITEMTEMPLATE, 15> kEmbeddedControls{{
    {kTreeStyle, 0, 8, 8, 164, 154, IDC_EDITOR_TREE, WC_TREEVIEWA, "TreeView1"},
    {kView, 0, 180, 18, 172, 144, IDC_EDITOR_RESULT, kWinViewClass, "Animation1"},
    {kChild | BS_GROUPBOX, 0, 8, 166, 344, 100, IDC_EDITOR_STEPS, WC_BUTTONA, "Arbeitsschritte"},
    {kView, 0, 50, 178, 44, 36, IDC_EDITOR_VIDEO_A, kWinViewClass, "Animation"},
    {kView, 0, 50, 226, 44, 36, IDC_EDITOR_VIDEO_B, kWinViewClass, "Animation3"},
    {kView, 0, 130, 204, 44, 36, IDC_EDITOR_MIXER, kWinViewClass, "Animation6"},
    {kView, 0, 210, 204, 44, 36, IDC_EDITOR_RAUCH, kWinViewClass, "Animation7"},
    {kView, 0, 290, 204, 44, 36, IDC_EDITOR_OVERLAY, kWinViewClass, "Animation7"},
    {kLabel, 0, 12, 182, 36, 12, 301, WC_STATICA, "Video-A"},
    {kLabel, 0, 12, 230, 36, 12, 302, WC_STATICA, "Video-B"},
    {kLabel, 0, 120, 174, 64, 12, 303, WC_STATICA, "Mixer"},
    {kLabel, 0, 200, 174, 64, 12, 304, WC_STATICA, "Rauch"},
    {kLabel, 0, 280, 174, 64, 12, 305, WC_STATICA, "Overlay"},
    {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 264, 246, 84, 16, IDC_EDITOR_ANIMATE, WC_BUTTONA, "Preview"},
    {kButton, 0, 337, 0, 24, 10, IDC_EDITOR_MENU, WC_BUTTONA, "Menu"},
}};
// The shift of -20 must equal the move of the group box, from 186 in the full window to 166 here,
// or the icons would drift from their steps.
constexpr auto kEmbeddedItems = Joined(kEmbeddedControls, StepIcons(-20));
// WS_CHILD with DS_CONTROL makes this a page inside another window, with keyboard navigation
// reaching into its controls; it has no caption of its own.
const DLGTEMPLATE kEmbeddedDialog{DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, kEmbeddedItems.size(),
                                  0, 0, 361, 270, nullptr, "", 8, "MS Sans Serif", kEmbeddedItems.data()};

// ES_WANTRETURN lets Enter start a new line in the large text field instead of pressing the
// default button. The combo box height of 90 includes its dropped list, which is why it can
// overlap the buttons at 126.
const DLGITEMTEMPLATE kEntryItems[] = {
    {kChild | BS_GROUPBOX, 0, 6, 4, 208, 30, 102, WC_BUTTONA, "Neuer Name"},
    {kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 12, 15, 196, 13, 101, WC_EDITA, ""},
    {kChild | BS_GROUPBOX, 0, 6, 38, 208, 62, 104, WC_BUTTONA, ""},
    {kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, WS_EX_CLIENTEDGE, 12, 49, 196,
     45, 103, WC_EDITA, ""},
    {kOwnerList, 0, 6, 106, 208, 90, 105, WC_COMBOBOXA, ""},
    {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 6, 126, 70, 14, IDOK, WC_BUTTONA, "OK"},
    {kButton, 0, 144, 126, 70, 14, IDCANCEL, WC_BUTTONA, "Abbrechen"},
};
// std::size takes the count from the array, so a control can be added without touching the
// template.
const DLGTEMPLATE kEntryDialog{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                               std::size(kEntryItems), 0, 0, 220, 146, nullptr, "New Settings", 8, "MS Sans Serif",
                               kEntryItems};

// The picture and the icon are found by number: "#1" is the bitmap and "#33" the icon of those
// numbers in kResources.
const DLGITEMTEMPLATE kInfoItems[] = {
    {kPicture, 0, 6, 6, 248, 30, kUnnamed, WC_STATICA, "#1"},
    {kChild | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, 6, 40, 248, 116,
     101, WC_EDITA, ""},
    {kIcon, 0, 6, 162, 21, 20, kUnnamed, WC_STATICA, "#33"},
    {kLabel, 0, 32, 162, 146, 10, 201, WC_STATICA, "www.kelvane.example"},
    {kLabel, 0, 32, 174, 146, 10, 202, WC_STATICA, "info@kelvane.example"},
    {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 184, 166, 70, 14, IDOK, WC_BUTTONA, "Ok"},
};
const DLGTEMPLATE kInfoDialog{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                              std::size(kInfoItems), 0, 0, 260, 188, nullptr, "Orvalis", 8, "MS Sans Serif",
                              kInfoItems};

// The list's height of 80 exceeds the dialog's 46 because it covers the dropped list, not just the
// closed box.
const DLGITEMTEMPLATE kFindItems[] = {
    {kLabel, 0, 6, 8, 50, 10, 300, WC_STATICA, "Suchen nach"},
    {kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 58, 6, 130, 13, 109, WC_EDITA, ""},
    {kOwnerList, 0, 6, 26, 182, 80, 101, WC_COMBOBOXA, ""},
    {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 196, 6, 60, 14, IDOK, WC_BUTTONA, "Weitersuchen"},
    {kButton, 0, 196, 24, 60, 14, IDCANCEL, WC_BUTTONA, "Abbruch"},
};
const DLGTEMPLATE kFindDialog{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                              std::size(kFindItems), 0, 0, 262, 46, nullptr, "Find", 8, "MS Sans Serif", kFindItems};

// Every number a template names as "#n" needs an entry of the matching type here. The sizes use
// sizeof, so the picture data must be visible as arrays, not pointers.
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kMainDialogResource), &kMainDialog, DialogTemplateSize(kMainDialog)},
    {RT_DIALOG, MAKEINTRESOURCEA(kEmbeddedDialogResource), &kEmbeddedDialog, DialogTemplateSize(kEmbeddedDialog)},
    {RT_DIALOG, MAKEINTRESOURCEA(kEntryDialogResource), &kEntryDialog, DialogTemplateSize(kEntryDialog)},
    {RT_DIALOG, MAKEINTRESOURCEA(kInfoDialogResource), &kInfoDialog, DialogTemplateSize(kInfoDialog)},
    {RT_DIALOG, MAKEINTRESOURCEA(kFindDialogResource), &kFindDialog, DialogTemplateSize(kFindDialog)},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(5), kIcon5Png, sizeof kIcon5Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(6), kIcon6Png, sizeof kIcon6Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(7), kIcon7Png, sizeof kIcon7Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(10), kIcon10Png, sizeof kIcon10Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(11), kIcon11Png, sizeof kIcon11Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(19), kIcon19Png, sizeof kIcon19Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(20), kIcon20Png, sizeof kIcon20Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(23), kIcon23Png, sizeof kIcon23Png},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(33), kIcon33Png, sizeof kIcon33Png},
    {RT_BITMAP, MAKEINTRESOURCEA(1), kBitmap1Png, sizeof kBitmap1Png},
};
// Has to stay below kResources: objects in one source are initialised from top to bottom, and this
// one is given that table.
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// ---- icons ---------------------------------------------------------------------------------

// The pictures: groups are folders (their selected form open and lighter), effects framed
// film squares in a colour of their own, the dialog icon a larger framed square.
bool IsFolder(int id) { return id == 21 || id == 22 || id == 41; }

// The cast to unsigned keeps the index from going negative. The eight colours repeat, so ids 1 and
// 9 look alike.
COLORREF IconColour(int id) {
  static const COLORREF kPalette[] = {RGB(200, 60, 40), RGB(40, 120, 200), RGB(60, 160, 70), RGB(220, 170, 30),
                                      RGB(150, 70, 170), RGB(30, 150, 150), RGB(120, 120, 120), RGB(210, 100, 150)};
  return kPalette[static_cast<unsigned>(id) % std::size(kPalette)];
}

// The right and bottom edges are exclusive, as FillRect treats them. The brush is made per call
// and must be deleted, or each rectangle would leak one.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF colour) {
  const RECT rect{l, t, r, b};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Draws the picture into image and its shape (black = drawn) into mask.
void DrawIcon(HDC dc, HBITMAP image, HBITMAP mask, int id, int size) {
  const int s = size;
  HGDIOBJ old = SelectObject(dc, mask);
  // White in the mask means transparent. The image starts black, because an icon combines its
  // image with the background by XOR where the mask is white, and any other colour would show
  // there.
  Fill(dc, 0, 0, s, s, RGB(255, 255, 255));
  SelectObject(dc, image);
  Fill(dc, 0, 0, s, s, RGB(0, 0, 0));
  const COLORREF colour = IconColour(id);
  // The first pass puts the shape in black on the mask, the second paints the image. Both use the
  // same rectangles, so the two outlines cannot differ.
  for (int pass = 0; pass < 2; ++pass) {
    SelectObject(dc, pass ? image : mask);
    const COLORREF ink = RGB(0, 0, 0);
    if (IsFolder(id)) {
      // The folder has fixed coordinates that fit a 16 by 16 picture; unlike the square below, it
      // does not grow with size.
      const COLORREF body = id == 22 ? RGB(250, 220, 120) : id == 41 ? RGB(230, 150, 60) : RGB(230, 190, 80);
      Fill(dc, 1, 3, 7, 5, pass ? RGB(150, 110, 30) : ink);
      Fill(dc, 1, 5, 15, 14, pass ? RGB(150, 110, 30) : ink);
      Fill(dc, 2, 6, 14, 13, pass ? body : ink);
    } else {
      // The margin is an eighth of the size and the frame 2 pixels wide: at 32 the square runs
      // from 4 to 28 and its inner field from 6 to 26.
      Fill(dc, s / 8, s / 8, s - s / 8, s - s / 8, pass ? RGB(40, 40, 40) : ink);
      Fill(dc, s / 8 + 2, s / 8 + 2, s - s / 8 - 2, s - s / 8 - 2, pass ? colour : ink);
    }
  }
  // Takes the bitmap out of the device context, since it should not be selected there when the
  // icon is made from it or when it is deleted.
  SelectObject(dc, old);
}

// The caller owns the returned icon and releases it with DestroyIcon.
HICON MakeIcon(int id, int size) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP image = CreateCompatibleBitmap(dc, size, size);
  HBITMAP mask = CreateCompatibleBitmap(dc, size, size);
  DrawIcon(dc, image, mask, id, size);
  DeleteDC(dc);
  // TRUE asks for an icon rather than a cursor, so the two hotspot zeros are ignored; the mask
  // comes before the image.
  ICONINFO info{TRUE, 0, 0, mask, image};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are freed here whether or not it succeeded.
  DeleteObject(image);
  DeleteObject(mask);
  return icon;
}

// Images are stored with 16 colours and a mask, so drawn shades may shift to the nearest available
// one. The list starts with room for the given number of images.
ImageListHandle ListCreate(int width, int height, int room) {
  return ImageList_Create(width, height, ILC_COLOR4 | ILC_MASK, room, 0);
}
void ListDestroy(ImageListHandle list) { ImageList_Destroy(static_cast<HIMAGELIST>(list)); }
// The list copies the icon, so the caller still has to release it. The result is the image index,
// or -1 on failure.
int ListAdd(ImageListHandle list, IconHandle icon) {
  return ImageList_AddIcon(static_cast<HIMAGELIST>(list), static_cast<HICON>(icon));
}
// Draws the picture for the number at the fixed list size; each call makes a new icon that
// IconRelease must free.
IconHandle IconLoad(int resource_id) { return MakeIcon(resource_id, kEditorIconSize); }
void IconRelease(IconHandle icon) { DestroyIcon(static_cast<HICON>(icon)); }

// The functions are matched by position, so their order must follow the members of
// EditorIconProvider.
const EditorIconProvider kProvider{ListCreate, ListDestroy, ListAdd, IconLoad, IconRelease};

}  // namespace

// Passes the address of a constant that lives as long as the process, so it stays valid however
// long it is kept.
void EditorResourcesInstall() { EditorIconProviderSet(&kProvider); }

// Drawn on the first call and then shared, so callers must not destroy it. Id 1 is no folder,
// which gives the framed square at 32 pixels.
HICON EditorBigIcon() {
  static const HICON icon = MakeIcon(1, 32);
  return icon;
}
