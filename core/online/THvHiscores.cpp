#include "core/online/THvHiscores.h"

namespace TS50 {

namespace {
const char* const kNoService = "The high-score service cannot be reached from this build.";
} // namespace

THvHiscores::THvHiscores(bool) {}

THvHiscores::~THvHiscores() = default;

int THvHiscores::CheckRequest(str& message, bool& qualified) {
    qualified = false;
    if (m_request == kFailed) message = kNoService;
    return m_request;
}

int THvHiscores::GetNumMedalsToSubmit() {
    return 0;
}

int THvHiscores::GetNumEarnedMedals() {
    return 0;
}

bool THvHiscores::GetMedalInfo(int, str*, int*, str*, str*) {
    return false;
}

int THvHiscores::GetPlayerScore(int) {
    return 0;
}

bool THvHiscores::GetSavedLogin(str& account, str& password) {
    return false;
}

void THvHiscores::RemoveUserScores(const str&) {}

void THvHiscores::SetPlayerInfo(int kind, const str& text) {
    if (kind == kPlayerName) m_playerName = text;
    if (kind == kGameModeName) m_gameModeName = text;
}

void THvHiscores::Submit(const str&, const str&, bool, int) {
    m_request = kFailed;
}

} // namespace TS50
