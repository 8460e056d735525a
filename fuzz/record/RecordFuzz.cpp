// Input record files: loaded through the file layer and played back on an empty entity tree,
// then written back as rows.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"

#include <cstdint>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz-record.txt", data, size);
    {
        const std::shared_ptr<KGameInput> recorder = KGameInput::GetInstance();
        const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
        if (recorder->LoadRecord(input.Name())) {
            (void)recorder->EventsToRows();
            for (int step = 0; step < 64 && recorder->GetState() == KGameInput::kPlaying; ++step)
                root->Update(KGameLogic::kStep);
        }
    }
    KGameInput::Release();
    KGameLogic::ClearInstances();
    return 0;
}
