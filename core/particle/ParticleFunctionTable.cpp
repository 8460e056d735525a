#include "core/particle/ParticleFunctionTable.h"

#include "core/particle/F2dRadius.h"
#include "core/particle/F2dRotation.h"
#include "core/particle/FAdd.h"
#include "core/particle/FAge.h"
#include "core/particle/FAlpha.h"
#include "core/particle/FAssign.h"
#include "core/particle/FClosedCycle.h"
#include "core/particle/FDebug.h"
#include "core/particle/FDistance.h"
#include "core/particle/FDiv.h"
#include "core/particle/FExpire.h"
#include "core/particle/FFade.h"
#include "core/particle/FHSL.h"
#include "core/particle/FIndex.h"
#include "core/particle/FLe.h"
#include "core/particle/FLt.h"
#include "core/particle/FMul.h"
#include "core/particle/FNewIndex.h"
#include "core/particle/FOpenCycle.h"
#include "core/particle/FPick.h"
#include "core/particle/FRange.h"
#include "core/particle/FSelect.h"
#include "core/particle/FSub.h"
#include "core/particle/FTimeScale.h"
#include "core/particle/FUnm.h"
#include "core/particle/FVIndex.h"
#include "core/particle/FVec.h"

#include <cstring>

namespace TS50 {

const std::vector<TParticleFunctionName>& ParticleOperatorNames() {
    static const std::vector<TParticleFunctionName> names = {
        {"assign", &FAssign::Create},
        {"lt", &FLt::Create},
        {"le", &FLe::Create},
        {"add", &FAdd::Create},
        {"unm", &FUnm::Create},
        {"mul", &FMul::Create},
        {"div", &FDiv::Create},
        {"sub", &FSub::Create},
        {"index", &FIndex::Create},
        {"vindex", &FVIndex::Create},
        {"newindex", &FNewIndex::Create},
    };
    return names;
}

const std::vector<TParticleFunctionName>& ParticleFunctionNames() {
    static const std::vector<TParticleFunctionName> names = {
        {"fTimeScale", &FTimeScale::Create},
        {"fAge", &FAge::Create},
        {"fPick", &FPick::Create},
        {"fSelect", &FSelect::Create},
        {"fFade", &FFade::Create},
        {"fHsl", &FHSL::Create},
        {"fOpenCycle", &FOpenCycle::Create},
        {"fClosedCycle", &FClosedCycle::Create},
        {"fAlpha", &FAlpha::Create},
        {"fDebug", &FDebug::Create},
        {"fDistance", &FDistance::Create},
        {"f2dRadius", &F2dRadius::Create},
        {"f2dRotation", &F2dRotation::Create},
        {"fVec", &FVec::Create},
        {"fRange", &FRange::Create},
        {"fExpire", &FExpire::Create},
        {"fLess", &FLt::Create},
        {"fLessEqual", &FLe::Create},
    };
    return names;
}

TParticleFunctionPtr CreateParticleFunction(const char* name) {
    for (const auto* list : {&ParticleOperatorNames(), &ParticleFunctionNames()})
        for (const TParticleFunctionName& entry : *list)
            if (std::strcmp(entry.name, name) == 0) return entry.create();
    return nullptr;
}

} // namespace TS50
