#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <cstdint>
#include <map>
#include <memory>

namespace TS50 {

class KCabinet;
class KGameAnimatedSprite;
class KGameSprite;
class TTexture;

// A thief who slides down a rope from the top of the screen onto one cabinet and, after a while,
// steals the jewel of its last filled stand, unless the player brings the keys first; either way
// he climbs back up and is done. His values are named attributes ("mDelay", "mTargetValue"...)
// that the level screen reads; he tells the level screen (the cabinet's stage) his id when he
// starts, "hide_tobin_bubble" when he gives up and "remove" once, when he has left the screen.
// His timed steps are messages on his own clock, so they pause with the level. While level 7's
// lesson asks for the keys or his showcase he waits at his showcase: his attack time runs only
// once the lesson has moved on (or was skipped), so a player may read it at her own pace.
class KDisaster : public KEntityInput {
public:
    // The y above the screen where a leaving thief is done.
    static constexpr int kGoneY = -60;
    static constexpr int32_t kStartRetry = 500;
    // Where a stolen jewel hangs from the thief.
    static constexpr int kJewelX = 0;
    static constexpr int kJewelY = 40;

    // Step: pixels per update step (the level refuses 0 and below); hat: 1 to 3, below 1 is 1.
    KDisaster(const str& id, int delay, int step, int attackDelay, std::shared_ptr<KCabinet> cabinet,
              int hat);
    ~KDisaster() override;

    // A missing attribute reads 0, "" or false.
    int GetAttribute(const str& name) const;
    str GetTextAttribute(const str& name) const;
    bool GetFlag(const str& name) const;
    void SetAttribute(const str& name, int value);
    void SetTextAttribute(const str& name, const str& value);
    void SetFlag(const str& name, bool value);

    const std::shared_ptr<KCabinet>& GetCabinet() const { return m_cabinet; }
    const std::shared_ptr<KGameAnimatedSprite>& GetThief() const { return m_thief; }
    const std::shared_ptr<KGameSprite>& GetHat() const { return m_hat; }
    const std::shared_ptr<KGameSprite>& GetStolenJewel() const { return m_stolenJewel; }
    int GetHatNumber() const { return m_hatNumber; }
    bool HasRisen() const { return m_hasRisen; }

    // The thief comes on screen, or tries again in 500 ms while the cabinet holds no jewel.
    void Start();
    // The thief gives up and climbs away.
    void Leave();
    // The timed attack: the last filled stand's jewel goes with the thief, who then leaves.
    void Attack();

    void OnUpdate(int32_t milliseconds) override;
    // A press on the thief is a press on his cabinet, and taken whatever the cabinet does.
    bool OnMouseDown(int x, int y) override;
    // The rope down to his hands, the thief, then the cabinet's upgrade effect over him.
    void Draw(float interpolation) override;

private:
    void Move();
    void Arrive();
    void Send(const str& message) const;
    // The thief's lesson asks for the keys or his showcase now (level 7, its steps "click_tobinn"
    // and "click_cabinet"): the lesson waits for the player, and so does he.
    bool LessonAsksForKeys() const;
    // Level 7's lesson keeps him waiting half way down while it asks for the keys.
    bool HeldByLesson(int y) const;
    // The attack is queued with his full attack time, unless the lesson holds it back.
    void QueueAttack();

    std::map<str, str> m_texts;
    std::map<str, int> m_ints;
    std::map<str, bool> m_flags;
    std::shared_ptr<KGameAnimatedSprite> m_thief;
    std::shared_ptr<KCabinet> m_cabinet;
    std::shared_ptr<TTexture> m_rope;
    std::shared_ptr<KGameSprite> m_hat;
    std::shared_ptr<KGameSprite> m_stolenJewel;
    bool m_hasRisen = false;
    bool m_removeSent = false;
    // He reached his showcase while the lesson asked for the keys: his attack time starts only once
    // it no longer does.
    bool m_attackHeld = false;
    int m_hatNumber = 1;
};

} // namespace TS50
