/*
 * Keeps one process-wide list of directories and uses it in both directions: SearchPathResolve
 * turns a short name into a path that exists, and SearchPathShorten strips a listed directory from
 * a full path. CatalogueSetSearchPath rebuilds the list and must run before either can use a
 * directory. The list has no lock, and search codes number its slots, so a code kept from before a
 * rebuild may mean another directory afterwards.
 */
#include "engine/core/catalogue/search_paths.h"

#include <climits>
#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "platform/win/file_kind.h"

namespace {

constexpr int kSlotShift = 256;  // a code is slot * 256 + leading components dropped

struct SearchPathList {
  char text[kCataloguePathSize];
  const char* slots[kSearchPathSlots];  // slot n + 1 is slots[n]
  int count;
};

SearchPathList g_search;

// Copies text into out when it fits; out is left empty otherwise.
bool CopyBounded(char* out, const char* text, std::uint32_t size) {
  const std::size_t len = std::strlen(text);
  if (size == 0 || len >= size) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  std::memcpy(out, text, len + 1);
  return true;
}

// Anything else that reads as a file (a pipe, a socket, a device) could stall whoever opens
// it, so only directories and regular files count as found.
bool Usable(const char* path, int* attributes) {
  const int word = FileGetAttributes(path);
  if (word < 0) return false;
  if (!(word & FILE_WORD_DIRECTORY) && !winplat::IsRegularFile(path)) return false;
  *attributes = word;
  return true;
}

}  // namespace

void CatalogueSetSearchPath(const char* text) {
  SearchPathList& s = g_search;
  s = SearchPathList{};
  if (!text) return;
  constexpr std::size_t kLimit = kCataloguePathSize - 1;
  std::size_t pos = 0;
  while (s.count < kSearchPathSlots && pos < kLimit && text[pos] && text[pos] != ';') {
    const std::size_t start = pos;
    while (pos < kLimit && text[pos] && text[pos] != ';') ++pos;
    if (text[pos] && text[pos] != ';') break;  // runs on past the limit
    // Each entry keeps its offset from the source text, with the ';' replaced by a zero. For
    // "C:\A;D:\B" the slots point at offsets 0 and 5 of the same buffer.
    std::memcpy(s.text + start, text + start, pos - start);
    s.text[pos] = '\0';
    s.slots[s.count++] = s.text + start;
    if (text[pos] == ';') ++pos;
  }
  for (int i = 0; i < s.count; ++i) {
    for (int j = i + 1; j < s.count;) {
      if (CompareNoCase(s.slots[i], s.slots[j]) != 0) {
        ++j;
        continue;
      }
      // The entries behind the duplicate move down one place, so j stays put to test the one that
      // has just arrived there.
      std::memmove(&s.slots[j], &s.slots[j + 1], sizeof s.slots[0] * static_cast<std::size_t>(s.count - j - 1));
      s.slots[--s.count] = nullptr;
    }
  }
}

int SearchPathResolve(const char* name, int code, char* out, std::uint32_t size, int* attributes) {
  if (!name || code < 0) return -1;
  if (code == 0) {
    if (Usable(name, attributes) && CopyBounded(out, name, size)) return 0;
    // 256 is slot 1 with no components dropped, the first try of the directory search. A plain
    // name that is usable but too long for out comes here too.
    code = kSlotShift;
  }
  char components[kCataloguePathSize];
  for (;;) {
    const int slot = code / kSlotShift;
    // Code 515, for example, is slot 2 with the first 3 components dropped.
    const int start = code % kSlotShift;
    if (slot < 1 || slot > kSearchPathSlots || !g_search.slots[slot - 1]) return -1;
    // A directory too long for out, or a name with no components left from start on, ends the
    // tries in this slot; the next begins again with the whole name.
    if (!CopyBounded(out, g_search.slots[slot - 1], size) ||
        PathGetComponents(name, start, INT_MAX, components, sizeof components) == 0) {
      code = (slot + 1) * kSlotShift;
      continue;
    }
    if (PathJoin(out, components, size) && Usable(out, attributes)) return code;
    // Drops one more leading component. From start 255 the sum carries into the next slot with
    // start 0.
    ++code;
  }
}

const char* SearchPathShorten(const char* path) {
  if (!path || !path[0] || path[1] != ':') return path;
  std::size_t best = 0;
  for (int i = 0; i < g_search.count; ++i) {
    const char* dir = g_search.slots[i];
    const std::size_t len = std::strlen(dir);
    // The backslash test keeps "D:\Art" from matching "D:\Artwork\x.bmp". For "D:\Art\x.bmp" the
    // length is 6 and the result starts at offset 7, "x.bmp". Reading path[len] stays inside the
    // text because len characters have already matched.
    if (len > best && CompareNoCaseN(dir, path, static_cast<int>(len)) == 0 && path[len] == '\\') best = len;
  }
  return best ? path + best + 1 : path;
}
