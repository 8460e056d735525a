/*
 * Builds small test scenes in memory and hands them to a .z3d writer. Geometry helpers compute
 * vertices and indices, turning triangles where needed so that they face outwards; scene functions
 * combine the meshes with cameras, effects, a skeleton and an animation in a TZ3dScene.
 * MakeZ3dScene picks the scene by name, and WriteTo then passes its objects to the writer kind by
 * kind. Parts refer to each other by strings such as "gem", "shin" or "knee", so a renamed object
 * has to be renamed wherever it is mentioned.
 */
#include "tools/z3dwrite/Z3dScenes.h"

#include "core/base/TVec3.h"
#include "core/model/MessageConversion.h"
#include "core/model/T3dEffect.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TInkingEffect.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/model/TToonShadingEffect.h"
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
    // The sum of the corners points from the origin towards the facet, so a negative dot product
    // means the normal points inwards. The gem's first table facet does: its normal points down
    // while the sum has y = 1.05, so b and c change places. This works only for a convex solid
    // with the origin inside.
    if (Dot(Cross(b - a, c - a), a + b + c) < 0) std::swap(b, c);
    for (const TVec3& p : {a, b, c}) {
        indices.push_back(static_cast<uint16_t>(vertices.size()));
        vertices.push_back(TLitVertex{p.x, p.y, p.z, 0, 0, 0, 0, 0});
    }
}

// The half step puts corner 0 at 22.5 degrees, so that a flat side, not a corner, is centred on
// each multiple of 45 degrees. Corner kSides comes round to corner 0 again, which lets callers ask
// for i + 1 without wrapping.
TVec3 OnRing(float radius, float y, int i) {
    const float angle = (i + 0.5f) * 2.0f * std::numbers::pi_v<float> / kSides;
    return TVec3(radius * std::cos(angle), y, radius * std::sin(angle));
}

// An octagonal cut: a table on top, the crown down to the girdle, the pavilion down to a point.
std::shared_ptr<TMeshImpl> MakeGem() {
    const float tableY = 0.35f, tableRadius = 0.55f, girdleRadius = 1.0f, culetY = -0.9f;
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;
    // Each side gives four facets: one of the table, two that split the flat crown face along
    // t0-g1, and one of the pavilion. With three vertices of its own per facet that makes 8 * 4 *
    // 3 = 96 vertices, far below the limit of 16-bit indices.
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
    // The strip runs top left, top right, bottom left, bottom right. Its first triangle then has a
    // cross product along -z, towards the front camera, which stands at z = -3.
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
    // Each pair of indices is one line, so the three rays share vertex 0 as their common start.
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
    // The same solid effect serves as the second pass of glow and as the whole effect of the
    // sparkle entry, so a change to it shows in both.
    glow->SetNextPass(solid);
    scene.modelEntries.push_back({"display", "gem", glow});
    scene.modelEntries.push_back({"display", "sparkle", solid});
    return scene;
}

constexpr int kTubeSides = 8;
constexpr int kTubeRings = 5;
constexpr float kTubeRadius = 0.3f;

TGfxMaterial Material(float r, float g, float b) {
    TGfxMaterial material;
    material.diffuse = {r, g, b, 1.0f};
    material.ambient = {r, g, b, 1.0f};
    return material;
}

// The influences of a tube vertex at a height: the hip below y = 1, the knee above, both at y = 1.
TSkinVertex LimbInfluence(float y) {
    TSkinVertex v;
    v.indices[0] = y < 1.0f ? 0 : 1;
    v.weights[0] = 1.0f;
    if (y == 1.0f) {
        v.indices[0] = 0, v.indices[1] = 1;
        v.weights[0] = v.weights[1] = 0.5f;
    }
    return v;
}

