// Seeds for the .z3d harness: the writer's scenes, an empty file, and small files of the cases a
// reader must refuse or repair (an index beyond its vertices, a vertex without a normal, two
// meshes of one name, a skin without its mesh; skins whose influences do not fit their bones or
// vertices, a skeleton whose parent comes after its child, channels short of keys, keys without a
// duration, a skin bound to bones its skeleton lacks); files of empty records, each of which
// would cost a whole object; and the costly shapes of records whose objects outweigh their bytes,
// each padded to just within the parser's bound (over the bound of a load) and to just within the
// bound of a load.
#include "core/model/MessageConversion.h"
#include "core/model/TMeshImpl.h"
#include "core/model/proto/z3dfile.pb.h"
#include "tools/z3dwrite/TZ3dWriter.h"
#include "tools/z3dwrite/Z3dCostlyFiles.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <fstream>
#include <string>
#include <vector>

using namespace TS50;

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TsProtoBuf::Mesh Triangle(const char* name, uint32_t lastIndex, int vertexType) {
    TsProtoBuf::Mesh mesh;
    mesh.set_name(name);
    mesh.set_vertex_type(static_cast<TsProtoBuf::VertexFormat>(vertexType));
    for (int i = 0; i < 3; ++i) {
        TsProtoBuf::Vec3* p = mesh.add_vertices()->mutable_position();
        p->set_x(static_cast<float>(i == 1));
        p->set_y(static_cast<float>(i == 2));
        p->set_z(0);
    }
    for (const uint32_t index : {0u, 1u, lastIndex})
        mesh.add_indices(index);
    return mesh;
}

// A skin over a triangle, bound to bones a and b, with the influences given per vertex.
TsProtoBuf::Skin SkinOf(const char* name, const std::vector<std::vector<uint32_t>>& influences) {
    TsProtoBuf::Skin skin;
    skin.set_name(name);
    *skin.mutable_mesh() = Triangle((std::string(name) + "Mesh").c_str(), 2, 1);
    for (const auto& vertex : influences) {
        auto* data = skin.add_vertex_skin_data();
        for (const uint32_t index : vertex) {
            data->add_bone_indices(index);
            data->add_weights(1.0f / static_cast<float>(vertex.size()));
        }
    }
    for (const char* bone : {"a", "b"}) {
        skin.add_bone_names(bone);
        TS50::ToMessage(TS50::TMat4(), *skin.add_bind_matrices());
    }
    return skin;
}

TsProtoBuf::SkeletalAnimation Animation(const char* name, float duration, int keys, int translations) {
    TsProtoBuf::SkeletalAnimation animation;
    animation.set_name(name);
    animation.set_duration(duration);
    auto* channel = animation.add_channels();
    channel->set_bone_name("nb");
    for (int i = 0; i < keys; ++i) {
        TS50::ToMessage(TS50::TQuat(0, 0, 0, 1), *channel->add_rotations());
        TS50::ToMessage(TS50::TVec3(1, 1, 1), *channel->add_scales());
    }
    for (int i = 0; i < translations; ++i)
        TS50::ToMessage(TS50::TVec3(0, static_cast<float>(i), 0), *channel->add_translations());
    return animation;
}

