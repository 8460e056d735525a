#pragma once

#include "core/asset/TAsset.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "core/system/TTraceLog.h"
#include "platform/posix/TPosixFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace TS50::testing {

// An asset whose load counts its runs and succeeds as told.
class TCountingAsset : public TAsset {
public:
    explicit TCountingAsset(const str& request = str(), bool succeed = true)
        : request(request), succeed(succeed) {}
    bool DoLoad() override {
        ++loads;
        return succeed;
    }
    str request;
    bool succeed;
    std::atomic<int> loads{0};
};

inline std::filesystem::path TestFolder() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path base = home ? home : std::filesystem::temp_directory_path().string();
    // ctest runs the cases of one program side by side: each process has a folder of its own.
    return base / ("assets-" + std::to_string(::getpid()));
}

// A fresh user folder ("user:"), a trace log and an asset manager without a loader.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCurrentThread(); // the test is the engine's main thread
        static TPosixFileSystem fileSystem;
        TFileSystem::Install(&fileSystem);
        std::filesystem::remove_all(TestFolder());
        std::filesystem::create_directories(TestFolder() / "user");
        ClearFileIndex(); // found names are remembered: each case starts from nothing
        SetFolderRoots((TestFolder() / "user").c_str(), (TestFolder() / "common").c_str(),
                       (TestFolder() / "desktop/").c_str());
        SetLogFolder((TestFolder() / "log").c_str());
        ClearSettings();
        manager = std::make_unique<TAssetManager>();
    }
    void TearDown() override {
        manager.reset();
        SetLogFolder(nullptr);
        ClearSettings();
        std::error_code ignored;
        std::filesystem::remove_all(TestFolder(), ignored);
    }

    // Makes an empty file in the user folder (folders included).
    static void Touch(const std::string& name) {
        const std::filesystem::path path = TestFolder() / "user" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    static std::string LogText() {
        std::ifstream in(TestFolder() / "log" / "logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Installs a creator for the extension that makes counting assets and remembers the last one.
    void CreateFor(const char* extension) {
        manager->SetAssetCreator(extension, [this](const str& request) {
            ++created;
            lastCreated = std::make_shared<TCountingAsset>(request);
            return lastCreated;
        });
    }

    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<TCountingAsset> lastCreated;
    int created = 0;
};

} // namespace TS50::testing
