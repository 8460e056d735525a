/*
 * Looks up the game's windows and entities by name, reads their state, and turns presses into
 * clicks at a window's middle for drivers that call in every frame. While something is not there
 * yet, the lookups answer null, an empty string or a marker number, and Child and ClickOn accept
 * null, so a driver can chain them and ask again next frame. Clicks depend on the placement
 * PlaceGameOnDisplay last handed to ScriptedUser.
 */
#include "tests/game/driver/DriverWindows.h"

#include "core/base/TClassId.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TTextLine.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/shell/TSettings.h"
#include "tests/game/driver/ScriptedUser.h"

#include <SDL.h>

#include <algorithm>

using namespace TS50;

namespace DriverWindows {

TModalWindow* Top() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    return manager ? manager->GetTopModal() : nullptr;
}

TModalWindow* TopNamed(const char* name) {
    TModalWindow* top = Top();
    return top && top->GetName() == str(name) ? top : nullptr;
}

// A window opened above the root screen has a parent, so this stays null until it closes.
TModalWindow* RootOnTop() {
    TModalWindow* top = Top();
    return top && !top->GetParent() ? top : nullptr;
}

TWindow* Child(TWindow* parent, const char* name) {
    return parent ? parent->FindChildWindow(name, -1) : nullptr;
}

// The window must not be null; ClickOn checks that before calling.
void CentreOf(TWindow* window, int& x, int& y) {
    const TRect rect = window->GetScreenRect();
    x = (rect.left + rect.right) / 2;
    y = (rect.top + rect.bottom) / 2;
}

// True means the click was sent, not that the window reacted to it.
bool ClickOn(TWindow* window) {
    if (!window || !window->IsShown()) return false;
    int x = 0, y = 0;
    CentreOf(window, x, y);
    ScriptedUser::Click(x, y);
    return true;
}

std::string TextOf(TWindow* window) {
    auto* text = CheckedCast<TText>(window);
    return text ? text->GetText().CStr() : "";
}

std::string ShownOf(TWindow* window) {
    auto* text = CheckedCast<TText>(window);
    const TTextGraphic* graphic = text ? text->GetGraphic() : nullptr;
    if (!graphic) return "";
    const str& markup = graphic->GetText();
    std::string shown;
    for (const auto& line : graphic->GetLines()) {
        if (!shown.empty()) shown += ' ';
        for (const TTextRun& run : line->runs)
            for (int i = run.first; i <= run.last; ++i) {
                // A run holding 5\% shows "5%". A backslash that is the run's last character is
                // kept, as nothing in the run follows it.
                if (markup.CharAt(i) == '\\' && i < run.last) ++i;
                shown += str(markup.CharAt(i)).CStr();
            }
    }
    return shown;
}

std::string LabelOf(TWindow* window) {
    return window ? ShownOf(window->FindChildWindow("label", -1)) : "";
}

// The raw pointer does not keep the entity alive, so fetch it anew each frame instead of storing
// it.
KGameMain* GameMain() {
    const std::shared_ptr<KGameLogic> root = KGameLogic::PeekInstance();
    return root ? dynamic_cast<KGameMain*>(root->FindChild("gameMain", 2).get()) : nullptr;
}

int LevelShown() {
    KGameMain* main = GameMain();
    return main && main->GetStage() ? main->GetStage()->GetLevelNumber() : 0;
}

// With doors 1 and 2 enabled and 3 not, the answer is "open 1 2, locked 3"; a level without a door
// window is left out.
std::string DoorsOf(TWindow* map) {
    std::string open, locked;
    for (int level = 1; level <= 12; ++level) {
        TWindow* door = Child(map, std::to_string(level).c_str());
        if (!door) continue;
        std::string& list = door->HasFlags(TWindow::kEnabled) ? open : locked;
        list += (list.empty() ? "" : " ") + std::to_string(level);
    }
    return "open " + open + ", locked " + locked;
}

int Players() {
    TSettings* settings = TSettings::Instance();
    return settings ? settings->GetPrefs()->GetNumUsers() : -1;
}

// Without settings this gives -2, where Players gives -1.
int CurrentPlayer() {
    TSettings* settings = TSettings::Instance();
    return settings ? settings->GetPrefs()->GetCurrentUser() : -2;
}

// The click comes first so that the keys reach the field. True says only that they were sent;
// NameTyped checks, on later frames, that they arrived.
bool TypeName(const char* name) {
    TModalWindow* dialog = TopNamed("newplayer");
    TWindow* field = Child(dialog, "playername");
    if (!ClickOn(field)) return false;
    // A dialog that missed the press on "OK" (a busy machine) is still up with the name in it: typing
    // it again would make it "AdaAda".
    if (auto* text = CheckedCast<TText>(field); text && !text->GetText().IsEmpty()) text->SetText(str());
    ScriptedUser::Type(name);
    return true;
}

bool NameTyped(const char* name) {
    // Kept between calls: it grows only while the dialog is up with an empty field, so typing is
    // repeated at the 30th such frame, the 60th and so on.
    static int framesEmpty = 0;
    TModalWindow* dialog = TopNamed("newplayer");
    const std::string typed = TextOf(Child(dialog, "playername"));
    // A press that reached the field while the dialog was still moving in missed it, and what was
    // typed went nowhere: it is typed again.
    if (dialog && typed.empty() && ++framesEmpty % 30 == 0) TypeName(name);
    if (!typed.empty()) framesEmpty = 0;
    // Only the complete name leads to "OK"; a half-typed one waits for another frame.
    return typed == name && ClickOn(Child(dialog, "ok"));
}

bool EscapeFromLevel(int level) {
    if (!RootOnTop() || LevelShown() != level) return false;
    ScriptedUser::Say("level " + std::to_string(level) + " shown");
    ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
    return true;
}

bool QuitAnswered() {
    TModalWindow* popup = TopNamed("popupyesnobox");
    if (!popup || !ClickOn(Child(popup, "yes"))) return false;
    ScriptedUser::Say("quit asked");
    return true;
}

bool FullScreen() {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform && platform->IsFullScreen();
}

void PlaceGameOnDisplay() {
    constexpr float kGameWidth = 1024, kGameHeight = 768;
    SDL_DisplayMode display{};
    // In a window, or when the display's size cannot be read, game points and window points are
    // the same.
    if (!FullScreen() || SDL_GetDesktopDisplayMode(0, &display) != 0) {
        ScriptedUser::PlaceGame(0.0f, 0.0f, 1.0f);
        return;
    }
    // The smaller ratio keeps the whole game visible. On 1280x1024 the ratios are 1.25 and 1.33,
    // so the scale is 1.25: the picture is 1280x960, with offsets 0 across and 32 down.
    const float scale = std::min(float(display.w) / kGameWidth, float(display.h) / kGameHeight);
    ScriptedUser::PlaceGame((float(display.w) - kGameWidth * scale) / 2,
                            (float(display.h) - kGameHeight * scale) / 2, scale);
}

} // namespace DriverWindows
