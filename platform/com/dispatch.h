// IDispatch over the member tables of a module's type library (typelib.h), and the small
// ITypeInfo that hands out the same tables.
//
// A member is a method, a property get or a property put with a dispatch id, typed
// parameters and an optional result; its invoker calls the interface's own method with the
// arguments already converted to the parameters' types. Names are found without regard to
// case. Interfaces are single-inheritance chains, so a pointer to a dual interface is also a
// pointer to each of its bases, and the invoker of a base's member may be handed it.
#pragma once

#include <array>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/typelib.h"
#include "platform/com/variant.h"

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

struct DISPPARAMS {
  VARIANTARG* rgvarg;         // the arguments, last first
  DISPID* rgdispidNamedArgs;  // ids of the named arguments, which come first in rgvarg
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The members of the platform's type information that this system uses, in the platform's
// order.
struct ITypeInfo : IUnknown {
  static constexpr const IID& kIid = IID_ITypeInfo;
  // The name of a member (and of its parameters, which the tables do not name): at most max
  // names into names, their count into *count.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // Calls the member on instance, a pointer to the interface this type information describes.
  virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepinfo, UINT* arg_error) = 0;
  // The interface's (MEMBERID -1) or a member's name and description; any out may be null.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) = 0;
};

struct IDispatch : IUnknown {
  static constexpr const IID& kIid = IID_IDispatch;
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepinfo, UINT* arg_error) = 0;
};

namespace winplat {

// args: the arguments in declaration order, converted to the member's parameter types;
// result: where a member with a result puts it (VT_EMPTY on entry).
using DispatchInvoker = HRESULT (*)(void* object, VARIANT* args, VARIANT* result);

struct DispatchMember {
  const char* name;
  DISPID id;
  WORD kind;                        // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  std::span<const VARTYPE> params;  // declaration order; VT_BYREF | type for in/out pointers
  VARTYPE result;                   // VT_EMPTY: none
  const char* description;
  DispatchInvoker invoke;
};

// The dispatch ids of names: DISP_E_UNKNOWNNAME with DISPID_UNKNOWN for each name the
// interface (or its bases) lacks. Only one name (the member's) is looked up; further names
// would be parameters, which the tables do not name.
HRESULT DispatchIdsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids);
// Finds the member for id and flags, converts the arguments and calls it. A property put
// takes its value as the named argument DISPID_PROPERTYPUT; no other named arguments are
// taken (DISP_E_NONAMEDARGS). DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, or the conversion's
// failure with *arg_error naming the argument's place in params->rgvarg.
HRESULT DispatchInvoke(const InterfaceInfo& info, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* arg_error);
// A type information object for the interface; it holds owner while it lives.
HRESULT CreateTypeInfo(const InterfaceInfo& info, IUnknown* owner, ITypeInfo** out);

// IDispatch for a dual interface Dual described by Info, for a class that derives from it.
template <typename Dual, const InterfaceInfo& Info>
class DispatchImpl : public Dual {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return CreateTypeInfo(Info, static_cast<Dual*>(this), info);
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return DispatchIdsOfNames(Info, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* arg_error) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return DispatchInvoke(Info, static_cast<Dual*>(this), id, flags, params, result, arg_error);
  }
};

// ---- Members from an interface's methods ----------------------------------------------------
//
// Member<&IThing::put_Name> makes the parameter types and the invoker of a method from its
// signature: LONG is VT_I4, ULONG VT_UI4, float VT_R4, double VT_R8, VARIANT_BOOL VT_BOOL, BSTR
// VT_BSTR, IUnknown* VT_UNKNOWN, IDispatch* VT_DISPATCH; a pointer to BYTE, LONG or ULONG is
// an in/out reference. With a result, the last parameter is a pointer to the result's type.

