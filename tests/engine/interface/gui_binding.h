// The editor-handle exports of the engine library, bound by their decorated names as a host
// binds them.
#pragma once

#include "engine/interface/orv_exports.h"
#include "platform/win/modules.h"

// Borrows the module without holding a reference, so the pointers are good only while the library
// stays loaded. The number after @ is the size of the arguments in bytes on the stack of 32-bit
// stdcall: the dialog procedure's five arguments of four bytes make @20.
struct GuiExports {
  explicit GuiExports(HMODULE m)
      : new_gui(Get<OrvNewGuiFn>(m, "Orv_NewGui@0")),
        free_gui(Get<OrvFreeGuiFn>(m, "Orv_FreeGui@4")),
        set_fx(Get<OrvSetGuiFxFn>(m, "Orv_SetGuiFx@12")),
        get_fx(Get<OrvGetGuiFxFn>(m, "Orv_GetGuiFx@12")),
        generation(Get<OrvGetGuiFxGernerationIDFn>(m, "Orv_GetGuiFxGernerationID@4")),
        touch(Get<OrvTouchGuiFxFn>(m, "Orv_TouchGuiFx@4")),
        set_callback(Get<OrvSetGuiNtCallbackFn>(m, "Orv_SetGuiNtCallback@8")),
        set_user(Get<OrvSetGuiUsrDataFn>(m, "Orv_SetGuiUsrData@8")),
        get_user(Get<OrvGetGuiUsrDataFn>(m, "Orv_GetGuiUsrData@4")),
        set_preview(Get<OrvSetGuiPreviewFn>(m, "Orv_SetGuiPreview@8")),
        bool_data(Get<OrvGetGuiBoolDataFn>(m, "Orv_GetGuiBoolData@8")),
        template1(Get<OrvDlgTmplateGuiFn>(m, "Orv_DlgTmplateGui@4")),
        template2(Get<OrvDlgTmplateGui2Fn>(m, "Orv_DlgTmplateGui2@8")),
        dialog(Get<OrvDlgProcFn>(m, "Orv_DlgProc@20")) {}

  template <typename Fn>
  static Fn Get(HMODULE m, const char* name) {
    // The cast checks nothing, so the type must be the one that belongs to the name.
    // GetProcAddress returns null for a name the module does not export, and that null is kept in
    // the field; the constructor does not report it.
    return reinterpret_cast<Fn>(GetProcAddress(m, name));
  }

  OrvNewGuiFn new_gui;
  OrvFreeGuiFn free_gui;
  OrvSetGuiFxFn set_fx;
  OrvGetGuiFxFn get_fx;
  OrvGetGuiFxGernerationIDFn generation;
  OrvTouchGuiFxFn touch;
  OrvSetGuiNtCallbackFn set_callback;
  OrvSetGuiUsrDataFn set_user;
  OrvGetGuiUsrDataFn get_user;
  OrvSetGuiPreviewFn set_preview;
  OrvGetGuiBoolDataFn bool_data;
  OrvDlgTmplateGuiFn template1;
  OrvDlgTmplateGui2Fn template2;
  OrvDlgProcFn dialog;
};
