// The game's program with a scripted user who plays levels one after another as a player meets
// them: run it with "options=replay=1" and the stored records in the user folder as
// "record<L>.txt", so that every level plays its own record back. The user names the first player,
// presses "Play" and opens the next level through its door on the venue map; from that press on the
// game's time runs in the replays' fixed frames. A level plays untouched; on its WIN card the user
// presses "Next Day", which opens the next level or the town. In the town the user closes the
// crier's scroll, follows the first visit's lesson by what its note says (LessonReader: its
// purchase included, aimed where the eye sees each thing) and continues, which
// opens the next level, the next venue's map or the closing card; from the closing card the user
// goes back to the menu and quits. The chain starts at level TS_CHAIN_FIRST (1 by default), the
// earlier levels of its venue stored with the score TS_CHAIN_PRIOR_SCORE and open, as that level's
// record was made. Levels after TS_CHAIN_LAST (60 by default) are not played: the
// first one that opens, or a venue map that would open it, is left by quitting (with 0, the user
// only looks at the map that "Play" opens). TS_LESSON_PACE=<s> has the user read the town's lesson
// slowly: each of its notes is acted on only that many seconds of game time after it appears;
// TS_CHAIN_NOTES=<folder> writes the frame of each of its notes there, as town-note<n>.png.
//
// What the user sees is printed on standard output, one line per step: "venue map shown, venue V:
// open ..., locked ...", "level L shown", "level L win score S stars N", "town shown after level L,
// stars N", "bought: shop list ..., stars spent N, counter A then B", "the town's continue leads to
// T", "closing card shown", "quit asked". A lost level ends the program with code 4, a step that
// never completes with code 3, a lesson's note that stalls or says what the user cannot follow
// with code 5 (a "FAULT:" line, the frame saved).
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/floor/Lesson.h"
#include "game/framework/GameStrings.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/town/KJewelButton.h"
#include "game/meta/town/KMetastructure.h"
#include "game/meta/town/KTownItemList.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/LessonReader.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/PlayerEye.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
// What is on the screen, as the user tells screens apart.
enum class View { Other, NewPlayer, MainMenu, VenueMap, Level, Town, ClosingCard, QuitQuestion };

const uint32_t kParticleSeed[4] = {0x4368u, 0x6169u, 0x6e50u, 0x6c61u};
SeededParticles gParticles(kParticleSeed);
// Frames a screen is left to settle before the user acts on it, and between two acts.
constexpr int kSettleFrames = 10;
// Frames after which a press that changed nothing is made again (one made while a screen still comes
// in may be lost).
constexpr int kRetypeFrames = 50;
// Frames after a level's result before "Next Day", as the replay tests press it.
constexpr int kNextDayFrame = 20;
// The WIN card's left button, "Next Day".
constexpr int kNextDayX = 402, kNextDayY = 564;

int gLast = kLastLevel;
// The score each earlier level of the first level's venue is given, as its record was made.
int gPriorScore = 0;
// The level the chain plays next.
int gNext = 1;
bool gStepping = false;
bool gFinished = false;

View gView = View::Other;
// Screens shown so far, the current one included.
int gViews = 0;
int gViewFrames = 0;
// What the user did on the current view (its meaning depends on the view).
int gActs = 0;
int gShownLevel = 0;
int gLevelFrames = 0;
int gResultFrames = -1;
ScriptedUser gUser;

// The town's purchase in progress: the counter before it, the jewel to buy.
std::string gCounterBefore;
bool gBuying = false;
// The town's lesson as its note says it (its words left unsaid: the steps printed are the chain's),
// and what the user sees.
LessonReader gLesson(false, false, false);
PlayerEye gEye;
// A lesson's FAULT ends the program with this code.
constexpr int kLessonFault = 5;

std::shared_ptr<KMetastructure> Town() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    return tutorial ? std::dynamic_pointer_cast<KMetastructure>(tutorial->FindChild("metastructure", -1))
                    : nullptr;
}

bool gLeftClosingCard = false;

