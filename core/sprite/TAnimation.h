#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

// The base of every animation (2D timelines and the engine's 3D animations): an asset with a name.
class TAnimation : public TAsset {
public:
    explicit TAnimation(const str& name = str()) : m_name(name) {}

    static const void* GetTypeTag();

    const char* GetClassName() const override { return "TAnimation"; }
    // Its own tag and the asset's; otherwise what its sub-asset answers.
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override { return id == &TAnimation::GetTypeTag || TAsset::IsA(id); }
    // An animation held inside this one; none here.
    virtual std::shared_ptr<TAsset> GetSubAsset() const { return nullptr; }
    // Seconds.
    virtual float GetDuration() const = 0;

    const str& GetName() const { return m_name; }

private:
    str m_name;
};

} // namespace TS50
