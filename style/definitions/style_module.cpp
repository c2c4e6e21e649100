// A style module: the in-process server of one style definition, built once per definition
// (ORV_STYLE_MODULE names its identity). Its strings hold the module's base name.
#include <cstring>

#include "platform/ui/resources.h"
#include "style/definitions/kelvane_a.h"
#include "style/definitions/kelvane_b.h"

namespace {

StyleServer g_server(ORV_STYLE_MODULE);

// The identity is constant data, ready before any of the module's statics is made.
const winplat::ResourceEntry kResources[] = {
    {RT_STRING, MAKEINTRESOURCEA(100), ORV_STYLE_MODULE.baseName,
     static_cast<DWORD>(std::strlen(ORV_STYLE_MODULE.baseName) + 1)},
};
winplat::ModuleResources g_resources(kResources, 1);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return g_server.Server().GetClassObject(clsid, iid, out);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_server.Server().CanUnloadNow();
}
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() { return g_server.Register(); }
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return g_server.Unregister(); }
