/*
 * Generates .z3d files in memory from shape counts, with no input files. MakeZ3dModelFile builds
 * quads, skinned tubes and animations, adds them to one TZ3dWriter, then ties them together with a
 * skeleton and a model. The parts agree through names and numbers alone: "bone" names link skins
 * to the skeleton, "node" names link animations and rigid parts to it, and all use the same bone
 * count. MakeRefusedAnimationsZ3dFile bypasses the runtime classes and fills the protobuf message
 * directly.
 */
#include "tools/z3dwrite/Z3dModelFiles.h"

#include "core/model/T3dEffect.h"
#include "core/model/TBoneChannel.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/model/proto/z3dfile.pb.h"
#include "tools/z3dwrite/TZ3dWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace TS50 {

namespace {

std::string Numbered(const char* stem, int i) {
    return stem + std::to_string(i);
}

// The height goes into row 1, column 3: translations sit in the last column.
TMat4 Raised(float y) {
    TMat4 m;
    m[1][3] = y;
    return m;
}

// A unit quad facing -z, at a height, its texture coordinates the picture's corners.
std::shared_ptr<TMeshImpl> MakeQuad(int i) {
    // Lays the quads out in rows of ten: quad 23 has its lower left corner at (3, 2).
    const float x = static_cast<float>(i % 10), y = static_cast<float>(i / 10);
    std::vector<TLitVertex> vertices = {{x, y, 0, 0, 0, -1, 0, 1},
                                        {x + 1, y, 0, 0, 0, -1, 1, 1},
                                        {x + 1, y + 1, 0, 0, 0, -1, 1, 0},
                                        {x, y + 1, 0, 0, 0, -1, 0, 0}};
    // Both triangles are wound so that the cross product of their edges, taken in index order,
    // points along -z like the normals.
    return TMeshImpl::Create(Numbered("part", i).c_str(), std::move(vertices), {0, 2, 1, 0, 3, 2},
                             Gfx::PT_TRIANGLELIST);
}

// An open tube of radius 0.3 around the y axis, as tall as the number of bones, with one influence
// pushed for every vertex in the same order.
std::shared_ptr<TSkinMesh> MakeTube(int i, int bones) {
    constexpr int kRings = 12, kSides = 8;
    std::vector<TLitVertex> vertices;
    std::vector<TSkinVertex> influences;
    std::vector<uint16_t> indices;
    for (int ring = 0; ring < kRings; ++ring) {
        // Dividing by kRings - 1 puts the last ring exactly at height bones.
        const float y = static_cast<float>(bones) * ring / (kRings - 1);
        for (int side = 0; side < kSides; ++side) {
            const float angle = 2.0f * std::numbers::pi_v<float> * side / kSides;
            const float c = std::cos(angle), s = std::sin(angle);
            vertices.push_back(TLitVertex{0.3f * c, y, 0.3f * s, c, 0, s, 0, 0});
            TSkinVertex influence;
            // Each ring follows a single bone at full weight. With 4 bones, rings 0 to 2 follow
            // bone 0 and rings 3 to 5 bone 1; with more than 12 bones, some get no ring.
            influence.indices[0] = static_cast<uint16_t>(std::min(ring * bones / kRings, bones - 1));
            influence.weights[0] = 1.0f;
            influences.push_back(influence);
            if (ring + 1 < kRings) {
                // The modulo joins the last side back to the first: side 7 uses vertex 8 % 8 = 0
                // of its ring.
                const auto at = [&](int r, int k) { return static_cast<uint16_t>(r * kSides + k % kSides); };
                indices.insert(indices.end(), {at(ring, side), at(ring + 1, side), at(ring + 1, side + 1),
                                               at(ring, side), at(ring + 1, side + 1), at(ring, side + 1)});
            }
        }
    }
    std::vector<TMat4> binds;
    std::vector<str> names;
    for (int bone = 0; bone < bones; ++bone) {
        // The inverse of the bone's rest position in the chain MakeZ3dModelFile builds: bone 3
        // rests at 0 + 1 + 1 + 1 = 3, so its matrix lowers by 3. Change one and the other must
        // follow.
        binds.push_back(Raised(-static_cast<float>(bone)));
        names.push_back(Numbered("bone", bone).c_str());
    }
    auto tube = TMeshImpl::Create(Numbered("tube", i).c_str(), std::move(vertices), std::move(indices),
                                  Gfx::PT_TRIANGLELIST);
    return TSkinMesh::Create(Numbered("skin", i).c_str(), tube, std::move(influences), binds, names);
}

std::shared_ptr<TSkeletalAnimation> MakeSway(int i, int bones) {
    std::vector<TBoneChannel> channels;
    for (int bone = 0; bone < bones; ++bone) {
        TBoneChannel channel;
        channel.nodeName = Numbered("node", bone).c_str();
        for (int key = 0; key < 30; ++key) {
            // Half the angle, as a quaternion about z needs: key 5 of animation 2 gives 0.07, a
            // turn of 0.14 radians. The number i makes each animation start at a different angle.
            const float half = 0.01f * static_cast<float>(key + i);
            channel.rotations.push_back(TQuat(0, 0, std::sin(half), std::cos(half)));
            // Repeats the offsets of the skeleton's chain, so that the bones keep their length
            // while they turn.
            channel.translations.push_back(TVec3(0, bone == 0 ? 0.0f : 1.0f, 0));
            channel.scales.push_back(TVec3(1, 1, 1));
        }
        channels.push_back(channel);
    }
    return TSkeletalAnimation::Create(Numbered("anim", i).c_str(), std::move(channels), 1.0f);
}

} // namespace

