/*
 * Ties an editor window to the lifetime of a COM object and moves one parameter record in both
 * directions through it. The constructor binds the engine, FinalConstruct gets the editor handle,
 * and the destructor gives both back in reverse order. SetObjects has to come before Activate,
 * because creating the dialog runs OnInitDialog at once and that reads the first object. After
 * that DialogProc finds the page in the window's user slot, and HandleMessage answers a message or
 * sends it to the engine. LoadFromObject and FetchFromEditor fill record_, Apply hands it out, and
 * last_generation_ tells the page's own loads from new edits.
 */
#include "transition/dxt_orvalis_prop_page.h"

#include <cstring>

#include "platform/com/marshaler.h"
#include "platform/com/task_memory.h"
#include "platform/ui/dialog.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "transition/engine_binding.h"
#include "transition/orvalis_ids.h"

using winplat::ComPtr;

namespace {

// The module's strings of the page.
constexpr UINT kTitleString = 102;
constexpr UINT kHelpFileString = 103;
constexpr UINT kDocString = 104;
// Room for one of them, in characters.
constexpr int kStringRoom = 256;

// The engine key's value that names the help file.
constexpr char kHelpFileValue[] = "HelpFile";

// A string of the module in task memory; null when it cannot be had.
LPOLESTR ModuleString(HMODULE module, UINT id) {
  // LoadStringW returns the length without the terminator, so n + 1 characters are copied. A
  // missing string gives n = 0 and so an allocated empty string; null comes only from a failed
  // allocation.
  OLECHAR text[kStringRoom] = {};
  const int n = LoadStringW(module, id, text, kStringRoom);
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<SIZE_T>(n + 1) * sizeof(OLECHAR)));
  if (out) std::memcpy(out, text, static_cast<std::size_t>(n + 1) * sizeof(OLECHAR));
  return out;
}

bool KeyboardOrMouse(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

// The result of the load is not looked at here: without a bound engine EngineNewGui returns null
// and FinalConstruct fails the creation.
DXTOrvalisPropPage::DXTOrvalisPropPage(winplat::ComServer& server) : ObjectRoot(server) { EngineLoad(); }

DXTOrvalisPropPage::~DXTOrvalisPropPage() {
  // A host that let go of the page without deactivating it: the window goes first, with its
  // last fetch, since its procedure points at this page.
  if (window_) DestroyWindow(window_);
  // The handle goes back while the engine is still bound, since the unload below may free the
  // library that owns it.
  if (gui_) EngineFreeGui(gui_);
  gui_ = nullptr;
  marshaler_.Reset();
  site_.Reset();
  objects_.clear();
  // This also runs when the constructor's load failed. A failed load is not retried, so no module
  // is bound then and the call does nothing.
  EngineUnload();
}

HRESULT DXTOrvalisPropPage::FinalConstruct() {
  gui_ = EngineNewGui();
  if (!gui_) return E_NOINTERFACE;
  // The marshaler is aggregated on the page. marshaler_ holds its inner unknown, which does not
  // count on the page, so the two do not keep each other alive.
  return CoCreateFreeThreadedMarshaler(static_cast<IPropertyPage*>(this), marshaler_.Put());
}

HRESULT DXTOrvalisPropPage::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IMarshal is answered by the free-threaded marshaler, which gives other apartments of the
  // process a direct pointer to the page instead of a proxy.
  if (IsEqualIID(iid, IID_IMarshal) && marshaler_) return marshaler_->QueryInterface(iid, out);
  return winplat::QueryInterfaceFrom({{&IID_IPropertyPage, static_cast<IPropertyPage*>(this)}}, iid, out);
}

// ---- IPropertyPage -------------------------------------------------------------------------

HRESULT DXTOrvalisPropPage::SetPageSite(IPropertyPageSite* site) {
  // A second site is refused while one is held; the host first passes null, which releases the old
  // one.
  if (site && site_) return E_UNEXPECTED;
  site_ = ComPtr<IPropertyPageSite>(site);
  return S_OK;
}

HRESULT DXTOrvalisPropPage::Activate(HWND parent, const RECT* rect, BOOL) {
  if (!rect) return E_POINTER;
  if (window_) return E_UNEXPECTED;
  const auto* tmpl = static_cast<const DLGTEMPLATE*>(EngineDlgTmplateGui(gui_));
  if (!tmpl) return E_UNEXPECTED;
  window_ = CreateDialogIndirectParamA(EngineModuleHandle(), tmpl, parent, DialogProc, reinterpret_cast<LPARAM>(this));
  if (!window_) return E_FAIL;
  return Move(rect);
}

HRESULT DXTOrvalisPropPage::Deactivate() {
  if (!window_) return E_UNEXPECTED;
  // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy has already fetched the last
  // edit, and applied it or marked the page dirty, by the time this call is over.
  DestroyWindow(window_);
  window_ = nullptr;
  return S_OK;
}

