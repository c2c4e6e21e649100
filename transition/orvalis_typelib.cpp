/*
 * Constant tables that describe two dispatch interfaces, two classes and the library that holds
 * them. Member tables hang on interface records, interface records on the library record, and a
 * derived interface points to its base, so inherited members are listed once. The tables refer to
 * one another by address, so they need no order of initialisation among themselves.
 */
#include "transition/orvalis_typelib.h"

#include "platform/com/dispatch.h"
#include "transition/orvalis_ids.h"

namespace {

using winplat::Member;

// A property that can be read and written takes two entries with the same name and dispatch id,
// told apart by the get or put kind. Capabilities and StepResolution have a get entry only, so
// they are read-only to scripts.
const winplat::DispatchMember kEffectMembers[] = {
    Member<&IDXEffect::get_Capabilities, DISPATCH_PROPERTYGET>("Capabilities", DISPID_DXE_CAPABILITIES,
                                                               "property Capabilities"),
    Member<&IDXEffect::get_Progress, DISPATCH_PROPERTYGET>("Progress", DISPID_DXE_PROGRESS, "property Progress"),
    Member<&IDXEffect::put_Progress, DISPATCH_PROPERTYPUT>("Progress", DISPID_DXE_PROGRESS, "property Progress"),
    Member<&IDXEffect::get_StepResolution, DISPATCH_PROPERTYGET>("StepResolution", DISPID_DXE_STEPRESOLUTION,
                                                                 "property StepResolution"),
    Member<&IDXEffect::get_Duration, DISPATCH_PROPERTYGET>("Duration", DISPID_DXE_DURATION, "property Duration"),
    Member<&IDXEffect::put_Duration, DISPATCH_PROPERTYPUT>("Duration", DISPID_DXE_DURATION, "property Duration"),
};

// FX and FxName can only be put. Reading the record is a method with its own id, because it needs
// a size and a buffer.
const winplat::DispatchMember kOrvalisMembers[] = {
    Member<&IDXTOrvalis::put_FX, DISPATCH_PROPERTYPUT>("FX", DISPID_Orvalis_FX, "property FX"),
    Member<&IDXTOrvalis::put_FxName, DISPATCH_PROPERTYPUT>("FxName", DISPID_Orvalis_FxName, "property FxName"),
    Member<&IDXTOrvalis::get_FX, DISPATCH_METHOD>("get_FX", DISPID_Orvalis_GetFX, "method get_FX"),
    Member<&IDXTOrvalis::get_Type, DISPATCH_METHOD, true>("get_Type", DISPID_Orvalis_GetType, "method get_Type"),
};

// The records are defined further down; the header's extern declarations let their addresses be
// taken here.
const winplat::InterfaceInfo* const kInterfaces[] = {&kIDXTOrvalisInfo, &kIDXEffectInfo};

// The page class names no interface of its own, hence the null.
const winplat::CoclassInfo kCoclasses[] = {
    {&CLSID_DXTOrvalis, "DXTOrvalis", "DXTOrvalis class", &kIDXTOrvalisInfo},
    {&CLSID_DXTOrvalisPropPage, "DXTOrvalisPropPage", "DXTOrvalisPropPage class", nullptr},
};

}  // namespace

// The transform interface belongs to the platform: the library describes it for dispatch but
// does not register it.
const winplat::InterfaceInfo kIDXEffectInfo{&IID_IDXEffect, "IDXEffect", "IDXEffect Interface", false, nullptr,
                                            kEffectMembers};
const winplat::InterfaceInfo kIDXTOrvalisInfo{&IID_IDXTOrvalis, "IDXTOrvalis", "IDXTOrvalis Interface", true,
                                              &kIDXEffectInfo,   kOrvalisMembers};
const winplat::TypeLibrary kOrvalisLibrary{LIBID_OrvalisLib, 1,           0,         0x409, "OrvalisLib",
                                           "Kelvane Orvalis 1.0 Type Library", kInterfaces, kCoclasses};
