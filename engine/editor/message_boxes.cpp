// The editor's message boxes: formatted text under the product caption.
#include <cstdio>

#include "engine/editor/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// Shared by all the boxes: formats into a fixed buffer and answers the pressed button's id. A null
// format gives an empty text.
int Box(HWND window, UINT type, const char* format, va_list args) {
  char text[kEditorBoxTextSize];
  // Bounded: a text that does not fit is cut at the buffer's end.
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  // Without a window the desktop becomes the owner.
  return MessageBoxA(window ? window : GetDesktopWindow(), text, kEditorBoxCaption, type);
}

}  // namespace

int AskOkCancel(EditorContext*, HWND window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = Box(window, MB_OKCANCEL | MB_ICONQUESTION, format, args);
  va_end(args);
  // Cancel, Escape and a box that could not be shown all answer 0.
  return answer == IDOK ? 1 : 0;
}

int AskYesNoCancel(EditorContext*, HWND window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = Box(window, MB_YESNOCANCEL | MB_ICONQUESTION, format, args);
  va_end(args);
  // Yes is 1 and No is 2. Everything else, a failed box included, counts as Cancel with 0.
  return answer == IDYES ? 1 : answer == IDNO ? 2 : 0;
}

// Takes a started argument list; va_start and va_end stay with the caller, as ShowError does it.
void ShowErrorV(EditorContext*, HWND window, const char* format, va_list args) {
  Box(window, MB_OK | MB_ICONERROR, format, args);
}

void ShowError(EditorContext* context, HWND window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowErrorV(context, window, format, args);
  va_end(args);
}

void ShowInfo(EditorContext*, HWND window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Box(window, MB_OK, format, args);
  va_end(args);
}
