#include "core/asset/TAsset.h"
#include "core/asset/TAssetManager.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "core/script/TAssetLoader.h"
#include "core/script/TScriptCode.h"
#include "core/script/TWindowScript.h"
#include "core/system/TThread.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TS50 {
namespace {

// An asset that remembers what it was asked for, and where it was loaded.
class TRequestAsset : public TAsset {
public:
    explicit TRequestAsset(const str& request) : request(request.CStr()) {}
    bool DoLoad() override {
        loadedElsewhere = std::this_thread::get_id() != creator;
        return true;
    }
    const std::string request;
    const std::thread::id creator = std::this_thread::get_id();
    std::atomic<bool> loadedElsewhere{false};
};

const char* const kFiles[] = {
    "images/menu/a.png",   "images/menu/big.png", "images/menu/sub/deep.png",
    "images/icons/i1.png", "images/icons/i2.png", "images/icons/more/i3.png",
    "fx/burst.xml",        "fx/burst.png",        "fx/burst_2.png",
    "fx/burstbig.xml",     "fx/burstbig.png",     "audio/click.ogg",
    "data/notes.txt",
};

// An asset folder with the files above, and an asset manager (without a loader thread unless a
// test starts one) that makes request assets for pictures, sounds and animations, and queues
// their loads.
class AssetLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCurrentThread(); // the test is the engine's main thread
        ClearScriptCodeCache();
        for (const char* file : kFiles)
            assets.Write(file, "x");
        assets.Index();
        for (const char* extension : {"png", "ogg", "xml"})
            manager->SetAssetCreator(extension, [this](const str& request) {
                ++created;
                // As the getters of real assets do, the load is queued at once.
                auto asset = std::make_shared<TRequestAsset>(request);
                asset->QueueLoad(false);
                return asset;
            });
    }
    void TearDown() override { ClearScriptCodeCache(); }

    // Writes a list script below "lists/" and answers its name.
    str WriteList(const std::string& name, const std::string& text) {
        assets.Write("lists/" + name, text);
        assets.Index();
        return str(("lists/" + name).c_str());
    }

    static std::vector<std::string> Requests(const TAssetLoader& loader) {
        std::vector<std::string> requests;
        for (const auto& asset : loader.GetLoadedAssets())
            requests.push_back(dynamic_cast<const TRequestAsset&>(*asset).request);
        return requests;
    }

    // Whether the picture was handed to an atlas (which asks for it with these options).
    bool InAtlas(const std::string& name) const {
        return manager->FindAsset(str((name + "?proxyload,slow").c_str())) != nullptr;
    }

    support::TAssetFolder assets{"assetlist"};
    support::TTraceLogCapture log{assets / "log"};
    std::unique_ptr<TAssetManager> manager = std::make_unique<TAssetManager>();
    int created = 0;
};

