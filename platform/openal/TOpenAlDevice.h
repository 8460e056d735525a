#pragma once

#include "core/sound/TSoundDevice.h"

#include <memory>

namespace TS50 {

class TOpenAlContext;

// Sound output through OpenAL Soft: the default output device, or a loopback device whose mix
// the caller renders itself (tests and benchmarks capture it; nothing reaches a sound card).
// Voices are OpenAL sources fed with two queued buffers (platform/openal/TOpenAlVoice.h).
class TOpenAlDevice : public TSoundDevice {
public:
    // Output rate and channels of the device (what the engine has always asked of its primary
    // buffer).
    static constexpr int kOutputRate = 44100;
    static constexpr int kOutputChannels = 2;

    // The default output device; empty when there is none (no sound card, no sound server).
    static std::unique_ptr<TOpenAlDevice> OpenDefault();
    // A loopback device mixing 32-bit float samples at the rate, one or two channels; empty when
    // the library cannot make one.
    static std::unique_ptr<TOpenAlDevice> OpenLoopback(int rate, int channels);

    explicit TOpenAlDevice(std::shared_ptr<TOpenAlContext> context, bool loopback);
    ~TOpenAlDevice() override;

    TSoundResult CreateVoice(const TSoundFormat& format, uint32_t bytes,
                             std::shared_ptr<TSoundVoice>& voice) override;

    // Loopback only: mixes the next frames into out (frames times the channel count floats).
    void RenderSamples(float* out, int frames);

private:
    std::shared_ptr<TOpenAlContext> m_context;
    bool m_loopback;
};

} // namespace TS50