View Look() {
    if (TopNamed("newplayer")) return View::NewPlayer;
    if (TopNamed("popupyesnobox")) return View::QuitQuestion;
    TModalWindow* root = RootOnTop();
    if (!root) return View::Other;
    if (Child(root, "metamap")) return View::VenueMap;
    // The card stays among the root's windows once left: from then on the menu is looked for.
    if (Child(root, "endgame") && !gLeftClosingCard) return View::ClosingCard;
    if (root->FindChildWindow("mainmenu", -1) && Child(root, "play")) return View::MainMenu;
    if (Town()) return View::Town;
    if (LevelShown() > 0) return View::Level;
    return View::Other;
}

void Quit(int code) {
    gFinished = true;
    TPlatform::PeekInstance()->PostQuit(code);
}

// "open a-b, locked c-d": the venue's doors by their enabled flag.
std::string Doors(TWindow* map, int venue) {
    std::string open, locked;
    for (int level = venue * 12 - 11; level <= venue * 12; ++level) {
        TWindow* door = Child(map, std::to_string(level).c_str());
        if (!door) continue;
        std::string& list = door->HasFlags(TWindow::kEnabled) ? open : locked;
        list += (list.empty() ? "" : " ") + std::to_string(level);
    }
    return "open " + open + ", locked " + locked;
}

// A game button's middle on the screen (its pictures are centred on it).
void ClickEntity(const std::shared_ptr<KEntityDisplay>& entity) {
    if (!entity) return;
    const TVec2 at = entity->GetWorldPosition();
    ScriptedUser::Click(static_cast<int>(at.x), static_cast<int>(at.y));
}

void MoveTo(const TVec2& at) {
    ScriptedUser::Move(static_cast<int>(at.x), static_cast<int>(at.y));
}

// Where the user sees a thing drawn, for a lesson's move; false when it cannot be seen.
bool Sees(KEntityDisplay* thing, TVec2& at) {
    gEye.NewFrame();
    const PlayerEye::Sight sight = thing ? gEye.Look(*thing) : PlayerEye::Sight();
    if (!sight.Seen()) return false;
    at = TVec2(static_cast<float>(sight.x), static_cast<float>(sight.y));
    return true;
}

void ClickSeen(KEntityDisplay* thing) {
    TVec2 at;
    if (Sees(thing, at)) ScriptedUser::Click(static_cast<int>(at.x), static_cast<int>(at.y));
}

std::string Counter(const KMetastructure& town) {
    return town.GetStarsText() ? town.GetStarsText()->GetText().CStr() : "";
}

void OnMainMenu(TModalWindow* root) {
    if (gFinished) {
        if (gViewFrames % kRetypeFrames == kSettleFrames) ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
        return;
    }
    if (gViewFrames != kSettleFrames) return;
    if (!gStepping) {
        // A chain that starts later finds the earlier levels as their records found them.
        if (gNext > 1) {
            LevelSession::GiveEarlierLevels(gNext, gPriorScore);
            KGameGlobal::GetInstance()->SetUserInt("lastLevel", gNext - 1);
        }
        // From the press on the game's time runs in the replays' frames, the particles seeded.
        SteppedClock::Freeze();
        gParticles.Seed();
        gStepping = true;
    }
    ClickOn(Child(root, "play"));
}

void OnVenueMap(TModalWindow* root) {
    if (gViewFrames != kSettleFrames) return;
    TWindowScript* script = TWindowManager::PeekInstance()->GetScript();
    const int venue = static_cast<int>(script->GetGlobalNumber("gCurrentVenue"));
    ScriptedUser::Say("venue map shown, venue " + std::to_string(venue) + ": " + Doors(root, venue));
    if (gNext > gLast) {
        gFinished = true;
        ClickOn(Child(root, "back"));
    } else if (!ClickOn(Child(root, std::to_string(gNext).c_str()))) {
        ScriptedUser::Say("no door for level " + std::to_string(gNext));
        Quit(3);
    }
}

