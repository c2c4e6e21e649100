// Entries at work: member tables, resolution of names to files and directories, directory
// listings, kind switches and movies.
#include <algorithm>
#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/catalogue/image_format_names.h"
#include "engine/core/foundation/dir_listing.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/foundation/sys_heap.h"
#include "platform/win/file_kind.h"

namespace {

// Tried in this order, each in place of the name's own extension, when the name is not found.
constexpr const char* kAlternativeExtensions[] = {"jpg", "jpeg", "jpe", "tif", "tiff", "gif", "png",
                                                  "bmp", "ppm", "pgm", "avi", "tga", "sgi"};

// The text with its file part's extension replaced by ext (or ext appended after a '.' when
// the file part has none); a dot in a folder name is left alone. False when the result would
// not fit.
bool WithExtension(const char* text, const char* ext, char* out) {
  const char* dot = std::strrchr(PathFilePart(text), '.');
  const std::size_t base = dot ? static_cast<std::size_t>(dot - text) : std::strlen(text);
  const std::size_t ext_len = std::strlen(ext);
  if (base + 1 + ext_len >= kCataloguePathSize) return false;
  std::memcpy(out, text, base);
  out[base] = '.';
  std::memcpy(out + base + 1, ext, ext_len + 1);
  return true;
}

CatalogueEntry*& MemberSlot(CatalogueEntry* e, std::uint32_t i) { return e->chunks[i / kMemberChunk][i % kMemberChunk]; }

void ForgetMembers(CatalogueEntry* e) {
  e->chunks = nullptr;
  e->member_count = 0;
  e->capacity = 0;
}

// Looks the name up as given and then under every alternative extension. The path found goes
// to found; -1 when nothing is found.
int FindWithAlternatives(const char* text, char* found, int* attributes) {
  char trying[kCataloguePathSize];
  std::memcpy(trying, text, std::strlen(text) + 1);
  int code = SearchPathResolve(trying, 0, found, kCataloguePathSize, attributes);
  for (const char* ext : kAlternativeExtensions) {
    if (code >= 0) break;
    if (WithExtension(text, ext, trying)) code = SearchPathResolve(trying, 0, found, kCataloguePathSize, attributes);
  }
  return code;
}

CatalogueEntry* OpenMovieOf(CatalogueEntry* e) {
  const char* path = e->name->text;
  // Only regular files are handed to the drivers: a pipe or a device could stall them.
  if (!winplat::IsRegularFile(path)) return nullptr;
  MovieInfo info{};
  OpenMovie movie;
  if (!MovieDriverOpen(path, &info, MovieDriverList(), &movie)) return nullptr;
  if (info.frames == 0) {
    MovieDriverClose(&movie);
    return nullptr;
  }
  e->movie.movie = movie;
  e->movie.info = info;
  return e;
}

}  // namespace

std::span<const char* const> CatalogueAlternativeExtensions() { return kAlternativeExtensions; }

int CatalogueEntryReserve(Catalogue* catalogue, CatalogueEntry* entry, std::uint32_t count) {
  constexpr std::uint32_t kChunksPerStep = kMemberStep / kMemberChunk;
  while (entry->capacity < count) {
    if (entry->capacity > 0xFFFFFFFFu - kMemberStep) return 0;
    const std::uint32_t chunks = entry->capacity / kMemberChunk;
    const std::uint64_t bytes = std::uint64_t(chunks + kChunksPerStep) * sizeof(CatalogueEntry**);
    if (bytes > 0xFFFF0000u) return 0;
    void* table = entry->chunks ? PoolReallocSized(catalogue->pool, entry->chunks, static_cast<std::uint32_t>(bytes), 0)
                                : PoolAllocSized(catalogue->pool, static_cast<std::uint32_t>(bytes), 0);
    if (!table) return 0;
    entry->chunks = static_cast<CatalogueEntry***>(table);
    auto* block = static_cast<CatalogueEntry**>(
        PoolAlloc(catalogue->pool, kMemberStep * sizeof(CatalogueEntry*), MEM_ZERO));
    if (!block) return 0;
    for (std::uint32_t k = 0; k < kChunksPerStep; ++k) entry->chunks[chunks + k] = block + k * kMemberChunk;
    entry->capacity += kMemberStep;
  }
  return 1;
}

int CatalogueAppendMember(Catalogue* catalogue, CatalogueEntry* list, CatalogueEntry* member) {
  if (!catalogue || !list || !member || list->kind != CATALOGUE_DIRECTORY) return 0;
  if (list->member_count == 0xFFFFFFFFu) return 0;
  if (list->member_count == list->capacity && !CatalogueEntryReserve(catalogue, list, list->member_count + 1))
    return 0;
  MemberSlot(list, list->member_count++) = member;
  return 1;
}

