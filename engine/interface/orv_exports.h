// The engine library's exported interface: its 29 functions and the records that hosts hand
// through them. Hosts bind the library at run time by the decorated names below (the name,
// "@" and the bytes of its arguments in the platform's standard-call form, four per argument);
// the library also declares its definitions through this header, so that both sides share one
// set of types.
//
// Handles are opaque and made and freed only by the engine. The render records carry a pixel
// pointer and pass only between our own modules, so they take the natural layout of the
// build; the info records carry none and keep their fixed bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

#define ORV_API extern "C" __attribute__((visibility("default")))

struct FxHandleState;
struct GuiHandleState;
using FxHandle = FxHandleState*;    // a render handle
using GuiHandle = GuiHandleState*;  // an editor handle

// ---- Render records ------------------------------------------------------------------------

// Pixel formats of host frames; rows top-down at the row pitch.
inline constexpr std::uint32_t RENDER_FORMAT_BGRA = 1;   // 32 bits B, G, R, A; written with A = 255
inline constexpr std::uint32_t RENDER_FORMAT_BGRX = 2;   // 32 bits B, G, R, x; x is left as it was
inline constexpr std::uint32_t RENDER_FORMAT_BGR24 = 3;  // 24 bits B, G, R
inline constexpr std::uint32_t RENDER_FORMAT_YUY2 = 4;   // 4 bytes per 2 pixels: Y0 U Y1 V
inline constexpr std::uint32_t RENDER_FORMAT_UYVY = 5;   // 4 bytes per 2 pixels: U Y0 V Y1

inline constexpr std::uint32_t RENDER_INPUT_A = 0;
inline constexpr std::uint32_t RENDER_INPUT_B = 1;

// RenderFxInfo flags: either bit renders one field of interlaced frames; the second bit picks
// the second field (the frame's rows 1, 3, 5 ...).
inline constexpr std::uint32_t RENDER_FLAG_FIELD = 4;
inline constexpr std::uint32_t RENDER_FLAG_FIELD_SECOND = 8;
inline constexpr std::uint32_t RENDER_FLAGS_FIELDS = RENDER_FLAG_FIELD | RENDER_FLAG_FIELD_SECOND;

struct RenderFxInput {
  std::uint32_t index;   // RENDER_INPUT_A or RENDER_INPUT_B
  std::uint32_t format;  // RENDER_FORMAT_*
  std::uint8_t* pixels;  // the first row; none when the host has no such input
  std::int32_t pitch;    // bytes from one row to the next
  std::uint32_t width;
  std::uint32_t height;
};

struct RenderFxOutput {
  std::uint32_t format;
  std::uint8_t* pixels;
  std::int32_t pitch;
  std::uint32_t width;
  std::uint32_t height;
};

struct RenderFxInfo {
  double placement;       // the host's placement of the output; kept, not used
  double progress;        // 0 at the start of the effect, 1 at its end
  float quality;          // 0..1; below 0.66 draft rendering, below 0.34 also without extra frames
  std::uint32_t flags;    // RENDER_FLAG_*
};
static_assert(sizeof(RenderFxInfo) == 24 && offsetof(RenderFxInfo, progress) == 8 &&
              offsetof(RenderFxInfo, quality) == 16 && offsetof(RenderFxInfo, flags) == 20);

// ---- Editor records ------------------------------------------------------------------------

#pragma pack(push, 4)
struct GuiPreviewInfo {
  double unused;
  double length;         // preview length in seconds
  double aspect;         // frame aspect (width / height) of the previews
  std::uint32_t flags;   // bit 0: exclusive preview while the editor is open
};
#pragma pack(pop)
static_assert(sizeof(GuiPreviewInfo) == 28 && offsetof(GuiPreviewInfo, length) == 8 &&
              offsetof(GuiPreviewInfo, aspect) == 16 && offsetof(GuiPreviewInfo, flags) == 24);

// The argument of host callback codes 3 and 4: a preview frame's size, then its strips. It
// carries the strip buffer's pointer, so it takes the build's natural layout, as the render
// records do.
struct PreviewSourceRequest {
  std::uint32_t mask;
  std::uint32_t input;   // RENDER_INPUT_*
  std::uint32_t width;
  std::uint32_t height;
  double position;       // in the preview, 0..1
  std::uint32_t format;  // written by the host for code 4
  std::uint8_t* pixels;  // the engine's strip buffer
  std::int32_t pitch;
  std::uint32_t first_row;
};
static_assert(offsetof(PreviewSourceRequest, position) == 16 && offsetof(PreviewSourceRequest, format) == 24 &&
              offsetof(PreviewSourceRequest, pixels) == 24 + sizeof(void*) &&
              offsetof(PreviewSourceRequest, first_row) == 28 + 2 * sizeof(void*));

// A host's callback of an editor handle: code 1 Ok, 2 Cancel, 3 preview size, 4 preview strip.
using HostCallback = std::int32_t (*)(GuiHandle handle, std::int32_t code, void* argument);

// ---- The exports, in binding order ---------------------------------------------------------

