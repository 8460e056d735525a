#pragma once

// Sound files made on the spot in a folder of assets, a sound manager on the fake sound device
// (without its thread unless asked: tests call Update), and the sounds played since, by name.

#include "core/files/FilePaths.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundManager.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/record/TFakeSoundDevice.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TS50::test {

class TTestSounds {
public:
    // With runThread the manager's sound thread services the sounds every 30 ms.
    explicit TTestSounds(bool runThread = false) : TTestSounds(nullptr, runThread) {}
    // The same on another device (null: the fake one).
    TTestSounds(std::unique_ptr<TSoundDevice> output, bool runThread) : m_folder("sounds") {
        TPosixFileSystem::BindDefault();
        RegisterOggDataSourceBuilder();
        if (!output) {
            auto fake = std::make_unique<TFakeSoundDevice>();
            m_device = fake.get();
            output = std::move(fake);
        }
        m_manager = std::make_unique<TSoundManager>(std::move(output), runThread);
    }
    ~TTestSounds() {
        m_manager.reset();
        ClearFileIndex();
    }

    // Writes an Ogg file (a short 440 Hz tone) under the asset path and enters it in the file
    // index. Each sound gets its own sample rate, by which Played tells the sounds apart.
    void Add(const std::string& path, double seconds = 0.1) {
        static const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
        const int rate = kRates[m_names.size() % std::size(kRates)];
        m_names[rate] = path;
        Write(path, EncodeOgg(SineWave(440.0, seconds, 0.5f, 1, rate), 1, rate));
    }

    // Writes any bytes as a file under the asset path and enters it in the file index.
    void Write(const std::string& path, const std::string& bytes) {
        const std::filesystem::path file = m_folder / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        ScanFolderIntoIndex(str(m_folder.Path().c_str()), str());
    }

    // The files of the sounds that started playing, in order.
    std::vector<std::string> Played() const {
        std::vector<std::string> names;
        for (const TSoundFormat& format : m_device->CreatedFormats()) {
            auto it = m_names.find(static_cast<int>(format.sampleRate));
            names.push_back(it == m_names.end() ? "?" : it->second);
        }
        return names;
    }

    // The fake device (only when no other device was given).
    TFakeSoundDevice& Device() { return *m_device; }
    TSoundManager& Manager() { return *m_manager; }

private:
    support::TTestFolder m_folder;
    std::map<int, std::string> m_names;
    TFakeSoundDevice* m_device = nullptr;
    std::unique_ptr<TSoundManager> m_manager;
};

} // namespace TS50::test
