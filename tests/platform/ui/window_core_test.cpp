/*
 * Checks window behaviour through the Win32 calls a program would make, mostly by comparing the
 * order of the messages that window procedures receive. Make creates windows of the Recorder
 * class, whose log of "name message" entries is fetched and emptied by Recorder::Take; tests call
 * it once before the step they examine to drop what the set-up logged. Pump delivers pending
 * messages, and the driver functions supply mouse, keyboard and clock input, so timing does not
 * depend on real waiting. Tests that need special answers register a class of their own or replace
 * the window procedure, and keep results in statics because a lambda without captures is what
 * converts to a WNDPROC.
 */
#include <gtest/gtest.h>

#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/timers.h"
#include "platform/win/error.h"
#include "ui_test_support.h"

namespace {

using winplat::ui::driver::AdvanceClock;
using winplat::ui::driver::Pump;
using Strings = std::vector<std::string>;

// Takes edges but passes a size, so the default rectangle makes a window 200 wide and 100 high at
// (10, 10). For a child window the menu argument carries its control id, which GetDlgItem and
// WM_HELP later report.
HWND Make(const char* name, DWORD style, HWND parent, int id = 0, RECT r = RECT{10, 10, 210, 110}) {
  Recorder::Register();
  return CreateWindowExA(0, "Recorder", name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

class WindowCore : public UiTest {};

TEST_F(WindowCore, CreationAndDestructionSendTheirMessagesInOrder) {
  Recorder::Take();
  HWND top = Make("top", WS_OVERLAPPEDWINDOW, nullptr);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 7);
  // The top window is created without WS_VISIBLE, so no show or position messages follow its
  // creation. The child is visible, and gets them after its parent has been told of it with
  // WM_PARENTNOTIFY.
  EXPECT_EQ(Recorder::Take(),
            (Strings{"top WM_GETMINMAXINFO", "top WM_NCCREATE", "top WM_NCCALCSIZE", "top WM_CREATE", "top WM_SIZE",
                     "top WM_MOVE", "child WM_NCCREATE", "child WM_NCCALCSIZE", "child WM_CREATE", "child WM_SIZE",
                     "child WM_MOVE", "top WM_PARENTNOTIFY", "child WM_SHOWWINDOW", "child WM_WINDOWPOSCHANGING",
                     "child WM_WINDOWPOSCHANGED"}));

  // Destroying the parent is enough; the child goes with it and its handle dies too.
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(Recorder::Take(), (Strings{"top WM_DESTROY", "child WM_DESTROY", "child WM_NCDESTROY", "top WM_NCDESTROY"}))
      << "WM_DESTROY goes to the parent first, WM_NCDESTROY to the child first";
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowCore, CreateAnsweringMinusOneDestroysTheWindow) {
  static int destroyed = 0;
  WNDCLASSA wc{};
  wc.lpszClassName = "Refusing";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Refusing in WM_CREATE comes after the window exists, so it has to be torn down again: the
    // caller gets null, and WM_NCDESTROY arrives exactly once.
    if (m == WM_CREATE) return -1;
    if (m == WM_NCDESTROY) ++destroyed;
    return DefWindowProcA(h, m, w, l);
  };
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(CreateWindowExA(0, "Refusing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(destroyed, 1);
  // Unregistering succeeds only if no window of the class is left, so this also shows that the
  // refused one is gone.
  EXPECT_TRUE(UnregisterClassA("Refusing", nullptr));
}

TEST_F(WindowCore, StaleHandlesAreRefusedAndNeverReused) {
  HWND first = Make("a", WS_POPUP, nullptr);
  ASSERT_TRUE(DestroyWindow(first));
  HWND second = Make("b", WS_POPUP, nullptr);
  EXPECT_NE(first, second) << "a freed slot comes back under a new generation";
  EXPECT_FALSE(IsWindow(first));
  // 0 is also a valid answer for window data, so the error code is what tells a refused handle
  // from an empty value. It is cleared first so that an older error cannot pass for this one.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(first, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageA(first, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(first, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(first));
  RECT r;
  EXPECT_FALSE(GetWindowRect(first, &r));
  // A number that no creation call in this test returned is refused like a destroyed handle.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x12345678))));
}

TEST_F(WindowCore, ClassesRefuseDuplicatesAndStayWhileTheyHaveWindows) {
  WNDCLASSA wc{};
  wc.lpszClassName = "Twice";
  wc.lpfnWndProc = DefWindowProcA;
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // Created under another spelling, this window still counts for "Twice": the class cannot be
  // unregistered until it is destroyed, and creation fails once the class is gone.
  HWND w = CreateWindowExA(0, "TWICE", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr) << "class names compare without case";
  EXPECT_FALSE(UnregisterClassA("Twice", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("Twice", nullptr));
  EXPECT_EQ(CreateWindowExA(0, "Twice", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

// Answers WM_USER itself and hands everything else to the procedure stored in the window's user
// data. That value must be in place before a message to be passed on arrives, or there is no
// procedure to call.
LRESULT Subclass(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (m == WM_USER) return 99;
  return CallWindowProcA(previous, hwnd, m, wp, lp);
}

TEST_F(WindowCore, SubclassingAndWindowData) {
  HWND w = Make("w", WS_POPUP, nullptr);
  const LONG_PTR old = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(Recorder::Proc));
  // The replaced procedure is stored straight after the swap, before the first message is sent.
  SetWindowLongPtrA(w, GWLP_USERDATA, old);
  Recorder::Take();
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 99);
  SendMessageA(w, WM_TIMER, 1, 0);
  EXPECT_EQ(Recorder::Take(), Strings{"w WM_TIMER"}) << "what the subclass passes on reaches the class procedure";

  // The class has 16 extra bytes, so 8 bytes at offset 8 just fit. The result is the previous
  // value, 0. Reading 4 bytes at offset 12 then gives the upper half, 0x11223344, because the low
  // half is stored first.
  EXPECT_EQ(SetWindowLongPtrA(w, 8, 0x1122334455667788LL), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, 8), 0x1122334455667788LL);
  EXPECT_EQ(GetWindowLongA(w, 12), 0x11223344);
  // The failing call returns 0, which could also be a previous value, so the last error has to
  // decide.
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrA(w, 9, 1), 0) << "8 bytes from 9 run past the 16 of the class";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(WindowCore, StyleChangesAskTheWindowFirst) {
  WNDCLASSA wc{};
  wc.lpszClassName = "StyleGuard";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // WM_STYLECHANGING arrives before the new style is stored, and the procedure may edit styleNew
    // in place. The index in wParam tells the extended style from the plain one.
    if (m == WM_STYLECHANGING && w == static_cast<WPARAM>(GWL_EXSTYLE)) {
      reinterpret_cast<STYLESTRUCT*>(l)->styleNew |= WS_EX_CONTROLPARENT;
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  };
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "StyleGuard", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongA(w, GWL_EXSTYLE, WS_EX_TOPMOST);
  // The stored style is what was asked for plus the bit the procedure added: 0x8 and 0x10000 make
  // 0x10008.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)), WS_EX_TOPMOST | WS_EX_CONTROLPARENT);
  DestroyWindow(w);
  UnregisterClassA("StyleGuard", nullptr);
}

TEST_F(WindowCore, RightButtonUpBecomesAContextMenuThatChildrenPassUp) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{100, 100, 300, 300});
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 5, RECT{10, 20, 60, 70});
  // Delivers the messages left by showing the windows, so that the log holds just the click.
  Pump();
  Recorder::Take();
  winplat::ui::driver::RightClick(child, POINT{3, 4});
  // The default handling turns the button release into WM_CONTEXTMENU for the same window, and the
  // child's default handling passes that on to its parent.
  EXPECT_EQ(Recorder::Take(), (Strings{"child WM_RBUTTONUP", "child WM_CONTEXTMENU", "top WM_CONTEXTMENU"}));

  // The context menu carries the window and the screen point of the click.
  static LPARAM where = 0;
  static WPARAM which = 0;
  // The unary plus turns the lambda into a function pointer, which reinterpret_cast needs. The
  // replacement still calls Recorder::Proc, so default handling goes on as before.
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CONTEXTMENU) {
      which = w;
      where = l;
    }
    return Recorder::Proc(h, m, w, l);
  }));
  winplat::ui::driver::RightClick(child, POINT{3, 4});
  // The parent receives the message, yet wParam still names the child that was clicked. The point
  // is in screen coordinates: parent origin, child offset and click add up to (113, 124).
  EXPECT_EQ(reinterpret_cast<HWND>(which), child);
  EXPECT_EQ(GET_X_LPARAM(where), 100 + 10 + 3);
  EXPECT_EQ(GET_Y_LPARAM(where), 100 + 20 + 4);
}

