/*
 * Answers yes-or-no questions about a COM class by creating short-lived objects of it; a failed
 * creation or name lookup reads as no.
 */
#include "style/timeline/object_probe.h"

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/runtime.h"

namespace {

winplat::ComPtr<IDispatch> NewObject(REFCLSID clsid) {
  winplat::ComPtr<IDispatch> object;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.PutVoid()))) object.Reset();
  return object;
}

}  // namespace

bool CanCreateObject(REFCLSID clsid) { return static_cast<bool>(NewObject(clsid)); }

bool HasDispatchMember(REFCLSID clsid, BSTR name) {
  bool known = false;
  if (CanCreateObject(clsid)) {
    // This second creation can fail although the first succeeded, so it is tested again.
    if (winplat::ComPtr<IDispatch> object = NewObject(clsid)) {
      DISPID id = DISPID_UNKNOWN;
      known = SUCCEEDED(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id));
    }
  }
  SysFreeString(name);
  return known;
}
