// An effect file (tests/data/sprite/fountain.lua: sparks thrown up, pulled down by gravity and
// fading out) run at fixed 12 ms steps with the generator seeded, drawn through the renderer on
// the OpenGL device (headless: SDL's offscreen driver) and compared with the stored frame
// tests/data/sprite/particle-fountain.png. TS_UPDATE_FRAMES=1 rewrites the stored frame.
#include "game/driver/FramePng.h"
#include "support/TexturePixels.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TexturePixelOwner.h"
#include "core/sprite/T2dParticleRenderer.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/sprite/TLuaParticleSystem.h"
#include "core/sprite/TParticleRandom.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "platform/gl/TGlDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace TS50;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 256;
// The generator is static state shared by the process, so the same four words must be set before
// every run whose pixels are compared; changing them moves the sparks and calls for a new stored
// frame.
constexpr uint32_t kKey[4] = {20261214, 12, 34, 56};

const std::filesystem::path kData = std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "sprite";
const std::filesystem::path kStoredFrame = kData / "particle-fountain.png";

// A soft white disc, 16 x 16, opaque at its centre.
std::vector<uint32_t> Spark() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance from the centre of the square, (7.5, 7.5), as a share of the radius 8.
            // Alpha then falls with its square: pixel (7, 7) gives d * d = 0.0078 and alpha 253,
            // edge pixel (0, 7) gives 0.8828 and 29, and corner (0, 0) has d = 1.33, which the
            // test for 1.0 turns into 0 instead of a negative alpha.
            const float d = std::sqrt((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f)) / 8.0f;
            const int alpha = d >= 1.0f ? 0 : static_cast<int>(255 * (1.0f - d * d));
            // Alpha goes in the top byte. The colour stays white even where alpha is 0, so
            // smoothing between neighbouring pixels cannot pull in a dark rim.
            pixels.push_back(static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
        }
    return pixels;
}

class ParticleCaptureTest : public ::testing::Test {
protected:
    // The order matters: the device needs the window, the renderer needs the device, and the
    // effect file and its picture must both be on disk before a test calls Init. A fatal failure
    // here skips the test body, but TearDown still runs.
    void SetUp() override {
        SDL_Window* window = support::TGlTestWindow::Open("particle test", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        RegisterCurrentThread();
        folder.MountEngineFolders();
        ClearFileIndex(); // paths resolved for an earlier test's folder
        ClearSettings();
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        renderer = rig.Start(device, kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        manager = std::make_unique<TAssetManager>();
        // As start-up wires it: pictures load as textures.
        manager->SetAssetCreator("png", [](const str& request) { return TTexture::Get(request); });
        TAnimatedTextureLink::BindDefault();
        TParticleRandom::SetFixedSeed(kKey);

        std::filesystem::create_directories(folder / "user" / "fx");
        // Without options copy_file throws if the target exists, so each test must start with a
        // folder that does not hold the effect yet.
        std::filesystem::copy_file(kData / "fountain.lua", folder / "user" / "fx" / "fountain.lua");
        const std::vector<uint32_t> spark = Spark();
        // The picture is written beside the effect file because the test expects it to be found
        // there; 16 * 4 is the length of a row in bytes.
        ASSERT_TRUE(SavePng("user:fx/spark.png", 16, 16, 16 * 4,
                            reinterpret_cast<const unsigned char*>(spark.data())));
    }

    // Undoes the shared settings first, then lets go of the objects in reverse order of creation,
    // with the renderer stopped while the device still exists. It can also meet a fixture that
    // SetUp left half built.
    void TearDown() override {
        TParticleRandom::SetFixedSeed(nullptr);
        TAnimatedTextureLink::UnbindDefault();
        manager.reset();
        rig.Stop();
        device.reset();
        ClearSettings();
    }

    // One frame of the system drawn at the origin, read back through the renderer's capture path.
    FramePng Capture(TLuaParticleSystem& system, const TVec3& origin) {
        FramePng frame;
        std::shared_ptr<TTexture> target =
            TTexture::CreateEmpty(kWidth, kHeight, false, TTextureKind::kDynamic);
        // The target must be set before BeginDraw so that the whole frame, clear included, lands
        // in the texture that is read back below.
        renderer->SetCaptureTexture(target);
        EXPECT_TRUE(renderer->BeginDraw());
        // Sparks are translucent, so this background shows through them and is part of the stored
        // picture.
        device->Clear(Gfx::CLEAR_TARGET, 0xFF202028u, 1.0f, 0);
        EXPECT_TRUE(renderer->Begin2d());
        system.Render(origin);
        renderer->End2d();
        renderer->EndDraw();
        frame.pixels = support::ReadTexturePixels(*target);
        // On failure the frame goes back without the capture's width and height, and the test is
        // already marked as failed; ADD_FAILURE does not stop the caller.
        if (frame.pixels.empty())
            ADD_FAILURE() << "capture unreadable";
        else
            frame.width = kWidth, frame.height = kHeight;
        return frame;
    }

    // Must stay declared before traceLog, whose initialiser uses it: members are built in
    // declaration order and destroyed in reverse.
    support::TTestFolder folder{"particles"};
    support::TTraceLogCapture traceLog{folder / "log"};
    support::TRendererRig rig;
    std::shared_ptr<TGlDevice> device;
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> manager;
};

} // namespace

TEST_F(ParticleCaptureTest, AFountainAfterOneAndAHalfSecondsMatchesTheStoredFrame) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("user:fx/fountain.lua"));
    // The cast gives null if the effect uses another kind of renderer, and the assertion below
    // tests for that before it asks for the texture.
    const auto* particles = dynamic_cast<const T2dParticleRenderer*>(&system.GetRenderer());
    ASSERT_TRUE(particles && particles->GetTexture()) << "the spark beside the effect file";
    // 125 steps of 12 ms make exactly 1500 ms, whatever the speed of the machine.
    for (int step = 0; step < 125; ++step)
        system.Update(12);
    // 150 a second for 1.5 s, each gone after 1.2 s.
    EXPECT_GT(system.GetCollection().GetLiveCount(), 150);
    // About 150 * 1.2 = 180 sparks should be alive, while 225 would mean that none had expired.
    EXPECT_LT(system.GetCollection().GetLiveCount(), 200);
    EXPECT_EQ(traceLog.Text(), "");

    const FramePng frame = Capture(system, TVec3(128, 200, 0));
    // Only the first character is looked at, so unset, empty or "0" goes on to the comparison.
    // After a rewrite the test is skipped, not passed, since nothing was compared.
    if (const char* update = std::getenv("TS_UPDATE_FRAMES"); update && *update == '1') {
        ASSERT_TRUE(frame.Write(kStoredFrame.string()));
        GTEST_SKIP() << "stored frame rewritten: " << kStoredFrame;
    }
    FramePng stored;
    ASSERT_TRUE(stored.Read(kStoredFrame.string())) << "no stored frame; run with TS_UPDATE_FRAMES=1";
    EXPECT_EQ(frame.DifferenceFrom(stored), "");
}
