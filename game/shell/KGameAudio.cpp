/*
 * Switches the looping background music when scripts or the game flow ask for it. The two setters
 * skip a name equal to m_musicName, stop the music group, start the new piece and store its name.
 * Library pieces are stored under their plain name, sound files with kMusicOptions appended, and
 * RestoreBackgroundMusic picks the setter by that ending. The script functions are bound to the
 * object itself, so the destructor unbinds them.
 */
#include "game/shell/KGameAudio.h"

#include "core/script/TWindowScript.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundManager.h"
#include "core/window/TWindowManager.h"
#include "game/assets/KGameAssetSound.h"
#include "game/assets/KGameLibrary.h"
#include "game/level/KTutorial.h"

#include <string>

namespace TS50 {

namespace {
std::shared_ptr<KGameAudio> gAudio;

constexpr int kMusicGroup = 1;

std::shared_ptr<TSound> LibrarySound(const str& name) {
    // An asset of another type gives null from the cast, just as a missing one does.
    auto asset = std::dynamic_pointer_cast<KGameAssetSound>(KGameLibrary::GetInstance()->GetAsset(name));
    return asset ? asset->GetSound() : nullptr;
}

void StopMusicGroup() {
    if (TSoundManager* manager = PeekSoundManager()) manager->StopGroup(kMusicGroup);
}
} // namespace

KGameAudio::KGameAudio() {
    // Done only here: an instance made while there is no script gets no script functions later.
    RegisterLuaFunctions(TWindowManager::PeekScript());
}

KGameAudio::~KGameAudio() {
    if (TWindowScript* script = TWindowManager::PeekScript()) {
        ClearLuaFunctionOf(script->GetOwnState(), "setBackgroundMusic", this);
        ClearLuaFunctionOf(script->GetOwnState(), "setBackgroundMusicMainMenu", this);
    }
}

std::shared_ptr<KGameAudio> KGameAudio::GetInstance() {
    if (!gAudio) gAudio = std::make_shared<KGameAudio>();
    return gAudio;
}

std::shared_ptr<KGameAudio> KGameAudio::PeekInstance() {
    return gAudio;
}

void KGameAudio::Release() {
    gAudio.reset();
}

void KGameAudio::RegisterLuaFunctions(TWindowScript* script) {
    if (!script) return;
    script->RegisterFunction("setBackgroundMusic", this, &KGameAudio::setBackgroundMusic);
    script->RegisterFunction("setBackgroundMusicMainMenu", this, &KGameAudio::setBackgroundMusicMainMenu);
}

void KGameAudio::setBackgroundMusic(const str& name) {
    if (name == m_musicName) return;
    StopMusicGroup();
    // Switched off: the old name stays, so asking for it again leaves the music off.
    if (name.IsEmpty()) return;
    if (std::shared_ptr<TSound> old = LibrarySound(m_musicName)) old->Stop();
    if (std::shared_ptr<TSound> sound = LibrarySound(name)) sound->Play(true, 0.0f);
    // Stored even when the library has no such sound, so asking for it again returns at the top.
    m_musicName = name;
}

void KGameAudio::setBackgroundMusicMainMenu(const str& name) {
    if (name == m_musicName) return;
    StopMusicGroup();
    const str withOptions = name + kMusicOptions;
    m_mainMenuMusic = TSound::Get(withOptions, false);
    if (m_mainMenuMusic) m_mainMenuMusic->Play(true, 0.0f);
    m_musicName = withOptions;
}

void KGameAudio::RestoreBackgroundMusic(const str& name) {
    if (name.IsEmpty() || name == m_musicName) return;
    // A name with the music options came from a sound file, the others from the library.
    const std::string text = name.CStr();
    const std::string options = kMusicOptions;
    // For "menu.ogg?group=1,music=1" the compare starts at 24 - 16 = 8 and matches, so "menu.ogg"
    // is passed on and the setter appends the options again.
    if (text.size() > options.size() &&
        text.compare(text.size() - options.size(), options.size(), options) == 0)
        setBackgroundMusicMainMenu(str(text.substr(0, text.size() - options.size()).c_str()));
    else
        setBackgroundMusic(name);
}

void KGameAudio::NoteTransition() {
    m_transition = true;
    // The queued message holds a weak reference, so it does not keep a released object alive. This
    // needs an object owned by a shared_ptr, as GetInstance makes it.
    std::weak_ptr<KGameAudio> self = weak_from_this();
    KTutorial::GetInstance()->AddMessage(
        1, str(),
        [self] {
            if (std::shared_ptr<KGameAudio> audio = self.lock()) audio->SetTransitionFlag(false);
        },
        kTransitionMilliseconds);
}

void KGameAudio::ResumeSounds() {
    for (const auto& [asset, looping] : m_resume)
        if (std::shared_ptr<TSound> sound = asset ? asset->GetSound() : nullptr) sound->Play(looping, 0.0f);
}

} // namespace TS50
