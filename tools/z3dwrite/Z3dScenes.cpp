#include "tools/z3dwrite/Z3dScenes.h"

#include "core/base/TVec3.h"
#include "core/model/MessageConversion.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TMeshImpl.h"
#include "core/model/proto/model.pb.h"
#include "core/render/T2dEffect.h"
#include "core/render/TGfxTypes.h"
#include "tools/z3dwrite/TZ3dWriter.h"

#include <cmath>
#include <numbers>

namespace TS50 {

namespace {

constexpr int kSides = 8;

// Appends one flat facet: its own three vertices with no normal (the mesh generates them),
// wound so that the facet faces away from the origin.
void AddFacet(std::vector<TLitVertex>& vertices, std::vector<uint16_t>& indices, TVec3 a, TVec3 b, TVec3 c) {
    if (Dot(Cross(b - a, c - a), a + b + c) < 0) std::swap(b, c);
    for (const TVec3& p : {a, b, c}) {
        indices.push_back(static_cast<uint16_t>(vertices.size()));
        vertices.push_back(TLitVertex{p.x, p.y, p.z, 0, 0, 0, 0, 0});
    }
}

TVec3 OnRing(float radius, float y, int i) {
    const float angle = (i + 0.5f) * 2.0f * std::numbers::pi_v<float> / kSides;
    return TVec3(radius * std::cos(angle), y, radius * std::sin(angle));
}

// An octagonal cut: a table on top, the crown down to the girdle, the pavilion down to a point.
std::shared_ptr<TMeshImpl> MakeGem() {
    const float tableY = 0.35f, tableRadius = 0.55f, girdleRadius = 1.0f, culetY = -0.9f;
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < kSides; ++i) {
        const TVec3 t0 = OnRing(tableRadius, tableY, i), t1 = OnRing(tableRadius, tableY, i + 1);
        const TVec3 g0 = OnRing(girdleRadius, 0, i), g1 = OnRing(girdleRadius, 0, i + 1);
        AddFacet(vertices, indices, TVec3(0, tableY, 0), t0, t1);
        AddFacet(vertices, indices, t0, g0, g1);
        AddFacet(vertices, indices, t0, g1, t1);
        AddFacet(vertices, indices, g0, TVec3(0, culetY, 0), g1);
    }
    return TMeshImpl::Create("gem", std::move(vertices), std::move(indices), Gfx::PT_TRIANGLELIST);
}

// A quad behind the gem, darker at the bottom, as a triangle strip of coloured vertices.
std::shared_ptr<TMeshImpl> MakeVelvet() {
    const uint32_t top = 0xFF3A1450u, bottom = 0xFF12061Cu;
    std::vector<TColorVertex> vertices = {
        {-4.0f, 3.0f, 2.0f, top, 0, 0},
        {4.0f, 3.0f, 2.0f, top, 1, 0},
        {-4.0f, -6.0f, 2.0f, bottom, 0, 1},
        {4.0f, -6.0f, 2.0f, bottom, 1, 1},
    };
    return TMeshImpl::Create("velvet", std::move(vertices), {0, 1, 2, 3}, Gfx::PT_TRIANGLESTRIP);
}

// Rays of a sparkle as a line list of lit vertices; the first keeps the normal it was given.
std::shared_ptr<TMeshImpl> MakeSparkle() {
    std::vector<TLitVertex> vertices = {
        {0, 0, 0, 0, 1, 0, 0.5f, 0.5f},
        {0.4f, 0.4f, 0, 0, 0, 0, 1, 0},
        {-0.4f, 0.4f, 0, 0, 0, 0, 0, 0},
        {0, -0.6f, 0, 0, 0, 0, 0.5f, 1},
    };
    return TMeshImpl::Create("sparkle", std::move(vertices), {0, 1, 0, 2, 0, 3}, Gfx::PT_LINELIST);
}

std::shared_ptr<TCameraImpl> MakeFrontCamera() {
    std::shared_ptr<TCameraImpl> camera = CreateCamera("front");
    camera->SetMatrix(LookAt(TVec3(0, 2.0f, -3.0f), TVec3(0, -0.15f, 0)));
    return camera;
}

TZ3dScene GemScene() {
    TZ3dScene scene;
    scene.cameras.push_back(MakeFrontCamera());
    scene.meshes.push_back(MakeGem());
    scene.meshes.push_back(MakeVelvet());
    return scene;
}

TZ3dScene SamplerScene() {
    TZ3dScene scene = GemScene();
    scene.cameras.push_back(CreateCamera("origin"));
    scene.meshes.push_back(MakeSparkle());

    std::shared_ptr<T2dEffect> glow = Create2dEffect();
    glow->RenderModeSet(TEffect::kBlendAdditive);
    glow->SetFilter(TBasicEffect::kFilterPoint);
    auto solid = std::make_shared<TEffect>();
    solid->Set3dDefaults();
    solid->RenderModeSet(TEffect::kBlendOpaque);
    glow->SetNextPass(solid);
    scene.modelEntries.push_back({"display", "gem", glow});
    scene.modelEntries.push_back({"display", "sparkle", solid});
    return scene;
}

} // namespace

TMat4 LookAt(const TVec3& eye, const TVec3& at) {
    TVec3 z = at - eye;
    z.Normalize();
    TVec3 x = Cross(TVec3(0, 1, 0), z);
    x.Normalize();
    const TVec3 y = Cross(z, x);
    return TMat4(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Dot(x, eye), -Dot(y, eye),
                 -Dot(z, eye), 1);
}

void TZ3dScene::WriteTo(TZ3dWriter& writer) const {
    for (const auto& camera : cameras)
        writer.AddCamera(*camera);
    for (const auto& mesh : meshes)
        writer.AddMesh(*mesh);
    TsProtoBuf::Model* model = nullptr;
    for (const TModelEntry& entry : modelEntries) {
        if (!model || model->name() != entry.model) {
            model = &writer.AddModel();
            model->set_name(entry.model);
            ToMessage(TMat4(), *model->mutable_transform());
        }
        TsProtoBuf::Model_MeshData* data = model->add_mesh_data();
        data->set_mesh_name(entry.mesh);
        data->set_flag(true);
        if (entry.effect) entry.effect->SaveToMessage(*data->mutable_effect());
    }
}

std::vector<std::string> Z3dSceneNames() {
    return {"gem", "sampler"};
}

TZ3dScene MakeZ3dScene(const std::string& name) {
    if (name == "gem") return GemScene();
    if (name == "sampler") return SamplerScene();
    return TZ3dScene();
}

} // namespace TS50
