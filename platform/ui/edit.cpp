// Edit controls: single-line and multi-line (lines end with CR LF or LF, and wrap at words
// unless the control scrolls sideways), read-only, selection, typing, the caret keys,
// mouse selection, and their notifications.
#include <algorithm>
#include <cctype>

#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_bar.h"

namespace {

using winplat::ui::ControlOf;

// Pixels left free at each side of the text.
constexpr int kMargin = 2;

// The state of one control. The text itself is the window's own (TextOf), and all positions here
// are byte offsets into it, so whoever changes the text must also put anchor and caret back in
// range.
struct Edit : winplat::ui::ControlBase {
  // The end of the selection that stays put while the caret moves. It may lie on either side of
  // the caret; equal values mean nothing is selected.
  int anchor = 0;
  int caret = 0;
  bool modified = false;
  // The most bytes Replace lets the text grow to; SetText does not apply it.
  int limit = 32767;
  int scroll_x = 0;    // single line: pixels scrolled to the left
  int first_line = 0;  // multi-line: the first visible line
  // True while a mouse drag extends the selection.
  bool tracking = false;
};

// After a wrap the next line starts at this end; after a line break it starts behind the LF.
struct Line {
  int start;
  int end;  // excluding the line break
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool Multi(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }

// A reference to the live text, so one taken before an edit shows the text after it.
std::string& TextOf(HWND hwnd) { return winplat::ui::Peek(hwnd)->text; }

int SelMin(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelMax(const Edit& e) { return std::max(e.anchor, e.caret); }

int Width(HFONT font, const std::string& text, int from, int to) {
  return winplat::ui::TextSize(font, text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))).cx;
}

RECT TextArea(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  r.left += kMargin;
  r.right -= kMargin;
  r.top += 1;
  return r;
}

// The lines as shown: broken at line feeds and, for a multi-line control that does not scroll
// sideways, wrapped at the last blank that fits.
std::vector<Line> Lines(HWND hwnd, const Edit& e) {
  // The list is worked out anew on each call from text, style, font and width. It holds at least
  // one line, even for empty text, so callers may index the caret's line without a check.
  const std::string& t = TextOf(hwnd);
  std::vector<Line> lines;
  if (!Multi(hwnd)) {
    lines.push_back(Line{0, static_cast<int>(t.size())});
    return lines;
  }
  const bool wrap = !(Style(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL));
  const RECT area = TextArea(hwnd);
  const int width = std::max<int>(area.right - area.left, 1);
  const HFONT font = winplat::ui::FontOf(e);
  int start = 0;
  const int n = static_cast<int>(t.size());
  while (true) {
    int end = start;
    while (end < n && t[static_cast<std::size_t>(end)] != '\n') ++end;
    int hard_end = end;
    // The CR of a CR LF pair is not part of the line: "ab\r\ncd" gives 0 to 2 and 4 to 6.
    if (hard_end > start && t[static_cast<std::size_t>(hard_end - 1)] == '\r') --hard_end;
    int s = start;
    while (wrap && Width(font, t, s, hard_end) > width) {
      // At least one character stays on the line, however narrow the control, so each round moves
      // on and the loop ends.
      int cut = hard_end;
      while (cut > s + 1 && Width(font, t, s, cut) > width) --cut;
      // Goes back to just behind the last blank, which stays on the upper line. With room for five
      // characters "one two" is cut at 4, into "one " and "two". A word with no blank before it is
      // split at the cut.
      int blank = cut;
      while (blank > s && t[static_cast<std::size_t>(blank - 1)] != ' ') --blank;
      if (blank > s) cut = blank;
      lines.push_back(Line{s, cut});
      s = cut;
    }
    lines.push_back(Line{s, hard_end});
    // The test comes after the line is added, so text ending in a line feed gets an empty last
    // line where the caret can stand.
    if (end >= n) break;
    start = end + 1;
  }
  return lines;
}

// A position where a line wraps belongs to the lower line, one inside a line break to the line it
// ends. The last line takes everything from its start on.
int LineOf(const std::vector<Line>& lines, int pos) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int next = i + 1 < lines.size() ? lines[i + 1].start : INT32_MAX;
    if (pos < next) return static_cast<int>(i);
  }
  return static_cast<int>(lines.size()) - 1;
}

