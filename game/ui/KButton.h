#pragma once

#include "game/framework/KEntityInput.h"

#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

class KGameAssetSound;
class KGameSprite;
class KGameState;

// The game's push button: one image per state, a state machine of its own driven by the mouse
// events the entity receives, a rollover, a click and a release sound, the cursor kind, and a
// function called on entering each state; the clicked state 4 is the one game code listens to.
class KButton : public KEntityInput {
public:
    // Button states.
    enum {
        kHidden = 0,
        kUp = 1,
        kOver = 2,
        kPressed = 3,
        kClicked = 4,
        kDisabled = 5,
        kDisabledOver = 6,
        kDisabledPressed = 7,
        kDisabledReleased = 8,
        kStateCount = 9,
    };
    // Events.
    enum {
        kEventOut = 0,
        kEventOver = 1,
        kEventPress = 2,
        kEventRelease = 3,
        kEventEnable = 4,
        kEventDisable = 5,
    };

    static constexpr const char* kRolloverSound = "audio/sfx/buttonrollover";
    static constexpr const char* kClickSound = "audio/sfx/buttonclick";
    static constexpr const char* kReleaseSound = "audio/sfx/buttonrelease";

    // Image asset names; an empty over, down, released or disabled name shows the up image.
    KButton(const str& up, const str& over, const str& down, const str& released, const str& disabled,
            bool mirrored, bool inputEnabled, bool rolloverSound, bool clickSound, bool releaseSound,
            const TVec2& position);
    ~KButton() override;

    // Shows the button (state 1) and fetches its sounds; call once before the button is used.
    void CreateGraphics();
    // The function run on entering state index (0 to 8).
    void SetCallback(int index, std::function<void()> callback);
    const std::shared_ptr<KGameSprite>& GetSprite() const { return m_current; }
    // Whether the point (screen pixels) hits the image shown, where it was last drawn.
    using KEntityDisplay::HitTest;
    bool HitTest(int x, int y);

    bool OnMouseDown(int x, int y) override;
    bool OnMouseUp(int x, int y) override;
    bool OnMouseMove(int x, int y) override;

    const std::shared_ptr<KGameState>& GetButtonState() const { return m_buttonState; }
    const std::shared_ptr<KGameSprite>& GetImage(int state) const {
        return m_images[static_cast<size_t>(state)];
    }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetHitThreshold(int threshold) { m_hitThreshold = threshold; }

protected:
    // For buttons that change their pictures: the image of a state (1 to 8), and the picture
    // shown, which replaces the one shown so far (at layer -1, under the button's other children).
    void SetImage(int state, std::shared_ptr<KGameSprite> image);
    void ShowImage(const std::shared_ptr<KGameSprite>& image);

private:
    void OnStateEntered(int state);
    static void Play(const std::shared_ptr<KGameAssetSound>& sound);
    static std::shared_ptr<KGameAssetSound> FindSound(const char* name);

    std::shared_ptr<KGameState> m_buttonState;
    std::shared_ptr<KGameSprite> m_current;
    std::vector<std::shared_ptr<KGameSprite>> m_images;
    std::vector<std::function<void()>> m_callbacks;
    bool m_swallowsInput = true;
    bool m_inputEnabled;
    bool m_loadRolloverSound;
    bool m_loadClickSound;
    bool m_loadReleaseSound;
    int m_hitThreshold = -1;
    int32_t m_lastStateTime = 0;
    std::shared_ptr<KGameAssetSound> m_rolloverSound;
    std::shared_ptr<KGameAssetSound> m_clickSound;
    std::shared_ptr<KGameAssetSound> m_releaseSound;
};

} // namespace TS50
