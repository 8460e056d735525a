// Input recording and replay: record files through "user:", the replayable generator, the
// record rows, and the order and timing of a playback.

#include "UserFolderSupport.h"

#include "core/system/TKeyCode.h"
#include "game/framework/KGameEvent.h"
#include "game/framework/KGameKeyEvent.h"
#include "game/framework/KGameMouseEvent.h"

namespace TS50::test {
namespace {

// Takes every event and logs it with the root's clock counted from `origin`; each step it draws
// one number from the replayable generator, as gameplay does.
class Player : public KEntityInput {
public:
    // Both pointers are borrowed. The draws list may be null, which leaves the generator
    // untouched, but the log is written without a check and must exist.
    Player(TLog* log, std::vector<double>* draws) : m_log(log), m_draws(draws) {}
    void OnUpdate(int32_t) override {
        Note("update");
        // The draw happens on each update, whether or not updates are logged. One step more or
        // fewer between a recording and its replay would therefore shift the whole number
        // sequence.
        if (m_draws) m_draws->push_back(KGameInput::GetInstance()->GetGenerator().RandomReal53());
    }
    bool OnMouseDown(int x, int y) override { return Note("down", x, y); }
    bool OnMouseUp(int x, int y) override { return Note("up", x, y); }
    bool OnMouseMove(int x, int y) override { return Note("move", x, y); }
    bool OnRightMouseDown(int x, int y) override { return Note("rightdown", x, y); }
    bool OnRightMouseUp(int x, int y) override { return Note("rightup", x, y); }
    bool OnKeyDown(int key) override { return Note("keydown" + std::to_string(key)); }
    bool OnKeyUp(int key) override { return Note("keyup" + std::to_string(key)); }

    // Subtracted from the root's clock in each log line, so that a recording and a replay started
    // at different clocks can give identical text.
    int32_t origin = 0;
    bool logUpdates = false;

private:
    bool Note(const std::string& what, int x, int y) {
        return Note(what + "(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    bool Note(const std::string& what) {
        if (what != "update" || logUpdates)
            m_log->push_back(what + "@" + std::to_string(KGameLogic::GetInstance()->GetClock() - origin));
        // Answering true takes the event, so dispatch stops at this entity.
        return true;
    }
    TLog* m_log;
    std::vector<double>* m_draws;
};

class GameInputTest : public UserFolderTest {
protected:
    void SetUp() override {
        UserFolderTest::SetUp();
        root = KGameLogic::GetInstance();
        player = Make<Player>(&log, &draws);
        root->AddChild(player, 0);
        input = KGameInput::GetInstance();
    }
    // Each call passes exactly one fixed step, so no remainder carries over. The count is kept so
    // that a replay can be run for just as long as its recording.
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            root->Update(KGameLogic::kStep);
        steps += count;
    }

