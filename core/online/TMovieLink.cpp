/*
 * Holds at most one movie for the control: StartMovie replaces it, Stop drops it, and the other
 * calls answer from it or fall back without one.
 */
#include "core/online/TMovieLink.h"

#include "core/online/TFlashHost.h"

namespace TS50 {

TMovieLink::TMovieLink(TFlashControl& control) : m_control(control) {}

// Defined here because the header only forward-declares TFlashHost, and unique_ptr needs the full
// type to delete it.
TMovieLink::~TMovieLink() = default;

bool TMovieLink::StartMovie(const str& movie, bool useFlashVars, bool exclusive) {
    // Comes before the name check, so an empty name still ends the current movie.
    Stop();
    if (movie.IsEmpty()) return false;
    m_movie = std::make_unique<TFlashHost>(movie, m_control);
    if (m_movie->Play(false, useFlashVars, exclusive)) return true;
    m_movie.reset();
    return false;
}

bool TMovieLink::IsMoviePlaying() {
    return m_movie && m_movie->IsPlaying();
}

// Still true after the movie has played out, until Stop or a new StartMovie.
bool TMovieLink::IsMovieReady() {
    return m_movie != nullptr;
}

bool TMovieLink::SetMovieVariable(const str& name, const str& value) {
    if (!IsMoviePlaying()) return false;
    m_movie->SetVariable(name, value);
    return true;
}

str TMovieLink::GetMovieVariable(const str& name, const str& defaultValue) {
    return IsMoviePlaying() ? m_movie->GetVariable(name, defaultValue) : defaultValue;
}

bool TMovieLink::AreMouseButtonsBlocked() {
    return m_movie && m_movie->IsExclusive();
}

void TMovieLink::Stop() {
    if (!m_movie) return;
    m_movie->Stop();
    m_movie.reset();
}

} // namespace TS50
