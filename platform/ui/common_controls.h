// The common controls: trackbars, tab controls, progress bars and tree views, with their
// messages, notifications (WM_NOTIFY records with the platform's layouts) and styles.
//
// Their classes exist once InitCommonControls or InitCommonControlsEx has registered them, as
// on the platform. Controls whose parent answers WM_NOTIFYFORMAT with NFR_UNICODE (a dialog
// made with a W function) send the wide forms of their notifications.
//
// Notifications callers rely on: TBM_SETPOS and TCM_SETCURSEL send nothing; a dragged
// trackbar thumb sends WM_HSCROLL (WM_VSCROLL when vertical) with TB_THUMBTRACK for each
// move, then TB_THUMBPOSITION and TB_ENDTRACK; a click on a tab sends TCN_SELCHANGING (TRUE
// keeps the old tab) and TCN_SELCHANGE.
#pragma once

#include <cstring>

#include "platform/ui/messages.h"

// Declared but not defined here: the handle is an opaque pointer with a type of its own, so it
// cannot be mixed up with other handles.
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

struct INITCOMMONCONTROLSEX {
  // The caller must set this to the size of the record; InitCommonControlsEx returns FALSE for
  // another value.
  DWORD dwSize;
  DWORD dwICC;
};

// These are bits and can be combined. Registration acts on the bar, tab, progress and tree view
// bits; the others add no class of their own, and the call still returns TRUE.
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
// The low eight bits together, which include the four that registration acts on.
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
// The standard classes are registered on every call, whether this bit is set or not.
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

// Registers the trackbar, tab, progress bar and tree view classes (all of them).
void InitCommonControls();
// Registers the classes dwICC names; FALSE for a record of the wrong size.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// Class names as passed to window creation. They must match the platform's names exactly, as
// callers may also write them out in dialog templates.
inline constexpr LPCSTR TRACKBAR_CLASSA = "msctls_trackbar32";
inline constexpr LPCSTR WC_TABCONTROLA = "SysTabControl32";
inline constexpr LPCSTR PROGRESS_CLASSA = "msctls_progress32";
inline constexpr LPCSTR WC_TREEVIEWA = "SysTreeView32";

// ---- notifications common to the controls ------------------------------------------------

constexpr UINT NM_FIRST = 0;
// The codes count down from zero in an unsigned type, where wrapping is well defined: NM_CLICK is
// 0xFFFFFFFE. They arrive in the code member of NMHDR.
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;

// ---- trackbars ---------------------------------------------------------------------------

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
// Zero, like the other default styles here, so it cannot be tested with a bitwise and; a trackbar
// is horizontal when TBS_VERT is absent.
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
// The same bit as TBS_TOP: which side it names depends on TBS_VERT.
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
constexpr DWORD TBS_NOTHUMB = 0x0080;

// Numbers from WM_USER up belong to each window class. TBM_GETRANGEMIN and PBM_SETRANGE are both
// WM_USER + 1, so a message sent to the wrong kind of control is taken for another one.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_GETTIC = WM_USER + 3;
constexpr UINT TBM_SETTIC = WM_USER + 4;
constexpr UINT TBM_SETPOS = WM_USER + 5;
// Packs both ends into lParam, the minimum in the low word and the maximum in the high word, so
// each has 16 bits. The two messages after it set one end each with a full value.
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_CLEARTICS = WM_USER + 9;
// The gaps in the numbering are the platform's; the values are fixed and must not be closed up.
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;

// WM_HSCROLL / WM_VSCROLL codes of trackbars (low word of wParam; the position is in the high
// word for TB_THUMBTRACK and TB_THUMBPOSITION; lParam is the trackbar).
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
// The codes have the same values as the SB_ codes of scroll bars, so a WM_HSCROLL handler can
// treat both alike.
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// ---- tab controls ------------------------------------------------------------------------

constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// Tab and tree view messages have bases of their own, 0x1300 and 0x1100, so they do not overlap
// each other or the WM_USER numbers above.
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// Returns the index of the tab selected before, or -1 if there was none.
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
// wParam gives the direction: TRUE turns a display area into the window rectangle it needs, FALSE
// turns a window rectangle into its display area.
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;

// Bits for TCITEMA's mask: they tell which members are to be read or filled in.
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_RTLREADING = 0x0004;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

// One record serves both ways: setting a tab reads the members named in mask, getting a tab fills
// them.
struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  // Size of the pszText buffer when text is fetched; not used when text is set.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
// Either part of a tab; test it with a bitwise and, not for equality.
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

// The caller fills pt in client coordinates and gets flags back; the tab's index is the result of
// TCM_HITTEST.
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

