/*
 * Advances the running effect sprites in fixed steps from one shared task. Add puts a sprite on a
 * list of weak references, so the list never keeps an effect alive. Step turns the time since its
 * previous call into whole steps, updates the drawn effects and removes finished or destroyed
 * ones. GetInstance keeps the task in gInstance, and the destructor clears it, so a later
 * GetInstance makes a new one.
 */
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
    // With a platform gUnowned stays false and nothing is deleted here, which prevents a second
    // delete of an adopted task.
    if (gUnowned) delete gInstance;
}

void TFxSpriteAnimTask::Add(const std::shared_ptr<TFxSprite>& sprite) {
    if (!sprite) return;
    // Weak pointers have no equality, so two entries count as the same when neither is ordered
    // before the other. This compares ownership and works for expired entries too.
    const std::owner_less<std::weak_ptr<TFxSprite>> before;
    for (const std::weak_ptr<TFxSprite>& entry : m_effects)
        if (!before(entry, sprite) && !before(sprite, entry)) return;
    m_effects.push_back(sprite);
}

bool TFxSpriteAnimTask::Step() {
    const uint32_t now = static_cast<uint32_t>(GetCurrentTime());
    // Unsigned subtraction stays right when the time counter wraps. A gap of 40 ms gives 3 steps;
    // 100 ms gives 8, cut to 4.
    uint32_t steps = (now - m_lastStep) / kStep;
    if (steps > kMaxSteps) steps = kMaxSteps;
    // A copy: an effect's update may start further effects, which join the list.
    const std::vector<std::weak_ptr<TFxSprite>> effects = m_effects;
    std::vector<std::weak_ptr<TFxSprite>> finished;
    for (const std::weak_ptr<TFxSprite>& entry : effects) {
        const std::shared_ptr<TFxSprite> sprite = entry.lock();
        if (!sprite || sprite->GetSystem().IsDone()) {
            finished.push_back(entry);
            if (sprite && sprite->GetParent()) sprite->GetParent()->RemoveChild(sprite);
            continue;
        }
        for (uint32_t i = 0; i < steps && sprite->IsDrawn(); ++i)
            sprite->GetSystem().Update(kStep);
    }
    const std::owner_less<std::weak_ptr<TFxSprite>> before;
    std::erase_if(m_effects, [&](const std::weak_ptr<TFxSprite>& entry) {
        for (const std::weak_ptr<TFxSprite>& gone : finished)
            if (!before(entry, gone) && !before(gone, entry)) return true;
        return false;
    });
    // The part of a step left over, and everything beyond four steps, is dropped.
    m_lastStep = now;
    // Effects added during the updates are in m_effects but not in the copy, so they count here
    // and get their first update on the next call.
    return !m_effects.empty();
}

} // namespace TS50
