#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

// A named model: a list of meshes drawn with their effects under one world matrix. What every
// model answers; the classes that draw models derive from it.
class TModel : public TAsset {
public:
    explicit TModel(const str& name) : m_name(name) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "TModel"; }
    // Its own tag and the asset's; otherwise what its sub-asset answers.
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override { return id == &TModel::ClassId || TAsset::IsA(id); }
    // A model held inside this one; none here.
    virtual std::shared_ptr<TAsset> GetSubAsset() const { return nullptr; }

    const str& GetName() const { return m_name; }

private:
    str m_name;
};

} // namespace TS50
