/*
 * Takes over an open device and its context, makes the context current, and releases both in the
 * destructor.
 */
#include "platform/openal/TOpenAlContext.h"

#include <AL/al.h>
#include <AL/alext.h>

namespace TS50 {

TOpenAlContext::TOpenAlContext(ALCdevice* device, ALCcontext* context)
    : m_device(device), m_context(context),
      m_canTellConnected(alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE) {
    alcMakeContextCurrent(m_context);
}

TOpenAlContext::~TOpenAlContext() {
    // Another context made current since then stays current.
    if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
    // The context goes first, as a device with contexts left cannot be closed.
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
}

bool TOpenAlContext::HasExtension(const char* name) const {
    return alIsExtensionPresent(name) == AL_TRUE;
}

bool TOpenAlContext::IsConnected() const {
    if (!m_canTellConnected) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(m_device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

} // namespace TS50
