// Particle programs read from bytes, as a compiled statement could lay them out or not: any
// function with any argument count, constants of 1 to 4 floats, member reads at any offset. Each
// is run on a collection of particles twice, once in batches and once particle by particle (the
// generator seeded alike), and the two must leave the same particles with the same floats.
//
// Layout: a byte for the record's floats (up to 40), a byte for the number of records; then
// steps until the input ends. A step's first byte chooses: below 32 a named function (the byte
// indexes the operator and function names) whose argument count is the next byte; 32 to 63 a
// constant of (byte % 4 + 1) floats read from the next bytes; 64 and up a member read of the next
// two bytes (offset as a signed byte, size). A step byte of 255 starts the animation program.
#include "core/particle/FGetParticleParam.h"
#include "core/particle/FPush.h"
#include "core/particle/ParticleFunctionTable.h"
#include "core/particle/TParticleCollection.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleProgramSet.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleStack.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace TS50;

namespace {

constexpr uint32_t kKey[4] = {7, 8, 9, 10};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Float() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(Byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
};

// Decodes the steps into the set's two programs (fresh functions each time).
void Decode(const uint8_t* data, size_t size, TParticleProgramSet& set) {
    std::vector<TParticleFunctionName> names = ParticleOperatorNames();
    names.insert(names.end(), ParticleFunctionNames().begin(), ParticleFunctionNames().end());
    Reader in{data, size, 2};
    TParticleProgram* program = &set.GetInitProgram();
    while (in.More()) {
        const uint8_t kind = in.Byte();
        TParticleEntry entry;
        if (kind == 255) {
            program = &set.GetAnimProgram();
            continue;
        }
        if (kind < 32) {
            entry.function = names[kind % names.size()].create();
            entry.argCount = in.Byte();
        } else if (kind < 64) {
            float values[4];
            const int n = kind % 4 + 1;
            for (int i = 0; i < n; ++i)
                values[i] = in.Float();
            entry.function = std::make_shared<FPush>(values, n);
        } else {
            const auto offset = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
            entry.function = std::make_shared<FGetParticleParam>(offset, in.Byte());
        }
        program->Append(std::move(entry));
    }
}

// The same floats, NaNs of any kind counting as equal.
bool Same(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Run {
    TParticleProgramSet set;
    TParticleCollection collection;
    std::vector<float> block;
};

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    if (size < 2) return 0;
    const int floats = data[0] % 41;
    const int count = data[1];
    Run batched, single;
    const float defaults[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (Run* run : {&batched, &single}) {
        Decode(data, size, run->set);
        run->block.assign(TParticleCollection::BlockFloats(count, floats), 0.0f);
        run->collection.Allocate(count, floats, run->block.data());
        TParticleRandom::SetFixedSeed(kKey);
        run->set.CreateParticles(static_cast<float>(count) * 0.75f, run->collection, defaults, 10);
    }
    for (uint32_t step : {12u, 0u, 12u}) {
        TParticleRandom::SetFixedSeed(kKey);
        batched.set.Animate(step, batched.collection);

        // Particle by particle, as the animation pass is written down.
        TParticleRandom::SetFixedSeed(kKey);
        TParticleStack stack;
        stack.Prepare(&single.set.GetRegisteredFunctions());
        TParticleContext context;
        context.recordFloats = floats;
        context.floatStride = TParticleCollection::kFloatStride;
        context.elapsedMs = step;
        for (int i = single.collection.FirstLive(); i != TParticleCollection::kNone;) {
            const int index = i;
            i = single.collection.Next(i);
            context.record = single.collection.Record(index);
            single.set.GetAnimProgram().Run(context, stack);
            if (!context.keepAlive) single.collection.Expire(index);
        }

        int a = batched.collection.FirstLive(), b = single.collection.FirstLive();
        for (; a != TParticleCollection::kNone && b != TParticleCollection::kNone;
             a = batched.collection.Next(a), b = single.collection.Next(b)) {
            if (a != b) std::abort();
            for (int f = 0; f < floats; ++f)
                if (!Same(batched.collection.Record(a)[f * TParticleCollection::kFloatStride],
                          single.collection.Record(b)[f * TParticleCollection::kFloatStride]))
                    std::abort();
        }
        if (a != b || batched.collection.FirstFree() != single.collection.FirstFree()) std::abort();
    }
    TParticleRandom::SetFixedSeed(nullptr);
    return 0;
}
