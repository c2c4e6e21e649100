// Drives and their volumes, from the drive table (drives.h).
#pragma once

#include "platform/win/drives.h"
#include "platform/win/win_types.h"

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x00000001;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x00000002;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x00000004;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x00080000;

// "C:\<0>D:\<0><0>" for every drive; the length without the last zero. When size is too
// small nothing is written and the result is the size needed.
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
// The DRIVE_* type of a drive root ("D:\" or "D:"; null: the working directory's drive);
// DRIVE_NO_ROOT_DIR for anything that is not a drive's root.
UINT GetDriveTypeA(LPCSTR root);
// Free and total space of the volume that holds a folder (null: the working directory),
// in clusters; clusters of at most 2^32 - 1 are reported by making the clusters larger.
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectors_per_cluster, DWORD* bytes_per_sector, DWORD* free_clusters,
                       DWORD* total_clusters);
// Label (the file system's label, empty when it has none or it cannot be shown in code page
// 1252), serial number, longest name, flags and file system type of a drive root's volume.
// Buffers too small: FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD label_size, DWORD* serial, DWORD* max_component,
                           DWORD* flags, LPSTR fs_name, DWORD fs_name_size);
// What a drive ("D:") stands for: its directory in the file system, followed by two zeros;
// the characters stored. Listing every device (null name) is not supported.
DWORD QueryDosDeviceA(LPCSTR name, LPSTR target, DWORD size);
