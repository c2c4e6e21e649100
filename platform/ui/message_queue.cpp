// Sending and posting, the per-thread queues, the message loop's reading functions and the
// timers that the queues produce.
#include <algorithm>
#include <atomic>
#include <map>

#include "platform/ui/display.h"
#include "platform/ui/messages.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"
#include "platform/win/win_time.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::ThreadQueue;
using winplat::ui::WindowPtr;

// The lock guards the map alone; each queue has a lock of its own for its posted messages and quit
// state.
struct Queues {
  std::mutex lock;
  std::map<std::thread::id, std::shared_ptr<ThreadQueue>> by_thread;
};

Queues& TheQueues() {
  // Allocated once and not deleted, so code running during static destruction can still reach it.
  static Queues* queues = new Queues;
  return *queues;
}

// Where the pointer is, for the pt of posted messages; posters on other threads read it.
std::atomic<std::int64_t> g_cursor{0};

// Time and position of the last message this thread removed; a peek with PM_NOREMOVE leaves both
// alone.
thread_local DWORD t_message_time = 0;
thread_local DWORD t_message_pos = 0;
// Incremented before use, so the first windowless timer of a thread gets id 0x8000.
thread_local UINT_PTR t_next_thread_timer = 0x7FFF;

// The signed difference survives the wrap of the tick count: now = 5 and due = 0xFFFFFFFB differ
// by 10, so the timer is due. This holds for gaps below 2^31 ms, about 24 days.
bool Due(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

// 0, 0 means no filter, not message 0 alone.
bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool MatchesWindow(HWND filter, HWND hwnd) {
  return !filter || filter == hwnd || IsChild(filter, hwnd);
}

// Another thread's window sets ERROR_INVALID_THREAD_ID, while an unknown handle fails without an
// error set here.
bool OwnThread(HWND hwnd) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return false;
  if (w->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  return true;
}

// Takes the oldest posted message that passes both filters, stepping over the others and leaving
// them in order.
bool TakePosted(ThreadQueue& q, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  std::lock_guard<std::mutex> g(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!InRange(it->message, first, last)) continue;
    if (filter && it->hwnd != filter && !IsChild(filter, it->hwnd)) continue;
    *msg = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  // Quit is reported only when no posted message matches, so posts made before it are still
  // handled. A window filter hides it, and a peek without removal keeps it pending.
  if (q.quit && !filter && InRange(WM_QUIT, first, last)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), {}};
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

// Picks the timer longest overdue; on a tie the earlier entry stays. The result points into
// q.timers, so use it before a timer is added or removed. Timers are read without the lock because
// only the owning thread touches them.
winplat::ui::Timer* DueTimer(ThreadQueue& q, HWND filter) {
  const DWORD now = GetTickCount();
  winplat::ui::Timer* best = nullptr;
  for (auto& t : q.timers) {
    if (!Due(now, t.due) || (filter && !MatchesWindow(filter, t.hwnd))) continue;
    if (!best || static_cast<std::int32_t>(t.due - best->due) < 0) best = &t;
  }
  return best;
}

// Fixed priority: posted messages, then quit, then painting, then timers. The last two are not
// stored in the queue but made up here on demand, so a busy queue holds them back.
bool PeekImpl(MSG* msg, HWND filter, UINT first, UINT last, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (filter && !OwnThread(filter)) return false;
  ThreadQueue& q = winplat::ui::CurrentQueue();
  bool found = TakePosted(q, msg, filter, first, last, remove & PM_REMOVE);
  if (!found && InRange(WM_PAINT, first, last)) {
    if (HWND h = winplat::ui::NextWindowToPaint(filter)) {
      *msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {}};
      found = true;
    }
  }
  if (!found && InRange(WM_TIMER, first, last)) {
    if (winplat::ui::Timer* t = DueTimer(q, filter)) {
      *msg = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), GetTickCount(), {}};
      // The next due time counts from now, not from the missed one: a 100 ms timer read 350 ms
      // late gives a single message and is due again 100 ms later.
      if (remove & PM_REMOVE) t->due = GetTickCount() + t->period;
      found = true;
    }
  }
  // Key state, time and position follow what the program has actually taken, so a mere look must
  // not change them.
  if (found && (remove & PM_REMOVE)) {
    winplat::ui::NoteKeyMessage(msg->message, msg->wParam);
    t_message_time = msg->time;
    t_message_pos = MAKELONG(static_cast<WORD>(msg->pt.x), static_cast<WORD>(msg->pt.y));
  }
  return found;
}

