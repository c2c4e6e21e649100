// Whether a path names a picture, movie or sequence that the catalogue can use.
#pragma once

constexpr int GRAPHICS_FILE_USABLE = 0;
constexpr int GRAPHICS_FILE_NO_ENTRY = 1;
constexpr int GRAPHICS_FILE_UNUSABLE = 3;

// GRAPHICS_FILE_USABLE also for a path that does not exist (nothing to complain about yet);
// NO_ENTRY when the catalogue cannot take the name; UNUSABLE for an existing file of no
// known format.
int GraphicsFileCheck(const char* path);