ORV_API std::int32_t Orv_Version();
ORV_API FxHandle Orv_NewFx();
ORV_API std::int32_t Orv_FreeFx(FxHandle handle);
ORV_API std::int32_t Orv_ObtainFx(FxHandle handle, const void* record, std::uint32_t size);
ORV_API std::int32_t Orv_ReleaseFx(FxHandle handle);
ORV_API std::int32_t Orv_BeginRenderFxDef(FxHandle handle);
ORV_API std::int32_t Orv_SetRenderFxInput(FxHandle handle, const RenderFxInput* input);
ORV_API std::int32_t Orv_SetRenderFxOutput(FxHandle handle, const RenderFxOutput* output);
ORV_API std::int32_t Orv_SetRenderFxInfo(FxHandle handle, const RenderFxInfo* info);
ORV_API std::int32_t Orv_RenderFx(FxHandle handle);
ORV_API GuiHandle Orv_NewGui();
ORV_API std::int32_t Orv_FreeGui(GuiHandle handle);
ORV_API std::int32_t Orv_SetGuiFx(GuiHandle handle, const void* record, std::uint32_t size);
ORV_API const void* Orv_DlgTmplateGui(GuiHandle handle);
ORV_API const void* Orv_DlgTmplateGui2(GuiHandle handle, std::int32_t full);
ORV_API LRESULT Orv_DlgProc(GuiHandle handle, HANDLE window, UINT message, WPARAM wparam, LPARAM lparam);
ORV_API std::int32_t Orv_GetGuiFx(GuiHandle handle, void* buffer, std::uint32_t size);
ORV_API std::uint32_t Orv_GetGuiFxGernerationID(GuiHandle handle);
ORV_API std::int32_t Orv_GetNumOfStoreFx(FxHandle handle);
ORV_API std::int32_t Orv_GetStoreFx(FxHandle handle, std::int32_t index, void* buffer, std::uint32_t size);
ORV_API std::int32_t Orv_GetStoreFxName(FxHandle handle, std::int32_t index, char* buffer, std::uint32_t size);
ORV_API std::int32_t Orv_SetStoreFxType(FxHandle handle, std::uint32_t type);
ORV_API std::int32_t Orv_ObtainFxByNameA(FxHandle handle, const char* path);
ORV_API std::int32_t Orv_SetGuiNtCallback(GuiHandle handle, HostCallback callback);
ORV_API std::uint32_t Orv_SetGuiUsrData(GuiHandle handle, std::uint32_t value);
ORV_API std::uint32_t Orv_GetGuiUsrData(GuiHandle handle);
ORV_API std::int32_t Orv_SetGuiPreview(GuiHandle handle, const GuiPreviewInfo* info);
ORV_API std::int32_t Orv_GetGuiBoolData(GuiHandle handle, std::int32_t which);
ORV_API GuiHandle Orv_TouchGuiFx(GuiHandle handle);

// ---- Binding -------------------------------------------------------------------------------

// The function types of the exports, for the pointers a host binds.
using OrvVersionFn = decltype(&Orv_Version);
using OrvNewFxFn = decltype(&Orv_NewFx);
using OrvFreeFxFn = decltype(&Orv_FreeFx);
using OrvObtainFxFn = decltype(&Orv_ObtainFx);
using OrvReleaseFxFn = decltype(&Orv_ReleaseFx);
using OrvBeginRenderFxDefFn = decltype(&Orv_BeginRenderFxDef);
using OrvSetRenderFxInputFn = decltype(&Orv_SetRenderFxInput);
using OrvSetRenderFxOutputFn = decltype(&Orv_SetRenderFxOutput);
using OrvSetRenderFxInfoFn = decltype(&Orv_SetRenderFxInfo);
using OrvRenderFxFn = decltype(&Orv_RenderFx);
using OrvNewGuiFn = decltype(&Orv_NewGui);
using OrvFreeGuiFn = decltype(&Orv_FreeGui);
using OrvSetGuiFxFn = decltype(&Orv_SetGuiFx);
using OrvDlgTmplateGuiFn = decltype(&Orv_DlgTmplateGui);
using OrvDlgTmplateGui2Fn = decltype(&Orv_DlgTmplateGui2);
using OrvDlgProcFn = decltype(&Orv_DlgProc);
using OrvGetGuiFxFn = decltype(&Orv_GetGuiFx);
using OrvGetGuiFxGernerationIDFn = decltype(&Orv_GetGuiFxGernerationID);
using OrvGetNumOfStoreFxFn = decltype(&Orv_GetNumOfStoreFx);
using OrvGetStoreFxFn = decltype(&Orv_GetStoreFx);
using OrvGetStoreFxNameFn = decltype(&Orv_GetStoreFxName);
using OrvSetStoreFxTypeFn = decltype(&Orv_SetStoreFxType);
using OrvObtainFxByNameAFn = decltype(&Orv_ObtainFxByNameA);
using OrvSetGuiNtCallbackFn = decltype(&Orv_SetGuiNtCallback);
using OrvSetGuiUsrDataFn = decltype(&Orv_SetGuiUsrData);
using OrvGetGuiUsrDataFn = decltype(&Orv_GetGuiUsrData);
using OrvSetGuiPreviewFn = decltype(&Orv_SetGuiPreview);
using OrvGetGuiBoolDataFn = decltype(&Orv_GetGuiBoolData);
using OrvTouchGuiFxFn = decltype(&Orv_TouchGuiFx);

