/*
 * Answers drive and volume queries by joining the drive table with what the file system reports
 * through statvfs. DriveOfRoot turns a root string into its table entry for the type, volume and
 * device queries; the free space query maps its path instead, so it accepts ordinary folders too.
 * Labels and drive directories are converted from UTF-8 to code page 1252 before they reach a
 * caller's buffer.
 */
#include "platform/win/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The drive a root names: "D:", "D:\" or "D:/"; false for anything else.
bool DriveOfRoot(LPCSTR root, winplat::Drive* out) {
  // The working directory's letter goes through the same FindDrive lookup as a written root. A
  // path too long for the buffer makes getcwd fail, and the result is false.
  if (!root) {
    char buf[PATH_MAX];
    winplat::Drive here;
    return getcwd(buf, sizeof buf) && winplat::DriveOfPath(buf, &here) &&
           winplat::FindDrive(here.letter, out);
  }
  const std::size_t n = std::strlen(root);
  // The length is tested first so that root[1] and root[2] lie within the string. "D:x" fails for
  // want of a slash, "D:\tmp" for its length.
  if (n < 2 || n > 3 || !IsLetter(root[0]) || root[1] != ':' || (n == 3 && root[2] != '\\' && root[2] != '/'))
    return false;
  return winplat::FindDrive(root[0], out);
}

// The label of a block device, from the names of /dev/disk/by-label (escaped as \xHH).
std::string LabelOf(const std::string& device) {
  std::error_code ec;
  // The entries under by-label are symbolic links, so both sides are resolved to real paths before
  // they are compared. A device that does not resolve has no label.
  const std::filesystem::path dev = std::filesystem::canonical(device, ec);
  if (ec) return {};
  for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
    std::error_code ec2;
    if (std::filesystem::canonical(e.path(), ec2) != dev || ec2) continue;
    const std::string raw = e.path().filename().string();
    std::string label;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // In "My\x20Disk" the escape starts at i = 2: "20" becomes a space, and i moves to 5 so that
      // the loop goes on with "D". An escape cut short by the end of the name is copied as it
      // stands.
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
        label += static_cast<char>(std::strtol(raw.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
      } else {
        label += raw[i];
      }
    }
    return label;
  }
  return {};
}

// A null buffer means the caller does not want the text and counts as success. The terminating
// zero needs room too: 4 characters take a size of 5.
bool CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer) return true;
  if (text.size() >= size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  std::string all;
  for (const winplat::Drive& d : winplat::DriveTable()) {
    all += d.letter;
    all += ":\\";
    // Appended as a character, since a "\0" literal would count as an empty string and add
    // nothing.
    all += '\0';
  }
  const auto needed = static_cast<DWORD>(all.size() + 1);
  // Two drives take 4 bytes each plus the last zero, so 9 are needed and success returns 8. A
  // result below size therefore means the buffer was filled.
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, all.data(), all.size());
  buffer[all.size()] = '\0';
  return static_cast<DWORD>(all.size());
}

UINT GetDriveTypeA(LPCSTR root) {
  winplat::Drive d;
  return DriveOfRoot(root, &d) ? d.type : DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectors_per_cluster, DWORD* bytes_per_sector, DWORD* free_clusters,
                       DWORD* total_clusters) {
  std::string dir;
  if (root) {
    winplat::MappedPath mapped;
    if (!winplat::MapPath(root, &mapped)) return FALSE;
    dir = mapped.path;
  } else {
    dir = ".";
  }
  struct statvfs vfs;
  if (statvfs(dir.c_str(), &vfs) != 0) {
    winplat::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // One cluster is one block of the file system, counted in 512-byte sectors when the block
  // size allows it.
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // A 4096-byte block gives 8 sectors of 512; a block of 1000 bytes becomes a single sector of
  // 1000.
  const ULONGLONG sector = unit % 512 == 0 ? 512 : unit;
  ULONGLONG sectors = unit / sector;
  ULONGLONG total = vfs.f_blocks;
  // f_bavail counts the blocks open to unprivileged users, without the file system's reserve.
  ULONGLONG free = vfs.f_bavail;
  // Doubling the cluster while halving the counts keeps the product, apart from rounding down.
  // With 2^33 blocks of 8 sectors, two rounds give 2^31 clusters of 32 sectors.
  while (total > 0xFFFFFFFFull) {
    sectors *= 2;
    total /= 2;
    free /= 2;
  }
  if (sectors > 0xFFFFFFFFull || sector > 0xFFFFFFFFull) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (sectors_per_cluster) *sectors_per_cluster = static_cast<DWORD>(sectors);
  if (bytes_per_sector) *bytes_per_sector = static_cast<DWORD>(sector);
  if (free_clusters) *free_clusters = static_cast<DWORD>(free);
  if (total_clusters) *total_clusters = static_cast<DWORD>(total);
  return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD label_size, DWORD* serial, DWORD* max_component,
                           DWORD* flags, LPSTR fs_name, DWORD fs_name_size) {
  winplat::Drive d;
  if (!DriveOfRoot(root, &d)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  struct statvfs vfs;
  if (statvfs(d.dir.c_str(), &vfs) != 0) {
    winplat::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  std::string shown_label;
  // A label that cannot be converted is shown as empty and does not fail the call.
  if (!winplat::Utf8ToCp1252(LabelOf(d.device), &shown_label)) shown_label.clear();
  // The label is copied before the type name is checked, so a failure can leave the label buffer
  // filled; the numeric results are still untouched.
  if (!CopyOut(shown_label, label, label_size) || !CopyOut(d.fs_type, fs_name, fs_name_size)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (serial) *serial = static_cast<DWORD>(vfs.f_fsid);
  if (max_component) *max_component = static_cast<DWORD>(vfs.f_namemax);
  if (flags) {
    *flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    if (vfs.f_flag & ST_RDONLY) *flags |= FILE_READ_ONLY_VOLUME;
  }
  return TRUE;
}

DWORD QueryDosDeviceA(LPCSTR name, LPSTR target, DWORD size) {
  if (!name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  winplat::Drive d;
  // The length test turns away "D:\", which DriveOfRoot alone would accept.
  if (std::strlen(name) != 2 || !DriveOfRoot(name, &d)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string shown;
  if (!winplat::Utf8ToCp1252(d.dir, &shown)) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // The count includes both closing zeros: "/mnt/d" needs, and returns, 8.
  const std::size_t needed = shown.size() + 2;
  if (!target || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(target, shown.data(), shown.size());
  target[shown.size()] = '\0';
  target[shown.size() + 1] = '\0';
  return static_cast<DWORD>(needed);
}
