/*
 * Turns a sound name into a cached asset, loads its data source and starts instances that play it.
 * Get looks in the asset manager first; a miss resolves the name to a file, registers a new sound
 * and loads it now or queues the load. DoLoad publishes the source that Prepare made ahead of it,
 * or makes one itself when nothing was prepared. Play and GetLength load a sound that is not
 * loaded yet before they use its source.
 */
#include "core/sound/TSound.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"

namespace TS50 {

namespace {
// A sound's data source made by its preparation (empty when the file is no sound).
struct TPreparedSound final : TPreparedLoad {
    explicit TPreparedSound(std::shared_ptr<TSoundDataSource> made) : source(std::move(made)) {}
    std::shared_ptr<TSoundDataSource> source;
};

// The integer just behind "group=" (blanks and a sign allowed; 0 without digits).
int GroupOption(const str& options) {
    // The index is the one behind the match: in "?group=3" it is 7, where ToInt reads the 3.
    const int at = options.Find("group=", str::kIndexAfterMatch);
    return at < 0 ? 0 : options.ToInt(at);
}
} // namespace

TSound::TSound(const str& fileName, int group, bool inMemory)
    : m_group(group), m_fileName(fileName), m_inMemory(inMemory) {}

const void* TSound::GetTypeTag() {
    // The function's own address is the class id that IsA compares, so no list of ids has to be
    // kept.
    return reinterpret_cast<const void*>(&TSound::GetTypeTag);
}

std::shared_ptr<TSound> TSound::Get(const str& name, bool loadNow) {
    if (name.IsEmpty()) return nullptr;
    str base = name;
    int group = 0;
    bool inMemory = false;
    const int question = name.FindChar('?');
    if (question >= 0) {
        const str options = name.Substr(question);
        group = GroupOption(options);
        inMemory = options.Find("inmemory") >= 0;
        base = name.Substr(0, question);
    }
    TAssetManager* manager = PeekAssetManager();
    // The key is the whole name, options included: "audio/click" and "audio/click?group=2" are two
    // assets, each with its own group and source.
    if (std::shared_ptr<TAsset> cached = manager ? manager->FindAsset(name) : nullptr) {
        // Another kind of asset under the name is left alone: there is no sound of that name.
        if (!cached->IsA(&TSound::GetTypeTag)) return nullptr;
        return std::static_pointer_cast<TSound>(cached);
    }
    const str file = FindSoundFile(base);
    if (file.IsEmpty()) return nullptr;
    // Registered before it is loaded, so a second Get during a queued load finds this sound and
    // does not make another.
    std::shared_ptr<TSound> sound = Create(name, file, group, inMemory);
    if (loadNow)
        sound->EnsureLoaded();
    else
        sound->QueueLoad(false);
    return sound;
}

std::shared_ptr<TSound> TSound::Find(const str& name) {
    TAssetManager* manager = PeekAssetManager();
    std::shared_ptr<TAsset> asset = manager ? manager->FindAsset(name) : nullptr;
    if (!asset || !asset->IsA(&TSound::GetTypeTag)) return nullptr;
    return std::static_pointer_cast<TSound>(asset);
}

std::shared_ptr<TSound> TSound::Create(const str& key, const str& fileName, int group, bool inMemory) {
    auto sound = std::make_shared<TSound>(fileName, group, inMemory);
    if (TAssetManager* manager = PeekAssetManager()) manager->RegisterAsset(key, sound, false);
    return sound;
}

std::shared_ptr<TSoundDataSource> TSound::GetDataSource() const {
    std::lock_guard<std::mutex> lock(m_sourceLock);
    return m_dataSource;
}

std::unique_ptr<TPreparedLoad> TSound::Prepare() {
    // Reads const members only, so it needs no lock on a helper thread. The source may come back
    // empty; DoLoad turns that into a failed load.
    return std::make_unique<TPreparedSound>(CreateSoundDataSource(m_fileName, !m_inMemory));
}

bool TSound::DoLoad() {
    std::shared_ptr<TSoundDataSource> source;
    if (std::unique_ptr<TPreparedLoad> prepared = TakePrepared())
        source = static_cast<TPreparedSound&>(*prepared).source;
    else
        source = CreateSoundDataSource(m_fileName, !m_inMemory);
    {
        // The source is set before the load state, so whoever sees kLoaded also finds the source.
        std::lock_guard<std::mutex> lock(m_sourceLock);
        m_dataSource = source;
    }
    if (source) {
        SetLoadState(kLoaded);
        return true;
    }
    TraceLog(str::Printf("TSound Loader: No valid sound file found: %s", m_fileName.CStr()));
    SetLoadState(kLoadFailed);
    return false;
}

float TSound::GetLength() {
    if (GetLoadState() == kNotLoaded && !GetDataSource()) EnsureLoaded();
    std::shared_ptr<TSoundDataSource> source = GetDataSource();
    return GetLoadState() != kLoadFailed && source ? source->GetLength() : 0.0f;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool looping, float fadeIn) {
    if (GetLoadState() == kNotLoaded) EnsureLoaded();
    // A load that could not run (no device for the loader) leaves no source to play either.
    if (GetLoadState() == kLoadFailed || !GetDataSource()) return nullptr;
    auto self = std::static_pointer_cast<TSound>(shared_from_this());
    auto instance = std::make_shared<TSoundInstance>(self, looping);
    // Needs the shared pointer made above, since the instance hands out a weak reference to
    // itself.
    instance->AttachData();
    TSoundManager* manager = PeekSoundManager();
    // Set before Play, which applies the stored volume again together with the fade-in, so the
    // first samples already have the group's level.
    instance->SetVolume(manager ? manager->GetEffectiveVolume(m_group) : 1.0f);
    instance->Play(fadeIn);
    if (manager) manager->AddInstance(instance);
    return instance;
}

void TSound::Stop() {
    if (TSoundManager* manager = PeekSoundManager())
        manager->StopSound(std::static_pointer_cast<TSound>(shared_from_this()));
}

} // namespace TS50
