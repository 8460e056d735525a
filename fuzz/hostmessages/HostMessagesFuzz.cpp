// The conversation with a hosting web page: the page's numbered messages and the game-state keys
// the game sets, in any order and with any values. Byte 0 picks the editions (bit 0 Ixo, bit 1
// Quorv, bit 2 Yat) and bit 3 a start with "-pq=" on the command line; then one line each: "key=value" sets a
// game-state key (the page's messages are "windowmessage=<number>", the command line "cmdline=..."), "?key"
// reads one, "!" asks the restart, menu and mute questions, and "+<ms>" moves the clock on (a
// negative step leaves it where it is).
//
// Every text goes out whole (chunks of 8 bytes up to and with its zero), is one the game sends,
// and the time the page held the game paused never runs backwards.
#include "core/online/THostLink.h"
#include "core/system/TGameState.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TTimeSource.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "platform/host/TRecordingHostTransport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace TS50;

namespace {

uint32_t gNow = 0;
uint32_t Now() {
    return gNow;
}

bool IsGameText(const std::string& text) {
    for (const char* start : {"ScoreSubmit(\"", "GameEnd(\"", "ScoreBroadcast(\"", "GameBreak(\"",
                              "GameReady(\"", "LoadBroadcast(\"", "SessionReady(\"", "GamePause(\""})
        if (text.rfind(start, 0) == 0) return text.size() > 2 && text.compare(text.size() - 2, 2, "\")") == 0;
    return text == "Restart";
}

void CheckPosts(const TRecordingHostTransport& transport) {
    size_t chunks = 0;
    for (const std::string& text : transport.Texts()) {
        if (!IsGameText(text)) std::abort();
        chunks += (text.size() + 1 + 7) / 8;
    }
    if (chunks != transport.Posts().size()) std::abort();
    for (const auto& post : transport.Posts())
        if (post.message != THostTransport::kHostMessage) std::abort();
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    if (size == 0) return 0;
    TTimeSource::SetReader(&Now);
    gNow = 1000;
    TRecordingHostTransport transport;
    {
        // The application object the game-state table needs.
        TNullPlatformData platformData((data[0] & 8) ? "-pq=7" : "");
        THostLink link(transport, &Now);
        if (data[0] & 1) link.EnableIxoMode();
        if (data[0] & 2) link.EnableQuorvMode();
        if (data[0] & 4) link.EnableYatMode();
        TGameState* state = TGameState::GetInstance();
        const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
        uint32_t paused = link.GetPausedTime();
        size_t start = 0;
        while (start < script.size()) {
            size_t end = script.find('\n', start);
            if (end == std::string_view::npos) end = script.size();
            const std::string line(script.substr(start, end - start));
            start = end + 1;
            if (line.rfind('+', 0) == 0) {
                // The step is read as the link reads the page's numbers; the clock never goes back,
                // and stops short of wrapping, which a day of play never comes near.
                const int64_t step = std::max(0, std::atoi(line.substr(1, 7).c_str()));
                gNow = static_cast<uint32_t>(std::min<int64_t>(gNow + step, 0x7fffffff));
            } else if (line.rfind('?', 0) == 0) {
                state->GetState(line.substr(1).c_str());
            } else if (line == "!") {
                state->QueryRestartMode();
                state->QueryJumpToMenu();
                state->QueryMuteGame();
            } else {
                const size_t equals = line.find('=');
                state->SetState(line.substr(0, equals).c_str(),
                                equals == std::string::npos ? "" : line.substr(equals + 1).c_str());
            }
            const uint32_t now = link.GetPausedTime();
            if (now < paused) std::abort();
            paused = now;
        }
        CheckPosts(transport);
        TGameState::DestroyInstance();
    }
    TTimeSource::SetReader(nullptr);
    return 0;
}
