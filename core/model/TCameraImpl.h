#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"
#include "core/model/TCamera.h"

#include <memory>

namespace TsProtoBuf {
class Camera;
}

namespace TS50 {

// The camera: its matrix, stored as given (the identity until set).
class TCameraImpl : public TCamera {
public:
    explicit TCameraImpl(const str& name) : TCamera(name) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "TCameraImpl"; }
    bool IsA(TClassId id) const override { return id == &TCameraImpl::ClassId || TCamera::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    const TMat4& GetMatrix() const override { return m_matrix; }
    void SetMatrix(const TMat4& matrix) override { m_matrix = matrix; }
    // The name and the matrix.
    void SaveToMessage(TsProtoBuf::Camera& message) const override;

private:
    TMat4 m_matrix;
};

// A new camera with the identity matrix.
std::shared_ptr<TCameraImpl> CreateCamera(const str& name);

// The camera a Camera message describes; an absent matrix is the zero matrix. Cameras are reached
// through their container only: it is not registered, and the base name is not used.
std::shared_ptr<TCamera> CreateCameraFromMessage(const str& baseName, const TsProtoBuf::Camera& message);

} // namespace TS50