void OnLevel() {
    const int level = LevelShown();
    KGameMain* main = GameMain();
    const std::shared_ptr<KStage> stage = main ? main->GetStage() : nullptr;
    if (!stage) return;
    if (level != gShownLevel) {
        gShownLevel = level;
        gLevelFrames = 0;
        gResultFrames = -1;
        ScriptedUser::Say("level " + std::to_string(level) + " shown");
        if (level != gNext) {
            ScriptedUser::Say("level " + std::to_string(gNext) + " was to come");
            Quit(3);
        } else if (level > gLast) {
            gFinished = true;
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
        }
        return;
    }
    if (gFinished) return;
    if (gResultFrames < 0) {
        if (!stage->IsResultShown()) {
            if (LevelSession::kFrameStep * static_cast<uint32_t>(++gLevelFrames) >
                LevelSession::kMaxLevelMilliseconds) {
                ScriptedUser::Say("level " + std::to_string(level) + " shows no result");
                Quit(3);
            }
            return;
        }
        const KGameData* data = stage->GetGameData().get();
        ScriptedUser::Say("level " + std::to_string(level) + (stage->IsWon() ? " win" : " lose") + " score " +
                          std::to_string(data ? data->GetScore() : 0) + " stars " +
                          std::to_string(KGameGlobal::GetInstance()->GetUserInt(
                              str(kProgressStarsLevel) + str::FromInt(level), 0)));
        if (!stage->IsWon()) {
            Quit(4);
            return;
        }
        gNext = level + 1;
        gResultFrames = 0;
    }
    if (++gResultFrames == kNextDayFrame) ScriptedUser::Click(kNextDayX, kNextDayY);
}

// The first visit's purchase, as the lesson's note asks: the pointer on the first item (its
// jewels show under it), a click on its first jewel, then "Yes" on the question; one act a call,
// each aimed where the thing is drawn.
void Buy(KMetastructure& town) {
    KTownItemList& list = *town.GetItemList();
    const std::shared_ptr<KJewelButton> item = list.FindButton("A0");
    const std::shared_ptr<KJewelButton> jewel = list.FindButton("B2");
    if (!item || !jewel) return;
    TVec2 at;
    if (list.IsPopupOpen()) {
        ClickSeen(list.GetPopup()->FindChild("left_btn_special", 2).get());
    } else if (!jewel->IsVisible()) {
        if (!Sees(item.get(), at)) return;
        gCounterBefore = Counter(town);
        gBuying = true;
        MoveTo(at);
    } else {
        ClickSeen(jewel.get());
    }
}

// The frame of each new note of the town's lesson, when TS_CHAIN_NOTES names a folder for them.
void WriteNoteFrame(const std::string& words) {
    static std::string lastWords;
    static int notes = 0;
    const char* folder = std::getenv("TS_CHAIN_NOTES");
    if (!folder || words == lastWords) return;
    lastWords = words;
    gEye.NewFrame();
    gEye.WriteMarked(std::string(folder) + "/town-note" + std::to_string(++notes) + ".png", {});
}

// The town's lesson: what its note's words ask, by the lesson table.
void FollowTownLesson(KMetastructure& town, const KEntityDisplay& note) {
    const std::string words = LessonReader::WordsOn(note);
    WriteNoteFrame(words);
    const uint32_t now = static_cast<uint32_t>(gViewFrames) * LevelSession::kFrameStep;
    if (!gLesson.Watch(words, now, gEye)) {
        Quit(kLessonFault);
        return;
    }
    if (!gLesson.Read(now)) return;
    const LessonReader::Meaning meaning = *LessonReader::Understand(words);
    if (meaning.ask == LessonReader::Ask::kBuyTownPiece) {
        Buy(town);
    } else if (meaning.ask == LessonReader::Ask::kReadOn) {
        std::shared_ptr<KButton> button = LessonReader::ButtonReading(note, "Tutorial");
        if (!button) button = LessonReader::ButtonReading(note, "Continue");
        ClickSeen(button.get());
    } else {
        gLesson.Fault("the town's note asks for what is not in the town: \"" + words + "\"", gEye);
        Quit(kLessonFault);
    }
}

