// Textures loaded by the real loader thread while the main thread draws frames, loses, resets and
// destroys the device. A deadlock ends the program through the guard below; a texture released
// while the loader fills it is a heap use-after-free for the sanitizers.

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TEngineServices.h"
#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"
#include "core/system/TDeviceListener.h"
#include "core/system/TLoadPreparer.h"
#include "core/system/TLoader.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TThread.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TFakeSubsystems.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace TS50;

namespace {

// Ends the test program when the guarded block has not finished in a minute: a deadlock then
// fails with its name instead of holding the suite until its time-out.
class TDeadlockGuard {
public:
    explicit TDeadlockGuard(const char* what)
        : m_thread([this, what] {
              std::unique_lock lock(m_lock);
              if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; })) {
                  std::fprintf(stderr, "Deadlock: %s\n", what);
                  std::_Exit(1);
              }
          }) {}
    ~TDeadlockGuard() {
        {
            std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// Pixels that differ per picture and per position, opaque.
std::vector<uint32_t> Picture(int size, int seed) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(0xFF000000u | static_cast<uint32_t>((x + seed) & 0xFF) << 16 |
                             static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>(seed & 0xFF));
    return pixels;
}

// Mends the device events to the renderer the way the program's device link does: the device is
// made on creation and dropped after the renderer has heard of its destruction.
// It also notes whether the loader thread could run while the device went.
class TDeviceLink : public TDeviceListener {
public:
    void OnDeviceEvent(int event) override {
        TRenderer* renderer = TRenderer::GetInstance();
        if (event == kDeviceCreated)
            renderer->GetImpl().SetDevice(std::make_shared<TRecordingDevice>(800, 600));
        renderer->OnDeviceEvent(event);
        if (event != kDeviceDestroyed) return;
        if (TLoader::PeekInstance()->GetWorkLock().HeldByCurrentThread() == 0) ++destroyedWithLoaderFree;
        renderer->GetImpl().SetDevice(nullptr);
    }
    int destroyedWithLoaderFree = 0;
};

// A renderer over a recording device, image files in a fresh user folder, and an asset manager
// with its loader thread running.
class TextureLoadingTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        RegisterCurrentThread(); // the test is the engine's main thread
        folder.MountEngineFolders();
        TEngineServices::Get().assets.Bind(&subsystems.assets);
        ClearSettings();
        renderer = rig.Start(std::make_shared<TRecordingDevice>(800, 600), 800, 600);
        ASSERT_NE(renderer, nullptr);
        manager = std::make_unique<TAssetManager>();
        manager->Service();
        loader = TLoader::PeekInstance();
        ASSERT_NE(loader, nullptr);
    }

    void TearDown() override {
        manager.reset();
        rig.Stop();
        ClearSettings();
    }

    // Writes count pictures "user:pic<i>.png" and asks for each texture (its load is queued).
    std::vector<std::shared_ptr<TTexture>> RequestTextures(int count, int size = kSize) {
        std::vector<std::shared_ptr<TTexture>> textures;
        for (int i = 0; i < count; ++i) {
            const std::vector<uint32_t> pixels = Picture(size, i);
            const str name = str::Printf("user:pic%d.png", i);
            EXPECT_TRUE(
                SavePng(name, size, size, size * 4, reinterpret_cast<const unsigned char*>(pixels.data())));
            textures.push_back(TTexture::Get(name));
            EXPECT_TRUE(textures.back());
        }
        return textures;
    }

    // Every texture's pixels, read back through a read-only lock, are those of its picture.
    static void ExpectPictures(const std::vector<std::shared_ptr<TTexture>>& textures, int size = kSize) {
        for (size_t i = 0; i < textures.size(); ++i) {
            SCOPED_TRACE(i);
            uint32_t* pixels = nullptr;
            int pitch = 0;
            ASSERT_TRUE(textures[i]->Lock(pixels, pitch, TTexture::kLockReadOnly));
            std::vector<uint32_t> read;
            for (int y = 0; y < size; ++y)
                read.insert(read.end(), pixels + y * pitch, pixels + y * pitch + size);
            textures[i]->Unlock();
            EXPECT_EQ(read, Picture(size, static_cast<int>(i)));
        }
    }

    // Draws every texture inside one frame; each draw of a texture still queued waits for it.
    void DrawFrame(const std::vector<std::shared_ptr<TTexture>>& textures,
                   TMutex* releaseAfterBegin = nullptr) {
        ASSERT_TRUE(renderer->BeginDraw());
        if (releaseAfterBegin) releaseAfterBegin->Unlock();
        ASSERT_TRUE(renderer->Begin2d());
        for (const auto& texture : textures) {
            texture->DrawAt(100, 100, 1.0f, 1.0f, 0.0f, 0);
            EXPECT_EQ(texture->GetLoadState(), kLoaded);
        }
        // The wait gave the frame's hold on the renderer mutex back.
        EXPECT_EQ(renderer->GetRendererMutex().HeldByCurrentThread(), 1);
        renderer->End2d();
        renderer->EndDraw();
    }

    support::TTestFolder folder{"texture-loading"};
    support::TTraceLogCapture traceLog{folder / "log"};
    support::TRendererRig rig;
    support::TFakeSubsystems subsystems;
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> manager;
    TLoader* loader = nullptr;
};

} // namespace

