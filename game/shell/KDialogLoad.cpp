/*
 * Runs the loading screen as a chain of delayed messages on the game-logic root. PostChildrenInit
 * compares the wanted asset group with the one loaded last and schedules either StartLoading or
 * the finish. StartLoading only opens the load and sets m_loading; Update then pulls rows in small
 * batches until none is left and schedules the finish. Each path ends in Finish, which gives back
 * the cursor the constructor hid.
 */
#include "game/shell/KDialogLoad.h"

#include "core/script/TWindowScript.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/system/TAnimTask.h"
#include "core/window/TWindowManager.h"
#include "game/assets/KGameLibrary.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameLogic.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"
#include "game/shell/GameCursor.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

namespace {
constexpr int kUpdateInterval = 16;
constexpr int kStartDelay = 1000;
constexpr int kNothingToLoadDelay = 700;
constexpr int kFinishDelay = 1000;

} // namespace

KDialogLoad::KDialogLoad() {
    // While loading only the system's cursor shows.
    ShowGameCursor(false);
}

KDialogLoad::~KDialogLoad() = default;

TWindow* KDialogLoad::Create() {
    return new KDialogLoad();
}

TClassId KDialogLoad::ClassId() {
    return ClassIdOf(&KDialogLoad::Create);
}

const char* KDialogLoad::GetTypeName() const {
    return "KDialogLoad";
}

bool KDialogLoad::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool KDialogLoad::IsKindOf(TClassId id) const {
    return IsA(id);
}

void KDialogLoad::PostChildrenInit(const TWindowStyle& style) {
    KWindow::PostChildrenInit(style);
    ScheduleUpdate(kUpdateInterval, TAnimTask::kFromNow);
    // A new, empty root: the entities of the previous screen go.
    KGameLogic::ClearInstances();
    // Fetched only after the clearing, since the container and the messages from Schedule must go
    // to the new root.
    const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    m_container = std::make_shared<KEntityUpdate>();
    root->AddChild(m_container, 0);

    TWindowScript* script = TWindowManager::PeekScript();
    str candidate;
    int doneGeneral = 0;
    if (script) {
        if (ScriptGlobalInt("gLoadAssets") == 1) {
            const int level = CurrentLevel();
            // Level 0 (or none) is venue 1 as well.
            candidate = str::Printf("venue%d", VenueOfLevel(level));
        }
        // Kept in a member because the global is overwritten below, before StartLoading needs the
        // old name to unload that group.
        m_previousGroup = script->GetGlobalString("gLastLevelLoad");
        doneGeneral = ScriptGlobalInt("gDoneLoadGeneral");
    }

    m_filmstrip = CreateAnimatedSprite(kFilmstrip);
    m_container->AddChild(m_filmstrip, 0);
    m_filmstrip->SetPosition(512, 414);
    if (std::shared_ptr<TAnimatedSprite> sprite = m_filmstrip->GetAnimation()) sprite->SetFrame(kFirstFrame);

    // Example: level 13 wants "venue2". After "venue1" that starts a load; after "venue2" the
    // dialog finishes at once. With no venue wanted and the general assets not yet marked as done,
    // an empty previous group still leads to a load, with an empty group name.
    if (doneGeneral == 1 && candidate.IsEmpty()) {
        Schedule(&KDialogLoad::FinishFromMessage, kNothingToLoadDelay);
    } else if (m_previousGroup.IsEmpty() || !(m_previousGroup == candidate)) {
        m_assetGroup = candidate;
        if (script) {
            script->SetGlobalString("gLastLevelLoad", m_assetGroup);
            script->SetGlobalNumber("gDoneLoadGeneral", 1);
        }
        Schedule(&KDialogLoad::StartLoading, kStartDelay);
    } else {
        // That group is in already.
        Schedule(&KDialogLoad::FinishFromMessage, 0);
    }
}

void KDialogLoad::Schedule(void (KDialogLoad::*callback)(), int delay) {
    std::weak_ptr<const void> alive = GetLifeToken();
    KGameLogic::GetInstance()->AddMessage(
        1, str(),
        [this, alive, callback] {
            // The message holds a bare this pointer, so the token is tested first: the root can
            // outlive the dialog.
            if (!alive.expired()) (this->*callback)();
        },
        delay);
}

void KDialogLoad::StartLoading() {
    m_loading = true;
    const std::shared_ptr<KGameLibrary> library = KGameLibrary::GetInstance();
    library->BeginLoad(kAssetList, m_assetGroup);
    if (!m_previousGroup.IsEmpty())
        library->UnloadGroup(m_previousGroup);
    else
        KDataDrawSpecification::GetInstance()->LoadFile("drawspecification.xml", false);
}

bool KDialogLoad::Update() {
    KWindow::Update();
    if (!m_loading) return true;
    if (std::shared_ptr<TAnimatedSprite> sprite = m_filmstrip ? m_filmstrip->GetAnimation() : nullptr) {
        int frame = sprite->GetFrame();
        // From frame 30 on this asks for frame 32 each time, so the picture holds still there;
        // lower frames advance by one.
        if (frame >= kFirstFrame) frame = kFirstFrame + 1;
        sprite->SetFrame(frame + 1);
    }
    const std::shared_ptr<KGameLibrary> library = KGameLibrary::GetInstance();
    for (int i = 0; i < kRowsPerUpdate; ++i) {
        // With 45 rows, two updates take 20 each and the third takes 5 before the false result.
        // Clearing m_loading keeps later updates from scheduling a second finish.
        if (!library->LoadNext(kAssetList, m_assetGroup)) {
            m_loading = false;
            Schedule(&KDialogLoad::FinishFromMessage, kFinishDelay);
            break;
        }
    }
    return true;
}

// Schedule takes a non-static member function and Finish is static, hence this step between them.
void KDialogLoad::FinishFromMessage() {
    Finish();
}

void KDialogLoad::Finish() {
    ShowGameCursor(true);
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->CloseModal(kModalName);
}

} // namespace TS50
