#pragma once

#include "core/base/TMat4.h"

namespace TS50 {

// One bone of a skin's palette (column-vector convention): the bind matrix takes a vertex of the
// source mesh into the bone's space at bind time; the skin matrix (bone world x bind) and its normal
// matrix (transposed inverse) follow the bone's current pose.
struct TSkinPaletteEntry {
    TMat4 bind;
    TMat4 skin;
    TMat4 normal;
};

} // namespace TS50
