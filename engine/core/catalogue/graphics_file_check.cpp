/*
 * Tests a path's attributes first, so a missing path adds nothing to the catalogue; an existing
 * one gets or reuses an entry, which is then resolved.
 */
#include "engine/core/catalogue/graphics_file_check.h"

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/files.h"

int GraphicsFileCheck(const char* path) {
  if (!path) return GRAPHICS_FILE_NO_ENTRY;
  const int attributes = FileGetAttributes(path);
  if (attributes < 0) return GRAPHICS_FILE_USABLE;
  CatalogueEntry* entry = (attributes & FILE_WORD_DIRECTORY) ? CatalogueDirectory(path) : CatalogueFile(path);
  if (!entry) return GRAPHICS_FILE_NO_ENTRY;
  return CatalogueEntryExists(entry) ? GRAPHICS_FILE_USABLE : GRAPHICS_FILE_UNUSABLE;
}
