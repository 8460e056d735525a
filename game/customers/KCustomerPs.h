#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityUpdate.h"

#include <memory>

namespace TS50 {

class KCustomer;
class KGameAnimatedSprite;

// The visible body of one customer: the standing and the seated animation of its look set, the
// mood they show and the puff that hides a customer who walks out. The moods refresh by
// themselves at random intervals (drawn from the input recorder's generator, so that a replay
// draws the same): idle, cross or furious by the owner's patience meter. The owner asks for the
// pose and for named labels (request up and down, happy, leave).
class KCustomerPs : public KEntityUpdate {
public:
    static constexpr int kStandingLayer = 2;
    static constexpr int kInitialMoodPeriod = 8000;
    static constexpr int kLeavePuffDelay = 120;
    static constexpr float kSeatedPuffLift = -100.0f;

    KCustomerPs(int lookIndex, const TVec2& position);
    ~KCustomerPs() override;

    void Init();
    void SetOwner(std::weak_ptr<KCustomer> owner) { m_owner = std::move(owner); }
    std::weak_ptr<KGameAnimatedSprite> GetStandingBody() const { return m_standingBody; }
    const std::shared_ptr<KGameAnimatedSprite>& GetCounterBody() const { return m_counterBody; }
    // 0 standing, 1 seated.
    void SetPose(int pose);
    void ShowMood(int value, bool seated);
    void PlayLabel(const str& label, bool seated);
    void PlayLeaveEffect(bool seated);

    void OnUpdate(int32_t milliseconds) override;

    // The label of a meter value: empty for 0 and anything outside 1 to 10.
    static const char* MoodLabel(int value);
    int GetMoodPeriod() const { return m_moodPeriod; }
    const str& GetMoodLabel() const { return m_moodLabel; }
    const str& GetPlayedLabel() const { return m_playedLabel; }
    bool IsCounterAttached() const { return m_counterAttached; }

private:
    static bool HasLabel(const std::shared_ptr<KGameAnimatedSprite>& body, const str& label);
    static double Random();

    std::shared_ptr<KGameAnimatedSprite> m_standingBody;
    std::shared_ptr<KGameAnimatedSprite> m_counterBody;
    std::weak_ptr<KCustomer> m_owner;
    int m_moodPeriod = kInitialMoodPeriod;
    int m_lookIndex;
    bool m_counterAttached = false;
    str m_moodLabel;
    str m_playedLabel;
};

} // namespace TS50
