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
//
// The engine lock. One recursive lock, owned by the thread that takes it, serialises the
// engine's state: the exports that take it wait for it without limit (Orv_ObtainFx waits at
// most 5 seconds), hold it for the whole call and give it back before they return, except
// for the render hold of Orv_BeginRenderFxDef below. Any thread may call them. Orv_Version,
// Orv_NewFx, Orv_NewGui and Orv_GetGuiBoolData take no lock and may be called from any thread
// too; the editor handle's calls that take none belong on the thread that runs the editor's
// dialog.
//
// Ownership. A pointer passed in is read (or, for a host's buffer, written) during the call
// only; the engine keeps copies of records and descriptors, never the host's pointer to them.
// The one exception is a frame's pixels: their pointers are kept from the descriptor calls to
// Orv_RenderFx, which reads and writes them before it returns. Handles are made and freed by
// the engine only; a freed handle must not be named again.
//
// Records. An effect crosses as a flat record (a 76-byte head, then the effect's blob) whose
// size counts 4 bytes more than head and data: a buffer that receives one holds data length
// + 80 bytes. The engine takes records of at most 8192 bytes; size 0 stands for the empty
// record, which renders and edits as the default effect.

// The interface version, 2: a host refuses an engine that answers anything else. No lock, no
// other effect; may be the first call.
ORV_API std::int32_t Orv_Version();

// A new render handle, not yet holding an effect, or null when memory runs out. The caller owns
// it and frees it with Orv_FreeFx. No lock.
ORV_API FxHandle Orv_NewFx();
// Frees a render handle: under the lock, gives back the handle's render hold when this thread
// holds it, then frees it. No other thread may be using the handle. 1, or 0 for a null handle.
ORV_API std::int32_t Orv_FreeFx(FxHandle handle);
// Gives the handle an effect as a record of size bytes (0: the empty record), copied into the
// handle; the host keeps its buffer. The same bytes as the stored record change nothing; other
// bytes replace the record (and forget a path obtained by name). The handle is then obtained:
// the per-frame calls accept it. 1, or 0, nothing stored, for a null handle or a record the
// engine cannot read whole (larger than 8192 bytes, too short for its head, or a data length
// beyond its size). While an editor with exclusive preview is open, and when the lock cannot
// be had within 5 seconds, the call is refused: 0, and the refusal flag of Orv_GetGuiBoolData
// is set. Waits for the lock at most those 5 seconds.
ORV_API std::int32_t Orv_ObtainFx(FxHandle handle, const void* record, std::uint32_t size);
// Ends the handle's obtained state: the per-frame calls refuse it until the next obtain. The
// stored record stays, so obtaining the same bytes again costs nothing. Gives back the render
// hold when this thread holds it. Takes the lock only when the handle was obtained. 1, or 0
// for a null handle.
ORV_API std::int32_t Orv_ReleaseFx(FxHandle handle);
// Begins a frame: resets the inputs, the output and the frame's info (progress 0, quality 1,
// no flags) and takes the render hold, a second hold of the lock that lasts until
// Orv_RenderFx, Orv_ReleaseFx, Orv_FreeFx or an Orv_SetRenderFxInput with a bad index gives it
// back. So from here to the end of the frame no other thread obtains, renders, browses the
// store or edits; the frame's calls up to Orv_RenderFx are made on this thread. 1, or 0 for a
// handle that is not obtained (which sets the refusal flag).
ORV_API std::int32_t Orv_BeginRenderFxDef(FxHandle handle);
// Describes input A or B of the frame (input->index). The descriptor is copied; its pixels
// must stay readable until Orv_RenderFx returns. 1; 0 for a null handle or descriptor, a
// handle that is not obtained (the refusal flag is set) or an index other than A and B (the
// render hold is given back; the flag is not set).
ORV_API std::int32_t Orv_SetRenderFxInput(FxHandle handle, const RenderFxInput* input);
// Describes the frame's output. The descriptor is copied; its pixels must stay writable until
// Orv_RenderFx returns. 1, or 0 for a null handle or descriptor, or a handle that is not
// obtained (the refusal flag is set).
ORV_API std::int32_t Orv_SetRenderFxOutput(FxHandle handle, const RenderFxOutput* output);
// Sets the frame's progress, quality and field flags (copied). 1, or 0 for a null handle or
// info, or a handle that is not obtained (the refusal flag is set).
ORV_API std::int32_t Orv_SetRenderFxInfo(FxHandle handle, const RenderFxInfo* info);
// Renders the handle's effect at the frame's progress from the inputs into the output, and
// ends the frame: the render hold is given back before the call returns. Without input B (no
// pixels) input A stands for it. Outputs of at most 189 x 159 pixels render without the
// sources' extra frames and the diffusor's trail and borders. A picture that an effect names
// by a relative path (as a store's effects name theirs) is looked for from the current folder,
// then below each folder of the registry value "SearchPath", read when the library is loaded;
// a frame whose mixer mask or texture is found nowhere leaves the output untouched. The empty
// record renders the default effect; a record that is not valid or does not decode, an output
// that cannot be written or a failed render leave the output untouched, and the call still
// answers 1. The process has one renderer, shared by every handle: it is rebuilt when the
// record's bytes or the output size differ from the last frame's, so two handles that
// alternate between effects rebuild at every frame. A frame's trail holds only earlier frames
// of its handle's run: the handle's frames of one record at one output size since its progress
// last went back (or since its first frame); other handles' frames never show in it. The pixel
// conversion into the output may run after the lock was given back, while another thread's
// frame renders; it ends before the call returns. 1, or 0 for a handle that is not obtained
// (the refusal flag is set).
ORV_API std::int32_t Orv_RenderFx(FxHandle handle);

