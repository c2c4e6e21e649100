/*
 * Implements IDispatch objects whose behaviour comes from a static member table and whose state is
 * a map of variants keyed by dispatch id. GetIDsOfNames turns a name into an id using the table,
 * and Invoke hands the id to the dispatch helper along with the object. The PutValue and GetValue
 * entries of the table then work on that object's `values` map.
 */
#include "platform/des/standin_object.h"

#include "platform/com/guid.h"
#include "platform/win/registry_encoding.h"

namespace winplat::des {

namespace {

// The id is a template argument because an invoker receives only the object, the arguments and the
// result, not the id it was called for.
template <DISPID Id>
HRESULT PutValue(void* object, VARIANT* args, VARIANT*) {
  std::map<DISPID, VARIANT>& values = static_cast<StandIn*>(object)->values;
  VARIANT copy;
  VariantInit(&copy);
  // Copied before the old value is touched, so a failed copy leaves the property as it was.
  const HRESULT hr = VariantCopy(&copy, &args[0]);
  if (FAILED(hr)) return hr;
  // For a first put, operator[] inserts a zeroed variant, which is VT_EMPTY and harmless to clear.
  // The assignment after it moves ownership of the copy into the map.
  VariantClear(&values[Id]);
  values[Id] = copy;
  return S_OK;
}

template <DISPID Id, VARTYPE Type>
HRESULT GetValue(void* object, VARIANT*, VARIANT* result) {
  const std::map<DISPID, VARIANT>& values = static_cast<StandIn*>(object)->values;
  const auto found = values.find(Id);
  if (found != values.end()) return VariantCopy(result, &found->second);
  // Nothing has been put yet. Only the type is written here, so reading as zero depends on result
  // arriving with its value zeroed.
  result->vt = Type;
  return S_OK;
}

constexpr DISPID kAutoResize = 1;
constexpr VARTYPE kLong[] = {VT_I4};

// Getter and setter are separate rows with the same id, so both reach the same slot in `values`.
const DispatchMember kTextEffect[] = {
    {"AutoResize", kAutoResize, DISPATCH_PROPERTYGET, {}, VT_I4, "Fits the text to its layout",
     GetValue<kAutoResize, VT_I4>},
    {"AutoResize", kAutoResize, DISPATCH_PROPERTYPUT, kLong, VT_EMPTY, "Fits the text to its layout",
     PutValue<kAutoResize>},
};

}  // namespace

const InterfaceInfo kTextEffectMembers{&IID_IDispatch, "TextEffect", "Text effect", false, nullptr, kTextEffect};
const InterfaceInfo kNoMembers{&IID_IDispatch, "OutsideClass", "Outside class", false, nullptr, {}};

// The member table is held by reference and must outlive the object, as the namespace-level tables
// here do; the class id is copied.
StandIn::StandIn(ComServer& server, const CLSID& clsid, const InterfaceInfo& members)
    : ObjectRoot(server), clsid_(clsid), members_(members), gen_id_(NextObjectNumber()) {}

StandIn::~StandIn() {
  // VARIANT has no destructor, so the map alone would not release strings or interfaces held by
  // its values.
  for (auto& [id, value] : values) VariantClear(&value);
}

std::string StandIn::JournalName() const { return "standin#" + std::to_string(gen_id_) + ' ' + GuidText(clsid_); }

HRESULT StandIn::QueryInterface(REFIID iid, void** out) {
  return QueryInterfaceFrom({{&IID_IDispatch, static_cast<IDispatch*>(this)}}, iid, out);
}

HRESULT StandIn::GetTypeInfoCount(UINT* count) {
  return Call("IDispatch::GetTypeInfoCount", [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  });
}

HRESULT StandIn::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return Call(
      "IDispatch::GetTypeInfo",
      [&]() -> HRESULT {
        if (!info) return E_POINTER;
        // Index 0 is the only one, matching the count of 1 that GetTypeInfoCount reports even for
        // an object without members.
        if (index != 0) return DISP_E_BADINDEX;
        return CreateTypeInfo(members_, static_cast<IDispatch*>(this), info);
      },
      static_cast<LONG>(index));
}

HRESULT StandIn::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return Call(
      "IDispatch::GetIDsOfNames",
      [&]() -> HRESULT {
        // IDispatch reserves this parameter, and only IID_NULL is accepted; Invoke applies the
        // same rule.
        if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        return DispatchIdsOfNames(members_, names, count, ids);
      },
      [&] { return names && count && names[0] ? '"' + reg::Utf8FromUtf16(names[0]) + '"' : std::string("null"); });
}

HRESULT StandIn::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* arg_error) {
  return Call(
      "IDispatch::Invoke",
      [&]() -> HRESULT {
        if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        // Passed as a StandIn pointer, because the invokers cast the void pointer straight back to
        // StandIn. With several base classes, a pointer to one of the bases could hold a different
        // address.
        return DispatchInvoke(members_, this, id, flags, params, result, arg_error);
      },
      id, static_cast<LONG>(flags));
}

}  // namespace winplat::des
