// Windows paths to file-system paths.
//
// Both separators are accepted. "X:" at the start goes through the drive table (drives.h); a
// path that starts with a separator is on the drive of the working directory; anything else
// stays relative to the working directory. "." and ".." are resolved on the text, as the
// platform does, and ".." never climbs above a drive's root. Names are code page 1252 text and
// are stored as UTF-8. Each component that does not exist under its exact name is looked up
// without regard to case (Latin-1 letters included: 0xC4 finds a file named with 0xE4); when
// several names differ only in case, the smallest in byte order wins. Names that do not exist
// at all are kept as given, so that new files can be created.
//
// Failures set the last error: ERROR_BAD_NETPATH for UNC paths ("\\server\share"),
// ERROR_PATH_NOT_FOUND for an empty path or a drive letter the table does not have,
// ERROR_INVALID_NAME for a name holding a control character or one of < > : " | ? *.
//
// The other way, file-system names are shown in code page 1252; a name that cannot be shown
// (not UTF-8, a character the code page lacks, or a character a Windows name cannot hold)
// cannot be named through a Windows path either, so directory scans leave it out.
#pragma once

#include <string>
#include <string_view>

namespace winplat {

struct MappedPath {
  std::string path;  // the file-system path, "." for the working directory itself
  bool relative;     // relative to the working directory
  bool drive_root;   // an absolute path that names the root of its drive
};

bool MapPath(const char* win_path, MappedPath* out);

// The code page 1252 form of a file-system name; false when it cannot be shown (see above).
bool WindowsNameOf(std::string_view fs_name, std::string* out);

// Case-insensitive equality of two code page 1252 names (Latin-1 folding).
bool SameNameNoCase(std::string_view a, std::string_view b);

// The Windows path of an absolute file-system path: the letter of the drive that holds it,
// then its components in code page 1252 joined by '\'. False when no drive holds it or a name
// cannot be shown (see above).
bool WindowsPathOf(const std::string& fs_path, std::string* out);

}  // namespace winplat
