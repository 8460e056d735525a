/*
 * Exercises TAssetMap through a real TAssetManager with files made in a fresh user folder. The
 * fixture registers a creator per extension before each case, so a request for an "ogg" name
 * yields a TFakeSound and one for a "png" name a plain TCountingAsset. The cases then add names or
 * ready assets to a map, ask for them as sounds, and compare the captured trace log with the
 * messages expected.
 */
#include "AssetTestSupport.h"

#include "core/asset/TAssetMap.h"

using namespace TS50;
using namespace TS50::testing;

namespace {

// Stands in for the sound asset: an asset with a type tag of its own.
class TFakeSound : public TCountingAsset {
public:
    using TCountingAsset::TCountingAsset;
    // The address of this function is the tag itself, so no number has to be handed out per type.
    static const void* GetTypeTag() { return reinterpret_cast<const void*>(&TFakeSound::GetTypeTag); }
    // TCountingAsset has no IsA of its own, so a plain one does not answer to this tag.
    bool IsA(TClassId id) const override { return id == &TFakeSound::GetTypeTag || TAsset::IsA(id); }
};

class AssetMapTest : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        manager->SetAssetCreator("ogg",
                                 [](const str& request) { return std::make_shared<TFakeSound>(request); });
        // An asset of another kind, for asking the map for a sound under a name that holds none.
        manager->SetAssetCreator(
            "png", [](const str& request) { return std::make_shared<TCountingAsset>(request); });
    }
};

} // namespace

TEST_F(AssetMapTest, SoundsAddedByNameAreFoundWithEitherSlash) {
    Touch("audio/sfx/sfx_typing_01.ogg");
    Touch("audio/sfx/sfx_typing_02.ogg");
    // Weak, so that watching the asset does not keep it alive.
    std::weak_ptr<TAsset> watch;
    {
        TAssetMap map;
        // Each name is looked up below with the other kind of slash. The null pointer ends the
        // list.
        const char* names[] = {"user:audio\\sfx\\sfx_typing_01.ogg?group=0",
                               "user:audio/sfx/sfx_typing_02.ogg?group=0", nullptr};
        map.AddAssets(names);
        auto first = map.GetSound<TFakeSound>("user:audio/sfx/sfx_typing_01.ogg?group=0");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->request, str("user:audio/sfx/sfx_typing_01.ogg?group=0"));
        EXPECT_EQ(first->GetLoadState(), kNotLoaded); // left to the background
        EXPECT_EQ(map.GetSound<TFakeSound>("user:audio\\sfx\\sfx_typing_02.ogg?group=0")->request,
                  str("user:audio/sfx/sfx_typing_02.ogg?group=0"));
        watch = first;
    }
    // The map held the only references.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(LogText(), "");
}

TEST_F(AssetMapTest, WhatIsNotASoundOrNotThere) {
    Touch("button.png");
    TAssetMap map;
    map.AddAsset("user:button.png");
    EXPECT_EQ(map.GetSound<TFakeSound>("user:button.png"), nullptr);
    EXPECT_EQ(LogText(), ""); // another kind of asset: no message

    map.AddAsset("user:missing.ogg");
    // The last argument silences the map's own error line for this name.
    map.AddAsset("user:quiet.ogg", nullptr, true);
    EXPECT_EQ(map.GetSound<TFakeSound>("user:missing.ogg"), nullptr);
    EXPECT_EQ(log.Count("TAssetMap::AddAsset: Error loading user:missing.ogg"), 1u);
    EXPECT_EQ(log.Count("Sound asset not found: user:missing.ogg"), 1u);
    EXPECT_EQ(log.Count("Error loading user:quiet.ogg"), 0u);
    EXPECT_EQ(log.Count("Failed to find assetName user:missing.ogg"), 1u); // the manager's own line
}

TEST_F(AssetMapTest, GivenAssetsListsAndAutoAdd) {
    TAssetMap map;
    // A list holding just its end mark adds nothing.
    const char* nothing[] = {nullptr};
    map.AddAssets(nothing);
    auto given = std::make_shared<TFakeSound>("given");
    map.AddAsset("a\\b", given);
    EXPECT_EQ(map.GetSound<TFakeSound>("a/b"), given);
    auto replaced = std::make_shared<TFakeSound>("replaced");
    // Both spellings are one key, so this replaces the asset given as "a\b".
    map.AddAsset("a/b", replaced);
    EXPECT_EQ(map.GetSound<TFakeSound>("a\\b"), replaced);

    Touch("one.ogg");
    Touch("two.ogg");
    const char* list[] = {"user:one.ogg", "user:two.ogg", nullptr};
    map.AddAssets(list);
    EXPECT_TRUE(map.GetSound<TFakeSound>("user:one.ogg"));
    EXPECT_TRUE(map.GetSound<TFakeSound>("user:two.ogg"));

    // With auto add a sound is added the first time it is asked for.
    Touch("late.ogg");
    // The file exists, yet without auto add asking does not load it.
    EXPECT_EQ(map.GetSound<TFakeSound>("user:late.ogg"), nullptr);
    map.SetAutoAdd(true);
    auto late = map.GetSound<TFakeSound>("user:late.ogg");
    ASSERT_TRUE(late);
    // The same object again: the first request stored it in the map.
    EXPECT_EQ(map.GetSound<TFakeSound>("user:late.ogg"), late);
}
