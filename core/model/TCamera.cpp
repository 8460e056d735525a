/*
 * Supplies the camera base's class id, the address of the ClassId function itself, which IsA
 * compares.
 */
#include "core/model/TCamera.h"

namespace TS50 {

const void* TCamera::ClassId() {
    return reinterpret_cast<const void*>(&TCamera::ClassId);
}

} // namespace TS50