// As an unsigned value this is 0xFFFFFDDA, and the codes count down from it: TCN_SELCHANGE is
// 0xFFFFFDD9. Compare them with the unsigned code in NMHDR.
constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// ---- progress bars -----------------------------------------------------------------------

constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
// Takes the two ends as full integers in wParam and lParam, where PBM_SETRANGE packs them into 16
// bits each.
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// Filled in by PBM_GETRANGE when its lParam points to one.
struct PBRANGE {
  int iLow;
  int iHigh;
};

// ---- tree views --------------------------------------------------------------------------

struct TREEITEM__;
using HTREEITEM = TREEITEM__*;

// Reserved values that no real item has. They go through std::intptr_t so that the sign fills all
// 64 bits, giving 0xFFFFFFFFFFFF0000 here. A reinterpret_cast is no constant expression, hence
// const and not constexpr.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
// This and the next two are places, for hInsertAfter; TVI_ROOT is a parent, for hParent.
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
// Without this bit, top-level items get neither lines nor buttons, even with the two styles above.
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_RTLREADING = 0x0040;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;
constexpr DWORD TVS_NONEVENHEIGHT = 0x4000;
constexpr DWORD TVS_NOHSCROLL = 0x8000;

constexpr UINT TV_FIRST = 0x1100;
// Messages that carry text come in an A and a W form with separate numbers; the form must match
// the record passed, as the number alone tells how pszText is read.
constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
// wParam holds one of the TVGN_ values below and lParam the item to start from.
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETITEMA = TV_FIRST + 12;
constexpr UINT TVM_SETITEMA = TV_FIRST + 13;
constexpr UINT TVM_EDITLABELA = TV_FIRST + 14;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_CREATEDRAGIMAGE = TV_FIRST + 18;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

// Chooses between the two image lists of a tree: the items' pictures and the state images picked
// by TVIS_STATEIMAGEMASK.
constexpr WPARAM TVSIL_NORMAL = 0;
constexpr WPARAM TVSIL_STATE = 2;

constexpr WPARAM TVGN_ROOT = 0x0000;
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PREVIOUS = 0x0002;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
constexpr WPARAM TVGN_FIRSTVISIBLE = 0x0005;
constexpr WPARAM TVGN_NEXTVISIBLE = 0x0006;
constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr WPARAM TVGN_DROPHILITE = 0x0008;
// The caret is the selected item: TVM_GETNEXTITEM returns it with this value, and TVM_SELECTITEM
// moves the selection with it.
constexpr WPARAM TVGN_CARET = 0x0009;
constexpr WPARAM TVGN_LASTVISIBLE = 0x000A;
constexpr WPARAM TVSI_NOSINGLEEXPAND = 0x8000;

constexpr WPARAM TVE_COLLAPSE = 0x0001;
constexpr WPARAM TVE_EXPAND = 0x0002;
// Equal to collapse and expand together, so compare the action as a whole; testing one bit would
// mistake a toggle for the other two.
constexpr WPARAM TVE_TOGGLE = 0x0003;
// Used together with TVE_COLLAPSE; it also removes the child items.
constexpr WPARAM TVE_COLLAPSERESET = 0x8000;

// Bits for the mask of the item records: members whose bit is not set are ignored.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIF_INTEGRAL = 0x0080;

constexpr UINT TVIS_FOCUSED = 0x0001;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_EXPANDPARTIAL = 0x0080;
// Bits 8 to 11 hold a number, not flags: overlay image 2 is 0x0200.
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
// Bits 12 to 15 hold the state image's number: image 2 is 0x2000, and 0 means none.
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;

// Stored in cChildren, it makes the tree ask its parent with TVN_GETDISPINFO when the value is
// needed. I_IMAGECALLBACK does the same for the image members.
constexpr int I_CHILDRENCALLBACK = -1;
constexpr int I_IMAGECALLBACK = -1;
// A marker, not an address: compare pszText with it before reading any text through the pointer.
inline const LPSTR LPSTR_TEXTCALLBACKA = reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1));
inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<std::intptr_t>(-1));

// Used to set, fetch and report items. The mask says which members count, and hItem names the
// item.
struct TVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  // Limits a change of state to these bits; the others keep their value.
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

// The same layout as TVITEMA; only the character type of pszText differs.
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

// Starts with the members of TVITEMA in the same order, so code that knows only the shorter record
// can read its first part.
struct TVITEMEXA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
};

