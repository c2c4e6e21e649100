/*
 * Answers a directory search from a snapshot. The first call splits the pattern into folder and
 * last component, maps the folder, collects all matches in listing order and stores them behind a
 * handle from the kernel object table; later calls only copy out the next stored entry. Changes
 * made to the folder in between therefore do not show. FindClose gives the handle back and lets
 * the list go.
 */
#include "platform/win/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/drives.h"
#include "platform/win/error.h"
#include "platform/win/file_status.h"
#include "platform/win/kernel_objects.h"
#include "platform/win/path_map.h"

namespace {

struct FindObject : winplat::KernelObject {
  FindObject() : KernelObject(winplat::KernelType::kFind) {}
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry the next FindNextFileA returns; FindFirstFileA hands out entry 0 itself and
  // leaves 1 here.
  std::size_t next = 0;
};

bool IsSep(char c) { return c == '\\' || c == '/'; }

unsigned char Fold(char c) { return winplat::FoldLatin1(static_cast<unsigned char>(c)); }

// '*' and '?' against a name, without regard to case; linear backtracking to the last '*'.
bool Glob(std::string_view pat, std::string_view name) {
  // star is the position of the last '*' met in the pattern, mark the place in the name where the
  // text after that '*' is being tried.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pat.size() && (pat[p] == '?' || Fold(pat[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and the rest is tried again: "*ab"
      // against "aab" fails at the second 'a', restarts with mark 1 and then matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// The second try drops a trailing ".*": "*.*" against "README" fails for want of a dot, then
// succeeds as "*".
bool PatternMatches(std::string_view pat, std::string_view name) {
  if (Glob(pat, name)) return true;
  return pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" && Glob(pat.substr(0, pat.size() - 2), name);
}

// The platform's listing order: upper-cased names, then bytes.
bool ListedBefore(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
  auto upper = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // 0xF7 is the division sign, not a letter; subtracting 0x20 would turn it into the
    // multiplication sign.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
      return static_cast<unsigned char>(u - 0x20);
    return u;
  };
  for (std::size_t i = 0;; ++i) {
    const unsigned char x = upper(a.cFileName[i]), y = upper(b.cFileName[i]);
    if (x != y) return x < y;
    if (!x) break;
  }
  // Names that differ only in case, which the file system may hold side by side, still get a fixed
  // order: "README" before "Readme".
  return std::strcmp(a.cFileName, b.cFileName) < 0;
}

// The name must be shorter than MAX_PATH: the copy brings no terminator and relies on the zeroed
// record for it. The size is split in two halves, so 0x100000005 gives high 1 and low 5.
void Fill(WIN32_FIND_DATAA* d, const std::string& name, const winplat::FileStatus& st) {
  std::memset(d, 0, sizeof *d);
  d->dwFileAttributes = st.attributes;
  d->ftCreationTime = st.creation;
  d->ftLastAccessTime = st.last_access;
  d->ftLastWriteTime = st.last_write;
  d->nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(st.size);
  std::memcpy(d->cFileName, name.data(), name.size());
}

// A relative folder may still lead to a drive's root, so its resolved path is compared with that
// of each drive's folder; a drive that cannot be resolved is passed over.
bool IsDriveRoot(const winplat::MappedPath& dir) {
  if (!dir.relative) return dir.drive_root;
  char* real = realpath(dir.path.c_str(), nullptr);
  if (!real) return false;
  const std::string here(real);
  std::free(real);
  for (const winplat::Drive& d : winplat::DriveTable(false)) {
    char* root = realpath(d.dir.c_str(), nullptr);
    if (!root) continue;
    const bool same = here == root;
    std::free(root);
    if (same) return true;
  }
  return false;
}

// Reads the matching entries of a directory into the search, in the platform's order.
bool ReadDirectory(const winplat::MappedPath& dir, std::string_view pattern, FindObject* find) {
  const int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      SetLastError(ERROR_PATH_NOT_FOUND);
    else
      winplat::SetLastErrorFromErrno(err);
    return false;
  }
  DIR* d = fdopendir(fd);
  if (!d) {
    winplat::SetLastErrorFromErrno(errno);
    // fdopendir takes over the descriptor only when it succeeds; after that closedir closes it.
    close(fd);
    return false;
  }
  std::vector<WIN32_FIND_DATAA> dots, names;
  // Kept apart from the sorted names because '!' sorts before '.', so a name such as "!a" would
  // otherwise come ahead of them.
  if (!IsDriveRoot(dir)) {
    for (const char* dot : {".", ".."}) {
      winplat::FileStatus st;
      if (PatternMatches(pattern, dot) && winplat::StatFile(fd, dot, dot, &st)) {
        dots.emplace_back();
        Fill(&dots.back(), dot, st);
      }
    }
  }
  std::string shown;
  errno = 0;
  while (dirent* e = readdir(d)) {
    const std::string fs_name(e->d_name);
    if (fs_name == "." || fs_name == "..") continue;
    if (!winplat::WindowsNameOf(fs_name, &shown) || shown.size() >= MAX_PATH) continue;
    if (!PatternMatches(pattern, shown)) continue;
    winplat::FileStatus st;
    if (!winplat::StatFile(fd, fs_name, fs_name, &st)) continue;  // gone since it was listed
    if (st.special) continue;  // a folder of the platform holds only files and folders
    names.emplace_back();
    Fill(&names.back(), shown, st);
  }
  const int read_error = errno;
  closedir(d);
  if (read_error) {
    winplat::SetLastErrorFromErrno(read_error);
    return false;
  }
  std::sort(names.begin(), names.end(), ListedBefore);
  find->entries = std::move(dots);
  find->entries.insert(find->entries.end(), names.begin(), names.end());
  return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Split the pattern into its folder and its last component.
  const std::string_view all(pattern);
  std::size_t cut = all.size();
  while (cut > 0 && !IsSep(all[cut - 1])) --cut;
  std::string folder(all.substr(0, cut));
  std::string_view last = all.substr(cut);
  // "C:*.txt" has no separator, so the drive is cut off here: folder "C:\", last component
  // "*.txt". The search runs in the drive's root.
  if (cut == 0 && all.size() >= 2 && all[1] == ':') {
    folder.assign(all.data(), 2);
    folder.push_back('\\');
    last = all.substr(2);
  }
  if (folder.empty()) folder.push_back('.');
  if (last.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (char c : last) {
    // Where char is signed, a letter such as 0xE9 is negative and would be refused as a control
    // character without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|') {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }

  winplat::MappedPath dir;
  if (!winplat::MapPath(folder.c_str(), &dir)) return INVALID_HANDLE_VALUE;
  auto find = std::make_shared<FindObject>();
  if (!ReadDirectory(dir, last, find.get())) return INVALID_HANDLE_VALUE;
  // In a drive's root even "*" can end here, as no "." or ".." is added there.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  find->next = 1;
  HANDLE h = winplat::KernelInsert(find);
  return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  auto obj = winplat::KernelLookup(handle, winplat::KernelType::kFind);
  if (!obj) return FALSE;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The lookup has checked the type, which makes this cast valid, and obj keeps the search alive
  // if another thread closes the handle meanwhile.
  auto* find = static_cast<FindObject*>(obj.get());
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) { return winplat::KernelClose(handle, winplat::KernelType::kFind); }
