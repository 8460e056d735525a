// The game's program with a scripted user who visits the options and the credits: it starts exactly
// as the program does, names the first player, then, from the update callback and through SDL
// input, opens "Options" from the main menu, drags the music slider to the left and the effects
// slider to its right end (each volume is checked in the sound manager as the slider moves),
// clicks the full-screen box (the box then shows what the platform answered: a display no larger
// than the game, as the headless one, keeps full screen), captures the dialog into the PNG named by
// TS_OPTIONS_FRAME and leaves with "Done" (the volumes are then read from the preferences). It
// opens "Credits", freezes the game's time as they appear and steps it by hand, captures them
// after a fixed amount of game time into the PNG named by TS_CREDITS_FRAME, goes "Back" and quits
// through the main menu's question. What it sees is printed on standard output, one line per
// step; a step that never completes ends the program with code 3.
#include "core/base/TClassId.h"
#include "core/sound/TSoundManager.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TButton.h"
#include "core/window/TImage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TSliderTrack.h"
#include "game/menus/KCustomSlider.h"
#include "game/menus/TCredits.h"
#include "game/shell/TOptions.h"
#include "game/shell/TSettings.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SteppedClock.h"

#include <cstdlib>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    NewPlayerAsked,
    FirstNameTyped,
    FirstPlayerMade,
    OptionsShown,
    MusicDragged,
    EffectsDragged,
    FullScreenSwitched,
    OptionsSettled,
    OptionsCaptured,
    OptionsSaved,
    CreditsShown,
    CreditsScrolled,
    CreditsCaptured,
    BackInTheMenu,
    QuitAsked,
    Done,
};

// The credits are captured after this much game time from their first frame, taken in steps of a
// frame each: the intro pause is over and the text is on its way up.
constexpr uint32_t kCreditsStep = 100;
constexpr uint32_t kCreditsCaptureTime = 4000;
// Frames the options dialog is left alone before its capture, so that the last click's sound and
// button states have settled.
constexpr int kSettleFrames = 20;

Step gStep = Step::NewPlayerAsked;
ScriptedUser gUser;
FrameCapture gCapture;
bool gWasFullScreen = false;
int gBoxState = -1;
int gSettled = 0;
float gMusicTarget = 0.0f;

KCustomSlider* Slider(const char* name) {
    return CheckedCast<KCustomSlider>(Child(TopNamed("options"), name));
}

// The volume of a sound group as the game's mixer has it, as a preference level (0 to 1000).
int GroupLevel(int group) {
    TSoundManager* sound = PeekSoundManager();
    return sound ? TOptions::LevelOf(sound->GetGroupVolume(group)) : -1;
}

int SavedLevel(const char* key) {
    TSettings* settings = TSettings::Instance();
    return settings ? settings->GetPrefs()->GetInt(key, -1, TPrefsDB::kCurrentUser) : -1;
}

// The full-screen choice the game keeps for the next start (global preference "fullscreen").
std::string SavedFullScreen() {
    TSettings* settings = TSettings::Instance();
    const int saved = settings ? settings->GetPrefs()->GetInt("fullscreen", -1, TPrefsDB::kGlobals) : -1;
    return saved < 0 ? "unset" : std::to_string(saved);
}

TButton* FullScreenBox() {
    return CheckedCast<TButton>(Child(TopNamed("options"), "fullscreen"));
}

bool FullScreen() {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform && platform->IsFullScreen();
}

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

// Drags a slider's knob from its middle by `dx` pixels; answers the value the slider should then
// hold.
float DragKnob(KCustomSlider* slider, int dx) {
    int x = 0, y = 0;
    CentreOf(slider->GetSliderImage(), x, y);
    ScriptedUser::Drag(x, y, x + dx, y);
    const int travel = slider->GetWidth() - slider->GetSliderImage()->GetWidth();
    const int knobLeft = slider->GetSliderImage()->GetScreenRect().left - slider->GetScreenRect().left;
    return TSliderTrack::DragValue(knobLeft + dx, travel);
}

// Starts a capture when the path is set; false (and said) when the renderer refuses.
bool StartCapture(const char* variable) {
    if (!std::getenv(variable)) return true;
    if (gCapture.Start(1024, 768)) return true;
    ScriptedUser::Say("capture: texture refused");
    return false;
}

// True once the capture is in (or none was asked for), saying so.
bool CaptureDone(const char* variable, const char* what) {
    const char* path = std::getenv(variable);
    if (!path) return true;
    bool written = false;
    if (!gCapture.Poll(path, written)) return false;
    ScriptedUser::Say(written ? std::string(what) + " captured" : "capture: cannot write the frame");
    return true;
}

