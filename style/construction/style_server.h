// A style module as an in-process server: its identity (classes, ProgIDs, type library), the
// COM object around a concrete style, the two component categories by which the host finds
// styles and texts, and registration through one registry script written for both classes.
// Each style module is this server over its own definition (style/definitions).
#pragma once

#include <string>

#include "platform/com/server.h"
#include "style/construction/generic_style.h"

// The categories the host lists styles and texts by.
inline constexpr CATID CATID_PelaroStyles{0x390F9E99, 0x171D, 0x4A3B, {0xA1, 0x85, 0xA0, 0xE4, 0x95, 0xBA, 0x86, 0xD0}};
inline constexpr CATID CATID_PelaroTexts{0xFD8ABB6D, 0xB549, 0x4A66, {0x94, 0xA9, 0x3C, 0x36, 0x0C, 0xD7, 0x04, 0x90}};

// The identity of one style module.
struct StyleModuleIdentity {
  const char* baseName;    // the module's file name without extension, e.g. "S40713_Kelvane_A"
  const char* styleClass;  // the style class's name; the text class's is this + "Text"
  CLSID styleClsid;
  const char* styleClsidText;  // as the registry script writes it
  CLSID textClsid;
  const char* textClsidText;
  GUID libid;
  const char* libidText;
  const char* libraryName;  // e.g. "S40713_KELVANE_ALib"
  // Makes the style object of the module.
  HRESULT (*createStyle)(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);
  // Makes the text object of the module, which builds the title and credits timelines.
  HRESULT (*createText)(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);
};

// The COM identity of a concrete style: IUnknown, IPLStyle and IPLMakeStat. Its count is a
// plain counter, as the object is used from one thread at a time; it holds its server, when
// it has one, while it lives.
template <typename Style>
class StyleObject final : public Style {
 public:
  StyleObject(winplat::ComServer* server, const std::string& module_path) : Style(module_path), server_(server) {
    if (server_) server_->Lock();
  }
  ~StyleObject() override {
    if (server_) server_->Unlock();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom(
        {{&IID_IPLStyle, static_cast<IPLStyle*>(this)}, {&IID_IPLMakeStat, static_cast<IPLMakeStat*>(this)}}, iid,
        out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  winplat::ComServer* server_;
  ULONG refs_ = 0;
};

// A new style object of the server's module answering iid.
template <typename Style>
HRESULT CreateStyleObject(winplat::ComServer& server, IUnknown*, REFIID iid, void** out) {
  return winplat::CreateObject<StyleObject<Style>>(iid, out, &server, server.ModulePath());
}

// Registers the category with its description (locale 1033) and marks the class as
// implementing it; the answer is the marking's.
HRESULT RegisterStyleCategories(REFCLSID clsid, REFCATID category, const char16_t* description);

// The server of a style module over its identity; the module's entry points are answered by
// it (style_module.cpp).
class StyleServer {
 public:
  explicit StyleServer(const StyleModuleIdentity& identity);
  StyleServer(const StyleServer&) = delete;
  StyleServer& operator=(const StyleServer&) = delete;

  winplat::ComServer& Server() { return server_; }
  // The categories first, then the classes and the type library.
  HRESULT Register();
  // The classes and the type library; the categories stay.
  HRESULT Unregister();
  // Writes (TRUE) or removes one class's registry entries.
  HRESULT UpdateRegistry(bool text_class, BOOL register_class);

 private:
  const StyleModuleIdentity& identity_;
  std::string textClass_;
  std::string styleDescription_;
  std::string textDescription_;
  std::string libraryDescription_;
  winplat::ClassEntry map_[2];
  winplat::CoclassInfo coclasses_[2];
  winplat::TypeLibrary library_;
  winplat::ComServer server_;
};

// A new text object of the server's module answering iid.
HRESULT CreateTextObject(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);
