#pragma once

#include "core/base/str.h"

namespace TS50 {

// The movie played over the game: the one movie the window script's movie functions start, poll,
// exchange variables with and stop, as the platform and the window script see it (core/online
// implements it over the platform's movie player control).
class TMovieSubsystem {
public:
    virtual ~TMovieSubsystem() = default;

    // "_StartMovie": starts the named movie (an empty name starts nothing); false, and no movie,
    // when it cannot play.
    virtual bool StartMovie(const str& movie, bool useFlashVars, bool exclusive) = 0;
    // "_IsMoviePlaying": a movie exists and plays.
    virtual bool IsMoviePlaying() = 0;
    // "IsMovieReady": a movie exists.
    virtual bool IsMovieReady() = 0;
    // "_SetMovieVariable": while a movie plays, sets its variable and answers true.
    virtual bool SetMovieVariable(const str& name, const str& value) = 0;
    // "_GetMovieVariable": while a movie plays, its variable; else the default.
    virtual str GetMovieVariable(const str& name, const str& defaultValue) = 0;
    // While a movie plays the game's mouse buttons are held back.
    virtual bool AreMouseButtonsBlocked() = 0;
    // Stops and removes the movie (also when the window is asked to close).
    virtual void Stop() = 0;
};

} // namespace TS50
