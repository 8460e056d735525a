#pragma once

#include "core/base/str.h"

namespace TS50 {

class TFlashControl;
class TStringTable;

// Plays one movie file from the game's assets over the game area in the platform's movie player
// control: checks that the player is installed and recent enough, places it exactly over the game
// area, optionally hands the movie the string table's "FLASH_" texts, exchanges variables with it,
// and gives the screen, the mouse and the cursor back to the game when it stops. Where the player
// is not installed, Play answers false and leaves nothing behind; the callers take their fallbacks.
class TFlashHost {
public:
    TFlashHost(const str& movie, TFlashControl& control);
    // Stops the movie.
    ~TFlashHost();
    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;

    static bool IsSupported() { return true; }

    // True when the movie runs. Needs major version 6 with FlashVars, else 4, or setting
    // "flashmajorversion" when that asks for more; nothing plays while setting "dxbroken" is set.
    // With `exclusive` the game's mouse input goes to the movie until it stops.
    bool Play(bool loop, bool useFlashVars, bool exclusive);
    bool IsPlaying();
    void SetVariable(const str& name, const str& value);
    // The movie's variable, or the default when the call fails, answers nothing or "undefined".
    str GetVariable(const str& name, const str& defaultValue);
    void Stop();

    bool IsExclusive() const { return m_exclusive; }
    const str& GetMovie() const { return m_movie; }

    // The FlashVars text: each Flash label of the table as name=value (the label without its
    // "FLASH_" prefix; its text percent-encoded), joined by "&".
    static str BuildFlashVars(const TStringTable& table);
    // The movie's file: "assets/" + movie when that exists, else the movie's own path; empty when
    // neither exists.
    static str FindMovieFile(const str& movie);

private:
    bool LoadMovie(bool loop, bool useFlashVars);
    void RestoreCursor();

    str m_movie;
    TFlashControl& m_control;
    bool m_savedCursorShown = true;
    bool m_exclusive = false;
    int m_width = 0;
    int m_height = 0;
};

} // namespace TS50
