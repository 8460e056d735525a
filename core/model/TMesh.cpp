/*
 * Answers type queries for meshes, passing ids that neither mesh nor asset recognises on to the
 * sub-asset.
 */
#include "core/model/TMesh.h"

namespace TS50 {

const void* TMesh::ClassId() {
    return reinterpret_cast<const void*>(&TMesh::ClassId);
}

bool TMesh::IsA(TClassId id) const {
    if (id == &TMesh::ClassId || TAsset::IsA(id)) return true;
    const std::shared_ptr<TAsset> sub = GetSubAsset();
    return sub && sub->IsA(id);
}

} // namespace TS50
