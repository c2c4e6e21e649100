// Multimedia timers: a callback run on a thread of its own after a delay, once or at a fixed
// period, until the timer is killed. Killing a timer waits for a callback that is running at
// that moment, so that nothing the callback uses may go away under it; only a kill from inside
// the timer's own callback returns at once (the timer then ends when the callback returns).
// Every kill waits this way, whether or not TIME_KILL_SYNCHRONOUS was asked for.
#pragma once

#include "platform/win/win_types.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timer_id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOCANDO = 97;

// The longest delay a timer takes, in milliseconds.
constexpr UINT kMaxTimerDelay = 1000000;

// Starts a timer whose callback receives its id and user. delay is the time to the first call
// and the period, 1 to kMaxTimerDelay ms; resolution is accepted and not used (the period is
// kept as closely as the system's clock allows). Only callback functions are supported:
// event may combine TIME_ONESHOT or TIME_PERIODIC with TIME_KILL_SYNCHRONOUS. Answers the
// timer's id (never 0, never reused), or 0 when an argument is refused or no thread could be
// started.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT event);
// Stops a timer (see above). MMSYSERR_INVALPARAM for an id that names no live timer; a
// one-shot timer ends by itself once its callback has returned.
MMRESULT timeKillEvent(UINT timer_id);
