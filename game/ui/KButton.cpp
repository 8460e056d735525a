/*
 * Feeds mouse events into a state machine and shows the image of the state it reaches. The
 * constructor fills in the transitions and one image per state, and CreateGraphics must then run
 * to show the first image and fetch the sounds. Each mouse handler hit-tests the shown image,
 * sends events, and sets cursor and sounds. Entering a state leads to OnStateEntered, which runs
 * the game's callback and then swaps the picture. A full click goes from kPressed through kClicked
 * to kOver within one mouse release.
 */
#include "game/ui/KButton.h"

#include "core/render/TDrawState.h"
#include "core/sound/TSound.h"
#include "core/sprite/TSprite.h"
#include "game/assets/KGameAssetSound.h"
#include "game/assets/KGameLibrary.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KGameState.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

namespace {
// The rollover sound is not repeated when the image changed this recently.
constexpr int32_t kRolloverQuietTime = 250;

// Rows read state, event, next state. kHidden is in none, so no event leads into or out of it.
// kPressed has no row for kEventOver, and kClicked none for kEventPress, which the mouse handlers
// below count on. Enabling leads to kUp from each of the four disabled states, wherever the mouse
// is.
const struct {
    int state;
    int event;
    int next;
} kTransitions[] = {
    {KButton::kUp, KButton::kEventOver, KButton::kOver},
    {KButton::kUp, KButton::kEventPress, KButton::kPressed},
    {KButton::kUp, KButton::kEventDisable, KButton::kDisabled},
    {KButton::kOver, KButton::kEventOut, KButton::kUp},
    {KButton::kOver, KButton::kEventPress, KButton::kPressed},
    {KButton::kOver, KButton::kEventDisable, KButton::kDisabled},
    {KButton::kPressed, KButton::kEventOut, KButton::kUp},
    {KButton::kPressed, KButton::kEventRelease, KButton::kClicked},
    {KButton::kPressed, KButton::kEventDisable, KButton::kDisabled},
    {KButton::kClicked, KButton::kEventOver, KButton::kOver},
    {KButton::kClicked, KButton::kEventDisable, KButton::kDisabled},
    {KButton::kDisabled, KButton::kEventOver, KButton::kDisabledOver},
    {KButton::kDisabled, KButton::kEventEnable, KButton::kUp},
    {KButton::kDisabledOver, KButton::kEventOut, KButton::kDisabled},
    {KButton::kDisabledOver, KButton::kEventPress, KButton::kDisabledPressed},
    {KButton::kDisabledOver, KButton::kEventEnable, KButton::kUp},
    {KButton::kDisabledPressed, KButton::kEventOut, KButton::kDisabled},
    {KButton::kDisabledPressed, KButton::kEventRelease, KButton::kDisabledReleased},
    {KButton::kDisabledPressed, KButton::kEventEnable, KButton::kUp},
    {KButton::kDisabledReleased, KButton::kEventOver, KButton::kDisabledOver},
    {KButton::kDisabledReleased, KButton::kEventEnable, KButton::kUp},
};

TDrawState DefaultState() {
    return TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0);
}
} // namespace

KButton::KButton(const str& up, const str& over, const str& down, const str& released, const str& disabled,
                 bool mirrored, bool inputEnabled, bool rolloverSound, bool clickSound, bool releaseSound,
                 const TVec2& position)
    : KEntityInput(str(), 0, true, position, {}), m_buttonState(std::make_shared<KGameState>()),
      m_images(kStateCount), m_callbacks(kStateCount), m_inputEnabled(inputEnabled),
      m_loadRolloverSound(rolloverSound), m_loadClickSound(clickSound), m_loadReleaseSound(releaseSound) {
    for (const auto& t : kTransitions)
        m_buttonState->AddTransition(t.state, t.event, t.next);
    // The callbacks hold a plain this, so anyone who keeps the state machine from GetButtonState
    // must not drive it after the button is gone.
    for (int state = kUp; state < kStateCount; ++state)
        m_buttonState->SetStateCallback(state, [this, state] { OnStateEntered(state); });

    // Names are shared but sprites are not: each state gets a sprite of its own even when it shows
    // the up image, so a change of state still swaps m_current.
    const auto orUp = [&up](const str& name) { return name.IsEmpty() ? up : name; };
    m_images[kUp] = CreateSprite(up);
    m_images[kOver] = CreateSprite(orUp(over));
    m_images[kPressed] = CreateSprite(orUp(down));
    m_images[kClicked] = CreateSprite(orUp(released));
    for (int state = kDisabled; state < kStateCount; ++state)
        m_images[static_cast<size_t>(state)] = CreateSprite(orUp(disabled));
    if (mirrored)
        for (const auto& image : m_images)
            if (image) image->SetFlipped(true);
}

KButton::~KButton() = default;

std::shared_ptr<KGameAssetSound> KButton::FindSound(const char* name) {
    return std::dynamic_pointer_cast<KGameAssetSound>(KGameLibrary::GetInstance()->GetAsset(name));
}

void KButton::Play(const std::shared_ptr<KGameAssetSound>& sound) {
    // A sound that was not asked for, or not found, is an empty pointer and simply stays silent.
    if (!sound) return;
    if (std::shared_ptr<TSound> engineSound = sound->GetSound()) engineSound->Play(false, 0.0f);
}

