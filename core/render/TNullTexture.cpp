/*
 * Defines the null texture's type tag and the accessor of its shared instance.
 */
#include "core/render/TNullTexture.h"

namespace TS50 {

const void* TNullTexture::GetTypeTag() {
    return reinterpret_cast<const void*>(&TNullTexture::GetTypeTag);
}

const std::shared_ptr<TNullTexture>& TNullTexture::GetInstance() {
    // Only a pointer is static, so nothing is destroyed at exit and late callers still get a live
    // object.
    static const std::shared_ptr<TNullTexture>* instance =
        new std::shared_ptr<TNullTexture>(std::make_shared<TNullTexture>());
    return *instance;
}

} // namespace TS50
