// The game's asset library filled from an "assets.csv" fixture: rows by group, a folder row, the
// colour list, the first row of a name winning, row-by-row loading and dropping a group.
#include "GameAssetTestSupport.h"

#include "core/render/TTexture.h"
#include "core/sound/TSound.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "game/assets/KGameAssetAnimation.h"
#include "game/assets/KGameAssetImage.h"
#include "game/assets/KGameAssetMap.h"
#include "game/assets/KGameAssetSound.h"
#include "game/assets/KTextureMap.h"

using namespace TS50;
using namespace TS50::test;

namespace {

// Fields are name, kind, an optional colour mark and a group; a row without a group belongs to the
// empty group. After the comment line come seven rows. "ui/button" appears twice on purpose, as
// image and then as sound, and "short" names no kind, so it yields no asset.
const char* const kList = "* the game's media\n"
                          "ui/button,image\n"
                          "music/menu,music,,menu\n"
                          "fx/star.xml,animation,color,fx\n"
                          "ui/button,sound\n"
                          "pack,folder,,menu\n"
                          "ui/hud.map,map,color\n"
                          "short\n";

const char* const kSheet = "<sequence><img name='x.png'/><framelist>"
                           "<frame name='a.png' x='0' y='0' w='4' h='4'/></framelist></sequence>";
// Shared by fx/star.xml and pack/a.xml, though only the first has a star.png beside it.
const char* const kAnimation = "<sequence><img name='star.png'/><framelist>"
                               "<frame x='0' y='0' w='4' h='4'/></framelist></sequence>";

class GameLibraryTest : public GameAssetTest {
protected:
    void SetUp() override {
        // The base goes first because it clears the settings and sets up the texture host, asset
        // cache and sound manager that the loading relies on.
        GameAssetTest::SetUp();
        TAnimatedTextureLink::BindDefault();
        assets.Write("assets.csv", kList);
        WritePicture("ui/button.png", 8, 8);
        WriteSound("music/menu.ogg");
        WriteSound("ui/button.ogg");
        WritePicture("fx/star.png", 4, 4);
        assets.Write("fx/star.xml", kAnimation);
        WritePicture("ui/hud.map.png", 4, 4);
        assets.Write("ui/hud.map.xml", kSheet);
        // The files below "pack/" cover the cases of a folder row: a picture with a sheet of the
        // same name, a plain picture, a ".map" picture with its sheet, a sound in a subfolder, and
        // a text file that must be passed over.
        WritePicture("pack/a.png", 4, 4);
        assets.Write("pack/a.xml", kAnimation);
        WritePicture("pack/b.jpg", 4, 4);
        WritePicture("pack/c.map.png", 4, 4);
        assets.Write("pack/c.map.xml", kSheet);
        WriteSound("pack/deep/d.ogg");
        assets.Write("pack/e.txt", "not an asset");
        // Shares the letters "pack" but not the folder, so matching the row's name without its
        // slash would wrongly list this picture.
        WritePicture("package/z.png", 4, 4);
        // Indexing follows the writes; a test that adds files later indexes again before it
        // expects them to be found.
        assets.Index();
    }

    // "name:kind:group" of every asset, in name order.
    std::vector<std::string> Listing() {
        // The kind numbers in the expected lines are 1 for a sound, 2 for music, 3 for an image, 4
        // for an animation and 5 for a map.
        std::vector<std::string> lines;
        for (const auto& [name, asset] : *library->GetAssets())
            lines.push_back(std::string(name.CStr()) + ":" + std::to_string(asset->GetKind()) + ":" +
                            asset->GetGroup().CStr());
        return lines;
    }
    std::vector<std::string> Colours() {
        std::vector<std::string> names;
        for (const str& name : library->GetColourList())
            names.push_back(name.CStr());
        return names;
    }

