// Sprite-sheet descriptions: the input is the sheet "fuzz.map.xml" (its image does not exist).
// Every frame read is offered by name and by number as the state that cuts it out.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/assets/KTextureMap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.map.xml", data, size);
    KTextureMap map("fuzz.map.xml");
    const std::vector<TDrawState> states = map.GetAllFrameStates();
    if (static_cast<int>(states.size()) != map.GetFrameCount()) std::abort();
    for (int n = 1; n <= map.GetFrameCount(); ++n) {
        const TDrawState state = map.GetFrameStateByIndex(n);
        if (state.flags != (TDrawState::kUseSourceRect | TDrawState::kOriginAtPivot)) std::abort();
        if (state.sourceRect.left != states[size_t(n - 1)].sourceRect.left) std::abort();
    }
    if (map.GetFrameStateByIndex(0).flags != 0 ||
        map.GetFrameStateByIndex(map.GetFrameCount() + 1).flags != 0)
        std::abort();
    return 0;
}
