/*
 * Reads the host's settings from the machine key in two rhythms. The first HostValuesRead of the
 * process runs ReadOnce under a once flag, which hands the picture folders to the catalogue and
 * fills two static buffers. Later calls only refresh the two switches in the caller's record.
 * HostHelpFile and HostManualFile merely return those buffers, so a HostValuesRead has to come
 * before them.
 */
#include "engine/store/host_values.h"

#include <mutex>
#include <string>

#include "engine/core/catalogue/search_paths.h"
#include "engine/core/foundation/files.h"
#include "engine/store/registry_values.h"
#include "engine/store/store_identity.h"
#include "engine/store/text_format.h"

namespace {

constexpr std::uint32_t kSearchPathBuffer = 2048;
constexpr std::uint32_t kHostFileBuffer = 256;
constexpr const char* kGfxDataFolder = "..\\OrvalisI-GfxDatas";

std::once_flag g_read_once;
char g_help_file[kHostFileBuffer];
char g_manual_file[kHostFileBuffer];

// The file named in the registry when it exists, else the default named by pattern and the
// language when that exists; with neither, the buffer keeps what the registry gave.
void ReadHostFile(const char* value, const char* pattern, char* buffer) {
  RegistryReadString(REGISTRY_KEY_MACHINE, value, buffer, kHostFileBuffer, nullptr);
  if (buffer[0] && FileExists(buffer)) return;
  char fallback[kHostFileBuffer];
  // A result as large as the buffer means the name was cut, and a cut name could match some other
  // file.
  if (TextFormatBuffer(fallback, sizeof fallback, pattern, kEngineLanguage) >= sizeof fallback) return;
  if (FileExists(fallback)) TextFormatBuffer(buffer, kHostFileBuffer, "%s", fallback);
}

void ReadOnce() {
  char search[kSearchPathBuffer];
  RegistryReadString(REGISTRY_KEY_MACHINE, "SearchPath", search, sizeof search, nullptr);
  std::string list = search;
  const int attributes = FileGetAttributes(kGfxDataFolder);
  // The sign is tested first, because in a negative result such as -1 the directory bit would read
  // as set.
  if (attributes >= 0 && (attributes & FILE_WORD_DIRECTORY)) {
    // The folders from the registry stay ahead of the two added here, and an empty list gets no
    // leading semicolon.
    if (!list.empty()) list += ';';
    list += TextFormat("%s\\full;%s\\small", kGfxDataFolder, kGfxDataFolder);
  }
  CatalogueSetSearchPath(list.c_str());
  ReadHostFile("HelpFile", "..\\Help\\%s\\Orvalisi.hlp", g_help_file);
  ReadHostFile("ManualFile", "..\\manual\\manual-%s.pdf", g_manual_file);
}

}  // namespace

void HostValuesRead(HostValues* values) {
  std::call_once(g_read_once, ReadOnce);
  if (!values) return;
  RegistryReadString(REGISTRY_KEY_MACHINE, "Field", values->field, sizeof values->field, nullptr);
  RegistryReadString(REGISTRY_KEY_MACHINE, "fw-framefac", values->fw_framefac, sizeof values->fw_framefac, nullptr);
}

const char* HostHelpFile() { return g_help_file; }
const char* HostManualFile() { return g_manual_file; }
