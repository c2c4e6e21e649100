/*
 * Edits an effect record by way of the transition's own property page. The starting record goes
 * into a fresh object, the first page that object names is shown on it in a frame, and the record
 * is read back from the same object once the frame has closed with OK. The first step that fails
 * ends the run with its reason in *error, and *edited is written only at the very end, so it keeps
 * its old contents on every false return.
 */
#include "tools/orv-transition/page_editing.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/com/persist.h"
#include "platform/com/runtime.h"
#include "platform/com/task_memory.h"
#include "platform/ui/property_frame.h"
#include "platform/ui/ui_driver.h"
#include "platform/win/win_time.h"
#include "transition/host_effect_interfaces.h"
#include "transition/orvalis_ids.h"

using winplat::ComPtr;

namespace {

// True means failure, so calls chain with || and the first bad one stops the rest. E_FAIL ends the
// text with "0x80004005"; S_FALSE counts as success.
bool Failed(HRESULT hr, const std::string& what, std::string* error) {
  if (SUCCEEDED(hr)) return false;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  *error = what + " failed with " + text;
  return true;
}

// The first page the object names.
bool FirstPage(IUnknown* object, ComPtr<IPropertyPage>* page, std::string* error) {
  ComPtr<ISpecifyPropertyPages> pages;
  CAUUID ids{};
  if (Failed(object->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), "the transition's pages", error) ||
      Failed(pages->GetPages(&ids), "the list of pages", error))
    return false;
  // GetPages hands over an array the caller must free, so the first id is copied out before that.
  // With no ids the zeroed CLSID is never used.
  const bool any = ids.cElems > 0;
  const CLSID first = any ? ids.pElems[0] : CLSID{};
  CoTaskMemFree(ids.pElems);
  if (!any) {
    *error = "the transition names no property page";
    return false;
  }
  return !Failed(CoCreateInstance(first, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page->PutVoid()),
                 "making the property page", error);
}

}  // namespace

bool EditInPropertyPage(const std::vector<std::uint8_t>& start, const std::string& snapshot,
                        std::vector<std::uint8_t>* edited, std::string* error) {
  if (start.size() > kParamRecordMax) {
    *error = "the record has " + std::to_string(start.size()) + " bytes; the transition takes at most 4096";
    return false;
  }
  ComPtr<IUnknown> object;
  ComPtr<IHostEffectParams> params;
  if (Failed(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
             "making the transition", error) ||
      Failed(object.As(&params), "the transition's parameters", error))
    return false;
  auto record = std::make_unique<ParamRecord>();
  if (!start.empty()) {
    record->length = static_cast<std::uint32_t>(start.size());
    std::copy(start.begin(), start.end(), record->data);
    if (Failed(params->SetParams(record.get()), "setting the record", error)) return false;
  } else {
    // As a host starts a new object: from the store's first effect.
    ComPtr<IPersistStreamInit> persist;
    if (Failed(object.As(&persist), "the transition's persistence", error) ||
        Failed(persist->InitNew(), "starting the transition", error))
      return false;
  }
  ComPtr<IPropertyPage> page;
  if (!FirstPage(object.Get(), &page, error)) return false;
  // Declared after the object and the page, so it is destroyed before them on every return. The
  // array below holds a plain pointer and adds no reference.
  std::unique_ptr<winplat::ui::PropertyFrame> frame;
  IUnknown* const objects[] = {object.Get()};
  // The snapshot shows the page as it opens: its previews' timer waits until it is taken.
  const bool still = !snapshot.empty();
  if (still) winplat::TickClockSetManual(GetTickCount());
  const HRESULT opened = winplat::ui::PropertyFrame::Open(nullptr, "Orvalis", objects, page.Get(), &frame);
  if (SUCCEEDED(opened)) winplat::ui::driver::Pump();
  const bool pictured = !still || (SUCCEEDED(opened) && winplat::ui::driver::Snapshot(frame->window(), snapshot));
  // The clock is set back before either result is looked at, so no return below can leave the
  // process on the manual clock. The failures are kept in opened and pictured until then.
  if (still) winplat::TickClockSetReal();
  if (Failed(opened, "opening the property page", error)) return false;
  if (!pictured) {
    *error = snapshot + ": cannot be written";
    return false;
  }
  if (!frame->RunUntilClosed()) {
    if (snapshot.empty()) {
      *error = "there is no display to edit on; ask for a --snapshot to run without one";
      return false;
    }
    // Closing with OK gives the run without a display the same result as a person's OK, so the
    // record is still read back below.
    frame->Close(IDOK);
  }
  if (frame->result() != IDOK) {
    *error = "the page was cancelled";
    return false;
  }
  if (Failed(params->GetParams(record.get()), "reading the edited record", error)) return false;
  edited->assign(record->data, record->data + record->length);
  return true;
}
