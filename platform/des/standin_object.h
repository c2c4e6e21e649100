// Stand-ins for the outside classes that timelines name: the effects, transitions and sources
// that the editing services would create from a node's class id. They render nothing; they
// exist so that a class the callers probe for can be created and asked for its members.
// Each answers IDispatch with the members callers ask of it, as properties that keep what is
// put into them.
#pragma once

#include <map>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/des/journal.h"

namespace winplat::des {

class StandIn final : public IDispatch, public ObjectRoot, public Journaled {
 public:
  // members: the class's members (the invokers of standin_object.cpp's tables).
  StandIn(ComServer& server, const CLSID& clsid, const InterfaceInfo& members);

  std::string JournalName() const override;

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // ---- IDispatch ----
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepinfo, UINT* arg_error) override;

  // The properties' values, by dispatch id; a property never put reads as zero of its type.
  std::map<DISPID, VARIANT> values;

 private:
  ~StandIn() override;

  const CLSID clsid_;
  const InterfaceInfo& members_;
  const LONG gen_id_;
};

// The members of the text effect: "AutoResize", a long.
extern const InterfaceInfo kTextEffectMembers;
// No members: the classes that callers only create.
extern const InterfaceInfo kNoMembers;

}  // namespace winplat::des
