/*
 * Runs the game logic from a window's repeating task: Init schedules it and notes the time, Update
 * passes on the time gone by, and Draw shows the root partway between two logic steps.
 */
#include "game/shell/KWindow.h"

#include "core/render/TDrawScope.h"
#include "core/render/TRenderer.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowAnim.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameLogic.h"

namespace TS50 {

namespace {
constexpr int kTimingFromNow = TAnimTask::kFromNow;
} // namespace

KWindow::KWindow() = default;

KWindow::~KWindow() = default;

void KWindow::Init(const TWindowStyle& style) {
    ScheduleUpdate(0, kTimingFromNow);
    // Without this start value the first Update would pass all the time the clock has already run
    // as one jump.
    if (TWindowAnim* anim = GetWindowAnim()) m_lastTime = anim->GetCurrentTime();
    if (TModalWindow* modal = GetModalWindow()) modal->SetFocusWindow(this);
    TWindow::Init(style);
}

void KWindow::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    // The share of a step still waiting: 5 of 20 gives 0.25. The casts matter, since integer
    // division would drop the fraction.
    root->Draw(static_cast<float>(root->GetAccumulator()) / static_cast<float>(root->GetStep()));
}

bool KWindow::Update() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
    TWindowAnim* anim = GetWindowAnim();
    // Without a clock the elapsed time is 0.
    const int32_t now = anim ? anim->GetCurrentTime() : m_lastTime;
    const int32_t elapsed = now - m_lastTime;
    m_lastTime = now;
    KGameLogic::GetInstance()->Update(elapsed);
    return true;
}

} // namespace TS50
