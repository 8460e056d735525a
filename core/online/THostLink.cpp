/*
 * Turns game-state keys into texts for the hosting page, and the page's numbered messages into
 * pause, mute, restart and menu flags. OnStateSet sends through PostToHost, which may then put the
 * game on hold; HandleHostMessage, reached through the key "windowmessage", lifts the hold or
 * raises a request that a Query method later hands out once. The page's pause and the game's own
 * pause are kept apart but share one play clock, and UpdateHostMute derives the sound's state from
 * the flags together.
 */
#include "core/online/THostLink.h"

#include "core/online/THostTransport.h"
#include "core/online/TIxoQuorvHandler.h"
#include "core/sound/TSoundManager.h"
#include "core/system/TClock.h"
#include "core/system/TCommandLine.h"
#include "core/system/TGameState.h"
#include "core/system/TPlatform.h"
#include "core/system/TPlatformData.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace TS50 {

namespace {

bool IsPqHosted() {
    return TCommandLine::Has(TPlatformData::GetProcessCommandLine(), "-pq=");
}

int ToInt(const str& text) {
    return std::atoi(text.CStr());
}

str StateOf(const char* key) {
    TGameState* state = TGameState::GetInstance();
    return state ? state->GetState(key) : str();
}

} // namespace

THostLink::THostLink(THostTransport& transport, TTickReader ticks)
    : m_transport(transport), m_ticks(std::move(ticks)), m_self(std::make_shared<THostLink*>(this)) {}

THostLink::~THostLink() = default;

