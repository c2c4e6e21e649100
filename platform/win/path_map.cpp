/*
 * Translates paths in both directions between Windows text and the file system. MapPath first
 * works on the text alone, choosing a base directory and reducing the rest to a list of
 * components, and only then walks that list on disk to find the spelling each name really has.
 * WindowsPathOf goes the other way without touching the disk. Both depend on WindowsNameOf for
 * which names can be shown. Nothing is cached, so each answer reflects the drive table, working
 * directory and folders at the time of the call.
 */
#include "platform/win/path_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/drives.h"
#include "platform/win/error.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The parameter is unsigned so that bytes from 0x80 up do not turn negative and pass for control
// characters.
bool ForbiddenInName(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

std::string WorkingDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string Join(const std::string& dir, const std::string& name) {
  // An empty dir means the working directory; adding a slash there would make the path absolute.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + '/' + name;
}

// The entry of dir whose name equals name (code page 1252) without regard to case; the
// smallest such name in byte order, or an empty string when there is none.
std::string FindNoCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best, shown;
  while (dirent* e = readdir(d)) {
    const std::string_view fs_name(e->d_name);
    if (!winplat::WindowsNameOf(fs_name, &shown) || !winplat::SameNameNoCase(shown, name)) continue;
    // readdir gives names in no fixed order, so the whole folder is scanned to keep the choice
    // repeatable.
    if (best.empty() || fs_name < best) best = fs_name;
  }
  closedir(d);
  return best;
}

}  // namespace

namespace winplat {

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldLatin1(static_cast<unsigned char>(a[i])) != FoldLatin1(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool WindowsNameOf(std::string_view fs_name, std::string* out) {
  std::string shown;
  if (fs_name.empty() || !Utf8ToCp1252(fs_name, &shown)) return false;
  for (char c : shown) {
    if (ForbiddenInName(static_cast<unsigned char>(c)) || c == '\\') return false;
  }
  *out = std::move(shown);
  return true;
}

bool WindowsPathOf(const std::string& fs_path, std::string* out) {
  Drive drive;
  if (!DriveOfPath(fs_path, &drive)) return false;
  std::string result{drive.letter, ':'};
  // With a drive at /mnt/d, "/mnt/d/a/b" is read from "/a/b" on and becomes "D:\a\b".
  std::size_t i = drive.dir == "/" ? 0 : drive.dir.size();
  std::string shown;
  while (i < fs_path.size()) {
    while (i < fs_path.size() && fs_path[i] == '/') ++i;
    std::size_t j = i;
    while (j < fs_path.size() && fs_path[j] != '/') ++j;
    if (j == i) break;
    if (!WindowsNameOf(std::string_view(fs_path).substr(i, j - i), &shown)) return false;
    result += '\\';
    result += shown;
    i = j;
  }
  // A bare "D:" does not name the root on Windows, so the root gets its separator.
  if (result.size() == 2) result += '\\';
  *out = std::move(result);
  return true;
}

bool MapPath(const char* win_path, MappedPath* out) {
  if (!win_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string_view p(win_path);
  if (p.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Has to come before the test for a single leading separator, which would also accept these
  // paths.
  if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
    SetLastError(ERROR_BAD_NETPATH);
    return false;
  }

  std::string base;
  bool absolute = true;
  const char c0 = p[0];
  if (p.size() >= 2 && p[1] == ':' && ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) {
    if (!DriveDirectory(c0, &base)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    p.remove_prefix(2);
  } else if (IsSep(c0)) {
    Drive d;
    if (DriveOfPath(WorkingDirectory(), &d)) {
      base = d.dir;
    } else if (!DriveDirectory('C', &base)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  } else {
    absolute = false;
  }
  // Noted now because the split below drops empty components and with them the final separator.
  const bool trailing = !p.empty() && IsSep(p.back());

  // Split and resolve "." and ".." on the text.
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && IsSep(p[i])) ++i;
    std::size_t j = i;
    while (j < p.size() && !IsSep(p[j])) ++j;
    const std::string_view comp = p.substr(i, j - i);
    i = j;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // Only a relative path can keep "..", and only at its front: "a\..\..\b" becomes "../b",
      // while "C:\..\b" becomes "b" under the drive's directory.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.emplace_back("..");
      continue;
    }
    for (char c : comp) {
      if (ForbiddenInName(static_cast<unsigned char>(c))) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    }
    parts.emplace_back(comp);
  }

  // Find each component under its exact name, else without regard to case; from the first
  // component that does not exist on, the rest is taken as given.
  std::string path = base;
  bool resolving = true;
  for (const std::string& comp : parts) {
    if (comp == "..") {
      path = Join(path, comp);
      continue;
    }
    const std::string exact = Cp1252ToUtf8(comp);
    std::string candidate = Join(path, exact);
    if (resolving) {
      // lstat does not follow links, so a link whose target is missing still counts as an existing
      // name.
      struct stat st;
      if (lstat(candidate.c_str(), &st) != 0) {
        // Only a missing name is worth a folder scan; after another error, such as a denied
        // folder, the remaining names are taken as given.
        const std::string found = errno == ENOENT ? FindNoCase(path, comp) : std::string();
        if (found.empty())
          resolving = false;
        else
          candidate = Join(path, found);
      }
    }
    path = std::move(candidate);
  }
  // Reached with an empty path when a relative path cancels out, as "a\.." does.
  if (path.empty()) path.push_back('.');
  if (trailing && !parts.empty()) path += '/';

  out->path = std::move(path);
  out->relative = !absolute;
  out->drive_root = absolute && parts.empty();
  return true;
}

}  // namespace winplat
