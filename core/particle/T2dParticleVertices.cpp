/*
 * Keeps two process-wide vertex arrays, one for each quad layout, alive while at least one user is
 * counted. AddUser has to come first: without it Reserve does nothing and the getters answer 0 and
 * null. Reserve grows an array but does not shrink it, and a pointer taken from GetVertices is
 * stale once a Reserve has grown that layout.
 */
#include "core/particle/T2dParticleVertices.h"

#include <algorithm>

namespace TS50 {

namespace {

struct TLayout {
    std::vector<T2dVertex> vertices;
    int quads = 0;
};

struct TStore {
    TLayout indexed;
    TLayout separate;
};

TStore* gStore = nullptr;
int gUsers = 0;

// Texture coordinates by a vertex's place in its quad.
constexpr float kQuadUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The two triangles of a quad meet along the corners (1, 0) and (0, 1), so both are listed twice.
constexpr float kSeparateUv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

TLayout* LayoutOf(bool separate) {
    if (!gStore) return nullptr;
    return separate ? &gStore->separate : &gStore->indexed;
}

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
    TLayout* layout = LayoutOf(separate);
    if (!layout) return;
    quads = std::clamp(quads, 0, kMaxQuads);
    if (quads <= layout->quads) return;
    const int perQuad = separate ? 6 : 4;
    // Growing discards the positions and colours already written, so vertices are filled after
    // reserving.
    layout->vertices.assign(static_cast<size_t>(quads) * perQuad, T2dVertex{});
    for (size_t i = 0; i < layout->vertices.size(); ++i) {
        const float* uv = separate ? kSeparateUv[i % 6] : kQuadUv[i % 4];
        layout->vertices[i].u = uv[0];
        layout->vertices[i].v = uv[1];
    }
    layout->quads = quads;
}

int T2dParticleVertices::GetQuadCapacity(bool separate) {
    const TLayout* layout = LayoutOf(separate);
    return layout ? layout->quads : 0;
}

T2dVertex* T2dParticleVertices::GetVertices(bool separate) {
    TLayout* layout = LayoutOf(separate);
    return layout ? layout->vertices.data() : nullptr;
}

} // namespace TS50
