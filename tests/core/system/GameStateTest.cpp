/*
 * Checks the key and value store of TGameState: counting with a "++" prefix, the chain of handlers
 * that hear changes and filter reads, and the yes/no queries. A recording handler writes each call
 * into a log owned by the test, so one comparison at the end pins both the order of the calls and
 * the order of destruction. The handlers hold the log by reference and write to it even from their
 * destructors, so the log has to be declared before the state that owns them.
 */
#include "core/system/TGameState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;

namespace {
// Records what reaches it; optionally consumes changes, rewrites reads and answers queries.
class TRecordingHandler : public TGameStateHandler {
public:
    TRecordingHandler(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}
    ~TRecordingHandler() override { m_log.push_back(m_name + " destroyed"); }

    bool OnStateSet(const str& key, const str& value) override {
        m_log.push_back(m_name + " changed " + key.CStr() + "=" + value.CStr());
        // True ends the chain for this change, so later handlers do not hear of it. The value is
        // stored all the same, as the read of "k" below shows.
        return consume;
    }
    str FilterState(const str& key, const str& value) override {
        m_log.push_back(m_name + " filter " + key.CStr());
        return suffix.empty() ? value : value + str(suffix.c_str());
    }
    bool QueryMuteGame() override { return mute; }
    bool QueryRestartMode() override { return restart; }
    void OnShutdown() override {
        m_log.push_back(m_name + " done");
        // The entry is written first, so that it stands ahead of anything the base call sets off.
        TGameStateHandler::OnShutdown();
    }

    bool consume = false, mute = false, restart = false;
    std::string suffix;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};
} // namespace

TEST(GameState, CountUpWithPlusPlus) {
    TGameState state;
    // The value given with "++" plays no part: a missing count starts from 0 and the result is
    // stored as text.
    state.SetState("++level", "ignored");
    EXPECT_STREQ(state.GetState("level").CStr(), "1");
    state.SetState("++level", "");
    EXPECT_STREQ(state.GetState("level").CStr(), "2");
    // A single plus is an ordinary part of the key, so nothing is counted and "single" stays
    // empty.
    state.SetState("+single", "x");
    EXPECT_STREQ(state.GetState("+single").CStr(), "x");
    EXPECT_STREQ(state.GetState("single").CStr(), "");
}

TEST(GameState, HandlersInOrderFirstConsumerStopsTheChange) {
    std::vector<std::string> log;
    {
        // The inner block ends the state while the log still lives, so the shutdown entries are in
        // it before the comparison.
        TGameState state;
        auto first = std::make_unique<TRecordingHandler>("first", log);
        first->consume = true;
        first->suffix = "!";
        auto second = std::make_unique<TRecordingHandler>("second", log);
        second->suffix = "?";
        state.AddHandler(std::move(first));
        state.AddHandler(std::move(second));

        state.SetState("k", "v");
        // Both filters run on every read, each on the previous one's result.
        EXPECT_STREQ(state.GetState("k").CStr(), "v!?");
        // "++" reads through the filters: "v!?" counts as 0.
        state.SetState("++n", "");
        EXPECT_STREQ(state.GetState("missing").CStr(), "!?");
    }
    // The second handler logs no change because the first consumes both. The two filter entries
    // for "n" come from the count's own read, which is made before the change to 1 is announced.
    const std::vector<std::string> expected = {
        "first changed k=v", "first filter k", "second filter k", "first filter n", "second filter n",
        "first changed n=1", "first filter missing", "second filter missing",
        // Shutdown: each handler is told and destroyed before the next is told.
        "first done", "first destroyed", "second done", "second destroyed"};
    EXPECT_EQ(log, expected);
}

TEST(GameState, Queries) {
    std::vector<std::string> log;
    TGameState state;
    EXPECT_FALSE(state.QueryMuteGame());
    state.SetState("mute", "1");
    EXPECT_TRUE(state.QueryMuteGame());
    state.SetState("mute", "0");
    EXPECT_FALSE(state.QueryMuteGame());

    auto handler = std::make_unique<TRecordingHandler>("h", log);
    // The state owns the handler after the move. The raw pointer stays good while the state lives
    // and lets the test change the answers.
    TRecordingHandler* raw = handler.get();
    state.AddHandler(std::move(handler));
    EXPECT_FALSE(state.QueryRestartMode());
    EXPECT_FALSE(state.QueryJumpToMenu());
    // The stored "mute" is still "0", so the yes below can come only from the handler.
    raw->mute = raw->restart = true;
    EXPECT_TRUE(state.QueryMuteGame());
    EXPECT_TRUE(state.QueryRestartMode());
    EXPECT_FALSE(state.QueryJumpToMenu());
}

TEST(GameState, NoTableBeforeTheApplicationObject) {
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
}
