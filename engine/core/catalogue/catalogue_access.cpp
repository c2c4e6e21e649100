// The process's catalogue and the accessors the renderer, the effect store and the editor use.
#include "engine/core/catalogue/catalogue.h"

namespace {

Catalogue* g_catalogue = nullptr;

// Index 0 is answered from the entry alone, without resolving anything. Failures give an empty
// string, not null, so the result can be used as text directly.
const char* NameOf(CatalogueEntry* entry, std::uint32_t index, int flag) {
  if (!entry) return "";
  if (index == 0) return entry->name->text;
  CatalogueEntry* found = CatalogueEntryResolve(g_catalogue, entry, index, flag);
  return found ? found->name->text : "";
}

}  // namespace

// Repeated calls keep the existing catalogue, and a call after a failure tries again.
int CatalogueInit() {
  if (!g_catalogue) g_catalogue = CatalogueCreate();
  return g_catalogue ? 1 : 0;
}

void CatalogueFree() {
  CatalogueDelete(g_catalogue);
  // Clearing the pointer makes later accessor calls see no catalogue, and lets CatalogueInit
  // create a new one.
  g_catalogue = nullptr;
}

CatalogueEntry* CatalogueFile(const char* name) {
  if (!g_catalogue || !name) return nullptr;
  // A name known exactly as given is kept, even when a longer known path ends with it; only an
  // unknown one goes through the walk over all names.
  if (!CatalogueKnowsName(g_catalogue, name)) name = CatalogueCanonicalNameIn(g_catalogue, name);
  return CatalogueAddFile(g_catalogue, name);
}

CatalogueEntry* CatalogueDirectory(const char* name) {
  if (!g_catalogue || !name) return nullptr;
  // Here a known name goes through the walk too, so a longer path earlier in name order can be
  // chosen.
  return CatalogueAddDirectory(g_catalogue, CatalogueCanonicalNameIn(g_catalogue, name));
}

int CatalogueEntryAppend(CatalogueEntry* list, CatalogueEntry* member) {
  return CatalogueAppendMember(g_catalogue, list, member);
}

const char* CatalogueEntryName(CatalogueEntry* entry, std::uint32_t index) { return NameOf(entry, index, 1); }

const char* CatalogueEntryNameNoList(CatalogueEntry* entry, std::uint32_t index) { return NameOf(entry, index, 0); }

const char* CatalogueShortName(CatalogueEntry* entry, std::uint32_t index) {
  return SearchPathShorten(CatalogueEntryName(entry, index));
}

const char* CatalogueShortNameNoList(CatalogueEntry* entry, std::uint32_t index) {
  return SearchPathShorten(CatalogueEntryNameNoList(entry, index));
}

std::uint32_t CatalogueFrameCount(CatalogueEntry* entry) {
  if (!entry) return 0;
  // This is 0 until the file has been classified or opened; asking for the count does neither.
  if (entry->kind == CATALOGUE_FILE) return entry->movie.info.frames;
  if (entry->kind != CATALOGUE_DIRECTORY) return 0;
  // The listing's result is not needed: members appended before a failure still count, and an
  // empty directory is listed again at the next call.
  if (entry->member_count == 0) CatalogueListDirectory(g_catalogue, entry);
  return entry->member_count;
}

int CatalogueEntryHasName(const CatalogueEntry* entry) { return entry && entry->name->text[0] ? 1 : 0; }

// The check can change the entry's name, because resolving stores the path it found.
int CatalogueEntryExists(CatalogueEntry* entry) { return CatalogueFileResolve(g_catalogue, entry); }

std::uint16_t CatalogueEntryKind(const CatalogueEntry* entry) { return entry ? entry->kind : CATALOGUE_ALIAS; }

CatalogueMovie* CatalogueMovieInfo(CatalogueEntry* entry) {
  if (!entry || entry->kind != CATALOGUE_FILE) return nullptr;
  // Resolving may turn a file entry that names a directory into a directory entry, so the kind is
  // tested again afterwards. A still picture resolves without a movie handle and so gives null.
  if (!entry->movie.movie.handle) CatalogueEntryResolve(g_catalogue, entry, 0, 1);
  if (entry->kind != CATALOGUE_FILE || !entry->movie.movie.handle) return nullptr;
  return &entry->movie;
}

const MovieInfo* CatalogueEntryMovieInfo(const CatalogueEntry* entry) {
  return entry && entry->kind == CATALOGUE_FILE ? &entry->movie.info : nullptr;
}

void CatalogueCloseMovies() { CatalogueCloseMoviesIn(g_catalogue); }

const char* CatalogueCanonicalName(const char* name) { return CatalogueCanonicalNameIn(g_catalogue, name); }

CatalogueEntry* CatalogueEntryFromId(CatalogueEntryId id) { return CatalogueEntryFromIdIn(g_catalogue, id); }

CatalogueEntryId CatalogueEntryIdOf(const CatalogueEntry* entry) { return entry ? entry->id : 0; }
