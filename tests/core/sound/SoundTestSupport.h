#pragma once

// A fixture for sound tests: sound files made on the spot, the asset cache, a sound manager on
// the fake device without its thread (tests run its passes), a readable trace log, a clock the
// test moves, and "counting" sounds whose every sample tells its own position.

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundDataSourceBuilder.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/system/Settings.h"
#include "core/system/TTimeSource.h"
#include "platform/record/TFakeSoundVoice.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tests/support/TestSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace TS50::test {

// Sample n of the stream (counting all channels) is 1 + n mod 65535: never silence, and any
// stretch of bytes shows where it came from.
inline std::vector<uint8_t> CountingBytes(uint32_t position, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = position + i;
        const uint16_t sample = static_cast<uint16_t>(1 + (at / 2) % 65535);
        bytes[i] = static_cast<uint8_t>(at % 2 == 0 ? sample & 0xff : sample >> 8);
    }
    return bytes;
}

// A counting sound of a number of frames; a broken one claims its size but yields nothing. With
// a piece, a read delivers at most the whole frames of that many bytes, as a decoder that hands
// out what one packet held.
class TCountingSource : public TSoundDataSource {
public:
    TCountingSource(uint32_t frames, int channels, int rate, bool broken, uint32_t piece = 0)
        : m_size(frames * channels * 2u), m_channels(channels), m_rate(rate), m_broken(broken),
          m_piece(piece) {}
    uint32_t Read(void* destination, uint32_t position, uint32_t count) override {
        if (m_broken || position >= m_size) return 0;
        uint32_t n = std::min(count, m_size - position);
        if (m_piece > 0) n = std::min(n, m_piece);
        n -= n % GetFrameBytes();
        std::memcpy(destination, CountingBytes(position, n).data(), n);
        return n;
    }
    uint64_t GetSize() const override { return m_size; }
    int GetSampleRate() const override { return m_rate; }
    int GetChannels() const override { return m_channels; }
    float GetLength() const override { return float(m_size / (m_channels * 2u)) / float(m_rate); }

private:
    uint32_t m_size;
    int m_channels;
    int m_rate;
    bool m_broken;
    uint32_t m_piece;
};

// ".pcm" files hold "frames channels rate broken piece".
class TCountingBuilder : public TSoundDataSourceBuilder {
public:
    std::shared_ptr<TSoundDataSource> Create(const str& name, bool) override {
        TFile file;
        if (!file.Open(name)) return nullptr;
        std::string text(file.GetLength(), '\0');
        text.resize(file.Read(text.data(), uint32_t(text.size())));
        std::istringstream in(text);
        uint32_t frames = 0;
        int channels = 2, rate = 44100, broken = 0;
        uint32_t piece = 0;
        in >> frames >> channels >> rate >> broken >> piece;
        return std::make_shared<TCountingSource>(frames, channels, rate, broken != 0, piece);
    }
};

class SoundTest : public ::testing::Test {
public:
    static constexpr uint32_t kHalf = 262144;

protected:
    explicit SoundTest(bool runSoundThread = false) : sounds(runSoundThread) {}

    void SetUp() override {
        static TCountingBuilder counting;
        RegisterSoundDataSourceBuilder("pcm", &counting);
        sNow = 1000;
        TTimeSource::SetReader([] { return sNow; });
    }
    void TearDown() override {
        TTimeSource::SetReader(nullptr);
        ClearSettings();
    }

    std::string LogText() const { return log.Text(); }
    static size_t Occurrences(const std::string& text, const std::string& part) {
        return support::TTraceLogCapture::CountIn(text, part);
    }

    // A counting sound file "<name>.pcm".
    void AddCounting(const std::string& name, uint32_t frames, int channels = 2, bool broken = false,
                     uint32_t piece = 0) {
        sounds.Write(name + ".pcm", std::to_string(frames) + " " + std::to_string(channels) + " 44100 " +
                                        (broken ? "1 " : "0 ") + std::to_string(piece));
    }
    // Plays a sound that does not loop on the fake device, moving the play cursor into each half
    // as it is written, until nothing more is written; answers the bytes of every half written,
    // in order (the silence behind the end included).
    std::vector<uint8_t> PlayThrough(const std::string& name) {
        std::vector<uint8_t> played;
        std::shared_ptr<TFakeSoundVoice> voice = Start(name);
        if (!voice) return played;
        const uint32_t half = voice->Size() / 2;
        voice->ClearCalls();
        Manager().Update();
        uint32_t filled = 0;
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> calls = voice->Calls();
            const bool wrote = std::any_of(calls.begin(), calls.end(), [&](const std::string& call) {
                return call == "write " + std::to_string(filled) + " " + std::to_string(half);
            });
            if (!wrote) break;
            const std::vector<uint8_t> bytes = voice->ReadRing(filled, half);
            played.insert(played.end(), bytes.begin(), bytes.end());
            // Into the half just written: the other one is due.
            voice->ClearCalls();
            PlayTo(*voice, filled + 4);
            filled = filled == 0 ? half : 0;
        }
        return played;
    }
    // Plays a sound and answers its voice.
    std::shared_ptr<TFakeSoundVoice> Start(const std::string& name, bool looping = false,
                                           std::shared_ptr<TSoundInstance>* instance = nullptr) {
        std::shared_ptr<TSound> sound = TSound::Get(str(name.c_str()));
        EXPECT_TRUE(sound) << name;
        if (!sound) return nullptr;
        std::shared_ptr<TSoundInstance> played = sound->Play(looping);
        EXPECT_TRUE(played) << name;
        if (instance) *instance = played;
        return sounds.Device().LastVoice();
    }
    // Moves the voice's play cursor as the hardware would and runs one sound-thread pass.
    void PlayTo(TFakeSoundVoice& voice, uint32_t play) {
        voice.MovePlayCursor(play);
        Manager().Update();
    }
    TSoundManager& Manager() { return sounds.Manager(); }

    static inline uint32_t sNow = 1000;
    support::TTestFolder logFolder{"sound-log"};
    support::TTraceLogCapture log{logFolder.Path()};
    TAssetManager assets;
    TTestSounds sounds;
};

} // namespace TS50::test
