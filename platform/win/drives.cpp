/*
 * Works out which directory each drive letter stands for and answers lookups by letter or by path.
 * BuildTable chooses between ORV_DRIVES and the kernel's mount list, has FromEnvironment or
 * FromMounts make the drives, and sorts them by letter. MakeDrive fills in the kind on request, by
 * finding the mount that holds the directory and looking at its file system type and block device.
 * Each lookup builds a new table, so no state is shared between calls.
 */
#include "platform/win/drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// The first three fields of a mount line, with the escapes in device and dir undone.
struct Mount {
  std::string device;
  std::string dir;
  std::string fs_type;
};

// /proc/self/mounts writes space, tab, newline and backslash as octal escapes.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: \040 is 4 * 8 = 32, a space. A
    // backslash without three such digits after it is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Gives an empty list when the mount file cannot be read.
std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Mount m;
    if (!(fields >> m.device >> m.dir >> m.fs_type)) continue;
    // Unescaping has to wait until the line is split, or a space inside a directory name would end
    // the field early.
    m.device = Unescape(m.device);
    m.dir = Unescape(m.dir);
    if (m.dir.empty() || m.dir[0] != '/') continue;
    mounts.push_back(std::move(m));
  }
  return mounts;
}

// FromMounts adds "/" without asking here, so a root on an overlay still becomes C:.
bool IsPseudoFs(std::string_view t) {
  static constexpr std::string_view kPseudo[] = {
      "proc",      "sysfs",   "devtmpfs",    "devpts",     "cgroup",     "cgroup2",    "securityfs",
      "debugfs",   "tracefs", "pstore",      "bpf",        "configfs",   "fusectl",    "mqueue",
      "hugetlbfs", "autofs",  "binfmt_misc", "efivarfs",   "selinuxfs",  "rpc_pipefs", "nsfs",
      "overlay",   "aufs",    "nfsd",        "fuse.lxcfs", "fuse.portal"};
  return std::find(std::begin(kPseudo), std::end(kPseudo), t) != std::end(kPseudo);
}

// The next character must be '/' or the end, so "/mnt/database" is not under "/mnt/data". The root
// must come without a trailing slash, and "/" does not match the paths below it, which is why
// callers treat it apart.
bool Under(const std::string& path, std::string_view root) {
  return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

bool IsSystemTree(const std::string& dir) {
  return Under(dir, "/proc") || Under(dir, "/sys") || Under(dir, "/dev") || Under(dir, "/run");
}

// A missing file or one that does not start with a number counts as 0.
bool ReadFlag(const std::string& file) {
  std::ifstream in(file);
  int v = 0;
  return (in >> v) && v != 0;
}

bool RemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  // Links are followed to get the kernel's own name for the device, the one /sys/class/block uses.
  // The string realpath returns is allocated and must be freed.
  char* real = realpath(device.c_str(), nullptr);
  if (!real) return false;
  std::string name(real);
  std::free(real);
  name = name.substr(name.rfind('/') + 1);
  const std::string sys = "/sys/class/block/" + name;
  struct stat st;
  // A partition has no removable flag of its own. Its entry in /sys/class/block is a link into the
  // directory of its disk, so ".." from sda1 leads to sda.
  if (stat((sys + "/partition").c_str(), &st) == 0) return ReadFlag(sys + "/../removable");
  return ReadFlag(sys + "/removable");
}

