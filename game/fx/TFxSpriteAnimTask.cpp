#include "game/fx/TFxSpriteAnimTask.h"

#include "core/system/TPlatform.h"
#include "game/fx/TFxSprite.h"

#include <vector>

namespace TS50 {

namespace {
TFxSpriteAnimTask* gInstance = nullptr;
// Set when no task list took the instance.
bool gUnowned = false;
} // namespace

TFxSpriteAnimTask::TFxSpriteAnimTask() : m_lastStep(static_cast<uint32_t>(GetCurrentTime())) {}

TFxSpriteAnimTask::~TFxSpriteAnimTask() {
    if (gInstance == this) {
        gInstance = nullptr;
        gUnowned = false;
    }
}

TFxSpriteAnimTask* TFxSpriteAnimTask::GetInstance() {
    if (gInstance) return gInstance;
    gInstance = new TFxSpriteAnimTask();
    gInstance->Schedule(kInterval, kFromNow);
    if (TPlatform* platform = TPlatform::PeekInstance())
        platform->AdoptTask(gInstance);
    else
        gUnowned = true;
    return gInstance;
}

TFxSpriteAnimTask* TFxSpriteAnimTask::PeekInstance() {
    return gInstance;
}

void TFxSpriteAnimTask::DestroyInstance() {
    if (gUnowned) delete gInstance;
}

void TFxSpriteAnimTask::Add(const std::shared_ptr<TFxSprite>& sprite) {
    if (sprite) m_effects.insert(sprite);
}

bool TFxSpriteAnimTask::Step() {
    const uint32_t now = static_cast<uint32_t>(GetCurrentTime());
    uint32_t steps = (now - m_lastStep) / kStep;
    if (steps > kMaxSteps) steps = kMaxSteps;
    // A copy: an effect's update may start further effects, which join the set.
    const std::vector<std::weak_ptr<TFxSprite>> effects(m_effects.begin(), m_effects.end());
    for (const std::weak_ptr<TFxSprite>& entry : effects) {
        const std::shared_ptr<TFxSprite> sprite = entry.lock();
        if (!sprite || sprite->GetSystem().IsDone()) {
            m_effects.erase(entry);
            if (sprite && sprite->GetParent()) sprite->GetParent()->RemoveChild(sprite);
            continue;
        }
        for (uint32_t i = 0; i < steps && sprite->IsDrawn(); ++i)
            sprite->GetSystem().Update(kStep);
    }
    // The part of a step left over, and everything beyond four steps, is dropped.
    m_lastStep = now;
    return !m_effects.empty();
}

} // namespace TS50
