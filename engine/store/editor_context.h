// The editor context: the state of one editor session. It owns the session's Pool, the effect
// store of the settings file with its package table, the working copies of the edited
// settings, the preview timing, the ticker list, the icons of the tree view and the hooks
// through which the editor talks to the engine interface and to the host.
//
// It lives in the store, below the editor, because the store works on it: the package table
// (package_table.h) is its own, the description reader checks and records packages in it and
// the writer writes them from it, and the settings file loads into and saves from its tree.
// The editor, the engine interface's editor exports and orv-editor use it from above.
#pragma once

#include <cstdint>

#include "engine/core/foundation/pool.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/store/editor_icons.h"
#include "engine/store/fx_tree.h"
#include "engine/store/ticker_list.h"

struct PreviewSettings;
struct EditorContext;

// Context flags.
constexpr std::uint32_t CONTEXT_STORE_MODIFIED = 0x00001;
constexpr std::uint32_t CONTEXT_PREVIEWS_STOPPED = 0x00002;
constexpr std::uint32_t CONTEXT_STORE_NOT_LOADED = 0x00004;  // never written back
constexpr std::uint32_t CONTEXT_STANDALONE = 0x20000;
constexpr std::uint32_t CONTEXT_EDIT_IN_PLACE = 0x40000;
constexpr std::uint32_t CONTEXT_HOST_BUTTONS = 0x80000;
constexpr std::uint32_t CONTEXT_HOST_SESSION = 0x100000;  // opened by the engine interface

constexpr std::uint32_t kContextPuddleSize = 8192;
constexpr int kPackageSlots = 100;

// Installed effect packages: "name.version" strings of the context's Pool, filled from slot
// 0 upwards without gaps.
constexpr std::uint8_t PACKAGE_UPDATED = 0x02;  // installed or updated in this session
struct PackageTable {
  char* strings[kPackageSlots];
  std::uint8_t flags[kPackageSlots];
  std::uint16_t old_versions[kPackageSlots];  // the version a slot held before this session
};

// hook(context, code): the change hook (code 0 after the current settings changed), the
// external-change hook (after the engine interface put new settings into the edited record)
// and the host notification (1 Ok, 2 Cancel).
using EditorHook = int (*)(EditorContext* context, int code);
using EditorAutosaveHook = int (*)(EditorContext* context);

struct EditorContext {
  Pool* pool;
  TickerList* tickers;
  FxSettings* current;    // the settings being edited; the session may point it elsewhere
  FxSettings* as_opened;  // the settings as the session opened, for reset
  FxSettings* undo;       // the undo snapshot
  FxTree* store;          // the settings file's effects
  std::uint32_t flags;    // CONTEXT_*
  std::uint16_t preview_busy;  // no preview ticks while above 0
  std::uint8_t preview_rate;   // frames per second as the session set it
  std::uint8_t preview_rate2;  // the rate the options menu changes
  std::uint32_t preview_frames;
  PreviewSettings* preview_settings;
  const EditorIconProvider* icon_provider;  // the provider that made the list and icons
  ImageListHandle image_list;
  IconHandle icons[kEditorIconCount];  // icon i at index i - 1
  PackageTable packages;
  EditorHook change_hook;
  void* change_user;
  EditorHook external_change_hook;
  EditorAutosaveHook autosave_hook;
  EditorHook host_notify;
  void* host_user;
  float preview_aspect;  // width over height
  float axis_factor;
};

// A new context with default settings and an empty store; null when memory runs out.
EditorContext* EditorContextCreate();
void EditorContextFree(EditorContext* context);

// Strings of the context's Pool that can be freed one by one.
char* ContextStringAlloc(EditorContext* context, std::uint32_t n);  // n + 1 zero bytes
// A copy; null for null or the empty text, or when memory runs out.
char* ContextStringDup(EditorContext* context, const char* text);
void ContextStringFree(EditorContext* context, char* text);
// Replaces the string in *slot with a copy of text (null for null or the empty text); the
// slot's own string given again is kept.
void ContextStringSet(EditorContext* context, char** slot, const char* text);
