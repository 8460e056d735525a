/*
 * Keeps actions, marks and numbers in three parallel vectors, where one index means the same
 * queued action in each. Add fills all three and starts the action if it is the only one;
 * CompleteFront drops the front of all three, renumbers the rest and starts the next. Since a
 * started action may call back into the queue, both bring the vectors into step before StartFront
 * and leave them alone afterwards.
 */
#include "game/people/KActionsQueue.h"

#include "core/base/TVec4.h"
#include "core/render/TDrawState.h"
#include "game/assets/GameSounds.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

#include <cmath>

namespace TS50 {

namespace {

// Two marks cover each other only when both their x and y differ by less than this; exactly 5
// apart counts as free.
constexpr float kNear = 5.0f;
constexpr float kRightSide = 680.0f;
// A mark asked for at this height would hide under the floor's top; it goes higher.
constexpr float kHiddenY = 233.0f;
constexpr float kRaisedY = 150.0f;
const TVec2 kNumberOffset(27.0f, 37.0f);
constexpr int kNumberSize = 12;
constexpr int kNumberBox = 50;

void AnchorTopLeft(KGameSprite& sprite) {
    TDrawState& state = sprite.GetDrawState();
    state.origin = TVec2(0, 0);
    state.flags = TDrawState::kOriginAtPivot;
}

} // namespace

KActionsQueue::KActionsQueue() : KEntityDisplay(str(), 0, true, TVec2(0, 0), {}) {}

KActionsQueue::~KActionsQueue() = default;

// The returned index is the place at queuing time. If the action completes at once, that entry is
// already gone when the caller gets the index.
int KActionsQueue::Add(bool adjust, std::function<void()> action, const TVec2& position) {
    if (m_actions.size() >= kMaxActions) return -1;
    m_actions.push_back(std::move(action));
    const int index = static_cast<int>(m_actions.size()) - 1;

    TVec2 at = adjust ? PlaceCheckMark(position) : position;
    if (at.y == kHiddenY) at.y = kRaisedY;

    std::shared_ptr<KGameSprite> mark = CreateSprite("elements/elementcheck");
    // An empty sprite keeps m_marks level with m_actions when the image cannot be created, so
    // CompleteFront still removes matching entries.
    if (!mark) mark = std::make_shared<KGameSprite>();
    AnchorTopLeft(*mark);
    mark->SetPosition(at);
    AddChild(mark, 0);
    m_marks.push_back(mark);

    std::shared_ptr<KGameTextSprite> number =
        CreateTextSpriteFull(str::Printf("%d", index + 1), "fonts/fontdesignosauritalic.mvec", kNumberSize, 0,
                             false, 0, 0, 0, kNumberBox, kNumberBox, TVec4(0, 0, 0, 1), TVec4(0, 0, 0, 1));
    AnchorTopLeft(*number);
    number->SetPosition(at + kNumberOffset);
    AddChild(number, 0);
    m_numbers.push_back(number);

    if (m_actions.size() == 1) StartFront();
    return index;
}

TVec2 KActionsQueue::PlaceCheckMark(const TVec2& position) {
    TVec2 candidate = position;
    // The direction is fixed from the requested x. With marks in the way, 700 tries 670, then 640,
    // then returns 610 without testing it and without the click sound.
    const float shift = position.x > kRightSide ? -kMarkShift : kMarkShift;
    int movesLeft = kMarkMoves;
    for (size_t i = 0; i < m_marks.size();) {
        const TVec2 mark = m_marks[i]->GetPosition();
        if (std::fabs(mark.x - candidate.x) < kNear && std::fabs(mark.y - candidate.y) < kNear) {
            candidate.x += shift;
            if (--movesLeft == 0) return candidate;
            // The moved mark may now cover one that was already passed, so the search starts over;
            // movesLeft keeps this from looping for ever.
            i = 0;
            continue;
        }
        ++i;
    }
    PlaySound("audio/sfx/gameplay_click", false);
    return candidate;
}

void KActionsQueue::CompleteFront() {
    if (m_actions.empty()) return;
    RemoveChild(m_marks.front());
    RemoveChild(m_numbers.front());
    m_actions.erase(m_actions.begin());
    m_marks.erase(m_marks.begin());
    m_numbers.erase(m_numbers.begin());
    // Renumbering comes before StartFront, because the next action may complete itself and shrink
    // these vectors again.
    for (size_t i = 0; i < m_numbers.size(); ++i)
        m_numbers[i]->SetText(str::Printf("%d", static_cast<int>(i) + 1));
    if (!m_actions.empty()) StartFront();
}

void KActionsQueue::StartFront() {
    // A copy: the action may complete itself, and the stored one go, before it returns.
    const std::function<void()> action = m_actions.front();
    // An empty function is skipped but keeps its place at the front until CompleteFront is called.
    if (action) action();
}

} // namespace TS50
