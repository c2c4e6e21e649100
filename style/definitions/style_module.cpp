// A style module: the in-process server of one style definition, built once per definition
// (ORV_STYLE_MODULE names its identity). Its strings hold the module's base name; its version
// block names the module by it.
#include <cstring>
#include <iterator>
#include <string>

#include "platform/ui/resources.h"
#include "platform/ui/version_info.h"
#include "style/definitions/kelvane_a.h"
#include "style/definitions/kelvane_b.h"

namespace {

StyleServer g_server(ORV_STYLE_MODULE);

// Version 5.0.5.0 of a DLL for 32-bit Windows, in US English with Unicode texts.
std::vector<BYTE> ModuleVersionBlock(const std::string& base_name) {
  const std::u16string name(base_name.begin(), base_name.end());
  const DWORD version = 5u << 16;  // 5.0 in the high half, 5.0 in the low half
  winplat::VersionDescription d{};
  d.fixed = {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, version, version, version, version, VS_FFI_FILEFLAGSMASK, 0,
             VOS__WINDOWS32, VFT_DLL, 0, 0, 0};
  d.language = 0x0409;
  d.code_page = 0x04B0;
  d.texts = {{u"FileDescription", name + u" Module"}, {u"FileVersion", u"5, 0, 5, 0"},
             {u"InternalName", name},                {u"OLESelfRegister", u""},
             {u"OriginalFilename", name + u".DLL"},  {u"ProductName", name + u" Module"},
             {u"ProductVersion", u"5, 0, 5, 0"}};
  return winplat::BuildVersionBlock(d);
}

// The statics of this file are made in order: the version block before the table that names it.
const std::vector<BYTE> g_version = ModuleVersionBlock(ORV_STYLE_MODULE.baseName);
const winplat::ResourceEntry kResources[] = {
    {RT_STRING, MAKEINTRESOURCEA(100), ORV_STYLE_MODULE.baseName,
     static_cast<DWORD>(std::strlen(ORV_STYLE_MODULE.baseName) + 1)},
    {RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO), g_version.data(), static_cast<DWORD>(g_version.size())},
};
winplat::ModuleResources g_resources(kResources, std::size(kResources));

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return g_server.Server().GetClassObject(clsid, iid, out);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_server.Server().CanUnloadNow();
}
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() { return g_server.Register(); }
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return g_server.Unregister(); }
