/*
 * Answers late-bound calls from static tables that describe an interface's members. A name is
 * first resolved to an id, and the id with the call's flags then selects a member, whose arguments
 * are converted to the declared types before its function runs. Both steps search the interface
 * and then its bases. The type-info object offers the same steps through ITypeInfo by forwarding
 * to the shared functions, and adds names and descriptions.
 */
#include "platform/com/dispatch.h"

#include <string>
#include <vector>

#include "platform/com/server.h"
#include "platform/win/codepage.h"

namespace winplat {

namespace {

// Case is ignored by folding both sides as Latin-1.
bool SameName(const char* name, LPCOLESTR asked) {
  size_t i = 0;
  for (; name[i] && asked[i]; ++i) {
    // Without this test the cast below would cut the character to its low byte, and U+0141 would
    // match "A".
    if (asked[i] > 0xFF) return false;
    if (FoldLatin1(static_cast<unsigned char>(name[i])) != FoldLatin1(static_cast<unsigned char>(asked[i])))
      return false;
  }
  // Both texts must end together, so "Play" does not match "Player".
  return !name[i] && !asked[i];
}

// Calls fn for each member of the interface and its bases until it answers true.
template <typename Fn>
const DispatchMember* FindMember(const InterfaceInfo& info, Fn fn) {
  // The search starts at the most derived interface, so its member wins over a base member that
  // also satisfies fn.
  for (const InterfaceInfo* i = &info; i; i = i->base) {
    for (const DispatchMember& m : i->members) {
      if (fn(m)) return &m;
    }
  }
  return nullptr;
}

// The tables hold Windows-1252 bytes, so byte 0x80 becomes U+20AC. Empty text gives an empty BSTR;
// null means that memory ran out.
BSTR Text(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p; ++p)
    wide.push_back(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(*p))));
  return BstrFromText(wide);
}

bool Takes(const DispatchMember& m, WORD flags) {
  // Both kinds of put select the same setter, and a put flag overrides any method or get flag.
  // Without one, method and get flags may be combined and either kind matches.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return m.kind == DISPATCH_PROPERTYPUT;
  return (m.kind == DISPATCH_METHOD && (flags & DISPATCH_METHOD)) ||
         (m.kind == DISPATCH_PROPERTYGET && (flags & DISPATCH_PROPERTYGET));
}

class TypeInfo final : public ITypeInfo, RefCountedObject {
 public:
  // The reference keeps owner alive as long as this object, so owner must not be null. The
  // description is not counted and must outlive the object.
  TypeInfo(const InterfaceInfo& info, IUnknown* owner) : info_(info), owner_(owner) { owner_->AddRef(); }
  ~TypeInfo() override { owner_->Release(); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_ITypeInfo, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const DispatchMember* m = FindMember(info_, [id](const DispatchMember& x) { return x.id == id; });
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    if (max == 0) return S_OK;
    // Only the member's own name is given, even when max leaves room for parameter names.
    names[0] = Text(m->name);
    if (!names[0]) return E_OUTOFMEMORY;
    *count = 1;
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    return DispatchIdsOfNames(info_, names, count, ids);
  }
  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* arg_error) override {
    if (!instance) return E_INVALIDARG;
    return DispatchInvoke(info_, instance, id, flags, params, result, arg_error);
  }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) override {
    const char* member_name = info_.name;
    const char* description = info_.description;
    // DISPID_UNKNOWN asks about the interface itself, so the names set above stand.
    if (id != DISPID_UNKNOWN) {
      const DispatchMember* m = FindMember(info_, [id](const DispatchMember& x) { return x.id == id; });
      if (!m) return TYPE_E_ELEMENTNOTFOUND;
      member_name = m->name;
      description = m->description;
    }
    if (name) *name = Text(member_name);
    if (doc) *doc = Text(description ? description : "");
    if (help_context) *help_context = 0;
    if (help_file) *help_file = nullptr;
    return S_OK;
  }

 private:
  const InterfaceInfo& info_;
  IUnknown* owner_;
};

}  // namespace

HRESULT DispatchIdsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids) return E_INVALIDARG;
  if (count == 0) return S_OK;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const DispatchMember* m =
      names[0] ? FindMember(info, [name = names[0]](const DispatchMember& x) { return SameName(x.name, name); })
               : nullptr;
  if (m)
    ids[0] = m->id;
  else
    result = DISP_E_UNKNOWNNAME;
  // Names after the first would be parameter names, which the tables do not resolve. The call then
  // fails as a whole, although ids[0] may already hold the member's id.
  return count > 1 ? DISP_E_UNKNOWNNAME : result;
}

HRESULT DispatchInvoke(const InterfaceInfo& info, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* arg_error) {
  if (!params || (params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;
  // The flags take part in the search because a property's getter and setter can share an id.
  const DispatchMember* m =
      FindMember(info, [id, flags](const DispatchMember& x) { return x.id == id && Takes(x, flags); });
  if (!m) return DISP_E_MEMBERNOTFOUND;
  // The one named argument accepted is DISPID_PROPERTYPUT on a setter, which marks the new value;
  // it still counts in cArgs.
  if (params->cNamedArgs > 1 || (params->cNamedArgs == 1 && (m->kind != DISPATCH_PROPERTYPUT ||
                                                             params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
    return DISP_E_NONAMEDARGS;
  if (params->cArgs != m->params.size()) return DISP_E_BADPARAMCOUNT;

  // Arguments in declaration order; rgvarg holds them last first.
  const UINT n = params->cArgs;
  std::vector<VARIANT> args(n);
  HRESULT hr = S_OK;
  UINT converted = 0;
  // With three arguments, parameter 0 is read from rgvarg[2]. After a failure, converted is the
  // number of arguments that succeeded, which is what the cleanup needs.
  for (; converted < n; ++converted) {
    VARIANT& arg = params->rgvarg[n - 1 - converted];
    const VARTYPE type = m->params[converted];
    VariantInit(&args[converted]);
    if (type & VT_BYREF) {
      // A reference must have exactly the declared type: the member writes through it into the
      // caller's variable, which a converted copy would not reach.
      if (arg.vt != type)
        hr = DISP_E_TYPEMISMATCH;
      else
        args[converted] = arg;
    } else {
      hr = VariantChangeType(&args[converted], &arg, 0, type);
    }
    if (FAILED(hr)) {
      // The position is reported in rgvarg's order: if the first of three parameters fails, it is
      // 2.
      if (arg_error) *arg_error = n - 1 - converted;
      break;
    }
  }
  if (SUCCEEDED(hr)) {
    VARIANT value;
    VariantInit(&value);
    hr = m->invoke(object, args.data(), &value);
    // The plain assignment moves ownership of the value to the caller; a value nobody takes is
    // cleared here instead.
    if (result && m->result != VT_EMPTY)
      *result = value;
    else
      VariantClear(&value);
  }
  for (UINT i = 0; i < converted; ++i) {
    // By-reference entries point at the caller's data, so only the converted values are cleared.
    if (!(args[i].vt & VT_BYREF)) VariantClear(&args[i]);
  }
  return hr;
}

HRESULT CreateTypeInfo(const InterfaceInfo& info, IUnknown* owner, ITypeInfo** out) {
  return CreateObject<TypeInfo>(IID_ITypeInfo, reinterpret_cast<void**>(out), info, owner);
}

}  // namespace winplat
