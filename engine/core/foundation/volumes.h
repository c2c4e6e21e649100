// The logical drives of the system and what their volumes hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/foundation/list.h"
#include "engine/core/foundation/pool.h"

// Drive type bits.
constexpr std::uint32_t VOLUME_REMOVABLE = 1;
constexpr std::uint32_t VOLUME_FIXED = 2;
constexpr std::uint32_t VOLUME_REMOTE = 4;
constexpr std::uint32_t VOLUME_CDROM = 8;
constexpr std::uint32_t VOLUME_RAMDISK = 16;

struct VolumeEntry {
  ListNode link;
  char root[4];  // a drive root such as "D:\"
  char label[256];
  char device[256];  // what the drive letter stands for
  char fs_name[64];
  std::uint32_t max_component;
  std::uint32_t type;  // one VOLUME_* bit
  std::uint64_t free_bytes;
  std::uint64_t total_bytes;
};

struct VolumeList {
  Pool* pool;
  ListHeader entries;
};

// The caller's record that VolumeGetInfo fills.
struct VolumeInfo {
  std::uint16_t reserved;  // not touched
  char root[4];
  char label[256];
  char device[256];
  char fs_name[64];
  std::uint32_t type;
  std::uint64_t free_bytes;
  std::uint64_t total_bytes;
};
static_assert(offsetof(VolumeInfo, root) == 2);
static_assert(offsetof(VolumeInfo, type) == 584);
static_assert(offsetof(VolumeInfo, free_bytes) == 592);

// An empty list in a Pool of its own; null when memory runs out.
VolumeList* VolumeListCreate();
void VolumeListFree(VolumeList* list);
// Adds every drive whose type bit is in mask, in the system's order; 1 (also when there is
// none). Drives whose entry cannot be allocated are left out.
int VolumeListScan(VolumeList* list, std::uint32_t mask);
// The entry after entry (the first when entry is null); null after the last.
VolumeEntry* VolumeListNext(VolumeList* list, VolumeEntry* entry);
// Asks the system about the entry's volume, keeps the answers in the entry and fills info:
// 1, or 0 when the size of the disk cannot be read.
int VolumeGetInfo(VolumeList* list, VolumeEntry* entry, VolumeInfo* info);
