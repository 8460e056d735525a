// Sound assets: names with options, the cache, finding the file, and failed loads.

#include "core/asset/TAssetMap.h"
#include "core/sound/TMemDataSource.h"
#include "tests/core/sound/SoundTestSupport.h"

namespace TS50::test {
namespace {

// Takes sound assets from a name to playable data, using the fixture's sound files, asset manager
// and captured log. Getting a sound and loading it are separate steps: a load runs when Get is
// told to load now, on the first Play, in EnsureLoaded, or on the loader once one is running. The
// tests read the outcome from the load state, the kind of data source and the log, where counting
// a failure line shows whether a load ran more than once.
class SoundAssetTest : public SoundTest {};

TEST_F(SoundAssetTest, TheNameGivesTheGroupTheStorageAndTheCacheEntry) {
    sounds.Add("click.ogg");
    struct Case {
        const char* name;
        int group;
        bool inMemory;
    };
    // Options follow the question mark, separated by commas and in any order. "group= -3" gives -3
    // despite the space, "abc" leaves the group at 0, and "music=1" changes neither the group nor
    // the storage.
    const Case cases[] = {
        {"click", 0, false},
        {"click?group=2,inmemory", 2, true},
        {"click?inmemory,group= -3", -3, true},
        {"click?group=abc", 0, false},
        {"click?group=1,music=1", 1, false},
    };
    // Holding every earlier sound keeps its address from being reused, so unequal pointers really
    // mean distinct objects.
    std::vector<std::shared_ptr<TSound>> made;
    for (const Case& c : cases) {
        std::shared_ptr<TSound> sound = TSound::Get(c.name);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->GetGroup(), c.group) << c.name;
        EXPECT_EQ(sound->IsInMemory(), c.inMemory) << c.name;
        EXPECT_EQ(sound->GetFileName(), str("click.ogg")) << c.name;
        EXPECT_EQ(TSound::Get(c.name), sound) << c.name << ": cached under the whole name";
        for (const auto& other : made)
            EXPECT_NE(other, sound) << c.name << ": every name is an entry of its own";
        made.push_back(sound);
    }
    EXPECT_FALSE(TSound::Get("gone"));
    EXPECT_FALSE(TSound::Get(""));
    EXPECT_EQ(LogText(), "") << "a missing sound is no error";
}

TEST_F(SoundAssetTest, ASoundLoadsOnItsFirstPlayAndShortOnesAreHeldAsPcm) {
    // One channel at 8000 Hz for 1.5 seconds, which is the length checked at the end.
    sounds.Write("beep.ogg", EncodeOgg(SineWave(440.0, 1.5, 0.5f, 1, 8000), 1, 8000, 0.1f));
    std::shared_ptr<TSound> memory = TSound::Get("beep?inmemory");
    // The second argument loads the sound before Get returns. The two names are separate entries,
    // so this load leaves the other sound untouched.
    std::shared_ptr<TSound> streamed = TSound::Get("beep", true);
    EXPECT_EQ(memory->GetLoadState(), kNotLoaded) << "no loader here: it waits for its first use";
    EXPECT_EQ(streamed->GetLoadState(), kLoaded);
    EXPECT_TRUE(memory->Play());
    EXPECT_EQ(memory->GetLoadState(), kLoaded);
    EXPECT_TRUE(dynamic_cast<TMemDataSource*>(memory->GetDataSource().get()));
    EXPECT_FALSE(dynamic_cast<TMemDataSource*>(streamed->GetDataSource().get()));
    EXPECT_NEAR(streamed->GetLength(), 1.5f, 0.001f);
}

TEST_F(SoundAssetTest, AFileThatIsNoSoundFailsOnceAndStaysFailed) {
    sounds.Write("broken.ogg", "not a sound at all");
    sounds.Write("voice.spx", "a format without a builder");
    for (const char* name : {"broken", "voice.spx"}) {
        // A failed load still returns a sound; only its load state tells of the failure, so the
        // pointer alone proves nothing.
        std::shared_ptr<TSound> sound = TSound::Get(name, true);
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->GetLoadState(), kLoadFailed) << name;
        EXPECT_FALSE(sound->Play()) << name;
        EXPECT_EQ(sound->GetLength(), 0.0f) << name;
        // This asks for an immediate load again. A retry would raise the log counts below from 1
        // to 2.
        EXPECT_EQ(TSound::Get(name, true), sound) << name << ": the failed sound stays cached, not reloaded";
    }
    const std::string log = LogText();
    EXPECT_EQ(Occurrences(log, "OGG file could not be opened"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "TSound Loader: No valid sound file found: broken.ogg"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "TSound Loader: No valid sound file found: voice.spx"), 1u) << log;
    // Play gives up before it asks the device for a voice.
    EXPECT_EQ(sounds.Device().CreatedFormats().size(), 0u);
}