// An injected reader comes first, then the application's clock; the steady clock serves while
// there is no platform data. The count is 32 bits wide, so times are compared by unsigned
// subtraction, which stays right across a wrap.
uint32_t THostLink::Ticks() const {
    if (m_ticks) return m_ticks();
    if (TPlatformData* data = TPlatformData::PeekCurrent()) return data->GetElapsedMs();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Created on first use, so callers need not care which edition was enabled or in what order.
TClock& THostLink::PlayClock() {
    if (!m_playClock) m_playClock = TClock::Create();
    return *m_playClock;
}

uint32_t THostLink::GetPlaySeconds() {
    // Whole seconds, rounded down: 2999 ms gives 2.
    return static_cast<uint32_t>(PlayClock().GetTime()) / 1000;
}

void THostLink::AddHandler() {
    if (m_handlerAdded) return;
    TGameState* state = TGameState::GetInstance();
    // Without a game-state table the flag stays false, so a later Enable call tries again.
    if (!state) return;
    state->AddHandler(std::make_unique<TIxoQuorvHandler>(m_self));
    m_handlerAdded = true;
}

void THostLink::EnableIxoMode() {
    m_ixo = true;
    PlayClock();
    AddHandler();
}

void THostLink::EnableQuorvMode() {
    m_quorv = true;
    AddHandler();
}

void THostLink::EnableYatMode() {
    AddHandler();
}

uint32_t THostLink::GetPausedTime() {
    if (!IsSending()) return 0;
    // With 2000 ms of finished pauses and one begun at tick 10000, tick 10500 gives 2500.
    // HostResume moves the running part into the total, so the value does not jump when the pause
    // ends.
    return m_totalPaused + (m_hostPaused ? Ticks() - m_pauseStart : 0);
}

// --- Texts to the page -------------------------------------------------------------------

void THostLink::PostToHost(const str& text, bool pauseAfter) {
    // Returns before the pause as well as before the sending, so the game does not wait for an
    // answer to a text that was not sent.
    if (IsPqHosted()) {
        m_gameActive = true;
        return;
    }
    // The text and its terminating zero, in chunks of 8; what follows the zero is zero too.
    const std::string_view bytes(text.CStr(), std::strlen(text.CStr()) + 1);
    // "Restart" with its zero fills exactly one chunk: first is 0x74736552 ("Rest") and second is
    // 0x00747261 ("art" and the zero). A longer text takes several messages, which must be posted
    // in order.
    for (size_t at = 0; at < bytes.size(); at += 8) {
        uint8_t chunk[8] = {};
        std::memcpy(chunk, bytes.data() + at, std::min<size_t>(8, bytes.size() - at));
        const uint32_t first = chunk[0] | chunk[1] << 8 | chunk[2] << 16 | uint32_t(chunk[3]) << 24;
        const uint32_t second = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | uint32_t(chunk[7]) << 24;
        m_transport.Post(THostTransport::kHostMessage, first, second);
    }
    // The hold lasts until a message that calls HostResume arrives. Quorv ignores pauseAfter.
    if (!m_quorv && pauseAfter) HostPause();
    UpdateHostMute();
}

void THostLink::OnGameOver() {
    const long score = std::atol(StateOf("score").CStr());
    const long seconds = static_cast<long>(GetPlaySeconds());
    if (m_quorv)
        PostToHost(str::Printf("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d</level>"
                               "<sublevel>%d</sublevel></game>\")",
                               score, seconds, m_level, m_sublevel),
                   false);
    else
        PostToHost(
            str::Printf("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")", score, seconds),
            false);
    m_scoreSubmitted = true;
    // Cleared between the two texts, so that the mute update at the end of the GameEnd post
    // already sees the game as over.
    m_gameActive = false;
    PostToHost("GameEnd(\"<gamedata></gamedata>\")", true);
}

bool THostLink::RestartIntervalPassed() {
    // The test for a negative interval must come first: cast to unsigned, -1 would become a huge
    // number. An interval of 30 passes from second 31 on.
    return m_restartInterval >= 0 && static_cast<uint32_t>(m_restartInterval) < GetPlaySeconds();
}

// --- Game-state keys ---------------------------------------------------------------------

bool THostLink::OnStateSet(const str& key, const str& value) {
    const std::string_view name = key.CStr();
    if (name == "windowmessage") {
        HandleHostMessage(ToInt(value));
        return true;
    }
    if (name == "loadbroadcast") {
        if (m_ixo && !m_sessionReadySent)
            PostToHost("LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")", true);
        return true;
    }
    if (name == "sessionready") {
        // SessionReady goes out once per link, and from then on LoadBroadcast is held back too.
        if (IsSending() && !m_sessionReadySent) {
            m_sessionReadySent = true;
            PostToHost("SessionReady(\"<data></data>\")", true);
        }
        return true;
    }
    if (name == "mute") {
        // The page's editions take the game's mute over; elsewhere the table keeps it.
        if (!IsSending()) return false;
        m_gameMuted = ToInt(value) != 0;
        UpdateHostMute();
        return true;
    }
    if (name == "cmdline") {
        const std::string_view line = value.CStr();
        if (m_quorv) {
            const size_t at = line.find("-com_interval");
            // The option name has 13 characters and one separator follows, hence 14:
            // "-com_interval=30" reads 30. An absent option, or one that ends the line before the
            // separator, gives -1, which keeps restarts off.
            m_restartInterval =
                at == std::string_view::npos || at + 14 > line.size() ? -1 : std::atoi(line.data() + at + 14);
        } else if (line.find("-yat") != std::string_view::npos) {
            m_yatMark = true;
        }
    } else if (name == "level") {
        // The new value comes from the argument and its counterpart from the table, so both
        // numbers are refreshed whichever key is set.
        m_level = ToInt(value);
        m_sublevel = ToInt(StateOf("sublevel"));
    } else if (name == "sublevel") {
        m_level = ToInt(StateOf("level"));
        m_sublevel = ToInt(value);
    } else if (name == "pause") {
        SetGamePaused(ToInt(value) != 0);
    } else if (!IsSending()) {
        return false;
    } else if (name == "breaknow") {
        ++m_breakpoints;
        PostToHost(str::Printf("GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")", m_breakpoints),
                   true);
    } else if (name == "score") {
        const uint32_t now = Ticks();
        // At most one score text in 5000 ms, and only during an active game; scores in between are
        // dropped, not queued.
        if (m_gameActive && now - m_lastBroadcast >= 5000) {
            m_lastBroadcast = now;
            PostToHost(str::Printf("ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")",
                                   std::atol(value.CStr()), static_cast<long>(GetPlaySeconds())),
                       false);
        }
    } else if (name == "gamemode") {
        PostToHost(str::Printf("GameReady(\"<data><mode>%s</mode></data>\")", value.CStr()), true);
    } else if (name == "gameover") {
        OnGameOver();
    } else if (name == "restartbutton") {
        if (m_quorv && m_scoreSubmitted && RestartIntervalPassed()) PostToHost("Restart", false);
    }
    return false;
}

str THostLink::FilterState(const str& key, const str& value) {
    const std::string_view name = key.CStr();
    if (name == "systemmode") {
        // The Yat mark comes from the "cmdline" key, not from EnableYatMode, and outranks the
        // other two editions.
        if (m_yatMark) return str("yat");
        if (m_ixo) return str("ixo");
        if (m_quorv) return str("quorv");
        return value;
    }
    if (name == "restartbutton") return RestartIntervalPassed() ? str("1") : str("0");
    return value;
}

void THostLink::SetGamePaused(bool paused) {
    if (!IsSending()) return;
    PlayClock();
    if (paused == m_gamePaused) return;
    m_gamePaused = paused;
    // While the page holds the game the clock already stands still, so only the flag changes;
    // HostResume looks at it later to decide whether the clock may run.
    if (!m_hostPaused) {
        if (paused)
            PlayClock().Pause();
        else
            PlayClock().Resume();
        if (m_quorv)
            PostToHost(paused ? "GamePause(\"<data>true</data>\")" : "GamePause(\"<data>false</data>\")",
                       true);
    }
    UpdateHostMute();
}

