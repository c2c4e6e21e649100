// The picture search directories: where names that are not found as given are looked for,
// and how full paths are shortened again so that stored effects carry short names.
#pragma once

#include <cstdint>

// Names and paths of the catalogue fit buffers of this size: 2047 characters and a zero.
constexpr std::uint32_t kCataloguePathSize = 2048;
constexpr int kSearchPathSlots = 32;

// Fills the process's search list from a ';'-separated text. Reading ends at the end of the
// text, after 32 directories, at the first empty entry (a leading ';' or two in a row) or at
// the 2047th character; a directory that goes on past that character is left out rather than
// cut. Later entries equal to an earlier one (without regard to case) are removed.
void CatalogueSetSearchPath(const char* text);

// Looks a name up from the search code given: code 0 tries the plain name first, then every
// search directory; code slot * 256 + start (slot 1..32, start 0..255) joins slot's directory
// with the name less its first start components. Each directory is tried with the whole name,
// then with fewer leading components down to the bare file name, before the next directory.
// A hit is a directory or a regular file whose path fits in size bytes: the path goes to out,
// its FileAttributeWord to *attributes, and the hit's code is returned. -1 when nothing is
// found.
int SearchPathResolve(const char* name, int code, char* out, std::uint32_t size, int* attributes);

// A path with a drive ("D:...") that lies in a search directory, shortened to the part behind
// that directory's backslash (the longest such directory wins); any other path unchanged.
// Returns a pointer into path.
const char* SearchPathShorten(const char* path);
