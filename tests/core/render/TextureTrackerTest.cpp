/*
 * Checks how the texture tracker counts the bytes uploaded in a frame when the textures touched
 * must fit a budget given by the virtualvram setting. Tests either touch the tracker directly,
 * frame by frame, or let the renderer draw quads and then read the count. The tracker is a
 * singleton, so its entries carry from frame to frame, and between tests unless cleared.
 */
#include "tests/support/RendererTest.h"

#include "core/render/TNullTexture.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TTextureTracker.h"

using namespace TS50;
using namespace TS50::support;

namespace {

class TextureTrackerTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        TTextureTracker::GetInstance().Clear();
    }
    // Runs the frames (each a list of texture indices drawn in turn) and answers each frame's upload.
    static std::vector<int> Run(const std::vector<std::shared_ptr<TSurfaceTexture>>& textures,
                                const std::vector<std::vector<int>>& frames) {
        TTextureTracker& tracker = TTextureTracker::GetInstance();
        std::vector<int> uploads;
        for (const auto& frame : frames) {
            tracker.BeginFrame();
            for (int index : frame)
                tracker.Touch(textures[index]);
            // The count covers the current frame, so it is read before the next BeginFrame.
            uploads.push_back(tracker.GetFrameUpload());
        }
        return uploads;
    }
};

constexpr int kHalfMegabyte = 512 * 256 * 4;

} // namespace

TEST_F(TextureTrackerTest, UploadsAreCountedAgainstTheBudget) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> sizes;
        std::vector<std::vector<int>> frames;
        std::vector<int> uploads;
        size_t entriesLeft;
    };
    // The budget of 1048576 bytes holds two 512 x 256 textures at 4 bytes a pixel, 524288 each.
    // With three in turn, the one needed next has just been dropped, so all three upload in every
    // frame. 1024 x 1024 takes 4194304 bytes, more than the budget, so it uploads again in the
    // second frame and leaves no entry.
    const Case cases[] = {
        {"three in turn thrash",
         {{512, 256}, {512, 256}, {512, 256}},
         {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
         {3 * kHalfMegabyte, 3 * kHalfMegabyte, 3 * kHalfMegabyte},
         2},
        {"two fit", {{512, 256}, {512, 256}}, {{0, 1}, {0, 1}, {1, 0}}, {2 * kHalfMegabyte, 0, 0}, 2},
        {"too big for the budget", {{1024, 1024}}, {{0}, {0}}, {4194304, 4194304}, 0},
        {"twice in a frame counts once", {{512, 256}}, {{0, 0, 0}}, {kHalfMegabyte}, 1},
    };
    SetSetting("virtualvram", "1048576");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextureTracker::GetInstance().Clear();
        std::vector<std::shared_ptr<TSurfaceTexture>> textures;
        for (auto [w, h] : c.sizes)
            textures.push_back(MakeTexture(w, h));
        EXPECT_EQ(Run(textures, c.frames), c.uploads);
        EXPECT_EQ(TTextureTracker::GetInstance().GetEntryCount(), c.entriesLeft);
        EXPECT_LE(TTextureTracker::GetInstance().GetTotal(), 1048576);
    }
}

TEST_F(TextureTrackerTest, ANewBudgetStartsAfresh) {
    SetSetting("virtualvram", "1048576");
    std::vector<std::shared_ptr<TSurfaceTexture>> textures{MakeTexture(512, 256)};
    EXPECT_EQ(Run(textures, {{0}, {0}}), (std::vector<int>{kHalfMegabyte, 0}));
    // The texture is resident, so an unchanged budget would give 0 here; changing the setting
    // empties the tracker.
    SetSetting("virtualvram", "2097152");
    EXPECT_EQ(Run(textures, {{0}}), std::vector<int>{kHalfMegabyte});
    EXPECT_EQ(TTextureTracker::GetInstance().GetBudget(), 2097152);
}

TEST_F(TextureTrackerTest, OnlyTexturesThatOwnPixelsAreTracked) {
    SetSetting("virtualvram", "1048576");
    auto page = MakeTexture(64, 64);
    TTextureTracker& tracker = TTextureTracker::GetInstance();
    tracker.BeginFrame();
    tracker.Touch(nullptr);
    tracker.Touch(TNullTexture::GetInstance());
    // A proxy has no pixels of its own, and its page is not counted in its stead.
    tracker.Touch(TProxyTexture::Create("part", page, TRect(0, 0, 8, 8), false));
    EXPECT_EQ(tracker.GetFrameUpload(), 0);
    EXPECT_EQ(tracker.GetEntryCount(), 0u);
}

TEST_F(TextureTrackerTest, BatchesTouchTheTrackerOnce) {
    SetSetting("virtualvram", "1048576");
    auto texture = MakeTexture(512, 256);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    DrawQuad(texture, 0, 0);
    DrawQuad(texture, 40, 0);
    DrawQuad(MakeTexture(512, 256), 80, 0);
    DrawQuad(texture, 120, 0);
    renderer->End2d();
    // Four quads, two uploads: both textures fit the budget together, so coming back to the first
    // costs nothing.
    EXPECT_EQ(TTextureTracker::GetInstance().GetFrameUpload(), 2 * kHalfMegabyte);
    renderer->EndDraw();
}
