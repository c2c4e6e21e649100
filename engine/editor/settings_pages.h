// The effect settings dialog, its five pages (the two source layers, the mixer, the diffusor
// and the overlay), the move dialog of a layer and the four small geometry dialogs.
//
// The dialog is modal and tabbed; each tab's page is a child dialog created when the tab opens
// and destroyed when another opens. Pages work on value records of their own (page_values.h)
// and write them into the editor context's current settings when they close. Every page and
// dialog keeps its state in one static record: one settings dialog, one source page, one of
// each page at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/editor/dialog_kit.h"
#include "engine/editor/page_values.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

struct CatalogueEntry;
struct EditorContext;

// Resource numbers of the dialogs.
constexpr int kSourcePageDialog = 2;
constexpr int kMixerPageDialog = 4;
constexpr int kRauchPageDialog = 5;
constexpr int kSettingsDialog = 7;
constexpr int kMoveDialog = 8;
constexpr int kOverlayPageDialog = 9;
constexpr int kTimingDialog = 12;
constexpr int kSwingDialog = 13;
constexpr int kKoorsDialog = 14;
constexpr int kGfxOptionsDialog = 16;

// Results of the settings dialog.
constexpr INT_PTR SETTINGS_CANCEL = 0;
constexpr INT_PTR SETTINGS_OK = 1;
constexpr INT_PTR SETTINGS_UPDATE = 2;  // update the selected effect, or make a new one

// Tabs of the settings dialog.
constexpr int TAB_VIDEO_A = 0;
constexpr int TAB_VIDEO_B = 1;
constexpr int TAB_MIXER = 2;
constexpr int TAB_RAUCH = 3;
constexpr int TAB_OVERLAY = 4;
constexpr int kSettingsTabCount = 5;

// ---- the settings dialog -------------------------------------------------------------------

// Runs the dialog on the context's current settings: SETTINGS_CANCEL, SETTINGS_OK or
// SETTINGS_UPDATE, or what RunDialog answered when it could not run. The pages write into the
// current settings as they close; undoing them on Cancel is the caller's. The caller pauses
// the editor's previews around the call. update: the selected effect is updated (button 102
// reads "Aktualisieren"), else a new effect is made; title: the selected effect's name or null.
INT_PTR RunSettingsDialog(EditorContext* context, HWND parent, int start_tab, int update, const char* title);
// The dialog's window while it runs, else null.
HWND SettingsDialogWindow();
// The tab whose page is open, and its page window (null when none is open).
int SettingsDialogCurrentTab();
HWND SettingsDialogPage();

// ---- helpers of every page -----------------------------------------------------------------

// Range (maximum first), page size, line size 1 and nine ticks at tenths of the range: 1.
int TrackbarSetup(EditorContext* context, HWND window, int id, int minimum, int maximum, int page);
int TrackbarSetPos(EditorContext* context, HWND window, int id, int position);
int TrackbarGetPos(EditorContext* context, HWND window, int id);
// The context's image list and one tab per row (image = icon - 1) until the row without text.
void TabFill(EditorContext* context, HWND window, int id, const ComboRow* rows);
int TabGetSel(EditorContext* context, HWND window, int id);
void TabSetSel(EditorContext* context, HWND window, int id, int index);
// The template of a dialog of the editor's module, or null.
const DLGTEMPLATE* PageTemplate(int number);
// A page as a modeless child of the parent, from a template, in the editor's module (whose
// window classes its controls use): its window, or null without a template.
HWND PageCreate(const DLGTEMPLATE* tmpl, HWND parent, DLGPROC procedure);
// A page of the dialog number run on its own, as a modal dialog with a caption: the value it
// ended with, or -1 when it could not run.
INT_PTR PageRunModal(int number, HWND parent, DLGPROC procedure);
// Places a page as it opens: a tab at the top-left corner of its parent's page rectangle; a
// modal one, on its own, centred with the editor's icon.
void PagePlace(EditorContext* context, HWND page, bool modal);
// Commands 1 (OK) and 2 (Cancel) of a modal page end it with 1 and 0: 1 when the id was one.
int PageEndModal(HWND page, WORD id);

