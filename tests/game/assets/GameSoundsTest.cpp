// Playing the library's sounds and music: a sound never overlaps itself, music replaces music,
// and names that are no sound assets change nothing or restart the current music.
#include "GameAssetTestSupport.h"

#include "core/sound/TSoundInstance.h"
#include "game/assets/GameSounds.h"

using namespace TS50;
using namespace TS50::test;

namespace {

class GameSoundsTest : public GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        WriteSound("sfx/click.ogg");
        WriteSound("music/menu.ogg");
        WriteSound("music/shop.ogg");
        WritePicture("ui/button.png", 4, 4);
        assets.Write("assets.csv", "sfx/click,sound\nmusic/menu,music\nmusic/shop,music\nui/button,image\n");
        assets.Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
        // The current music is a global that outlives the fixture, so it is emptied before and
        // after each test; a name left over would change what PlayMusic() restarts.
        gCurrentMusic = str();
    }
    void TearDown() override {
        gCurrentMusic = str();
        GameAssetTest::TearDown();
    }
    // Accepts null, which PlaySound() returns for names that are no sounds.
    static bool Playing(const std::shared_ptr<TSoundInstance>& instance) {
        return instance && !instance->IsDonePlaying();
    }
};

TEST_F(GameSoundsTest, ASoundStartedAgainStopsItsEarlierInstance) {
    auto first = PlaySound("sfx/click", false);
    ASSERT_TRUE(Playing(first));
    auto second = PlaySound("sfx/click", true);
    ASSERT_TRUE(Playing(second));
    EXPECT_FALSE(Playing(first));
    // The earlier instance is gone from the manager, not merely silent.
    EXPECT_EQ(sounds->GetInstanceCount(), 1u);
    EXPECT_FALSE(PlaySound("nothing", false));
    EXPECT_FALSE(PlaySound("ui/button", false)) << "an image is no sound";
    EXPECT_FALSE(GetSoundAsset("ui/button"));
}

TEST_F(GameSoundsTest, MusicReplacesMusicAndNamesThatAreNoSoundRestartIt) {
    PlayMusic("music/menu");
    EXPECT_STREQ(gCurrentMusic.CStr(), "music/menu");
    EXPECT_EQ(sounds->GetInstanceCount(), 1u);

    PlayMusic("music/shop");
    EXPECT_STREQ(gCurrentMusic.CStr(), "music/shop");
    EXPECT_EQ(sounds->GetInstanceCount(), 1u) << "the menu music stopped";

    // The instance count stays at one whether the music restarts or just plays on. The list of
    // formats grows with every sound started, so one more entry proves the restart.
    const size_t voices = soundDevice->CreatedFormats().size();
    PlayMusic("nothing");
    EXPECT_STREQ(gCurrentMusic.CStr(), "music/shop") << "kept";
    EXPECT_EQ(soundDevice->CreatedFormats().size(), voices + 1) << "and started again";
    EXPECT_EQ(sounds->GetInstanceCount(), 1u);

    StopMusic();
    EXPECT_TRUE(gCurrentMusic.IsEmpty());
    EXPECT_EQ(sounds->GetInstanceCount(), 0u);

    // After StopMusic() there is no current music to fall back on, so the unknown name itself is
    // stored and nothing starts.
    PlayMusic("nothing");
    EXPECT_STREQ(gCurrentMusic.CStr(), "nothing") << "recorded, though nothing plays";
    EXPECT_EQ(sounds->GetInstanceCount(), 0u);
}

} // namespace
