// A fake engine library for the transition module's tests. Each export writes its name and
// arguments into a log that the test reads through FakeEngine_LastCall, and answers a value
// made from its arguments, or 0 when the test refused it (FakeEngine_Refuse). The render and
// store exports also note, in a journal of the calling thread, what a frame tells them
// (FakeEngine_Journal). The editor handle that Orv_NewGui answers is a small editor of its
// own once its template was asked for (FakeEditor below). Built three times: a good one, one whose Orv_Version answers
// FAKE_ENGINE_VERSION (3), and one without Orv_TouchGuiFx (FAKE_ENGINE_WITHOUT_TOUCH).
// Attach and detach count themselves in the environment, which outlives the module.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/interface/orv_exports.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"

#ifndef FAKE_ENGINE_VERSION
#define FAKE_ENGINE_VERSION 2
#endif

namespace {

// Per thread, so that objects on several threads do not share one log; plain buffers, since
// a thread-local object with a destructor would keep the module loaded until its threads end.
thread_local char g_last[256];
thread_local char g_journal[4096];
thread_local char g_refused[64];

// Notes a line in the journal; lines that no longer fit are dropped.
template <typename... A>
void Note(const char* format, A... args) {
  const std::size_t at = std::strlen(g_journal);
  if constexpr (sizeof...(A) == 0)
    std::snprintf(g_journal + at, sizeof g_journal - at, "%s", format);
  else
    std::snprintf(g_journal + at, sizeof g_journal - at, format, args...);
}

// The answer of an export: its own, or 0 when the test refused it.
template <typename T>
T Answer(const char* name, T value) {
  return std::strcmp(g_refused, name) == 0 ? T{} : value;
}

// Numbers are written with snprintf: the library's own number formatting would make this
// module one that the loader never unloads.
template <typename... A>
void Log(const char* name, A... args) {
  int at = std::snprintf(g_last, sizeof g_last, "%s", name);
  ((at += std::snprintf(g_last + at, sizeof g_last - static_cast<size_t>(at), " %lld", static_cast<long long>(args))),
   ...);
}

template <typename T>
long long Id(T* p) {
  return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p));
}

void Count(const char* variable) {
  const char* now = std::getenv(variable);
  char text[16];
  std::snprintf(text, sizeof text, "%d", (now ? std::atoi(now) : 0) + 1);
  setenv(variable, text, 1);
}

BOOL FakeMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Count("ORV_FAKE_ENGINE_ATTACHES");
  if (reason == DLL_PROCESS_DETACH) Count("ORV_FAKE_ENGINE_DETACHES");
  return TRUE;
}

FxHandle FxOf(long long v) { return reinterpret_cast<FxHandle>(static_cast<std::uintptr_t>(v)); }
GuiHandle GuiOf(long long v) { return reinterpret_cast<GuiHandle>(static_cast<std::uintptr_t>(v)); }

// The editor: a page with two buttons, "Edit" (the effect changes: a record of 96 bytes whose
// data count up from the number of edits) and "Grow" (the effect's record becomes 5000
// bytes). As the engine's editor does, it moves the generation counter once when the effect
// changes and once more when the next Orv_GetGuiFx encodes the change; its timer ticks every
// kEditorTick milliseconds while its page is open. Any other handle answers as the exports
// above, by numbers.
constexpr long long kEditorHandle = 0x2000;
constexpr std::uint32_t kEditorRecordMax = 8192;
constexpr std::uint32_t kEditedSize = 96;
constexpr std::uint32_t kGrownSize = 5000;
constexpr WORD kEditButton = 1001;
constexpr WORD kGrowButton = 1002;
constexpr UINT_PTR kEditorTimer = 7;
constexpr UINT kEditorTick = 100;

struct FakeEditor {
  bool open = false;
  std::uint32_t generation = 0;
  std::uint32_t encoded = 0;
  std::uint32_t edits = 0;
  std::uint32_t pending = 0;  // the size of the change not yet encoded; 0: none
  std::uint32_t size = 0;
  std::uint8_t record[kEditorRecordMax] = {};
};
FakeEditor g_editor;

const DLGITEMTEMPLATE kEditorItems[] = {
    {SS_LEFT | WS_VISIBLE, 0, 8, 8, 180, 10, 0xFFFF, "Static", "The effect editor stands here."},
    {BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 8, 24, 50, 14, kEditButton, "Button", "Edit"},
    {BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 64, 24, 50, 14, kGrowButton, "Button", "Grow"},
};
const DLGTEMPLATE kEditorTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 3, 0, 0, 200, 60, nullptr, "", 8,
                                  "MS Sans Serif", kEditorItems};

bool IsEditor(GuiHandle h) { return Id(h) == kEditorHandle; }

