// The one-button popup over a running effect, drawn through the renderer on the OpenGL device
// (headless: SDL's offscreen driver) and compared with the stored frame
// tests/data/ui/popup-over-effect.png: the dimming shadow over the effect's trail of particles,
// the popup's background, its text and its button with the label. Every picture and the effect are
// made by the test; TS_UPDATE_FRAMES=1 rewrites the stored frame.
#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "core/system/TTimeSource.h"
#include "game/assets/KGameLibrary.h"
#include "game/driver/FramePng.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KEntityInput.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxFactory.h"
#include "game/sprites/KFxSprite.h"
#include "game/ui/Popups.h"
#include "platform/gl/TGlDevice.h"
#include "support/TexturePixels.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace TS50;

namespace {

// Draws a popup over a particle trail and checks both the picture and the click. SetUp replaces
// the clock, starts the device and renderer, then writes and loads the pictures, the asset list
// and the placements that the popup and the effect look up by name. The test moves gNow by hand
// and steps the effect's task, so the number of particles does not depend on the machine's speed.
// Capture draws the tree under root into a texture and reads it back; it runs once before the
// clock moves and once for the frame compared.
constexpr int kWidth = 480;
constexpr int kHeight = 320;

const std::filesystem::path kStoredFrame =
    std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "ui" / "popup-over-effect.png";

// The time in milliseconds that Now() reports; it moves only when the test adds to it.
uint32_t gNow = 5000;
uint32_t Now() {
    return gNow;
}

// A rectangle of one colour with a border of another (0xAARRGGBB).
std::vector<uint32_t> Panel(int width, int height, uint32_t fill, uint32_t border, int thickness) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With 96 x 32 and a thickness of 2, columns 0, 1, 94 and 95 and rows 0, 1, 30 and 31
            // are border, which leaves 92 x 28 of fill.
            const bool edge =
                x < thickness || y < thickness || x >= width - thickness || y >= height - thickness;
            pixels.push_back(edge ? border : fill);
        }
    return pixels;
}

// A white disc fading out towards its rim.
std::vector<uint32_t> Dot(int size) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half samples each pixel at its centre, which keeps the disc symmetric when the
            // size is even.
            const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy) / (size / 2.0f);
            // d is the distance as a fraction of the radius. For size 12, pixel (5, 5) has d =
            // 0.118 and alpha 224, while the corner has d = 1.30 and gets 0. Without the test for
            // d >= 1 a negative float would be converted to unsigned, which is undefined.
            const auto alpha = static_cast<uint32_t>(d >= 1 ? 0 : 255 * (1 - d));
            pixels.push_back(alpha << 24 | 0xFFFFFFu);
        }
    return pixels;
}

class PopupCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp skips the test body but TearDown still runs, so the pointers it
        // resets may still be null.
        SDL_Window* window = support::TGlTestWindow::Open("popup test", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        RegisterCurrentThread();
        ClearSettings();
        TTimeSource::SetReader(&Now);
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        renderer = rig.Start(device, kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        manager = std::make_unique<TAssetManager>();
        // The effect finds its particle picture by name through the asset manager.
        manager->SetAssetCreator("png", [](const str& request) { return TTexture::Get(request); });

        // The three button states differ only in their fill, so a button drawn in the wrong state
        // changes the frame.
        Picture("buttons/buttonup.png", 96, 32, Panel(96, 32, 0xFFE8C36Au, 0xFF8A5A1Eu, 2));
        Picture("buttons/buttonrollover.png", 96, 32, Panel(96, 32, 0xFFF4D98Au, 0xFF8A5A1Eu, 2));
        Picture("buttons/buttondown.png", 96, 32, Panel(96, 32, 0xFFC89A48u, 0xFF8A5A1Eu, 2));
        Picture("backgrounds/popups/popupdefault.png", 260, 150,
                Panel(260, 150, 0xFFF4E6C8u, 0xFF7A4A1Eu, 3));
        // As large as the frame, in black at alpha 0x99, which is 153 of 255 or 60 %, so the
        // effect stays visible through it.
        Picture("backgrounds/dialogs/backgroundalpha.png", kWidth, kHeight,
                std::vector<uint32_t>(size_t(kWidth) * kHeight, 0x99000000u));
        Picture("fx/dot.png", 12, 12, Dot(12));
        // A trail: one particle per update at the sprite, drifting right and down.
        assets.Write("fx/trail.lua", "pVelocity = Allocate(2) SetNumParticles(64) SetTexture('dot') "
                                     "SetBlendMode(kBlendAdditiveAlpha) pPosition:Init(dLocus) "
                                     "pColor:Init(Color(1, 0.7, 0.2, 1)) pVelocity:Init(Vec2(700, 150)) "
                                     "pPosition:Anim(pPosition + fTimeScale(pVelocity)) "
                                     "function Update(s) CreateParticles(1) end");
        // The particle picture has no row here, because it is found through the asset creator set
        // above.
        assets.Write("assets.csv",
                     "buttons/buttonup,image\nbuttons/buttonrollover,image\nbuttons/buttondown,image\n"
                     "backgrounds/popups/popupdefault,image\n"
                     "backgrounds/dialogs/backgroundalpha,image\n");
        // Positions are relative to the parent: center_btn's 40 puts the button at 160 + 40 = 200
        // in the frame, where the test clicks.
        assets.Write(
            "drawspecification.xml",
            "<version>"
            "<specification id='ok_confirmation_alt_txt'><position_x>0</position_x>"
            "<position_y>-24</position_y></specification>"
            "<specification id='center_btn'><position_x>0</position_x><position_y>40</position_y>"
            "</specification>"
            // The label's box is 408 high and its text sits at the box's top.
            "<specification id='default_btn_txt'><position_x>0</position_x><position_y>186</position_y>"
            "</specification>"
            "</version>");
        // Index comes after the last file is written, and the list and the placements are loaded
        // after it.
        assets.Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
        KDataDrawSpecification::GetInstance()->LoadFile("drawspecification.xml", true);
    }

    void TearDown() override {
        // The tree goes first and the device last, so that entities, effect and pictures are let
        // go while the renderer and device they were used with still exist.
        root.reset();
        TFxSpriteAnimTask::DestroyInstance();
        KFxFactory::ReleaseInstance();
        KGameLibrary::ReleaseInstance();
        manager.reset();
        rig.Stop();
        device.reset();
        TTimeSource::SetReader(nullptr);
        ClearSettings();
    }

    // SavePng writes to the user folder, so the picture is moved to its place afterwards. The
    // empty Write creates the target with its folders, and the rename then replaces it. A failed
    // ASSERT here leaves only this helper, not SetUp.
    void Picture(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
        ASSERT_TRUE(SavePng("user:picture.png", width, height, width * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
        assets.Write(path, "");
        std::filesystem::rename(assets / "user/picture.png", assets.Root() / path);
    }

    // One frame of the tree drawn through the renderer and read back through its capture path.
    FramePng Capture() {
        FramePng frame;
        std::shared_ptr<TTexture> target =
            TTexture::CreateEmpty(kWidth, kHeight, false, TTextureKind::kDynamic);
        renderer->SetCaptureTexture(target);
        // EXPECT is used because ASSERT cannot return from a function that gives back a value.
        EXPECT_TRUE(renderer->BeginDraw());
        device->Clear(Gfx::CLEAR_TARGET, 0xFF2A3A4Au, 1.0f, 0);
        EXPECT_TRUE(renderer->Begin2d());
        root->Draw(1.0f);
        renderer->End2d();
        renderer->EndDraw();
        // The size is set only when pixels were read, so a failed capture returns an empty frame
        // along with the recorded failure.
        frame.pixels = support::ReadTexturePixels(*target);
        if (frame.pixels.empty())
            ADD_FAILURE() << "capture unreadable";
        else
            frame.width = kWidth, frame.height = kHeight;
        return frame;
    }

    // The log is written inside this folder, so assets must be declared before log: it is then
    // built first and destroyed last.
    support::TAssetFolder assets{"popupcapture"};
    support::TTraceLogCapture log{assets / "log"};
    std::shared_ptr<TGlDevice> device;
    support::TRendererRig rig;
    // Not owned; it comes from rig.Start and must not be used after rig.Stop.
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<KEntityInput> root = std::make_shared<KEntityInput>();
};

} // namespace

TEST_F(PopupCaptureTest, AnOkPopupOverARunningEffectMatchesTheStoredFrame) {
    std::shared_ptr<KFxSprite> effect =
        CreateFxSpriteTimed("fx/trail.lua", -1, true, 0, true, root, TVec2(70, 40), nullptr);
    ASSERT_TRUE(effect->GetFx());
    ASSERT_TRUE(effect->GetFx()->IsA(&TFxSprite::ClassId));
    // Drawn once, then twenty updates of 12 ms: a trail of twenty particles.
    Capture();
    // Ten steps of 24 ms make 240 ms, which is twenty updates of 12 ms with one particle each.
    for (int run = 0; run < 10; ++run) {
        gNow += 24;
        ASSERT_TRUE(TFxSpriteAnimTask::PeekInstance()->Step());
    }
    // Checking the trail before the picture tells a fault in the simulation from one in the
    // drawing.
    ASSERT_EQ(effect->GetFx()->GetSystem().GetCollection().GetLiveCount(), 20);
    // The missing first letter lets the count match both "Error" and "error".
    EXPECT_EQ(log.Count("rror"), 0u) << log.Text();

    int clicks = 0;
    std::shared_ptr<KEntityInput> popup = ShowOkPopup(
        "Sold out!", 10, true, [&] { ++clicks; }, root, TVec2(kWidth / 2.0f, kHeight / 2.0f));
    root->SavePrevPosition();
    const FramePng frame = Capture();

    // Only the first character is looked at; unset or "0" goes on to the comparison. Rewriting
    // ends in a skip, so such a run does not count as a passed comparison, and the click below is
    // not tried.
    if (const char* update = std::getenv("TS_UPDATE_FRAMES"); update && *update == '1') {
        std::filesystem::create_directories(kStoredFrame.parent_path());
        ASSERT_TRUE(frame.Write(kStoredFrame.string()));
        GTEST_SKIP() << "stored frame rewritten: " << kStoredFrame;
    }
    FramePng stored;
    ASSERT_TRUE(stored.Read(kStoredFrame.string())) << "no stored frame; run with TS_UPDATE_FRAMES=1";
    // An empty text means that the frames agree; otherwise the text appears in the failure
    // message.
    EXPECT_EQ(frame.DifferenceFrom(stored), "");

    // The button drawn there takes the click.
    const TVec2 button(kWidth / 2.0f, kHeight / 2.0f + 40);
    root->DispatchMouseDown(int(button.x), int(button.y));
    root->DispatchMouseUp(int(button.x), int(button.y));
    EXPECT_EQ(clicks, 1);
}
