/*
 * Lists and empties the slots through the header's single Visit list; a slot left out there is
 * neither reported nor unbound.
 */
#include "core/base/TEngineServices.h"

namespace TS50 {

std::vector<TEngineServices::TSlotState> TEngineServices::Slots() const {
    std::vector<TSlotState> states;
    // Slot types differ, so the visitor must be generic.
    Visit(*this, [&](const auto& slot) { states.push_back({slot.Name(), slot.IsBound()}); });
    return states;
}

void TEngineServices::UnbindAll() {
    Visit(*this, [](auto& slot) { slot.Bind(nullptr); });
}

TEngineServices& TEngineServices::Get() {
    static TEngineServices* services = new TEngineServices(); // outlives every static that peeks
    return *services;
}

} // namespace TS50
