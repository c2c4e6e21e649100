// Combo boxes filled from tables, and the owner drawing of rows with icons.
#include <cstring>

#include "engine/editor/dialog_kit.h"
#include "engine/store/editor_context.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace {

// A null id list matches nothing, and the scan ends at the first 0, so an id of 0 is not found
// even when asked for.
bool Listed(const IconComboTable* table, UINT id) {
  for (const std::uint16_t* p = table->ids; p && *p; ++p)
    if (*p == id) return true;
  return false;
}

// Rows are looked up by item data, not by position, so a sorted combo box still draws the right
// row. The first match wins: rows sharing a data value would be drawn alike.
const ComboRow* RowOfData(const ComboRow* rows, ULONG_PTR data) {
  for (const ComboRow* row = rows; row && row->text; ++row)
    if (row->data == data) return row;
  return nullptr;
}

void DrawRow(EditorContext* context, const ComboRow* row, const DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  const RECT& r = di->rcItem;
  const bool selected = (di->itemState & ODS_SELECTED) != 0;
  const COLORREF old_text = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF old_back = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The icon covers the 16 pixels from left + 1, so text at 22 leaves a gap of 5 after it; rows
  // with icon 0 start at 6.
  const int x = r.left + (row->icon ? 22 : 6);
  // ETO_OPAQUE fills the whole item rectangle and so wipes the row's former state, which is why
  // the icon is drawn afterwards. In a row from 0 to 17 with text 13 high, the text starts at (17
  // - 13) / 2 = 2.
  ExtTextOutA(dc, x, (r.top + r.bottom - tm.tmHeight) / 2, ETO_OPAQUE, &r, row->text,
              static_cast<UINT>(std::strlen(row->text)), nullptr);
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
  if (row->icon >= 1 && row->icon <= static_cast<std::uint32_t>(kEditorIconCount)) {
    if (auto icon = static_cast<HICON>(context->icons[row->icon - 1]))
      DrawIconEx(dc, r.left + 1, (r.top + r.bottom - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
  }
}

}  // namespace

int ComboAdd(HWND window, int id, const char* text, std::uint32_t data) {
  HWND combo = GetDlgItem(window, id);
  if (!combo) return -1;
  const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // CB_ERR and CB_ERRSPACE are both negative, so one test covers a refused string and a full box.
  if (i < 0) return -1;
  // The data goes to the index the box answered with, since a sorted box may insert the string
  // anywhere.
  SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data));
  return static_cast<int>(i);
}

int ComboFill(EditorContext*, HWND window, int id, const ComboRow* table) {
  // The box is not emptied first, so a second fill appends the rows again; a refused row is passed
  // over.
  for (const ComboRow* row = table; row && row->text; ++row) ComboAdd(window, id, row->text, row->data);
  return 1;
}

int ComboSelectByData(EditorContext*, HWND window, int id, std::uint32_t data) {
  const LRESULT count = SendDlgItemMessageA(window, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT item = SendDlgItemMessageA(window, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (item == CB_ERR) break;
    if (static_cast<std::uint32_t>(item) == data) {
      SendDlgItemMessageA(window, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return 1;
    }
  }
  return 0;
}

// A selected item whose data is 0 gives the same answer as no selection, so callers cannot tell
// the two apart.
std::uint32_t ComboGetSelectedData(HWND window, int id) {
  const LRESULT i = SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return 0;
  const LRESULT data = SendDlgItemMessageA(window, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
  return data == CB_ERR ? 0 : static_cast<std::uint32_t>(data);
}

int ComboOwnerDraw(EditorContext* context, const IconComboTable* table, HWND window, UINT message, WPARAM,
                   LPARAM lparam) {
  if (message == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    if (!Listed(table, mi->CtlID)) return 0;
    mi->itemWidth = 20;
    mi->itemHeight = 17;
    HWND control = GetDlgItem(window, static_cast<int>(mi->CtlID));
    if (HDC dc = GetDC(control)) {
      const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
      const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
      TEXTMETRICA tm{};
      // 17 holds the 16-pixel icon; a font 20 high raises the row to 20.
      if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 16) mi->itemHeight = static_cast<UINT>(tm.tmHeight);
      if (old) SelectObject(dc, old);
      ReleaseDC(control, dc);
    }
    return 1;
  }
  if (message == WM_DRAWITEM) {
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (!Listed(table, di->CtlID)) return 0;
    // itemID -1 is an empty box. A change of focus alone draws nothing, yet still counts as
    // handled.
    if (di->itemID == static_cast<UINT>(-1) || !(di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 1;
    if (const ComboRow* row = RowOfData(table->rows, di->itemData)) DrawRow(context, row, di);
    return 1;
  }
  return 0;
}
