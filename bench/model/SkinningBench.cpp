// CPU skinning: how many vertices a skinned mesh deforms per millisecond, for about 1,000 and 100,000
// lit vertices. The mesh is a grid bent along a chain of 16 bones; every vertex has two influences
// (the bones either side of it, weighted by where it lies between them), as the skinned models of the
// z3d files have. Each round poses the chain by a skeletal animation at a new time, then skins every
// vertex (the palette of 16 bones, then positions and normals).
// It prints, per size, the median over the rounds of skinned vertices per millisecond.
// Usage: bench_model_skinning [rounds, at least 5]
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/system/TClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace TS50;

namespace {

constexpr int kBones = 16;

// A chain of bones one unit apart along y, each turned by the animation about z.
std::shared_ptr<TSkeleton> Chain() {
    std::vector<TBone> bones;
    for (int b = 0; b < kBones; ++b) {
        TMat4 local;
        local[1][3] = b == 0 ? 0.0f : 1.0f;
        bones.emplace_back(str::Printf("j%d", b), str::Printf("n%d", b), b - 1, local);
    }
    return TSkeleton::Create("chain", std::move(bones));
}

std::shared_ptr<TSkeletalAnimation> Curl() {
    std::vector<TBoneChannel> channels;
    for (int b = 0; b < kBones; ++b) {
        TBoneChannel channel;
        channel.nodeName = str::Printf("n%d", b);
        for (int key = 0; key < 8; ++key) {
            const float half = 0.05f * key * std::sin(0.3f * b);
            channel.rotations.push_back(TQuat(0, 0, std::sin(half), std::cos(half)));
            channel.translations.push_back(TVec3(0, b == 0 ? 0.0f : 1.0f, 0));
            channel.scales.push_back(TVec3(1, 1, 1));
        }
        channels.push_back(std::move(channel));
    }
    return TSkeletalAnimation::Create("curl", std::move(channels), 1.0f);
}

// A grid of columns x rows vertices over the chain's length, two influences each.
std::shared_ptr<TSkinMesh> Grid(int vertices) {
    const int columns = 10;
    const int rows = std::max(vertices / columns, 2);
    std::vector<TLitVertex> lit;
    std::vector<TSkinVertex> influences;
    std::vector<uint16_t> indices;
    for (int r = 0; r < rows; ++r) {
        const float y = static_cast<float>(kBones - 1) * r / (rows - 1);
        const int below = std::min(static_cast<int>(y), kBones - 2);
        const float share = y - static_cast<float>(below);
        for (int c = 0; c < columns; ++c) {
            lit.push_back(TLitVertex{c * 0.1f, y, 0, 0, 0, -1, 0, 0});
            TSkinVertex v;
            v.indices[0] = static_cast<uint16_t>(below);
            v.indices[1] = static_cast<uint16_t>(below + 1);
            v.weights[0] = 1.0f - share;
            v.weights[1] = share;
            if (v.weights[0] == 0)
                std::swap(v.indices[0], v.indices[1]), std::swap(v.weights[0], v.weights[1]);
            influences.push_back(v);
        }
    }
    indices.push_back(0);
    std::vector<TMat4> binds;
    std::vector<str> names;
    for (int b = 0; b < kBones; ++b) {
        TMat4 bind;
        bind[1][3] = -static_cast<float>(b);
        binds.push_back(bind);
        names.push_back(str::Printf("j%d", b));
    }
    auto source = TMeshImpl::Create("grid", std::move(lit), std::move(indices), 1);
    return TSkinMesh::Create("gridSkin", source, std::move(influences), binds, std::move(names));
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(argc > 1 ? std::atoi(argv[1]) : 40, 5);
    const std::shared_ptr<TSkeleton> chain = Chain();
    const std::shared_ptr<TSkeletalAnimation> curl = Curl();
    if (!chain || !curl) return 1;
    auto instance = std::make_shared<TAnimationInstance>(curl, TClock::Create());
    std::printf("CPU skinning: %d bones, two influences a vertex, %d rounds\n", kBones, rounds);
    for (const int size : {1000, 100000}) {
        const std::shared_ptr<TSkinMesh> skin = Grid(size);
        if (!skin) return 1;
        const int count = skin->GetVertexCount();
        // Rounds of small meshes are too short to time one by one: each round skins a batch.
        const int batch = std::max(1, 200000 / count);
        std::vector<double> rates;
        float checksum = 0;
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i) {
                instance->SetTime(static_cast<float>((round * batch + i) % 100) / 100.0f);
                chain->ApplyAnimations({instance});
                chain->UpdateWorldTransforms();
                skin->ApplySkeleton(*chain);
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            rates.push_back(static_cast<double>(count) * batch / ms);
            checksum += skin->GetLitVertices()[count - 1].x;
        }
        std::sort(rates.begin(), rates.end());
        std::printf("%7d vertices: %10.0f skinned vertices per ms (median; checksum %.3f)\n", count,
                    rates[rates.size() / 2], static_cast<double>(checksum));
    }
    return 0;
}