    // Fetched when the fixture is constructed, before SetUp() runs, so loading has to wait for the
    // test bodies. This pointer shares ownership with the library's own instance.
    std::shared_ptr<KGameLibrary> library = KGameLibrary::GetInstance();
};

using Lines = std::vector<std::string>;

TEST_F(GameLibraryTest, RowsLoadByGroupTheFirstOfANameWinning) {
    library->Load("assets.csv", "");
    // Four rows have no group: the second ui/button loses to the first and "short" gives nothing,
    // which leaves two assets. The map's name drops its ".map".
    EXPECT_EQ(Listing(), (Lines{"ui/button:3:", "ui/hud:5:"})) << "the sound row of ui/button is dropped";
    // The colour list keeps the name as the row spells it, with the ".map" that the asset's own
    // name has lost.
    EXPECT_EQ(Colours(), (Lines{"ui/hud.map"}));
    EXPECT_STREQ(library->GetListName().CStr(), "assets.csv");

    auto map = std::dynamic_pointer_cast<KGameAssetMap>(library->GetAsset("ui/hud"));
    ASSERT_TRUE(map && map->GetTextureMap());
    EXPECT_STREQ(map->GetTextureMap()->GetPath().CStr(), "ui/hud.map.xml");
    EXPECT_TRUE(map->GetTextureMap()->HasFrame("a"));

    // The folder row takes every usable file below "pack/" (not "package/"), subfolders included.
    library->Load("assets.csv", "menu");
    // Loading a second group adds to the first instead of replacing it. The pair a.png and a.xml
    // becomes one animation, which keeps its ".xml", while the other names lose their extensions.
    EXPECT_EQ(Listing(), (Lines{"music/menu:2:menu", "pack/a.xml:4:menu", "pack/b:3:menu", "pack/c:5:menu",
                                "pack/deep/d:1:menu", "ui/button:3:", "ui/hud:5:"}));
    auto music = std::dynamic_pointer_cast<KGameAssetSound>(library->GetAsset("music/menu"));
    ASSERT_TRUE(music && music->GetSound());
    // Music goes into sound group 1 and is not held in memory; the effect from the folder, checked
    // below, is in group 0 and is.
    EXPECT_EQ(music->GetSound()->GetGroup(), 1);
    EXPECT_FALSE(music->GetSound()->IsInMemory());
    EXPECT_EQ(TSound::Find("music/menu?group=1,music=1"), music->GetSound());
    auto effect = std::dynamic_pointer_cast<KGameAssetSound>(library->GetAsset("pack/deep/d"));
    ASSERT_TRUE(effect && effect->GetSound());
    EXPECT_EQ(effect->GetSound()->GetGroup(), 0);
    EXPECT_TRUE(effect->GetSound()->IsInMemory());
    auto sheet = std::dynamic_pointer_cast<KGameAssetMap>(library->GetAsset("pack/c"));
    ASSERT_TRUE(sheet);
    EXPECT_STREQ(sheet->GetTextureMap()->GetPath().CStr(), "pack/c.map.xml");
    auto animation = std::dynamic_pointer_cast<KGameAssetAnimation>(library->GetAsset("pack/a.xml"));
    ASSERT_TRUE(animation && animation->GetAnimation());
}

TEST_F(GameLibraryTest, RowByRowLoadingAndDroppingAGroup) {
    // The group given here selects nothing: the rows are chosen by the group that LoadNext()
    // receives, so only the "fx" row becomes an asset.
    library->BeginLoad("assets.csv", "ignored");
    int consumed = 0;
    // A true result means that a row was consumed, whether or not it matched the group. The call
    // that finds no more rows returns false and sets the list name.
    while (library->LoadNext("assets.csv", "fx")) {
        ++consumed;
        EXPECT_TRUE(library->GetListName().IsEmpty()) << "set only at the end";
    }
    EXPECT_EQ(consumed, 7) << "every data row costs a call; the comment is no row";
    EXPECT_STREQ(library->GetListName().CStr(), "assets.csv");
    EXPECT_EQ(Listing(), (Lines{"fx/star.xml:4:fx"}));
    EXPECT_EQ(Colours(), (Lines{"fx/star.xml"}));

    library->Load("assets.csv", "");
    // Until here the library holds both the "fx" and the ungrouped assets. Dropping the group must
    // take its names out of the colour list as well as its records.
    library->UnloadGroup("fx");
    EXPECT_EQ(Listing(), (Lines{"ui/button:3:", "ui/hud:5:"}));
    EXPECT_EQ(Colours(), (Lines{"ui/hud.map"}));
    library->RebuildResources(); // visits the colour list, changes nothing
    EXPECT_EQ(Listing(), (Lines{"ui/button:3:", "ui/hud:5:"}));
}

TEST_F(GameLibraryTest, EveryKindComesAsTheStoredRecord) {
    library->Load("assets.csv", "");
    library->Load("assets.csv", "menu");
    auto first = std::dynamic_pointer_cast<KGameAssetImage>(library->GetAsset("ui/button"));
    auto second = std::dynamic_pointer_cast<KGameAssetImage>(library->GetAsset("ui/button"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, second) << "one record per name, made when the list was read";
    EXPECT_TRUE(first->GetImage());
    EXPECT_EQ(library->GetImage("ui/button"), first->GetImage());
    // Asking for the wrong kind gives null, just as an unknown name does, so callers must check
    // the result.
    EXPECT_FALSE(library->GetImage("music/menu")) << "not an image";
    EXPECT_TRUE(library->GetSound("music/menu"));
    EXPECT_EQ(first->GetImage(), second->GetImage());
    EXPECT_TRUE(first->GetGroup().IsEmpty());
    EXPECT_EQ(library->GetAsset("music/menu"), library->GetAsset("music/menu"));
    EXPECT_FALSE(library->GetAsset("nothing"));
}

TEST_F(GameLibraryTest, APictureWrittenAfterTheListWasReadIsFoundWhenAskedFor) {
    assets.Write("late.csv", "ui/late,image\n");
    assets.Index();
    library->Load("late.csv", "");
    // The row makes a record even though its picture does not exist. The failed lookup is not
    // final: once the file is written and indexed, the same record delivers it.
    EXPECT_FALSE(library->GetImage("ui/late"));
    WritePicture("ui/late.png", 4, 4);
    assets.Index();
    EXPECT_TRUE(library->GetImage("ui/late"));
}

TEST_F(GameLibraryTest, RegisteredRowsReadTheirMediaWhenAskedForOrWhenTheLoadingWalkPassesThem) {
    assets.Write("start.csv", "ui/button,image\nfx/star.xml,animation\nmusic/menu,music\nui/gone,sound\n"
                              "ui/hud.map,map,,venue\npack/b,image,,venue\n");
    assets.Index();
    library->Register("start.csv", "");
    EXPECT_EQ(Listing(), (Lines{"fx/star.xml:4:", "music/menu:2:", "ui/button:3:", "ui/gone:1:"}));
    // Registering the second group adds ui/hud and pack/b to the four general records, again
    // without reading their media.
    library->Register("start.csv", "venue");
    // The caches are searched directly because GetImage() or GetSound() would itself trigger the
    // reading that must not have happened yet.
    EXPECT_FALSE(TTexture::Find("pack/b"));
    EXPECT_FALSE(TTexture::Find("ui/button")) << "no picture read while the records are made";
    EXPECT_FALSE(TAnimatedTexture::FindRegistered("fx/star.xml"));
    EXPECT_FALSE(TSound::Find("music/menu?group=1,music=1"));

    // Asked for: read then, and kept.
    const std::shared_ptr<TTexture> button = library->GetImage("ui/button");
    ASSERT_TRUE(button);
    EXPECT_EQ(TTexture::Find("ui/button"), button);
    EXPECT_FALSE(library->GetSound("ui/gone")) << "no such file";
    // IsMissing() says that the media has still to be looked for, not that the file is absent, so
    // it turns false even after a failed look.
    EXPECT_FALSE(library->GetAssets()->at("ui/gone")->IsMissing()) << "a missing sound is looked for once";

    // The loading walk of a venue reads the general rows nobody asked for yet, and its own rows,
    // registered or not.
    library->BeginLoad("start.csv", "venue");
    // The body is empty because each call does the work for one row. With "venue" the walk also
    // reads fx/star.xml and music/menu, which were registered under the empty group and never
    // asked for.
    while (library->LoadNext("start.csv", "venue")) {
    }
    for (const char* name : {"fx/star.xml", "music/menu", "ui/button", "ui/gone", "ui/hud", "pack/b"})
        EXPECT_FALSE(library->GetAssets()->at(name)->IsMissing()) << name;
    EXPECT_TRUE(TAnimatedTexture::FindRegistered("fx/star.xml"));
    EXPECT_TRUE(TSound::Find("music/menu?group=1,music=1"));
    // The same pointer as before the walk shows that an image already read is kept.
    EXPECT_EQ(library->GetImage("ui/button"), button) << "read once";
}

TEST_F(GameLibraryTest, KindsOfFilesInAFolder) {
    const struct {
        const char* file;
        // The picture decides the kind: a.png is an animation because a.xml lies beside it, and
        // a.xml alone gives no kind, so the pair is not listed twice. "ogg" has no dot and
        // therefore no extension.
        const char* kind;
    } cases[] = {{"pack/a.png", "animation"},
                 {"pack/b.jpg", "image"},
                 {"pack/c.map.png", "map"},
                 {"pack/deep/d.ogg", "sound"},
                 {"pack/a.xml", ""},
                 {"pack/e.txt", ""},
                 {"ogg", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(KGameLibrary::KindOfFile(c.file).CStr(), c.kind) << c.file;
}

TEST_F(GameLibraryTest, AMissingListAddsNothing) {
    library->Load("missing.csv", "");
    EXPECT_TRUE(library->GetAssets()->empty());
    // Without a list in progress the call returns false at once, so a loading loop over a missing
    // list simply ends.
    EXPECT_FALSE(library->LoadNext("missing.csv", "")) << "nothing begun";
}

} // namespace