// A tube along y from 0 to 2 with smooth (radial) normals and closed ends.
std::shared_ptr<TSkinMesh> MakeLimbSkin() {
    std::vector<TLitVertex> vertices;
    std::vector<TSkinVertex> influences;
    std::vector<uint16_t> indices;
    for (int ring = 0; ring < kTubeRings; ++ring) {
        const float y = 2.0f * ring / (kTubeRings - 1);
        // Vertices and influences grow in step here and for the cap centres below, since each
        // influence belongs to the vertex at the same position.
        for (int side = 0; side < kTubeSides; ++side) {
            const float angle = 2.0f * std::numbers::pi_v<float> * side / kTubeSides;
            const float c = std::cos(angle), s = std::sin(angle);
            vertices.push_back(TLitVertex{kTubeRadius * c, y, kTubeRadius * s, c, 0, s, 0, 0});
            influences.push_back(LimbInfluence(y));
        }
    }
    // Front faces wind so that the cross product of their first two edges points outwards.
    auto triangle = [&](uint16_t a, uint16_t b, uint16_t c, const TVec3& outwards) {
        auto at = [&](uint16_t i) { return TVec3(vertices[i].x, vertices[i].y, vertices[i].z); };
        if (Dot(Cross(at(b) - at(a), at(c) - at(a)), outwards) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    };
    auto index = [](int ring, int side) {
        // The modulo closes the tube: side 8 is side 0 of the same ring, so no seam vertices are
        // needed.
        return static_cast<uint16_t>(ring * kTubeSides + side % kTubeSides);
    };
    for (int ring = 0; ring + 1 < kTubeRings; ++ring) {
        for (int side = 0; side < kTubeSides; ++side) {
            const TLitVertex& v = vertices[index(ring, side)];
            const TVec3 outwards(v.nx, 0, v.nz);
            triangle(index(ring, side), index(ring + 1, side), index(ring + 1, side + 1), outwards);
            triangle(index(ring, side), index(ring + 1, side + 1), index(ring, side + 1), outwards);
        }
    }
    // The caps reuse the rim vertices, which keep their radial normals; only the new centre has a
    // normal along y. The centre must be appended before its triangles, as the triangle lambda
    // reads positions back from vertices.
    for (const int ring : {0, kTubeRings - 1}) {
        const float y = ring == 0 ? 0.0f : 2.0f;
        const float facing = ring == 0 ? -1.0f : 1.0f;
        const auto centre = static_cast<uint16_t>(vertices.size());
        vertices.push_back(TLitVertex{0, y, 0, 0, facing, 0, 0, 0});
        influences.push_back(LimbInfluence(y));
        for (int side = 0; side < kTubeSides; ++side)
            triangle(centre, index(ring, side), index(ring, side + 1), TVec3(0, facing, 0));
    }
    std::shared_ptr<TMeshImpl> tube =
        TMeshImpl::Create("tube", std::move(vertices), std::move(indices), Gfx::PT_TRIANGLELIST);
    TMat4 kneeBind;
    // This undoes the knee's rest transform in MakeLimbSkeleton: a vertex at y = 1.5 is at 0.5 in
    // the knee's space, and the bone's +1 brings it back to 1.5. Change the two together.
    kneeBind[1][3] = -1.0f; // the knee's space starts one unit up
    return TSkinMesh::Create("limbSkin", tube, std::move(influences), {TMat4(), kneeBind}, {"hip", "knee"});
}

// A small octahedron just beyond the end of the shin (one unit along it), its normals generated.
std::shared_ptr<TMeshImpl> MakeStud() {
    // Positions are in the shin's space. The lower tip is at 1.2 - 0.2 = 1.0, which at rest is y =
    // 2, just touching the end of the tube.
    const float r = 0.2f;
    const TVec3 centre(0, 1.2f, 0);
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;
    for (const float tipY : {r, -r}) {
        const TVec3 tip = centre + TVec3(0, tipY, 0);
        for (int i = 0; i < 4; ++i) {
            const float a0 = std::numbers::pi_v<float> / 2 * i, a1 = std::numbers::pi_v<float> / 2 * (i + 1);
            TVec3 b = centre + TVec3(r * std::cos(a0), 0, r * std::sin(a0));
            TVec3 c = centre + TVec3(r * std::cos(a1), 0, r * std::sin(a1));
            // Outwards is measured from the stud's own centre. AddFacet would not do, because the
            // origin lies outside this solid and the lower faces would be turned inwards.
            if (Dot(Cross(b - tip, c - tip), tip + b + c - centre * 3) < 0) std::swap(b, c);
            for (const TVec3& p : {tip, b, c}) {
                indices.push_back(static_cast<uint16_t>(vertices.size()));
                vertices.push_back(TLitVertex{p.x, p.y, p.z, 0, 0, 0, 0, 0});
            }
        }
    }
    return TMeshImpl::Create("stud", std::move(vertices), std::move(indices), Gfx::PT_TRIANGLELIST);
}

std::shared_ptr<TSkeleton> MakeLimbSkeleton() {
    TMat4 knee;
    knee[1][3] = 1.0f;
    // The third argument is the parent's index: -1 for the root, 0 for the hip. Skins name bones
    // ("knee"), while animation channels and hung meshes name nodes ("shin").
    return TSkeleton::Create("limb", {TBone("hip", "thigh", -1, TMat4()), TBone("knee", "shin", 0, knee)});
}

TQuat AboutZ(float degrees) {
    // A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives pi / 4, so z and
    // w are both about 0.707.
    const float half = degrees * std::numbers::pi_v<float> / 360.0f;
    return TQuat(0, 0, std::sin(half), std::cos(half));
}

std::shared_ptr<TSkeletalAnimation> MakeBend() {
    TBoneChannel shin;
    shin.nodeName = "shin";
    for (const float degrees : {0.0f, 45.0f, 90.0f}) {
        shin.rotations.push_back(AboutZ(degrees));
        // Every key repeats the knee's rest offset so that the shin turns in place, and each key
        // adds one value to all three tracks, because the reader refuses a channel whose counts
        // differ.
        shin.translations.push_back(TVec3(0, 1, 0));
        shin.scales.push_back(TVec3(1, 1, 1));
    }
    return TSkeletalAnimation::Create("bend", {shin}, 1.0f);
}

TZ3dScene BendScene() {
    TZ3dScene scene;
    std::shared_ptr<TCameraImpl> side = CreateCamera("side");
    side->SetMatrix(LookAt(TVec3(0.6f, 1.1f, -3.8f), TVec3(0.6f, 1.1f, 0)));
    scene.cameras.push_back(side);
    std::shared_ptr<TMeshImpl> stud = MakeStud();
    // The tube mesh is not put in scene.meshes; it reaches the writer only through its skin.
    std::shared_ptr<TSkinMesh> skin = MakeLimbSkin();
    scene.meshes.push_back(stud);
    scene.skins.push_back(skin);
    scene.animations.push_back(MakeBend());
    const std::shared_ptr<TSkeleton> skeleton = MakeLimbSkeleton();

    auto lit = std::make_shared<T3dEffect>();
    lit->SetMaterial(Material(0.95f, 0.72f, 0.25f));
    lit->RenderModeSet(TEffect::kBlendOpaque);
    auto ink = std::make_shared<TInkingEffect>();
    ink->SetInkColor(TVec4(0.16f, 0.05f, 0.1f, 1.0f));
    ink->SetLineWidth(5.0f);
    ink->RenderModeSet(TEffect::kBlendOpaque);
    lit->SetNextPass(ink);
    auto ruby = std::make_shared<T3dEffect>();
    ruby->SetMaterial(Material(0.85f, 0.1f, 0.3f));
    ruby->SetShadeMode(T3dEffect::kShadeFlat);
    ruby->RenderModeSet(TEffect::kBlendOpaque);
    auto toon = std::make_shared<TToonShadingEffect>();
    toon->SetMaterial(Material(0.4f, 0.75f, 0.95f));
    toon->RenderModeSet(TEffect::kBlendOpaque);

    TModel::TModelMeshData limb(skin);
    TModel::TModelMeshData hung(stud);
    hung.boneName = "shin";
    hung.flag = false;
    const struct {
        const char* name;
        std::shared_ptr<TEffect> limb;
        std::shared_ptr<TEffect> stud;
    } models[] = {{"inked", lit, ruby}, {"toon", toon, toon}};
    for (const auto& m : models) {
        TModel::TMeshDataList list;
        // Both models share the skeleton, the skin and the stud; only the effects are replaced
        // before each push. The inking pass has no entry of its own, as it hangs on lit as the
        // next pass.
        limb.effect = m.limb;
        hung.effect = m.stud;
        list.PushBack(limb);
        list.PushBack(hung);
        scene.models.push_back(std::make_shared<TSkinnedModel>(m.name, skeleton, list, TMat4()));
    }
    return scene;
}

} // namespace

