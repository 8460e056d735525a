/*
 * Makes cameras, by name or from a container's message, and writes them back with their name and
 * matrix.
 */
#include "core/model/TCameraImpl.h"

#include "core/model/MessageConversion.h"
#include "core/model/proto/camera.pb.h"

namespace TS50 {

const void* TCameraImpl::ClassId() {
    return reinterpret_cast<const void*>(&TCameraImpl::ClassId);
}

void TCameraImpl::SaveToMessage(TsProtoBuf::Camera& message) const {
    message.set_name(GetName().CStr());
    ToMessage(m_matrix, *message.mutable_matrix());
}

std::shared_ptr<TCameraImpl> CreateCamera(const str& name) {
    return std::make_shared<TCameraImpl>(name);
}

// The matrix is set after creation because CreateCamera starts from the identity; a message
// without one therefore replaces the identity with zeros.
std::shared_ptr<TCamera> CreateCameraFromMessage(const str&, const TsProtoBuf::Camera& message) {
    const TMat4 matrix = FromMessage(message.matrix());
    std::shared_ptr<TCameraImpl> camera = CreateCamera(str(message.name().c_str()));
    camera->SetMatrix(matrix);
    return camera;
}

} // namespace TS50
