// The game cursor: kinds applied only when they change and while the game is in front, the
// system cursor choice, the hot spots, and the custom cursor window that draws the image at the
// mouse.
#include "ShellTestSupport.h"

#include "core/asset/PngCodec.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertex.h"
#include "core/sprite/TSprite.h"
#include "game/shell/GameServices.h"
#include "game/shell/TCustomCursor.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace TS50::test {
namespace {

class CursorTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        StartRenderer();
        MakeSettings();
        settings->CreateNewUser("Ada");
        settings->Init();
        InitCursors();
    }
    TCustomCursor* Window() { return settings->GetCursorWindow(); }
    TNullPlatformData* Data() { return static_cast<TNullPlatformData*>(platform.GetPlatformData()); }
    void Move(int x, int y) {
        TEvent event;
        event.kind = kEventMouseMove;
        event.x = x;
        event.y = y;
        manager->HandleEvent(event);
    }
    // The smallest x and y of the 2D vertices one frame drew; nothing drawn gives no corner.
    std::optional<std::pair<float, float>> DrawnCorner() {
        device->ClearCalls();
        manager->InvalidateScreen();
        manager->Draw();
        std::optional<std::pair<float, float>> corner;
        for (const TGfxCall& call : device->Calls()) {
            if (call.op.rfind("Draw", 0) != 0 || call.data.size() % sizeof(T2dVertex) != 0) continue;
            for (size_t at = 0; at < call.data.size(); at += sizeof(T2dVertex)) {
                T2dVertex v;
                std::memcpy(&v, call.data.data() + at, sizeof v);
                if (!corner) corner = std::make_pair(v.x, v.y);
                corner->first = std::min(corner->first, v.x);
                corner->second = std::min(corner->second, v.y);
            }
        }
        return corner;
    }
};

TEST_F(CursorTest, AKindIsAppliedOnlyWhenItChanges) {
    UpdateCursor();
    ASSERT_EQ(GetAppliedCursorKind(), kCursorNormal);
    const std::shared_ptr<TSprite> shown = Window()->GetSprite();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(Data()->IsCursorVisible());

    // Reloading the slots makes a new sprite, which only the next change hands over.
    LoadCustomCursors();
    UpdateCursor();
    EXPECT_EQ(Window()->GetSprite(), shown);
    gCursorKind = kCursorOver;
    UpdateCursor();
    EXPECT_NE(Window()->GetSprite(), shown);
    EXPECT_EQ(GetAppliedCursorKind(), kCursorOver);
}

TEST_F(CursorTest, ChangesInTheBackgroundWaitForTheForegroundAndOnlyTheLastIsShown) {
    UpdateCursor();
    Data()->foreground = false;
    gCursorKind = kCursorDrag;
    UpdateCursor();
    gCursorKind = kCursorNotAllowed;
    UpdateCursor();
    EXPECT_EQ(GetAppliedCursorKind(), kCursorNormal);
    Data()->foreground = true;
    UpdateCursor();
    EXPECT_EQ(GetAppliedCursorKind(), kCursorNotAllowed);
}

TEST_F(CursorTest, WithTheSystemCursorChosenTheWindowKeepsWhatItHad) {
    UpdateCursor();
    settings->ToggleCustomCursor();
    ASSERT_TRUE(Data()->IsCursorVisible());
    gCursorKind = kCursorOver;
    UpdateCursor();
    EXPECT_EQ(GetAppliedCursorKind(), kCursorOver);
    EXPECT_FALSE(Window()->GetSprite());
    EXPECT_TRUE(Data()->IsCursorVisible());
}

TEST_F(CursorTest, TheImageIsDrawnWithItsHotSpotOnTheMouseAndNotOutsideTheGame) {
    // A 16 x 16 image for the drag cursor, whose hot spot the start-up puts at (10, 10).
    auto sprite = TSprite::Create(0, TTexture::CreateEmpty(16, 16, true, TTextureKind::kPlain));
    SetCursorHotSpot(kCursorDrag, 10, 10);
    Window()->SetSprite(TVec2(10, 10), sprite);
    EXPECT_FALSE(DrawnCorner()) << "nothing before the first mouse move";

    Move(300, 200);
    const auto corner = DrawnCorner();
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->first, 290.0f, 1.0f);
    EXPECT_NEAR(corner->second, 190.0f, 1.0f);

    // Leaving the game: the tracking pass tells the window.
    TEvent leave;
    leave.kind = kEventMouseLeave;
    manager->HandleEvent(leave);
    EXPECT_TRUE(Window()->IsOutside());
    EXPECT_FALSE(DrawnCorner());

    Move(40, 50);
    ASSERT_TRUE(DrawnCorner());
    Window()->SetSprite(TVec2(0, 0), nullptr);
    EXPECT_FALSE(DrawnCorner());
}

TEST_F(CursorTest, TheDragCursorsHotSpotMovesTheSprite) {
    SetCursorHotSpot(kCursorDrag, 10, 10);
    UpdateCursor();
    gCursorKind = kCursorDrag;
    UpdateCursor();
    const TDrawState& state = Window()->GetSprite()->GetDrawState();
    EXPECT_EQ(state.origin.x, 10.0f);
    EXPECT_EQ(state.origin.y, 10.0f);
    EXPECT_EQ(state.flags, TDrawState::kOriginAtPivot);
    gCursorKind = kCursorOver;
    UpdateCursor();
    EXPECT_EQ(Window()->GetSprite()->GetDrawState().origin.x, 0.0f);
}

// The cursor's pictures come from the asset library, which keeps them: the settings made before the
// library ask for none by name, and each picture is read once at start-up.
class CursorStartTest : public ShellTest {};

TEST_F(CursorStartTest, EachPictureIsFetchedOnceThroughTheLibrary) {
    const std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
    ASSERT_TRUE(SavePng("user:picture.png", 4, 4, 16, reinterpret_cast<const unsigned char*>(pixels.data())));
    assets->Write("cursors/cursorcustom.png", "");
    std::filesystem::rename(*assets / "user/picture.png", assets->Root() / "cursors/cursorcustom.png");
    assets->Write("assets.csv", "cursors/cursorcustom,image\n");
    assets->Index();
    StartRenderer();
    // The asset cache: a picture asked for by name stays findable while something holds it.
    TAssetManager cache;

    MakeSettings();
    settings->Init();
    EXPECT_FALSE(TTexture::Find("cursors/cursorcustom")) << "asked for before the library holds it";
    CreateGameSingletons();
    const std::shared_ptr<TTexture> image = KGameLibrary::GetInstance()->GetImage("cursors/cursorcustom");
    ASSERT_TRUE(image);
    EXPECT_EQ(TTexture::Find("cursors/cursorcustom"), image);
    ASSERT_TRUE(settings->GetCursorWindow()->GetSprite());
    EXPECT_EQ(settings->GetCursorWindow()->GetSprite()->GetTexture(), image);
    // Switching to the system's cursor and back takes the same picture again.
    settings->ToggleCustomCursor();
    settings->ToggleCustomCursor();
    gCursorKind = kCursorOver;
    UpdateCursor();
    gCursorKind = kCursorNormal;
    UpdateCursor();
    EXPECT_EQ(settings->GetCursorWindow()->GetSprite()->GetTexture(), image);
    KGameLibrary::ReleaseInstance();
    ReleaseCursors();
}

} // namespace
} // namespace TS50::test
