#pragma once

namespace TS50 {

// A movie playing over the game, as the platform sees it. Nothing implements it yet.
class TMovieSubsystem {
public:
    virtual ~TMovieSubsystem() = default;

    // While a movie plays the game's mouse buttons are held back.
    virtual bool AreMouseButtonsBlocked() = 0;
    // The window is asked to close.
    virtual void Stop() = 0;
};

} // namespace TS50