UINT TypeOfMount(const Mount& m) {
  const std::string& t = m.fs_type;
  // Comes before the removable test, because optical drives report themselves as removable too.
  if (m.device.rfind("/dev/sr", 0) == 0) return DRIVE_CDROM;
  if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs") return DRIVE_REMOTE;
  if (t == "tmpfs" || t == "ramfs") return DRIVE_RAMDISK;
  if (RemovableDevice(m.device)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// The mount that holds a path: the last mount (later ones shadow earlier ones) with the
// longest mount point above it.
const Mount* MountOf(const std::vector<Mount>& mounts, const std::string& path) {
  const Mount* best = nullptr;
  for (const Mount& m : mounts) {
    // The root is let through by name since Under would refuse it. Below, >= rather than > makes
    // the later of two equal mount points win.
    if (m.dir != "/" && !Under(path, m.dir)) continue;
    if (!best || m.dir.size() >= best->dir.size()) best = &m;
  }
  return best;
}

// A drive of the table; its kind is asked of the system only when describe is set.
winplat::Drive MakeDrive(char letter, std::string dir, const std::vector<Mount>& mounts, bool describe) {
  winplat::Drive d{letter, std::move(dir), DRIVE_UNKNOWN, {}, {}};
  if (!describe) return d;
  // Stays fixed, with empty fs_type and device, when no mount is found for the directory.
  d.type = DRIVE_FIXED;
  if (const Mount* m = MountOf(mounts, d.dir)) {
    d.type = TypeOfMount(*m);
    d.fs_type = m->fs_type;
    d.device = m->device;
  }
  return d;
}

std::string TrimDir(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::vector<winplat::Drive> FromEnvironment(const char* table, const std::vector<Mount>& mounts,
                                            bool describe) {
  std::vector<winplat::Drive> drives;
  std::string_view rest(table);
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const std::string_view item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // An entry such as "d=/mnt/data/" passes and becomes D with "/mnt/data"; empty entries between
    // semicolons fail on length.
    if (item.size() < 3 || item[1] != '=' || item[2] != '/') continue;
    char letter = item[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    const bool taken = std::any_of(drives.begin(), drives.end(),
                                   [&](const winplat::Drive& d) { return d.letter == letter; });
    // The first entry for a letter wins.
    if (taken) continue;
    drives.push_back(MakeDrive(letter, TrimDir(std::string(item.substr(2))), mounts, describe));
  }
  return drives;
}

std::vector<winplat::Drive> FromMounts(const std::vector<Mount>& mounts, bool describe) {
  std::vector<winplat::Drive> drives;
  drives.push_back(MakeDrive('C', "/", mounts, describe));
  // Starting with "/" keeps the root's own mount from taking a second letter.
  std::vector<std::string> seen{"/"};
  char next = 'D';
  for (const Mount& m : mounts) {
    if (next > 'Z') break;
    const std::string dir = TrimDir(m.dir);
    if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
    if (IsPseudoFs(m.fs_type) || IsSystemTree(dir)) continue;
    struct stat st;
    // Checked before a letter is handed out, so a mount that cannot be reached or is a single file
    // leaves no gap in the letters.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    seen.push_back(dir);
    drives.push_back(MakeDrive(next++, dir, mounts, describe));
  }
  return drives;
}

std::vector<winplat::Drive> BuildTable(bool describe) {
  // A variable that is set but empty still counts as the table, and gives no drives at all.
  const char* table = std::getenv("ORV_DRIVES");
  // The table of the environment needs the mounts only to tell the kinds of its drives.
  const std::vector<Mount> mounts = !table || describe ? ReadMounts() : std::vector<Mount>();
  std::vector<winplat::Drive> drives =
      table ? FromEnvironment(table, mounts, describe) : FromMounts(mounts, describe);
  std::sort(drives.begin(), drives.end(),
            [](const winplat::Drive& a, const winplat::Drive& b) { return a.letter < b.letter; });
  return drives;
}

}  // namespace

namespace winplat {

std::vector<Drive> DriveTable(bool describe) { return BuildTable(describe); }

bool DriveDirectory(char letter, std::string* dir) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (Drive& d : DriveTable(false)) {
    if (d.letter == letter) {
      *dir = std::move(d.dir);
      return true;
    }
  }
  return false;
}

bool FindDrive(char letter, Drive* out) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (Drive& d : DriveTable()) {
    if (d.letter == letter) {
      *out = std::move(d);
      return true;
    }
  }
  return false;
}

bool DriveOfPath(const std::string& fs_path, Drive* out) {
  const Drive* best = nullptr;
  const std::vector<Drive> drives = DriveTable(false);
  for (const Drive& d : drives) {
    if (d.dir != "/" && !Under(fs_path, d.dir)) continue;
    if (d.dir == "/" && (fs_path.empty() || fs_path[0] != '/')) continue;
    // The longest directory wins: with C on "/" and D on "/mnt/data", "/mnt/data/x" belongs to D.
    // When two letters share a directory, > keeps the earlier letter.
    if (!best || d.dir.size() > best->dir.size()) best = &d;
  }
  if (!best) return false;
  *out = *best;
  return true;
}

}  // namespace winplat