HRESULT DXTOrvalisPropPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // Asking for the template opens the editor's session.
  const auto* tmpl = static_cast<const DLGTEMPLATE*>(EngineDlgTmplateGui(gui_));
  if (!tmpl) return E_UNEXPECTED;
  const HMODULE module = server().Module();
  PROPPAGEINFO filled{};
  filled.cb = sizeof filled;
  filled.pszTitle = ModuleString(module, kTitleString);
  filled.size = DialogTemplateClientSize(*tmpl);
  filled.pszDocString = ModuleString(module, kDocString);
  filled.pszHelpFile = ModuleString(module, kHelpFileString);
  filled.dwHelpContext = 0;
  // The caller gets all three strings or none. CoTaskMemFree accepts null, so whichever were
  // allocated are freed, and *info stays untouched.
  if (!filled.pszTitle || !filled.pszDocString || !filled.pszHelpFile) {
    CoTaskMemFree(filled.pszTitle);
    CoTaskMemFree(filled.pszDocString);
    CoTaskMemFree(filled.pszHelpFile);
    return E_OUTOFMEMORY;
  }
  *info = filled;
  return S_OK;
}

HRESULT DXTOrvalisPropPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count > 0 && !objects) return E_POINTER;
  objects_.clear();
  // Null entries keep their place in the list; Apply and FirstParams test each pointer before
  // using it.
  for (ULONG i = 0; i < count; ++i) objects_.emplace_back(objects[i]);
  return S_OK;
}

HRESULT DXTOrvalisPropPage::Show(UINT show) {
  if (!window_) return E_UNEXPECTED;
  ShowWindow(window_, static_cast<int>(show));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  return S_OK;
}

