#pragma once

#include "core/base/str.h"

namespace TS50 {

// The high-score and medal client as the game shell sees it: the current player and game mode,
// the player's local scores and medals, a saved login, and submissions that run as requests the
// caller polls. This build keeps no local scores and reaches no service: every submission fails
// with a message saying so. The operations are virtual so that tests can watch the calls.
class THvHiscores {
public:
    // Request states answered by CheckRequest.
    static constexpr int kDone = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kFailed = 2;
    // SetPlayerInfo kinds.
    static constexpr int kPlayerName = 1;
    static constexpr int kGameModeName = 2;
    // GetPlayerScore kind: the current player's best entry in the current game mode.
    static constexpr int kBestScore = 2;

    explicit THvHiscores(bool localScores = true);
    virtual ~THvHiscores();
    THvHiscores(const THvHiscores&) = delete;
    THvHiscores& operator=(const THvHiscores&) = delete;

    // kDone (with `qualified` set), kWaiting, or kFailed with `message` saying why.
    virtual int CheckRequest(str& message, bool& qualified);
    virtual int GetNumMedalsToSubmit();
    virtual int GetNumEarnedMedals();
    // False when the index names no medal of the current player; the outputs are then untouched.
    virtual bool GetMedalInfo(int index, str* name, int* type, str* gameMode, str* gameData);
    virtual int GetPlayerScore(int kind);
    // Whether a login is saved for the current player, and that login.
    virtual bool GetSavedLogin(str& account, str& password);
    virtual void RemoveUserScores(const str& name);
    // kPlayerName also forgets the cached login.
    virtual void SetPlayerInfo(int kind, const str& text);
    // Mode 2 submits the current player's pending medals, -1 the current score.
    virtual void Submit(const str& name, const str& password, bool remember, int mode);

    const str& GetPlayerName() const { return m_playerName; }
    const str& GetGameModeName() const { return m_gameModeName; }

private:
    str m_playerName;
    str m_gameModeName;
    int m_request = kDone;
};

} // namespace TS50
