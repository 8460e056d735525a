/*
 * Tests asset names and asset loading, first on one thread and then with several competing.
 * LoadAsset looks for a file that fits the name, lets the creator set for that file's extension
 * make the asset, and registers it under the name asked for and its short forms, so that a later
 * request gets the same object. The cache holds weak references, so a test must keep its own
 * shared pointer to whatever it wants to find again. The load counter in TCountingAsset shows
 * whether an asset was loaded more than once.
 */
#include "AssetTestSupport.h"

#include "core/system/TLoader.h"

#include <thread>
#include <vector>

using namespace TS50;
using namespace TS50::testing;

namespace {

class AssetNameTest : public AssetTest {};
class AssetLoadTest : public AssetTest {};

// A container whose objects are assets of their own, found by their "<" name.
class TContainer : public TCountingAsset {
public:
    using TCountingAsset::TCountingAsset;
    // The container holds this reference, so the object lives at least as long as its container,
    // without any cache entry of its own.
    std::shared_ptr<TAsset> lid = std::make_shared<TCountingAsset>("lid");
};

} // namespace

// --- Options -------------------------------------------------------------------------------------

TEST(AssetOptions, ParseJoinAddAndRemove) {
    TAssetOptionSet set;
    // The doubled comma produces an option without text. It sorts before x and y, which is why the
    // joined form has a comma right after the question mark.
    ParseAssetOptions("a.png?x,,y", set);
    EXPECT_EQ(set, (TAssetOptionSet{"", "x", "y"}));
    EXPECT_EQ(JoinAssetOptions(set), str("?,x,y"));

    struct Case {
        const char* name;
        const char* options;
        bool add;
        const char* result;
    };
    // Results come out sorted and without duplicates, whatever order the name had: adding a to ?b
    // gives ?a,b, and adding b to ?b,b gives ?b. Removing the last option also removes the
    // question mark.
    const Case cases[] = {
        {"a.png?b", "a", true, "a.png?a,b"},
        {"a.png", "slow,proxyload", true, "a.png?proxyload,slow"},
        {"a.png?b,b", "b", true, "a.png?b"},
        {"a.png?b,a", "b", false, "a.png?a"},
        {"a.png?b", "b", false, "a.png"},
        {"a.png", "b", false, "a.png"},
        {"a.png?slow,x?proxyload", "slow,proxyload", false, "a.png?x"}, // "?" separates as "," does
        {"a.png?", "", true, "a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.options);
        EXPECT_EQ(c.add ? AddAssetOptions(c.name, c.options) : RemoveAssetOptions(c.name, c.options),
                  str(c.result));
    }

    TAssetOptionSet none;
    ParseAssetOptions("a.png?", none);
    ParseAssetOptions("a.png?x,", none);
    EXPECT_EQ(none, (TAssetOptionSet{"x"})); // a trailing separator adds nothing
    EXPECT_EQ(JoinAssetOptions(TAssetOptionSet{}), str(""));
    EXPECT_EQ(StripAssetOptions("fx/smoke.xml?alpha,b"), str("fx/smoke.xml"));
}

// --- Extension search and short names --------------------------------------------------------------

TEST_F(AssetNameTest, ExtensionsAreTriedInTheirOrder) {
    // Search priority, highest first. The loop runs backwards through it: bg.pvr is found while it
    // is alone, bg.dae then takes over, and bg.xml wins once all twelve files exist. Making the
    // files in forward order would prove little, since .xml would win from the first step on.
    const char* order[] = {".xml", ".anm",  ".jpg", ".jp2", ".png", ".spx",
                           ".ogg", ".mesh", ".lua", ".z3d", ".dae", ".pvr"};
    EXPECT_EQ(FindAssetFile("user:bg"), str(""));
    // Each file made is earlier in the order than every one before it, and wins.
    for (int i = 11; i >= 0; --i) {
        Touch(std::string("bg") + order[i]);
        EXPECT_EQ(FindAssetFile("user:bg"), str("user:bg") + order[i]);
    }
    // A name that has a file is its own file; one with an extension but no file gets one more.
    EXPECT_EQ(FindAssetFile("user:bg.png"), str("user:bg.png"));
    Touch("gone.png.anm");
    EXPECT_EQ(FindAssetFile("user:gone.png"), str("user:gone.png.anm"));
}

TEST_F(AssetNameTest, ShortNamesCutOptionsAndTheFileExtension) {
    struct Case {
        const char* name;
        bool shortNames;
        std::vector<const char*> registered;
        std::vector<const char*> notRegistered;
    };
    // With short names on, fx/smoke.xml?alpha is also registered without its options and then
    // without its extension. A name ending in [3] gets no shorter forms, so walk.xml[3] does not
    // answer for walk.xml.
    const Case cases[] = {
        {"fx/smoke.xml?alpha", true, {"fx/smoke.xml?alpha", "fx/smoke.xml", "fx/smoke"}, {"fx"}},
        {"fx/smoke.xml?alpha", false, {"fx/smoke.xml?alpha"}, {"fx/smoke.xml", "fx/smoke"}},
        {"walk.xml[3]", true, {"walk.xml[3]"}, {"walk.xml", "walk"}},
        // A dot in a folder name is no extension.
        {"data.old/bg", true, {"data.old/bg"}, {"data"}},
        {"data.old/bg.png", true, {"data.old/bg.png", "data.old/bg"}, {"data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A manager for each case, so that names registered by one case cannot answer in the next.
        TAssetManager fresh;
        // Must stay in scope during the lookups below, because the manager's entries alone would
        // let it expire.
        auto asset = std::make_shared<TCountingAsset>();
        fresh.RegisterAsset(c.name, asset, c.shortNames);
        for (const char* name : c.registered)
            EXPECT_EQ(fresh.FindAsset(name), asset) << name;
        for (const char* name : c.notRegistered)
            EXPECT_EQ(fresh.FindAsset(name), nullptr) << name;
    }
}

TEST_F(AssetNameTest, TheCacheNeverKeepsAnAssetAlive) {
    auto asset = std::make_shared<TCountingAsset>();
    std::weak_ptr<TAsset> watch = asset;
    manager->RegisterAsset("a.png?x", asset, true);
    EXPECT_EQ(manager->FindAsset("a"), asset);
    asset.reset();
    // The test held the only owning pointer, so expiry here proves that none of the three names
    // registered for the asset owns it.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(manager->FindAsset("a.png?x"), nullptr);
    // A later registration replaces the dead entry; removing one name leaves the others.
    auto next = std::make_shared<TCountingAsset>();
    manager->RegisterAsset("a.png?x", next, true);
    // Removal goes by the exact name given; the form with options and the one without extension
    // remain.
    manager->RemoveAsset("a.png");
    EXPECT_EQ(manager->FindAsset("a.png"), nullptr);
    EXPECT_EQ(manager->FindAsset("a.png?x"), next);
    EXPECT_EQ(manager->FindAsset("a"), next);
    // Does not empty the cache of live assets: next is still held here, so its name still finds
    // it.
    manager->ReleaseAll();
    EXPECT_EQ(manager->FindAsset("a"), next);
}

// --- LoadAsset -------------------------------------------------------------------------------------

TEST_F(AssetLoadTest, TheFileFoundDecidesTheCreatorAndTheNameIsCached) {
    // Both extensions have a creator and a file, so only the search order, .xml before .png,
    // decides which creator runs.
    CreateFor("xml");
    CreateFor("png");
    Touch("bg.png");
    Touch("bg.xml");
    auto asset = manager->LoadAsset("user:bg?group=2", false);
    ASSERT_TRUE(asset);
    // The creator receives the name of the file found with the options put back: user:bg becomes
    // user:bg.xml, then user:bg.xml?group=2.
    EXPECT_EQ(lastCreated->request, str("user:bg.xml?group=2"));
    EXPECT_EQ(asset->GetLoadState(), kNotLoaded);
    // Cached under the name as asked, its short names and whatever its creator chose.
    EXPECT_EQ(manager->FindAsset("user:bg?group=2"), asset);
    EXPECT_EQ(manager->FindAsset("user:bg"), asset);
    // The same name now comes from the cache, and asking for a load makes the existing asset load
    // instead of creating another.
    EXPECT_EQ(manager->LoadAsset("user:bg?group=2", true), asset);
    EXPECT_EQ(asset->GetLoadState(), kLoaded);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(lastCreated->loads.load(), 1);
}

TEST_F(AssetLoadTest, NamesThatMakeNoAsset) {
    // The ogg creator is there so that theme.OGG can fail only because of its upper-case
    // extension.
    CreateFor("ogg");
    manager->SetAssetCreator("png", [](const str&) { return nullptr; });
    Touch("theme.OGG");
    Touch("broken.png");
    // This file can be found by its extension, but no creator is set for mesh, so the load still
    // gives null.
    Touch("cube.mesh");
    EXPECT_EQ(manager->LoadAsset("user:theme.OGG", true), nullptr); // exact extensions only
    EXPECT_EQ(manager->LoadAsset("user:broken", true), nullptr);
    EXPECT_EQ(manager->LoadAsset("user:cube", true), nullptr);
    EXPECT_EQ(LogText().find("LoadAsset"), std::string::npos);

    // The third argument keeps a missing file out of the log; the next call leaves it at its
    // default and is logged, options included.
    EXPECT_EQ(manager->LoadAsset("user:gone.png", false, true), nullptr);
    EXPECT_EQ(LogText().find("LoadAsset"), std::string::npos);
    EXPECT_EQ(manager->LoadAsset("user:gone.png?x", false), nullptr);
    EXPECT_NE(LogText().find("TAssetManager::LoadAsset: Failed to find assetName user:gone.png?x with any "
                             "standard extension (jpg/jp2/png/anm/xml/ogg/mod/z3d/dae)"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(created, 0);
    EXPECT_EQ(manager->FindAsset("user:gone.png?x"), nullptr);
}

TEST_F(AssetLoadTest, AFailedAssetIsReturnedAgainAndNotRetried) {
    manager->SetAssetCreator("lua", [this](const str& request) {
        // The false makes the load itself fail, so an asset object exists but ends as kLoadFailed,
        // unlike the null results for names that make no asset.
        lastCreated = std::make_shared<TCountingAsset>(request, false);
        return lastCreated;
    });
    Touch("bad.lua");
    auto asset = manager->LoadAsset("user:bad", true);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->GetLoadState(), kLoadFailed);
    EXPECT_EQ(manager->LoadAsset("user:bad", true), asset);
    EXPECT_EQ(lastCreated->loads.load(), 1);
}

TEST_F(AssetLoadTest, ASubObjectNameGivesTheObjectEveryTime) {
    std::shared_ptr<TContainer> box;
    manager->SetAssetCreator("z3d", [&](const str& request) {
        box = std::make_shared<TContainer>(request);
        return box;
    });
    Touch("box.z3d");
    // Without a finder nothing offers objects.
    EXPECT_EQ(manager->LoadAsset("user:box.z3d<lid", false), nullptr);
    // The finder gets the part of the name from the "<" on, that character included, and answers
    // null for other asset types and unknown parts.
    manager->SetSubAssetFinder(
        [](const std::shared_ptr<TAsset>& asset, const str& part) -> std::shared_ptr<TAsset> {
            auto container = std::dynamic_pointer_cast<TContainer>(asset);
            return container && part == str("<lid") ? container->lid : nullptr;
        });
    auto first = manager->LoadAsset("user:box<lid", false);
    ASSERT_TRUE(box);
    EXPECT_EQ(first, box->lid);
    // The name's own entry is the container; a second load still answers the object.
    EXPECT_EQ(manager->FindAsset("user:box<lid"), box);
    EXPECT_EQ(manager->LoadAsset("user:box<lid", false), box->lid);
    EXPECT_EQ(manager->LoadAsset("user:box<none", false), nullptr);
}

// --- With the loader thread -------------------------------------------------------------------------

TEST_F(AssetLoadTest, BackgroundLoadsRaceWaitingLoadsAndEachRunsOnce) {
    manager->Service(); // the loader thread
    // A race may not show in a single pass, so the same contest is repeated with sixteen new
    // assets each time.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::shared_ptr<TCountingAsset>> assets;
        for (int i = 0; i < 16; ++i) {
            assets.push_back(std::make_shared<TCountingAsset>());
            assets.back()->QueueLoad(false);
        }
        // The main thread needs them now, last first, while the loader works from the front.
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            if ((*it)->GetLoadState() == kNotLoaded) (*it)->EnsureLoaded();
        for (const auto& asset : assets) {
            EXPECT_EQ(asset->GetLoadState(), kLoaded);
            // Exactly one load, whichever thread reached the asset first: zero would mean it was
            // skipped, two that both threads ran it.
            EXPECT_EQ(asset->loads.load(), 1);
        }
    }
}

TEST_F(AssetLoadTest, AFailedLoadEndsTheWaitOfEveryWaiter) {
    manager->Service();
    // Not queued by the test, so the load starts from the EnsureLoaded calls of the three waiters
    // and the main thread.
    auto asset = std::make_shared<TCountingAsset>("bad", false);
    std::vector<std::thread> waiters;
    std::atomic<int> seenFailed{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // Has to return after a failed load as well; a waiter that waited only for success
            // would never end, and the join below would hang.
            asset->EnsureLoaded();
            if (asset->GetLoadState() == kLoadFailed) ++seenFailed;
        });
    asset->EnsureLoaded();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(asset->GetLoadState(), kLoadFailed);
    EXPECT_EQ(seenFailed.load(), 3);
    // Four callers asked for the asset, yet they share one failed attempt and none of them starts
    // another.
    EXPECT_EQ(asset->loads.load(), 1);
}