// What the mixer, diffusor and overlay pages keep while they are open: the record they edit,
// their window, the busy counter of what the page writes itself (1 until the page has shown its
// values) and whether the page runs on its own rather than as a tab. Each page has its own.
template <typename Values, typename Busy = std::uint32_t>
struct PageState {
  EditorContext* context;
  Values* values;
  HWND window;
  Busy busy;
  std::uint8_t modal;
};
// Such a page opened on the record: as a tab of the parent from the template (its window or
// null), or on its own as the modal dialog of that number (what PageRunModal answers).
template <typename Values, typename Busy>
HWND PageOpenTab(PageState<Values, Busy>* page, EditorContext* context, Values* values, const DLGTEMPLATE* tmpl,
                 HWND parent, DLGPROC procedure) {
  *page = PageState<Values, Busy>{context, values, nullptr, 1, 0};
  return PageCreate(tmpl, parent, procedure);
}
template <typename Values, typename Busy>
INT_PTR PageOpenModal(PageState<Values, Busy>* page, EditorContext* context, Values* values, int number, HWND parent,
                      DLGPROC procedure) {
  *page = PageState<Values, Busy>{context, values, nullptr, 1, 1};
  return PageRunModal(number, parent, procedure);
}
// WM_HELP of a dialog whose controls have help topics in rows of (control, topic): the popup
// of the control's topic; 1 (handled) also for a control without one.
INT_PTR PageShowHelp(EditorContext* context, HWND window, LPARAM help, const int (*topics)[2], std::size_t rows);
// WM_MEASUREITEM and WM_DRAWITEM of the dialog's owner-drawn combo boxes, over several tables.
INT_PTR PageOwnerDraw(EditorContext* context, const IconComboTable* tables, std::size_t count, HWND window,
                      UINT message, WPARAM wparam, LPARAM lparam);
// A page's preview control: attached to the context, with its position bar.
void PagePreviewAttach(EditorContext* context, HWND window, int id);
// Shows the effect animated in a page's preview from its first frame, after the cache has let
// go of the frames of what it showed before.
void PageShowEffect(EditorContext* context, HWND window, int id, const FxSettings* settings);
// What a still of a page leaves out: the diffusion's softness and borders, so that the layer's
// own edges show; and the overlay's graphic and mask beyond their first forward run.
void PageStillWithoutDiffusion(FxSettings* settings);
void PageStillOverlayOnce(FxSettings* settings);

// Number fields beside trackbars. A page's busy counter is raised while it writes a field
// itself, so that the field's own handler does not run for what the page wrote.
template <typename Counter>
void PageSetIntQuietly(EditorContext* context, HWND window, int field, int value, Counter& busy) {
  ++busy;
  DialogSetInt(context, window, field, value);
  --busy;
}
// A whole number typed into a field, held to low..high (digits beyond any number hold at the
// end they go to; no number counts as 0). The field keeps what is typed while it is edited, so
// that typing goes on where the cursor is; PageFieldLeft shows the held number.
int PageTypedInt(EditorContext* context, HWND window, int field, int low, int high);
// A whole percent typed into a field: held to 0..100, and the field's trackbar follows it.
int PagePercentTyped(EditorContext* context, HWND window, int field, int trackbar);
// Writes the number into the field unless it shows it already, the cursor kept where it was.
void PageShowHeldInt(EditorContext* context, HWND window, int field, int value);
// The focus left a field of whole numbers: it shows the number typed into it as held to
// low..high, the cursor where it was.
template <typename Counter>
void PageFieldLeft(EditorContext* context, HWND window, int field, int low, int high, Counter& busy) {
  ++busy;
  PageShowHeldInt(context, window, field, PageTypedInt(context, window, field, low, high));
  --busy;
}
// A trackbar moved: its position, which its field shows.
template <typename Counter>
int PageTrackbarMoved(EditorContext* context, HWND window, int trackbar, int field, Counter& busy) {
  const int position = TrackbarGetPos(context, window, trackbar);
  PageSetIntQuietly(context, window, field, position, busy);
  return position;
}

