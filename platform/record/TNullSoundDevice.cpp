/*
 * Makes silent voices; a format with zero channels or sample rate, or a zero size, is refused and
 * the caller's voice pointer stays untouched.
 */
#include "platform/record/TNullSoundDevice.h"

#include "platform/record/TNullSoundVoice.h"

namespace TS50 {

TSoundResult TNullSoundDevice::CreateVoice(const TSoundFormat& format, uint32_t bytes,
                                           std::shared_ptr<TSoundVoice>& voice) {
    if (format.channels == 0 || format.sampleRate == 0 || bytes == 0) return Snd::ERR_INVALIDCALL;
    voice = std::make_shared<TNullSoundVoice>(format, bytes);
    return Snd::OK;
}

} // namespace TS50