std::string MakeZ3dModelFile(const TZ3dModelShape& shape) {
    // At least one bone, since the parts are spread by a modulo of this count below.
    const int bones = std::max(shape.bones, 1);
    TZ3dWriter writer;
    std::vector<std::shared_ptr<TMesh>> parts;
    for (int i = 0; i < shape.parts; ++i) {
        parts.push_back(MakeQuad(i));
        writer.AddMesh(*parts.back());
    }
    std::vector<std::shared_ptr<TMesh>> skins;
    for (int i = 0; i < shape.skins; ++i) {
        std::shared_ptr<TSkinMesh> skin = MakeTube(i, bones);
        writer.AddSkin(*skin);
        skins.push_back(skin);
    }
    for (int i = 0; i < shape.animations; ++i)
        writer.AddAnimation(*MakeSway(i, bones));

    // A single chain: each bone's parent is the one before it, and -1 marks the root.
    std::vector<TBone> chain;
    for (int bone = 0; bone < bones; ++bone)
        chain.emplace_back(Numbered("bone", bone).c_str(), Numbered("node", bone).c_str(), bone - 1,
                           Raised(bone == 0 ? 0.0f : 1.0f));
    const std::shared_ptr<TSkeleton> skeleton = TSkeleton::Create("rig", std::move(chain));
    TModel::TMeshDataList entries;
    auto lit = std::make_shared<T3dEffect>();
    lit->RenderModeSet(TEffect::kBlendOpaque);
    // Parts go in before skins, so that entry i belongs to part i when the textures are set below.
    // They are spread over the nodes in turn: with 4 bones, part 5 hangs on node1.
    for (size_t i = 0; i < parts.size(); ++i) {
        TModel::TModelMeshData entry(parts[i]);
        entry.boneName = Numbered("node", static_cast<int>(i) % bones).c_str();
        entry.effect = lit;
        entries.PushBack(entry);
    }
    for (const auto& skin : skins) {
        TModel::TModelMeshData entry(skin);
        entry.effect = lit;
        entries.PushBack(entry);
    }
    TSkinnedModel model("display", skeleton, entries, TMat4());
    // Saved through the bare entry rather than AddModel(TModel&), which returns nothing, because
    // the texture names are still to be written into it. With 3 textures, part 4 names
    // "part1.png", or "part1.png?copy4" with copies, which makes every name distinct.
    TsProtoBuf::Model& message = writer.AddModel();
    model.SaveToMessage(message);
    // The pictures the parts name (an effect built in code names only a texture it holds).
    if (shape.textures > 0)
        for (int i = 0; i < shape.parts; ++i)
            message.mutable_mesh_data(i)->mutable_effect()->mutable_basic_effect()->set_texture(
                Numbered("part", i % shape.textures) + ".png" + (shape.copies ? Numbered("?copy", i) : ""));
    return writer.Serialize();
}

// The one channel has two rotation keys but a single translation and scale, unlike those of
// MakeSway, whose three lists are equally long.
std::string MakeRefusedAnimationsZ3dFile(size_t bytes) {
    TsProtoBuf::Z3dFile one;
    TsProtoBuf::SkeletalAnimation* animation = one.add_skeletal_animations();
    animation->set_name("broken");
    animation->set_duration(1.0f);
    TsProtoBuf::SkeletalAnimation_AnimationChannel* channel = animation->add_channels();
    channel->set_bone_name("node0");
    for (int key = 0; key < 2; ++key) {
        TsProtoBuf::Vec4* rotation = channel->add_rotations()->mutable_xyzw();
        rotation->set_x(0), rotation->set_y(0), rotation->set_z(0), rotation->set_w(1);
    }
    TsProtoBuf::Vec3* translation = channel->add_translations();
    translation->set_x(0), translation->set_y(0), translation->set_z(0);
    TsProtoBuf::Vec3* scale = channel->add_scales();
    scale->set_x(1), scale->set_y(1), scale->set_z(1);
    // Records of a repeated field follow one another: the file is the record repeated.
    const std::string record = one.SerializeAsString();
    std::string file;
    // Whole records only, so the result may fall short of bytes: were a record 60 bytes, asking
    // for 200 would give three, 180 bytes. It exceeds bytes only when a single record does.
    const size_t count = std::max<size_t>(bytes / record.size(), 1);
    file.reserve(count * record.size());
    for (size_t i = 0; i < count; ++i)
        file += record;
    return file;
}

} // namespace TS50
