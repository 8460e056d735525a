#pragma once

#include <AL/alc.h>

namespace TS50 {

// An open OpenAL device with its context, current for the whole process while it lives. Voices
// share it, so that it stays open until the last of them is gone.
class TOpenAlContext {
public:
    TOpenAlContext(ALCdevice* device, ALCcontext* context);
    ~TOpenAlContext();
    TOpenAlContext(const TOpenAlContext&) = delete;
    TOpenAlContext& operator=(const TOpenAlContext&) = delete;

    ALCdevice* GetDevice() const { return m_device; }
    // Whether an AL extension is there ("AL_SOFT_direct_channels").
    bool HasExtension(const char* name) const;
    // False once the device was lost (unplugged, its sound server gone); true where the library
    // cannot tell.
    bool IsConnected() const;

private:
    ALCdevice* m_device;
    ALCcontext* m_context;
    bool m_canTellConnected;
};

} // namespace TS50
