// The small helpers every editor dialog is made of: modal dialogs from the library's own
// resources, help, reading and writing dialog items, centring, message boxes with the
// product caption, combo boxes filled from tables (with an owner-drawn variant that shows an
// icon per row), icon buttons and the enabling of control groups.
//
// Most functions take the editor context first, also where they do not use it; those that
// allocate take their strings from its Pool. Dialog procedures keep their state in one
// static record per dialog kind, which the caller fills before RunDialog.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/ui/dialog.h"

struct EditorContext;

// The caption of every message box of the editor.
inline constexpr const char* kEditorBoxCaption = "Orvalis";
// Message boxes format their text into a buffer of this many characters, the terminating
// zero included; a longer text is cut.
inline constexpr int kEditorBoxTextSize = 512;
// DialogSetText's conversion writes at most this many characters.
inline constexpr int kDialogTextConvertLimit = 2048;

// One row of a caption table; a null text ends the table.
struct LabelRow {
  const char* text;
  std::int32_t id;  // 0: the window's own caption
};

// One row of a combo-box table; a null text ends the table.
struct ComboRow {
  const char* text;
  std::uint32_t data;
  std::uint32_t icon;  // 0: no icon; else a number of the context's icon table
};

// The owner-drawn combo boxes of one dialog: their ids, ending with 0, and the rows they show.
struct IconComboTable {
  const std::uint16_t* ids;
  const ComboRow* rows;
};

// ---- dialogs and help ----------------------------------------------------------------------

// A modal dialog of the library's resource number with creation parameter 0: the value it
// ended with.
INT_PTR RunDialog(int resource, HWND owner, DLGPROC procedure);
void CloseDialog(HWND window, INT_PTR result);
// The help file found with the host values: its contents, a topic as a popup, a topic. With
// no help file they do nothing (and the first two answer 0).
int ShowHelpContents(EditorContext* context, HWND window);
int ShowHelpPopup(EditorContext* context, HWND window, int topic);
void ShowHelpTopic(HWND window, int topic);

// ---- dialog items (window = the dialog, id = the control's id) -----------------------------

// A new string of the context's Pool holding the item's text (its length + 2 bytes); empty
// when the text cannot be read; null only when memory runs out.
char* DialogGetTextNew(EditorContext* context, HWND window, int id);
// As DialogGetTextNew, after freeing the string held in the slot; the new one goes there too.
char* DialogGetTextAlloc(EditorContext* context, HWND window, int id, char** slot);
// Sets the item's text (null: empty). With convert, a line feed that is neither the first
// character nor after a carriage return becomes carriage return + line feed, in a copy of at
// most kDialogTextConvertLimit characters (a longer text is cut). 1 when the text was set.
int DialogSetText(EditorContext* context, HWND window, int id, const char* text, int convert);
int DialogSetCheck(EditorContext* context, HWND window, int id, UINT state);
UINT DialogIsChecked(EditorContext* context, HWND window, int id);
// The item as a signed number; 0 when it is none.
int DialogGetInt(EditorContext* context, HWND window, int id);
int DialogSetInt(EditorContext* context, HWND window, int id, int value);
// The path shortened by the picture search directories; null writes the empty text.
int DialogSetShortPath(EditorContext* context, HWND window, int id, const char* path);
// Two decimals, written and read without regard to the locale; 0.0 for a text that is no
// number.
int DialogSetDouble(EditorContext* context, HWND window, int id, double value);
double DialogGetDouble(EditorContext* context, HWND window, int id);
// Applies a caption table: the result of the last setting, 0 for a null table.
int DialogApplyLabels(EditorContext* context, HWND window, const LabelRow* table);
void DialogFocusSelectAll(EditorContext* context, HWND window, int id);
// Screen coordinates of the item's top-left corner, where its popup menus are anchored.
void DialogGetItemOrigin(HWND window, int id, POINT* out);
// Enables or disables every control of a list ending with 0: the last enabling's answer
// (0 for an empty list). DialogEnableItems takes the ids as trailing arguments, ending with 0.
int DialogEnableItemList(EditorContext* context, HWND window, int enable, const int* ids);
int DialogEnableItems(EditorContext* context, HWND window, int enable, ...);
// Gives a push button the context's icon of that number, centred both ways.
void DialogSetIconButton(EditorContext* context, HWND window, int id, int icon);

// ---- windows -------------------------------------------------------------------------------

// Centres the window over its parent's window rectangle (the screen when it has none) and
// keeps it on the screen; its size and z-order stay.
void CentreWindow(EditorContext* context, HWND window);
// The centred origin of a window of this size over a reference rectangle, kept on a screen
// of that size: a window wider or higher than the screen starts at 0.
POINT CentredOrigin(const RECT& reference, SIZE window, SIZE screen);
// Moves the window to the top of the topmost band (on) or of the other windows (off).
void SetTopmost(HWND window, int on);

// ---- message boxes (owner: the window, else the desktop) ----------------------------------

// 1 for OK, else 0.
int AskOkCancel(EditorContext* context, HWND window, const char* format, ...);
// 1 Yes, 2 No, 0 Cancel or closed.
int AskYesNoCancel(EditorContext* context, HWND window, const char* format, ...);
void ShowError(EditorContext* context, HWND window, const char* format, ...);
void ShowErrorV(EditorContext* context, HWND window, const char* format, va_list args);
void ShowInfo(EditorContext* context, HWND window, const char* format, ...);

// ---- combo boxes ---------------------------------------------------------------------------

// Appends one string with its item data: its index, or -1 when the combo box refuses it.
int ComboAdd(HWND window, int id, const char* text, std::uint32_t data);
// Appends every row's text with its item data: 1.
int ComboFill(EditorContext* context, HWND window, int id, const ComboRow* table);
// Selects the first item with the data: 1, or 0 (selection unchanged) when none has it.
int ComboSelectByData(EditorContext* context, HWND window, int id, std::uint32_t data);
// The selected item's data; 0 when nothing is selected.
std::uint32_t ComboGetSelectedData(HWND window, int id);
// WM_MEASUREITEM and WM_DRAWITEM of the table's combo boxes: 1 when the message concerns one
// of them (the dialog procedure answers with it), else 0.
int ComboOwnerDraw(EditorContext* context, const IconComboTable* table, HWND window, UINT message, WPARAM wparam,
                   LPARAM lparam);
