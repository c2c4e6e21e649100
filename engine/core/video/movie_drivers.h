// The engine's movie drivers in the order they are tried: "Avi-Image" reads AVI files whose
// format it has a decoder for, "Media" everything else (and AVI files that "Avi-Image" refuses).
#pragma once

#include "engine/core/catalogue/movie_driver.h"

extern const MovieDriver kAviImageDriver;
extern const MovieDriver kMediaDriver;

// The null-ended list {"Avi-Image", "Media"}.
const MovieDriver* const* MovieDriversStandard();
// Makes the standard list the process's drivers (MovieDriverListSet).
void MovieDriversInstall();