namespace dispatch_detail {

template <typename T>
constexpr VARTYPE VarType() {
  if constexpr (std::is_same_v<T, LONG>)
    return VT_I4;
  else if constexpr (std::is_same_v<T, ULONG>)
    return VT_UI4;
  else if constexpr (std::is_same_v<T, float>)
    return VT_R4;
  else if constexpr (std::is_same_v<T, double>)
    return VT_R8;
  else if constexpr (std::is_same_v<T, VARIANT_BOOL>)
    return VT_BOOL;
  else if constexpr (std::is_same_v<T, BSTR>)
    return VT_BSTR;
  else if constexpr (std::is_same_v<T, IUnknown*>)
    return VT_UNKNOWN;
  else if constexpr (std::is_same_v<T, IDispatch*>)
    return VT_DISPATCH;
  else if constexpr (std::is_same_v<T, BYTE*>)
    return VT_BYREF | VT_UI1;
  else if constexpr (std::is_same_v<T, LONG*>)
    return VT_BYREF | VT_I4;
  else if constexpr (std::is_same_v<T, ULONG*>)
    return VT_BYREF | VT_UI4;
  else
    static_assert(sizeof(T) == 0, "a parameter type that dispatch does not carry");
}

// The C++ value of an argument already converted to T's variant type.
template <typename T>
T ValueOf(VARIANT& v) {
  if constexpr (std::is_same_v<T, LONG>)
    return v.lVal;
  else if constexpr (std::is_same_v<T, ULONG>)
    return v.ulVal;
  else if constexpr (std::is_same_v<T, float>)
    return v.fltVal;
  else if constexpr (std::is_same_v<T, double>)
    return v.dblVal;
  else if constexpr (std::is_same_v<T, VARIANT_BOOL>)
    return v.boolVal;
  else if constexpr (std::is_same_v<T, BSTR>)
    return v.bstrVal;
  else if constexpr (std::is_same_v<T, IUnknown*>)
    return v.punkVal;
  else if constexpr (std::is_same_v<T, IDispatch*>)
    return v.pdispVal;
  else if constexpr (std::is_same_v<T, BYTE*>)
    return v.pbVal;
  else if constexpr (std::is_same_v<T, LONG*>)
    return v.plVal;
  else
    return v.pulVal;
}

// Where a result of type T is written inside a VARIANT.
template <typename T>
T* SlotOf(VARIANT& v) {
  if constexpr (std::is_same_v<T, LONG>)
    return &v.lVal;
  else if constexpr (std::is_same_v<T, ULONG>)
    return &v.ulVal;
  else if constexpr (std::is_same_v<T, float>)
    return &v.fltVal;
  else if constexpr (std::is_same_v<T, double>)
    return &v.dblVal;
  else if constexpr (std::is_same_v<T, VARIANT_BOOL>)
    return &v.boolVal;
  else if constexpr (std::is_same_v<T, BSTR>)
    return &v.bstrVal;
  else if constexpr (std::is_same_v<T, IUnknown*>)
    return &v.punkVal;
  else
    return &v.pdispVal;
}

template <auto Method, bool HasResult>
struct MemberOf;

template <typename I, typename... A, HRESULT (I::*Method)(A...), bool HasResult>
struct MemberOf<Method, HasResult> {
  static constexpr size_t kCount = sizeof...(A) - (HasResult ? 1 : 0);
  template <size_t... N>
  static constexpr std::array<VARTYPE, kCount> Params(std::index_sequence<N...>) {
    return {VarType<std::tuple_element_t<N, std::tuple<A...>>>()...};
  }
  static constexpr std::array<VARTYPE, kCount> kParams = Params(std::make_index_sequence<kCount>());
  static constexpr VARTYPE Result() {
    if constexpr (HasResult) {
      using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
      return VarType<std::remove_pointer_t<Last>>();
    } else {
      return VT_EMPTY;
    }
  }

  template <size_t... N>
  static HRESULT Call(I* object, VARIANT* args, VARIANT* result, std::index_sequence<N...>) {
    using Args = std::tuple<A...>;
    if constexpr (HasResult) {
      using Out = std::remove_pointer_t<std::tuple_element_t<sizeof...(A) - 1, Args>>;
      result->vt = Result();
      return (object->*Method)(ValueOf<std::tuple_element_t<N, Args>>(args[N])..., SlotOf<Out>(*result));
    } else {
      return (object->*Method)(ValueOf<std::tuple_element_t<N, Args>>(args[N])...);
    }
  }
  static HRESULT Invoke(void* object, VARIANT* args, VARIANT* result) {
    const HRESULT hr = Call(static_cast<I*>(object), args, result, std::make_index_sequence<kCount>());
    if (FAILED(hr) && result) VariantInit(result);
    return hr;
  }
};

}  // namespace dispatch_detail

// A member from an interface method: Member<&IThing::get_Name, DISPATCH_PROPERTYGET>(...).
// Property gets have a result; a method has one when WithResult is true.
template <auto Method, WORD Kind, bool WithResult = (Kind == DISPATCH_PROPERTYGET)>
constexpr DispatchMember Member(const char* name, DISPID id, const char* description) {
  using Of = dispatch_detail::MemberOf<Method, WithResult>;
  return DispatchMember{name, id, Kind, Of::kParams, Of::Result(), description, Of::Invoke};
}

}  // namespace winplat
