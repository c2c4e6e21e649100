// What a Windows path names on the file system: the attributes say file or directory, but
// pipes, sockets and devices read as files too, and opening one of those can block or never
// end. Callers that read whole files ask here first.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win/win_types.h"

namespace winplat {

// TRUE when the path (mapped as path_map.h says, symbolic links followed) names an existing
// regular file; FALSE with the last error set when it is missing or cannot be mapped, and
// with ERROR_ACCESS_DENIED when it names anything else.
BOOL IsRegularFile(LPCSTR path);

// Opens a file-system path with open(2) flags, without ever waiting: the open itself does not
// block (O_NONBLOCK), the descriptor's own status decides (no race with a rename), and only a
// regular file is kept. O_TRUNC takes effect only once the file is known to be regular. The
// descriptor (close-on-exec, blocking again), or -1 with errno set: ENXIO for a pipe, socket
// or device, EISDIR for a directory.
int OpenRegularFile(const std::string& fs_path, int flags, mode_t mode = 0);

}  // namespace winplat
