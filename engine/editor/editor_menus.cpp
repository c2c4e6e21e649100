// The menus of the main editor dialog: the main menu behind the Menu button and the result
// preview, the menus of the work-step previews, the tree's context menus, the handlers their
// rows run, and the functions that check, gray or hide rows as the session's state changes.
// Rows without a handler send their command id to EditorDialogCommand.
#include <cstdlib>

#include "engine/core/programs/engine_caches.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/dialog_kit.h"
#include "engine/editor/editor_commands.h"
#include "engine/editor/preview_control.h"
#include "engine/editor/preview_settings.h"
#include "engine/editor/tree_binding.h"
#include "engine/store/editor_context.h"
#include "engine/store/fx_tree.h"

namespace {

// The action tables below store the addresses of these handlers, so they are declared ahead of
// their definitions.
int SizeAction(EditorContext* context, MenuAction* action);
int ProcessingAction(EditorContext* context, MenuAction* action);
int LengthAction(EditorContext* context, MenuAction* action);
int RateAction(EditorContext* context, MenuAction* action);
int TopmostAction(EditorContext* context, MenuAction* action);
int SourceAction(EditorContext* context, MenuAction* action);
int SourceTabAction(EditorContext* context, MenuAction* action);
int TabAction(EditorContext* context, MenuAction* action);

// The values are fractions of 65535 for the 16-bit scale field: 0x4000 is a quarter and 0xFFFF is
// full size, since 0x10000 would not fit. The null member in each action is the owner, which
// EditorWireMenus fills in.
MenuAction g_size[] = {{0x4000, nullptr, SizeAction},
                       {0x8000, nullptr, SizeAction},
                       {0xBFFF, nullptr, SizeAction},
                       {0xFFFF, nullptr, SizeAction}};
// The high byte names the render mode bits to clear and the low byte the bits to set; equal bytes
// mean toggle. So 0x0700 and 0x0701 choose between two values of the low three bits, while 0x1010
// and 0x2020 each flip one bit and leave the others alone.
MenuAction g_processing[] = {{0x0700, nullptr, ProcessingAction},
                             {0x0701, nullptr, ProcessingAction},
                             {0x1010, nullptr, ProcessingAction},
                             {0x2020, nullptr, ProcessingAction}};
// Negative values are seconds, which LengthAction turns into frames; a value of zero or more would
// be taken as a frame count.
MenuAction g_length[] = {{-1, nullptr, LengthAction},
                         {-2, nullptr, LengthAction},
                         {-3, nullptr, LengthAction},
                         {-4, nullptr, LengthAction},
                         {-5, nullptr, LengthAction}};
MenuAction g_rate[] = {{25, nullptr, RateAction}, {30, nullptr, RateAction}};
// TopmostAction flips a flag and does not read this value.
MenuAction g_topmost{0x0101, nullptr, TopmostAction};
// For SourceAction, bits 8 to 10 name the layer to change and bits 0 to 2 the video it gets;
// 0x8000 additionally trims the engine caches. 0x0102 therefore gives layer 1 video 2, and the
// Reset value 0x8101 gives layer 1 its own video back. The first entry goes to SourceTabAction and
// is no such code.
MenuAction g_video_a[] = {{1, nullptr, SourceTabAction},
                          {0x0101, nullptr, SourceAction},
                          {0x0102, nullptr, SourceAction},
                          {0x8101, nullptr, SourceAction}};
MenuAction g_video_b[] = {{2, nullptr, SourceTabAction},
                          {0x0201, nullptr, SourceAction},
                          {0x0202, nullptr, SourceAction},
                          {0x8202, nullptr, SourceAction}};
// These values are the tab numbers of EditorOpenSettingsDialog, passed on unchanged.
MenuAction g_tabs[] = {{2, nullptr, TabAction}, {3, nullptr, TabAction}, {4, nullptr, TabAction}};

// The state functions reach rows by index, so adding or removing a row means adjusting the row
// constants below the table. Loops stop at the null text; separators carry an empty string
// instead, so they do not end a loop. Some literals are split after \xF6 because the following
// letters f are hex digits and would be read as part of the escape.
MenuRow g_main_menu[] = {
    {"Orvalis", MENU_ITEM, 1019, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Preview-Size", MENU_SUB, 0, nullptr},
    {"25%", MENU_SUB, 1260, &g_size[0]},
    {"50%", MENU_SUB, 1261, &g_size[1]},
    {"75%", MENU_SUB, 1262, &g_size[2]},
    {"100%", MENU_SUB, 1263, &g_size[3]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Processing", MENU_SUB, 0, nullptr},
    {"quick (pixely)", MENU_SUB, 1270, &g_processing[0]},
    {"smooth (interpolation)", MENU_SUB, 1271, &g_processing[1]},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"show Videos", MENU_SUB, 1272, &g_processing[2]},
    {"show Animationes", MENU_SUB, 1273, &g_processing[3]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Management", MENU_SUB, 0, nullptr},
    {"restart rendering", MENU_SUB, 1012, nullptr},
    {"flush Cache", MENU_SUB, 1017, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"Preview-Len", MENU_SUB, 0, nullptr},
    {"1 sec", MENU_SUB, 1280, &g_length[0]},
    {"2 sec", MENU_SUB, 1281, &g_length[1]},
    {"3 sec", MENU_SUB, 1282, &g_length[2]},
    {"4 sec", MENU_SUB, 1283, &g_length[3]},
    {"5 sec", MENU_SUB, 1284, &g_length[4]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Preview-Rate", MENU_SUB, 0, nullptr},
    {"25 PAL", MENU_SUB, 1287, &g_rate[0]},
    {"30 NTSC", MENU_SUB, 1288, &g_rate[1]},
    {"", MENU_SUB_END, 0, nullptr},
    {"Always Top", MENU_ITEM, 1290, &g_topmost},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Export Sequence...", MENU_ITEM, 1014, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Hilfe \xF6"
     "ffnen ...",
     MENU_ITEM, 1028, nullptr},
    {"Anleitung \xF6"
     "ffnen ...",
     MENU_ITEM, 1029, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"CDRom \xF6"
     "ffnen [index.html] ...",
     MENU_ITEM, 1025, nullptr},
    {"Homepage \xF6"
     "ffnen [www.kelvane.example] ...",
     MENU_ITEM, 1026, nullptr},
    {"E-Mail an Kelvane senden [info@kelvane.example] ...", MENU_ITEM, 1027, nullptr},
    {nullptr, 0, 0, nullptr},
};
// Rows of the main menu the state functions change.
constexpr int kSizeRow = 3;
constexpr int kQuickRow = 9;
constexpr int kSmoothRow = 10;
constexpr int kVideosRow = 12;
constexpr int kAnimationsRow = 13;
// The two header constants name the rows that open a submenu, not choices inside one;
// EditorUpdateOptionsMenu hides them.
constexpr int kLengthHeader = 19;
// First of five consecutive rows: 1 sec is row 20 and 5 sec is row 24.
constexpr int kLengthRow = 20;
constexpr int kRateHeader = 26;
// First of two rows, 25 frames at this index and 30 at the next.
constexpr int kRateRow = 27;
constexpr int kTopmostRow = 30;

// The check mark set here is only the starting state; EditorUpdateSourceMenus recomputes it from
// the current settings. The swap row has no action and shares its command id with the other source
// menu.
MenuRow g_video_a_menu[] = {
    {"Open ...", MENU_ITEM, 1201, &g_video_a[0]},
    {"Video-Source", MENU_SUB, 0, nullptr},
    {"Video-A", MENU_SUB | MENU_CHECKED, 1202, &g_video_a[1]},
    {"Video-B", MENU_SUB, 1203, &g_video_a[2]},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"swap A < > B", MENU_SUB, 1011, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Reset", MENU_ITEM, 1204, &g_video_a[3]},
    {nullptr, 0, 0, nullptr},
};
// Must keep the same row order as g_video_a_menu, because one set of row constants indexes both
// tables.
MenuRow g_video_b_menu[] = {
    {"Open ...", MENU_ITEM, 1220, &g_video_b[0]},
    {"Video-Source", MENU_SUB, 0, nullptr},
    {"Video-A", MENU_SUB, 1221, &g_video_b[1]},
    {"Video-B", MENU_SUB | MENU_CHECKED, 1222, &g_video_b[2]},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"swap A < > B", MENU_SUB, 1011, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Reset", MENU_ITEM, 1224, &g_video_b[3]},
    {nullptr, 0, 0, nullptr},
};
// Rows of the two source menus.
constexpr int kSourceARow = 2;
constexpr int kSourceBRow = 3;
// In both tables Reset is the last row before the terminator, at index 7.
constexpr int kSourceResetRow = 7;

MenuRow g_mixer_menu[] = {{"Open ...", MENU_ITEM, 1102, &g_tabs[0]}, {nullptr, 0, 0, nullptr}};
MenuRow g_rauch_menu[] = {{"Open ...", MENU_ITEM, 1240, &g_tabs[1]}, {nullptr, 0, 0, nullptr}};
MenuRow g_overlay_menu[] = {{"Open ...", MENU_ITEM, 1250, &g_tabs[2]}, {nullptr, 0, 0, nullptr}};

// EditorMenuTable indexes this array by the EditorMenu value, so the order must follow that
// enumeration. EditorWireMenus also walks it to set owners, so a menu whose rows carry actions has
// to be listed here.
MenuRow* const kMenus[MENU_COUNT] = {g_main_menu,  g_video_a_menu, g_video_b_menu,
                                     g_mixer_menu, g_rauch_menu,   g_overlay_menu};

// None of the tree's three menus has a row with an action, so they need no owner and are absent
// from kMenus.
MenuRow g_root_menu[] = {
    {"new Effect ...", MENU_ITEM, CMD_NEW_EFFECT, nullptr},
    {"new Group ...", MENU_ITEM, CMD_NEW_GROUP, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Suchen ...", MENU_ITEM, CMD_FIND, nullptr},
    {"root datas", MENU_SUB, 0, nullptr},
    {"Export Effekt(e) ...", MENU_SUB, CMD_EXPORT_EFFECTS, nullptr},
    {"Import Effekt(e) ...", MENU_SUB, CMD_IMPORT_EFFECTS, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};
// Here \xFC can stand in the middle of a literal, since the g after it is not a hex digit.
MenuRow g_group_menu[] = {
    {"Eigenschaften ...", MENU_ITEM, CMD_EDIT_ENTRY, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Group ...", MENU_ITEM, CMD_NEW_GROUP, nullptr},
    {"clone Group ...", MENU_ITEM, CMD_CLONE_GROUP, nullptr},
    {"delete Group ...", MENU_ITEM, CMD_DELETE, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Effect ...", MENU_ITEM, CMD_NEW_EFFECT, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"kopieren", MENU_ITEM, CMD_COPY, nullptr},
    {"einf\xFCgen", MENU_ITEM, CMD_PASTE, nullptr},
    {"einf\xFCgen ohne Gruppe", MENU_ITEM, CMD_PASTE_CHILDREN, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Suchen ...", MENU_ITEM, CMD_FIND, nullptr},
    {"Group datas", MENU_SUB, 0, nullptr},
    {"Export Effekt(e) ...", MENU_SUB, CMD_EXPORT_EFFECTS, nullptr},
    {"Import Effekt(e) ...", MENU_SUB, CMD_IMPORT_EFFECTS, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};
// EditorTreeContextMenu sets the gray flag of the restore and set effect rows each time before it
// shows this table for an effect.
MenuRow g_effect_menu[] = {
    {"Eigenschaften ...", MENU_ITEM, CMD_EDIT_ENTRY, nullptr},
    {"restore", MENU_ITEM, CMD_RESTORE, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"set effect", MENU_ITEM, CMD_SET_EFFECT, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Effect ...", MENU_ITEM, CMD_NEW_EFFECT, nullptr},
    {"clone Effect ...", MENU_ITEM, CMD_CLONE_EFFECT, nullptr},
    {"delete Effect ...", MENU_ITEM, CMD_DELETE, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"new Group ...", MENU_ITEM, CMD_NEW_GROUP, nullptr},
    {"Effekt nach Gruppe ...", MENU_ITEM, CMD_GROUP_FROM_EFFECT, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"kopieren", MENU_ITEM, CMD_COPY, nullptr},
    {"einf\xFCgen", MENU_ITEM, CMD_PASTE, nullptr},
    {"einf\xFCgen ohne Gruppe", MENU_ITEM, CMD_PASTE_CHILDREN, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Suchen ...", MENU_ITEM, CMD_FIND, nullptr},
    {"Effect datas", MENU_SUB, 0, nullptr},
    {"Export Effekt(e) ...", MENU_SUB, CMD_EXPORT_EFFECTS, nullptr},
    {"Import Effekt(e) ...", MENU_SUB, CMD_IMPORT_EFFECTS, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};
// Indices into g_effect_menu; they have to move with its rows.
constexpr int kRestoreRow = 1;
constexpr int kSetEffectRow = 3;

const LabelRow kCaptions[] = {{"Kommentar", 300},
                              {"Arbeitsschritte", IDC_EDITOR_STEPS},
                              {"Preview", IDC_EDITOR_ANIMATE},
                              {"Video-A", 301},
                              {"Video-B", 302},
                              {"Mixer", 303},
                              {"Rauch", 304},
                              {"Oyerlay", 305},
                              {"Ok", IDOK},
                              {"Cancel", IDCANCEL},
                              {"Undo", IDC_EDITOR_UNDO},
                              {"Reset", IDC_EDITOR_RESET},
                              {nullptr, 0}};
// Applied after kCaptions, so this text replaces the Ok caption set there.
const LabelRow kStandaloneCaptions[] = {{"ExportSequence...", IDOK}, {nullptr, 0}};

// The operators promote the 16-bit flags to int, hence the cast back. The row's other flags stay
// as they are.
void SetRowFlag(MenuRow* row, std::uint16_t flag, bool on) {
  row->flags = static_cast<std::uint16_t>(on ? row->flags | flag : row->flags & ~flag);
}

// The owner is null until EditorWireMenus has run, and the handlers use the result without a
// check.
EditorDialogState* Owner(MenuAction* action) { return action->owner; }

// ---- menu actions ------------------------------------------------------------------------

int SizeAction(EditorContext*, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  state->options->scale = static_cast<std::uint16_t>(action->value);
  // The result view is given the scale separately from the options, and before the refresh, so
  // that the refresh already works at the new size.
  WinViewSetScale(state->window, IDC_EDITOR_RESULT, state->options->scale);
  EditorUpdateOptionsMenu(state);
  EditorRefreshPreviews(state);
  return 1;
}

// Changes the render mode as the two bytes of the value direct. With mode 0x32, the smooth row's
// 0x0701 clears the low three bits to 0x30 and sets bit 0, giving 0x31; the 0x1010 row would then
// toggle that to 0x21. Without preview settings there is nothing to change, and it returns 0.
int ProcessingAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  PreviewSettings* prefs = context->preview_settings;
  if (!prefs) return 0;
  const auto low = static_cast<std::uint8_t>(action->value & 0xFF);
  const auto high = static_cast<std::uint8_t>((action->value >> 8) & 0xFF);
  if (low == high) {
    prefs->render_mode ^= low;
  } else {
    prefs->render_mode = static_cast<std::uint8_t>((prefs->render_mode & ~high) | low);
  }
  EditorUpdateOptionsMenu(state);
  EditorRefreshPreviews(state);
  return 1;
}

// The settings keep the value as chosen, seconds as a negative number, while the context gets the
// resulting frame count.
int LengthAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  if (context->preview_settings) context->preview_settings->length = static_cast<std::int16_t>(action->value);
  // Seconds are counted at preview_rate, not at the second rate: -3 at 25 frames per second gives
  // 75 frames.
  context->preview_frames = action->value < 0 ? static_cast<std::uint32_t>(-action->value * context->preview_rate)
                                              : static_cast<std::uint32_t>(action->value);
  // The recount follows the new frame total, and the cached previews are dropped before the
  // refresh asks for new ones.
  WinViewRecountFrames(state->window, IDC_EDITOR_RESULT);
  PreviewCacheFlush();
  EditorUpdateOptionsMenu(state);
  EditorRefreshPreviews(state);
  return 1;
}

// The rate the session opened with stays: the preview frames are counted at it, and the
// previews play them at the second rate.
int RateAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  // The frame count does not change, so unlike LengthAction this needs neither a recount nor a
  // cache flush: 75 frames counted at 25 stay 75 and last 2.5 seconds at 30.
  context->preview_rate2 = static_cast<std::uint8_t>(action->value);
  if (context->preview_settings) context->preview_settings->fps = static_cast<std::uint8_t>(action->value);
  EditorUpdateOptionsMenu(state);
  EditorRefreshPreviews(state);
  return 1;
}

// Without preview settings no flag flips: the menu then shows the defaults and EditorApplyTopmost
// does nothing.
int TopmostAction(EditorContext* context, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  if (context->preview_settings) context->preview_settings->window_flags ^= PREVIEW_WINDOW_TOPMOST;
  EditorUpdateOptionsMenu(state);
  EditorApplyTopmost(state);
  return 1;
}

int SourceAction(EditorContext*, MenuAction* action) {
  EditorDialogState* state = Owner(action);
  PreviewCacheFlush();
  // For 0x8202 the shift gives 0x82, the mask reduces it to layer 2, and the low bits give video
  // 2. The mask of 7 is what keeps the 0x8000 marker out of the layer number.
  EditorSetSourceVideo(state, (action->value >> 8) & 7, action->value & 7);
  if (action->value & 0x8000) EngineCacheTrim();
  // Reads the layer kinds back from the current settings, so it has to follow the change of
  // source.
  EditorUpdateSourceMenus(state);
  EditorRefreshPreviews(state);
  return 1;
}

int SourceTabAction(EditorContext*, MenuAction* action) {
  // Maps the action values 1 and 2 to the tabs 0 (Video-A) and 1 (Video-B).
  EditorOpenSettingsDialog(Owner(action), action->value == 1 ? 0 : 1);
  return 1;
}

int TabAction(EditorContext*, MenuAction* action) {
  EditorOpenSettingsDialog(Owner(action), action->value);
  return 1;
}

}  // namespace

// The index is not checked; it must be below MENU_COUNT.
const MenuRow* EditorMenuTable(EditorMenu menu) { return kMenus[menu]; }

// Runs a main menu row's handler from its command id, so a command has the same effect as choosing
// the row. Only the main menu is searched; an id that is not found there, or whose row has no
// handler, is ignored, and the handler's result is dropped.
void EditorMenuAction(EditorDialogState* state, int command) {
  for (const MenuRow* row = g_main_menu; row->text; ++row)
    if (row->id == command && row->action && row->action->handler) {
      row->action->handler(state->context, row->action);
      return;
    }
}

// Has to run before any menu action, because it gives the actions their owner. The tables are
// shared by the whole process, so wiring another state would redirect every action to it. The
// check marks of the option rows are not set here; that is left to EditorUpdateOptionsMenu.
void EditorWireMenus(EditorDialogState* state, EditorContext* context, HWND window) {
  DialogApplyLabels(context, window, kCaptions);
  // Must come second, as it overwrites a caption from the general table.
  if (context->flags & CONTEXT_STANDALONE) DialogApplyLabels(context, window, kStandaloneCaptions);
  for (MenuRow* table : kMenus)
    for (MenuRow* row = table; row->text; ++row)
      if (row->action) row->action->owner = state;
  WinViewSetMenu(window, IDC_EDITOR_VIDEO_A, g_video_a_menu);
  WinViewSetMenu(window, IDC_EDITOR_VIDEO_B, g_video_b_menu);
  WinViewSetMenu(window, IDC_EDITOR_MIXER, g_mixer_menu);
  WinViewSetMenu(window, IDC_EDITOR_RAUCH, g_rauch_menu);
  WinViewSetMenu(window, IDC_EDITOR_RESULT, g_main_menu);
  WinViewSetMenu(window, IDC_EDITOR_OVERLAY, g_overlay_menu);
  // Without options the view is set to full size, the same fallback EditorUpdateOptionsMenu uses.
  WinViewSetScale(window, IDC_EDITOR_RESULT, state->options ? state->options->scale : 65535);
  EditorRefreshPreviews(state);
  EditorUpdateSourceMenus(state);
}

// Derives the check marks from the kinds of the two source layers. If layer A currently shows
// Video-B, its menu checks the Video-B row and offers Reset; a layer of neither kind has no check
// mark, and Reset stays available.
void EditorUpdateSourceMenus(EditorDialogState* state) {
  const FxSources* src = FxSettingsSources(state->context->current);
  const struct {
    MenuRow* menu;
    const FxLayer* layer;
    std::uint8_t own;
  } menus[] = {{g_video_a_menu, &src->source_a, LAYER_VIDEO_A}, {g_video_b_menu, &src->source_b, LAYER_VIDEO_B}};
  for (const auto& m : menus) {
    SetRowFlag(&m.menu[kSourceARow], MENU_CHECKED, m.layer->kind == LAYER_VIDEO_A);
    SetRowFlag(&m.menu[kSourceBRow], MENU_CHECKED, m.layer->kind == LAYER_VIDEO_B);
    // Reset is gray while the layer already uses its own video, as there is nothing to put back.
    SetRowFlag(&m.menu[kSourceResetRow], MENU_GRAYED, m.layer->kind == m.own);
  }
}

// Recomputes every option row from the session instead of toggling it, so it can be called after
// any change and as often as needed.
void EditorUpdateOptionsMenu(EditorDialogState* state) {
  EditorContext* context = state->context;
  const int scale = state->options ? state->options->scale : 65535;
  static constexpr int kPercents[] = {25, 50, 75, 100};
  // The tolerance of 7863 is just under half the distance of about 16384 between two rows, so at
  // most one row is checked. A scale of 40000 is 7233 from the 50% value and checks that row;
  // 24575 lies midway between 25% and 50%, 8192 from each, and checks none.
  for (int i = 0; i < 4; ++i)
    SetRowFlag(&g_main_menu[kSizeRow + i], MENU_CHECKED, std::abs(scale - kPercents[i] * 65535 / 100) <= 7863);
  // Defaults stand in when the context has no settings, so the rows still show a definite state.
  PreviewSettings defaults;
  PreviewSettingsDefaults(&defaults);
  const PreviewSettings* prefs = context->preview_settings ? context->preview_settings : &defaults;
  // Only the exact quality value 1 counts as smooth; any other value checks the quick row, so one
  // of the two is always marked.
  const bool smooth = (prefs->render_mode & PREVIEW_QUALITY_MASK) == 1;
  SetRowFlag(&g_main_menu[kSmoothRow], MENU_CHECKED, smooth);
  SetRowFlag(&g_main_menu[kQuickRow], MENU_CHECKED, !smooth);
  SetRowFlag(&g_main_menu[kVideosRow], MENU_CHECKED, prefs->render_mode & PREVIEW_SHOW_VIDEOS);
  SetRowFlag(&g_main_menu[kAnimationsRow], MENU_CHECKED, prefs->render_mode & PREVIEW_SHOW_ANIMATIONS);
  const bool standalone = context->flags & CONTEXT_STANDALONE;
  // Hiding the header rows is how the length and rate choices are limited to a standalone session.
  SetRowFlag(&g_main_menu[kLengthHeader], MENU_HIDDEN, !standalone);
  SetRowFlag(&g_main_menu[kRateHeader], MENU_HIDDEN, !standalone);
  // A rate of zero would divide by zero below, so 25 is assumed.
  const int rate = context->preview_rate ? context->preview_rate : 25;
  // Adding half the rate rounds to the nearest second. At 25, 60 frames give (12 + 60) / 25 = 2
  // seconds, and 65 frames give 3.
  const int seconds = static_cast<int>((rate / 2 + context->preview_frames) / rate);
  // Clamped to the five rows: 0 or 1 second checks the first, 8 seconds the last.
  const int row = seconds <= 1 ? 0 : (seconds > 5 ? 5 : seconds) - 1;
  for (int i = 0; i < 5; ++i) SetRowFlag(&g_main_menu[kLengthRow + i], MENU_CHECKED, i == row);
  // A second rate other than 25 or 30 leaves both rows unchecked.
  SetRowFlag(&g_main_menu[kRateRow], MENU_CHECKED, context->preview_rate2 == 25);
  SetRowFlag(&g_main_menu[kRateRow + 1], MENU_CHECKED, context->preview_rate2 == 30);
  SetRowFlag(&g_main_menu[kTopmostRow], MENU_CHECKED, prefs->window_flags & PREVIEW_WINDOW_TOPMOST);
}

// Does nothing while the window or the preview settings are absent.
void EditorApplyTopmost(EditorDialogState* state) {
  const PreviewSettings* prefs = state->context->preview_settings;
  if (state->window && prefs) SetTopmost(state->window, prefs->window_flags & PREVIEW_WINDOW_TOPMOST);
}

// Finds the row under the pointer, selects it without loading its settings, and shows the menu
// that fits the kind of node. A click beside the rows shows the root menu.
void EditorTreeContextMenu(EditorDialogState* state, HWND window, int x, int y) {
  EditorContext* context = state->context;
  TreeInsertCursor cursor;
  TreeInsertCursorInit(context, state->window, IDC_EDITOR_TREE, &cursor);
  HTREEITEM item = TreeHitTest(context, &cursor, x, y);
  if (item) {
    // Set before the selection call, so that the change it causes does not replace the current
    // settings with those of the clicked row.
    state->suppress_selection = 1;
    TreeSelectItem(context, &cursor, item);
    FxNode* node = TreeItemNode(context, &cursor, item);
    // A row without a node, or whose node has no parent, is treated as the root. The parent test
    // comes first, so the root never gets the group menu, whatever its kind.
    MenuRow* menu = !node || !node->parent ? g_root_menu : node->kind == FX_NODE_GROUP ? g_group_menu : g_effect_menu;
    if (node && node->parent && node->kind == FX_NODE_EFFECT) {
      const bool equal = FxNodeSettingsEqual(node, context->current);
      // Both rows are gray when the effect already equals the current settings. Set effect also
      // requires that this is the node the settings were loaded from; right-clicking a different
      // effect that was never loaded leaves only restore available.
      SetRowFlag(&g_effect_menu[kRestoreRow], MENU_GRAYED, equal);
      SetRowFlag(&g_effect_menu[kSetEffectRow], MENU_GRAYED, equal || node != state->loaded_node);
    }
    // Recorded before the menu opens, so the state already names the clicked row when a command
    // from the menu runs.
    state->selected_node = node;
    state->selected_item = item;
    MenuShow(context, window, menu, x, y);
    // Cleared only after MenuShow returns; left set, it would stop later selections from loading
    // anything.
    state->suppress_selection = 0;
    return;
  }
  // An earlier selection is kept; the store's root is used only when nothing was selected yet.
  if (!state->selected_node) state->selected_node = context->store->root;
  MenuShow(context, window, g_root_menu, x, y);
}