int CatalogueFileResolve(Catalogue* catalogue, CatalogueEntry* entry) {
  if (!catalogue || !entry) return 0;
  if (entry->kind == CATALOGUE_DIRECTORY) return 1;
  CatalogueName* name = entry->name;
  if (!name->text[0]) {
    name->state = NAME_EMPTY;
    return 0;
  }
  bool fresh = false;
  if (name->state == NAME_UNRESOLVED) {
    char found[kCataloguePathSize];
    int attributes = 0;
    const int code = FindWithAlternatives(name->text, found, &attributes);
    if (code < 0) return 0;  // searched again at the next use
    // The record takes the path that was found, so that loaders open what was found here.
    if (std::strcmp(found, name->text) != 0 && !CatalogueRename(catalogue, name, found)) return 0;
    name->state = (attributes & FILE_WORD_DIRECTORY) ? NAME_DIRECTORY : NAME_FILE;
    fresh = true;
  }
  if (name->state != NAME_FILE) return 0;
  if (name->format_known && !fresh) return 1;
  name->format_known = ImageFormatKnown(name->text) ? 1 : 0;
  return static_cast<int>(name->format_known);
}

int CatalogueListDirectory(Catalogue* catalogue, CatalogueEntry* entry) {
  if (!catalogue || !entry) return 0;
  CatalogueName* name = entry->name;
  char found[kCataloguePathSize];
  int attributes = 0;
  int code = 0;
  for (;;) {
    code = SearchPathResolve(name->text, code, found, sizeof found, &attributes);
    if (code < 0) return 0;
    if (attributes & FILE_WORD_DIRECTORY) break;
    ++code;  // a file of that name: look further for a directory
  }
  if (code != 0 && !CatalogueRename(catalogue, name, found)) return 0;

  DirListing* listing = DirListingCreate();
  if (!listing) return 0;
  int result = DirListingScan(listing, found, DIR_LIST_FILES);
  DirListingCountsRecord counts;
  DirListingCounts(listing, &counts);
  if (result) result = CatalogueEntryReserve(catalogue, entry, counts.files);
  DirEntry file;
  file.size = sizeof file;
  for (DirListingEntry* it = result ? DirListingNext(listing, nullptr, &file) : nullptr; it;
       it = DirListingNext(listing, it, &file)) {
    if (!ImageFormatListed(file.name)) continue;
    std::memcpy(catalogue->work, found, std::strlen(found) + 1);
    if (!PathJoin(catalogue->work, file.name, sizeof catalogue->work)) continue;  // too long: no cut name
    CatalogueEntry* member = CatalogueAddFile(catalogue, catalogue->work);
    if (!member) continue;
    if (!CatalogueAppendMember(catalogue, entry, member)) {
      result = 0;
      break;
    }
  }
  DirListingFree(listing);
  return result;
}

CatalogueEntry* CatalogueEntryResolve(Catalogue* catalogue, CatalogueEntry* entry, std::uint32_t index, int flag) {
  if (!catalogue || !entry) return nullptr;
  for (;;) {
    if (entry->kind == CATALOGUE_DIRECTORY) {
      if (entry->member_count == 0) {
        CatalogueListDirectory(catalogue, entry);
        flag = 1;
        if (entry->member_count == 0) {
          entry->kind = CATALOGUE_FILE;
          return CatalogueFileResolve(catalogue, entry) ? entry : nullptr;
        }
      }
      if (index == 0) return entry;
      const std::uint32_t i = std::min(index, entry->member_count) - 1;
      CatalogueEntry* member = CatalogueFollowAliases(catalogue, MemberSlot(entry, i));
      if (!member || flag == 0) return member;
      return CatalogueFileResolve(catalogue, member) ? member : nullptr;
    }
    if (entry->kind != CATALOGUE_FILE) return nullptr;

    if (entry->movie.info.frames == 0) {
      const int format = ImageFormatClass(entry->name->text);
      if (format < 0) return nullptr;
      if (format == 1)
        entry->movie.info.frames = 1;
      else
        flag = 1;  // a movie has to be opened before anyone can use it
    }
    if (flag == 0) return entry;
    if (!CatalogueFileResolve(catalogue, entry)) {
      if (entry->name->state != NAME_DIRECTORY) return nullptr;
      entry->kind = CATALOGUE_DIRECTORY;
      ForgetMembers(entry);
      continue;
    }
    if (entry->movie.info.frames == 1 || entry->movie.movie.handle) return entry;
    return OpenMovieOf(entry);
  }
}

void CatalogueCloseMoviesIn(Catalogue* catalogue) {
  if (!catalogue) return;
  for (AvlNode* n = AvlWalk(&catalogue->entries, nullptr); n; n = AvlWalk(&catalogue->entries, n)) {
    auto* e = reinterpret_cast<CatalogueEntry*>(n);
    if (e->movie.movie.handle) MovieDriverClose(&e->movie.movie);
  }
}
