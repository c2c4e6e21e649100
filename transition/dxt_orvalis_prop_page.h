// The transition's property page: the engine's effect editor shown as the page. The page's
// dialog is made from the editor's own template inside the engine library's module, and the
// page's dialog procedure passes the editor's messages on to the engine.
//
// Effects move between the objects and the editor as engine records: the first object's
// parameters are loaded into the editor when the dialog starts and whenever the object
// reports a change of them (the reload command); on each of the editor's timer ticks the
// page compares the editor's generation counter with the one it last saw and, when it moved,
// fetches the edited record. A host that drives the objects gets it at once in every object;
// otherwise the page becomes dirty and the record reaches the objects on Apply.
//
// The page's dialog messages arrive on the thread that made its window; the engine takes its
// own lock for each message passed on. The page takes no lock of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/interface/orv_exports.h"
#include "platform/com/com_ptr.h"
#include "platform/com/property_page.h"
#include "platform/com/server.h"
#include "platform/ui/dialog.h"
#include "transition/host_effect_interfaces.h"

// The command the page registers with the objects: a WM_COMMAND with it reloads the editor
// from the first object.
inline constexpr UINT kReloadCommandId = 0x7F00;

class DXTOrvalisPropPage final : public IPropertyPage, public winplat::ObjectRoot {
 public:
  explicit DXTOrvalisPropPage(winplat::ComServer& server);
  ~DXTOrvalisPropPage() override;
  // The editor handle and the free-threaded marshaler; E_NOINTERFACE when the engine is not
  // bound or gives no handle.
  HRESULT FinalConstruct();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // IPropertyPage
  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT show) override;
  HRESULT Move(const RECT* rect) override;
  HRESULT IsPageDirty() override;
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR help_dir) override;
  HRESULT TranslateAccelerator(MSG* message) override;

 private:
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The page's own handling of a message of its dialog: true when it took the message, with
  // its result; *forwarded tells that the result is the engine's dialog procedure's.
  bool HandleMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result, bool* forwarded);
  LRESULT OnInitDialog(WPARAM wparam, LPARAM lparam);
  LRESULT OnDestroy(WPARAM wparam, LPARAM lparam);
  LRESULT OnTimer(WPARAM wparam, LPARAM lparam);
  LRESULT ForwardToEngine(UINT message, WPARAM wparam, LPARAM lparam);
  // The first object's parameters into the editor.
  void LoadFromObject();
  // The edited record from the editor when the generation moved since the page last saw it;
  // true when a new record was taken.
  bool FetchFromEditor();
  void ApplyOrMarkDirty();
  void SetDirty(bool dirty);
  // The first object's parameter interface, when it has one.
  winplat::ComPtr<IHostEffectParams> FirstParams() const;

  GuiHandle gui_ = nullptr;
  ParamRecord record_{};
  std::uint32_t last_generation_ = 0;
  ULONG host_driven_ = 0;
  bool dirty_ = false;
  HWND window_ = nullptr;
  winplat::ComPtr<IUnknown> marshaler_;
  winplat::ComPtr<IPropertyPageSite> site_;
  std::vector<winplat::ComPtr<IUnknown>> objects_;
};

HRESULT CreateDXTOrvalisPropPage(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);
