/*
 * Builds a dialog window around a COM property page: Open hands the page its site and objects,
 * sizes the window from the page's information, adds the buttons and activates the page inside.
 * Button commands and the close box reach FrameDialogProc, which finds the frame through DWLP_USER
 * and calls Apply or Close; the page's status changes come back through the site to StatusChanged.
 * active_ tells whether the page still has to be deactivated, and a nonzero result_ ends the loop
 * of RunUntilClosed. The page is deactivated before the window is destroyed.
 */
#include "platform/ui/property_frame.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/com/server.h"
#include "platform/com/task_memory.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/window.h"

namespace winplat::ui {

namespace {

// The frame's layout in pixels: a margin around the page and the buttons, which sit in a row
// under the page, to the right.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

// WS_VISIBLE is left out so that the window stays hidden until Open has placed the buttons and the
// activated page.
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

struct ButtonSpec {
  int id;
  const char* text;
};
// Open creates the buttons in this order, which sets both their places from left to right and
// their tab order.
constexpr ButtonSpec kButtons[] = {
    {IDOK, "OK"}, {IDCANCEL, "Cancel"}, {PropertyFrame::kApplyButton, "&Apply"}};

}  // namespace

// The page site: tells the frame of the page's status changes. It lives as long as the frame
// and is counted only for the page's sake.
class PropertyFrame::Site final : public IPropertyPageSite {
 public:
  explicit Site(PropertyFrame* frame) : frame_(frame) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IPropertyPageSite, this}}, iid, out);
  }
  // The counts are constants because the frame's unique_ptr owns the site; a Release by the page
  // never deletes it. The page must let go of the site before the frame is gone, which the
  // destructor asks for with SetPageSite(nullptr).
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnStatusChange(DWORD flags) override {
    frame_->StatusChanged(flags);
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* lcid) override {
    if (!lcid) return E_POINTER;
    *lcid = 0x409;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  PropertyFrame* const frame_;
};

PropertyFrame::PropertyFrame() : site_(std::make_unique<Site>(this)) {}

// Order matters here: the page is deactivated while its parent window still exists, and gives up
// objects and site before site_ is destroyed with the members. DWLP_USER is cleared first so that
// messages sent during DestroyWindow find no frame. It also cleans up after an Open that failed
// halfway, so page_ and window_ may be null.
PropertyFrame::~PropertyFrame() {
  if (active_) page_->Deactivate();
  if (page_) {
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
  }
  page_.Reset();
  if (window_) {
    SetWindowLongPtrA(window_, DWLP_USER, 0);
    DestroyWindow(window_);
  }
}

