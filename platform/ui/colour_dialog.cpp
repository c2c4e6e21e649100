// The colour chooser: 48 basic colours, 16 custom colours the caller keeps, the current colour
// and its red, green and blue values.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ui/common_dialog_internal.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"

namespace {

// The basic grid, the custom grid and the current colour box are all controls of this class, which
// ChooseColorA registers before it builds the dialog.
constexpr const char* kSwatchClass = "ColourSwatches";
// Side of a cell in client pixels. Hit testing and painting in SwatchProc both divide the control
// by it, so the two must keep using the same value.
constexpr int kCell = 18;
// These ids tie the items of the template in ChooseColorA to the lookups and WM_COMMAND tests in
// ChooserProc.
constexpr WORD kBasic = 720;
constexpr WORD kCustom = 721;
constexpr WORD kCurrent = 709;
constexpr WORD kRed = 706;
constexpr WORD kGreen = 707;
constexpr WORD kBlue = 708;
constexpr WORD kAdd = 712;

// A grid of colour cells; a click picks a cell and tells the parent (STN_CLICKED).
struct Swatches : winplat::ui::ControlState {
  std::vector<COLORREF> colours;
  // One column is a special case: the cell then fills the whole control, whatever kCell says.
  int columns = 8;
  // -1 until the first click; the add button then falls back to slot 0.
  int selected = -1;
};

Swatches* SwatchesOf(HWND hwnd) { return winplat::ui::ControlOf<Swatches>(hwnd); }

LRESULT SwatchProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Swatches* s = SwatchesOf(hwnd);
  switch (message) {
    case WM_LBUTTONDOWN: {
      // With 8 columns, a click at x = 40, y = 20 gives column 2, row 1 and so index 10.
      const int column = GET_X_LPARAM(lparam) / kCell;
      const int row = GET_Y_LPARAM(lparam) / kCell;
      const int index = row * s->columns + column;
      // Without the column test, a click to the right of the last column would pick a cell of the
      // next row; the index test drops clicks below the last cell.
      if (column < s->columns && index < static_cast<int>(s->colours.size())) {
        // Stored before the parent is told, because ChooserProc reads it while it handles the
        // click.
        s->selected = index;
        winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
        winplat::ui::NotifyCommand(hwnd, STN_CLICKED);
      }
      return 0;
    }
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
        for (int i = 0; i < static_cast<int>(s->colours.size()); ++i) {
          RECT cell{(i % s->columns) * kCell, (i / s->columns) * kCell, 0, 0};
          cell.right = s->columns == 1 ? client.right : cell.left + kCell;
          cell.bottom = s->columns == 1 ? client.bottom : cell.top + kCell;
          // The gap of 2 pixels round each grid cell leaves room for the selection frame drawn
          // below.
          InflateRect(&cell, s->columns == 1 ? 0 : -2, s->columns == 1 ? 0 : -2);
          RECT inner = cell;
          // BF_ADJUST shrinks inner to the area within the edge, so the colour does not paint over
          // it; cell keeps the outer bounds.
          DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
          HBRUSH brush = CreateSolidBrush(s->colours[static_cast<std::size_t>(i)]);
          FillRect(dc, &inner, brush);
          DeleteObject(brush);
          if (i == s->selected && s->columns > 1) {
            InflateRect(&cell, 2, 2);
            FrameRect(dc, &cell, GetSysColorBrush(COLOR_WINDOWTEXT));
          }
        }
      });
  }
}

// Six rows of eight: greys, then hues at falling lightness.
std::vector<COLORREF> BasicColours() {
  std::vector<COLORREF> out;
  for (int i = 0; i < 8; ++i) {
    // Spreads eight greys over the full range: 0, 36, 72 and so on up to 255.
    const BYTE v = static_cast<BYTE>(i * 255 / 7);
    out.push_back(RGB(v, v, v));
  }
  const BYTE hues[8][3] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                           {0, 255, 255}, {0, 0, 255}, {128, 0, 255}, {255, 0, 255}};
  // Five levels of eight hues plus the eight greys make the 48 colours.
  for (int level : {255, 192, 128, 64, 32}) {
    for (const auto& h : hues) {
      const auto mix = [&](BYTE c) {
        // From 128 up, the missing part of a channel is partly filled with white; below that the
        // hue is only darkened. For pure red, level 192 gives (192, 31, 31) and level 64 gives
        // (64, 0, 0).
        return static_cast<BYTE>(level >= 128 ? c * level / 255 + (255 - level) * (255 - c) / 510 : c * level / 255);
      };
      out.push_back(RGB(mix(h[0]), mix(h[1]), mix(h[2])));
    }
  }
  return out;
}