HRESULT DXTOrvalisPropPage::Move(const RECT* rect) {
  if (!rect) return E_POINTER;
  if (!window_) return E_UNEXPECTED;
  // MoveWindow takes a size, not a far corner: a rectangle from left 10 to right 310 gives a width
  // of 300.
  MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

HRESULT DXTOrvalisPropPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT DXTOrvalisPropPage::Apply() {
  for (const ComPtr<IUnknown>& object : objects_) {
    // An object without the parameter interface is skipped, and a failing SetParams neither stops
    // the loop nor changes the result.
    ComPtr<IHostEffectParams> params;
    if (object && SUCCEEDED(object.As(&params))) params->SetParams(&record_);
  }
  // The site asked for the Apply; it is not told again.
  dirty_ = false;
  return S_OK;
}

HRESULT DXTOrvalisPropPage::Help(LPCOLESTR) {
  std::string file;
  const bool named = EngineKeyText(kHelpFileValue, &file);
  WinHelpA(window_, named ? file.c_str() : nullptr, HELP_FINDER, 0);
  return S_OK;
}

HRESULT DXTOrvalisPropPage::TranslateAccelerator(MSG* message) {
  if (!message) return E_POINTER;
  // Messages outside the two input ranges are left to the host, as are those the dialog does not
  // consume; S_FALSE tells it to go on with its own processing.
  if (!window_ || !KeyboardOrMouse(message->message)) return S_FALSE;
  return IsDialogMessageA(window_, message) ? S_OK : S_FALSE;
}

// ---- The dialog ----------------------------------------------------------------------------

INT_PTR DXTOrvalisPropPage::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The page comes with the dialog's first initialisation.
  if (message == WM_INITDIALOG && lparam && !GetWindowLongPtrA(window, DWLP_USER)) {
    SetWindowLongPtrA(window, DWLP_USER, lparam);
    // window_ is needed before CreateDialogIndirectParamA returns to Activate, because
    // OnInitDialog registers it with the object and passes it to the engine.
    reinterpret_cast<DXTOrvalisPropPage*>(lparam)->window_ = window;
  }
  auto* page = reinterpret_cast<DXTOrvalisPropPage*>(GetWindowLongPtrA(window, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, and others after WM_DESTROY has
  // cleared the slot; both get the default handling.
  if (!page) return FALSE;
  LRESULT result = 0;
  bool forwarded = false;
  if (!page->HandleMessage(message, wparam, lparam, &result, &forwarded)) return FALSE;
  if (message == WM_DESTROY) SetWindowLongPtrA(window, DWLP_USER, 0);
  // The engine's dialog procedure answers as a dialog procedure does, with its own result
  // slot; the initialisation's answer is the dialog manager's to read directly.
  if (forwarded || message == WM_INITDIALOG) return result;
  // For most messages a dialog procedure's return value only says whether the message was handled,
  // so the actual result travels in this slot.
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

bool DXTOrvalisPropPage::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result, bool* forwarded) {
  switch (message) {
    case WM_STYLECHANGING:
      // The page's controls take part in the frame's keyboard navigation.
      if (wparam == static_cast<WPARAM>(GWL_EXSTYLE)) {
        reinterpret_cast<STYLESTRUCT*>(lparam)->styleNew |= WS_EX_CONTROLPARENT;
        *result = 0;
      } else {
        *result = 1;
      }
      return true;
    case WM_INITDIALOG:
      *result = OnInitDialog(wparam, lparam);
      return true;
    case WM_DESTROY:
      *result = OnDestroy(wparam, lparam);
      return true;
    case WM_COMMAND:
      // The identifier is in the low word of wparam. Any other command belongs to the editor's
      // controls and goes on to the engine.
      if (LOWORD(wparam) == kReloadCommandId) {
        LoadFromObject();
        *result = 0;
        return true;
      }
      break;
    case WM_TIMER:
      *result = OnTimer(wparam, lparam);
      return true;
    // These messages leave the switch and are forwarded. One that is not named here falls to the
    // default case and does not reach the engine.
    case WM_NOTIFY:
    case WM_CONTEXTMENU:
    case WM_DROPFILES:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_HELP:
      break;
    default:
      return false;
  }
  *result = ForwardToEngine(message, wparam, lparam);
  *forwarded = true;
  return true;
}

LRESULT DXTOrvalisPropPage::OnInitDialog(WPARAM wparam, LPARAM lparam) {
  ComPtr<IDXTOrvalis> transition;
  if (objects_.empty() || !objects_[0] || FAILED(objects_[0].As(&transition))) return -1;
  ULONG type = 0;
  transition->get_Type(&type);
  host_driven_ = type;
  // The window is registered before the record is read, so a change made in between posts a reload
  // command that is handled afterwards instead of being lost.
  if (ComPtr<IHostEffectParams> params = FirstParams()) params->SetNotifyWindow(window_, kReloadCommandId);
  ForwardToEngine(WM_INITDIALOG, wparam, lparam);
  LoadFromObject();
  return 0;
}

LRESULT DXTOrvalisPropPage::OnDestroy(WPARAM wparam, LPARAM lparam) {
  // This catches an edit made since the last timer tick. It comes before the editor is told of
  // WM_DESTROY, while its session still holds the record.
  if (EngineGetGuiFxGernerationID(gui_) != last_generation_ && FetchFromEditor()) ApplyOrMarkDirty();
  // The window is going: the objects stop posting to it.
  if (ComPtr<IHostEffectParams> params = FirstParams()) params->SetNotifyWindow(nullptr, 0);
  ForwardToEngine(WM_DESTROY, wparam, lparam);
  // Cleared only now, because ForwardToEngine passes window_ to the engine.
  window_ = nullptr;
  return 0;
}

LRESULT DXTOrvalisPropPage::OnTimer(WPARAM wparam, LPARAM lparam) {
  ForwardToEngine(WM_TIMER, wparam, lparam);
  // With last_generation_ at 4, an edit that moves the counter to 5 is fetched once; the fetch
  // stores 5, and the next tick finds nothing new.
  if (EngineGetGuiFxGernerationID(gui_) != last_generation_ && FetchFromEditor()) ApplyOrMarkDirty();
  return 0;
}

LRESULT DXTOrvalisPropPage::ForwardToEngine(UINT message, WPARAM wparam, LPARAM lparam) {
  // The engine's editor works on its open session, whatever the handle.
  return EngineDlgProc(nullptr, window_, message, wparam, lparam);
}

void DXTOrvalisPropPage::LoadFromObject() {
  ComPtr<IHostEffectParams> params = FirstParams();
  if (!params) return;
  params->GetParams(&record_);
  EngineSetGuiFx(gui_, record_.data, record_.length);
  // Read after the record is set: if loading moves the counter, the next tick must not take the
  // page's own load for an edit.
  last_generation_ = EngineGetGuiFxGernerationID(gui_);
}

bool DXTOrvalisPropPage::FetchFromEditor() {
  // A record too long for the page is not taken: the page keeps the one it has, and since the
  // generation is not remembered the next tick asks again.
  const std::int32_t n = EngineGetGuiFx(gui_, record_.data, kParamRecordMax);
  // A negative count includes the -1 of an unbound engine, and is tested before the cast would
  // turn it into a large positive number. A length of exactly kParamRecordMax is accepted.
  if (n < 0 || static_cast<std::uint32_t>(n) > kParamRecordMax) return false;
  record_.length = static_cast<std::uint32_t>(n);
  last_generation_ = EngineGetGuiFxGernerationID(gui_);
  return true;
}

void DXTOrvalisPropPage::ApplyOrMarkDirty() {
  // The type read in OnInitDialog decides: 1 writes the record to the objects at once, any other
  // value waits for the host's Apply.
  if (host_driven_ == 1)
    Apply();
  else
    SetDirty(true);
}

void DXTOrvalisPropPage::SetDirty(bool dirty) {
  // The site hears only of a change of state, so a run of edits before an Apply reports the page
  // dirty once.
  if (dirty_ == dirty) return;
  dirty_ = dirty;
  if (site_) site_->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_VALIDATE);
}

ComPtr<IHostEffectParams> DXTOrvalisPropPage::FirstParams() const {
  ComPtr<IHostEffectParams> params;
  if (!objects_.empty() && objects_[0]) objects_[0].As(&params);
  return params;
}

HRESULT CreateDXTOrvalisPropPage(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return winplat::CreateObject<DXTOrvalisPropPage>(iid, out, server);
}