void SayBought(const KMetastructure& town) {
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    ScriptedUser::Say(
        "bought: shop list " +
        std::string(progress->GetUserString(str::Printf("mtstruct_shoplist_venue%d", town.GetVenue()), str())
                        .CStr()) +
        ", stars spent " + std::to_string(progress->GetUserInt(kProgressSpentStars, 0)) + ", counter " +
        gCounterBefore + " then " + Counter(town));
    gBuying = false;
}

void OnTown() {
    const std::shared_ptr<KMetastructure> town = Town();
    if (gViewFrames == 1)
        ScriptedUser::Say("town shown after level " + std::to_string(town->GetLevel()) + ", stars " +
                          Counter(*town));
    if (gViewFrames % kSettleFrames != 0 || gFinished) return;
    if (gBuying && !town->GetItemList()->IsPopupOpen() && town->GetItemList()->FindButton("A0")->IsSold()) {
        SayBought(*town);
        MoveTo(TVec2(512, 740));
        return;
    }
    const std::shared_ptr<KEntityInput>& note = town->GetTutorialPopup();
    if (town->GetScrollPopup()) {
        ClickEntity(town->GetScrollButton());
    } else if (note && note->IsVisible()) {
        FollowTownLesson(*town, *note);
    } else if (++gActs == 1) {
        gLesson.Unwatch();
        ScriptedUser::Say("the town's continue leads to " + std::string(town->GetContinueTarget().CStr()));
        ClickEntity(town->GetContinueButton());
    }
}

bool gQuitAsked = false;

void OnClosingCard(TModalWindow* root) {
    if (gViewFrames != kSettleFrames) return;
    ScriptedUser::Say("closing card shown");
    gFinished = true;
    gLeftClosingCard = true;
    ClickOn(Child(root, "mainmenu"));
}

void Drive() {
    if (gStepping) SteppedClock::Advance(LevelSession::kFrameStep);
    gParticles.Hold();
    const View view = Look();
    if (view != gView) {
        gView = view;
        gViewFrames = 0;
        gActs = 0;
        ++gViews;
    }
    ++gViewFrames;
    switch (view) {
    case View::NewPlayer:
        // Typing that a busy start-up lost (the field took no click yet) is typed again.
        if (gViewFrames % kRetypeFrames == kSettleFrames &&
            TextOf(Child(TopNamed("newplayer"), "playername")).empty())
            TypeName("Ada");
        else if (gViewFrames > kSettleFrames)
            NameTyped("Ada");
        break;
    case View::MainMenu:
        OnMainMenu(RootOnTop());
        break;
    case View::VenueMap:
        OnVenueMap(RootOnTop());
        break;
    case View::Level:
        OnLevel();
        break;
    case View::Town:
        OnTown();
        break;
    case View::ClosingCard:
        OnClosingCard(RootOnTop());
        break;
    case View::QuitQuestion:
        if (gViewFrames % kRetypeFrames == kSettleFrames &&
            ClickOn(Child(TopNamed("popupyesnobox"), "yes")) && !gQuitAsked) {
            ScriptedUser::Say("quit asked");
            gQuitAsked = true;
        }
        break;
    case View::Other:
        break;
    }
    // A level takes its own time; any other screen, each time it shows, may stand only so long.
    if (view != View::Level && gUser.Stuck(gViews)) gFinished = true;
}
} // namespace

int main(int argc, char** argv) {
    if (const char* last = std::getenv("TS_CHAIN_LAST")) gLast = std::clamp(std::atoi(last), 0, 60);
    if (const char* first = std::getenv("TS_CHAIN_FIRST")) gNext = std::clamp(std::atoi(first), 1, 60);
    if (const char* prior = std::getenv("TS_CHAIN_PRIOR_SCORE")) gPriorScore = std::atoi(prior);
    if (const char* pace = std::getenv("TS_LESSON_PACE"))
        gLesson =
            LessonReader(false, false, false, static_cast<uint32_t>(std::max(std::atoi(pace), 0)) * 1000u);
    return RunDrivenShell(argc, argv, &Drive);
}