// State of one run of the dialog. It lives on the stack of ChooseColorA, and ChooserProc reaches
// it through DWLP_USER.
struct Chooser {
  CHOOSECOLORA* request;
  COLORREF current;
  // A working copy: the caller's array changes only when the dialog ends with OK.
  std::vector<COLORREF> custom;
  // Set while Show writes the number fields, so that ChooserProc ignores the EN_CHANGE each write
  // causes.
  bool busy = false;
};

// Pass fields as false when the change came from the number fields themselves, so the text being
// typed is not rewritten.
void Show(HWND dlg, Chooser& c, bool fields) {
  Swatches* now = SwatchesOf(GetDlgItem(dlg, kCurrent));
  now->colours = {c.current};
  winplat::ui::InvalidateWindow(GetDlgItem(dlg, kCurrent), nullptr, true, false, false);
  if (!fields) return;
  // Without this, going from black to (10, 20, 30) would fail at the first write: the red field's
  // EN_CHANGE would read the old green and blue back and set the current colour to (10, 0, 0).
  c.busy = true;
  SetDlgItemInt(dlg, kRed, GetRValue(c.current), FALSE);
  SetDlgItemInt(dlg, kGreen, GetGValue(c.current), FALSE);
  SetDlgItemInt(dlg, kBlue, GetBValue(c.current), FALSE);
  c.busy = false;
}

