// Binary animation files (".anm"), read through the file layer. What was read must hold together:
// the largest frame sizes are the frames' own, and every frame is reachable through the accessors.
#include "core/sprite/TAnimatedTexture.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.anm", data, size);
    auto texture = std::make_shared<TAnimatedTexture>(input.Name());
    if (!texture->ReadAnm(input.Name())) return 0;
    texture->SetLoadState(kLoaded);
    const TAnimatedTextureData& record = texture->GetRecord();
    int maxWidth = 0, maxHeight = 0;
    for (int i = 0; i < texture->GetFrameCount(); ++i) {
        const TAnimationFrame& frame = record.frames[i];
        maxWidth = std::max(maxWidth, frame.w);
        maxHeight = std::max(maxHeight, frame.h);
        int x = 0, y = 0;
        if (!texture->GetFrameRegPoint(i, x, y) || x != frame.regX) std::abort();
        const TRect rect = texture->GetFrameRect(i);
        (void)rect;
    }
    if (maxWidth != record.maxWidth || maxHeight != record.maxHeight) std::abort();
    return 0;
}
