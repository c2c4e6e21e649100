// settings.dat: the editor's effect database in the description format. Where it is looked
// for, its loading into the editor context's tree, and its saving: the first save of a
// process first copies the file to "backup_settings.dat" beside it, and every save replaces
// the file only once the new one is complete.
#pragma once

struct EditorContext;

// The editor's working files: the backup beside the settings file, and the clipboard of its
// copy command in the current folder. Where the settings file lies in a store folder, they lie
// there too; they are no effects of that store.
inline constexpr const char* kSettingsBackupName = "backup_settings.dat";
inline constexpr const char* kEditorClipboardName = ".tmp.clipboard.";
// 1 when a file name (without folder) is one of them, compared without regard to case.
int SettingsIsWorkingFile(const char* name);

// Finds the settings file and reads it into the context's tree and package table. The
// places, in order: "settings.dat", "..\settings.dat", "..\OrvalisI-GfxDatas\settings.dat"
// (from the current folder), then the registry value "SettingsPath"; with none of them the
// store starts empty under "settings.dat". 1, or 0 when an existing file could not be read
// without errors (the caller then marks the store as not loaded).
int SettingsFileLoad(EditorContext* context);

// 1 when the store was changed and may be written back.
int SettingsFileNeedsSave(const EditorContext* context);
// Saves the store when it was changed: 1 when it was written or had no need, 0 when writing
// failed or the store was not loaded (its file is then left alone). A failed save is
// reported and leaves the store marked as changed.
int SettingsFileSave(EditorContext* context);
// The editor timer's autosave: the result of the save, or the context's flags masked with 5
// when nothing needed saving.
int EditorSessionAutosave(EditorContext* context);

// The settings file of the process (set by SettingsFileLoad; empty before).
const char* SettingsFilePath();