// The record the next encoding makes: a head of 76 bytes (valid, stamp, reserved, data
// length) and data that count up from the number of edits.
void Encode(std::uint32_t size) {
  std::memset(g_editor.record, 0, size);
  const std::uint32_t head[2] = {1, g_editor.edits};
  std::memcpy(g_editor.record, head, sizeof head);
  const std::uint32_t data_length = size - 80;
  std::memcpy(g_editor.record + 72, &data_length, sizeof data_length);
  for (std::uint32_t i = 0; i < data_length; ++i)
    g_editor.record[76 + i] = static_cast<std::uint8_t>(g_editor.edits + i);
  g_editor.size = size;
}

void Change(std::uint32_t size) {
  ++g_editor.edits;
  g_editor.pending = size;
  ++g_editor.generation;
  Note("Edit %u;", size);
}

}  // namespace

WINPLAT_MODULE_ENTRY(FakeMain)

ORV_API const char* FakeEngine_LastCall() { return g_last; }
// The journal of the calling thread, which the call empties.
ORV_API void FakeEngine_TakeJournal(char* out, std::size_t size) {
  std::snprintf(out, size, "%s", g_journal);
  g_journal[0] = '\0';
}
// The export of that name (without "Orv_") answers 0 on the calling thread; null: none.
ORV_API void FakeEngine_Refuse(const char* name) { std::snprintf(g_refused, sizeof g_refused, "%s", name ? name : ""); }
// The record the editor holds now, with its size; -1 when it does not fit.
ORV_API std::int32_t FakeEngine_EditorRecord(void* out, std::uint32_t size) {
  if (size < g_editor.size) return -1;
  std::memcpy(out, g_editor.record, g_editor.size);
  return static_cast<std::int32_t>(g_editor.size);
}