// How long the thread may sleep before a timer falls due; -1 for as long as it likes.
int MillisecondsToNextTimer(ThreadQueue& q) {
  // Under a manual clock real sleep brings no timer nearer, so no timeout is derived from it.
  if (q.timers.empty() || winplat::TickClockIsManual()) return -1;
  const DWORD now = GetTickCount();
  std::int32_t best = INT32_MAX;
  for (const auto& t : q.timers) best = std::min(best, static_cast<std::int32_t>(t.due - now));
  // An overdue timer gives a negative distance, which becomes 0: do not sleep.
  return std::max(best, 0);
}

// Sleeps until something may have arrived: a post from another thread, a due timer, or an
// event of the real display.
void WaitForWork() {
  ThreadQueue& q = winplat::ui::CurrentQueue();
  const int timeout = MillisecondsToNextTimer(q);
  if (winplat::ui::DisplayActive()) {
    // PostTo signals q.wake, which this branch does not wait on. The 50 ms limit keeps the wait
    // short, so the caller soon looks at its queue again.
    winplat::ui::DisplayWait(timeout < 0 ? 50 : std::min(timeout, 50));
    return;
  }
  std::unique_lock<std::mutex> lock(q.lock);
  // Checked under the lock that PostTo holds while adding: a message that came after the caller's
  // last look is either seen here or wakes the wait below. Without this it could be slept through.
  if (!q.posted.empty() || q.quit) return;
  if (timeout < 0) {
    q.wake.wait(lock);
  } else {
    q.wake.wait_for(lock, std::chrono::milliseconds(timeout));
  }
}

// With no window the message goes to the calling thread's own queue; otherwise to the queue of the
// window's thread, which may be another one. Fails for a window that is gone or has no procedure.
BOOL PostImpl(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg{hwnd, message, wparam, lparam, GetTickCount(), {}};
  const std::int64_t c = g_cursor.load();
  msg.pt = POINT{static_cast<LONG>(c >> 32), static_cast<LONG>(c & 0xFFFFFFFF)};
  if (!hwnd) {
    winplat::ui::PostTo(winplat::ui::CurrentQueue(), msg);
    return TRUE;
  }
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !w->proc) return FALSE;
  winplat::ui::PostTo(*winplat::ui::QueueOf(w->thread), msg);
  return TRUE;
}

UINT_PTR SetTimerImpl(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
  if (hwnd && !OwnThread(hwnd)) return 0;
  ThreadQueue& q = winplat::ui::CurrentQueue();
  // Periods below 10 ms are raised to 10, which also keeps a zero period from being due at every
  // read.
  milliseconds = std::max<UINT>(milliseconds, 10);
  if (!hwnd) {
    // A windowless timer keeps the caller's id only when it names one that already runs; otherwise
    // a fresh id is handed out and must be taken from the return value.
    const bool existing = id && std::any_of(q.timers.begin(), q.timers.end(), [&](const auto& t) {
                            return !t.hwnd && t.id == id;
                          });
    if (!existing) id = ++t_next_thread_timer;
  }
  const DWORD due = GetTickCount() + milliseconds;
  // The same window and id restart the existing timer with the new period and procedure instead of
  // adding a second.
  for (auto& t : q.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.period = milliseconds;
      t.due = due;
      t.proc = proc;
      return id ? id : 1;
    }
  }
  q.timers.push_back(winplat::ui::Timer{hwnd, id, milliseconds, due, proc});
  // Success must not look like failure, so id 0 returns 1; the timer itself stays under 0, the id
  // that WM_TIMER carries and KillTimer expects.
  return id ? id : 1;
}

}  // namespace

