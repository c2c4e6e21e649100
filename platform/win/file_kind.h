// What a Windows path names on the file system: the attributes say file or directory, but
// pipes, sockets and devices read as files too, and opening one of those can block or never
// end. Callers that read whole files ask here first.
#pragma once

#include "platform/win/win_types.h"

namespace winplat {

// TRUE when the path (mapped as path_map.h says, symbolic links followed) names an existing
// regular file; FALSE with the last error set when it is missing or cannot be mapped, and
// with ERROR_ACCESS_DENIED when it names anything else.
BOOL IsRegularFile(LPCSTR path);

}  // namespace winplat
