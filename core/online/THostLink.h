#pragma once

#include "core/base/str.h"
#include "core/system/THostSubsystem.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace TS50 {

class TClock;
class THostTransport;

// The game's side of the conversation with a web page that hosts it, in the portal editions
// Ixo, Quorv and Yat ("-ixo", "-quorv", "-yat"; "-pq=" also turns on Ixo). The game talks through
// game-state keys, which the portal handler (TIxoQuorvHandler) turns into texts for the page;
// the page answers with numbered messages (the key "windowmessage"). The page can pause the game
// (its clocks stand still, the sound is muted, the cursor is the page's), mute it, and ask for a
// new game or the menu, which the scripts learn from the restart, menu and mute questions.
//
// Texts go to the host transport in chunks of 8 bytes (the text and its terminating zero), each
// as message 1024 with bytes 0-3 and 4-7 as its two parameters (little-endian). Main thread only.
class THostLink : public THostSubsystem {
public:
    // The system's millisecond tick count (by default the application's clock, which the game
    // time is counted from).
    using TTickReader = std::function<uint32_t()>;

    explicit THostLink(THostTransport& transport, TTickReader ticks = {});
    ~THostLink() override;
    THostLink(const THostLink&) = delete;
    THostLink& operator=(const THostLink&) = delete;

    // Each turns its edition on and makes sure the portal handler is among the game-state
    // table's handlers (once, however many editions are turned on).
    void EnableIxoMode() override;
    void EnableQuorvMode() override;
    void EnableYatMode() override;
    // The time the page has held the game paused, the pause still running included, so that the
    // game time stands still during a pause rather than jumping back at its end; 0 outside the
    // Ixo and Quorv editions.
    uint32_t GetPausedTime() override;

    // Sends a text to the page (nothing with "-pq=" on the command line, where a game just counts
    // as active); outside Quorv, with pauseAfter, the game then waits for the page.
    void PostToHost(const str& text, bool pauseAfter);
    // A message from the page.
    void HandleHostMessage(int number);

    // The portal handler's side (TGameStateHandler's operations).
    bool OnStateSet(const str& key, const str& value);
    str FilterState(const str& key, const str& value);
    bool QueryRestartMode();
    bool QueryJumpToMenu();
    bool QueryMuteGame();
    bool QueryPauseGame();

    bool IsIxo() const { return m_ixo; }
    bool IsQuorv() const { return m_quorv; }
    bool IsHostPaused() const { return m_hostPaused; }
    bool IsGameActive() const { return m_gameActive; }
    bool HasMutedSound() const { return m_mutedByHost; }
    // The play clock's whole seconds.
    uint32_t GetPlaySeconds();

private:
    bool IsSending() const { return m_ixo || m_quorv; }
    uint32_t Ticks() const;
    TClock& PlayClock();
    void AddHandler();
    void HostPause();
    void HostResume();
    void UpdateHostMute();
    void SetGamePaused(bool paused);
    void OnGameOver();
    bool RestartIntervalPassed();

    THostTransport& m_transport;
    TTickReader m_ticks;
    // Lives as long as this object: the handler the table owns holds it weakly.
    std::shared_ptr<THostLink*> m_self;
    bool m_handlerAdded = false;

    bool m_ixo = false;
    bool m_quorv = false;
    bool m_yatMark = false;
    bool m_sessionReadySent = false;
    bool m_menuRequest = false;
    bool m_restartRequest = false;
    bool m_hostMuted = false;
    bool m_gameMuted = false;
    bool m_mutedByHost = false;
    float m_savedVolume = 0.0f;
    bool m_hostPaused = false;
    bool m_gameActive = false;
    bool m_gamePaused = false;
    bool m_scoreSubmitted = false;
    int m_breakpoints = 0;
    uint32_t m_pauseStart = 0;
    uint32_t m_totalPaused = 0;
    uint32_t m_lastBroadcast = 0;
    int m_level = 0;
    int m_sublevel = 0;
    std::shared_ptr<TClock> m_playClock;
    int m_restartInterval = -1;
    bool m_menuJumpPending = true;
};

} // namespace TS50