namespace winplat::ui {

// Makes the queue on first request, so another thread can post before the owner has read anything.
std::shared_ptr<ThreadQueue> QueueOf(std::thread::id thread) {
  Queues& qs = TheQueues();
  std::lock_guard<std::mutex> g(qs.lock);
  auto& q = qs.by_thread[thread];
  if (!q) q = std::make_shared<ThreadQueue>();
  return q;
}

ThreadQueue& CurrentQueue() {
  // Cached per thread, so the shared map and its lock are needed only on a thread's first call.
  thread_local std::shared_ptr<ThreadQueue> q = QueueOf(std::this_thread::get_id());
  return *q;
}

void PostTo(ThreadQueue& q, const MSG& msg) {
  {
    std::lock_guard<std::mutex> g(q.lock);
    q.posted.push_back(msg);
  }
  // Notified after the lock is released, so the woken thread does not at once block on it.
  q.wake.notify_all();
}

// Drops what still waits for a window, so its messages are not delivered later. Posted messages
// are locked and can be removed from any thread; timers have no lock, so they are removed only on
// the window's own thread.
void ForgetWindowMessages(const Window& w) {
  std::shared_ptr<ThreadQueue> q = QueueOf(w.thread);
  {
    std::lock_guard<std::mutex> g(q->lock);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [&](const MSG& m) { return m.hwnd == w.handle; }),
                    q->posted.end());
  }
  if (w.thread == std::this_thread::get_id()) {
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == w.handle; }),
                    q->timers.end());
  }
}

