// The tutorial entity's file as it reads it. Whatever the file says, the states and their pop-ups are
// built, pop-ups show and hide by any name, transitions lead only to states the file defines (or to
// "IDLE"), and the entity steps on with its pop-ups' timed hides.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/assets/KGameLibrary.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KEntityUpdate.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/level/KTutorial.h"
#include "game/sprites/KFxFactory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    {
        FuzzInputFile file("assets/tutorial.xml", data, size);
        const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
        const auto game = std::make_shared<KEntityUpdate>();
        tutorial->SetGameEntity(game);
        int calls = 0;
        tutorial->RegisterFunction("goNextLevel", [&calls] { ++calls; });
        tutorial->Load();
        const char* const names[] = {"", "IDLE", "WIN", "LOSE", "A", "B", "next", "editPopUp"};
        for (const char* name : names) {
            tutorial->ShowPopup(name);
            tutorial->FireTransition("next");
            tutorial->FireTransition(name);
            tutorial->GoToState(name);
            tutorial->Update(16);
            tutorial->HidePopup(name);
            const str& current = tutorial->GetCurrentState();
            if (!(current == str(kTutorialIdle)) && !tutorial->GetStateData(current)) std::abort();
        }
        for (int step = 0; step < 4; ++step)
            tutorial->Update(1000);
        tutorial->GetChildren()->clear();
    }
    // Nothing stays for the next input.
    KTutorial::DestroyInstance();
    KFxFactory::ReleaseInstance();
    TFxSpriteAnimTask::DestroyInstance();
    KGameLibrary::ReleaseInstance();
    return 0;
}