struct TVINSERTSTRUCTA {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  // Both views start at the same place. The longer one sets the size: 16 bytes of handles and 80
  // of item make the 96 checked at the end.
  union {
    TVITEMEXA itemex;
    TVITEMA item;
  };
};

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
};

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// Leaves out the indent, the button and the space to the right, so a click that only expands an
// item does not count as being on it.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// The caller fills pt in client coordinates; TVM_HITTEST fills flags and hItem.
struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};

// 0xFFFFFE70 as an unsigned value; the codes count down from it.
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGINGA = TVN_FIRST - 1;
constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
constexpr UINT TVN_GETDISPINFOA = TVN_FIRST - 3;
constexpr UINT TVN_SETDISPINFOA = TVN_FIRST - 4;
constexpr UINT TVN_ITEMEXPANDINGA = TVN_FIRST - 5;
constexpr UINT TVN_ITEMEXPANDEDA = TVN_FIRST - 6;
constexpr UINT TVN_BEGINDRAGA = TVN_FIRST - 7;
constexpr UINT TVN_BEGINRDRAGA = TVN_FIRST - 8;
constexpr UINT TVN_DELETEITEMA = TVN_FIRST - 9;
constexpr UINT TVN_BEGINLABELEDITA = TVN_FIRST - 10;
constexpr UINT TVN_ENDLABELEDITA = TVN_FIRST - 11;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_GETINFOTIPA = TVN_FIRST - 13;
constexpr UINT TVN_GETINFOTIPW = TVN_FIRST - 14;
constexpr UINT TVN_SINGLEEXPAND = TVN_FIRST - 15;
// The wide codes lie 49 below their A forms: selection changing is 1 and 50 below the base. The
// info tip pair, 13 and 14, breaks this pattern, and the key and single-expand codes have one
// form.
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
constexpr UINT TVN_SETDISPINFOW = TVN_FIRST - 53;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
constexpr UINT TVN_BEGINRDRAGW = TVN_FIRST - 57;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_BEGINLABELEDITW = TVN_FIRST - 59;
constexpr UINT TVN_ENDLABELEDITW = TVN_FIRST - 60;

// NMTREEVIEW action: how a selection changed.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// TVN_SINGLEEXPAND answers
constexpr LRESULT TVNRET_DEFAULT = 0;
constexpr LRESULT TVNRET_SKIPOLD = 1;
constexpr LRESULT TVNRET_SKIPNEW = 2;

// hdr comes first, as in the other notification records, so a handler can read lParam as an NMHDR,
// look at the code and then cast to the full record.
struct NMTREEVIEWA {
  NMHDR hdr;
  UINT action;
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
};

struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};

struct NMTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
};

struct NMTVDISPINFOW {
  NMHDR hdr;
  TVITEMW item;
};

constexpr int INFOTIPSIZE = 1024;

// The parent writes its tip into pszText, at most cchTextMax characters with the terminator.
struct NMTVGETINFOTIPA {
  NMHDR hdr;
  LPSTR pszText;
  int cchTextMax;
  HTREEITEM hItem;
  LPARAM lParam;
};

struct NMTVGETINFOTIPW {
  NMHDR hdr;
  LPWSTR pszText;
  int cchTextMax;
  HTREEITEM hItem;
  LPARAM lParam;
};

// TVM_GETITEMRECT takes the item in the rectangle's first bytes; this puts it there.
inline BOOL TreeView_GetItemRect(HWND tree, HTREEITEM item, RECT* rect, BOOL text_only) {
  // Copied as bytes because a RECT is only aligned for its 4-byte members, while the handle takes
  // 8. The rectangle overwrites it, so rect is meaningful only after a TRUE result.
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessageA(tree, TVM_GETITEMRECT, static_cast<WPARAM>(text_only), reinterpret_cast<LPARAM>(rect)));
}

#pragma pack(push, 1)
// Packed to the platform's layout: 24 bytes of header, 2 and 4 make 30. With normal alignment,
// flags would move to offset 28 and the size to 32.
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)

// These sizes hold for 8-byte pointers and handles. A member added, dropped or given another size
// stops the build here, before callers could read records at wrong offsets.
static_assert(sizeof(TVITEMA) == 56 && sizeof(TVITEMEXA) == 80 && sizeof(TVINSERTSTRUCTA) == 96);
// For example, 152 is 24 for the header, 4 for the action, 4 of padding, two items of 56 and 8 for
// the point.
static_assert(sizeof(NMTREEVIEWA) == 152 && sizeof(NMTVDISPINFOA) == 80 && sizeof(NMTVGETINFOTIPA) == 56);
static_assert(sizeof(TCITEMA) == 40 && sizeof(TVHITTESTINFO) == 24 && sizeof(NMTVKEYDOWN) == 30);