    std::shared_ptr<KGameLogic> root;
    std::shared_ptr<Player> player;
    std::shared_ptr<KGameInput> input;
    std::vector<double> draws;
    int steps = 0;
};

TEST_F(GameInputTest, ARecordingReplaysTheSameEventsAndRandomNumbers) {
    Steps(3); // the recording starts at a clock other than 0
    // Three steps of 16 put the clock at 48. With this origin the lines logged below count from
    // the start of the recording, as the times in the file do.
    player->origin = root->GetClock();
    input->StartRecording("user:record7.txt");
    const uint32_t seed = input->GetSeed();
    // The three warm-up steps drew numbers from before the recording's seed. Both the draws and
    // the step count have to start afresh here to line up with the replay.
    draws.clear();
    steps = 0;
    // Two steps give the press below the time 32, the third puts the releases at 48, and four more
    // bring the first key to 112. Each key then comes 16 later than the one before: Enter, the
    // fifth, at 112 + 4 * 16 = 176, and Backspace at 192.
    Steps(2);
    input->RecordMouseEvent(KGameEvent::kMouseMove, 400, 300);
    input->RecordMouseEvent(KGameEvent::kMouseDown, 400, 300);
    Steps(1);
    input->RecordMouseEvent(KGameEvent::kMouseUp, 401, 302);
    input->RecordMouseEvent(KGameEvent::kMouseRightDown, 10, 20);
    input->RecordMouseEvent(KGameEvent::kMouseRightUp, 10, 20);
    Steps(4);
    for (int key : {int(kKeyUp), int(kKeyLeft), int(kKeyF1), int(kKeyF12), int(kKeyEnter), int(kKeyBackspace),
                    int(kKeyTab), int(kKeyDelete), int('A'), int('8')}) {
        input->RecordKeyEvent(KGameEvent::kKeyDown, key);
        input->RecordKeyEvent(KGameEvent::kKeyUp, key);
        Steps(1);
    }
    Steps(2);
    input->SaveRecord();
    EXPECT_EQ(input->GetState(), KGameInput::kIdle);
    // Copied now, because the five idle steps further down change both the counter and the list.
    // The count is 2 + 1 + 4 + 10 + 2 = 19.
    const int recordedSteps = steps;
    const std::vector<double> recordedDraws = draws;
    TLog recorded;
    for (const std::string& line : log)
        if (line.rfind("move", 0) != 0) recorded.push_back(line); // moves are never recorded
    // Four mouse events and ten keys with a press and a release each: 4 + 20 = 24. The size check
    // keeps the comparison below from passing on two empty logs.
    ASSERT_EQ(recorded.size(), 24u);

    // Key codes are written as numbers, so Enter, arrows and function keys come back.
    const std::string file = ReadUserFile("record7.txt");
    // The seed is written as a signed number, so one above INT32_MAX appears negative in the file.
    EXPECT_EQ(file.rfind("seed," + std::to_string(static_cast<int>(seed)) + "\n", 0), 0u) << file;
    EXPECT_NE(file.find("mousedown,32,400,300\n"), std::string::npos) << file;
    EXPECT_NE(file.find("keydown,112,-128\n"), std::string::npos) << file;
    EXPECT_NE(file.find("keyup,176,13\n"), std::string::npos) << file;
    // The leading zero matters: a lone 8 would be read back as the digit key, code 56, instead of
    // Backspace.
    EXPECT_NE(file.find("keydown,192,08\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("mousemove"), std::string::npos);

    // Replayed a while later: the same events at the same times, the same draws.
    Steps(5);
    log.clear();
    draws.clear();
    // By now 27 steps have run and the clock stands at 432, so the replay is compared by offsets
    // and not by absolute times.
    player->origin = root->GetClock();
    ASSERT_TRUE(input->LoadRecord("user:record7.txt"));
    EXPECT_EQ(input->GetSeed(), seed);
    // The last key was recorded at 256 and comes in the step that starts there, the 17th. The 18th
    // finds the list used up and ends the playback, so 19 steps are enough to be idle again.
    Steps(recordedSteps);
    EXPECT_EQ(input->GetState(), KGameInput::kIdle);
    EXPECT_EQ(log, recorded);
    EXPECT_EQ(draws, recordedDraws);
}

TEST_F(GameInputTest, ReplayedEventsComeInListOrderBeforeTheStepsUpdatesAndThenThePlaybackEnds) {
    // The last row has an earlier time than the one before it. Rows are not sorted: the release at
    // 20 waits behind the press at 50, and both come at 64, the first step start not before 50.
    WriteUserFile("record1.txt", "seed,1\n"
                                 "mousedown,0,1,1\n"
                                 "mouseup,0,2,2\n"
                                 "keydown,50,65\n"
                                 "keyup,20,65\n");
    int done = 0;
    input->SetPlaybackDoneCallback([&] {
        // This is the absolute clock, unlike the player's lines. The two agree because no step has
        // run yet and the origin is 0.
        log.push_back("done@" + std::to_string(root->GetClock()));
        ++done;
    });
    player->logUpdates = true;
    player->origin = root->GetClock();
    ASSERT_TRUE(input->LoadRecord("user:record1.txt"));
    Steps(7);
    // The root's clock has taken the step by the time its children update.
    EXPECT_EQ(log, (TLog{"down(1,1)@0", "up(2,2)@0", "update@16", "update@32", "update@48", "update@64",
                         "keydown65@64", "keyup65@64", "update@80", "done@80", "update@96", "update@112"}));
    // The seventh step runs after the playback has ended and must not call back again.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(input->GetState(), KGameInput::kIdle);
}

TEST_F(GameInputTest, AFailedLoadLeavesARecordingInProgressAlone) {
    input->StartRecording("user:record2.txt");
    input->RecordMouseEvent(KGameEvent::kMouseDown, 5, 6);
    EXPECT_FALSE(input->LoadRecord("user:missing.txt"));
    // A blank line and a comment give no rows, so this file fails to load just as a missing one
    // does.
    WriteUserFile("empty.txt", "\n*comment only\n");
    EXPECT_FALSE(input->LoadRecord("user:empty.txt"));
    EXPECT_EQ(input->GetState(), KGameInput::kRecording);
    input->SaveRecord();
    // The press made before the two failed loads is still there, at time 0 because no step has run
    // since the recording began.
    EXPECT_NE(ReadUserFile("record2.txt").find("mousedown,0,5,6\n"), std::string::npos);

    // Idle, a failed load starts an empty playback that the next step ends.
    int done = 0;
    input->SetPlaybackDoneCallback([&] { ++done; });
    // False does not mean that nothing changed: from idle the state still becomes playing, and the
    // done callback still runs. Code that waits for the callback is therefore released even when
    // the file is missing.
    EXPECT_FALSE(input->LoadRecord("user:missing.txt"));
    EXPECT_EQ(input->GetState(), KGameInput::kPlaying);
    Steps(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(input->GetState(), KGameInput::kIdle);
}

TEST_F(GameInputTest, SavingWritesOnlyWhatWasRecordedAndRenewsTheSeedAfterwards) {
    input->StartRecording("user:record3.txt");
    const uint32_t unused = input->GetSeed();
    input->RecordMouseEvent(KGameEvent::kMouseMove, 1, 1);
    input->SaveRecord(); // nothing but a move: no file, same seed
    EXPECT_FALSE(UserFileExists("record3.txt"));
    EXPECT_EQ(input->GetSeed(), unused);
    EXPECT_EQ(input->GetState(), KGameInput::kIdle);
    input->SaveRecord(); // not recording: nothing
    EXPECT_FALSE(UserFileExists("record3.txt"));

    input->StartRecording("user:record3.txt");
    const uint32_t used = input->GetSeed();
    input->RecordKeyEvent(KGameEvent::kKeyDown, 'A');
    input->SaveRecord();
    // The whole file is compared, so nothing but the seed and the one key may be written. The key
    // has time 0, as no step separates it from the start.
    EXPECT_EQ(ReadUserFile("record3.txt"),
              "seed," + std::to_string(static_cast<int>(used)) + "\nkeydown,0,65\n");
    EXPECT_NE(input->GetSeed(), used);

    // A playback refuses a recording.
    ASSERT_TRUE(input->LoadRecord("user:record3.txt"));
    // The call is ignored without an error, so the state is the only sign that no recording has
    // begun.
    input->StartRecording("user:record4.txt");
    EXPECT_EQ(input->GetState(), KGameInput::kPlaying);
}

TEST_F(GameInputTest, RecordRowsAreToldApartByTheirFirstLetter) {
    struct Case {
        // The first field names the event and the second is its time. The rest are x and y for a
        // mouse row, or the key for a key row.
        KDataParser::Row row;
        const char* event; // "" when the row makes none
    } cases[] = {
        {{"mousedown", "10", "400", "300"}, "mouse 1 @10 (400,300)"},
        {{"mouserightup", "12", "1", "2"}, "mouse 8 @12 (1,2)"},
        {{"eggs", "100", "1", "2"}, "mouse 11 @100 (1,2)"}, // e: a mouse row of no kind
        {{"yak", "5", "q"}, "key 11 @5 113"},
        {{"keydown", "7", "A"}, "key 5 @7 65"}, // written as a character by older recordings
        {{"keydown", "7", "8"}, "key 5 @7 56"}, // one character: the digit key
        {{"keydown", "7", "08"}, "key 5 @7 8"}, // two or more: the code in decimal
        {{"keyup", "7", "-100"}, "key 4 @7 -100"},
        {{"keyup", "7", ""}, "key 4 @7 0"},
        {{"mousedown", "7"}, "mouse 1 @7 (0,0)"}, // missing fields read as 0
        {{"keydown"}, "key 5 @0 0"},
        {{"randomnumber", "3"}, ""},
        {{"zebra", "3"}, ""},
        {{""}, ""},
        {{"seed", "99"}, ""},
    };
    for (const Case& c : cases) {
        // Each row is converted alone, so an empty list means that this very row made no event.
        const auto events = input->RowsToEvents({c.row});
        std::string made;
        if (!events->empty()) {
            const KGameEvent& e = *events->front();
            const std::string head = std::to_string(e.GetKind()) + " @" + std::to_string(e.GetTime());
            if (auto* mouse = dynamic_cast<const KGameMouseEvent*>(&e))
                made = "mouse " + head + " (" + std::to_string(mouse->GetX()) + "," +
                       std::to_string(mouse->GetY()) + ")";
            else if (auto* key = dynamic_cast<const KGameKeyEvent*>(&e))
                made = "key " + head + " " + std::to_string(key->GetKey());
        }
        EXPECT_EQ(made, c.event) << c.row[0].CStr();
    }
    // The seed row makes no event but acts at once on the recorder: it sets the seed and restarts
    // the generator.
    EXPECT_EQ(input->GetSeed(), 99u);
    TMersenneTwister expected;
    expected.Seed(99);
    // Equal first numbers show that the generator was reseeded with 99 and that nothing has been
    // drawn from it since.
    EXPECT_EQ(input->GetGenerator().Next(), expected.Next());
}

TEST_F(GameInputTest, KindNamesAndTheDialogsThatHoldInputBack) {
    // Each kind from 1 to 10 has a name of its own, since two kinds sharing one could not both
    // come back.
    for (int kind = 1; kind <= 10; ++kind)
        EXPECT_EQ(KGameInput::NameToKind(KGameInput::KindToName(kind)), kind);
    EXPECT_EQ(KGameInput::KindToName(9), str("mouserightmove"));
    for (int kind : {-1, 0, 11})
        EXPECT_TRUE(KGameInput::KindToName(kind).IsEmpty());
    // Names are matched with their case, so the capitals make this one unknown.
    EXPECT_EQ(KGameInput::NameToKind("MouseDown"), KGameEvent::kUnknown);
    EXPECT_EQ(KGameInput::NameToKind(""), KGameEvent::kUnknown);

    for (const char* name : {"dialogload", "popupyesnobox", "pausemenu"})
        EXPECT_TRUE(KGameInput::SuspendsInput(name)) << name;
    // The second name differs from an accepted one by a single capital, so case counts here too.
    for (const char* name : {"", "dialogLoad", "mainmenu"})
        EXPECT_FALSE(KGameInput::SuspendsInput(name)) << name;
}

} // namespace
} // namespace TS50::test