TEST_F(TextureLoadingTest, AFrameDrawingAQueuedTextureWaitsForTheLoaderWithoutDeadlock) {
    TDeadlockGuard guard("a frame waiting for a queued texture");
    // The loader takes the job only once the frame holds the renderer mutex.
    loader->GetWorkLock().Lock(-1);
    auto textures = RequestTextures(1);
    EXPECT_EQ(textures[0]->GetLoadState(), kNotLoaded);
    DrawFrame(textures, &loader->GetWorkLock());
    ExpectPictures(textures);
}

TEST_F(TextureLoadingTest, TheFrameAfterADeviceResetDrawsEveryRequeuedTexture) {
    TDeadlockGuard guard("the first frame after a device reset");
    auto textures = RequestTextures(40);
    for (const auto& texture : textures)
        if (texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
    // Held by the test too, so that every requeued load is still waiting when the frame begins.
    loader->GetWorkLock().Lock(-1);
    renderer->SimulateDeviceLoss([&] { manager->ReleaseAll(); }, [&] { manager->RestoreAll(); });
    for (const auto& texture : textures)
        EXPECT_EQ(texture->GetLoadState(), kNotLoaded);
    DrawFrame(textures, &loader->GetWorkLock());
    ExpectPictures(textures);
}

TEST_F(TextureLoadingTest, ANoQueueTextureLoadsOnTheThreadThatDrawsIt) {
    TDeadlockGuard guard("a noqueue texture drawn in a frame");
    const std::vector<uint32_t> pixels = Picture(kSize, 0);
    ASSERT_TRUE(SavePng("user:pic0.png", kSize, kSize, kSize * 4,
                        reinterpret_cast<const unsigned char*>(pixels.data())));
    // The loader cannot run anything for the whole test.
    TMutexLock held(loader->GetWorkLock());
    auto texture = TTexture::Get("user:pic0.png?noqueue");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLoadState(), kNotLoaded);
    DrawFrame({texture});
    // A restore marks it for loading at its next use; it is never queued.
    manager->ReleaseAll();
    manager->RestoreAll();
    EXPECT_EQ(texture->GetLoadState(), kNotLoaded);
    EXPECT_EQ(loader->GetQueueLength(), 0u);
    DrawFrame({texture});
    ExpectPictures({texture});
}