// Due timers, windows to paint and a pending quit count as work too; nothing is removed.
bool QueueHasWork() {
  MSG msg;
  return PeekImpl(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

bool WaitForGesture() {
  // Without a display no user can act, so the caller is told at once instead of sleeping.
  if (!DisplayActive()) return false;
  WaitForWork();
  return true;
}

void WaitForMessages() { WaitForWork(); }

void PostInput(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  PostImpl(hwnd, message, wparam, lparam);
}

void NoteCursor(POINT p) {
  // x goes in the high half, y in the low. y must pass through uint32_t first: a negative y would
  // sign-extend over x. For x = 5, y = -1 the value is 0x00000005FFFFFFFF.
  g_cursor = (static_cast<std::int64_t>(p.x) << 32) | static_cast<std::uint32_t>(p.y);
}

POINT CursorPosition() {
  const std::int64_t c = g_cursor.load();
  return POINT{static_cast<LONG>(c >> 32), static_cast<LONG>(c & 0xFFFFFFFF)};
}

// Calls the window procedure directly on the caller's stack, ahead of anything queued. It does not
// cross threads: a window of another thread gives 0 and an error.
LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Peek(hwnd);
  if (!w || !w->proc) return 0;
  if (w->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  return w->proc(hwnd, message, wparam, lparam);
}

// Fills the header of the record, whatever the caller left there, and returns the parent's answer.
// The parent is called before this returns, so the record may live on the caller's stack. A window
// that is not a child notifies nobody.
LRESULT Notify(HWND control, UINT code, NMHDR* record) {
  WindowPtr w = Peek(control);
  if (!w || !w->child()) return 0;
  record->hwndFrom = control;
  record->idFrom = static_cast<UINT_PTR>(w->id);
  record->code = code;
  return Send(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(record));
}

void NotifyCommand(HWND control, WORD code) {
  WindowPtr w = Peek(control);
  if (!w || !w->child()) return;
  // The id sits in the low word and the code in the high word; the id is cut to 16 bits.
  Send(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace winplat::ui

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!OwnThread(hwnd)) return 0;
  return winplat::ui::Send(hwnd, message, wparam, lparam);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Passed on unchanged: text behind lparam is not converted.
  return SendMessageA(hwnd, message, wparam, lparam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostImpl(hwnd, message, wparam, lparam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostImpl(hwnd, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
  ThreadQueue& q = winplat::ui::CurrentQueue();
  {
    std::lock_guard<std::mutex> g(q.lock);
    // Quit is a flag, not a queued message; a second call before it is read only replaces the exit
    // code.
    q.quit = true;
    q.quit_code = exit_code;
  }
  q.wake.notify_all();
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (PeekImpl(msg, hwnd, first, last, remove)) return TRUE;
  // Peeking reads the user's input as it comes, as waiting does: a loop that only peeks
  // between pieces of long work (a progress dialog's) shows its windows on the real display
  // and hears the user, and the request to quit, while it runs.
  if (!winplat::ui::DisplayActive()) return FALSE;
  winplat::ui::DisplayWait(0);
  return PeekImpl(msg, hwnd, first, last, remove) ? TRUE : FALSE;
}

// Blocks until a matching message is removed. WM_QUIT gives 0 and an error -1, which is also
// non-zero, so a loop testing only for zero would carry on after an error.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) {
  for (;;) {
    // Tested again on each round, because the window may be destroyed while the thread waits.
    if (hwnd && !IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    if (PeekImpl(msg, hwnd, first, last, PM_REMOVE)) return msg->message != WM_QUIT;
    if (GetLastError() == ERROR_INVALID_THREAD_ID) return -1;
    WaitForWork();
  }
}

BOOL WaitMessage() {
  while (!winplat::ui::QueueHasWork()) WaitForWork();
  return TRUE;
}

// Turns a key press into a character message. Keys not handled below, such as punctuation, give
// FALSE and post nothing; Shift alone decides the case of letters.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const int vk = static_cast<int>(msg->wParam);
  const bool shift = (winplat::ui::Input().keys[VK_SHIFT] & 0x80) != 0;
  int ch = -1;
  if (vk == VK_PACKET) {
    // The character travels in bits 16 to 23 of lParam: 0x00410000 gives 'A'.
    ch = static_cast<int>((static_cast<std::uintptr_t>(msg->lParam) >> 16) & 0xFF);
  } else if (vk >= 'A' && vk <= 'Z') {
    ch = shift ? vk : vk - 'A' + 'a';
  } else if (vk >= '0' && vk <= '9') {
    // The string is indexed by digit, from 0 to 9: Shift with 2 gives '@'.
    ch = shift ? ")!@#$%^&*("[vk - '0'] : vk;
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB) {
    ch = vk == VK_RETURN ? '\r' : vk;
  }
  if (ch < 0) return FALSE;
  // The character comes before anything else waiting, as the key's own follow-up.
  ThreadQueue& q = winplat::ui::CurrentQueue();
  std::lock_guard<std::mutex> g(q.lock);
  // No wake is needed: the queue belongs to the calling thread, which is awake.
  q.posted.push_front(MSG{msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                          static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // PeekImpl put the timer's procedure in lParam. It is called in place of the window procedure,
  // and before the window test, so windowless timers work too.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // Messages posted to the thread itself have no window to receive them; the program's loop must
  // handle them.
  if (!msg->hwnd) return 0;
  if (!OwnThread(msg->hwnd)) return 0;
  const LRESULT r = winplat::ui::Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that did not validate its window would get WM_PAINT forever.
    if (WindowPtr w = Peek(msg->hwnd)) {
      w->has_update = false;
      w->erase = false;
      w->frame = false;
    }
  }
  return r;
}

DWORD GetMessageTime() { return t_message_time; }
DWORD GetMessagePos() { return t_message_pos; }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A null procedure answers 0 instead of being called.
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcA(proc, hwnd, message, wparam, lparam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
  return SetTimerImpl(hwnd, id, milliseconds, proc);
}

// Searches the calling thread's timers only, so another thread's timer counts as not found. As
// WM_TIMER is made at reading time, a removed timer leaves no generated message waiting.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  ThreadQueue& q = winplat::ui::CurrentQueue();
  const auto it = std::find_if(q.timers.begin(), q.timers.end(),
                               [&](const winplat::ui::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q.timers.end()) {
    SetLastError(hwnd && !IsWindow(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q.timers.erase(it);
  return TRUE;
}
