// The SGI image reader, of the same shape as the other still readers (image_read.h):
// (header or none, picture or none, Windows path) -> 1 on success, 0 on failure.
#pragma once

#include "engine/core/imageio/image_read.h"

// SGI images of one or two bytes per channel, verbatim or run-length. Planes = channels.
// The picture must be at least as large as the file. Channels 0 to 3 fill red, green, blue
// and alpha where the picture has them (two-byte samples give their high byte); a file of
// one channel fills plane 0 of a one-plane picture, else the colour planes.
int SgiRead(ImageHeader* header, Picture* picture, const char* path);
