/*
 * Keeps one vertex array for all its users, with texture coordinates filled in ahead, plus an
 * index array when quads share corners. The first AddUser creates the store and the last
 * RemoveUser frees it; outside that span Reserve does nothing and the getters give 0 or null.
 * Fetch the pointers after Reserve, which can reallocate both arrays.
 */
#include "core/sprite/T2dParticleVertices.h"

#include <algorithm>

namespace TS50 {

namespace {

struct TStore {
    std::vector<T2dVertex> vertices;
    std::vector<uint16_t> indices;
    int quads = 0;
    bool separate = false;
};

TStore* gStore = nullptr;
int gUsers = 0;

// Texture coordinates by a vertex's place in its quad.
constexpr float kQuadUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Corners 0, 1, 2 and 1, 3, 2 of kQuadUv written out, the same triangles Reserve indexes.
constexpr float kSeparateUv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

void T2dParticleVertices::AddUser() {
    if (gUsers++ == 0 && !gStore) gStore = new TStore();
}

void T2dParticleVertices::RemoveUser() {
    if (gUsers > 0 && --gUsers == 0) {
        delete gStore;
        gStore = nullptr;
    }
}

void T2dParticleVertices::Reserve(int quads, bool separate) {
    if (!gStore) return;
    quads = std::clamp(quads, 0, kMaxQuads);
    // A change of layout rebuilds even to fewer quads: 100 shared ones, then Reserve(10, true),
    // leave 10 quads in 60 vertices.
    if (quads <= gStore->quads && separate == gStore->separate) return;
    quads = std::max(quads, separate == gStore->separate ? gStore->quads : 0);
    const int perQuad = separate ? 6 : 4;
    gStore->vertices.assign(static_cast<size_t>(quads) * perQuad, T2dVertex{});
    for (size_t i = 0; i < gStore->vertices.size(); ++i) {
        const float* uv = separate ? kSeparateUv[i % 6] : kQuadUv[i % 4];
        gStore->vertices[i].u = uv[0];
        gStore->vertices[i].v = uv[1];
    }
    gStore->indices.clear();
    if (!separate) {
        gStore->indices.reserve(static_cast<size_t>(quads) * 6);
        for (int q = 0; q < quads; ++q) {
            // Quad 2 starts at vertex 8 and adds 8, 9, 10, 9, 11, 10.
            const auto d = static_cast<uint16_t>(q * 4);
            for (uint16_t index :
                 {d, uint16_t(d + 1), uint16_t(d + 2), uint16_t(d + 1), uint16_t(d + 3), uint16_t(d + 2)})
                gStore->indices.push_back(index);
        }
    }
    gStore->quads = quads;
    gStore->separate = separate;
}

int T2dParticleVertices::GetQuadCapacity() {
    return gStore ? gStore->quads : 0;
}

T2dVertex* T2dParticleVertices::GetVertices() {
    return gStore ? gStore->vertices.data() : nullptr;
}

const uint16_t* T2dParticleVertices::GetIndices() {
    return gStore && !gStore->indices.empty() ? gStore->indices.data() : nullptr;
}

} // namespace TS50
