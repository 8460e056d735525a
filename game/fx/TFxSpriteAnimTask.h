#pragma once

#include "core/system/TAnimTask.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TFxSprite;

// The one task that advances every running effect sprite: every 15 ms (while scheduled) it gives
// each effect that has been drawn since it started as many updates of 12 ms as whole steps passed,
// at most four, and drops finished effects, taking them out of their parent sprites. It exists
// while it has effects; the platform's task list owns it.
class TFxSpriteAnimTask : public TAnimTask {
public:
    static constexpr uint32_t kStep = 12;
    static constexpr uint32_t kMaxSteps = 4;
    static constexpr int kInterval = 15;

    TFxSpriteAnimTask();
    // Clears the single instance.
    ~TFxSpriteAnimTask() override;

    // The task, made and handed to the platform's task list (scheduled every 15 ms from now) when
    // there is none. Without a platform the task is made all the same and kept until
    // DestroyInstance or until it ends.
    static TFxSpriteAnimTask* GetInstance();
    // The task, or null; never makes one.
    static TFxSpriteAnimTask* PeekInstance();
    // Deletes a task that no task list owns (no platform); a task list deletes its own.
    static void DestroyInstance();

    void Add(const std::shared_ptr<TFxSprite>& sprite);
    size_t GetCount() const { return m_effects.size(); }
    bool Step() override;

private:
    // In the order the effects started: they all draw from one random generator, so the order of
    // their updates decides which draws each one takes, and it must not follow where they lie in memory.
    std::vector<std::weak_ptr<TFxSprite>> m_effects;
    uint32_t m_lastStep;
};

} // namespace TS50