TEST_F(AssetLoaderTest, MasksExcludesAndFlagsChooseTheFilesLoaded) {
    struct Case {
        const char* script;
        const char* table;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> menuTree = {"images/menu/a.png", "images/menu/big.png",
                                               "images/menu/sub/deep.png"};
    const Case cases[] = {
        // Masks in tables take whole trees; "*" changes nothing and case does not matter.
        {"list = { 'images/menu/' }", "list", menuTree},
        {"list = { 'images/menu/*' }", "list", menuTree},
        {"list = { 'Images/Menu/' }", "list", menuTree},
        {"list = { { 'images/menu/a' }, function() Add( 'audio/' ) end }",
         "list",
         {"audio/click.ogg", "images/menu/a.png"}},
        // "-" takes out what was gathered before it, not what comes after.
        {"list = { 'images/menu/', '-images/menu/big.png' }",
         "list",
         {"images/menu/a.png", "images/menu/sub/deep.png"}},
        {"list = { '-images/menu/big.png', 'images/menu/' }", "list", menuTree},
        {"list = { 'images/menu/', '-images/menu/sub/*', 'images/icons/i1' }",
         "list",
         {"images/icons/i1.png", "images/menu/a.png", "images/menu/big.png"}},
        // The script's own calls: one folder, or a tree.
        {"Add( 'images/menu/' )", "", {"images/menu/a.png", "images/menu/big.png"}},
        {"AddTree( 'images/menu/' ) Exclude( 'images/menu/a' )",
         "",
         {"images/menu/big.png", "images/menu/sub/deep.png"}},
        {"AddTree( 'images/' ) ExcludeTree( 'images/icons' ) Exclude( 'images/menu/sub/' )",
         "",
         {"images/menu/a.png", "images/menu/big.png"}},
        // Animations load their own images; another animation that merely shares the beginning
        // of the name is loaded all the same.
        {"list = { 'fx/' }", "list", {"fx/burst.xml", "fx/burstbig.xml"}},
        // Folder options, the deepest folder's first; an excluded file goes with its options.
        {"SetFlags( 'images/', 'a' ) SetFlags( 'images/menu/', 'b' ) SetFlags( 'images/icons/more/', 'c' )\n"
         "list = { 'images/menu/a.png', 'images/icons/', '-images/icons/i1.png' }",
         "list",
         {"images/icons/i2.png?a", "images/icons/more/i3.png?c,a", "images/menu/a.png?b,a"}},
        {"SetFlags( 'fx/', 'slow' ) list = { 'fx/' }", "list", {"fx/burst.xml?slow", "fx/burstbig.xml?slow"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        const str list = WriteList("case" + std::to_string(++number) + ".lua", c.script);
        TAssetLoader loader;
        EXPECT_TRUE(loader.RunScript(list, str(c.table))) << c.script;
        loader.Start();
        EXPECT_EQ(Requests(loader), c.expected) << c.script;
        EXPECT_TRUE(loader.GetAtlases().empty());
    }
}

TEST_F(AssetLoaderTest, NestedAtlasGroupsBuildOneAtlasNamedByTheOutermost) {
    const str list = WriteList("atlas.lua", R"lua(
list = {
    "audio/",
    AsAtlas{ name = "outer",
        "images/icons/",
        AsAtlas{ name = "inner", "images/menu/a.png" },
        "-images/icons/i2.png",
    },
    "-images/menu/a.png",
})lua");
    TAssetLoader loader;
    ASSERT_TRUE(loader.RunScript(list, str("list")));
    loader.Start();

    EXPECT_EQ(Requests(loader), std::vector<std::string>{"audio/click.ogg"});
    ASSERT_EQ(loader.GetAtlases().size(), 1u);
    const std::shared_ptr<TTextureAtlas>& atlas = loader.GetAtlases()[0];
    EXPECT_EQ(manager->FindAsset(str("outer")), atlas);
    EXPECT_EQ(manager->FindAsset(str("inner")), nullptr);
    EXPECT_EQ(atlas->GetData().textureQueue.size(), 3u);
    EXPECT_TRUE(atlas->GetData().closed.load());
    EXPECT_TRUE(InAtlas("images/icons/i1.png"));
    EXPECT_TRUE(InAtlas("images/icons/more/i3.png"));
    EXPECT_TRUE(InAtlas("images/menu/a.png"));
    EXPECT_FALSE(InAtlas("images/icons/i2.png"));
}

TEST_F(AssetLoaderTest, GroupsLeftOpenByAnErrorAreClosedByStart) {
    const str list = WriteList("broken.lua", R"lua(
list = {
    AsAtlas{ name = "broken", "images/icons/i1.png", AsAtlas{ true } },
    "audio/",
})lua");
    TAssetLoader loader;
    EXPECT_TRUE(loader.RunScript(list, str("list")));
    EXPECT_EQ(log.Count("Lua error"), 1u);
    loader.Start();
    // What was gathered before the error is loaded; the rest of the list is not.
    ASSERT_EQ(loader.GetAtlases().size(), 1u);
    EXPECT_EQ(manager->FindAsset(str("broken")), loader.GetAtlases()[0]);
    EXPECT_TRUE(InAtlas("images/icons/i1.png"));
    EXPECT_TRUE(Requests(loader).empty());

    // The next run of the list starts with no group open: its files load on their own.
    const str next = WriteList("next.lua", "list = { 'audio/' }");
    EXPECT_TRUE(loader.RunScript(next, str("list")));
    loader.Start();
    EXPECT_EQ(Requests(loader), std::vector<std::string>{"audio/click.ogg"});
}

TEST_F(AssetLoaderTest, ScriptsThatDoNotRunOrNameNoTableLoadNothing) {
    struct Case {
        const char* script;
        const char* table;
    };
    const Case cases[] = {
        {"list = {", "list"},
        {"error( 'broken list' )", "list"},
        {"list = 'images/'", "list"},
        {"list = { 'images/' }", "other"},
    };
    int number = 0;
    for (const Case& c : cases) {
        const str list = WriteList("bad" + std::to_string(++number) + ".lua", c.script);
        TAssetLoader loader;
        EXPECT_FALSE(loader.RunScript(list, str(c.table))) << c.script;
        loader.Start();
        EXPECT_TRUE(loader.GetLoadedAssets().empty()) << c.script;
    }
    TAssetLoader loader;
    EXPECT_FALSE(loader.RunScript(str("lists/missing.lua"), str("list")));
    EXPECT_EQ(created, 0);

    // A file no kind of asset takes is reported, and the others load.
    EXPECT_TRUE(loader.RunScript(WriteList("data.lua", "list = { 'data/', 'audio/' }"), str("list")));
    loader.Start();
    EXPECT_EQ(Requests(loader), std::vector<std::string>{"audio/click.ogg"});
    EXPECT_EQ(log.Count("TAssetLoader Failed to load data/notes.txt"), 1u);
}

TEST_F(AssetLoaderTest, WindowScriptKeepsEachListLoadedUntilItIsUnloaded) {
    WriteList("menu.lua", "menu = { 'images/menu/a.png' } sounds = { 'audio/' }");
    TWindowScript script;
    ASSERT_EQ(script.DoLuaString("Load( 'lists/menu.lua', 'menu' ) Load( 'lists/menu.lua', 'sounds' )"), 0);
    std::weak_ptr<TAsset> image = manager->FindAsset(str("images/menu/a.png"));
    std::weak_ptr<TAsset> sound = manager->FindAsset(str("audio/click.ogg"));
    ASSERT_FALSE(image.expired());
    ASSERT_FALSE(sound.expired());

    // Loading a list again finds its assets in the cache.
    ASSERT_EQ(script.DoLuaString("Load( 'lists/menu.lua', 'menu' ) LoaderReset()"), 0);
    EXPECT_EQ(created, 2);

    ASSERT_EQ(script.DoLuaString("Unload( 'lists/menu.lua', 'menu' ) Unload( 'lists/menu.lua', 'none' )"), 0);
    EXPECT_TRUE(image.expired());
    EXPECT_FALSE(sound.expired());
}

TEST_F(AssetLoaderTest, GatheredFilesLoadOnTheLoaderThread) {
    manager->Service(); // starts the loader thread
    TAssetLoader loader;
    ASSERT_TRUE(loader.RunScript(WriteList("menu.lua", "list = { 'images/menu/', 'audio/' }"), str("list")));
    loader.Start();
    ASSERT_EQ(loader.GetLoadedAssets().size(), 4u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (const auto& asset : loader.GetLoadedAssets()) {
        while (asset->GetLoadState() == kNotLoaded && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(asset->GetLoadState(), kLoaded);
        EXPECT_TRUE(dynamic_cast<const TRequestAsset&>(*asset).loadedElsewhere.load());
    }
}

} // namespace
} // namespace TS50
