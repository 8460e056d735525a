#pragma once

#include "core/base/str.h"
#include "core/sprite/TSprite.h"

#include <memory>

namespace TS50 {

class TAnimatedTexture;
class TClock;
class TKeyFramedAnimation;
class T2dAnimationInstance;

// A sprite whose texture is an animated texture: it shows one frame of it and can play one of the
// texture's timelines on a clock. The animation advances only when the sprite draws (an alpha hit
// test draws it too): each draw first updates the running instance, then takes over the frame (and,
// after a switch to another texture's timeline, the texture) it chose. The frame selection of an
// animated texture is shared by every sprite using it, so each sprite keeps its own frame and
// selects it just before it draws, measures or hit-tests. Main thread only.
class TAnimatedSprite : public TSprite {
public:
    static const void* ClassId();

    explicit TAnimatedSprite(int layer = 0);
    // Stops the running instance.
    ~TAnimatedSprite() override;

    static std::shared_ptr<TAnimatedSprite> Create(int layer);

    const char* GetClassName() const override { return "TAnimatedSprite"; }
    bool IsA(TClassId id) const override {
        return id == &TAnimatedSprite::ClassId || id == &TSprite::ClassId;
    }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    void Draw(const TDrawState& parent, int depth = -1) override;
    TRect GetBounds(TRect& out, const TDrawState& parent, int depth = -1) override;
    bool HitTest(int x, int y, const TDrawState& parent, int alphaThreshold, int depth = -1) override;
    // A plain texture leaves the sprite without an animated texture; any texture selects frame 0.
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;
    // Selects this sprite's frame again first: children drawn behind it may share the texture.
    void DrawTexture(const TDrawState& state) override;
    // Below -1 ignored; an index the texture lacks is kept but not selected on it.
    virtual void SetFrame(int index);
    virtual int GetFrame() { return m_frame; }
    // The texture's frame count; 1 without an animated texture.
    virtual int GetFrameCount();

    const std::shared_ptr<TAnimatedTexture>& GetAnimatedTexture() const { return m_animatedTexture; }
    const std::shared_ptr<T2dAnimationInstance>& GetInstance() const { return m_instance; }
    // Plays the texture's timeline of that name; a name it lacks stops the running one.
    void PlayAnimation(const str& timeline);
    // A new instance of the timeline replaces the running one (which is released, not stopped);
    // empty stops.
    void StartAnimation(const std::shared_ptr<TKeyFramedAnimation>& timeline);
    // The last frame stays shown.
    void StopAnimation();
    // The clock every new instance runs on (empty: each makes its own); a running one keeps its
    // elapsed time.
    void SetAnimationClock(const std::shared_ptr<TClock>& clock);
    // Whether this sprite's instance plays (a paused one counts), or, down to the depth, an
    // animated sprite among its children (plain sprites end the search on their branch).
    bool IsAnimating(int depth = -1);

private:
    int m_frame = 0;
    std::shared_ptr<TAnimatedTexture> m_animatedTexture;
    std::shared_ptr<T2dAnimationInstance> m_instance;
    std::shared_ptr<TClock> m_clock;
};

// The sprite as an animated sprite, or empty.
std::shared_ptr<TAnimatedSprite> DynamicCastToAnimatedSprite(const std::shared_ptr<TSprite>& sprite);

} // namespace TS50
