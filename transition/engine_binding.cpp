/*
 * Resolves a library's exports at run time into one table of function pointers and calls through
 * it. EngineLoad finds the path in the registry, loads the file and lets BindExports fill the
 * table; EngineUnload undoes this when the count of loads reaches zero. The wrappers below read
 * their table entry by its Export index and cast it to the matching function type. An empty entry
 * is how they know that no engine is bound, so the table is cleared on each path that frees the
 * library.
 */
#include "transition/engine_binding.h"

#include <mutex>

#include "platform/win/error.h"
#include "platform/win/path_map.h"
#include "platform/win/registry.h"

namespace {

// Places in the table, in binding order (kOrvExportNames).
enum Export {
  // Each enumerator indexes both g_table and kOrvExportNames, so the order here must be the order
  // of the names. The assertion below compares only the counts: two swapped entries would still
  // compile and call the wrong export.
  kVersion,
  kNewFx,
  kFreeFx,
  kObtainFx,
  kReleaseFx,
  kBeginRenderFxDef,
  kSetRenderFxInput,
  kSetRenderFxOutput,
  kSetRenderFxInfo,
  kRenderFx,
  kNewGui,
  kFreeGui,
  kSetGuiFx,
  kDlgTmplateGui,
  kDlgTmplateGui2,
  kDlgProc,
  kGetGuiFx,
  kGetGuiFxGernerationID,
  kGetNumOfStoreFx,
  kGetStoreFx,
  kGetStoreFxName,
  kSetStoreFxType,
  kObtainFxByNameA,
  kSetGuiNtCallback,
  kSetGuiUsrData,
  kGetGuiUsrData,
  kSetGuiPreview,
  kGetGuiBoolData,
  kTouchGuiFx,
  kExportCount
};
static_assert(kExportCount == kOrvExportCount);

// The engine key's values are read into a buffer of this size with one byte kept for the
// terminator, so a path of 1023 characters or more does not fit and is refused.
constexpr DWORD kPathBuffer = 1024;

// The binding lock serialises EngineLoad and EngineUnload: the module, the count, the armed
// flag and the table change together under it.
std::mutex g_binding_lock;
HMODULE g_module = nullptr;
// Successful loads not yet matched by an unload; it means something only while g_module is set.
std::int32_t g_load_count = 0;
// True while a load may be attempted. It drops before the attempt and rises again only when a
// bound library is freed, which is what makes a failure final.
bool g_load_armed = true;
FARPROC g_table[kExportCount] = {};

void ClearTable() {
  for (FARPROC& entry : g_table) entry = nullptr;
}

// Expects the caller to hold the binding lock and to clear the table on false, since a missing
// export leaves the entries before it filled.
bool BindExports(HMODULE module) {
  const auto version = reinterpret_cast<OrvVersionFn>(GetProcAddress(module, kOrvExportNames[kVersion]));
  // The version is asked before any other name is looked up, and must be equal: with
  // kEngineVersion at 2, a library answering 3 is refused just like one answering 1.
  if (!version || version() != kEngineVersion) return false;
  g_table[kVersion] = reinterpret_cast<FARPROC>(version);
  for (int i = kVersion + 1; i < kExportCount; ++i) {
    g_table[i] = GetProcAddress(module, kOrvExportNames[i]);
    // Every export is required. A wrapper can therefore treat a null entry as an unbound engine
    // and need not consider a partly bound one.
    if (!g_table[i]) return false;
  }
  return true;
}

// The engine's file from the registry, or false. The value is a Windows path; it must name
// the library's full path, so that nothing is looked for in the working directory or along
// a search path.
bool EnginePath(std::string* path) {
  // Each test guards the next: the value must be readable, not empty, and mappable before
  // mapped.relative has a meaning. *path is written only when all of them pass.
  std::string value;
  winplat::MappedPath mapped;
  if (!EngineKeyText(kEngineValue, &value) || value.empty() || !winplat::MapPath(value.c_str(), &mapped) ||
      mapped.relative)
    return false;
  *path = mapped.path;
  return true;
}

// The cast is unchecked, so Fn must be the type of the export that the index names. It gives null
// while the table is empty.
template <typename Fn>
Fn Entry(Export which) {
  return reinterpret_cast<Fn>(g_table[which]);
}

}  // namespace

