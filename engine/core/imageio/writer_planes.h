// Which planes of a Picture the image writers store: for a picture of kind 2 or 3 every
// plane present among alpha, red, green and blue; for a kind-1 picture its plane 0 when it
// exists; for any other kind, and for a picture without pixels, none.
#pragma once

#include "engine/core/kernels/picture.h"

// The PlaneMask of the planes a writer stores.
PlaneMask WriterPlanes(const Picture* picture);
// How many planes that is (0 to 4); a writer refuses a picture with none.
int WriterPlaneCount(const Picture* picture);
// The one plane of a one-plane selection, or -1.
int WriterSinglePlane(PlaneMask planes);
