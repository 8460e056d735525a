#pragma once

namespace TS50 {

// The game's lessons, by the number of the level that teaches each (its steps are read from
// "tutorial<number>.xml"), and the town's lesson between levels.
enum eLesson : int {
    // Seating a group, serving it and taking its bag to the assistant.
    kLessonServing = 1,
    // Refilling an empty showcase from the safe.
    kLessonSafe = 2,
    // The upgrade shop, whose lesson runs through the shop before the level.
    kLessonShop = 3,
    // The town's lesson, in the town after the shop's level: its texts are "tutorial4_<step>" and
    // it runs while the level after that town is the current one.
    kLessonTown = 4,
    // Swapping the chairs of two seated customers.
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

    // A lesson's second step, its first action (the safe's lesson: the safe clicked).
    kLessonSecondStep = 2,
    // The swap lesson's drag of a customer onto another's chair.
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

} // namespace TS50
