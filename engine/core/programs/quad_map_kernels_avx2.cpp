/*
 * Builds the shared row template with 256-bit vectors for each kind and quality.
 */
#include "engine/core/programs/quad_map_rows.h"

namespace quad_rows {

// The order must follow QuadRunIndex, kind x 2 plus 1 for bilinear: bilinear kAlpha is 5.
const QuadRunFn kAvx2[8] = {
    QuadRunBlocks<Vec256, QuadKind::kColour, false>,      QuadRunBlocks<Vec256, QuadKind::kColour, true>,
    QuadRunBlocks<Vec256, QuadKind::kColourBlend, false>, QuadRunBlocks<Vec256, QuadKind::kColourBlend, true>,
    QuadRunBlocks<Vec256, QuadKind::kAlpha, false>,       QuadRunBlocks<Vec256, QuadKind::kAlpha, true>,
    QuadRunBlocks<Vec256, QuadKind::kColourAlpha, false>, QuadRunBlocks<Vec256, QuadKind::kColourAlpha, true>,
};

}  // namespace quad_rows
