#pragma once

#include "tests/game/driver/PlayPolicy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TS50 {
class KButton;
class KEntityDisplay;
class KStage;
} // namespace TS50

// A lesson as a player follows it: the words its note shows are read off the note as drawn (the
// texts on it that the eye sees, its buttons by their labels), and one table (kMeanings in
// LessonReader.cpp) says, for the words of every note the game's lessons show, what they ask. The
// move that does it is aimed where its thing is drawn. The reader never asks the lesson which step
// it is at: what it knows of the lesson is what the note says.
//
// A note whose words the table does not know, whose words stay the same for longer than kPatience
// of game time, or that says something done which the frame does not show (the table says what the
// eye must see: a thief running off without a jewel, the upgrades in the bar) is a fault: a
// "FAULT:" line, the frame saved (to TS_LESSON_FAULT_FRAME, else a file in the temporary folder),
// and Failed() from then on.
//
// A reader may take her time: with a pace she waits that much game time after a note appears
// before she does what it says, as a person who reads slowly does.
class LessonReader {
public:
    // What a note's words ask.
    enum class Ask {
        // Press the note's button that leads on ("Tutorial", "Continue").
        kReadOn,
        // Watch: the day moves the note on by itself.
        kWait,
        // Drag a waiting group of `group` onto a table with at least `chairs` chairs (0: the table
        // with the fewest chairs).
        kSeat,
        // Drag a waiting pair so that the one held sits on a cushioned chair.
        kSeatOnCushion,
        // Click the seated customer whose bubble asks for something.
        kClickSeated,
        // Fetch the jewel a seated customer asks for from its showcase, then hand it over.
        kFetchAskedJewel,
        // Pick a bag up from its chair, then bring it to the assistant.
        kBagToAssistant,
        // Click the assistant for the thief's keys.
        kFetchKeys,
        // Click the showcase the thief is at.
        kLockThiefCabinet,
        // Click the upgrade shop's icon of `item`.
        kBuyItem,
        // Press the shop's "Done", then "Yes".
        kCloseShop,
        // Point at the town's piece, then click one of its stones.
        kBuyTownPiece,
    };

    // What a note says is done, which the frame must show when the note appears.
    enum class Claim {
        kNothing,
        // The thief leaves without a jewel.
        kThiefRanOffEmptyHanded,
        // The upgrades taken in the shop show in its bar.
        kUpgradesInBar,
    };

    struct Meaning {
        Ask ask = Ask::kWait;
        int group = 0;
        int chairs = 0;
        int item = 0;
        // What the move does, for the log.
        std::string does;
        Claim claim = Claim::kNothing;
    };

    // How long a note may say the same before its step counts as stalled, in game time.
    static constexpr uint32_t kPatience = 90 * 1000;
    // How long after a "Continue" no note and no "Skip" may show before the lesson counts as over.
    static constexpr uint32_t kOverAfter = 800;

    // `skip`: a note is answered with its "Skip"; `wrongSeatOnce`: the first seat a lesson asks for is
    // missed once, on a plain chair, to see the lesson's answer; `tell`: each new note's words are
    // said (a fault always is); `pace`: game time (ms) waited after a note appears before acting.
    LessonReader(bool skip, bool wrongSeatOnce, bool tell = true, uint32_t pace = 0)
        : m_skip(skip), m_wrongSeatOnce(wrongSeatOnce), m_tell(tell), m_pace(pace) {}

    // What the words ask, by the table; nothing for words it does not know.
    static std::optional<Meaning> Understand(const std::string& words);
    // The texts drawn on a note, outside its buttons, in drawing order, joined by spaces.
    static std::string WordsOn(const TS50::KEntityDisplay& note);
    // The texts of WordsOn, as pieces the eye can look for.
    static std::vector<TS50::KEntityDisplay*> TextsOn(const TS50::KEntityDisplay& note);
    // The shown button below `where` whose label reads `label`.
    static std::shared_ptr<TS50::KButton> ButtonReading(const TS50::KEntityDisplay& where,
                                                        const std::string& label);

    // Takes note of the words a note shows at this game time: new words are said, and looked up in
    // the table; false, after a fault, when the table does not know them or when the same words
    // have shown for longer than kPatience.
    bool Watch(const std::string& words, uint32_t milliseconds, PlayerEye& eye);
    // Whether the frame shows what the note's words say is done (the table's claim); false, after a
    // fault, when it does not.
    bool Confirm(const std::string& words, TS50::KStage& stage, PlayerEye& eye);
    // The note appeared long enough ago for the reader's pace.
    bool Read(uint32_t milliseconds) const { return milliseconds - m_since >= m_pace; }
    // No note shows.
    void Unwatch() { m_words.clear(); }
    // Says a fault, saves the frame and fails the reader.
    void Fault(const std::string& what, PlayerEye& eye);
    bool Failed() const { return m_failed; }
    // The lesson's last note has gone.
    bool Over() const { return m_over; }

    // The move the level's lesson asks for now: nothing while no note of the lesson shows (the
    // player's own rules play), a move of kind kNone while a note shows and asks to wait or its
    // thing cannot be done yet.
    std::optional<PlayPolicy::Move> Follow(TS50::KStage& stage, PlayerEye& eye, uint32_t milliseconds);

private:
    // The move that does what the note asks, or a move of kind kNone.
    PlayPolicy::Move Do(const Meaning& meaning, TS50::KStage& stage, const TS50::KEntityDisplay& note);

    bool m_skip = false;
    bool m_wrongSeatOnce = false;
    bool m_tell = true;
    uint32_t m_pace = 0;
    bool m_strayed = false;
    // The thief was seen carrying a jewel off.
    bool m_theftSeen = false;
    // Seats asked for so far: with several pairs waiting, each try takes the next.
    int m_seatTries = 0;
    bool m_failed = false;
    bool m_over = false;
    // The words shown and since when, and the words the eye last saw drawn.
    std::string m_words;
    uint32_t m_since = 0;
    std::string m_seen;
    // The words whose claim was last looked at.
    std::string m_confirmed;
    // When "Continue" was last pressed; 0 when the lesson's end is not looked for.
    uint32_t m_continuedAt = 0;
    // The move being made presses "Continue".
    bool m_continuing = false;
};
