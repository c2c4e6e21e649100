// The test driver: a user at the keyboard and mouse of the headless window layer, the clock
// moved by hand, and snapshots of windows as PNG files. Every action posts the input the
// platform would post and then pumps the thread's queue until nothing is left to do
// (posted messages, repaints and due timers), so what follows an action has happened when it
// returns. Points are in the client coordinates of the window named.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/messages.h"

namespace winplat::ui::driver {

// Dispatches until the queue is empty, each message through the dialog manager of its
// top-level dialog, as a program's loop with modeless dialogs does.
void Pump();
// Takes the tick clock over (when a test has not yet) and moves it on by milliseconds in
// steps that stop at each due timer, pumping after each step: every tick of every timer
// happens, in order.
void AdvanceClock(DWORD milliseconds);

// The centre of the client area.
POINT Centre(HWND hwnd);
void MoveMouse(HWND hwnd, POINT point);
void Click(HWND hwnd, POINT point);
void Click(HWND hwnd);
void DoubleClick(HWND hwnd, POINT point);
void RightClick(HWND hwnd, POINT point);
void RightClick(HWND hwnd);
// Presses the left button at from, moves to to in steps, and lets go there.
void Drag(HWND hwnd, POINT from, POINT to, int steps = 4);
// One button action, for gestures the functions above do not make.
void MouseButton(HWND hwnd, POINT point, UINT message);
// Turns the wheel by delta (WHEEL_DELTA a notch, positive away from the user) with the pointer
// where it is; the focus hears it.
void Wheel(int delta);

void KeyDown(int vk);
void KeyUp(int vk);
// Down and up; with shift, Shift is held around it.
void PressKey(int vk, bool shift = false);
// Types text (code page 1252) into the focused window, character by character.
void Type(const std::string& text);

// Opens the drop-down list of a combo box with a click and picks the row with another.
void PickComboRow(HWND combo, int row);
// Drops files (Windows paths) at a point; false when no window there accepts files.
bool DropFiles(HWND hwnd, POINT point, const std::vector<std::string>& files);

// The session ends: WM_QUERYENDSESSION, then WM_ENDSESSION, to every top-level window.
void EndSession();

// Writes the window with its children as it shows on screen, frame included, to a PNG file.
bool Snapshot(HWND hwnd, const std::string& path);

}  // namespace winplat::ui::driver
