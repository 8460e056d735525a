// Seeds for the .z3d harness: the writer's scenes, an empty file, and small files of the cases a
// reader must refuse or repair (an index beyond its vertices, a vertex without a normal, two
// meshes of one name, a skin without its mesh).
#include "core/model/TMeshImpl.h"
#include "core/model/proto/z3dfile.pb.h"
#include "tools/z3dwrite/TZ3dWriter.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <fstream>
#include <string>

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
    return 0;
}
