/*
 * Hands out voices kept in memory and remembers them by weak reference, so the device does not
 * prolong a voice's life. One mutex guards the voice and format lists, which grow together in
 * CreateVoice.
 */
#include "platform/record/TFakeSoundDevice.h"

#include "platform/record/TFakeSoundVoice.h"

namespace TS50 {

TSoundResult TFakeSoundDevice::CreateVoice(const TSoundFormat& format, uint32_t bytes,
                                           std::shared_ptr<TSoundVoice>& voice) {
    if (format.channels == 0 || format.sampleRate == 0 || bytes == 0) return Snd::ERR_INVALIDCALL;
    auto fake = std::make_shared<TFakeSoundVoice>(format, bytes);
    std::lock_guard<std::mutex> lock(m_lock);
    m_voices.push_back(fake);
    m_formats.push_back(format);
    voice = fake;
    return Snd::OK;
}

std::vector<std::shared_ptr<TFakeSoundVoice>> TFakeSoundDevice::Voices() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::shared_ptr<TFakeSoundVoice>> live;
    // Dead voices are skipped, but their entries stay in m_voices.
    for (const auto& weak : m_voices)
        if (auto voice = weak.lock()) live.push_back(voice);
    return live;
}

std::shared_ptr<TFakeSoundVoice> TFakeSoundDevice::LastVoice() const {
    // Voices takes m_lock itself, so it must not be held here: std::mutex is not recursive.
    std::vector<std::shared_ptr<TFakeSoundVoice>> live = Voices();
    return live.empty() ? nullptr : live.back();
}

std::vector<TSoundFormat> TFakeSoundDevice::CreatedFormats() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_formats;
}

} // namespace TS50
