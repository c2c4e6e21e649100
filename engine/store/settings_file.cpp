#include "engine/store/settings_file.h"

#include <atomic>
#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/store/desc_reader.h"
#include "engine/store/desc_writer.h"
#include "engine/store/editor_context.h"
#include "engine/store/registry_values.h"
#include "engine/store/store_messages.h"
#include "engine/store/text_format.h"

namespace {

constexpr std::uint32_t kSettingsPathSize = 1024;
constexpr std::uint32_t kNormalizedPathSize = 2048;
constexpr const char* kSettingsName = "settings.dat";
constexpr const char* kSearchOrder[] = {"settings.dat", "..\\settings.dat", "..\\OrvalisI-GfxDatas\\settings.dat"};

char g_settings_path[kSettingsPathSize];
// Set while the library is loaded and no save of the process has made its backup yet.
std::atomic<bool> g_backup_pending{true};

void SetPath(const char* path) { TextFormatBuffer(g_settings_path, sizeof g_settings_path, "%s", path); }

// The one backup of the process, before its first save: the settings file as it was, beside
// it under the backup name.
void MakeBackup() {
  if (!g_backup_pending.exchange(false)) return;
  char backup[kNormalizedPathSize];
  if (!PathNormalize(g_settings_path, backup, sizeof backup)) return;
  *PathFilePart(backup) = '\0';
  if (!PathJoin(backup, kSettingsBackupName, sizeof backup)) return;
  FileCopy(g_settings_path, backup, FILE_COPY_FORCE);
}

}  // namespace

int SettingsIsWorkingFile(const char* name) {
  return name && (CompareNoCase(name, kSettingsBackupName) == 0 || CompareNoCase(name, kEditorClipboardName) == 0);
}

int SettingsFileLoad(EditorContext* context) {
  const char* found = nullptr;
  for (const char* place : kSearchOrder) {
    if (FileExists(place)) {
      found = place;
      break;
    }
  }
  if (found) {
    SetPath(found);
  } else {
    char named[kSettingsPathSize];
    // A file named in the registry that does not exist yet is where the store will be
    // saved; the store starts empty as with no settings file at all.
    if (!RegistryReadString(REGISTRY_KEY_MACHINE, "SettingsPath", named, sizeof named, nullptr) || !named[0]) {
      SetPath(kSettingsName);
      return 1;
    }
    SetPath(named);
    if (!FileExists(named)) return 1;
  }
  return DescReadFile(context, g_settings_path, context->store);
}

int SettingsFileNeedsSave(const EditorContext* context) {
  return (context->flags & CONTEXT_STORE_MODIFIED) && !(context->flags & CONTEXT_STORE_NOT_LOADED) ? 1 : 0;
}

int SettingsFileSave(EditorContext* context) {
  if (!(context->flags & CONTEXT_STORE_MODIFIED)) return 1;
  // A store that failed to load is never written over its file; its changes cannot be
  // kept, and the user is told so as for any save that cannot be made.
  bool saved = false;
  if (!(context->flags & CONTEXT_STORE_NOT_LOADED)) {
    MakeBackup();
    saved = DescWriteSettingsFile(context, g_settings_path, context->store);
  }
  if (!saved) {
    StoreReportMessage(TextFormat("Cannot save file\n<%s>", g_settings_path).c_str());
    return 0;
  }
  context->flags &= ~CONTEXT_STORE_MODIFIED;
  return 1;
}

int EditorSessionAutosave(EditorContext* context) {
  if (!SettingsFileNeedsSave(context)) return static_cast<int>(context->flags & 5);
  return SettingsFileSave(context);
}

const char* SettingsFilePath() { return g_settings_path; }