TEST_F(TextureLoadingTest, ReleasingEveryTextureWhileTheLoaderFillsThemLosesNothing) {
    TDeadlockGuard guard("releases during loads");
    constexpr int kLarge = 256;
    auto textures = RequestTextures(16, kLarge);
    auto pending = [&] {
        for (const auto& texture : textures)
            if (texture->GetLoadState() == kNotLoaded) return true;
        return false;
    };
    // Storage is released over and over while the loader creates and fills it; each restore
    // queues every texture again.
    for (int round = 0; round < 6; ++round) {
        while (pending())
            manager->ReleaseAll();
        manager->ReleaseAll();
        manager->RestoreAll();
    }
    for (const auto& texture : textures)
        if (texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
    ExpectPictures(textures, kLarge);
}

TEST_F(TextureLoadingTest, DeviceResetsWhileTheLoaderLoadsLoseNoPixels) {
    TDeadlockGuard guard("device resets during loads");
    auto textures = RequestTextures(16, 128);
    // Each restore asks for every texture again while the loader is still at the earlier loads.
    for (int round = 0; round < 6; ++round)
        renderer->SimulateDeviceLoss([&] { manager->ReleaseAll(); }, [&] { manager->RestoreAll(); });
    for (const auto& texture : textures)
        if (texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
    ExpectPictures(textures, 128);
}

TEST_F(TextureLoadingTest, DestroyingTheDeviceHoldsTheLoaderUntilTheTexturesAreReleased) {
    TDeadlockGuard guard("device destruction during loads");
    TDeviceLink link;
    TNullPlatformData platform;
    platform.SetDeviceListener(&link);
    int releasedWithLoaderFree = 0;
    subsystems.assets.release = [&] {
        if (loader->GetWorkLock().HeldByCurrentThread() == 0) ++releasedWithLoaderFree;
        manager->ReleaseAll();
    };
    subsystems.assets.restore = [&] { manager->RestoreAll(); };
    platform.OnDeviceCreated();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto textures = RequestTextures(16, 128);
        // The device and every storage on it go while the loader works through the queue.
        platform.OnDeviceDestroyed();
        EXPECT_TRUE(loader->IsEnabled());
        platform.OnDeviceCreated();
        renderer->OnDeviceEvent(kDeviceResetBegin);
        manager->RestoreAll();
        renderer->OnDeviceEvent(kDeviceResetDone);
        for (const auto& texture : textures)
            if (texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
        ExpectPictures(textures, 128);
    }
    platform.OnDeviceDestroyed();
    EXPECT_EQ(link.destroyedWithLoaderFree, 0);
    EXPECT_EQ(releasedWithLoaderFree, 0);
}

// A frame that asks for a texture for the first time takes the asset manager's lock inside the
// renderer's; a release of every asset on another thread must not take them the other way round.
TEST_F(TextureLoadingTest, ATextureFirstAskedForInsideAFrameBesideAReleaseOfEveryAssetCannotDeadlock) {
    TDeadlockGuard guard("a texture first asked for in a frame beside a release of every asset");
    constexpr int kTextures = 48, kSmall = 16;
    for (int i = 0; i < kTextures; ++i) {
        const std::vector<uint32_t> pixels = Picture(kSmall, i);
        ASSERT_TRUE(SavePng(str::Printf("user:new%d.png", i), kSmall, kSmall, kSmall * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
    }
    std::atomic<bool> framesDone{false};
    std::thread releaser([&] {
        while (!framesDone.load())
            manager->ReleaseAll();
    });
    std::vector<std::shared_ptr<TTexture>> textures;
    for (int i = 0; i < kTextures; ++i) {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        textures.push_back(TTexture::Get(str::Printf("user:new%d.png", i)));
        ASSERT_TRUE(textures.back());
        textures.back()->DrawAt(10, 10, 1.0f, 1.0f, 0.0f, 0);
        renderer->End2d();
        renderer->EndDraw();
    }
    framesDone.store(true);
    releaser.join();
    for (const auto& texture : textures)
        EXPECT_EQ(texture->GetLoadState(), kLoaded);
}

// Pictures are decoded ahead on the loader's helpers, several at once, while the loader thread
// itself is held; a frame then asks for them in the opposite order, so that waiting requests jump
// over decoded and undecoded ones alike, and every texture gets its own pixels.
TEST_F(TextureLoadingTest, PicturesDecodedAheadInParallelLoadIntoTheirOwnTexturesInAFrame) {
    TDeadlockGuard guard("a frame over pictures decoded ahead");
    constexpr int kTextures = 24, kLarge = 128;
    if (TLoadPreparer::DefaultHelperCount() == 0) GTEST_SKIP() << "one processor: no helpers";
    loader->GetWorkLock().Lock(-1);
    auto textures = RequestTextures(kTextures, kLarge);
    // The helpers decode while no job can finish.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (loader->GetPreparedAheadCount() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(loader->GetPreparedAheadCount(), 2u);
    for (const auto& texture : textures)
        EXPECT_EQ(texture->GetLoadState(), kNotLoaded);
    std::vector<std::shared_ptr<TTexture>> reversed(textures.rbegin(), textures.rend());
    DrawFrame(reversed, &loader->GetWorkLock());
    ExpectPictures(textures, kLarge);
    EXPECT_EQ(loader->GetPreparedAheadCount(), 0u);
}
