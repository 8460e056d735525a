#include "platform/openal/TOpenAlContext.h"

#include <AL/al.h>

namespace TS50 {

TOpenAlContext::TOpenAlContext(ALCdevice* device, ALCcontext* context)
    : m_device(device), m_context(context) {
    alcMakeContextCurrent(m_context);
}

TOpenAlContext::~TOpenAlContext() {
    if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
}

bool TOpenAlContext::HasExtension(const char* name) const {
    return alIsExtensionPresent(name) == AL_TRUE;
}

} // namespace TS50
