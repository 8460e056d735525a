/*
 * Gives the stride and the texture coordinate offset of each vertex kind, both computed from the
 * structs so that they follow a change of layout.
 */
#include "core/render/TVertexSet.h"

#include <cstddef>

namespace TS50 {

int TVertexSet::VertexSize(VertexKind kind) {
    switch (kind) {
    case kLit:
        return sizeof(TLitVertex);
    case kColored:
        return sizeof(TColorVertex);
    case k2d:
        return sizeof(T2dVertex);
    case kScreen:
        return sizeof(TScreenVertex);
    default:
        return 0;
    }
}

// Gives 24 for lit, 16 for coloured and 2D, and 20 for screen vertices, so 0 can only mean an
// unknown kind.
int TVertexSet::UvOffset(VertexKind kind) {
    switch (kind) {
    case kLit:
        return offsetof(TLitVertex, u);
    case kColored:
        return offsetof(TColorVertex, u);
    case k2d:
        return offsetof(T2dVertex, u);
    case kScreen:
        return offsetof(TScreenVertex, u);
    default:
        return 0;
    }
}

} // namespace TS50
