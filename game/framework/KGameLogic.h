#pragma once

#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

class TClock;

// The root of the game's entity tree and its clock. The game window hands it each frame's
// elapsed milliseconds; it turns them, times the integer part of its speed factor, into fixed
// steps of 16 ms, at most five per frame (older backlog is dropped). Each step first lets every
// picture remember where it was and then updates the whole tree; the tree is drawn with the
// fraction of a step left over. The root also owns the game's pause and is where input enters
// the tree.
class KGameLogic : public KEntityInput {
public:
    static constexpr int32_t kStep = 16;
    static constexpr int32_t kMaxStepsPerFrame = 5;

    KGameLogic();
    ~KGameLogic() override;

    // The root registered as "default", made (with an empty tree) when there is none.
    static std::shared_ptr<KGameLogic> GetInstance();
    // The same without making one.
    static std::shared_ptr<KGameLogic> PeekInstance();
    // Empties the registry: the roots, and with them their trees, go when nothing else holds
    // them; the next GetInstance makes a fresh root.
    static void ClearInstances();
    // The clock of the game's animations, made and started with the first root and kept for
    // the rest of the process.
    static std::shared_ptr<TClock> GetGameClock();

    // The frame entry: the elapsed wall time of one frame in milliseconds.
    void Update(int32_t elapsed) override;
    // Applies the replayed input that is due, before any entity of the step is updated.
    void OnUpdate(int32_t step) override;
    // Stops (true) or restarts (false) the game clock, the top modal window's clock and the
    // tree; a paused tree takes no presses, releases or moves. Pausing also stops the sound
    // effects.
    void PauseAnimations(bool paused);

    // How far the game is between the last step and the next, from 0 to 15/16.
    float GetInterpolation() const { return static_cast<float>(m_accumulator) / static_cast<float>(m_step); }
    int32_t GetAccumulator() const { return m_accumulator; }
    int32_t GetStep() const { return m_step; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

private:
    void RegisterLuaFunctions();

    int32_t m_step = kStep;
    int32_t m_accumulator = 0;
    float m_speed = 1.0f;
};

} // namespace TS50
