// The editing services' module: its one server, for the objects it makes on its own (the
// XTL reader's timelines).
#pragma once

#include "platform/com/server.h"

namespace winplat::des {

ComServer& DesServer();

}  // namespace winplat::des
