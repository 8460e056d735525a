#pragma once

#include "core/asset/TAsset.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

// A fresh user folder ("user:"), a trace log and an asset manager without a loader.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCurrentThread(); // the test is the engine's main thread
        folder.MountEngineFolders();
        ClearFileIndex(); // found names are remembered: each case starts from nothing
        ClearSettings();
        manager = std::make_unique<TAssetManager>();
    }
    void TearDown() override {
        manager.reset();
        ClearSettings();
        ClearFileIndex();
    }

    // Makes a small file in the user folder (folders included).
    void Touch(const std::string& name) {
        const std::filesystem::path path = folder / "user" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    std::string LogText() const { return log.Text(); }

    // Installs a creator for the extension that makes counting assets and remembers the last one.
    void CreateFor(const char* extension) {
        manager->SetAssetCreator(extension, [this](const str& request) {
            ++created;
            lastCreated = std::make_shared<TCountingAsset>(request);
            return lastCreated;
        });
    }

    support::TTestFolder folder{"assets"};
    support::TTraceLogCapture log{folder / "log"};
    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<TCountingAsset> lastCreated;
    int created = 0;
};

} // namespace TS50::testing
