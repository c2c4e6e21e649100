// What the timeline writer tells every node writer and parameter set about the build.
#pragma once

#include <cstdint>

struct BuildOptions {
  bool preview;             // a preview build rather than the final one
  std::int32_t aspectCode;  // -1 in a preview build; otherwise the output's aspect code
};
