#pragma once

#include "core/asset/TAsset.h"
#include "core/base/TMat4.h"
#include "core/base/str.h"

namespace TsProtoBuf {
class Camera;
}

namespace TS50 {

// A named camera matrix read from a container file. Nothing applies it to the renderer; callers
// find it by name in its container. Complete when made (load state 1).
class TCamera : public TAsset {
public:
    explicit TCamera(const str& name) : m_name(name) { SetLoadState(kLoaded); }

    static const void* ClassId();

    const char* GetClassName() const override { return "TCamera"; }
    bool IsA(TClassId id) const override { return id == &TCamera::ClassId || TAsset::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    virtual const TMat4& GetMatrix() const = 0;
    virtual void SetMatrix(const TMat4& matrix) = 0;
    virtual void SaveToMessage(TsProtoBuf::Camera& message) const = 0;

    const str& GetName() const { return m_name; }

private:
    str m_name;
};

} // namespace TS50