int VisibleLines(HWND hwnd, const Edit& e) {
  const RECT area = TextArea(hwnd);
  // Only whole lines count, but at least one, so paging always moves. The inner limit guards the
  // division against a zero line height.
  return std::max(1, static_cast<int>(area.bottom - area.top) / std::max(1, winplat::ui::LineHeight(winplat::ui::FontOf(e))));
}

// The text position nearest to x on a line.
int PositionAt(HFONT font, const std::string& t, const Line& line, int x) {
  int best = line.start;
  // Widths are measured from the line's start until one passes x, then the nearer edge wins. With
  // edges at 10 and 20, x = 14 gives the first and x = 15 the second. An x beyond the text gives
  // the line's end.
  for (int p = line.start; p <= line.end; ++p) {
    const int w = Width(font, t, line.start, p);
    if (w > x) {
      const int prev = Width(font, t, line.start, p - 1);
      return (x - prev < w - x) ? p - 1 : p;
    }
    best = p;
  }
  return best;
}

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false); }

void UpdateScrollBar(HWND hwnd, const Edit& e) {
  if (!Multi(hwnd) || !(Style(hwnd) & WS_VSCROLL)) return;
  // The bar counts in lines. Ten lines with four visible give the range 0 to 9 and a page of 4, so
  // the thumb stops at 6, the same last position Scroll allows.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                static_cast<int>(Lines(hwnd, e).size()) - 1, static_cast<UINT>(VisibleLines(hwnd, e)), e.first_line, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Scrolls just far enough to bring the caret into view. It does not repaint; callers do that.
void ShowCaret(HWND hwnd, Edit& e) {
  const HFONT font = winplat::ui::FontOf(e);
  const RECT area = TextArea(hwnd);
  const std::string& t = TextOf(hwnd);
  if (Multi(hwnd)) {
    const std::vector<Line> lines = Lines(hwnd, e);
    const int line = LineOf(lines, e.caret);
    const int visible = VisibleLines(hwnd, e);
    if (line < e.first_line) e.first_line = line;
    if (line >= e.first_line + visible) e.first_line = line - visible + 1;
    UpdateScrollBar(hwnd, e);
    return;
  }
  const int x = Width(font, t, 0, e.caret);
  const int width = area.right - area.left;
  if (x < e.scroll_x) e.scroll_x = x;
  // Puts the caret in the last pixel column: at x = 120 in a width of 100 the scroll becomes 21
  // and the caret shows at 99.
  if (x - e.scroll_x > width - 1) e.scroll_x = x - width + 1;
  e.scroll_x = std::max(e.scroll_x, 0);
}

// To be called once the text and caret are in their new state, because the parent may read them
// when notified. EN_UPDATE goes out before the repaint is requested, EN_CHANGE after.
void Changed(HWND hwnd, Edit& e) {
  e.modified = true;
  ShowCaret(hwnd, e);
  winplat::ui::NotifyCommand(hwnd, EN_UPDATE);
  Redraw(hwnd);
  winplat::ui::NotifyCommand(hwnd, EN_CHANGE);
}

// Replaces the selection by text, within the limit; false when nothing could go in.
bool Replace(HWND hwnd, Edit& e, std::string text) {
  std::string& t = TextOf(hwnd);
  const int from = SelMin(e);
  const int to = SelMax(e);
  // The selected text goes, so its room counts as free: a limit of 10 with 8 characters, 3 of them
  // selected, leaves 5.
  const int room = e.limit - (static_cast<int>(t.size()) - (to - from));
  if (static_cast<int>(text.size()) > room) {
    // Room is negative when the text was already set longer than the limit.
    text.resize(static_cast<std::size_t>(std::max(room, 0)));
    winplat::ui::NotifyCommand(hwnd, EN_MAXTEXT);
    // With a selection the call goes on even if no new text fits, and the selection is still
    // removed.
    if (text.empty() && from == to) return false;
  }
  if (Style(hwnd) & ES_UPPERCASE) {
    // The cast matters: toupper is undefined for negative values, which characters above 127 have
    // where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (Style(hwnd) & ES_LOWERCASE) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  t.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), text);
  e.anchor = e.caret = from + static_cast<int>(text.size());
  return true;
}

void MoveCaret(HWND hwnd, Edit& e, int pos, bool extend) {
  // Callers may pass a position just outside the text, as StepLeft does from 0.
  pos = std::clamp(pos, 0, static_cast<int>(TextOf(hwnd).size()));
  // A caret never stands between CR and LF.
  const std::string& t = TextOf(hwnd);
  if (pos > 0 && pos < static_cast<int>(t.size()) && t[static_cast<std::size_t>(pos)] == '\n' &&
      t[static_cast<std::size_t>(pos - 1)] == '\r') {
    // The caret goes on in the direction it was moving: in "a\r\nb" a move from 1 to 2 ends at 3,
    // and one from 3 to 2 ends at 1.
    pos += pos > e.caret ? 1 : -1;
  }
  e.caret = pos;
  // Without extend the anchor follows, which drops the selection.
  if (!extend) e.anchor = pos;
  ShowCaret(hwnd, e);
  Redraw(hwnd);
}

int StepLeft(const std::string& t, int pos) {
  // A CR LF pair is one step, so the arrow keys and Backspace treat it as a single character.
  if (pos >= 2 && t[static_cast<std::size_t>(pos - 1)] == '\n' && t[static_cast<std::size_t>(pos - 2)] == '\r') return pos - 2;
  return pos - 1;
}

int StepRight(const std::string& t, int pos) {
  if (pos + 1 < static_cast<int>(t.size()) && t[static_cast<std::size_t>(pos)] == '\r' && t[static_cast<std::size_t>(pos + 1)] == '\n') {
    return pos + 2;
  }
  return pos + 1;
}

void KeyDown(HWND hwnd, Edit& e, int vk) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const std::string& t = TextOf(hwnd);
  const std::vector<Line> lines = Lines(hwnd, e);
  const int line = LineOf(lines, e.caret);
  const HFONT font = winplat::ui::FontOf(e);
  switch (vk) {
    case VK_LEFT:
      // Without Shift an existing selection collapses to its left edge, and the caret takes no
      // step beyond it.
      MoveCaret(hwnd, e, (!shift && e.anchor != e.caret) ? SelMin(e) : StepLeft(t, e.caret), shift);
      break;
    case VK_RIGHT:
      MoveCaret(hwnd, e, (!shift && e.anchor != e.caret) ? SelMax(e) : StepRight(t, e.caret), shift);
      break;
    case VK_HOME:
      MoveCaret(hwnd, e, lines[static_cast<std::size_t>(line)].start, shift);
      break;
    case VK_END:
      MoveCaret(hwnd, e, lines[static_cast<std::size_t>(line)].end, shift);
      break;
    case VK_UP:
    case VK_DOWN: {
      if (!Multi(hwnd)) {
        // In a single line, Up and Down step like Left and Right, but from the caret even when
        // text is selected.
        MoveCaret(hwnd, e, vk == VK_UP ? StepLeft(t, e.caret) : StepRight(t, e.caret), shift);
        break;
      }
      const int target = line + (vk == VK_UP ? -1 : 1);
      if (target < 0 || target >= static_cast<int>(lines.size())) break;
      // The column is taken afresh from the caret on each press, so passing through a short line
      // loses the wider column.
      const int x = Width(font, t, lines[static_cast<std::size_t>(line)].start, e.caret);
      MoveCaret(hwnd, e, PositionAt(font, t, lines[static_cast<std::size_t>(target)], x), shift);
      break;
    }
    case VK_DELETE:
      if (Style(hwnd) & ES_READONLY) {
        MessageBeep(0);
        break;
      }
      if (e.anchor == e.caret) {
        if (e.caret >= static_cast<int>(t.size())) break;
        // With nothing selected, the caret moves over the next character so that Replace finds it
        // as the selection.
        e.caret = StepRight(t, e.caret);
      }
      Replace(hwnd, e, "");
      Changed(hwnd, e);
      break;
    default:
      break;
  }
}

void Char(HWND hwnd, Edit& e, unsigned char c) {
  if (Style(hwnd) & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  // Backspace is handled here as a character and Delete in KeyDown as a key, so each acts once per
  // press.
  if (c == '\b') {
    if (e.anchor == e.caret) {
      if (e.caret == 0) return;
      // Selects the character before the caret, or a whole CR LF, for Replace to remove.
      e.anchor = StepLeft(TextOf(hwnd), e.caret);
    }
    Replace(hwnd, e, "");
    Changed(hwnd, e);
    return;
  }
  std::string insert;
  if (c == '\r') {
    if (!Multi(hwnd)) return;
    insert = "\r\n";
  } else if (c < 0x20) {
    // Other control characters, such as Tab and Escape, never enter the text by typing.
    return;
  } else {
    // Only typing is filtered; EM_REPLACESEL and WM_SETTEXT can still bring in other characters.
    if ((Style(hwnd) & ES_NUMBER) && !std::isdigit(c)) {
      MessageBeep(0);
      return;
    }
    insert.assign(1, static_cast<char>(c));
  }
  if (Replace(hwnd, e, insert)) Changed(hwnd, e);
}

int HitPosition(HWND hwnd, const Edit& e, POINT p) {
  const HFONT font = winplat::ui::FontOf(e);
  const RECT area = TextArea(hwnd);
  const std::vector<Line> lines = Lines(hwnd, e);
  int line = 0;
  if (Multi(hwnd)) {
    line = e.first_line + (p.y - area.top) / std::max(1, winplat::ui::LineHeight(font));
    // A point below the last line counts as on that line, and one above the text as on the first,
    // which matters while dragging outside the control.
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
  }
  // A single line is drawn shifted left by scroll_x, so the shift is added back.
  const int x = p.x - area.left + (Multi(hwnd) ? 0 : e.scroll_x);
  return PositionAt(font, TextOf(hwnd), lines[static_cast<std::size_t>(line)], x);
}

void DrawRun(HDC dc, HFONT font, const std::string& t, const Line& line, int x, int y, int from, int to, bool selected) {
  // Cutting the range to the line lets Paint pass the whole selection for each line. For a line
  // from 10 to 20 and a selection from 5 to 12, the run before is empty, 10 to 12 is highlighted
  // and 12 to 20 is plain.
  from = std::max(from, line.start);
  to = std::min(to, line.end);
  if (from >= to) return;
  const int left = x + Width(font, t, line.start, from);
  if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, OPAQUE);
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
  TextOutA(dc, left, y, t.c_str() + from, to - from);
}

void Paint(HWND hwnd, Edit& e, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool read_only = (Style(hwnd) & ES_READONLY) != 0;
  // The message lets the parent choose brush and colours, so the text colour is read from the DC
  // only afterwards. Disabled and read-only controls ask as static ones do.
  const HBRUSH brush = winplat::ui::ParentBrush(hwnd, dc, enabled && !read_only ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  FillRect(dc, &client, brush);
  const COLORREF text_colour = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  const HFONT font = winplat::ui::FontOf(e);
  const HGDIOBJ old_font = SelectObject(dc, font);
  const RECT area = TextArea(hwnd);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  const std::string& t = TextOf(hwnd);
  const std::vector<Line> lines = Lines(hwnd, e);
  const int height = std::max(1, winplat::ui::LineHeight(font));
  const bool focused = GetFocus() == hwnd;
  const bool show_selection = focused || (Style(hwnd) & ES_NOHIDESEL);
  const int first = Multi(hwnd) ? e.first_line : 0;
  for (int i = first; i < static_cast<int>(lines.size()); ++i) {
    const int y = area.top + (i - first) * height;
    if (y >= area.bottom) break;
    const Line& line = lines[static_cast<std::size_t>(i)];
    const int x = area.left - (Multi(hwnd) ? 0 : e.scroll_x);
    SetTextColor(dc, text_colour);
    // When the selection is hidden both bounds are the line's end: the first run draws the whole
    // line and the other two are empty.
    const int s0 = show_selection ? SelMin(e) : line.end;
    const int s1 = show_selection ? SelMax(e) : line.end;
    DrawRun(dc, font, t, line, x, y, line.start, s0, false);
    DrawRun(dc, font, t, line, x, y, s0, s1, true);
    // The highlighted run may have changed the text colour.
    SetTextColor(dc, text_colour);
    DrawRun(dc, font, t, line, x, y, s1, line.end, false);
    // The caret is painted with the text as a column one pixel wide, so moving it needs a repaint.
    // It shows only with the focus and without a selection.
    if (focused && e.anchor == e.caret && LineOf(lines, e.caret) == i) {
      const int cx = x + Width(font, t, line.start, e.caret);
      const RECT caret{cx, y, cx + 1, y + height};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  SelectObject(dc, old_font);
}

// Replaces the whole text, a null pointer counting as empty, and starts over with the caret at 0
// and the modified flag clear. Limit and case styles are not applied.
LRESULT SetText(HWND hwnd, Edit& e, LPCSTR text) {
  TextOf(hwnd) = text ? text : "";
  e.anchor = e.caret = 0;
  e.scroll_x = 0;
  e.first_line = 0;
  e.modified = false;
  UpdateScrollBar(hwnd, e);
  Redraw(hwnd);
  // A single-line control tells its parent at once; a multi-line one does not.
  if (!Multi(hwnd)) {
    winplat::ui::NotifyCommand(hwnd, EN_UPDATE);
    winplat::ui::NotifyCommand(hwnd, EN_CHANGE);
  }
  return TRUE;
}

LRESULT DialogCode(HWND hwnd, const MSG* msg) {
  LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
  if (!Multi(hwnd)) return code;
  if (msg && msg->message == WM_KEYDOWN) {
    const int vk = static_cast<int>(msg->wParam);
    // Enter (unless the control wants it), Escape and Tab stay the dialog's.
    if ((vk == VK_RETURN && !(Style(hwnd) & ES_WANTRETURN)) || vk == VK_ESCAPE || vk == VK_TAB) return code;
  }
  // Also the answer when no message is given, so a dialog that asks in general hears that all keys
  // are wanted.
  return code | DLGC_WANTALLKEYS;
}

void Scroll(HWND hwnd, Edit& e, WORD code, int thumb) {
  const int count = static_cast<int>(Lines(hwnd, e).size());
  const int visible = VisibleLines(hwnd, e);
  int line = e.first_line;
  switch (code) {
    case SB_LINEUP:
      --line;
      break;
    case SB_LINEDOWN:
      ++line;
      break;
    case SB_PAGEUP:
      line -= visible;
      break;
    case SB_PAGEDOWN:
      line += visible;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      line = thumb;
      break;
    case SB_TOP:
      line = 0;
      break;
    case SB_BOTTOM:
      // One past the last line; the clamp below brings it back to the last full page.
      line = count;
      break;
    default:
      return;
  }
  // Ten lines with four visible allow 0 to 6; text that fits allows only 0.
  line = std::clamp(line, 0, std::max(0, count - visible));
  if (line == e.first_line) return;
  e.first_line = line;
  UpdateScrollBar(hwnd, e);
  Redraw(hwnd);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Edit* e = ControlOf<Edit>(hwnd);
  if (!e) return 0;
  LRESULT result = 0;
  // Font messages are settled first. A new font changes both wrapping and line height, so the
  // scroll bar is worked out again.
  if (winplat::ui::FontMessage(hwnd, *e, message, wparam, lparam, &result)) {
    if (message == WM_SETFONT) UpdateScrollBar(hwnd, *e);
    return result;
  }
  switch (message) {
    case WM_CREATE:
      e->limit = Multi(hwnd) ? 0x7FFFFFFE : 32767;
      UpdateScrollBar(hwnd, *e);
      return 0;
    case WM_SETTEXT:
      return SetText(hwnd, *e, reinterpret_cast<LPCSTR>(lparam));
    case WM_GETDLGCODE:
      return DialogCode(hwnd, reinterpret_cast<const MSG*>(lparam));
    case EM_SETSEL: {
      const int n = static_cast<int>(TextOf(hwnd).size());
      const auto start = static_cast<int>(static_cast<std::intptr_t>(wparam));
      const auto end = static_cast<int>(lparam);
      // A start of -1 drops the selection and leaves the caret where it is.
      if (start == -1) {
        e->anchor = e->caret;
      } else {
        e->anchor = std::clamp(start, 0, n);
        // A negative end means the end of the text, so 0 and -1 select everything. A start beyond
        // the end is kept, with the caret in front of the anchor.
        e->caret = end < 0 ? n : std::clamp(end, 0, n);
      }
      ShowCaret(hwnd, *e);
      Redraw(hwnd);
      return 0;
    }
    case EM_GETSEL: {
      const auto from = static_cast<DWORD>(SelMin(*e));
      const auto to = static_cast<DWORD>(SelMax(*e));
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = from;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = to;
      // The result holds only 16 bits of each position; in longer text the pointers give the full
      // values.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to)));
    }
    case EM_REPLACESEL:
      // The read-only style is not consulted here: it stops the user's typing, not the program.
      if (Replace(hwnd, *e, lparam ? reinterpret_cast<LPCSTR>(lparam) : "")) Changed(hwnd, *e);
      return 0;
    case EM_LIMITTEXT:
      // Zero means the largest limit. Text already longer is not cut.
      e->limit = wparam ? static_cast<int>(std::min<WPARAM>(wparam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return e->limit;
    case EM_GETMODIFY:
      return e->modified;
    case EM_SETMODIFY:
      e->modified = wparam != 0;
      return 0;
    case EM_SETREADONLY: {
      const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
      // The style bit is the only record of read-only; typing, Delete and Paint look it up each
      // time.
      SetWindowLongA(hwnd, GWL_STYLE, wparam ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY)));
      Redraw(hwnd);
      return TRUE;
    }
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(Lines(hwnd, *e).size());
    case EM_GETFIRSTVISIBLELINE:
      return Multi(hwnd) ? e->first_line : 0;
    case EM_SCROLLCARET:
      ShowCaret(hwnd, *e);
      Redraw(hwnd);
      return TRUE;
    case WM_CHAR:
      Char(hwnd, *e, static_cast<unsigned char>(wparam));
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, *e, static_cast<int>(wparam));
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const int pos = HitPosition(hwnd, *e, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      if (message == WM_LBUTTONDBLCLK) {
        const std::string& t = TextOf(hwnd);
        // A double click selects up to the nearest white space on both sides: at 5 in "one two" it
        // takes 4 to 7. No drag starts from it.
        int a = pos;
        int b = pos;
        while (a > 0 && !std::isspace(static_cast<unsigned char>(t[static_cast<std::size_t>(a - 1)]))) --a;
        while (b < static_cast<int>(t.size()) && !std::isspace(static_cast<unsigned char>(t[static_cast<std::size_t>(b)]))) ++b;
        e->anchor = a;
        MoveCaret(hwnd, *e, b, true);
        return 0;
      }
      // With Shift the anchor stays, so the click extends the selection.
      MoveCaret(hwnd, *e, pos, (wparam & MK_SHIFT) != 0);
      e->tracking = true;
      // The capture keeps moves and the release coming while the pointer is outside the control.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->tracking) MoveCaret(hwnd, *e, HitPosition(hwnd, *e, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}), true);
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) {
        e->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Capture can be lost without a button release; the drag must end then too, or later moves
      // would go on selecting.
      e->tracking = false;
      return 0;
    case WM_SETFOCUS:
      // Caret and selection look different with and without the focus.
      Redraw(hwnd);
      winplat::ui::NotifyCommand(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Redraw(hwnd);
      winplat::ui::NotifyCommand(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_VSCROLL:
      Scroll(hwnd, *e, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      if (!Multi(hwnd)) return DefWindowProcA(hwnd, message, wparam, lparam);
      // Moves one line per message, whatever the size of the turn; a positive delta scrolls up.
      Scroll(hwnd, *e, static_cast<short>(HIWORD(wparam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    case WM_SIZE:
      // A new width wraps the lines differently and a new height changes the page.
      UpdateScrollBar(hwnd, *e);
      return 0;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *e, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterEditClass() {
  // Without CS_DBLCLKS the class gets no WM_LBUTTONDBLCLK, and selecting a word would stop
  // working.
  RegisterSystemClass(WC_EDITA, CS_DBLCLKS, EditProc, LoadCursorA(nullptr, IDC_IBEAM), nullptr);
}

}  // namespace winplat::ui
