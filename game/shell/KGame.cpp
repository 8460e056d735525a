#include "game/shell/KGame.h"

#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/system/TAnimTask.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/level/KTutorial.h"
#include "game/progress/KGameGlobal.h"

namespace TS50 {

namespace {
// The developer's switch that plays each level's stored input record back instead of recording it.
bool ReplaySetting() {
    return GetSettingBool(Setting::kReplay);
}
} // namespace

KGame::KGame() = default;

KGame::~KGame() = default;

TWindow* KGame::Create() {
    return new KGame();
}

TClassId KGame::ClassId() {
    return ClassIdOf(&KGame::Create);
}

const char* KGame::GetTypeName() const {
    return "KGame";
}

bool KGame::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool KGame::IsKindOf(TClassId id) const {
    return IsA(id);
}

void KGame::Init(const TWindowStyle& style) {
    ScheduleUpdate(kUpdateInterval, TAnimTask::kFromNow);
    // The game-side base's own set-up is left out: no clock reading, no keyboard focus.
    TWindow::Init(style);
}

void KGame::PostChildrenInit(const TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // The previous screen's tree, an earlier level's main entity with it, goes first.
    KGameLogic::ClearInstances();
    const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    KTutorial::GetInstance()->SetReplay(ReplaySetting());
    const auto main = std::make_shared<KGameMain>();
    root->AddChild(main, 0);
    main->Init();
    KGameGlobal::GetInstance()->SetInGame(true);
}

} // namespace TS50
