/*
 * Lists the system's drives and queries their volumes. The list record and its entries come from
 * one Pool made with the list, so a single PoolDelete ends them together and entry pointers die
 * with it. Scanning records only root and type; sizes, names and device are read later, on
 * request, and kept in the entry before being copied out.
 */
#include "engine/core/foundation/volumes.h"

#include <cstring>

#include "engine/core/foundation/sys_heap.h"
#include "platform/win/volumes.h"

namespace {

constexpr std::uint32_t kVolumePuddle = 1024;
constexpr DWORD kDriveStrings = 1999;

std::uint32_t TypeBit(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return VOLUME_REMOVABLE;
    case DRIVE_FIXED:
      return VOLUME_FIXED;
    case DRIVE_REMOTE:
      return VOLUME_REMOTE;
    case DRIVE_CDROM:
      return VOLUME_CDROM;
    case DRIVE_RAMDISK:
      return VOLUME_RAMDISK;
    default:
      return 0;
  }
}

// Copies as much of the text as fits, always ending it with a zero.
template <std::size_t N>
void CopyText(char (&to)[N], const char* from) {
  const std::size_t len = strnlen(from, N - 1);
  std::memmove(to, from, len);
  to[len] = '\0';
}

}  // namespace

VolumeList* VolumeListCreate() {
  Pool* pool = PoolCreate(nullptr, kVolumePuddle, 0);
  if (!pool) return nullptr;
  auto* list = static_cast<VolumeList*>(PoolAlloc(pool, sizeof(VolumeList), MEM_ZERO));
  if (!list) {
    PoolDelete(pool);
    return nullptr;
  }
  list->pool = pool;
  ListInit(&list->entries);
  return list;
}

void VolumeListFree(VolumeList* list) {
  if (list) PoolDelete(list->pool);
}

int VolumeListScan(VolumeList* list, std::uint32_t mask) {
  char drives[kDriveStrings + 1];
  const DWORD len = GetLogicalDriveStringsA(kDriveStrings, drives);
  // A result above the buffer length is the size needed, with no usable strings in drives, so the
  // scan ends here.
  if (len == 0 || len > kDriveStrings) return 1;
  // Roots lie end to end, each with its own zero, and an empty string closes the list: past "C:\"
  // the step is 3 + 1 bytes.
  for (const char* root = drives; *root; root += std::strlen(root) + 1) {
    const std::uint32_t bit = TypeBit(GetDriveTypeA(root));
    if (!(bit & mask)) continue;
    auto* e = static_cast<VolumeEntry*>(PoolAlloc(list->pool, sizeof(VolumeEntry), MEM_ZERO));
    if (!e) continue;
    e->type = bit;
    CopyText(e->root, root);
    ListAddTail(&list->entries, &e->link);
  }
  return 1;
}

VolumeEntry* VolumeListNext(VolumeList* list, VolumeEntry* entry) {
  ListNode* n = entry ? ListNextNode(&entry->link) : ListFirst(&list->entries);
  return reinterpret_cast<VolumeEntry*>(n);
}

int VolumeGetInfo(VolumeList*, VolumeEntry* entry, VolumeInfo* info) {
  DWORD sectors = 0, bytes = 0, free_clusters = 0, total_clusters = 0;
  if (!GetDiskFreeSpaceA(entry->root, &sectors, &bytes, &free_clusters, &total_clusters)) return 0;
  // Widened before multiplying: 8 sectors of 512 bytes make 4096, and 2,000,000 such clusters are
  // 8,192,000,000 bytes, more than 32 bits hold.
  const std::uint64_t cluster = std::uint64_t(sectors) * bytes;
  entry->free_bytes = cluster * free_clusters;
  entry->total_bytes = cluster * total_clusters;

  char label[256], fs_name[64];
  DWORD max_component = 0;
  // When this fails, the entry keeps its earlier label and file system name, empty after a scan,
  // and the call still succeeds.
  if (GetVolumeInformationA(entry->root, label, sizeof label - 1, nullptr, &max_component, nullptr, fs_name,
                            sizeof fs_name - 1)) {
    CopyText(entry->label, label);
    CopyText(entry->fs_name, fs_name);
    entry->max_component = max_component;
  }
  // QueryDosDeviceA takes the drive without its trailing backslash: "D:", not "D:\".
  const char drive[3] = {entry->root[0], entry->root[1], '\0'};
  char device[256];
  if (QueryDosDeviceA(drive, device, sizeof device - 1)) CopyText(entry->device, device);

  CopyText(info->root, entry->root);
  CopyText(info->label, entry->label);
  CopyText(info->device, entry->device);
  CopyText(info->fs_name, entry->fs_name);
  info->type = entry->type;
  info->free_bytes = entry->free_bytes;
  info->total_bytes = entry->total_bytes;
  return 1;
}
