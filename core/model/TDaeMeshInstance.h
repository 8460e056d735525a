#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TMesh;

// One use of an imported mesh, as the COLLADA import's passes hand it on: the mesh (plain or
// skinned), the material it is drawn with (first the primitive's material symbol, later the material
// bound to it), the node that roots its skeleton (empty for a mesh without skin) and the node that
// instanced it (empty until a node does).
struct TDaeMeshInstance {
    std::shared_ptr<TMesh> mesh;
    str material;
    str skeletonRoot;
    str node;
};

} // namespace TS50