// --- Messages from the page --------------------------------------------------------------

void THostLink::HandleHostMessage(int number) {
    if (!IsSending()) return;
    // Messages only set flags or change the pause; the requests wait until the scripts ask through
    // QueryRestartMode and QueryJumpToMenu.
    switch (number) {
    case 1:
        m_menuRequest = true;
        break;
    case 2:
        m_hostMuted = true;
        break;
    case 3:
        m_hostMuted = false;
        break;
    case 4:
        if (IsPqHosted())
            if (TPlatformData* data = TPlatformData::PeekCurrent()) data->CaptureMouse(false);
        HostPause();
        break;
    case 5:
    case 6:
    case 9:
    case 10:
        HostResume();
        break;
    case 7:
        m_gameActive = true;
        m_lastBroadcast = 0;
        // Must be cleared before HostResume, which would otherwise leave the clock and the cursor
        // as they are.
        m_gamePaused = false;
        HostResume();
        PlayClock().Stop();
        PlayClock().Resume();
        m_breakpoints = 0;
        // A start that follows a jump to the menu, or the first start of all, uses up the pending
        // mark instead of asking for a restart. Later starts raise the request.
        if (m_menuJumpPending)
            m_menuJumpPending = false;
        else
            m_restartRequest = true;
        break;
    case 8:
        m_restartRequest = true;
        break;
    default:
        break;
    }
    UpdateHostMute();
}

void THostLink::HostPause() {
    PlayClock();
    // A repeated pause must not move m_pauseStart, or the time already waited would be lost.
    if (m_hostPaused) return;
    m_hostPaused = true;
    m_pauseStart = Ticks();
    // The page's pause time is counted even when the game had paused itself; the clock is then
    // already stopped.
    if (m_gamePaused) return;
    PlayClock().Pause();
    // The page gets the pointer.
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->ShowCursor(false);
}

void THostLink::HostResume() {
    PlayClock();
    if (!m_hostPaused) return;
    m_hostPaused = false;
    m_totalPaused += Ticks() - m_pauseStart;
    m_pauseStart = 0;
    // The game's own pause outlasts the page's, so the clock waits for SetGamePaused(false).
    if (m_gamePaused) return;
    PlayClock().Resume();
    TPlatform* platform = TPlatform::PeekInstance();
    TPlatformData* data = TPlatformData::PeekCurrent();
    if (platform && data) {
        platform->SetCursorImage(data->GetCursorImage(), data->GetCursorHotX(), data->GetCursorHotY());
        platform->ShowCursor(true);
    }
}

void THostLink::UpdateHostMute() {
    // Any one reason is enough to mute. An inactive game counts as a reason outside Quorv only.
    const bool mute =
        m_hostMuted || m_gamePaused || m_hostPaused || m_gameMuted || (!m_quorv && !m_gameActive);
    TSoundManager* sound = PeekSoundManager();
    if (!sound) return;
    // The volume is saved only on the change to mute. Were it saved again while muted, the stored
    // value would be 0 and the sound would not come back. From 0.8, a page mute followed by a game
    // pause keeps 0.8 until both have ended.
    if (mute && !m_mutedByHost) {
        m_savedVolume = sound->GetGroupVolume(-1);
        sound->SetMasterVolume(0.0f);
        m_mutedByHost = true;
    } else if (!mute && m_mutedByHost) {
        sound->SetMasterVolume(m_savedVolume);
        m_savedVolume = 0.0f;
        m_mutedByHost = false;
    }
}

// --- Questions ---------------------------------------------------------------------------

bool THostLink::QueryRestartMode() {
    if (!IsSending() || !m_restartRequest) return false;
    // The request is handed out once; the game counts as active from here, which lifts that reason
    // for the mute.
    m_restartRequest = false;
    m_gameActive = true;
    UpdateHostMute();
    return true;
}

bool THostLink::QueryJumpToMenu() {
    if (!IsSending() || !m_menuRequest) return false;
    m_menuRequest = false;
    // Lets the next start message (7) pass without a restart request, as the player is in the menu
    // by then.
    m_menuJumpPending = true;
    m_gameActive = false;
    UpdateHostMute();
    return true;
}

bool THostLink::QueryMuteGame() {
    // Reports the mute actually applied to the sound manager, so it stays false while there is
    // none.
    return IsSending() && m_mutedByHost;
}

bool THostLink::QueryPauseGame() {
    return IsSending() && m_hostPaused;
}

} // namespace TS50
