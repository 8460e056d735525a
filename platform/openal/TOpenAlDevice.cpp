/*
 * Opens OpenAL devices and makes voices on them. Both openers gather context attributes and hand
 * the device to MakeDevice, which creates the context and passes the pair to a shared
 * TOpenAlContext. Each voice is given that same context, so the device stays open while a voice
 * outlives this object. A loopback device also needs three functions looked up at run time, and
 * RenderSamples pulls its mix through one of them.
 */
#include "platform/openal/TOpenAlDevice.h"

#include "platform/openal/TOpenAlContext.h"
#include "platform/openal/TOpenAlVoice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

namespace TS50 {

namespace {
LPALCLOOPBACKOPENDEVICESOFT gLoopbackOpen = nullptr;
LPALCISRENDERFORMATSUPPORTEDSOFT gFormatSupported = nullptr;
LPALCRENDERSAMPLESSOFT gRender = nullptr;

bool LoadLoopback() {
    if (gRender) return true;
    // A null device asks about the library itself, before a device is opened.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return false;
    gLoopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    gFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    gRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return gLoopbackOpen && gFormatSupported && gRender;
}

// Context attributes: the rate and no head-related filtering, which would colour the mix.
std::vector<ALCint> Attributes(ALCdevice* device, int rate) {
    // Key and value pairs without the closing zero, so that OpenLoopback can append its own;
    // MakeDevice adds the zero.
    std::vector<ALCint> attributes{ALC_FREQUENCY, rate};
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes.push_back(ALC_HRTF_SOFT);
        attributes.push_back(ALC_FALSE);
    }
    return attributes;
}

std::unique_ptr<TOpenAlDevice> MakeDevice(ALCdevice* device, std::vector<ALCint> attributes, bool loopback) {
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        // No TOpenAlContext owns the device yet, so it is closed here.
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<TOpenAlDevice>(std::make_shared<TOpenAlContext>(device, context), loopback);
}
} // namespace

std::unique_ptr<TOpenAlDevice> TOpenAlDevice::OpenDefault() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    return MakeDevice(device, Attributes(device, kOutputRate), false);
}

std::unique_ptr<TOpenAlDevice> TOpenAlDevice::OpenLoopback(int rate, int channels) {
    if (!LoadLoopback() || (channels != 1 && channels != 2)) return nullptr;
    ALCdevice* device = gLoopbackOpen(nullptr);
    if (!device) return nullptr;
    const ALCenum layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    // A loopback context cannot be created in a format the device does not render, so this is
    // asked first.
    if (gFormatSupported(device, rate, layout, ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(device);
        return nullptr;
    }
    std::vector<ALCint> attributes = Attributes(device, rate);
    attributes.insert(attributes.end(),
                      {ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
    return MakeDevice(device, attributes, true);
}

TOpenAlDevice::TOpenAlDevice(std::shared_ptr<TOpenAlContext> context, bool loopback)
    : m_context(std::move(context)), m_loopback(loopback) {}

TOpenAlDevice::~TOpenAlDevice() = default;

TSoundResult TOpenAlDevice::CreateVoice(const TSoundFormat& format, uint32_t bytes,
                                        std::shared_ptr<TSoundVoice>& voice) {
    // 1 to 8 channels; more than 2 through the library's surround formats.
    TOpenAlVoice::TLayout layout;
    if (format.bitsPerSample != 16 || !TOpenAlVoice::Layout(format.channels, layout) ||
        format.sampleRate == 0)
        return Snd::ERR_BADFORMAT;
    // Mono voices need no extension either, since their layout is stereo with the one channel
    // copied to both sides.
    if (layout.format != AL_FORMAT_STEREO16 && !m_context->HasExtension("AL_EXT_MCFORMATS"))
        return Snd::ERR_BADFORMAT;
    // The ring is two halves of whole frames: a block of 4 bytes needs a multiple of 8.
    if (bytes == 0 || bytes % (2 * format.BlockAlign()) != 0) return Snd::ERR_INVALIDCALL;
    auto made = std::make_shared<TOpenAlVoice>(m_context, format, bytes);
    if (!made->IsValid()) return Snd::ERR_OUTOFMEMORY;
    // The caller's voice is replaced only on success.
    voice = std::move(made);
    return Snd::OK;
}

void TOpenAlDevice::RenderSamples(float* out, int frames) {
    // On an output device this leaves out untouched.
    if (m_loopback && gRender) gRender(m_context->GetDevice(), out, frames);
}

} // namespace TS50