// A model of the skin name over a skeleton of bones a (root) and b, b's parent given.
TsProtoBuf::Model ModelOf(const char* name, const char* skin, int parentOfB) {
    TsProtoBuf::Model model;
    model.set_name(name);
    auto* skeleton = model.mutable_skeleton();
    skeleton->set_name("rig");
    auto* a = skeleton->add_bone();
    a->set_name("a"), a->set_node_id("na"), a->set_parent_index(-1);
    auto* b = skeleton->add_bone();
    b->set_name("b"), b->set_node_id("nb"), b->set_parent_index(parentOfB);
    model.add_mesh_data()->set_mesh_name(skin);
    auto* hung = model.add_mesh_data();
    hung->set_mesh_name("fits");
    hung->set_bone_name("nb");
    return model;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    for (const std::string& scene : Z3dSceneNames()) {
        TZ3dWriter writer;
        MakeZ3dScene(scene).WriteTo(writer);
        Write(folder + "/" + scene + ".z3d", writer.Serialize());
    }
    Write(folder + "/empty.z3d", std::string());

    TsProtoBuf::Z3dFile file;
    *file.add_meshes() = Triangle("fits", 2, 1);
    *file.add_meshes() = Triangle("beyond", 3, 1);
    *file.add_meshes() = Triangle("fits", 65538, 2);
    file.add_cameras()->set_name("eye");
    Write(folder + "/meshes.z3d", file.SerializeAsString());

    file.add_skins()->set_name("no mesh");
    Write(folder + "/incomplete.z3d", file.SerializePartialAsString());

    TsProtoBuf::Z3dFile skins;
    *skins.add_meshes() = Triangle("fits", 2, 1);
    *skins.add_skins() = SkinOf("sound", {{0}, {0, 1}, {1}});
    *skins.add_skins() = SkinOf("bare", {{}, {}, {1}});
    *skins.add_skins() = SkinOf("five", {{0, 1, 0, 1, 0}, {0}, {1}});
    *skins.add_skins() = SkinOf("beyond", {{0}, {2}, {1}});
    *skins.add_skins() = SkinOf("short", {{0}, {1}});
    TsProtoBuf::Skin fewerWeights = SkinOf("weights", {{0, 1}, {0}, {1}});
    fewerWeights.mutable_vertex_skin_data(0)->mutable_weights()->RemoveLast();
    *skins.add_skins() = fewerWeights;
    TsProtoBuf::Skin lacking = SkinOf("lacking", {{0}, {1}, {1}});
    lacking.set_bone_names(1, "c");
    *skins.add_skins() = lacking;
    *skins.add_skeletal_animations() = Animation("wave", 1.0f, 3, 3);
    *skins.add_skeletal_animations() = Animation("short", 1.0f, 3, 2);
    *skins.add_skeletal_animations() = Animation("still", 0.0f, 2, 2);
    *skins.add_skeletal_animations() = Animation("pose", 0.0f, 1, 1);
    *skins.add_models() = ModelOf("good", "sound", 0);
    *skins.add_models() = ModelOf("lacking", "lacking", 0);
    *skins.add_models() = ModelOf("bare", "bare", 0);
    *skins.add_models() = ModelOf("backwards", "sound", 1);
    Write(folder + "/skins.z3d", skins.SerializeAsString());

    // 64 kB each of empty channels, empty vertices and empty bone names.
    TsProtoBuf::Z3dFile empties;
    auto* channels = empties.add_skeletal_animations();
    channels->set_name("empty");
    auto* vertices = empties.add_meshes();
    vertices->set_name("empty");
    TsProtoBuf::Skin* names = empties.add_skins();
    names->set_name("empty");
    *names->mutable_mesh() = Triangle("named", 2, 1);
    for (int i = 0; i < 10000; ++i) {
        channels->add_channels();
        vertices->add_vertices();
        names->add_bone_names();
    }
    Write(folder + "/empty-records.z3d", empties.SerializePartialAsString());

    // Read by the harness as "fuzz.z3d": its objects' keys begin with "fuzz".
    const size_t costly = 16 << 10;
    for (const std::string& shape : CostlyZ3dShapeNames()) {
        const size_t parsed = PaddingWithinZ3dBound(TZ3dBound::kParse, shape, costly, 4);
        const size_t loaded = PaddingWithinZ3dBound(TZ3dBound::kLoad, shape, costly, 4);
        // Each shape as the parser lets it through must be over the bound of a load.
        if (parsed >= loaded) return 1;
        Write(folder + "/" + shape + ".z3d", MakeCostlyZ3dFile(shape, costly, parsed));
        Write(folder + "/" + shape + "-within.z3d", MakeCostlyZ3dFile(shape, costly, loaded));
    }
    return 0;
}