// A page's 16-bit values shown as whole percents, each in a field with a trackbar of 0..100
// beside it. `still` is the page's own word for what a drag of the trackbar shows.
template <typename Values, typename Still>
struct PagePercentRow {
  int trackbar;
  int field;
  std::uint16_t Values::*member;
  Still still;
};
// The rows with the page's conversions of a value to the percent shown and back.
template <typename Values, typename Still>
struct PagePercents {
  std::span<const PagePercentRow<Values, Still>> rows;
  int (*percent_of)(std::uint16_t value);
  std::uint16_t (*value_of)(int percent);
};
// The trackbars, 0..100 with pages of 10.
template <typename Values, typename Still>
void PagePercentsSetup(EditorContext* context, HWND window, const PagePercents<Values, Still>& percents) {
  for (const auto& row : percents.rows) TrackbarSetup(context, window, row.trackbar, 0, 100, 10);
}
// The values written into their fields. With the busy counter at zero each field's handler sets
// its trackbar and stores the shown whole percent again.
template <typename Values, typename Still>
void PagePercentsShow(EditorContext* context, HWND window, const PagePercents<Values, Still>& percents,
                      const Values* values) {
  for (const auto& row : percents.rows)
    DialogSetInt(context, window, row.field, percents.percent_of(values->*row.member));
}
// A field was typed into: when it is a percent's, the value becomes the typed percent (held to
// 0..100, the trackbar following) and its row is answered; else null.
template <typename Values, typename Still>
const PagePercentRow<Values, Still>* PagePercentEdited(EditorContext* context, HWND window,
                                                       const PagePercents<Values, Still>& percents, Values* values,
                                                       int field) {
  for (const auto& row : percents.rows)
    if (row.field == field) {
      values->*row.member = percents.value_of(PagePercentTyped(context, window, field, row.trackbar));
      return &row;
    }
  return nullptr;
}
// The focus left a field: a percent's shows the percent it holds (PageFieldLeft). 1 when it was
// one.
template <typename Values, typename Still, typename Counter>
int PagePercentLeft(EditorContext* context, HWND window, const PagePercents<Values, Still>& percents, int field,
                    Counter& busy) {
  for (const auto& row : percents.rows)
    if (row.field == field) {
      PageFieldLeft(context, window, field, 0, 100, busy);
      return 1;
    }
  return 0;
}
// A trackbar moved: when it is a percent's, its field shows the position, the value becomes
// that percent and its row is answered; else null.
template <typename Values, typename Still, typename Counter>
const PagePercentRow<Values, Still>* PagePercentDragged(EditorContext* context, HWND window,
                                                        const PagePercents<Values, Still>& percents, Values* values,
                                                        int trackbar, Counter& busy) {
  for (const auto& row : percents.rows)
    if (row.trackbar == trackbar) {
      values->*row.member = percents.value_of(PageTrackbarMoved(context, window, trackbar, row.field, busy));
      return &row;
    }
  return nullptr;
}

// What one page does with the messages of its dialog procedure. PageDispatch answers the
// messages every page treats alike (the page's window kept from its creation until it is
// destroyed, dropped files accepted by a page that takes them and made into a catalogue entry,
// owner-drawn boxes, the previews' timer, help from a table) and hands the others to these; a
// null entry leaves its message to the default handling.
struct PageHandlers {
  INT_PTR (*init)(HWND window) = nullptr;
  INT_PTR (*command)(WORD id, WORD code) = nullptr;
  void (*scroll)(int trackbar, WORD code) = nullptr;  // WM_HSCROLL and WM_VSCROLL of its trackbars, by id
  void (*notify)(const NMHDR* header) = nullptr;
  // Files dropped on the page: the control under the drop and the entry they made (a drop that
  // made none does not reach the page).
  void (*drop)(int target, CatalogueEntry* entry) = nullptr;
  void (*close)(HWND window) = nullptr;
  // WM_HELP: the function, else the page's rows of (control, topic).
  INT_PTR (*help)(HWND window, LPARAM help) = nullptr;
  std::span<const int[2]> help_topics = {};
  HWND* window = nullptr;  // the page state's window, cleared on WM_DESTROY
  std::span<const IconComboTable> owner_drawn = {};
};
INT_PTR PageDispatch(const PageHandlers& page, EditorContext* context, HWND window, UINT message, WPARAM wparam,
                     LPARAM lparam);