// The rows of the rotation are filled so that x, y and z become columns, and the dot products move
// the eye to the origin. For the "side" camera the axes are the world's and the translation is
// (-0.6, -1.1, 3.8), so its target lands at (0, 0, 3.8), straight ahead. The eye must differ from
// the target and not look straight up or down, or a zero vector gets normalized.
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
    for (const auto& skin : skins)
        writer.AddSkin(*skin);
    for (const auto& animation : animations)
        writer.AddAnimation(*animation);
    TsProtoBuf::Model* model = nullptr;
    for (const TModelEntry& entry : modelEntries) {
        // Only the latest model is compared, so entries of one model must stand next to each
        // other; a name that returns after another starts a second model.
        if (!model || model->name() != entry.model) {
            model = &writer.AddModel();
            model->set_name(entry.model);
            ToMessage(TMat4(), *model->mutable_transform());
        }
        TsProtoBuf::Model_MeshData* data = model->add_mesh_data();
        data->set_mesh_name(entry.mesh);
        data->set_flag(true);
        // An entry may lack an effect. Calling mutable_effect would already mark the field as set,
        // so it is left alone then. The pointers in the other lists are dereferenced unchecked and
        // must not be null.
        if (entry.effect) entry.effect->SaveToMessage(*data->mutable_effect());
    }
    for (const auto& skinned : models)
        writer.AddModel(*skinned);
}

std::vector<std::string> Z3dSceneNames() {
    return {"gem", "sampler", "bend"};
}

// Keep these names in step with Z3dSceneNames: a name listed there but not handled here would
// yield an empty scene, which the command-line tool would write out as if it were complete.
TZ3dScene MakeZ3dScene(const std::string& name) {
    if (name == "gem") return GemScene();
    if (name == "sampler") return SamplerScene();
    if (name == "bend") return BendScene();
    return TZ3dScene();
}

} // namespace TS50