TEST_F(WindowCore, F1AsksForHelpWithTheControlId) {
  static int help_id = -1;
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr);
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_HELP) help_id = reinterpret_cast<const HELPINFO*>(l)->iCtrlId;
    return Recorder::Proc(h, m, w, l);
  }));
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 42, RECT{0, 0, 20, 20});
  // PressKey names no window, so the focus decides who gets the key. The child does not handle F1
  // itself; its parent receives WM_HELP with the child's id, 42.
  SetFocus(child);
  winplat::ui::driver::PressKey(VK_F1);
  EXPECT_EQ(help_id, 42);
}

TEST_F(WindowCore, TimersTickOnTheTestClockOncePerPeriod) {
  static std::vector<UINT_PTR> ticks;
  ticks.clear();
  WNDCLASSA wc{};
  wc.lpszClassName = "Ticker";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER) ticks.push_back(w);
    return DefWindowProcA(h, m, w, l);
  };
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "Ticker", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  // Periods of 40 and 100 on one window; wParam of WM_TIMER tells the two timers apart.
  SetTimer(w, 998, 40, nullptr);
  SetTimer(w, 7, 100, nullptr);
  AdvanceClock(39);
  EXPECT_TRUE(ticks.empty());
  AdvanceClock(1);
  EXPECT_EQ(ticks, std::vector<UINT_PTR>{998});
  // The clock goes from 40 to 190: timer 998 is due at 80, 120 and 160, timer 7 at 100. The ticks
  // come in order of their due times, not grouped by timer.
  AdvanceClock(150);
  EXPECT_EQ(ticks, (std::vector<UINT_PTR>{998, 998, 7, 998, 998}));
  EXPECT_TRUE(KillTimer(w, 998));
  // The second call finds no such timer and answers FALSE.
  EXPECT_FALSE(KillTimer(w, 998));
  // The clock reaches 1190. Timer 7 adds ten ticks, from 200 to 1100, to its first one and gets to
  // 11, while the killed timer stays at 4.
  AdvanceClock(1000);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), UINT_PTR{998}), 4);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), UINT_PTR{7}), 11);
  DestroyWindow(w);
  UnregisterClassA("Ticker", nullptr);
}