void KButton::CreateGraphics() {
    // A blank sprite stands in until entering kUp replaces it with the real image.
    m_current = CreateSprite(str());
    AddChild(m_current, 0);
    m_buttonState->SetState(kUp);
    if (m_loadRolloverSound) m_rolloverSound = FindSound(kRolloverSound);
    if (m_loadClickSound) m_clickSound = FindSound(kClickSound);
    if (m_loadReleaseSound) m_releaseSound = FindSound(kReleaseSound);
}

void KButton::SetCallback(int index, std::function<void()> callback) {
    // An index outside the states is ignored without notice. An empty function removes the
    // callback.
    if (index < 0 || index >= kStateCount) return;
    m_callbacks[static_cast<size_t>(index)] = std::move(callback);
}

// Takes effect the next time the state is entered; the picture now on screen changes only through
// ShowImage.
void KButton::SetImage(int state, std::shared_ptr<KGameSprite> image) {
    if (state < kUp || state >= kStateCount) return;
    m_images[static_cast<size_t>(state)] = std::move(image);
}

// The images per state are not touched, so the next state with another image replaces this one.
// Empty leaves the button without a picture, and it can then no longer be hit.
void KButton::ShowImage(const std::shared_ptr<KGameSprite>& image) {
    if (m_current) RemoveChild(m_current);
    m_current = image;
    if (m_current) AddChild(m_current, -1);
}

void KButton::OnStateEntered(int state) {
    // A copy: the callback may replace itself, or end the button's popup.
    if (const std::function<void()> callback = m_callbacks[static_cast<size_t>(state)]) callback();
    // Read after the callback, so an image the callback sets for this state is already the one
    // shown.
    const std::shared_ptr<KGameSprite> image = m_images[static_cast<size_t>(state)];
    // With the same picture nothing is swapped, no sound plays and the time of the last change
    // stays as it was.
    if (image == m_current) return;
    // The new picture stands where the old one was last drawn until it is drawn itself, so that a
    // press or release that comes before the next frame still hits the button.
    if (m_current && image && m_current->GetSprite() && image->GetSprite())
        image->GetDrawState().transform[2] = m_current->GetDrawState().transform[2];
    if (m_current) RemoveChild(m_current);
    m_current = image;
    if (m_current) AddChild(m_current, -1);
    // A release goes on to kOver right after kClicked, and without the quiet time each click would
    // end in a rollover sound. A change at 5000 followed by kOver at 5100 gives 100 and stays
    // silent; exactly 250 is silent too. The time must be updated after this test, or the
    // difference would be zero.
    if (state == kOver && GetClock() - m_lastStateTime > kRolloverQuietTime) Play(m_rolloverSound);
    m_lastStateTime = GetClock();
}

bool KButton::HitTest(int x, int y) {
    if (!IsVisible() || !m_current || !m_current->IsVisible() || !m_current->GetSprite()) return false;
    // Passes the same default state that KGameSprite draws with, so the test matches the picture
    // on screen.
    return m_current->GetSprite()->HitTest(x, y, DefaultState(), m_hitThreshold, -1);
}

bool KButton::OnMouseDown(int x, int y) {
    if (!HitTest(x, y) || !m_inputEnabled) return false;
    m_buttonState->HandleEvent(kEventPress);
    // The cursor follows the state actually reached, since the press may not have led to kPressed.
    const int state = m_buttonState->GetCurrent();
    if (state == kPressed)
        gCursorKind = kCursorPress;
    else if (state == kDisabled)
        gCursorKind = kCursorNormal;
    Play(m_clickSound);
    return m_swallowsInput;
}

bool KButton::OnMouseUp(int x, int y) {
    // A press that was taken is always completed, even with input turned off meanwhile.
    if (m_buttonState->GetCurrent() != kPressed) return false;
    // Letting go outside the picture cancels the press: the button returns to kUp and kClicked is
    // not entered.
    if (!HitTest(x, y)) {
        m_buttonState->HandleEvent(kEventOut);
        return false;
    }
    // Started before the release event, because that event runs the click callback.
    Play(m_releaseSound);
    m_buttonState->HandleEvent(kEventRelease);
    // Moves on from kClicked at once. That state has no row for a press, so a second click without
    // a mouse move in between would otherwise be lost.
    m_buttonState->HandleEvent(kEventOver);
    return m_swallowsInput;
}

bool KButton::OnMouseMove(int x, int y) {
    // With input turned off, a mouse over the button is treated as having left it.
    if (HitTest(x, y) && m_inputEnabled) {
        // While the button is held this changes nothing, as kPressed has no row for it, and the
        // press cursor is kept.
        m_buttonState->HandleEvent(kEventOver);
        switch (m_buttonState->GetCurrent()) {
        case kOver:
            gCursorKind = kCursorOver;
            break;
        case kPressed:
            gCursorKind = kCursorPress;
            break;
        case kDisabled:
            gCursorKind = kCursorNormal;
            break;
        default:
            break;
        }
        return true;
    }
    // Dragging off a held button does not cancel the press. It stays kPressed, so coming back and
    // releasing still clicks; OnMouseUp decides by where the mouse is let go.
    if (m_buttonState->GetCurrent() != kPressed) m_buttonState->HandleEvent(kEventOut);
    SetHovered(false);
    return false;
}

} // namespace TS50