INT_PTR ChooserProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* c = reinterpret_cast<Chooser*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<Chooser*>(lparam);
      SetWindowLongPtrA(dlg, DWLP_USER, lparam);
      SwatchesOf(GetDlgItem(dlg, kBasic))->colours = BasicColours();
      SwatchesOf(GetDlgItem(dlg, kCustom))->colours = c->custom;
      SwatchesOf(GetDlgItem(dlg, kCurrent))->columns = 1;
      Show(dlg, *c, true);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      if (id == kBasic || id == kCustom) {
        Swatches* s = SwatchesOf(GetDlgItem(dlg, id));
        // For a click, SwatchProc has already stored a valid index here.
        c->current = s->colours[static_cast<std::size_t>(s->selected)];
        Show(dlg, *c, true);
      } else if ((id == kRed || id == kGreen || id == kBlue) && HIWORD(wparam) == EN_CHANGE && !c->busy) {
        BOOL ok = FALSE;
        // Capped before the cast to BYTE, which would turn 300 into 44. An empty field reads as 0,
        // since ok is not looked at.
        const UINT r = std::min<UINT>(GetDlgItemInt(dlg, kRed, &ok, FALSE), 255);
        const UINT g = std::min<UINT>(GetDlgItemInt(dlg, kGreen, &ok, FALSE), 255);
        const UINT b = std::min<UINT>(GetDlgItemInt(dlg, kBlue, &ok, FALSE), 255);
        c->current = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
        Show(dlg, *c, false);
      } else if (id == kAdd) {
        Swatches* s = SwatchesOf(GetDlgItem(dlg, kCustom));
        const int slot = s->selected >= 0 ? s->selected : 0;
        s->colours[static_cast<std::size_t>(slot)] = c->current;
        c->custom = s->colours;
        // Moves on to the next slot, so repeated adds fill the custom colours in turn; after slot
        // 15 comes slot 0.
        s->selected = (slot + 1) % static_cast<int>(s->colours.size());
        winplat::ui::InvalidateWindow(GetDlgItem(dlg, kCustom), nullptr, true, false, false);
      } else if (id == IDOK || id == IDCANCEL) {
        EndDialog(dlg, id);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

BOOL ChooseColorA(CHOOSECOLORA* request) {
  // lpCustColors must point to 16 colours: they are read at the start and written back on OK.
  if (!request || request->lStructSize != sizeof(CHOOSECOLORA) || !request->lpCustColors) {
    winplat::ui::SetDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  winplat::ui::SetDialogError(0);
  static std::once_flag once;
  std::call_once(once, [] {
    winplat::ui::RegisterSystemClass(kSwatchClass, 0, SwatchProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
  });
  // Without CC_RGBINIT the caller's rgbResult is ignored and the dialog starts at black.
  Chooser chooser{request, (request->Flags & CC_RGBINIT) ? request->rgbResult : RGB(0, 0, 0),
                  std::vector<COLORREF>(request->lpCustColors, request->lpCustColors + 16)};
  // Sizes are in dialog units while the cells are in pixels. With base units of 6 by 13, the basic
  // grid's 96 by 66 units come to about 144 by 107 pixels, which suits 8 by 6 cells of 18.
  const DLGITEMTEMPLATE items[] = {
      {SS_LEFT | WS_VISIBLE, 0, 6, 4, 120, 9, 0xFFFF, WC_STATICA, "&Basic colors:"},
      {WS_VISIBLE | WS_TABSTOP, 0, 6, 14, 96, 66, kBasic, kSwatchClass, ""},
      {SS_LEFT | WS_VISIBLE, 0, 6, 84, 120, 9, 0xFFFF, WC_STATICA, "&Custom colors:"},
      {WS_VISIBLE | WS_TABSTOP, 0, 6, 94, 96, 22, kCustom, kSwatchClass, ""},
      {WS_VISIBLE, WS_EX_CLIENTEDGE, 112, 14, 60, 40, kCurrent, kSwatchClass, ""},
      {SS_RIGHT | WS_VISIBLE, 0, 112, 62, 24, 9, 0xFFFF, WC_STATICA, "&Red:"},
      {ES_NUMBER | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 140, 60, 32, 12, kRed, WC_EDITA, ""},
      {SS_RIGHT | WS_VISIBLE, 0, 112, 78, 24, 9, 0xFFFF, WC_STATICA, "&Green:"},
      {ES_NUMBER | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 140, 76, 32, 12, kGreen, WC_EDITA, ""},
      {SS_RIGHT | WS_VISIBLE, 0, 112, 94, 24, 9, 0xFFFF, WC_STATICA, "Bl&ue:"},
      {ES_NUMBER | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 140, 92, 32, 12, kBlue, WC_EDITA, ""},
      {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 112, 108, 60, 14, kAdd, WC_BUTTONA, "&Add to Custom Colors"},
      {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 6, 126, 44, 14, IDOK, WC_BUTTONA, "OK"},
      {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 56, 126, 44, 14, IDCANCEL, WC_BUTTONA, "Cancel"},
  };
  const DLGTEMPLATE tmpl{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
                         static_cast<WORD>(std::size(items)), 0, 0, 178, 146, nullptr, "Color", 8, "MS Sans Serif", items};
  // Settles the dialog from a supplied answer: a colour becomes the current one and ends it with
  // IDOK, no colour ends it as Cancel.
  const auto apply = [&](HWND dlg, winplat::ui::ScriptAnswer& a) {
    const std::optional<COLORREF> pick = a.colour(chooser.current);
    if (pick) {
      chooser.current = *pick;
      Show(dlg, chooser, true);
    }
    EndDialog(dlg, pick ? IDOK : IDCANCEL);
  };
  const INT_PTR r = winplat::ui::RunCommonDialog(tmpl, request->hwndOwner, ChooserProc, reinterpret_cast<LPARAM>(&chooser),
                                                 winplat::ui::ModalKind::kColour, "Color", apply);
  // Leaves the caller's record and custom colours untouched, even if colours were added before the
  // cancel.
  if (r != IDOK) return FALSE;
  request->rgbResult = chooser.current;
  std::copy(chooser.custom.begin(), chooser.custom.end(), request->lpCustColors);
  return TRUE;
}
