// The file catalogue: the one place where the picture and movie sources of effects are
// named. A layer holds a catalogue entry, never a path. An entry stands for one file (a still
// picture or a movie), for a directory whose picture files in name order are the frames of a
// sequence, or for an explicit list of files. Every name is interned once; names are resolved
// against the search directories and the alternative extensions when first used, directories
// are listed when first used, movies are opened when first used and kept open. Failures are
// not remembered: a name that is not found is searched again at its next use.
//
// The catalogue has no lock of its own: one thread at a time (the engine lock serialises it).
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/catalogue/movie_driver.h"
#include "engine/core/catalogue/search_paths.h"
#include "engine/core/foundation/avl_tree.h"
#include "engine/core/foundation/pool.h"

// Settings and render ops refer to entries by this id; 0 is none. Ids are handed out once in a
// process and stay valid while the catalogue that made them lives.
using CatalogueEntryId = std::uint32_t;

// CatalogueName states.
constexpr std::int16_t NAME_EMPTY = -1;
constexpr std::int16_t NAME_UNRESOLVED = 0;
constexpr std::int16_t NAME_FILE = 1;
constexpr std::int16_t NAME_DIRECTORY = 2;

// CatalogueEntry kinds.
constexpr std::uint16_t CATALOGUE_ALIAS = 1;
constexpr std::uint16_t CATALOGUE_FILE = 2;
constexpr std::uint16_t CATALOGUE_DIRECTORY = 3;  // a listed directory or an explicit list

// Member tables grow in steps of 128 members, kept in chunks of 16 that never move.
constexpr std::uint32_t kMemberChunk = 16;
constexpr std::uint32_t kMemberStep = 128;

struct CatalogueName {
  AvlNode node;  // key: text
  // The name; a resolution through a search directory replaces it with the path found.
  // Texts stay valid for the catalogue's life, so a name handed out is never freed under
  // its holder.
  char* text;
  std::int16_t state;          // NAME_*
  std::uint8_t indexed;        // 1 while the name index holds the record
  std::uint32_t format_known;  // 1: the extension was known at the last resolution
};

// An entry's movie, when one is open, followed by what its driver reported.
struct CatalogueMovie {
  OpenMovie movie;
  MovieInfo info;  // frames: 0 not classified yet, 1 a still picture, else the movie's count
};

struct CatalogueEntry {
  AvlNode node;  // key: name (entries are ordered by the identity of their name record)
  CatalogueName* name;
  std::uint16_t kind;  // CATALOGUE_*
  CatalogueEntryId id;
  CatalogueName* target;  // CATALOGUE_ALIAS: the name of the entry it stands for
  // CATALOGUE_DIRECTORY: member i lives in chunks[i / 16][i % 16].
  CatalogueEntry*** chunks;
  std::uint32_t member_count;
  std::uint32_t capacity;  // a multiple of 128
  CatalogueMovie movie;    // CATALOGUE_FILE
};

struct Catalogue {
  Pool* pool;       // entries, member tables and the id table
  Pool* name_pool;  // name records and their texts; a child of pool
  AvlTree names;    // CatalogueName by CompareNames of their texts
  AvlTree entries;  // CatalogueEntry by the address of their CatalogueName
  std::uint32_t entry_count;
  CatalogueEntry** by_id;  // every entry, in ascending id order
  std::uint32_t id_capacity;
  char work[kCataloguePathSize];  // member paths while a directory is listed
};

// ---- The process's catalogue ---------------------------------------------------------------

// Creates the process's catalogue unless it exists: 1 when it exists, else 0.
int CatalogueInit();
// Closes the movies still open and frees the catalogue with every entry and name.
void CatalogueFree();
// The file entry of a name: a name the catalogue does not know yet is first replaced by its
// CatalogueCanonicalName. Null without a catalogue, for a name longer than 2047 characters
// and when memory runs out.
CatalogueEntry* CatalogueFile(const char* name);
// The directory entry of CatalogueCanonicalName of the name; null as for CatalogueFile.
CatalogueEntry* CatalogueDirectory(const char* name);
// Appends member to a directory or list entry: 1, or 0.
int CatalogueEntryAppend(CatalogueEntry* list, CatalogueEntry* member);
// Index 0: the entry's own name. Index >= 1: the name of the usable file CatalogueEntryResolve
// gives for it (member index of a directory, clamped to the last). "" for a null entry or when
// nothing is usable.
const char* CatalogueEntryName(CatalogueEntry* entry, std::uint32_t index);
// As CatalogueEntryName, but members are not checked for existence.
const char* CatalogueEntryNameNoList(CatalogueEntry* entry, std::uint32_t index);
// The two names above, shortened by SearchPathShorten.
const char* CatalogueShortName(CatalogueEntry* entry, std::uint32_t index);
const char* CatalogueShortNameNoList(CatalogueEntry* entry, std::uint32_t index);
// A file entry's frame count; a directory's member count (listed first when it has no
// members); 0 otherwise.
std::uint32_t CatalogueFrameCount(CatalogueEntry* entry);
// 1 when the entry has a name that is not empty.
int CatalogueEntryHasName(const CatalogueEntry* entry);
// 1 for a directory entry or a file entry that resolves to a file of a known format.
int CatalogueEntryExists(CatalogueEntry* entry);
// The entry's kind; CATALOGUE_ALIAS for a null entry.
std::uint16_t CatalogueEntryKind(const CatalogueEntry* entry);
// A file entry's open movie (resolving and opening it first when none is open), or null.
CatalogueMovie* CatalogueMovieInfo(CatalogueEntry* entry);
// A file entry's size, planes and frame count as they are; opens nothing. Null for other kinds.
const MovieInfo* CatalogueEntryMovieInfo(const CatalogueEntry* entry);
// Closes every open movie of the catalogue, in entry order.
void CatalogueCloseMovies();
// The full path the catalogue already knows for a short name: the first known name, in name
// order, that ends with the given one on a whole path component (without regard to case).
// A name holding ':' and a name that matches nothing are returned unchanged.
const char* CatalogueCanonicalName(const char* name);
// The entry of an id, or null for 0, an unknown id or an id of a freed catalogue.
CatalogueEntry* CatalogueEntryFromId(CatalogueEntryId id);
// The entry's id; 0 for a null entry.
CatalogueEntryId CatalogueEntryIdOf(const CatalogueEntry* entry);

