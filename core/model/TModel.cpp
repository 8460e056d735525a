/*
 * Answers type queries for models, passing ids that neither model nor asset recognises on to the
 * sub-asset.
 */
#include "core/model/TModel.h"

namespace TS50 {

const void* TModel::ClassId() {
    return reinterpret_cast<const void*>(&TModel::ClassId);
}

bool TModel::IsA(TClassId id) const {
    if (id == &TModel::ClassId || TAsset::IsA(id)) return true;
    const std::shared_ptr<TAsset> sub = GetSubAsset();
    return sub && sub->IsA(id);
}

} // namespace TS50
