// The drive table: which directory of the file system each drive letter stands for, and what
// kind of drive it is.
//
// ORV_DRIVES, when set, is the whole table: "C=/;D=/mnt/data" gives letters and absolute
// directories (entries that are not of that form are ignored). Otherwise C: is "/" and every
// other real file system mounted (from /proc/self/mounts, in mount order) takes the next free
// letter from D: on. Not drives: pseudo file systems (proc, sysfs, cgroup, devpts, devtmpfs,
// mqueue, debugfs, overlay layers and the like), mounts inside /proc, /sys, /dev and /run,
// and mounts of single files.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

namespace winplat {

struct Drive {
  char letter;          // 'A'..'Z'
  std::string dir;      // absolute directory of the file system, without a trailing '/' but "/"
  UINT type;            // DRIVE_*: CD-ROM for /dev/sr*, remote for nfs, cifs and smb, RAM disk
                        // for tmpfs and ramfs, removable as the block device says, else fixed
  std::string fs_type;  // the mount's file system type, such as "ext4"
  std::string device;   // the mount's source, such as "/dev/sda1"
};

// The drives, in letter order. The table is read again on every call, so mounts and
// ORV_DRIVES changes show at once. Without describe only letters and directories are filled
// in (type DRIVE_UNKNOWN), which spares asking the system about every drive.
std::vector<Drive> DriveTable(bool describe = true);
// The drive of a letter (either case); false when there is none.
bool FindDrive(char letter, Drive* out);
// Only the directory of a letter's drive, without asking the system what kind it is.
bool DriveDirectory(char letter, std::string* dir);
// The drive whose directory holds the given absolute file-system path (the longest match),
// with its letter and directory only; false when none does.
bool DriveOfPath(const std::string& fs_path, Drive* out);

}  // namespace winplat
