// Pictures for the style benchmarks: small bitmaps of distinct patterns written into a folder,
// named as the host names them.
#pragma once

#include <string>
#include <vector>

// Writes count 320 x 240 pictures into folder; their Windows paths, or none when one cannot be
// written.
std::vector<std::string> WriteBenchPictures(const std::string& folder, int count);