// A new editor handle without a session, holding no record, or null when memory runs out. The
// caller owns it and frees it with Orv_FreeGui. No lock.
ORV_API GuiHandle Orv_NewGui();
// Closes the handle's editor session when it has one (the session saves the effect store when
// it was changed, and ends an exclusive preview) and frees the handle. No lock: call it on the
// editor's thread, once the host's dialog is gone. 1, or 0 for a null handle.
ORV_API std::int32_t Orv_FreeGui(GuiHandle handle);
// Gives the editor handle an effect as a record of size bytes (0: the empty record), copied
// into the handle. The same bytes change nothing; other bytes replace the record, move the
// generation counter and become the edited effect, which an open editor then shows: the
// default effect for the empty record, while a record that holds no readable effect leaves
// the edited effect as it was. 1, or 0, nothing stored, for a null handle or a record the
// engine cannot read whole (larger than 8192 bytes, too short for its head, or a data length
// beyond its size). Under the lock.
ORV_API std::int32_t Orv_SetGuiFx(GuiHandle handle, const void* record, std::uint32_t size);
// Orv_DlgTmplateGui2(handle, 0): opens the editor session and answers the template of the
// editor page a host embeds.
ORV_API const void* Orv_DlgTmplateGui(GuiHandle handle);
// Opens the process's editor session on the handle, once (later calls reuse it), and answers
// the dialog template of the whole editor window (full non-zero: with Ok, Cancel, Undo and
// Reset) or of the page a host embeds (full 0). The session edits the handle's stored effect:
// the default effect for an empty record (valid 0), the record's own effect when its valid
// field says it holds one, also after Orv_TouchGuiFx. Opening asks the host callback, when
// one is set, whether the host supplies the preview frames (code 3 with an all-zero request);
// otherwise the previews show the sample pictures. The template lies in the engine library's
// resources: read-only, valid while the library is loaded; the host creates its dialog from
// it in the library's module, with Orv_DlgProc behind its own procedure. Null for a null
// handle, or when the session cannot open (another handle of the process has one open, or the
// editor cannot start). No
// lock: call it on the thread that will run the dialog.
ORV_API const void* Orv_DlgTmplateGui2(GuiHandle handle, std::int32_t full);
// The editor's dialog procedure for the window made from the template: the editor's answer to
// the message. The handle is not used: the editor works on the process's open session. Under
// the lock, so a frame that another thread is rendering delays it. Call it on the dialog's
// thread.
ORV_API LRESULT Orv_DlgProc(GuiHandle handle, HANDLE window, UINT message, WPARAM wparam, LPARAM lparam);
// Copies the edited effect, as a record, into the host's buffer of size bytes. When the
// generation counter moved since the last copy, the edited effect is encoded again first; a
// changed effect then takes a new record and stamp, which moves the counter once more. The
// record's size (0 when the handle holds none, nothing written), or -1 for a null handle, a
// buffer smaller than the record or no buffer for a record; the encoding has still happened.
// Under the lock.
ORV_API std::int32_t Orv_GetGuiFx(GuiHandle handle, void* buffer, std::uint32_t size);
// The handle's generation counter, which moves whenever the edited effect or the stored record
// changes: a host polls it and calls Orv_GetGuiFx when it moved. 0 for a null handle. No lock.
ORV_API std::uint32_t Orv_GetGuiFxGernerationID(GuiHandle handle);
// The number of effects listed in the store, 0 to 256 (0 unless the store type is 0, and when
// no store could be loaded). The first of the listing calls and Orv_ObtainFxByNameA loads the
// store of the current type, reading its description files under the lock, which holds up
// every render meanwhile; a store that cannot be read is tried again at the next call, a
// loaded one is kept until the library is unloaded. The handle is not used.
ORV_API std::int32_t Orv_GetNumOfStoreFx(FxHandle handle);
// Encodes the listed effect at index (0 to count - 1, in the store's depth-first order) into
// the host's buffer of size bytes, as a record with a new stamp at every call. The record's
// size, or -1 for an index outside the listing, no buffer, or a buffer smaller than the
// record (nothing written). Under the lock; the handle is not used.
ORV_API std::int32_t Orv_GetStoreFx(FxHandle handle, std::int32_t index, void* buffer, std::uint32_t size);
// Copies the name of the listed effect at index (its label in the first language that has
// one: German, English, Italian, French, then the label without language) with its zero into
// the host's buffer of size bytes. 1, or 0, nothing written, for an index outside the listing,
// an effect without a label, no buffer, or a name of size characters or more. Under the lock;
// the handle is not used.
ORV_API std::int32_t Orv_GetStoreFxName(FxHandle handle, std::int32_t index, char* buffer, std::uint32_t size);
// Chooses which store the listing and name calls read: type 0 the store named by the
// registry value "store" (the only type listed), 1 "SettingsPath", 2 "namestore" and then
// "SettingsPath"; any other type counts as 0. It acts only while no store is loaded: once one
// is, the call changes nothing, and every later call of the process keeps answering for the
// loaded store. 1. Under the lock; the handle is not used.
ORV_API std::int32_t Orv_SetStoreFxType(FxHandle handle, std::uint32_t type);
// Gives the render handle the store's entry at path, loading the store when none is loaded.
// The first 254 characters of the path are used. An entry's path is its labels with '/' before
// each, of which only the ASCII letters and digits count ("/classic/wipes/linear/lefttoright"
// for the effect labelled "left to right" in group "linear"); the given path matches an entry
// whose path ends with it, letter case aside, with '*', '?' and '[...]' as wildcards and ';'
// between alternatives (those after the first match only an entry's whole path).
// With a separator ('/', '\' or ':') in the path and a last component that is not empty and
// holds neither a wildcard nor ';', only entries labelled exactly as that component (case
// aside) are candidates: the first candidate whose path matches wins, else the first
// candidate. So an effect whose label holds blanks or other signs, which a path that spells
// them never matches, is found through its label alone, whichever groups the path names: with
// two effects labelled "x y" in groups a and b, "b/x y" finds the one in a; and
// "classic/wipes/linear/lefttoright" finds nothing. Without a separator the path is matched
// against every entry: "lefttoright" finds "left to right", "left to right" finds nothing.
// Labels are searched language by language (German, English, Italian, French, then those
// without language), each in depth-first order, and the first language with a match or a
// candidate decides. Groups are entries too (a plain group renders the default effect); an
// entry whose path, with its own label counted whole, would pass 511 characters is passed over
// with everything below it.
// The entry's effect is encoded into the handle's record with a new stamp; the same path as
// last time, however long, changes nothing. A path that finds nothing (a null path among
// them) leaves the handle with the empty record, so it renders the default effect, and is
// looked up again next time; the call still answers 1. The handle is then obtained. 1, or 0
// for a null handle. Waits for the lock without limit and is not refused by an exclusive
// editor.
ORV_API std::int32_t Orv_ObtainFxByNameA(FxHandle handle, const char* path);
// Sets the host's callback of the editor handle (null: none): the editor's Ok (code 1) and
// Cancel (code 2), whose answer is the editor's, and the preview frames (code 3: a frame's
// size, or at the session's opening whether the host supplies them; code 4: one strip of
// rows into the engine's buffer, which the host fills and whose pixel format it writes).
// All come on the editor's thread: the opening's question inside Orv_DlgTmplateGui2, without
// the lock; codes 1 and 2 inside Orv_DlgProc and the frames while the editor draws its
// previews or exports, with the lock held, so the callback must not wait for another thread
// that needs the engine. 1, or 0 for a null handle. No lock.
ORV_API std::int32_t Orv_SetGuiNtCallback(GuiHandle handle, HostCallback callback);
// Keeps a value of the host's in the handle and answers the value; for a null handle nothing
// is kept, and the value is answered all the same. No lock.
ORV_API std::uint32_t Orv_SetGuiUsrData(GuiHandle handle, std::uint32_t value);
// The value kept by Orv_SetGuiUsrData (0 until one is kept, and for a null handle). No lock.
ORV_API std::uint32_t Orv_GetGuiUsrData(GuiHandle handle);
// Sets the editor handle's preview length, frame aspect and flags (copied); they take effect
// when the next session opens. Flags bit 0 asks for exclusive preview: while that session is
// open every Orv_ObtainFx of the process is refused. 1, or 0 for a null handle or info. No
// lock.
ORV_API std::int32_t Orv_SetGuiPreview(GuiHandle handle, const GuiPreviewInfo* info);
// For which = 1: 1 when a render call of the process was refused since the last editor
// session opened (or, before any, since the library was loaded), else 0; any other which: 0.
// No lock, any thread; the handle is not used.
ORV_API std::int32_t Orv_GetGuiBoolData(GuiHandle handle, std::int32_t which);
// Marks the handle's record as stale: the generation counter moves and the next Orv_GetGuiFx
// encodes the edited effect again into a record with a new stamp. The record's bytes stay.
// The handle, or null for a null handle. No lock.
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
