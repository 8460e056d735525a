#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class KGameAssetSound;
class TSoundInstance;

// Playing the sounds and music of the game's asset library.

// The name of the music last started by PlayMusic; empty at start and after StopMusic.
extern str gCurrentMusic;

// The library's asset of that name when it is a sound or music asset, else empty.
std::shared_ptr<KGameAssetSound> GetSoundAsset(const str& name);
// Stops every playing instance of the sound, then plays it anew: a sound started here never
// overlaps itself. Empty when the name is no sound asset.
std::shared_ptr<TSoundInstance> PlaySound(const str& name, bool looping);
// Starts the music looping, stopping the current music first. A name that is no sound asset
// keeps the current music and starts it again from its beginning.
void PlayMusic(const str& name);
void StopMusic();

} // namespace TS50