TEST_F(WindowCore, GeometryOfFramesAndMapping) {
  HWND top = Make("top", WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, 0, RECT{100, 50, 400, 250});
  RECT client;
  GetClientRect(top, &client);
  // A caption without a sizing border has the dialog frame on all four sides, so its thickness is
  // taken off twice in each direction, and the caption once from the height.
  const int frame = GetSystemMetrics(SM_CXDLGFRAME);
  EXPECT_EQ(client.right, 300 - 2 * frame);
  EXPECT_EQ(client.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  // The way back: growing the client area by the same styles must give the original 300 by 200.
  RECT adjusted{0, 0, client.right, client.bottom};
  AdjustWindowRectEx(&adjusted, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, 0);
  EXPECT_EQ(adjusted.right - adjusted.left, 300);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 200);

  HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, "Recorder", "c", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top, nullptr,
                               nullptr, nullptr);
  GetClientRect(child, &client);
  // The client edge takes 2 pixels on each side: 50 - 4 = 46.
  EXPECT_EQ(client.right, 46);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // Walks from the screen to the child's client area: the parent's corner, its frame, the child's
  // position, then the child's own 2-pixel edge. The vertical sum also has the caption.
  EXPECT_EQ(p.x, 100 + frame + 10 + 2);
  EXPECT_EQ(p.y, 50 + frame + GetSystemMetrics(SM_CYCAPTION) + 20 + 2);
  POINT q{p.x, p.y};
  // Mapping from the screen into the parent removes its corner and frame again, leaving the
  // child's position plus its edge: 10 + 2 and 20 + 2.
  MapWindowPoints(nullptr, top, &q, 1);
  EXPECT_EQ(q.x, 12);
  EXPECT_EQ(q.y, 22);
}

