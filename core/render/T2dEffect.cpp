/*
 * Gives the 2D effect its type tag, its copying and its saved form, leaving the rest to the basic
 * effect.
 */
#include "core/render/T2dEffect.h"

#include "core/model/proto/effect.pb.h"

namespace TS50 {

const void* T2dEffect::GetTypeTag() {
    return reinterpret_cast<const void*>(&T2dEffect::GetTypeTag);
}

std::shared_ptr<TEffect> T2dEffect::Clone() const {
    return std::make_shared<T2dEffect>(*this);
}

void T2dEffect::SaveToMessage(TsProtoBuf::Effect& message) const {
    // The call alone creates the empty submessage, whose presence marks the effect as 2D.
    message.mutable_effect_2d();
    TBasicEffect::SaveToMessage(message);
}

std::shared_ptr<T2dEffect> Create2dEffect() {
    return std::make_shared<T2dEffect>();
}

} // namespace TS50
