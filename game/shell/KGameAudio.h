#pragma once

#include "core/base/str.h"

#include <map>
#include <memory>

namespace TS50 {

class KGameAssetSound;
class TSound;
class TWindowScript;

// The game's background music: which piece is on, switched when a script asks for another one
// ("setBackgroundMusic" with a name of the asset library, "setBackgroundMusicMainMenu" with a
// sound file). Music is sound group 1; switching stops the whole group first. Main thread only.
class KGameAudio : public std::enable_shared_from_this<KGameAudio> {
public:
    // The options every background music plays with.
    static constexpr const char* kMusicOptions = "?group=1,music=1";
    static constexpr int kTransitionMilliseconds = 5000;

    KGameAudio();
    virtual ~KGameAudio();
    KGameAudio(const KGameAudio&) = delete;
    KGameAudio& operator=(const KGameAudio&) = delete;

    // Made on the first call; its script functions exist from then on.
    static std::shared_ptr<KGameAudio> GetInstance();
    static std::shared_ptr<KGameAudio> PeekInstance();
    // Drops the singleton (game shutdown, before the sound manager goes).
    static void Release();

    // The scripts' functions.
    void setBackgroundMusic(const str& name);
    void setBackgroundMusicMainMenu(const str& name);

    // What a modal screen's closing brings back: a name given by GetBackgroundMusicName, played
    // looping as music again unless it is the music that is on.
    void RestoreBackgroundMusic(const str& name);

    const str& GetBackgroundMusicName() const { return m_musicName; }
    // The transition flag is set now and cleared 5000 ms of tutorial time later.
    void NoteTransition();
    void SetTransitionFlag(bool on) { m_transition = on; }
    bool IsInTransition() const { return m_transition; }
    bool GetKeepEffectsOnPause() const { return m_keepEffectsOnPause; }
    // Starts every sound of the resume table again with its looping flag.
    void ResumeSounds();

private:
    void RegisterLuaFunctions(TWindowScript* script);

    str m_musicName;
    bool m_transition = false;
    bool m_keepEffectsOnPause = false;
    std::shared_ptr<TSound> m_mainMenuMusic;
    std::map<std::shared_ptr<KGameAssetSound>, bool> m_resume;
};

} // namespace TS50
