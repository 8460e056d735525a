#pragma once

#include "core/system/TMovieSubsystem.h"

#include <memory>

namespace TS50 {

class TFlashControl;
class TFlashHost;

// The movie subsystem over a movie player control: the one movie (a TFlashHost) that the window
// script's movie functions start, poll and stop. A movie that cannot play is deleted at once.
class TMovieLink : public TMovieSubsystem {
public:
    explicit TMovieLink(TFlashControl& control);
    ~TMovieLink() override;
    TMovieLink(const TMovieLink&) = delete;
    TMovieLink& operator=(const TMovieLink&) = delete;

    bool StartMovie(const str& movie, bool useFlashVars, bool exclusive) override;
    bool IsMoviePlaying() override;
    bool IsMovieReady() override;
    bool SetMovieVariable(const str& name, const str& value) override;
    str GetMovieVariable(const str& name, const str& defaultValue) override;
    bool AreMouseButtonsBlocked() override;
    void Stop() override;

private:
    TFlashControl& m_control;
    std::unique_ptr<TFlashHost> m_movie;
};

} // namespace TS50
