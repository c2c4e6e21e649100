// The position bar: a thin child window of the class "timeslide" under an animated preview,
// showing how far the preview has run as a filled part from its left edge, drawn as a
// horizontal colour gradient when the system's imaging library offers one.
#pragma once

#include <cstdint>

#include "platform/ui/messages.h"

inline constexpr const char* kTimeSlideClass = "timeslide";
// WM_COMMAND id that sets the bar's position (lParam, 0..65535).
constexpr WPARAM TIMESLIDE_SET_POSITION = 1001;

// Registers the class and binds the imaging library's gradient fill when there is one: 1.
int TimeSlideRegisterClass();
// Lets go of the imaging library and unregisters the class: the platform's answer.
int TimeSlideUnregisterClass();
// A visible bordered child bar over the rectangle (right and bottom inclusive); null on
// failure.
HWND TimeSlideCreate(HWND parent, const RECT* rect);
// Sets the bar's position (id 0: window is the bar; else the bar is that item of the dialog
// window) and repaints it when the bar took the position: the repaint's answer, else 0.
int TimeSlideSetPosition(HWND window, int id, std::uint32_t position);
