// The editing services' module: the timeline, the property setter, the media detector and
// the stand-ins of the outside classes that timelines name, created by class id.
#include "platform/des/des_server.h"

#include "platform/des/media_det_object.h"
#include "platform/des/property_setter_object.h"
#include "platform/des/timeline_object.h"

namespace winplat::des {

namespace {

HRESULT CreateTimeline(ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateObject<Timeline>(iid, out, server);
}

HRESULT CreatePropertySetter(ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateObject<PropertySetter>(iid, out, server);
}

HRESULT CreateMediaDet(ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateObject<MediaDet>(iid, out, server);
}

const ClassEntry kObjectMap[] = {
    {&CLSID_AMTimeline, CreateTimeline, nullptr},
    {&CLSID_PropertySetter, CreatePropertySetter, nullptr},
    {&CLSID_MediaDet, CreateMediaDet, nullptr},
};

ComServer g_server(kObjectMap);

}  // namespace

ComServer& DesServer() { return g_server; }

}  // namespace winplat::des

WINPLAT_COM_SERVER_EXPORTS(winplat::des::g_server)
