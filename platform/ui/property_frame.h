// A property frame: one property page of a set of objects in a top-level window of its own,
// with OK, Cancel and Apply under the page, and the page site the page reports to. The page
// is sized by its page information and shown under the caption.
//
// Apply is enabled while the page says it is dirty. Apply applies the page; OK applies a dirty
// page, takes the page down and applies once more when taking it down made it dirty again (a
// page may fetch a last change then); Cancel and the close box take the page down without
// applying. The frame then stays closed; its window goes with the frame.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/property_page.h"
#include "platform/ui/dialog.h"

namespace winplat::ui {

class PropertyFrame {
 public:
  // The frame's button ids.
  static constexpr int kApplyButton = 0x3021;

  // The page over the objects, shown in a new frame with the caption; the failure of the
  // page's site, objects, information or activation, or E_FAIL when the window cannot be made.
  static HRESULT Open(HWND owner, const std::string& caption, std::span<IUnknown* const> objects,
                      IPropertyPage* page, std::unique_ptr<PropertyFrame>* out);
  ~PropertyFrame();
  PropertyFrame(const PropertyFrame&) = delete;
  PropertyFrame& operator=(const PropertyFrame&) = delete;

  HWND window() const { return window_; }
  // The window the page made inside the frame; null once the page is down.
  HWND page_window() const;
  IPropertyPage* page() const { return page_.Get(); }
  // IDOK or IDCANCEL once closed, else 0.
  int result() const { return result_; }

  // What the buttons do.
  HRESULT Apply();
  void Close(int result);

  // Runs the thread's messages until the frame is closed, for a person at a real display;
  // false at once when there is none, since nobody could close it. A quit closes it with
  // Cancel, as its close box does.
  bool RunUntilClosed();

 private:
  class Site;
  PropertyFrame();
  static INT_PTR FrameDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void StatusChanged(DWORD flags);

  HWND window_ = nullptr;
  std::unique_ptr<Site> site_;
  ComPtr<IPropertyPage> page_;
  bool active_ = false;
  int result_ = 0;
};

}  // namespace winplat::ui