// ---- An explicit catalogue -----------------------------------------------------------------

// A new, empty catalogue; null when memory runs out (nothing is left allocated).
Catalogue* CatalogueCreate();
// Closes its open movies and frees it with everything in it.
void CatalogueDelete(Catalogue* catalogue);
// Looks the text up in the name index and adds it when absent. -1 found, 1 added, 0 when the
// text is longer than 2047 characters or memory runs out; the record goes to *out (null on 0).
int CatalogueInternName(Catalogue* catalogue, const char* text, CatalogueName** out);
// The entry of a name, added as a file entry when there is none; an existing entry is
// returned as it is, whatever its kind. Null when the name cannot be interned or memory runs
// out.
CatalogueEntry* CatalogueAddFile(Catalogue* catalogue, const char* name);
// The same with a new directory entry.
CatalogueEntry* CatalogueAddDirectory(Catalogue* catalogue, const char* name);
// Makes the entry of name (existing or new) an alias of the entry of target.
CatalogueEntry* CatalogueAddAlias(Catalogue* catalogue, const char* name, const char* target);
// The entry of a name, aliases followed to their targets' entries; null when the name or an
// entry on the way is missing, or when the aliases run in a circle.
CatalogueEntry* CatalogueFindEntry(Catalogue* catalogue, const char* name);
// Appends member to the directory or list entry: 1, or 0 when the entry is of another kind or
// memory runs out.
int CatalogueAppendMember(Catalogue* catalogue, CatalogueEntry* list, CatalogueEntry* member);
// Grows the member table to at least count slots: 1, or 0 when memory runs out.
int CatalogueEntryReserve(Catalogue* catalogue, CatalogueEntry* entry, std::uint32_t count);
// 1 when the name index holds the text (without regard to case), else 0.
int CatalogueKnowsName(Catalogue* catalogue, const char* text);
// Gives a name record a new text and files it in the name index under it. When another record
// holds that text already, this one stays out of the index but keeps its entry. 1, or 0 with
// nothing changed when the text is too long or memory runs out.
int CatalogueRename(Catalogue* catalogue, CatalogueName* name, const char* text);
// 1 for a directory entry, or for a file entry whose name is found (plain, through the search
// directories, or with one of the alternative extensions) as a regular file of a known format.
// A name found under an alternative extension or in a search directory takes the path found.
int CatalogueFileResolve(Catalogue* catalogue, CatalogueEntry* entry);
// The alternative extensions, in the order they are tried in place of the name's own.
std::span<const char* const> CatalogueAlternativeExtensions();
// Finds the entry's directory and appends its picture files, in name order, as members: 1, or
// 0 when it is not found, cannot be read or memory runs out (members appended stay).
int CatalogueListDirectory(Catalogue* catalogue, CatalogueEntry* entry);
// The worker behind the accessors. Index 0 asks for the entry itself, index >= 1 for member
// index of a directory (clamped to the last); flag 1 asks for a usable file. Lists directories,
// classifies files, switches a file entry that names a directory to a directory entry and a
// directory entry without members to a file entry, and opens movies. Null when nothing fits.
CatalogueEntry* CatalogueEntryResolve(Catalogue* catalogue, CatalogueEntry* entry, std::uint32_t index, int flag);
// The entry of a name record, or null.
CatalogueEntry* CatalogueEntryOfName(Catalogue* catalogue, const CatalogueName* name);
// The entry itself when it is no alias, else the entry its aliases lead to; null when an
// entry on the way is missing or the aliases run in a circle.
CatalogueEntry* CatalogueFollowAliases(Catalogue* catalogue, CatalogueEntry* entry);
// The entry of an id in this catalogue, or null.
CatalogueEntry* CatalogueEntryFromIdIn(Catalogue* catalogue, CatalogueEntryId id);
// CatalogueCanonicalName on this catalogue's names.
const char* CatalogueCanonicalNameIn(Catalogue* catalogue, const char* name);
// CatalogueCloseMovies on this catalogue.
void CatalogueCloseMoviesIn(Catalogue* catalogue);
