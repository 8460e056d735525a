#include "game/level/KTutorial.h"

namespace TS50 {

namespace {
std::shared_ptr<KTutorial> gTutorial;
} // namespace

KTutorial::KTutorial() = default;

KTutorial::~KTutorial() = default;

std::shared_ptr<KTutorial> KTutorial::GetInstance() {
    if (!gTutorial) gTutorial = std::make_shared<KTutorial>();
    return gTutorial;
}

std::shared_ptr<KTutorial> KTutorial::PeekInstance() {
    return gTutorial;
}

void KTutorial::DestroyInstance() {
    gTutorial.reset();
}

} // namespace TS50
