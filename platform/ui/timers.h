// Window timers. A timer is due every period milliseconds of the tick clock (GetTickCount,
// which a test can drive, win_time.h); its WM_TIMER is made when the thread's queue is read
// and nothing else waits, one at a time per timer, so a late reader gets one WM_TIMER, not a
// burst. With a procedure, DispatchMessage calls it instead of the window's procedure.
#pragma once

#include "platform/ui/messages.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Starts or restarts the timer of window hwnd with this id and answers the id. Without a
// window the timer belongs to the thread and gets a new id (its WM_TIMER has no window).
// Periods below 10 ms count as 10 ms, as on the platform.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
