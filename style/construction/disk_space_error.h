// The placement's scratch files do not fit on the temporary folder's drive, or cannot be
// made: the construction ends and the style reports it as out of memory.
#pragma once

#include <stdexcept>

class InsufficientDiskSpaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
