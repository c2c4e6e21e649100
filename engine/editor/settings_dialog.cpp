// The effect settings dialog: a tab per work step (the two sources, the mixer, the diffusor,
// the overlay), each showing its page, laid out so that the largest page fits, with the
// buttons to accept, update or make a new effect, restore the open page and cancel.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/editor/editor_session.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/rect.h"
#include "platform/ui/system_metrics.h"
#include "platform/win/modules.h"

namespace {

// Edits the context's current settings through value records held in one static state.
// RunSettingsDialog loads the records, copies them as restore points and runs the modal dialog.
// The kSteps table then drives the pages: opening one shows its record, closing it stores the
// record into the current settings. Closing must come before the next opening and before the
// strings are freed. The buttons only end the dialog with a result code, so the last page is
// stored after the dialog has ended, on Cancel too.
constexpr int kTabs = 101;
constexpr int kUpdate = 102;
constexpr int kRestore = 103;

// Layout moves the tab control and the buttons, so the positions here do not last; the button
// widths and heights do.
const DLGITEMTEMPLATE kItems[] = {
    // The tab control clips its siblings, so that it never paints over the page in front.
    {WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE, 0, 4, 4, 320, 240, kTabs, WC_TABCONTROLA, ""},
    TemplateButton(IDOK, 4, 250, 50),
    TemplateButton(kUpdate, 58, 250, 64), TemplateButton(kRestore, 126, 250, 72),
    TemplateButton(IDCANCEL, 202, 250, 50),
};
const DLGTEMPLATE kTemplate{kModalStyle, 0, std::size(kItems), 0, 0, 330, 270, nullptr, "Effekt-Einstellungen", 8,
                            "MS Sans Serif", kItems};
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kSettingsDialog), &kTemplate, DialogTemplateSize(kTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// The row with id 0 carries the caption, and the row without text ends the table.
const LabelRow kLabels[] = {{"Ok", IDOK},
                            {"Cancel", IDCANCEL},
                            {"Aktualisieren", kUpdate},
                            {"Wiederherstellen", kRestore},
                            {"Effekt-Einstellungen", 0},
                            {nullptr, 0}};
const int kHelp[][2] = {{IDOK, 8}, {IDCANCEL, 9}, {kUpdate, 10}, {kRestore, 67}};

struct EffectSettingsDialogState;

// One work step: its tab, its page's template and what opens, closes and restores the page.
struct WorkStep {
  const char* name;
  std::uint16_t dialog;
  // TabFill takes image icon - 1, so 13 shows image 12 of the context's list.
  std::uint16_t icon;
  HWND (*open)(EffectSettingsDialogState* s, HWND parent, const DLGTEMPLATE* tmpl);
  // Stores the record into the current settings; destroying the window is left to ClosePage.
  void (*close)(EffectSettingsDialogState* s);
  void (*restore)(EffectSettingsDialogState* s);
};

struct EffectSettingsDialogState {
  const char* title;
  HWND window;
  EditorContext* context;
  FxSettings* current;
  // 1 until WM_INITDIALOG is done; commands arriving before that are swallowed.
  std::uint8_t busy;
  // Index into kSteps of the page opened last. It can differ from the tab control's selection
  // while a tab change is handled.
  std::uint8_t tab;
  std::uint8_t update;
  // Where a page goes, in client coordinates of the dialog. The window's user data points here, so
  // the record must outlive the window.
  RECT page_area;
  HWND tab_control;
  HWND page;
  // Filled by Layout; an entry stays null when the page has no template, and opening that tab then
  // fails.
  const DLGTEMPLATE* templates[kSettingsTabCount];
  // Each working record has a restore copy taken before the dialog runs, so restoring goes back to
  // the values at the dialog's start, not to those at the last tab change.
  SourcePageValues video_a, video_a_restore;
  SourcePageValues video_b, video_b_restore;
  MixerPageValues mixer, mixer_restore;
  RauchPageValues rauch, rauch_restore;
  OverlayPageValues overlay, overlay_restore;
};

EffectSettingsDialogState g_state;

FxSources* Sources(EffectSettingsDialogState* s) { return FxSettingsSources(s->current); }

// The row order must match the TAB_ constants, since a tab number is used directly as an index;
// the assertion below checks only the count.
const WorkStep kSteps[] = {
    {"Video-A", kSourcePageDialog, 13,
     [](EffectSettingsDialogState* s, HWND parent, const DLGTEMPLATE* t) {
       // The source and mixer steps load their records again at each opening, so they show what is
       // in the current settings by then.
       SourcePageLoad(s->context, &s->video_a, &Sources(s)->source_a);
       return SourcePageCreateTab(t, s->context, parent, &s->video_a);
     },
     [](EffectSettingsDialogState* s) { SourcePageStore(&s->video_a, &Sources(s)->source_a); },
     [](EffectSettingsDialogState* s) { SourcePageReload(&s->video_a_restore); }},
    {"Video-B", kSourcePageDialog, 14,
     [](EffectSettingsDialogState* s, HWND parent, const DLGTEMPLATE* t) {
       SourcePageLoad(s->context, &s->video_b, &Sources(s)->source_b);
       return SourcePageCreateTab(t, s->context, parent, &s->video_b);
     },
     [](EffectSettingsDialogState* s) { SourcePageStore(&s->video_b, &Sources(s)->source_b); },
     [](EffectSettingsDialogState* s) { SourcePageReload(&s->video_b_restore); }},
    {"Mixer", kMixerPageDialog, 15,
     [](EffectSettingsDialogState* s, HWND parent, const DLGTEMPLATE* t) {
       MixerPageLoad(s->context, &s->mixer, s->current);
       return MixerPageCreateTab(t, s->context, parent, &s->mixer);
     },
     [](EffectSettingsDialogState* s) { MixerPageStore(&s->mixer, s->current); },
     [](EffectSettingsDialogState* s) { MixerPageReload(&s->mixer_restore); }},
    {"Rauch", kRauchPageDialog, 16,
     [](EffectSettingsDialogState* s, HWND parent, const DLGTEMPLATE* t) {
       // Not loaded again here: the page opens on the record RunSettingsDialog filled, or as the
       // previous visit left it.
       return RauchPageCreateTab(t, s->context, parent, &s->rauch);
     },
     [](EffectSettingsDialogState* s) { RauchPageStore(&s->rauch, s->current); },
     [](EffectSettingsDialogState* s) { RauchPageReload(&s->rauch_restore); }},
    {"Overlay", kOverlayPageDialog, 17,
     [](EffectSettingsDialogState* s, HWND parent, const DLGTEMPLATE* t) {
       return OverlayPageCreateTab(t, s->context, parent, &s->overlay);
     },
     [](EffectSettingsDialogState* s) { OverlayPageStore(&s->overlay, s->current); },
     [](EffectSettingsDialogState* s) { OverlayPageReload(&s->overlay_restore); }},
};
static_assert(std::size(kSteps) == kSettingsTabCount);

// Closes and destroys the open page, once.
void ClosePage(EffectSettingsDialogState* s) {
  if (!s->page) return;
  // Uses the remembered tab, because after a click the tab control already names the new one.
  kSteps[s->tab].close(s);
  HWND page = s->page;
  // Cleared before the window is destroyed, so that messages sent during the destruction find no
  // open page and a second call does nothing.
  s->page = nullptr;
  // After the dialog has ended its children are gone with it.
  if (IsWindow(page)) DestroyWindow(page);
}

// Opens the page of a tab: 1, or 0 when the page cannot be created (no page is shown then
// and the current tab stays).
int OpenPage(EffectSettingsDialogState* s, int tab) {
  HWND page = kSteps[tab].open(s, s->window, s->templates[tab]);
  if (!page) return 0;
  s->page = page;
  // Needed for the first page, which opens without a click on its tab.
  TabSetSel(s->context, s->window, kTabs, tab);
  s->tab = static_cast<std::uint8_t>(tab);
  // Raises the page above the tab control, its sibling, which would otherwise cover it.
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(page, SW_SHOW);
  PreviewRestart(s->context);
  return 1;
}

RECT WindowRectIn(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // A RECT is passed as two points, which turns both corners from screen into parent coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Works from the inside out: the largest page gives the tab control's size, that gives the button
// row, and both give the window's size. The start page opens last, when its area is known.
int Layout(EffectSettingsDialogState* s) {
  HWND w = s->window;
  const LONG units = GetDialogBaseUnits();
  // One dialog unit of the system font in pixels, used for the gaps: a base of 8 by 16 gives h = 2
  // and v = 2.
  const int h = LOWORD(units) / 4;
  const int v = HIWORD(units) / 8;
  SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s->page_area));
  s->tab_control = GetDlgItem(w, kTabs);
  static ComboRow rows[kSettingsTabCount + 1];
  for (int i = 0; i < kSettingsTabCount; ++i) rows[i] = {kSteps[i].name, static_cast<std::uint32_t>(i), kSteps[i].icon};
  // TabFill stops at this row without text, hence the extra array element.
  rows[kSettingsTabCount] = {nullptr, 0, 0};
  TabFill(s->context, w, kTabs, rows);
  RECT page{0, 0, 0, 0};
  for (int i = 0; i < kSettingsTabCount; ++i) {
    s->templates[i] = PageTemplate(kSteps[i].dialog);
    if (!s->templates[i]) continue;
    // Width and height are maximised separately: pages of 200x100 and 180x150 units give 200x150.
    page.right = std::max<LONG>(page.right, s->templates[i]->cx);
    page.bottom = std::max<LONG>(page.bottom, s->templates[i]->cy);
  }
  MapDialogRect(w, &page);
  // TRUE grows the display area to the whole control, tabs and borders included, which moves left
  // and top below zero.
  SendMessageA(s->tab_control, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
  // Brings the top-left corner to (h, v): with left = -4 and h = 2 the shift is 6, and left
  // becomes 2.
  OffsetRect(&page, h - page.left, v - page.top);
  s->page_area = page;
  // FALSE is the reverse step: from the placed control back to the area inside it that pages may
  // fill.
  SendMessageA(s->tab_control, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s->page_area));
  MoveWindow(s->tab_control, page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
  int x = page.left;
  const int y = page.bottom + 2 * v;
  int button_height = 0;
  for (int id : {IDOK, kUpdate, kRestore, IDCANCEL}) {
    HWND button = GetDlgItem(w, id);
    // The buttons keep their size and are lined up from the left with a gap of h: a first one at
    // 2, 75 wide, puts the second at 79.
    const RECT r = WindowRectIn(w, button);
    button_height = r.bottom - r.top;
    MoveWindow(button, x, y, r.right - r.left, button_height, TRUE);
    x += r.right - r.left + h;
  }
  // Must follow DialogApplyLabels, which has already given this button the fixed label.
  SetDlgItemTextA(w, kUpdate, s->update ? "Aktualisieren" : "Neuer Effekt");
  const int width = page.right + v + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  // Two gaps of v above the buttons and two below, plus frame and caption: 300 + 8 + 23 + 6 + 19 =
  // 356 for v = 2, a 23 pixel button, a 3 pixel frame and a 19 pixel caption.
  const int height = page.bottom + 4 * v + button_height + 2 * GetSystemMetrics(SM_CYDLGFRAME) +
                     GetSystemMetrics(SM_CYCAPTION);
  SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  ClosePage(s);
  return OpenPage(s, s->tab);
}

void TabChanged(EffectSettingsDialogState* s) {
  const int tab = TabGetSel(s->context, s->window, kTabs);
  // The old page must be gone first: the two source tabs share one static page state.
  ClosePage(s);
  OpenPage(s, tab);
}

INT_PTR InitDialog(EffectSettingsDialogState* s, HWND window) {
  DialogApplyLabels(s->context, window, kLabels);
  // Set before Layout, which reads the window from the state.
  s->window = window;
  Layout(s);
  DialogInitIcon(s->context, window);
  s->busy = 0;
  if (s->title) {
    char caption[512];
    // The escape is the u umlaut in the Windows Western code page; a long title is cut so that the
    // caption fits the buffer.
    std::snprintf(caption, sizeof caption, "Effekt - Einstellungen f\xFCr \"%s\"", s->title);
    SetWindowTextA(window, caption);
  }
  return 0;
}

INT_PTR SettingsDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  EffectSettingsDialogState* s = &g_state;
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog(s, window);
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lparam)->code == TCN_SELCHANGE) TabChanged(s);
      return 0;
    case WM_COMMAND:
      // Also covers notifications that controls send while the dialog is being set up.
      if (s->busy) return 1;
      switch (LOWORD(wparam)) {
        case IDOK:
          // The open page is not stored here; RunSettingsDialog does that once the dialog has
          // returned.
          CloseDialog(window, SETTINGS_OK);
          break;
        case IDCANCEL:
          CloseDialog(window, SETTINGS_CANCEL);
          break;
        case kUpdate:
          CloseDialog(window, SETTINGS_UPDATE);
          break;
        case kRestore:
          // A tab whose page could not be opened shows nothing to restore.
          if (s->page) kSteps[TabGetSel(s->context, window, kTabs)].restore(s);
          break;
        default:
          break;
      }
      return 1;
    case WM_CLOSE:
      CloseDialog(window, SETTINGS_CANCEL);
      return 1;
    case WM_TIMER:
      // The timer drives the animation of the previews while the dialog is open.
      PreviewTick(s->context);
      return 1;
    case WM_HELP: {
      const int id = reinterpret_cast<const HELPINFO*>(lparam)->iCtrlId;
      for (const auto& row : kHelp)
        if (row[0] == id) {
          ShowHelpPopup(s->context, window, row[1]);
          return 1;
        }
      return 0;
    }
    default:
      return 0;
  }
}