// Reads the value anew on each call and needs no bound engine. *text is left alone on failure.
bool EngineKeyText(const char* name, std::string* text) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEngineKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char value[kPathBuffer];
  // One byte less than the buffer is offered, so a terminator fits after even a full read: 1023
  // bytes of data end at index 1022 and the zero goes to 1023. Longer data makes the query fail.
  DWORD size = kPathBuffer - 1;
  const LONG read = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return false;
  // The data need not end in a zero of their own.
  value[size < kPathBuffer ? size : kPathBuffer - 1] = '\0';
  *text = value;
  return true;
}

int EngineLoad() {
  std::lock_guard<std::mutex> guard(g_binding_lock);
  // With a library already bound the attempt is skipped and only the count grows.
  if (!g_module && g_load_armed) {
    g_load_armed = false;
    g_load_count = 0;
    std::string path;
    if (EnginePath(&path)) {
      g_module = LoadLibraryA(path.c_str());
      // A library that does not bind completely is let go at once, and the table emptied, so that
      // no wrapper can call into it.
      if (g_module && !BindExports(g_module)) {
        FreeLibrary(g_module);
        g_module = nullptr;
        ClearTable();
      }
    }
  }
  // Only a success is counted, so a caller that got zero holds no reference.
  if (g_module) ++g_load_count;
  return g_module != nullptr;
}

void EngineUnload() {
  std::lock_guard<std::mutex> guard(g_binding_lock);
  if (!g_module) return;
  // After two loads the count is 2: the first unload leaves 1 and returns here, the second reaches
  // 0 and frees the library.
  if (--g_load_count > 0) return;
  FreeLibrary(g_module);
  g_module = nullptr;
  g_load_armed = true;
  // Without this the wrappers would go on calling addresses in a library that is no longer mapped.
  ClearTable();
}

// Takes the lock, unlike the wrappers. The handle is borrowed: it adds no reference and is good
// only while the caller's own EngineLoad stands.
HMODULE EngineModuleHandle() {
  std::lock_guard<std::mutex> guard(g_binding_lock);
  return g_module;
}