inline constexpr int kOrvExportCount = 29;

// The decorated names in binding order.
inline constexpr const char* kOrvExportNames[kOrvExportCount] = {
    "Orv_Version@0",          "Orv_NewFx@0",           "Orv_FreeFx@4",
    "Orv_ObtainFx@12",        "Orv_ReleaseFx@4",       "Orv_BeginRenderFxDef@4",
    "Orv_SetRenderFxInput@8", "Orv_SetRenderFxOutput@8", "Orv_SetRenderFxInfo@8",
    "Orv_RenderFx@4",         "Orv_NewGui@0",          "Orv_FreeGui@4",
    "Orv_SetGuiFx@12",        "Orv_DlgTmplateGui@4",   "Orv_DlgTmplateGui2@8",
    "Orv_DlgProc@20",         "Orv_GetGuiFx@12",       "Orv_GetGuiFxGernerationID@4",
    "Orv_GetNumOfStoreFx@4",  "Orv_GetStoreFx@16",     "Orv_GetStoreFxName@16",
    "Orv_SetStoreFxType@8",   "Orv_ObtainFxByNameA@8", "Orv_SetGuiNtCallback@8",
    "Orv_SetGuiUsrData@8",    "Orv_GetGuiUsrData@4",   "Orv_SetGuiPreview@8",
    "Orv_GetGuiBoolData@8",   "Orv_TouchGuiFx@4"};

namespace orv_exports_detail {

template <typename F>
struct ArgumentBytes;
template <typename R, typename... A>
struct ArgumentBytes<R (*)(A...)> {
  static constexpr unsigned value = 4 * sizeof...(A);
};

constexpr unsigned DecoratedBytes(const char* name) {
  while (*name && *name != '@') ++name;
  unsigned n = 0;
  if (*name) ++name;
  for (; *name; ++name) n = n * 10 + static_cast<unsigned>(*name - '0');
  return n;
}

template <typename F>
constexpr bool Decorated(int index) {
  return DecoratedBytes(kOrvExportNames[index]) == ArgumentBytes<F>::value;
}

}  // namespace orv_exports_detail

// Each decorated name counts its function's arguments.
static_assert(orv_exports_detail::Decorated<OrvVersionFn>(0) && orv_exports_detail::Decorated<OrvNewFxFn>(1) &&
              orv_exports_detail::Decorated<OrvFreeFxFn>(2) && orv_exports_detail::Decorated<OrvObtainFxFn>(3) &&
              orv_exports_detail::Decorated<OrvReleaseFxFn>(4) &&
              orv_exports_detail::Decorated<OrvBeginRenderFxDefFn>(5) &&
              orv_exports_detail::Decorated<OrvSetRenderFxInputFn>(6) &&
              orv_exports_detail::Decorated<OrvSetRenderFxOutputFn>(7) &&
              orv_exports_detail::Decorated<OrvSetRenderFxInfoFn>(8) && orv_exports_detail::Decorated<OrvRenderFxFn>(9) &&
              orv_exports_detail::Decorated<OrvNewGuiFn>(10) && orv_exports_detail::Decorated<OrvFreeGuiFn>(11) &&
              orv_exports_detail::Decorated<OrvSetGuiFxFn>(12) &&
              orv_exports_detail::Decorated<OrvDlgTmplateGuiFn>(13) &&
              orv_exports_detail::Decorated<OrvDlgTmplateGui2Fn>(14) &&
              orv_exports_detail::Decorated<OrvDlgProcFn>(15) && orv_exports_detail::Decorated<OrvGetGuiFxFn>(16) &&
              orv_exports_detail::Decorated<OrvGetGuiFxGernerationIDFn>(17) &&
              orv_exports_detail::Decorated<OrvGetNumOfStoreFxFn>(18) &&
              orv_exports_detail::Decorated<OrvGetStoreFxFn>(19) &&
              orv_exports_detail::Decorated<OrvGetStoreFxNameFn>(20) &&
              orv_exports_detail::Decorated<OrvSetStoreFxTypeFn>(21) &&
              orv_exports_detail::Decorated<OrvObtainFxByNameAFn>(22) &&
              orv_exports_detail::Decorated<OrvSetGuiNtCallbackFn>(23) &&
              orv_exports_detail::Decorated<OrvSetGuiUsrDataFn>(24) &&
              orv_exports_detail::Decorated<OrvGetGuiUsrDataFn>(25) &&
              orv_exports_detail::Decorated<OrvSetGuiPreviewFn>(26) &&
              orv_exports_detail::Decorated<OrvGetGuiBoolDataFn>(27) &&
              orv_exports_detail::Decorated<OrvTouchGuiFxFn>(28));
