#pragma once

#include "tests/game/driver/PlayerEye.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class LessonReader;

namespace TS50 {
class KCustomer;
class KDynamicShop;
class KEntityDisplay;
class KRequest;
class KStage;
} // namespace TS50

// What the scripted player does next, chosen from the level's state by a fixed list of rules tried
// in order (kRules, below): the first rule that finds something to do, and whose target can be seen,
// gives the move. A rule names what to press (a customer's figure, a showcase, a chair, a button)
// and the player aims where that thing is drawn in the frame it sees (PlayerEye), never at the
// game's hit area of it: a figure drawn away from where the game takes clicks is a miss here as it
// is for a person. A move is a click or a drag. While a lesson's note shows, the player does what
// its words ask (LessonReader) and nothing else.
class PlayPolicy {
public:
    struct Options {
        bool skipTutorial = false;
        // Level time (ms) after which the player stops acting; negative: never.
        int idleAfter = -1;
        bool ignoreThief = false;
        // Upgrade shop items to buy, in order; empty: whatever is affordable, cheapest first.
        std::vector<int> buy;
        // Buy nothing at all.
        bool buyNothing = false;
        // Units bought into the bar are placed during the day where they help.
        bool place = true;
        // The first seat a lesson asks for is missed once, on a plain chair (LessonReader).
        bool wrongSeatOnce = false;
        // Game time (ms) a lesson's reader waits after each note appears before doing what it says.
        uint32_t lessonPace = 0;
    };

    // What the player looks at to press: the pieces drawn for one thing.
    struct Aim {
        std::vector<TS50::KEntityDisplay*> pieces;
        bool Empty() const { return pieces.empty(); }
        // The pieces of one thing: none when there is no such thing.
        static Aim At(TS50::KEntityDisplay* thing) {
            Aim aim;
            if (thing) aim.pieces.push_back(thing);
            return aim;
        }
        template <typename T> static Aim At(const std::shared_ptr<T>& thing) {
            return At(static_cast<TS50::KEntityDisplay*>(thing.get()));
        }
    };

    struct Move {
        enum Kind { kNone, kClick, kDrag } kind = kNone;
        // Pressed (and for a drag, dropped on).
        Aim target, drop;
        // Where, once seen.
        int x = 0, y = 0, toX = 0, toY = 0;
        // The kind of action, as the lessons name it ("click_customer", "drag_customer", ...).
        std::string step;
        // Says what the move does, for the log.
        std::string what;
    };

    explicit PlayPolicy(Options options);
    ~PlayPolicy();

    // Makes the move as a person would: the pointer to the point, a press and a release (dragged
    // for a drag), with a line saying what it does.
    static void Perform(const Move& move);

    // The move for this frame of the level, or kNone to wait.
    Move Next(TS50::KStage& stage, int levelMilliseconds);

    const Options& GetOptions() const { return m_options; }
    // A lesson's note asked for what the player cannot read or do (LessonReader's FAULT).
    bool LessonFailed() const;
    // The level's lesson has shown its last note.
    bool LessonOver() const;
    PlayerEye& Eye() { return m_eye; }
    // Finds where a move's things are drawn in the current frame (x, y and toX, toY); false when one
    // of them cannot be seen.
    bool SeeMove(Move& move) { return See(move); }

private:
    // Finds where the move's things are drawn; false when one of them cannot be seen.
    bool See(Move& move, const std::vector<std::pair<int, int>>& missed = {});
    // The move when its things can be seen, with a wait of `frames` after it.
    std::optional<Move> Seen(std::optional<Move> move, int frames = 2);

    // The shop's cheapest affordable item that it has not refused, bought.
    std::optional<Move> BuyCheapest(TS50::KDynamicShop& shop);

    Options m_options;
    PlayerEye m_eye;
    // What the lessons' notes say, followed before the rules.
    std::unique_ptr<LessonReader> m_lesson;
    // The shop's progress: purchases made from the list, the item last tried and the budget then,
    // the items the shop refused.
    size_t m_bought = 0;
    // A move made this often in a row rests this many frames before it is tried again.
    static constexpr int kFruitlessRepeats = 5;
    static constexpr int kRestFrames = 40;
    int m_frame = 0;
    std::string m_lastSaid;
    int m_repeats = 0;
    std::map<std::string, int> m_resting;
    // A press made again within this many frames missed (the shopkeeper did not move off): the
    // points it was aimed at, and where and when the last press went.
    static constexpr int kMissedWithinFrames = 4;
    std::vector<std::pair<int, int>> m_missed;
    int m_lastMoveFrame = -100, m_lastMoveX = 0, m_lastMoveY = 0;
    int m_lastTried = -1;
    int m_budgetBefore = 0;
    std::set<int> m_refused;
    int m_waitFrames = 0;
    // When each request shown was first seen (level ms), and a customer whose checkout was clicked
    // once and gets a second click.
    std::map<const TS50::KRequest*, int> m_firstSeen;
    std::weak_ptr<TS50::KCustomer> m_checkoutAgain;
};
