// Property pages: an object names its pages (ISpecifyPropertyPages); a page (IPropertyPage)
// shows itself in a frame's site (IPropertyPageSite) and edits the objects it is given.
#pragma once

#include "platform/com/unknown.h"
#include "platform/win/win_types.h"

struct MSG;

inline constexpr IID IID_ISpecifyPropertyPages{
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyPage{0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyPageSite{
    0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

// A counted array of GUIDs in task memory (CoTaskMemFree), filled by the callee.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct PROPPAGEINFO {
  ULONG cb;               // the record's size
  LPOLESTR pszTitle;      // task memory
  SIZE size;              // in pixels
  LPOLESTR pszDocString;  // task memory
  LPOLESTR pszHelpFile;   // task memory
  DWORD dwHelpContext;
};

struct ISpecifyPropertyPages : IUnknown {
  static constexpr const IID& kIid = IID_ISpecifyPropertyPages;
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};

struct IPropertyPageSite : IUnknown {
  static constexpr const IID& kIid = IID_IPropertyPageSite;
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
  virtual HRESULT GetLocaleID(LCID* lcid) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
};

struct IPropertyPage : IUnknown {
  static constexpr const IID& kIid = IID_IPropertyPage;
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  virtual HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(UINT show) = 0;
  virtual HRESULT Move(const RECT* rect) = 0;
  // S_OK when dirty, S_FALSE otherwise.
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(LPCOLESTR help_dir) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
};
