// The program's asset kinds: a name loads as the asset its file's extension calls for.

#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/render/TSurfaceTexture.h"
#include "core/script/TScriptCode.h"
#include "core/sound/TSound.h"
#include "core/sprite/TAnimatedTexture.h"
#include "platform/sdl/EngineWiring.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace TS50;

TEST(AssetTypes, EachFileLoadsAsTheAssetItsExtensionCallsFor) {
    support::TTestFolder folder("asset-types");
    folder.MountEngineFolders();
    ClearFileIndex();
    // Only the names matter until the assets load; the script compiles when it is made.
    for (const char* file : {"bg.xml", "bg.png", "pic.png", "photo.jpg", "music.ogg", "cube.mesh"})
        std::ofstream(folder / "user" / file) << "x";
    std::ofstream(folder / "user" / "script.lua") << "return 1";
    TAssetManager assets;
    RegisterAssetTypes(assets);

    struct Case {
        const char* name;
        TClassId type;
    };
    const Case cases[] = {
        {"user:bg", &TAnimatedTexture::GetTypeTag}, // the animation before the picture of that name
        {"user:bg.png", &TSurfaceTexture::GetTypeTag}, {"user:pic", &TSurfaceTexture::GetTypeTag},
        {"user:photo", &TSurfaceTexture::GetTypeTag},  {"user:music?group=1", &TSound::GetTypeTag},
        {"user:script", &TScriptCode::ClassId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TAsset> asset = assets.LoadAsset(c.name, false);
        ASSERT_TRUE(asset);
        EXPECT_TRUE(asset->IsA(c.type)) << asset->GetClassName();
        EXPECT_EQ(assets.LoadAsset(c.name, false), asset);
    }
    EXPECT_EQ(assets.LoadAsset("user:cube", false), nullptr);
    ClearFileIndex();
}