// The pointers are cleared because the static record outlives the run and would otherwise keep
// freed strings.
void FreeStrings(EditorContext* context, SourcePageValues* v) {
  ContextStringFree(context, v->file);
  v->file = nullptr;
}
void FreeStrings(EditorContext* context, MixerPageValues* v) {
  ContextStringFree(context, v->mask_file);
  ContextStringFree(context, v->texture_file);
  v->mask_file = v->texture_file = nullptr;
}
void FreeStrings(EditorContext* context, OverlayPageValues* v) {
  ContextStringFree(context, v->gfx_file);
  ContextStringFree(context, v->mask_file);
  v->gfx_file = v->mask_file = nullptr;
}

}  // namespace

INT_PTR RunSettingsDialog(EditorContext* context, HWND parent, int start_tab, int update, const char* title) {
  EffectSettingsDialogState* s = &g_state;
  *s = EffectSettingsDialogState{};
  s->update = static_cast<std::uint8_t>(update != 0);
  s->context = context;
  s->busy = 1;
  // A start tab outside 0..4 becomes 0, so that it can index kSteps.
  s->tab = static_cast<std::uint8_t>(start_tab >= 0 && start_tab < kSettingsTabCount ? start_tab : 0);
  s->current = context->current;
  s->title = title;
  for (SourcePageValues* v : {&s->video_a, &s->video_a_restore, &s->video_b, &s->video_b_restore})
    SourcePageValuesInit(v);
  MixerPageValuesInit(&s->mixer);
  MixerPageValuesInit(&s->mixer_restore);
  s->rauch.flags = RAUCH_PAGE_ON;
  OverlayPageValuesInit(&s->overlay);
  OverlayPageValuesInit(&s->overlay_restore);
  SourcePageLoad(context, &s->video_a, &Sources(s)->source_a);
  SourcePageLoad(context, &s->video_b, &Sources(s)->source_b);
  MixerPageLoad(context, &s->mixer, s->current);
  RauchPageLoad(context, &s->rauch, s->current);
  OverlayPageLoad(context, &s->overlay, s->current);
  // The restore records get copies of their own through the context, since their strings are freed
  // separately below.
  SourcePageValuesCopy(context, &s->video_a_restore, &s->video_a);
  SourcePageValuesCopy(context, &s->video_b_restore, &s->video_b);
  MixerPageValuesCopy(context, &s->mixer_restore, &s->mixer);
  s->rauch_restore = s->rauch;
  OverlayPageValuesCopy(context, &s->overlay_restore, &s->overlay);
  const INT_PTR result = RunDialog(kSettingsDialog, parent, SettingsDialogProc);
  // The values of the last page shown always reach the current settings.
  ClosePage(s);
  // Only after ClosePage, which still reads the working records.
  for (SourcePageValues* v : {&s->video_a, &s->video_a_restore, &s->video_b, &s->video_b_restore})
    FreeStrings(context, v);
  FreeStrings(context, &s->mixer);
  FreeStrings(context, &s->mixer_restore);
  FreeStrings(context, &s->overlay);
  FreeStrings(context, &s->overlay_restore);
  // Makes SettingsDialogWindow answer null again between runs.
  s->window = nullptr;
  return result;
}

HWND SettingsDialogWindow() { return g_state.window; }

// Keeps the last tab after the dialog has ended, until the next run resets the state; 0 before the
// first run.
int SettingsDialogCurrentTab() { return g_state.tab; }

HWND SettingsDialogPage() { return g_state.page; }