TEST_F(WindowCore, ZOrderOfSiblingsAndTheTopmostBand) {
  HWND parent = Make("p", WS_POPUP, nullptr);
  HWND a = Make("a", WS_CHILD, parent, 1);
  HWND b = Make("b", WS_CHILD, parent, 2);
  HWND c = Make("c", WS_CHILD, parent, 3);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a) << "children join at the bottom, in creation order";
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  // The order becomes c, a, b. The next call gives a as the window to insert after, which makes it
  // a, c, b.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), c);
  SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  // Looking up by id does not depend on the order, which has changed by now.
  EXPECT_EQ(GetDlgItem(parent, 2), b);

  HWND x = Make("x", WS_POPUP | WS_VISIBLE, nullptr);
  HWND y = Make("y", WS_POPUP | WS_VISIBLE, nullptr);
  SetWindowPos(x, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), x);
  BringWindowToTop(y);
  EXPECT_EQ(GetTopWindow(nullptr), x) << "a plain window stays below the topmost band";
  EXPECT_TRUE(GetWindowLongA(x, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Leaving the topmost band also clears the extended style bit that entering it set.
  SetWindowPos(x, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(GetWindowLongA(x, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowCore, FocusAndEnablingNotify) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr);
  HWND a = Make("a", WS_CHILD | WS_VISIBLE, top, 1);
  HWND b = Make("b", WS_CHILD | WS_VISIBLE, top, 2);
  SetFocus(a);
  Recorder::Take();
  // SetFocus answers the window that had the focus before, and the old one hears of the loss
  // before the new one hears of the gain.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(Recorder::Take(), (Strings{"a WM_KILLFOCUS", "b WM_SETFOCUS"}));
  // The answer tells whether the window was disabled before, so FALSE is right here. Disabling the
  // focused window takes the focus away first and gives it to no other window.
  EXPECT_FALSE(EnableWindow(b, FALSE));
  EXPECT_EQ(Recorder::Take(), (Strings{"b WM_KILLFOCUS", "b WM_ENABLE"}));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(b, FALSE)) << "answers that it was disabled already";
  EXPECT_TRUE(Recorder::Take().empty());
}

TEST_F(WindowCore, RepaintsEraseThenPaintParentsBeforeChildren) {
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, nullptr);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 50, 50});
  Pump();
  Recorder::Take();
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Recorder::Take(), (Strings{"top WM_PAINT", "top WM_ERASEBKGND", "child WM_PAINT", "child WM_ERASEBKGND"}))
      << "a parent without WS_CLIPCHILDREN covers its children, so they repaint too";

  SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | static_cast<LONG>(WS_CLIPCHILDREN));
  // Drops what the style change itself sent.
  Recorder::Take();
  // Without the erase flag no WM_ERASEBKGND follows. The parent now leaves its children's area
  // out, so the child neither paints nor has an update region afterwards.
  InvalidateRect(top, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Recorder::Take(), Strings{"top WM_PAINT"});
  RECT r;
  EXPECT_FALSE(GetUpdateRect(child, &r, FALSE));
}

TEST_F(WindowCore, PostedMessagesComeBeforeRepaintsAndTimers) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, nullptr);
  Pump();
  SetTimer(w, 1, 10, nullptr);
  AdvanceClock(0);
  // Moves the clock by the timer's whole period before the message is posted, so that all three
  // kinds are pending when Pump starts. They are set up in another order than they must arrive in.
  winplat::TickClockAdvance(10);
  InvalidateRect(w, nullptr, FALSE);
  PostMessageA(w, WM_COMMAND, 5, 0);
  Recorder::Take();
  Pump();
  EXPECT_EQ(Recorder::Take(), (Strings{"w WM_COMMAND", "w WM_PAINT", "w WM_TIMER"}));
}

