#pragma once

// A fixture for the game's asset classes: an asset root of the test's own whose pictures, sound
// files and sprite sheets are made on the spot, the texture host over a recording device, the
// asset cache, a sound manager on the fake sound device (tests run its passes) and the trace log
// read back. The game's process-wide objects made during a test are released afterwards.

#include "core/asset/PngCodec.h"
#include "core/base/TEngineServices.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundManager.h"
#include "game/assets/KGameLibrary.h"
#include "game/assets/KResourceBuildingListener.h"
#include "platform/record/TFakeSoundDevice.h"
#include "tests/core/render/TextureTestSupport.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/TAssetFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TS50::test {

class GameAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCurrentThread();
        ClearSettings();
        host = std::make_unique<testing::TTestHost>();
        ASSERT_TRUE(TDxTextureData::ChooseFormats(host->device));
        TEngineServices::Get().textureHost.Bind(host.get());
        manager = std::make_unique<TAssetManager>();
        RegisterOggDataSourceBuilder();
        auto device = std::make_unique<TFakeSoundDevice>();
        soundDevice = device.get();
        sounds = std::make_unique<TSoundManager>(std::move(device), false);
    }
    void TearDown() override {
        KGameLibrary::ReleaseInstance();
        KResourceBuildingListener::Destroy();
        sounds.reset();
        manager.reset();
        TEngineServices::Get().textureHost.Unbind(host.get());
        host.reset();
    }

    // A width x height picture below the asset root, every pixel of one colour (0xAARRGGBB).
    void WritePicture(const std::string& path, int width, int height, uint32_t colour = 0xFF808080u) {
        WritePixels(path, width, height, std::vector<uint32_t>(size_t(width) * height, colour));
    }
    void WritePixels(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
        // Encoded into the user folder, then moved below the asset root.
        ASSERT_TRUE(SavePng("user:picture.png", width, height, width * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
        assets.Write(path, "");
        std::filesystem::rename(assets / "user/picture.png", assets.Root() / path);
    }
    // A short tone as an Ogg Vorbis file below the asset root; the sample rate tells sounds apart
    // on the fake device.
    void WriteSound(const std::string& path, int rate = 8000) {
        assets.Write(path, EncodeOgg(SineWave(440.0, 0.05, 0.5f, 1, rate), 1, rate));
    }
    // The sample rates of the sounds that started playing, in order.
    std::vector<int> PlayedRates() const {
        std::vector<int> rates;
        for (const TSoundFormat& format : soundDevice->CreatedFormats())
            rates.push_back(static_cast<int>(format.sampleRate));
        return rates;
    }

    support::TAssetFolder assets{"gameassets"};
    support::TTraceLogCapture log{assets / "log"};
    std::unique_ptr<testing::TTestHost> host;
    std::unique_ptr<TAssetManager> manager;
    std::unique_ptr<TSoundManager> sounds;
    TFakeSoundDevice* soundDevice = nullptr;
};

} // namespace TS50::test