// A file field of a page and its "..." button: the chooser's title and request flags.
struct PageFileField {
  int field;
  int button;
  const char* title;
  std::uint32_t flags;  // FILE_REQUEST_PICTURE_*
};
// The "..." of a file field: a picture file or a folder picked from the menu under the button
// becomes *file (a context string) and shows in the field; 1 when one was picked. With
// pause_previews the previews stand still while the choosers are open.
int PagePickFile(EditorContext* context, HWND window, const PageFileField& field, char** file, bool pause_previews);
// A file field that lost the focus: *file := its text, which is checked (a bad picture is
// reported in a message box); 1 when it names a usable picture.
int PageCheckFile(EditorContext* context, HWND window, int field, char** file);
// The move dialog on a layer record that a page made of its values, the previews standing
// still while it runs: 1 OK, 0 Cancel.
INT_PTR PageRunMove(EditorContext* context, HWND page, SourcePageValues* layer, std::uint8_t role,
                    const FxSettings* base);

// ---- the pages -----------------------------------------------------------------------------

// Creates the page as a modeless child of the parent from the template: its window or null.
HWND SourcePageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, SourcePageValues* values);
HWND MixerPageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, MixerPageValues* values);
HWND RauchPageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, RauchPageValues* values);
HWND OverlayPageCreateTab(const DLGTEMPLATE* tmpl, EditorContext* context, HWND parent, OverlayPageValues* values);
// The restore of a work step: the working record takes a copy of the values, and the open
// page shows them again.
void SourcePageReload(SourcePageValues* values);
void MixerPageReload(MixerPageValues* values);
void RauchPageReload(RauchPageValues* values);
void OverlayPageReload(OverlayPageValues* values);
// A page run on its own as a modal dialog on the working record, which first becomes a copy
// of the source when the two differ: 1 OK (Return), 0 Cancel (Escape or the close box), -1
// when it could not run.
INT_PTR MixerPageRunModal(EditorContext* context, HWND parent, const MixerPageValues* source,
                          MixerPageValues* working);
INT_PTR RauchPageRunModal(EditorContext* context, HWND parent, const RauchPageValues* source,
                          RauchPageValues* working);
INT_PTR OverlayPageRunModal(EditorContext* context, HWND parent, const OverlayPageValues* source,
                            OverlayPageValues* working);

// Roles of a source page.
constexpr std::uint8_t ROLE_LAYER = 0;
constexpr std::uint8_t ROLE_OVERLAY_GFX = 1;
constexpr std::uint8_t ROLE_OVERLAY_MASK = 2;

// The move dialog of a layer: 1 OK, 0 Cancel. With two different records the working record
// first becomes a copy of the source. base: the overlay's preview settings for roles 1 and 2.
INT_PTR RunMoveDialog(EditorContext* context, HWND parent, SourcePageValues* source, SourcePageValues* working,
                      std::uint8_t role, const FxSettings* base);
// The overlay page's preview settings for the values (the current settings with the values
// stored); with a window its preview shows them.
const FxSettings* OverlayPagePreview(EditorContext* context, HWND window, const OverlayPageValues* values);

// ---- the geometry dialogs ------------------------------------------------------------------

// Called with an event (1 a value changed, 2 a drag began, 3 it ended), 0 and the user data.
using GeometryCallback = void (*)(int event, int zero, void* user);