void Drive() {
    switch (gStep) {
    case Step::NewPlayerAsked:
        if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::FirstPlayerMade;
        break;
    case Step::FirstPlayerMade:
        // The fresh menu greets the new player.
        if (TModalWindow* root = RootOnTop(); root && Players() == 1 &&
                                              !TextOf(Child(root, "welcome")).empty() &&
                                              ClickOn(Child(root, "options")))
            gStep = Step::OptionsShown;
        break;
    case Step::OptionsShown:
        if (KCustomSlider* music = Slider("musiclevelslider"); music && Slider("sfxlevelslider")) {
            ScriptedUser::Say("options: effects " + std::to_string(GroupLevel(0)) + ", music " +
                              std::to_string(GroupLevel(1)));
            gMusicTarget = DragKnob(music, -120);
            gStep = Step::MusicDragged;
        }
        break;
    case Step::MusicDragged:
        if (KCustomSlider* music = Slider("musiclevelslider");
            music && !music->IsDragging() && music->GetValue() == gMusicTarget) {
            ScriptedUser::Say("music slider at " + std::to_string(TOptions::LevelOf(music->GetValue())) +
                              ", music volume " + std::to_string(GroupLevel(1)));
            DragKnob(Slider("sfxlevelslider"), 400);
            gStep = Step::EffectsDragged;
        }
        break;
    case Step::EffectsDragged:
        if (KCustomSlider* effects = Slider("sfxlevelslider");
            effects && !effects->IsDragging() && effects->GetValue() == 1.0f) {
            ScriptedUser::Say("effects slider at " + std::to_string(TOptions::LevelOf(effects->GetValue())) +
                              ", effects volume " + std::to_string(GroupLevel(0)));
            TButton* box = FullScreenBox();
            gWasFullScreen = FullScreen();
            gBoxState = box ? box->GetState() : -1;
            ScriptedUser::Say(std::string("full screen ") + OnOff(gWasFullScreen) + ", box " +
                              OnOff(box && box->IsOn()) + ", kept " + SavedFullScreen());
            ClickOn(box);
            gStep = Step::FullScreenSwitched;
        }
        break;
    case Step::FullScreenSwitched:
        // The box has taken the click (the mouse is over it now) and its command has run: the box
        // shows what the platform then says. A display no larger than the game refuses a window.
        if (TButton* box = FullScreenBox();
            box && box->GetState() != gBoxState && box->IsOn() == FullScreen()) {
            ScriptedUser::Say(std::string("full screen ") + OnOff(FullScreen()) + ", box " +
                              OnOff(box->IsOn()) + ", kept " + SavedFullScreen() +
                              (FullScreen() == gWasFullScreen ? " (refused by the display)" : ""));
            // Away from every control, so that none shows its rollover picture.
            ScriptedUser::Move(40, 740);
            gSettled = 0;
            gStep = Step::OptionsSettled;
        }
        break;
    case Step::OptionsSettled:
        if (++gSettled >= kSettleFrames && StartCapture("TS_OPTIONS_FRAME")) gStep = Step::OptionsCaptured;
        break;
    case Step::OptionsCaptured:
        if (CaptureDone("TS_OPTIONS_FRAME", "options") && ClickOn(Child(TopNamed("options"), "done")))
            gStep = Step::OptionsSaved;
        break;
    case Step::OptionsSaved:
        if (TModalWindow* root = RootOnTop()) {
            ScriptedUser::Say("saved: effects " + std::to_string(SavedLevel("soundlevel")) + ", music " +
                              std::to_string(SavedLevel("musiclevel")));
            ClickOn(Child(root, "credits"));
            gStep = Step::CreditsShown;
        }
        break;
    case Step::CreditsShown:
        // Seen before the credits' first frame, which starts their scrolling clock.
        if (CheckedCast<TCredits>(Child(TopNamed("credits"), "creditsroll"))) {
            ScriptedUser::Say("credits shown");
            SteppedClock::Freeze();
            gStep = Step::CreditsScrolled;
        }
        break;
    case Step::CreditsScrolled:
        SteppedClock::Advance(kCreditsStep);
        if (SteppedClock::Stepped() >= kCreditsCaptureTime) {
            if (!StartCapture("TS_CREDITS_FRAME")) SteppedClock::Thaw();
            gStep = Step::CreditsCaptured;
        }
        break;
    case Step::CreditsCaptured:
        if (CaptureDone("TS_CREDITS_FRAME", "credits")) {
            SteppedClock::Thaw();
            ClickOn(Child(TopNamed("credits"), "back"));
            gStep = Step::BackInTheMenu;
        }
        break;
    case Step::BackInTheMenu:
        if (TModalWindow* root = RootOnTop()) {
            ScriptedUser::Say("back in the menu");
            ClickOn(Child(root, "quit"));
            gStep = Step::QuitAsked;
        }
        break;
    case Step::QuitAsked:
        if (TModalWindow* popup = TopNamed("popupyesnobox"); popup && ClickOn(Child(popup, "yes")))
            gStep = Step::Done;
        break;
    case Step::Done:
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep))) gStep = Step::Done;
}
} // namespace

int main(int argc, char** argv) {
    return RunDrivenShell(argc, argv, &Drive);
}
