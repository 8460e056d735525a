#include "game/level/KTutorial.h"

#include "game/framework/KGameState.h"
#include "game/level/KLevelPanel.h"

#include <utility>

namespace TS50 {

namespace {
std::shared_ptr<KTutorial> gTutorial;
const char* const kShopName = "dynamicshop";
} // namespace

KTutorial::KTutorial() = default;

KTutorial::~KTutorial() = default;

std::shared_ptr<KTutorial> KTutorial::GetInstance() {
    if (!gTutorial) gTutorial = std::make_shared<KTutorial>();
    return gTutorial;
}

std::shared_ptr<KTutorial> KTutorial::PeekInstance() {
    return gTutorial;
}

void KTutorial::DestroyInstance() {
    gTutorial.reset();
}

void KTutorial::Load() {}

void KTutorial::RegisterFunction(const str& name, Function function) {
    m_functions[name] = std::move(function);
}

KTutorial::Function KTutorial::GetFunction(const str& name) const {
    const auto found = m_functions.find(name);
    return found == m_functions.end() ? Function() : found->second;
}

bool KTutorial::CallFunction(const str& name) const {
    // A copy: the function may register another under its own name.
    const Function function = GetFunction(name);
    if (!function) return false;
    function();
    return true;
}

std::shared_ptr<KEntityDisplay> KTutorial::ShowPopup(const str& name) {
    const auto found = m_popups.find(name);
    if (found == m_popups.end() || !found->second.entity) return nullptr;
    const sPopup popup = found->second;
    AddChild(popup.entity, 0);
    if (popup.pausesGame)
        SetGamePaused(std::static_pointer_cast<KTutorial>(KEntityDisplay::GetSharedThis()), true);
    return popup.entity;
}

void KTutorial::HidePopup(const str& name) {
    const std::shared_ptr<KEntityDisplay> popup = GetPopup(name);
    if (popup && popup->GetParent().get() == this) RemoveChildLater(popup);
}

std::shared_ptr<KEntityDisplay> KTutorial::GetPopup(const str& name) const {
    const auto found = m_popups.find(name);
    return found == m_popups.end() ? nullptr : found->second.entity;
}

void KTutorial::AddPopup(const str& name, std::shared_ptr<KEntityDisplay> popup, bool pausesGame) {
    m_popups[name] = sPopup{std::move(popup), pausesGame};
}

void SetGamePaused(const std::shared_ptr<KTutorial>& tutorial, bool pause) {
    const std::shared_ptr<KEntityUpdate> game = tutorial ? tutorial->GetGameEntity() : nullptr;
    if (!game) return;
    if (!pause) {
        const auto shop = std::dynamic_pointer_cast<KLevelPanel>(tutorial->FindChild(kShopName, -1));
        if (shop && shop->HoldsLevelPaused()) return;
    }
    game->GetState()->SetState(pause ? KEntityUpdate::kPaused : KEntityUpdate::kRunning);
}

} // namespace TS50
