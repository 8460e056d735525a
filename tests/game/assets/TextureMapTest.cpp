// Sprite sheets: frames read as draw states that cut them out of the sheet's image, lookups by
// name and number, the masked image, and what an unreadable sheet or a missing image leaves.
#include "GameAssetTestSupport.h"

#include "game/assets/KTextureMap.h"

using namespace TS50;
using namespace TS50::test;

namespace {

// Two frames share the name star.png, so a lookup by name has to choose, while the frame numbers
// still reach both.
const char* const kSheet = "<sequence name='hud'><img name='ignored.png'/><framelist>\n"
                           "<frame name='star.png' regx='8' regy='9' x='16' y='0' w='32' h='24'/>\n"
                           "<frame name='plain.png' x='1' y='2' w='3' h='4'/>\n"
                           "<frame name='star.png' regx='1' regy='1' x='0' y='0' w='1' h='1'/>\n"
                           "</framelist></sequence>";

class TextureMapTest : public GameAssetTest {};

TEST_F(TextureMapTest, FramesBecomeStatesThatCutThemOut) {
    WritePicture("ui/hud.map.png", 64, 32);
    assets.Write("ui/hud.map.xml", kSheet);
    assets.Index();
    KTextureMap map("ui/hud.map.xml");
    ASSERT_TRUE(map.GetTexture());
    // The image path is the sheet's own path without ".xml", which leads to ui/hud.map.png; the
    // name in the img element is not used.
    EXPECT_STREQ(map.GetImagePath().CStr(), "ui/hud.map");
    EXPECT_TRUE(map.GetMaskPath().IsEmpty());
    ASSERT_EQ(map.GetFrameCount(), 3);

    const TDrawState star = map.GetFrameState("star");
    EXPECT_EQ(star.origin, TVec2(8, 9));
    // The sheet gives position and size, the state holds edges: x 16 plus width 32 makes 48, and y
    // 0 plus height 24 makes 24.
    EXPECT_EQ(star.sourceRect, TRect(16, 0, 48, 24));
    EXPECT_EQ(star.flags, TDrawState::kUseSourceRect | TDrawState::kOriginAtPivot);
    EXPECT_EQ(star.alpha, 1.0f);
    EXPECT_EQ(map.GetFrameState("plain").origin, TVec2(0, 0)) << "no registration point";
    EXPECT_EQ(map.GetFrameState("plain").sourceRect, TRect(1, 2, 4, 6));

    EXPECT_EQ(map.GetFrameStateByIndex(1).sourceRect, star.sourceRect)
        << "counted from 1; a name's first frame";
    EXPECT_EQ(map.GetFrameStateByIndex(3).sourceRect, TRect(0, 0, 1, 1));
    // Valid numbers run from 1 to 3. Anything outside gives a default state without flags, the
    // same answer as for an unknown name.
    for (int outside : {0, 4, -1}) {
        const TDrawState state = map.GetFrameStateByIndex(outside);
        EXPECT_EQ(state.flags, 0) << outside;
        EXPECT_EQ(state.sourceRect, TRect()) << outside;
    }
    EXPECT_EQ(map.GetFrameState("nothing").flags, 0);
    // Frame names are stored without their extension, so the spelling used in the sheet does not
    // match.
    EXPECT_FALSE(map.HasFrame("star.png"));
    EXPECT_TRUE(map.HasFrame("plain"));
    ASSERT_EQ(map.GetAllFrameStates().size(), 3u);
    // This list counts from 0, unlike GetFrameStateByIndex(), so entry 1 is the "plain" frame.
    EXPECT_EQ(map.GetAllFrameStates()[1].sourceRect, TRect(1, 2, 4, 6));
}

TEST_F(TextureMapTest, AMaskNamedBesideTheSheetGivesTheImageItsAlpha) {
    WritePicture("ui/hud.map.png", 4, 4);
    WritePicture("ui/hud.map.xmlx.png", 4, 4);
    // The mask value is appended to the sheet's full path: ui/hud.map.xml and "x" give
    // ui/hud.map.xmlx, whose picture is written above.
    assets.Write("ui/hud.map.xml", "<sequence><img mask='x'/><framelist/></sequence>");
    assets.Index();
    KTextureMap map("ui/hud.map.xml");
    EXPECT_STREQ(map.GetMaskPath().CStr(), "ui/hud.map.xmlx");
    EXPECT_TRUE(map.GetTexture());
    EXPECT_EQ(map.GetFrameCount(), 0);
}

TEST_F(TextureMapTest, UnreadableSheetsAndMissingImages) {
    // The text breaks off inside a frame, so that frame must not turn up in the map.
    assets.Write("broken.xml", "<sequence><img/><framelist><frame name='a.png'");
    assets.Write("noimage.xml", kSheet);
    assets.Write("nosequence.xml", "<other/>");
    assets.Index();
    for (const char* path : {"missing.xml", "broken.xml", "nosequence.xml"}) {
        KTextureMap map(path);
        EXPECT_FALSE(map.GetTexture()) << path;
        EXPECT_EQ(map.GetFrameCount(), 0) << path;
        EXPECT_EQ(map.GetFrameState("a").flags, 0) << path;
        EXPECT_TRUE(map.GetAllFrameStates().empty()) << path;
    }
    // The sheet is well formed but no noimage.png exists, so callers cannot take a frame count
    // above zero as proof of a texture.
    KTextureMap noImage("noimage.xml");
    EXPECT_FALSE(noImage.GetTexture());
    EXPECT_EQ(noImage.GetFrameCount(), 3) << "the frames are read all the same";
}

} // namespace
