// The screen flow's transition table: the input read as "transitions.csv", then every transition
// taken from every screen, each followed by a way back. The screens' names must stay unique and
// the screen and music stacks must move together and empty again.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/assets/KGameLibrary.h"
#include "game/framework/KDataParser.h"
#include "game/level/KTutorial.h"
#include "game/shell/KGameAudio.h"
#include "game/shell/KGameFlow.h"
#include "game/shell/KGameScreen.h"

#include <cstdint>
#include <set>
#include <string>

using namespace TS50;

namespace {

// Screens and transitions looked at per input, so that one input stays quick.
constexpr int kMostScreens = 16;

void CheckStacks(const KGameFlow& flow) {
    if (flow.GetScreenStack().size() != flow.GetMusicStack().size()) __builtin_trap();
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    {
        FuzzInputFile input("transitions.csv", data, size);
        auto flow = std::make_shared<KGameFlow>();
        flow->LoadTransitions(input.Name());

        std::set<std::string> names;
        for (int i = 0; i < flow->GetScreenCount(); ++i) {
            const str name = flow->GetScreen(i)->GetName();
            if (flow->FindScreen(name) != i || !names.insert(name.CStr()).second) __builtin_trap();
        }
        // The transition names, as the table's rows give them.
        KDataParser rows;
        rows.ReadFile(input.Name());
        std::set<std::string> events;
        for (const KDataParser::Row& row : *rows.GetRows())
            if (row.size() >= 2 && events.size() < kMostScreens) events.insert(row[0].CStr());

        for (int i = 0; i < flow->GetScreenCount() && i < kMostScreens; ++i) {
            for (const std::string& event : events) {
                flow->SetCurrentScreen(flow->GetScreen(i)->GetName());
                flow->DoTransition(str(event.c_str()));
                CheckStacks(*flow);
            }
            flow->DoTransition("goGame");
            CheckStacks(*flow);
        }
        while (!flow->GetScreenStack().empty()) {
            const size_t before = flow->GetScreenStack().size();
            flow->CloseModal();
            CheckStacks(*flow);
            if (flow->GetScreenStack().size() != before - 1) __builtin_trap();
        }
        flow->CloseModal();
    }
    KGameAudio::Release();
    KTutorial::DestroyInstance();
    KGameLibrary::ReleaseInstance();
    return 0;
}
