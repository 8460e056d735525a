/*
 * Looks sounds up by name in the asset library and has the engine play them. Music takes the same
 * path with looping on, its name being kept so that the next change or stop knows which sound to
 * halt.
 */
#include "game/assets/GameSounds.h"

#include "core/sound/TSound.h"
#include "game/assets/KGameAssetSound.h"
#include "game/assets/KGameLibrary.h"

namespace TS50 {

str gCurrentMusic;

namespace {
void StopSoundOf(const str& name) {
    if (std::shared_ptr<KGameAssetSound> asset = GetSoundAsset(name))
        if (std::shared_ptr<TSound> sound = asset->GetSound()) sound->Stop();
}
} // namespace

std::shared_ptr<KGameAssetSound> GetSoundAsset(const str& name) {
    return std::dynamic_pointer_cast<KGameAssetSound>(KGameLibrary::GetInstance()->GetAsset(name));
}

std::shared_ptr<TSoundInstance> PlaySound(const str& name, bool looping) {
    std::shared_ptr<KGameAssetSound> asset = GetSoundAsset(name);
    std::shared_ptr<TSound> sound = asset ? asset->GetSound() : nullptr;
    if (!sound) return nullptr;
    sound->Stop();
    return sound->Play(looping, 0.0f);
}

void PlayMusic(const str& name) {
    if (!gCurrentMusic.IsEmpty()) {
        // Tested before anything is stopped, so a bad name leaves gCurrentMusic as it was;
        // PlaySound itself does the restart.
        if (!GetSoundAsset(name)) {
            PlaySound(gCurrentMusic, true);
            return;
        }
        StopSoundOf(gCurrentMusic);
    }
    gCurrentMusic = name;
    PlaySound(gCurrentMusic, true);
}

void StopMusic() {
    StopSoundOf(gCurrentMusic);
    gCurrentMusic = str();
}

} // namespace TS50
