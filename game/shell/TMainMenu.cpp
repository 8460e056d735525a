/*
 * Sets up the title screen: it clears away what a game left behind, greets the player, starts the
 * music and draws a scripted effect over the widgets. Init creates the effect and hangs it under
 * m_effectRoot, PostChildrenInit resets the game state and fills in the greeting, and PostDraw
 * renders the root. SetWelcomeName is also a script function, so the greeting can be refreshed
 * while the menu is open.
 */
#include "game/shell/TMainMenu.h"

#include "core/render/TDrawScope.h"
#include "core/render/TDrawState.h"
#include "core/render/TRenderer.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/TSprite.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TStringTable.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "game/assets/GameSounds.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/level/KTutorial.h"
#include "game/shell/TSettings.h"

#include <lua.hpp>

namespace TS50 {

namespace {
// All five windows get the same text and are shown or hidden together, so that the outline copies
// match the greeting.
const char* const kGreetings[] = {"welcome", "welcomeup", "welcomedown", "welcomeright", "welcomeleft"};
// Above every widget of the menu.
constexpr int kEffectDepth = 100000;

// Sets a boolean global in the effect's own Lua state.
void SetEffectGlobal(TFxSprite& effect, const char* name, bool value) {
    // The effect has a Lua state of its own, apart from the window scripts'. The setfield call
    // pops the pushed value, which leaves the stack as it was.
    lua_State* L = effect.GetSystem().GetLuaState();
    if (!L) return;
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// Without a platform or a string table the label itself comes back and the argument is dropped;
// the greeting would then read "welcome." with no name.
str Translate(const str& label, const str& argument) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(label, argument) : label;
}
} // namespace

TMainMenu::TMainMenu() : m_effectRoot(TSprite::Create(0)) {
    if (TWindowScript* script = TWindowManager::PeekScript())
        script->RegisterFunction("SetWelcomeName", this, &TMainMenu::SetWelcomeName);
}

TMainMenu::~TMainMenu() {
    // The script function is bound to this menu and must not outlive it.
    if (TWindowScript* script = TWindowManager::PeekScript())
        ClearLuaFunctionOf(script->GetOwnState(), "SetWelcomeName", this);
    m_effect.reset();
    m_effectRoot.reset();
}

TWindow* TMainMenu::Create() {
    return new TMainMenu();
}

TClassId TMainMenu::ClassId() {
    return ClassIdOf(&TMainMenu::Create);
}

const char* TMainMenu::GetTypeName() const {
    return "TMainMenu";
}

bool TMainMenu::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TMainMenu::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TMainMenu::Init(const TWindowStyle& style) {
    // Must come before the lines below, which use the effect without a null check.
    m_effect = TFxSprite::Create(1, kEffectScript);
    // Every effect sprite now runs on the menu's clock, so that they stop with it.
    if (TModalWindow* modal = GetModalWindow()) TFxSpriteAnimTask::GetInstance()->SetClock(modal->GetClock());
    SetEffectGlobal(*m_effect, "gStarsActive", false);
    m_effectRoot->AddChild(m_effect);
    TWindow::Init(style);
}

void TMainMenu::PostChildrenInit(const TWindowStyle& style) {
    if (std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance()) {
        // The children go first, while the instance still exists. The local pointer keeps the
        // tutorial alive past DestroyInstance until this block ends, so it lets go before the
        // game-logic instances are cleared.
        tutorial->GetChildren()->clear();
        KTutorial::DestroyInstance();
    }
    KGameLogic::ClearInstances();
    SetWelcomeName();
    TWindow::PostChildrenInit(style);
    PlayMusic(kTitleMusic);
}

void TMainMenu::SetWelcomeName() {
    TSettings* settings = TSettings::Instance();
    // Missing settings count as having no players.
    const bool players = settings && settings->GetPrefs()->GetNumUsers() > 0;
    // Only a player with a name is greeted.
    const str name = players ? settings->GetCurrentUserName() : str();
    // A description without the main greeting gets no text at all, not even in outline copies it
    // may hold; only the "changeplayer" rule still applies.
    if (!FindChildWindow("welcome", -1)) {
        if (!players)
            if (TWindow* change = FindChildWindow("changeplayer", -1)) change->SetShown(false);
        return;
    }
    if (!name.IsEmpty()) {
        // The name shows as the player typed it, whatever markup characters it holds.
        const str greeting = Translate("welcome", TTextGraphic::EscapeMarkup(name)) + ".";
        for (const char* greetingName : kGreetings)
            if (auto* text = CheckedCast<TText>(FindChildWindow(greetingName, -1))) text->SetText(greeting);
        return;
    }
    // Reached with no players or with a current player whose name is empty. In the second case
    // "changeplayer" stays, so that another player can still be chosen.
    for (const char* greetingName : kGreetings)
        if (TWindow* window = FindChildWindow(greetingName, -1)) window->SetShown(false);
    if (!players)
        if (TWindow* change = FindChildWindow("changeplayer", -1)) change->SetShown(false);
}

// Left empty on purpose, so that the base class's drawing doesn't run and the effect waits for
// PostDraw.
void TMainMenu::Draw() {}

void TMainMenu::PostDraw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    // Enters 2D only if the renderer isn't already in it, so a surrounding 2D pass isn't ended
    // here.
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    m_effectRoot->Draw(TDrawState(TVec2(350, 100), 1.0f, 1.0f, 0), kEffectDepth);
}

} // namespace TS50