std::int32_t Orv_Version() { return FAKE_ENGINE_VERSION; }
FxHandle Orv_NewFx() {
  Log("NewFx");
  return FxOf(0x1000);
}
std::int32_t Orv_FreeFx(FxHandle h) {
  Log("FreeFx", Id(h));
  return 1;
}
std::int32_t Orv_ObtainFx(FxHandle h, const void* record, std::uint32_t size) {
  Log("ObtainFx", Id(h), Id(record), size);
  Note("ObtainFx %u;", size);
  return Answer("ObtainFx", 3);
}
std::int32_t Orv_ReleaseFx(FxHandle h) {
  Log("ReleaseFx", Id(h));
  Note("ReleaseFx;");
  return 1;
}
std::int32_t Orv_BeginRenderFxDef(FxHandle h) {
  Log("BeginRenderFxDef", Id(h));
  Note("BeginRenderFxDef;");
  return Answer("BeginRenderFxDef", 5);
}
std::int32_t Orv_SetRenderFxInput(FxHandle h, const RenderFxInput* input) {
  Log("SetRenderFxInput", Id(h), Id(input));
  // An input's pixels are told apart by their first byte.
  if (input->pixels)
    Note("SetRenderFxInput %u %u %ux%u #%u;", input->index, input->format, input->width, input->height,
         static_cast<unsigned>(input->pixels[0]));
  else
    Note("SetRenderFxInput %u %u %ux%u none;", input->index, input->format, input->width, input->height);
  return Answer("SetRenderFxInput", 6);
}
std::int32_t Orv_SetRenderFxOutput(FxHandle h, const RenderFxOutput* output) {
  Log("SetRenderFxOutput", Id(h), Id(output));
  Note("SetRenderFxOutput %u %ux%u;", output->format, output->width, output->height);
  return Answer("SetRenderFxOutput", 7);
}
std::int32_t Orv_SetRenderFxInfo(FxHandle h, const RenderFxInfo* info) {
  Log("SetRenderFxInfo", Id(h), Id(info));
  Note("SetRenderFxInfo %g %g %g %u;", info->placement, info->progress, static_cast<double>(info->quality),
       info->flags);
  return Answer("SetRenderFxInfo", 8);
}
std::int32_t Orv_RenderFx(FxHandle h) {
  Log("RenderFx", Id(h));
  Note("RenderFx;");
  return Answer("RenderFx", 9);
}
GuiHandle Orv_NewGui() {
  Log("NewGui");
  return GuiOf(kEditorHandle);
}
std::int32_t Orv_FreeGui(GuiHandle h) {
  Log("FreeGui", Id(h));
  if (IsEditor(h)) {
    Note("FreeGui;");
    g_editor = FakeEditor{};
  }
  return 1;
}
std::int32_t Orv_SetGuiFx(GuiHandle h, const void* record, std::uint32_t size) {
  Log("SetGuiFx", Id(h), Id(record), size);
  if (!IsEditor(h)) return 12;
  if (size > kEditorRecordMax) return 0;
  Note("SetGuiFx %u;", size);
  if (size == g_editor.size && std::memcmp(record, g_editor.record, size) == 0) return 1;
  std::memcpy(g_editor.record, record, size);
  g_editor.size = size;
  ++g_editor.generation;
  return 1;
}
const void* Orv_DlgTmplateGui(GuiHandle h) {
  Log("DlgTmplateGui", Id(h));
  if (!IsEditor(h)) return reinterpret_cast<const void*>(0x3000);
  g_editor.open = true;
  return &kEditorTemplate;
}
const void* Orv_DlgTmplateGui2(GuiHandle h, std::int32_t full) {
  Log("DlgTmplateGui2", Id(h), full);
  return reinterpret_cast<const void*>(0x3001);
}
LRESULT Orv_DlgProc(GuiHandle h, HANDLE window, UINT message, WPARAM wparam, LPARAM lparam) {
  Log("DlgProc", Id(h), Id(window), message, static_cast<long long>(wparam), lparam);
  if (!g_editor.open) return 15;
  const auto dialog = static_cast<HWND>(window);
  Note("DlgProc %#x;", message);
  switch (message) {
    case WM_INITDIALOG:
      SetTimer(dialog, kEditorTimer, kEditorTick, nullptr);
      return TRUE;
    case WM_DESTROY:
      KillTimer(dialog, kEditorTimer);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) != kEditButton && LOWORD(wparam) != kGrowButton) return FALSE;
      Change(LOWORD(wparam) == kEditButton ? kEditedSize : kGrownSize);
      return TRUE;
    default:
      return FALSE;
  }
}
std::int32_t Orv_GetGuiFx(GuiHandle h, void* buffer, std::uint32_t size) {
  Log("GetGuiFx", Id(h), Id(buffer), size);
  if (!IsEditor(h)) return 16;
  Note("GetGuiFx %u;", size);
  if (g_editor.generation != g_editor.encoded) {
    g_editor.encoded = g_editor.generation;
    if (g_editor.pending) {
      Encode(g_editor.pending);
      g_editor.pending = 0;
      ++g_editor.generation;
    }
  }
  if (size < g_editor.size) return -1;
  std::memcpy(buffer, g_editor.record, g_editor.size);
  return static_cast<std::int32_t>(g_editor.size);
}
std::uint32_t Orv_GetGuiFxGernerationID(GuiHandle h) {
  Log("GetGuiFxGernerationID", Id(h));
  return IsEditor(h) ? g_editor.generation : 17;
}
std::int32_t Orv_GetNumOfStoreFx(FxHandle h) {
  Log("GetNumOfStoreFx", Id(h));
  return 18;
}
std::int32_t Orv_GetStoreFx(FxHandle h, std::int32_t index, void* buffer, std::uint32_t size) {
  Log("GetStoreFx", Id(h), index, Id(buffer), size);
  return 19;
}
std::int32_t Orv_GetStoreFxName(FxHandle h, std::int32_t index, char* buffer, std::uint32_t size) {
  Log("GetStoreFxName", Id(h), index, Id(buffer), size);
  return 20;
}
std::int32_t Orv_SetStoreFxType(FxHandle h, std::uint32_t type) {
  Log("SetStoreFxType", Id(h), type);
  Note("SetStoreFxType %u;", type);
  return 21;
}
std::int32_t Orv_ObtainFxByNameA(FxHandle h, const char* path) {
  Log("ObtainFxByNameA", Id(h), Id(path));
  Note("ObtainFxByNameA %s;", path ? path : "(null)");
  return 22;
}
std::int32_t Orv_SetGuiNtCallback(GuiHandle h, HostCallback callback) {
  Log("SetGuiNtCallback", Id(h), callback ? 1 : 0);
  return 23;
}
std::uint32_t Orv_SetGuiUsrData(GuiHandle h, std::uint32_t value) {
  Log("SetGuiUsrData", Id(h), value);
  return 24;
}
std::uint32_t Orv_GetGuiUsrData(GuiHandle h) {
  Log("GetGuiUsrData", Id(h));
  return 25;
}
std::int32_t Orv_SetGuiPreview(GuiHandle h, const GuiPreviewInfo* info) {
  Log("SetGuiPreview", Id(h), Id(info));
  return 26;
}
std::int32_t Orv_GetGuiBoolData(GuiHandle h, std::int32_t which) {
  Log("GetGuiBoolData", Id(h), which);
  return 27;
}
#ifndef FAKE_ENGINE_WITHOUT_TOUCH
GuiHandle Orv_TouchGuiFx(GuiHandle h) {
  Log("TouchGuiFx", Id(h));
  return h;
}
#endif
