#include "platform/des/des_server.h"

#include <array>
#include <utility>

#include "platform/com/guid.h"
#include "platform/des/media_det_object.h"
#include "platform/des/property_setter_object.h"
#include "platform/des/standin_object.h"
#include "platform/des/timeline_object.h"

namespace winplat::des {

namespace {

// Each T gives a separate plain function whose signature fits DesClass::create, so a table row can
// hold its address. Aggregation is refused before an object is made, whatever iid is asked for.
template <typename T>
HRESULT Create(ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateObject<T>(iid, out, server);
}

template <const CLSID& Clsid, const InterfaceInfo& Members>
HRESULT CreateStandIn(ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateObject<StandIn>(iid, out, server, Clsid, Members);
}

// The outside classes: effects and transitions that timelines name by class id, and the
// editing services' own colour source and audio mixer.
constexpr CLSID kTextEffect{0xAA478771, 0x468A, 0x41AB, {0x9D, 0x97, 0x26, 0x3B, 0x65, 0x80, 0xFE, 0x8C}};
constexpr CLSID kTypedEffect{0xAA478751, 0x468A, 0x41AB, {0x9D, 0x97, 0x26, 0x3B, 0x65, 0x80, 0xFE, 0x8C}};
constexpr CLSID kPictureEffect{0x986644D1, 0x6A97, 0x4C23, {0x8B, 0xA7, 0xCD, 0x67, 0xB1, 0x14, 0x63, 0xE1}};
constexpr CLSID kOverlayEffect{0xAE5B5C4A, 0x4721, 0x4077, {0xB1, 0x48, 0x29, 0x59, 0x1E, 0xCB, 0xF6, 0x09}};
constexpr CLSID kImageSequenceEffect{0xEA065AFC, 0x5557, 0x448C, {0xAF, 0xD0, 0xB3, 0xB3, 0x3E, 0xCB, 0xCD, 0x67}};
constexpr CLSID kCartoonEffect{0x83FA6AF5, 0x5751, 0x4783, {0x8C, 0xE6, 0x3F, 0x8A, 0x33, 0x20, 0xE1, 0x54}};
constexpr CLSID kNeonEffect{0x46754C1C, 0x1AEC, 0x4EDC, {0xA7, 0x35, 0x52, 0x7F, 0xAE, 0xDB, 0x28, 0xF2}};
constexpr CLSID kFilmNoirEffect{0x7E002E7C, 0x1050, 0x47DB, {0x91, 0x9A, 0x8B, 0x7E, 0x09, 0xCA, 0x78, 0xF2}};
constexpr CLSID kPencilDrawingEffect{0x78AEE122, 0x5292, 0x4064, {0xBC, 0x61, 0x52, 0xB8, 0xB1, 0xC3, 0x1E, 0x0E}};
constexpr CLSID kWaterColorEffect{0x5897C539, 0x6B62, 0x40AD, {0xA6, 0x30, 0xA3, 0x49, 0xFF, 0xEF, 0x97, 0x31}};
constexpr CLSID kCharcoalEffect{0xA7A9F00D, 0x472C, 0x49B3, {0xA8, 0x08, 0x55, 0x2E, 0x9A, 0x2B, 0x11, 0xAE}};
constexpr CLSID kColorEffect{0x5CFE3F6C, 0x1E27, 0x4CC2, {0xB0, 0xD9, 0xF1, 0x9D, 0xE9, 0xDF, 0xE5, 0xBC}};
// The ids from here to kInset are listed in kClasses as transitions, those above as effects. A
// class is found by its whole id, so one changed digit would leave it unreachable under the id its
// callers use.
constexpr CLSID kBlinds{0x00C429C0, 0x0BA9, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kCompositor{0xBB44391D, 0x6ABD, 0x422F, {0x9E, 0x2E, 0x38, 0x5C, 0x9D, 0xFF, 0x51, 0xFC}};
constexpr CLSID kFade{0x16B280C5, 0xEE70, 0x11D1, {0x90, 0x66, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
constexpr CLSID kIris{0x3F69F351, 0x0379, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kKey{0xC5B19592, 0x145E, 0x11D3, {0x9F, 0x04, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kPixelate{0x4CCEA634, 0xFBE0, 0x11D1, {0x90, 0x6A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
constexpr CLSID kRadialWipe{0x424B71AF, 0x0695, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kSlide{0x810E402F, 0x056B, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kSpiral{0xACA97E00, 0x0C7D, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kStretch{0x7658F2A2, 0x0A83, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kWheel{0x5AE1DAE0, 0x1461, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kWipe{0xDE75D012, 0x7A65, 0x11D2, {0x8C, 0xEA, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20}};
constexpr CLSID kZigzag{0xE6E73D20, 0x0C8A, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kBarn{0xC3BDF740, 0x0B58, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};
constexpr CLSID kInset{0x93073C40, 0x0BA5, 0x11D2, {0xA4, 0x84, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x69}};

template <const CLSID& Clsid, const InterfaceInfo& Members = kNoMembers>
constexpr DesClass StandInClass(const char* name) {
  return {&Clsid, name, true, CreateStandIn<Clsid, Members>};
}

// A new row is enough to add a class, since the object map takes its size and contents from here.
// Each id may appear once, because UpdateClassRegistry stops at the first match. The name is
// placed between single quotes in the registry script, and none of these names contains one.
constexpr DesClass kClasses[] = {
    {&CLSID_AMTimeline, "Editing timeline", false, Create<Timeline>},
    {&CLSID_PropertySetter, "Timeline property setter", false, Create<PropertySetter>},
    {&CLSID_MediaDet, "Media detector", false, Create<MediaDet>},
    StandInClass<CLSID_ColorSource>("Colour source"),
    StandInClass<CLSID_AudMixer>("Audio mixer"),
    StandInClass<kTextEffect, kTextEffectMembers>("Text effect"),
    StandInClass<kTypedEffect>("Typed effect"),
    StandInClass<kPictureEffect>("Picture effect"),
    StandInClass<kOverlayEffect>("Overlay effect"),
    StandInClass<kImageSequenceEffect>("Image sequence effect"),
    StandInClass<kCartoonEffect>("Cartoon effect"),
    StandInClass<kNeonEffect>("Neon effect"),
    StandInClass<kFilmNoirEffect>("Film noir effect"),
    StandInClass<kPencilDrawingEffect>("Pencil drawing effect"),
    StandInClass<kWaterColorEffect>("Water colour effect"),
    StandInClass<kCharcoalEffect>("Charcoal effect"),
    StandInClass<kColorEffect>("Colour effect"),
    StandInClass<kBlinds>("Blinds transition"),
    StandInClass<kCompositor>("Compositor transition"),
    StandInClass<kFade>("Fade transition"),
    StandInClass<kIris>("Iris transition"),
    StandInClass<kKey>("Key transition"),
    StandInClass<kPixelate>("Pixelate transition"),
    StandInClass<kRadialWipe>("Radial wipe transition"),
    StandInClass<kSlide>("Slide transition"),
    StandInClass<kSpiral>("Spiral transition"),
    StandInClass<kStretch>("Stretch transition"),
    StandInClass<kWheel>("Wheel transition"),
    StandInClass<kWipe>("Wipe transition"),
    StandInClass<kZigzag>("Zigzag transition"),
    StandInClass<kBarn>("Barn transition"),
    StandInClass<kInset>("Inset transition"),
};

// Every class registers the same way: its key under CLSID, named, with the module as its
// in-process server.
constexpr char kClassScript[] = R"(HKCR
{
	NoRemove CLSID
	{
		ForceRemove %CLSID% = s '%NAME%'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
	}
}
)";

// Fills %CLSID% and %NAME% from the row. %MODULE% is not passed here, so the server has to supply
// it. The same script serves both directions, and register_class chooses between writing and
// removing.
HRESULT UpdateRegistry(ComServer& server, const DesClass& c, BOOL register_class) {
  return server.UpdateRegistryFromScript(kClassScript, register_class,
                                         {{"CLSID", GuidText(*c.clsid)}, {"NAME", c.name}});
}

// The registry function in a ClassEntry is not told which class it is for, so the row number is
// built into its type: UpdateRegistryOf<2> always handles the media detector.
template <size_t N>
HRESULT UpdateRegistryOf(ComServer& server, BOOL register_class) {
  return UpdateRegistry(server, kClasses[N], register_class);
}

// Expands once per row number, so entry N always describes row N. For N = 0 it yields the
// timeline's id, Create<Timeline> and UpdateRegistryOf<0>. The outer two pairs of braces belong to
// std::array and the array inside it, the third to the entry.
template <size_t... N>
constexpr std::array<ClassEntry, sizeof...(N)> ObjectMap(std::index_sequence<N...>) {
  return {{{kClasses[N].clsid, kClasses[N].create, UpdateRegistryOf<N>}...}};
}

// Being constexpr, the map is complete before the constructor of g_server runs, whatever the order
// of other initialisation.
constexpr std::array<ClassEntry, std::size(kClasses)> kObjectMap =
    ObjectMap(std::make_index_sequence<std::size(kClasses)>());

ComServer g_server(kObjectMap);

}  // namespace

// The span views a static table, so callers may keep it and the pointers in it.
std::span<const DesClass> DesClasses() { return kClasses; }

// Ids are compared by value, so clsid need not refer to the constant in the table.
HRESULT UpdateClassRegistry(REFCLSID clsid, BOOL register_class) {
  for (const DesClass& c : kClasses) {
    if (*c.clsid == clsid) return UpdateRegistry(g_server, c, register_class);
  }
  return E_INVALIDARG;
}

ComServer& DesServer() { return g_server; }

}  // namespace winplat::des

// The server sits in an unnamed namespace, so it can be named only from this source file, through
// the enclosing winplat::des.
WINPLAT_COM_SERVER_EXPORTS(winplat::des::g_server)
