// The transition module's binding to the engine library, which it does not link against:
// the first object that needs the engine loads the library named in the registry and binds
// its 29 exports; the last one to let go frees it. A failed attempt is not repeated for the
// rest of the process.
//
// Every engine call of the module goes through one wrapper per export, with the export's
// arguments; while the engine is not bound a wrapper does nothing and answers a fixed value.
// The wrappers take no lock: an object calls them only between its own successful
// EngineLoad and its EngineUnload, while the table cannot change.
#pragma once

#include <cstdint>
#include <string>

#include "engine/interface/orv_exports.h"
#include "platform/win/modules.h"

// The registry value that names the engine library: a full Windows path, under
// HKEY_LOCAL_MACHINE.
inline constexpr char kEngineKey[] = "SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0";
inline constexpr char kEngineValue[] = "dsdll";
// The interface version the module speaks.
inline constexpr std::int32_t kEngineVersion = 2;

// Takes a reference on the engine, loading and binding it when this is the first and no
// attempt has failed before. Non-zero when the engine is bound after the call.
int EngineLoad();
// Drops a reference taken by EngineLoad (nothing when the engine is not loaded); the last
// one frees the library, and a later EngineLoad loads it again.
void EngineUnload();
// The engine library's module while it is bound, else null.
HMODULE EngineModuleHandle();
// A text value of the engine's key, of at most 1023 bytes; false when it is missing or longer.
bool EngineKeyText(const char* name, std::string* text);

FxHandle EngineNewFx();                                                                              // unbound: null
void EngineFreeFx(FxHandle handle);                                                                  // unbound: nothing
std::int32_t EngineObtainFx(FxHandle handle, const void* record, std::uint32_t size);                // unbound: 0
void EngineReleaseFx(FxHandle handle);                                                               // unbound: nothing
std::int32_t EngineBeginRenderFxDef(FxHandle handle);                                                // unbound: 0
std::int32_t EngineSetRenderFxInput(FxHandle handle, const RenderFxInput* input);                    // unbound: 0
std::int32_t EngineSetRenderFxOutput(FxHandle handle, const RenderFxOutput* output);                 // unbound: 0
std::int32_t EngineSetRenderFxInfo(FxHandle handle, const RenderFxInfo* info);                       // unbound: 0
std::int32_t EngineRenderFx(FxHandle handle);                                                        // unbound: 0
GuiHandle EngineNewGui();                                                                            // unbound: null
void EngineFreeGui(GuiHandle handle);                                                                // unbound: nothing
std::int32_t EngineSetGuiFx(GuiHandle handle, const void* record, std::uint32_t size);               // unbound: 0
const void* EngineDlgTmplateGui(GuiHandle handle);                                                   // unbound: null
const void* EngineDlgTmplateGui2(GuiHandle handle, std::int32_t full);                               // unbound: null
LRESULT EngineDlgProc(GuiHandle handle, HANDLE window, UINT message, WPARAM wparam, LPARAM lparam);  // unbound: 0
std::int32_t EngineGetGuiFx(GuiHandle handle, void* buffer, std::uint32_t size);                     // unbound: -1
std::uint32_t EngineGetGuiFxGernerationID(GuiHandle handle);                                         // unbound: 0
std::int32_t EngineGetNumOfStoreFx(FxHandle handle);                                                 // unbound: -1
std::int32_t EngineGetStoreFx(FxHandle handle, std::int32_t index, void* buffer, std::uint32_t size);  // unbound: -1
std::int32_t EngineGetStoreFxName(FxHandle handle, std::int32_t index, char* buffer, std::uint32_t size);  // unbound: 0
std::int32_t EngineSetStoreFxType(FxHandle handle, std::uint32_t type);                                    // unbound: 0
std::int32_t EngineObtainFxByNameA(FxHandle handle, const char* path);                                     // unbound: 0
std::int32_t EngineSetGuiNtCallback(GuiHandle handle, HostCallback callback);                              // unbound: 0
void EngineSetGuiUsrData(GuiHandle handle, std::uint32_t value);                 // unbound: nothing
std::uint32_t EngineGetGuiUsrData(GuiHandle handle);                             // unbound: 0
std::int32_t EngineSetGuiPreview(GuiHandle handle, const GuiPreviewInfo* info);  // unbound: 0
std::int32_t EngineGetGuiBoolData(GuiHandle handle, std::int32_t which);         // unbound: 0
void EngineTouchGuiFx(GuiHandle handle);                                         // unbound: nothing