// What the mouse and keys leave for the window procedures: a press that follows another
// within the double-click time is a double click only for a class that asks for them (the
// geometry canvas does not, the preview does); the capture takes every mouse message with
// coordinates that may fall outside its client area, so they must stay signed; and the key
// state follows the key messages the thread has read.
TEST_F(WindowCore, DoubleClicksCaptureAndKeyState) {
  static Strings seen;
  seen.clear();
  const WNDPROC proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Messages outside this list give null and leave no entry in the log.
    const char* what = m == WM_LBUTTONDOWN       ? " down"
                       : m == WM_LBUTTONDBLCLK   ? " double"
                       : m == WM_MOUSEMOVE       ? " move"
                       : m == WM_CAPTURECHANGED ? " lost capture"
                                                 : nullptr;
    if (what) {
      char name[16] = "";
      GetWindowTextA(h, name, sizeof name);
      std::string entry = std::string(name) + what;
      // The macros read the packed coordinates as signed 16-bit numbers; positions left of or
      // above the client area come out negative.
      if (m == WM_MOUSEMOVE) entry += " " + std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l));
      seen.push_back(entry);
    }
    return DefWindowProcA(h, m, w, l);
  };
  // Both classes share the procedure and differ in CS_DBLCLKS alone, so differing entries come
  // from that style.
  for (const auto& [cls, style] : {std::pair{"SingleClicks", 0u}, std::pair{"DoubleClicks", UINT{CS_DBLCLKS}}}) {
    WNDCLASSA wc{};
    wc.lpszClassName = cls;
    wc.style = style;
    wc.lpfnWndProc = proc;
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  HWND canvas = CreateWindowExA(0, "SingleClicks", "canvas", WS_POPUP | WS_VISIBLE, 200, 100, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  HWND preview = CreateWindowExA(0, "DoubleClicks", "preview", WS_POPUP | WS_VISIBLE, 50, 100, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  using winplat::ui::driver::DoubleClick;
  using winplat::ui::driver::MouseButton;
  using winplat::ui::driver::MoveMouse;
  // Answers the button and capture entries without the moves, which the driver may produce on the
  // way, and empties the log for the next step.
  const auto presses = [] {
    Strings out;
    for (const std::string& s : seen) {
      if (s.find(" move") == std::string::npos) out.push_back(s);
    }
    seen.clear();
    return out;
  };

  DoubleClick(canvas, POINT{5, 5});
  EXPECT_EQ(presses(), (Strings{"canvas down", "canvas down"}));
  DoubleClick(preview, POINT{5, 5});
  EXPECT_EQ(presses(), (Strings{"preview down", "preview double"}));
  // This press follows a completed double click and counts as a plain one, so a third press does
  // not make another double. The clock then passes the double-click time by one before the next
  // press.
  MouseButton(preview, POINT{5, 5}, WM_LBUTTONDOWN);
  MouseButton(preview, POINT{5, 5}, WM_LBUTTONUP);
  AdvanceClock(GetDoubleClickTime() + 1);
  MouseButton(preview, POINT{5, 5}, WM_LBUTTONDOWN);
  MouseButton(preview, POINT{5, 5}, WM_LBUTTONUP);
  EXPECT_EQ(presses(), (Strings{"preview down", "preview down"})) << "too slow for a double click";

  SetCapture(canvas);
  seen.clear();
  // The windows start at x = 50 and x = 200 on the same height, so the point (10, 10) in the
  // preview is 50 + 10 - 200 = -140 across and 10 down in the canvas.
  MoveMouse(preview, POINT{10, 10});
  EXPECT_EQ(seen, Strings{"canvas move -140,10"}) << "the capture gets the move over another window";
  seen.clear();
  ReleaseCapture();
  MoveMouse(preview, POINT{10, 10});
  EXPECT_EQ(seen, (Strings{"canvas lost capture", "preview move 10,10"}));
  EXPECT_EQ(GetCapture(), nullptr);

  using winplat::ui::driver::KeyDown;
  using winplat::ui::driver::KeyUp;
  SetFocus(preview);
  // The top bit of the 16-bit state means the key is down, so a held key reads as a negative
  // number.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  KeyDown(VK_SHIFT);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "held down";
  KeyUp(VK_SHIFT);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);

  // The windows go first, since a class with windows left refuses to be unregistered.
  DestroyWindow(canvas);
  DestroyWindow(preview);
  UnregisterClassA("SingleClicks", nullptr);
  UnregisterClassA("DoubleClicks", nullptr);
}

// A window dragged by its caption or a scroll bar held follows the mouse in a loop of its own;
// a quit that comes meanwhile ends the gesture and stays for the program's own loop, as every
// modal loop leaves it.
TEST_F(WindowCore, AQuitDuringACaptionOrScrollBarGestureIsKeptForTheProgramsLoop) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, nullptr);
  // Range 0 to 100 with a page of 10 leaves the vertical bar something to scroll.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
  SetScrollInfo(top, SB_VERT, &info, FALSE);
  RECT frame{};
  GetWindowRect(top, &frame);
  Pump();
  const struct {
    WPARAM hit;
    POINT at;  // on the screen
  } gestures[] = {{HTCAPTION, {frame.left + 40, frame.top + 8}}, {HTVSCROLL, {frame.right - 10, frame.top + 60}}};
  for (const auto& g : gestures) {
    // The quit waits before the press, and no button release is ever sent, so the quit is what can
    // end the gesture's loop. SendMessageA returns once that loop has ended.
    PostQuitMessage(3);
    SendMessageA(top, WM_NCLBUTTONDOWN, g.hit, MAKELPARAM(g.at.x, g.at.y));
    MSG msg{};
    // The loop has met the quit, so it must be in the queue again, with its exit code 3. The
    // capture must also have been let go.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "hit " << g.hit << ": the quit was lost";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "hit " << g.hit;
    EXPECT_EQ(msg.wParam, 3u) << "hit " << g.hit;
    EXPECT_EQ(GetCapture(), nullptr) << "hit " << g.hit;
  }
  DestroyWindow(top);
}

}  // namespace
