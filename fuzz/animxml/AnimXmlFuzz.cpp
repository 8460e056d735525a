// Animation files in XML, read through the file layer (and for their sheet names alone); every timeline read
// is then played for a while on a clock moved by hand, so that the key frames the file made (jumps by number
// and name, switches, pauses, comments) are walked too.
#include "core/sprite/T2dAnimationInstance.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimationXmlReader.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/system/TClock.h"
#include "core/system/TTimeSource.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <memory>

using namespace TS50;

namespace {

uint32_t gNow = 0;
uint32_t ReadNow() {
    return gNow;
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    TTimeSource::SetReader(&ReadNow);
    FuzzInputFile input("fuzz.xml", data, size);
    // The sheet names a loader helper reads ahead of the load.
    str image, mask;
    TAnimationXmlReader::ReadSheetNames(reinterpret_cast<const char*>(data), size, input.Name(), image, mask);
    auto texture = std::make_shared<TAnimatedTexture>(input.Name());
    if (!texture->ReadXml(input.Name())) return 0;
    // As after a load (without a sheet): frame accessors do not read the file again.
    texture->SetLoadState(kLoaded);
    auto clock = TClock::Create();
    clock->Resume();
    const auto timelines = texture->GetRecord().animations;
    for (const auto& [name, timeline] : timelines) {
        auto instance = T2dAnimationInstance::Create(timeline, clock);
        for (int step = 0; step < 16; ++step) {
            gNow += 37;
            instance->Update();
            if (step == 8 && instance->IsPaused()) instance->SetPaused(false);
        }
        (void)instance->GetFrame();
    }
    return 0;
}
