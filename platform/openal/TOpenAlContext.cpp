#include "platform/openal/TOpenAlContext.h"

#include <AL/al.h>

namespace TS50 {

TOpenAlContext::TOpenAlContext(ALCdevice* device, ALCcontext* context) : mDevice(device), mContext(context) {
    alcMakeContextCurrent(mContext);
}

TOpenAlContext::~TOpenAlContext() {
    if (alcGetCurrentContext() == mContext) alcMakeContextCurrent(nullptr);
    alcDestroyContext(mContext);
    alcCloseDevice(mDevice);
}

bool TOpenAlContext::HasExtension(const char* name) const {
    return alIsExtensionPresent(name) == AL_TRUE;
}

} // namespace TS50
