/*
 * Builds the one shared service set on the first Get.
 */
#include "core/system/TEngineServices.h"

namespace TS50 {

TEngineServices& TEngineServices::Get() {
    static TEngineServices services;
    return services;
}

} // namespace TS50
