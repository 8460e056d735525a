/*
 * Turns the name of a particle function into an object made by the Create function of the class
 * behind it. Two fixed tables pair names with Create functions, one for operators such as add and
 * index, one for functions such as fAge. CreateParticleFunction searches both, and the two
 * accessors hand out the tables themselves.
 */
#include "core/sprite/ParticleFunctionTable.h"

#include "core/sprite/F2dRadius.h"
#include "core/sprite/F2dRotation.h"
#include "core/sprite/FAdd.h"
#include "core/sprite/FAge.h"
#include "core/sprite/FAlpha.h"
#include "core/sprite/FAssign.h"
#include "core/sprite/FClosedCycle.h"
#include "core/sprite/FDebug.h"
#include "core/sprite/FDistance.h"
#include "core/sprite/FDiv.h"
#include "core/sprite/FExpire.h"
#include "core/sprite/FFade.h"
#include "core/sprite/FHSL.h"
#include "core/sprite/FIndex.h"
#include "core/sprite/FLe.h"
#include "core/sprite/FLt.h"
#include "core/sprite/FMul.h"
#include "core/sprite/FNewIndex.h"
#include "core/sprite/FOpenCycle.h"
#include "core/sprite/FPick.h"
#include "core/sprite/FRange.h"
#include "core/sprite/FSelect.h"
#include "core/sprite/FSub.h"
#include "core/sprite/FTimeScale.h"
#include "core/sprite/FUnm.h"
#include "core/sprite/FVIndex.h"
#include "core/sprite/FVec.h"

#include <cstring>

namespace TS50 {

const std::vector<TParticleFunctionName>& ParticleOperatorNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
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
    // The last two entries share their Create functions with the operators lt and le, so a change
    // to FLt or FLe affects both names.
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
    // Going through pointers avoids copying the vectors. The operators are searched first, and
    // case counts: fhsl does not find fHsl. An unknown name gives null; name itself must not be
    // null.
    for (const auto* list : {&ParticleOperatorNames(), &ParticleFunctionNames()})
        for (const TParticleFunctionName& entry : *list)
            if (std::strcmp(entry.name, name) == 0) return entry.create();
    return nullptr;
}

} // namespace TS50