// With the loader thread and its helpers, queued sounds are read and decoded beside each other and
// beside the loads the main thread waits for; each load still ends once, with the whole sound.
TEST_F(SoundAssetTest, QueuedSoundsDecodeOnTheLoadersHelpersWhileTheMainThreadWaitsForOthers) {
    constexpr int kSounds = 8;
    // Tone i lasts 0.1 * (i + 1) seconds, from 0.1 to 0.8, so a sound that received another's data
    // or only part of its own shows up in the length check.
    for (int i = 0; i < kSounds; ++i)
        sounds.Write("tone" + std::to_string(i) + ".ogg",
                     EncodeOgg(SineWave(220.0 * (i + 1), 0.1 * (i + 1), 0.5f, 1, 8000), 1, 8000, 0.1f));
    sounds.Write("broken.ogg", "not a sound at all");
    // Comes before the first Get, so the sounds requested below can be queued instead of waiting
    // for their first use.
    assets.Service(); // the loader thread
    std::vector<std::shared_ptr<TSound>> queued;
    // Odd tones are held in memory and even ones are streamed: 3 gives "tone3?inmemory", 4 gives
    // "tone4".
    for (int i = 0; i < kSounds; ++i)
        queued.push_back(TSound::Get(str::Printf("tone%d%s", i, i % 2 ? "?inmemory" : "")));
    queued.push_back(TSound::Get("broken?inmemory"));
    // Needed now, last first, while the loader and its helpers work from the front.
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
        (*it)->EnsureLoaded();
    for (int i = 0; i < kSounds; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(queued[i]->GetLoadState(), kLoaded);
        EXPECT_NEAR(queued[i]->GetLength(), 0.1f * (i + 1), 0.001f);
        EXPECT_EQ(dynamic_cast<TMemDataSource*>(queued[i]->GetDataSource().get()) != nullptr, i % 2 == 1);
    }
    // The broken sound was pushed last, so the main thread waits for it first. Whichever thread
    // loads it, the failure is logged once.
    EXPECT_EQ(queued.back()->GetLoadState(), kLoadFailed);
    EXPECT_FALSE(queued.back()->GetDataSource());
    EXPECT_EQ(Occurrences(LogText(), "TSound Loader: No valid sound file found: broken.ogg"), 1u)
        << LogText();
}

TEST_F(SoundAssetTest, AnotherKindOfAssetUnderTheNameIsLeftAlone) {
    sounds.Add("click.ogg");
    auto other = std::make_shared<TAsset>();
    // The name now belongs to an asset that is no TSound. Although click.ogg exists, Get must
    // return null and leave this entry in place.
    assets.RegisterAsset("click", other, false);
    EXPECT_FALSE(TSound::Get("click"));
    EXPECT_EQ(assets.FindAsset("click"), other);
}

TEST_F(SoundAssetTest, AnAssetMapKeepsTheTypingSoundsAndFindsThemByPattern) {
    for (int i = 1; i <= 4; ++i)
        sounds.Add(str::Printf("audio/sfx/sfx_typing_%02d.ogg", i).CStr());
    // The creator receives the request with its options and passes it on whole, so the map's
    // sounds come from the same lookup as direct ones.
    assets.SetAssetCreator("ogg", [](const str& request) { return TSound::Get(request); });
    TAssetMap map;
    // The second name uses backslashes but is looked up below with forward slashes, so both
    // spellings must reach the same entry. The null pointer ends the list, as no count is passed.
    const char* names[] = {"audio/sfx/sfx_typing_01.ogg?group=0", "audio\\sfx\\sfx_typing_02.ogg?group=0",
                           "audio/sfx/sfx_typing_03.ogg?group=0", "audio/sfx/sfx_typing_04.ogg?group=0",
                           nullptr};
    map.AddAssets(names);
    for (int i = 1; i <= 4; ++i) {
        std::shared_ptr<TSound> sound = map.GetSound(str::Printf("audio/sfx/sfx_typing_%02d.ogg?group=0", i));
        ASSERT_TRUE(sound) << i;
        EXPECT_EQ(sound->GetFileName(), str::Printf("audio/sfx/sfx_typing_%02d.ogg", i));
        EXPECT_TRUE(sound->Play()) << i;
    }
    EXPECT_EQ(LogText(), "");
}

} // namespace
} // namespace TS50::test
