/*
 * Keeps the registry of entity tree roots and drives the default one in fixed steps. Update turns
 * a frame's time into whole steps and carries the remainder in the accumulator; within a step,
 * OnUpdate feeds replayed input to the tree. The animation clock is shared by all roots and
 * outlives them, and PauseAnimations switches it together with the effects task, the top modal
 * window's clock and the root's state.
 */
#include "game/framework/KGameLogic.h"

#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSoundManager.h"
#include "core/system/TClock.h"
#include "core/window/TModalWindow.h"
#include "core/window/TScreen.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameState.h"
#include "game/fx/TFxSpriteAnimTask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace TS50 {

namespace {
const str kDefaultRoot("default");

std::map<str, std::shared_ptr<KGameLogic>>& Registry() {
    static std::map<str, std::shared_ptr<KGameLogic>> registry;
    return registry;
}

std::shared_ptr<TClock>& GameClock() {
    static std::shared_ptr<TClock> clock;
    return clock;
}

// Lua "PauseAnimations": the root is looked up at each call, so that a root that has been
// replaced is never reached.
void PauseAnimationsFromLua(bool paused) {
    if (std::shared_ptr<KGameLogic> root = KGameLogic::PeekInstance()) root->PauseAnimations(paused);
}
} // namespace

KGameLogic::KGameLogic() {
    GetGameClock();
    RegisterLuaFunctions();
}

KGameLogic::~KGameLogic() = default;

void KGameLogic::RegisterLuaFunctions() {
    // Tried only on construction: without a window script at that moment, this root leaves the
    // function unregistered.
    if (TWindowScript* script = TWindowManager::PeekScript())
        RegisterLuaFunction(script->GetLuaState(), "PauseAnimations", &PauseAnimationsFromLua);
}

std::shared_ptr<KGameLogic> KGameLogic::GetInstance() {
    std::shared_ptr<KGameLogic>& root = Registry()[kDefaultRoot];
    // The entry stays null while the constructor runs, so PeekInstance answers null until the new
    // root is stored.
    if (!root) root = std::make_shared<KGameLogic>();
    return root;
}

std::shared_ptr<KGameLogic> KGameLogic::PeekInstance() {
    auto& registry = Registry();
    auto it = registry.find(kDefaultRoot);
    return it == registry.end() ? nullptr : it->second;
}

void KGameLogic::ClearInstances() {
    // Taken out first: the trees' destructors may look at the registry.
    std::vector<std::shared_ptr<KGameLogic>> roots;
    for (auto& entry : Registry())
        roots.push_back(std::move(entry.second));
    Registry().clear();
}

std::shared_ptr<TClock> KGameLogic::GetGameClock() {
    std::shared_ptr<TClock>& clock = GameClock();
    if (!clock) {
        clock = TClock::Create();
        clock->Resume();
    }
    return clock;
}

void KGameLogic::Update(int32_t elapsed) {
    // A step may empty the registry, which would otherwise destroy this root mid-step.
    const std::shared_ptr<KEntityDisplay> keep = KEntityDisplay::GetSharedThis();
    // The speed loses its fraction: 2.7 counts as 2, and 0.5 as 0, which stops the steps.
    double scaled = static_cast<double>(elapsed) * std::trunc(static_cast<double>(m_speed));
    if (std::isnan(scaled)) scaled = 0;
    double total = static_cast<double>(m_accumulator) + scaled;
    // With 8 ms left over, a 40 ms frame gives 48: three steps, nothing left. A 200 ms frame is
    // cut to 80, five steps.
    total = std::min(total, static_cast<double>(kMaxStepsPerFrame * m_step));
    // A negative speed can drive the total far below zero; converting a double outside the int32_t
    // range would be undefined.
    total = std::max(total, static_cast<double>(std::numeric_limits<int32_t>::min()));
    m_accumulator = static_cast<int32_t>(total);
    while (m_accumulator >= m_step) {
        // Must come before the update, or drawing would have no earlier position to interpolate
        // from.
        SavePrevPosition();
        KEntityUpdate::Update(m_step);
        m_accumulator -= m_step;
    }
}

void KGameLogic::OnUpdate(int32_t) {
    // Peeks, so that stepping the tree does not create an input object that nobody has asked for.
    if (std::shared_ptr<KGameInput> input = KGameInput::PeekInstance()) input->PlaybackTick();
}

void KGameLogic::PauseAnimations(bool paused) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    // Looked up at each call: the clock affected is that of the window on top now, if there is
    // one.
    const std::shared_ptr<TClock> modalClock = top ? top->GetClock() : nullptr;
    if (paused) {
        // Effects stop advancing; one started during the pause joins the suspended task.
        TFxSpriteAnimTask::GetInstance()->Suspend();
        if (modalClock) modalClock->Pause();
        GetGameClock()->Pause();
        GetState()->SetState(kPaused);
        // Sound effects stop; music plays on.
        if (TSoundManager* sound = PeekSoundManager()) sound->StopGroup(0);
    } else {
        TFxSpriteAnimTask::GetInstance()->Schedule(TFxSpriteAnimTask::kInterval, TAnimTask::kFromNow);
        if (modalClock) modalClock->Resume();
        GetGameClock()->Resume();
        GetState()->SetState(kRunning);
    }
    // The screen keeps its background filled under a pause menu.
    TWindow* screen = manager ? manager->GetScreenWindow() : nullptr;
    // The class check is what makes the static cast valid.
    if (screen && screen->IsA(TScreen::ClassId())) static_cast<TScreen*>(screen)->SetFill(true);
}

} // namespace TS50
