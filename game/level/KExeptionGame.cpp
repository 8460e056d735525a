/*
 * An exception that carries a message and can show it itself through the shared KErrorHandler.
 */
#include "game/level/KExeptionGame.h"

#include "game/level/KErrorHandler.h"

namespace TS50 {

KExeptionGame::KExeptionGame(const str& message) : m_message(message) {}

KExeptionGame::KExeptionGame(const KExeptionGame& other)
    : std::exception(other), m_message(other.m_message) {}

KExeptionGame::~KExeptionGame() = default;

const char* KExeptionGame::what() const noexcept {
    // The text comes from m_message, so read it while the exception lives.
    return m_message.CStr();
}

void KExeptionGame::Show() const {
    KErrorHandler::GetInstance()->ShowLevelError(m_message);
}

} // namespace TS50