struct GfxOptionsRecord {
  GeometryCallback callback;
  void* user;
  double border_x;  // fractions of the picture size, 0..0.5
  double border_y;
  std::int32_t flip;  // 0 "nicht", 1 "horizontal", 2 "vertikal", 3 "diagonal"
  std::int32_t tiles_x;  // 1..100
  std::int32_t tiles_y;
  std::int32_t tiles_flip;
};

struct TimingRecord {
  GeometryCallback callback;
  void* user;
  float start;  // fractions of the effect's duration
  float end;
};

// Curve classes.
constexpr std::int32_t CURVE_LINEAR = 0;
constexpr std::int32_t CURVE_EASE = 2;
constexpr std::int32_t CURVE_OSCILLATION = 3;

struct SwingRecord {
  GeometryCallback callback;
  void* user;
  std::int32_t curve_class;
  std::int32_t oscillation;
  float steaming;  // 0..1
};

struct KoorsRequest {
  GeometryCallback callback;
  void* user;
  std::uint32_t checks;  // bit n: the two check boxes of corner n start checked
  double* corners[4];    // (x, y) of left top, right top, right bottom, left bottom; null: not offered
};

// Each runs its dialog on the working record (a copy of the source, or the request itself),
// calls the callback after every change and puts the values back on Cancel: 1 OK, 0 Cancel.
// at: the dialog's top-left corner on the screen, or null.
INT_PTR RunGfxOptionsDialog(EditorContext* context, HWND parent, const char* title, const GfxOptionsRecord* source,
                            GfxOptionsRecord* working, const POINT* at);
INT_PTR RunTimingDialog(EditorContext* context, HWND parent, const char* title, const TimingRecord* source,
                        TimingRecord* working, const POINT* at);
INT_PTR RunSwingDialog(EditorContext* context, HWND parent, const char* title, const SwingRecord* source,
                       SwingRecord* working, const POINT* at);
INT_PTR RunKoorsDialog(EditorContext* context, HWND parent, const char* title, KoorsRequest* request,
                       KoorsRequest* working);

// ---- dialog templates ----------------------------------------------------------------------

// Items of the templates, in dialog units.
inline DLGITEMTEMPLATE TemplateGroup(WORD id, short x, short y, short cx, short cy) {
  return {BS_GROUPBOX | WS_VISIBLE, 0, x, y, cx, cy, id, WC_BUTTONA, ""};
}
inline DLGITEMTEMPLATE TemplateLabel(WORD id, short x, short y, short cx) {
  return {SS_LEFT | WS_VISIBLE, 0, x, y, cx, 8, id, WC_STATICA, ""};
}
inline DLGITEMTEMPLATE TemplateEdit(WORD id, short x, short y, short cx) {
  return {ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE, WS_EX_CLIENTEDGE, x, y, cx, 12, id, WC_EDITA, ""};
}
inline DLGITEMTEMPLATE TemplateButton(WORD id, short x, short y, short cx, short cy = 14) {
  return {BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, x, y, cx, cy, id, WC_BUTTONA, ""};
}
inline DLGITEMTEMPLATE TemplateCheck(WORD id, short x, short y, short cx) {
  return {BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, x, y, cx, 10, id, WC_BUTTONA, ""};
}
inline DLGITEMTEMPLATE TemplateCombo(WORD id, short x, short y, short cx, bool owner_drawn) {
  return {CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | (owner_drawn ? CBS_OWNERDRAWFIXED : 0u), 0, x, y,
          cx, 90, id, WC_COMBOBOXA, ""};
}
DLGITEMTEMPLATE TemplateTrackbar(WORD id, short x, short y, short cx, short cy, bool vertical = false);
DLGITEMTEMPLATE TemplateTab(WORD id, short x, short y, short cx, short cy);
DLGITEMTEMPLATE TemplatePreview(WORD id, short x, short y, short cx, short cy);
DLGITEMTEMPLATE TemplateCanvas(WORD id, short x, short y, short cx, short cy);
// The style of a page created as a tab, and of a modal dialog of the editor.
constexpr DWORD kPageStyle = DS_SETFONT | DS_CONTROL | WS_CHILD;
constexpr DWORD kModalStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