// Each early return destroys the local frame, whose destructor undoes the steps taken so far; out
// is written only on success.
HRESULT PropertyFrame::Open(HWND owner, const std::string& caption, std::span<IUnknown* const> objects,
                            IPropertyPage* page, std::unique_ptr<PropertyFrame>* out) {
  if (!out || !page) return E_POINTER;
  std::unique_ptr<PropertyFrame> frame(new PropertyFrame());
  frame->page_ = ComPtr<IPropertyPage>(page);
  HRESULT hr = frame->page_->SetPageSite(frame->site_.get());
  if (FAILED(hr)) return hr;
  // SetObjects takes an array of non-const pointers, so the span's elements are copied into a
  // vector first.
  std::vector<IUnknown*> list(objects.begin(), objects.end());
  if (FAILED(hr = frame->page_->SetObjects(static_cast<ULONG>(list.size()), list.data()))) return hr;
  PROPPAGEINFO info{};
  if (FAILED(hr = frame->page_->GetPageInfo(&info))) return hr;
  const SIZE page_size = info.size;
  // The page allocates these strings and the caller must free them, though only the size is used;
  // CoTaskMemFree accepts null.
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);

  // The template gives style, caption and font; the size is set afterwards in pixels, from the
  // page's own size.
  const DLGTEMPLATE tmpl{kFrameStyle, 0, 0, 0, 0, 0, 0, nullptr, caption.c_str(), 8, "MS Sans Serif", nullptr};
  frame->window_ =
      CreateDialogIndirectParamA(nullptr, &tmpl, owner, FrameDialogProc, reinterpret_cast<LPARAM>(frame.get()));
  if (!frame->window_) return E_FAIL;

  // The height has three margins: above the page, between page and buttons, and below the buttons.
  // A page of 200 x 150 gives a client area of 214 x 194.
  const int client_width = page_size.cx + 2 * kMargin;
  const int client_height = page_size.cy + 3 * kMargin + kButtonHeight;
  RECT outer{0, 0, client_width, client_height};
  AdjustWindowRectEx(&outer, GetWindowLongA(frame->window_, GWL_STYLE), FALSE,
                     GetWindowLongA(frame->window_, GWL_EXSTYLE));
  SetWindowPos(frame->window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const auto font = static_cast<WPARAM>(SendMessageA(frame->window_, WM_GETFONT, 0, 0));
  // The last button has no gap after it, so one gap is added back. For a client width of 400, x
  // starts at 400 - 7 - 243 + 6 = 156 and the third button ends at 393, one margin from the edge.
  int x = client_width - kMargin - static_cast<int>(std::size(kButtons)) * (kButtonWidth + kButtonGap) + kButtonGap;
  for (const ButtonSpec& b : kButtons) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                        (b.id == kApplyButton ? WS_DISABLED : 0);
    const HWND button = CreateWindowExA(0, "Button", b.text, style, x, client_height - kMargin - kButtonHeight,
                                        kButtonWidth, kButtonHeight, frame->window_,
                                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(b.id)), nullptr, nullptr);
    if (!button) return E_FAIL;
    SendMessageA(button, WM_SETFONT, font, FALSE);
    x += kButtonWidth + kButtonGap;
  }

  const RECT area{kMargin, kMargin, kMargin + page_size.cx, kMargin + page_size.cy};
  // active_ is set only after success, so the destructor does not deactivate a page that never
  // became active.
  if (FAILED(hr = frame->page_->Activate(frame->window_, &area, FALSE))) return hr;
  frame->active_ = true;
  frame->page_->Show(SW_SHOWNORMAL);
  ShowWindow(frame->window_, SW_SHOWNORMAL);
  *out = std::move(frame);
  return S_OK;
}

HWND PropertyFrame::page_window() const {
  if (!active_) return nullptr;
  // The page's window is recognized as the first child whose id is none of the three button ids.
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id != IDOK && id != IDCANCEL && id != kApplyButton) return child;
  }
  return nullptr;
}

HRESULT PropertyFrame::Apply() {
  const HRESULT hr = page_->Apply();
  // The page is asked again after applying, so the button stays enabled when changes are still
  // pending.
  EnableWindow(GetDlgItem(window_, kApplyButton), page_->IsPageDirty() == S_OK);
  return hr;
}

void PropertyFrame::Close(int result) {
  // A second call does nothing, so the first result stands and the page is deactivated once.
  if (!active_) return;
  if (result == IDOK && page_->IsPageDirty() == S_OK) page_->Apply();
  page_->Deactivate();
  active_ = false;
  if (result == IDOK && page_->IsPageDirty() == S_OK) page_->Apply();
  result_ = result;
  // The window is only hidden, as this can run inside its own dialog procedure; the destructor
  // destroys it.
  ShowWindow(window_, SW_HIDE);
}

bool PropertyFrame::RunUntilClosed() {
  if (!DisplayActive()) return false;
  MSG msg;
  while (!result_) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is asked to quit: the frame closes as its close box closes it, and the
      // quit stays for the caller's loop.
      Close(IDCANCEL);
      // GetMessageA has already taken the quit off the queue, so it is posted again with the same
      // exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    // Messages used for dialog keys such as Tab, Enter and Escape are already handled and must not
    // be dispatched a second time.
    if (!IsDialogMessageA(window_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return result_ != 0;
}

void PropertyFrame::StatusChanged(DWORD flags) {
  // A status change only ever enables the button; Apply is what disables it again.
  if (flags & PROPPAGESTATUS_DIRTY) EnableWindow(GetDlgItem(window_, kApplyButton), TRUE);
}

INT_PTR PropertyFrame::FrameDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that arrive before this one find DWLP_USER still zero and are left to the default
  // handling by the null check below.
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    return FALSE;
  }
  auto* frame = reinterpret_cast<PropertyFrame*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!frame) return FALSE;
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
          frame->Close(LOWORD(wparam));
          return TRUE;
        case kApplyButton:
          frame->Apply();
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      frame->Close(IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace winplat::ui