// The wrappers from here on share one shape: fetch the entry, call it if present, else give a
// neutral answer. Callers see an unbound engine as an ordinary failure.
FxHandle EngineNewFx() {
  const auto fn = Entry<OrvNewFxFn>(kNewFx);
  return fn ? fn() : nullptr;
}
void EngineFreeFx(FxHandle handle) {
  if (const auto fn = Entry<OrvFreeFxFn>(kFreeFx)) fn(handle);
}
std::int32_t EngineObtainFx(FxHandle handle, const void* record, std::uint32_t size) {
  const auto fn = Entry<OrvObtainFxFn>(kObtainFx);
  return fn ? fn(handle, record, size) : 0;
}
void EngineReleaseFx(FxHandle handle) {
  if (const auto fn = Entry<OrvReleaseFxFn>(kReleaseFx)) fn(handle);
}
std::int32_t EngineBeginRenderFxDef(FxHandle handle) {
  const auto fn = Entry<OrvBeginRenderFxDefFn>(kBeginRenderFxDef);
  return fn ? fn(handle) : 0;
}
std::int32_t EngineSetRenderFxInput(FxHandle handle, const RenderFxInput* input) {
  const auto fn = Entry<OrvSetRenderFxInputFn>(kSetRenderFxInput);
  return fn ? fn(handle, input) : 0;
}
std::int32_t EngineSetRenderFxOutput(FxHandle handle, const RenderFxOutput* output) {
  const auto fn = Entry<OrvSetRenderFxOutputFn>(kSetRenderFxOutput);
  return fn ? fn(handle, output) : 0;
}
std::int32_t EngineSetRenderFxInfo(FxHandle handle, const RenderFxInfo* info) {
  const auto fn = Entry<OrvSetRenderFxInfoFn>(kSetRenderFxInfo);
  return fn ? fn(handle, info) : 0;
}
std::int32_t EngineRenderFx(FxHandle handle) {
  const auto fn = Entry<OrvRenderFxFn>(kRenderFx);
  return fn ? fn(handle) : 0;
}
// A null handle is what makes the property page's FinalConstruct fail with E_NOINTERFACE.
GuiHandle EngineNewGui() {
  const auto fn = Entry<OrvNewGuiFn>(kNewGui);
  return fn ? fn() : nullptr;
}
void EngineFreeGui(GuiHandle handle) {
  if (const auto fn = Entry<OrvFreeGuiFn>(kFreeGui)) fn(handle);
}
std::int32_t EngineSetGuiFx(GuiHandle handle, const void* record, std::uint32_t size) {
  const auto fn = Entry<OrvSetGuiFxFn>(kSetGuiFx);
  return fn ? fn(handle, record, size) : 0;
}
const void* EngineDlgTmplateGui(GuiHandle handle) {
  const auto fn = Entry<OrvDlgTmplateGuiFn>(kDlgTmplateGui);
  return fn ? fn(handle) : nullptr;
}
const void* EngineDlgTmplateGui2(GuiHandle handle, std::int32_t full) {
  const auto fn = Entry<OrvDlgTmplateGui2Fn>(kDlgTmplateGui2);
  return fn ? fn(handle, full) : nullptr;
}
// The unbound answer of 0 is the FALSE of a dialog procedure, a message not handled.
LRESULT EngineDlgProc(GuiHandle handle, HANDLE window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto fn = Entry<OrvDlgProcFn>(kDlgProc);
  return fn ? fn(handle, window, message, wparam, lparam) : 0;
}
// The unbound answer is -1 because 0 would pass for a length: the page's FetchFromEditor would
// take it as an empty record.
std::int32_t EngineGetGuiFx(GuiHandle handle, void* buffer, std::uint32_t size) {
  const auto fn = Entry<OrvGetGuiFxFn>(kGetGuiFx);
  return fn ? fn(handle, buffer, size) : -1;
}
// The unbound 0 equals the page's initial last_generation_, so a page that has seen no other value
// finds no edit to fetch.
std::uint32_t EngineGetGuiFxGernerationID(GuiHandle handle) {
  const auto fn = Entry<OrvGetGuiFxGernerationIDFn>(kGetGuiFxGernerationID);
  return fn ? fn(handle) : 0;
}
// Here too -1 keeps an unbound engine apart from a count of 0.
std::int32_t EngineGetNumOfStoreFx(FxHandle handle) {
  const auto fn = Entry<OrvGetNumOfStoreFxFn>(kGetNumOfStoreFx);
  return fn ? fn(handle) : -1;
}
std::int32_t EngineGetStoreFx(FxHandle handle, std::int32_t index, void* buffer, std::uint32_t size) {
  const auto fn = Entry<OrvGetStoreFxFn>(kGetStoreFx);
  return fn ? fn(handle, index, buffer, size) : -1;
}
std::int32_t EngineGetStoreFxName(FxHandle handle, std::int32_t index, char* buffer, std::uint32_t size) {
  const auto fn = Entry<OrvGetStoreFxNameFn>(kGetStoreFxName);
  return fn ? fn(handle, index, buffer, size) : 0;
}
std::int32_t EngineSetStoreFxType(FxHandle handle, std::uint32_t type) {
  const auto fn = Entry<OrvSetStoreFxTypeFn>(kSetStoreFxType);
  return fn ? fn(handle, type) : 0;
}
std::int32_t EngineObtainFxByNameA(FxHandle handle, const char* path) {
  const auto fn = Entry<OrvObtainFxByNameAFn>(kObtainFxByNameA);
  return fn ? fn(handle, path) : 0;
}
std::int32_t EngineSetGuiNtCallback(GuiHandle handle, HostCallback callback) {
  const auto fn = Entry<OrvSetGuiNtCallbackFn>(kSetGuiNtCallback);
  return fn ? fn(handle, callback) : 0;
}
void EngineSetGuiUsrData(GuiHandle handle, std::uint32_t value) {
  if (const auto fn = Entry<OrvSetGuiUsrDataFn>(kSetGuiUsrData)) fn(handle, value);
}
std::uint32_t EngineGetGuiUsrData(GuiHandle handle) {
  const auto fn = Entry<OrvGetGuiUsrDataFn>(kGetGuiUsrData);
  return fn ? fn(handle) : 0;
}
std::int32_t EngineSetGuiPreview(GuiHandle handle, const GuiPreviewInfo* info) {
  const auto fn = Entry<OrvSetGuiPreviewFn>(kSetGuiPreview);
  return fn ? fn(handle, info) : 0;
}
std::int32_t EngineGetGuiBoolData(GuiHandle handle, std::int32_t which) {
  const auto fn = Entry<OrvGetGuiBoolDataFn>(kGetGuiBoolData);
  return fn ? fn(handle, which) : 0;
}
void EngineTouchGuiFx(GuiHandle handle) {
  if (const auto fn = Entry<OrvTouchGuiFxFn>(kTouchGuiFx)) fn(handle);
}
