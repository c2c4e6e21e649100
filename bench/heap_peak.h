// The bytes a benchmark program holds through operator new, and their peak: the program that
// links heap_peak.cpp counts every allocation of its C++ code.
#pragma once

#include <cstdint>

std::int64_t HeapBytes();
// The peak since the last ResetHeapPeak.
std::int64_t HeapPeak();
void ResetHeapPeak();
