// The engine's host values, from the machine-wide key. The path settings are read once per
// process: the picture search path (handed to the file catalogue), the help file and the
// manual file. The host's switches "Field" and "fw-framefac" are read again on every call,
// so that a change shows at the next rebuild of a renderer.
#pragma once

#include <cstdint>

// The longest switch text kept, with its terminating zero.
constexpr std::uint32_t kHostValueBuffer = 256;

struct HostValues {
  char field[kHostValueBuffer];        // "Field"; empty when missing
  char fw_framefac[kHostValueBuffer];  // "fw-framefac"; empty when missing
};

// Reads the path settings on its first call in the process, and the switches into the record
// on every call (none: the path settings only).
void HostValuesRead(HostValues* values);
// The help and manual files found; empty until HostValuesRead, and when none was found.
const char* HostHelpFile();
const char* HostManualFile();
