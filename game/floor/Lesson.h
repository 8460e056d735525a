#pragma once

namespace TS50 {

// The game's lessons, by the number of the level that teaches each (its steps are read from
// "tutorial<number>.xml"), and the town's lesson between levels. Level 2's lesson shows the texts
// "tutorial5_<step>" and level 5's "tutorial2_<step>".
enum eLesson : int {
    // Seating a group, serving it and taking its bag to the assistant.
    kLessonServing = 1,
    // Seating groups at the new table for three: a lady on her own onto one of its chairs, then
    // two friends together; its last note, with a Continue button, says that an empty showcase is
    // refilled from the safe.
    kLessonSafe = 2,
    // The upgrade shop, whose lesson runs through the shop before the level.
    kLessonShop = 3,
    // The town's lesson, in the town after the shop's level: its texts are "tutorial4_<step>" and
    // it runs while the level after that town is the current one.
    kLessonTown = 4,
    // The cushioned chair: a pair dragged so that the one held sits on it (a plain chair sends
    // them back with "try again"); the swap frame shows how to choose who sits where.
    kLessonSwap = 5,
    // The thief, driven off with the assistant's keys.
    kLessonThief = 7,
};

// The steps of the lessons that the game's classes act on by number, counted from 1 in the
// lesson's file (or, for the town's, in its texts).
enum eLessonStep : int {
    // Every lesson opens with a note.
    kLessonFirstStep = 1,

    // The shop's lesson: two notes, the bronze stand bought, the slippers bought, "Done" pressed.
    kShopStepSecondNote = 2,
    kShopStepBuyStand = 3,
    kShopStepBuySlippers = 4,
    kShopStepDone = 5,

    // A lesson's second step, its first action (level 2's lesson: the lady on her own seated; up
    // to this step only a customer on her own is picked up there, after it only a group).
    kLessonSecondStep = 2,
    // Level 5's lesson: the drag of the pair onto the cushioned chair's table.
    kSwapStepDrag = 2,
    // The serving lesson's notes after the bags: no customer moves it on from here.
    kServingStepClosingNotes = 10,

    // The town's lesson: a note with "Continue", the first jewel bought, the last note.
    kTownStepContinue = 2,
    kTownStepBuy = 3,
    kTownStepLast = 4,

    // The step at which the tutorial entity lets every press through; no lesson has that many
    // steps today.
    kLessonOpenStep = 13,
    // The steps the floor's objects note as theirs (the entity's tutorial step; nothing reads it
    // during play): the serving lesson's showcase and the first venue's safe.
    kServingCabinetStep = 8,
    kSafeStep = 12,
};

// A lesson's note, the level's and the town's alike ("backgrounds/popups/tutorial/popuptutorial1"
// and "2", whose cream middle is about 390 pixels wide): its text wraps in a box of this size,
// narrower than the cream middle, so that its lines keep clear of the note's border.
constexpr int kLessonNoteTextWidth = 360;
constexpr int kLessonNoteTextHeight = 400;

} // namespace TS50
