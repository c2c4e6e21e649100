// Posting from other threads: what the transition object's notifications do while the
// window's own thread runs its loop. Run under ThreadSanitizer (label threads).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/win/error.h"

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 500;

std::vector<int> g_received;

LRESULT Counter(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) {
    g_received[wp] += 1;
    return 0;
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

TEST(PostThreads, EveryPostFromOtherThreadsArrivesOnceAndInOrderPerThread) {
  WNDCLASSA wc{};
  wc.lpszClassName = "PostTarget";
  wc.lpfnWndProc = Counter;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, "PostTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  g_received.assign(kThreads, 0);

  std::atomic<int> done{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([w, t, &done] {
      for (int i = 0; i < kPerThread; ++i) {
        // Each poster numbers its posts; the window sees them in that order.
        PostMessageA(w, WM_COMMAND, static_cast<WPARAM>(t), i);
      }
      if (++done == kThreads) PostMessageA(w, WM_USER, 0, 0);
    });
  }
  std::vector<int> last(kThreads, -1);
  bool in_order = true;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_USER) break;
    if (msg.message == WM_COMMAND) {
      in_order = in_order && msg.lParam == last[msg.wParam] + 1;
      last[msg.wParam] = static_cast<int>(msg.lParam);
    }
    DispatchMessageA(&msg);
  }
  for (auto& p : posters) p.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(g_received, std::vector<int>(kThreads, kPerThread));

  // Another thread may post, but it may not send: nothing waits for this thread's loop.
  LRESULT sent = 1;
  DWORD error = 0;
  std::thread([&] {
    sent = SendMessageA(w, WM_COMMAND, 0, 0);
    error = GetLastError();
  }).join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, ERROR_INVALID_THREAD_ID);

  DestroyWindow(w);
  bool posted = true;
  std::thread([&] { posted = PostMessageA(w, WM_COMMAND, 0, 0); }).join();
  EXPECT_FALSE(posted) << "a destroyed window's handle is refused on every thread";
  UnregisterClassA("PostTarget", nullptr);
}

}  // namespace
