/*
 * Turns runtime meshes, skins, models and animations into the text of one COLLADA document. Each
 * Add method appends XML to the stream of its own section, and GetText joins the streams in a
 * fixed order, so the order of the Add calls does not affect how the sections are arranged.
 * Sections refer to each other only by ids made from object names, so names must be unique and
 * whatever is referred to must be added as well. Materials are not added directly: they are
 * written the first time a model's node uses their effect. Lengths are divided by the document's
 * unit on the way out, while directions, scales and texture coordinates are not.
 */
#include "tools/daewrite/TDaeWriter.h"

#include "core/base/TColor.h"
#include "core/base/TQuat.h"
#include "core/model/T3dEffect.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/render/TGfxTypes.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <charconv>
#include <fstream>
#include <vector>

namespace TS50 {

namespace {

// The shortest text that reads back as the same float.
std::string Number(float value) {
    // 32 characters are enough for the shortest form of a float. to_chars ignores the locale, so
    // the decimal separator is a point on every machine.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Floats go through Number because std::to_string prints six fixed decimals and would turn
// 0.0000001 into 0.000000. An empty vector gives empty text.
template <class T> std::string List(const std::vector<T>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ' ';
        if constexpr (std::is_same_v<T, float>)
            text += Number(values[i]);
        else
            text += std::to_string(values[i]);
    }
    return text;
}

// A source of floats read count rows of the named parameters at a time.
std::string FloatSource(const std::string& id, const std::vector<float>& values,
                        const std::vector<std::string>& params, const char* type = "float") {
    // A float4x4 parameter covers 16 floats, while a plain one covers a single float. Twelve
    // values with X, Y and Z give stride 3 and count 4; 32 values of matrices give stride 16 and
    // count 2. The number of values should be a multiple of the stride, as the division drops a
    // remainder.
    const size_t stride = std::string(type) == "float4x4" ? 16 : params.size();
    std::string text = "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
                       std::to_string(values.size()) + "\">" + List(values) +
                       "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
                       std::to_string(values.size() / stride) + "\" stride=\"" + std::to_string(stride) +
                       "\">";
    for (const std::string& param : params)
        text += "<param name=\"" + param + "\" type=\"" + type + "\"/>";
    return text + "</accessor></technique_common></source>\n";
}

std::string Color(const char* element, const TGfxColorValue& c) {
    return std::string("<") + element + "><color>" + Number(c.r) + " " + Number(c.g) + " " + Number(c.b) +
           " " + Number(c.a) + "</color></" + element + ">";
}

} // namespace

// The unit is a divisor throughout and must be above zero. With 0.01, a runtime length of 2 is
// written as 200.
TDaeWriter::TDaeWriter(float meter) : m_meter(meter) {}

// Writes the matrix row by row. Only the translation, the last column of the first three rows, is
// a length and gets divided by the unit; rotation, scale and the bottom row are the same in every
// unit.
std::string TDaeWriter::Matrix(const TMat4& matrix) const {
    std::vector<float> values;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            values.push_back(column == 3 && row < 3 ? matrix[row][column] / m_meter : matrix[row][column]);
    return List(values);
}

// Writes the vertices as three parallel sources, positions, normals or colours, and texture
// coordinates, all in vertex order, so one index serves for all three.
void TDaeWriter::AddMesh(const TMeshImpl& mesh) {
    const char* element = nullptr;
    const int indices = mesh.GetIndexCount();
    int count = 1;
    switch (mesh.GetPrimitiveType()) {
    case Gfx::PT_TRIANGLELIST:
        // List types count their primitives, so 12 indices make 4 triangles or 6 lines. Strips and
        // fans put all their indices into one primitive and keep the count of 1.
        element = "triangles", count = indices / 3;
        break;
    case Gfx::PT_LINELIST:
        element = "lines", count = indices / 2;
        break;
    case Gfx::PT_TRIANGLESTRIP:
        element = "tristrips";
        break;
    case Gfx::PT_TRIANGLEFAN:
        element = "trifans";
        break;
    case Gfx::PT_LINESTRIP:
        element = "linestrip";
        break;
    default:
        // Leaves before anything is written, so an unsupported type does not leave half a geometry
        // behind.
        return;
    }
    const std::string id = mesh.GetName().CStr();
    std::vector<float> positions, seconds, uvs;
    // A mesh has either lit vertices, which carry normals, or coloured ones. This choice decides
    // both the vertex array that is read and the meaning of the second source.
    const bool lit = mesh.GetLitVertices() != nullptr;
    for (int i = 0; i < mesh.GetVertexCount(); ++i) {
        float x, y, z, u, v;
        if (lit) {
            const TLitVertex& vertex = mesh.GetLitVertices()[i];
            x = vertex.x, y = vertex.y, z = vertex.z, u = vertex.u, v = vertex.v;
            seconds.insert(seconds.end(), {vertex.nx, vertex.ny, vertex.nz});
        } else {
            const TColorVertex& vertex = mesh.GetColoredVertices()[i];
            x = vertex.x, y = vertex.y, z = vertex.z, u = vertex.u, v = vertex.v;
            const TColor colour(vertex.color);
            // Channels go from 0-255 to 0-1, and alpha is not written. Blue alone gets half a step
            // more: 10 is written as 10.5 / 255, about 0.0412, which still gives 10 when
            // multiplied by 255 and cut to a whole number. Blue 255 comes out slightly above 1.
            seconds.insert(seconds.end(), {colour.GetRed() / 255.0f, colour.GetGreen() / 255.0f,
                                           (colour.GetBlue() + 0.5f) / 255.0f});
        }
        positions.insert(positions.end(), {x / m_meter, y / m_meter, z / m_meter});
        // COLLADA measures v from the bottom of the texture, so the runtime's value is flipped:
        // 0.25 becomes 0.75.
        uvs.insert(uvs.end(), {u, 1.0f - v});
    }
    const char* second = lit ? "NORMAL" : "COLOR";
    // The ids are the mesh name plus a suffix. The material symbol "surface" has to match the one
    // in Instance, or the material is not bound to these primitives.
    m_geometries << "<geometry id=\"" << id << "\"><mesh>\n"
                 << FloatSource(id + "-positions", positions, {"X", "Y", "Z"})
                 << FloatSource(id + "-seconds", seconds,
                                lit ? std::vector<std::string>{"X", "Y", "Z"}
                                    : std::vector<std::string>{"R", "G", "B"})
                 << FloatSource(id + "-uvs", uvs, {"S", "T"}) << "<vertices id=\"" << id
                 << "-vertices\"><input semantic=\"POSITION\" source=\"#" << id
                 << "-positions\"/></vertices>\n<" << element << " material=\"surface\" count=\"" << count
                 << "\"><input semantic=\"VERTEX\" source=\"#" << id
                 << "-vertices\" offset=\"0\"/><input semantic=\"" << second << "\" source=\"#" << id
                 << "-seconds\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#" << id
                 << "-uvs\" offset=\"2\" set=\"0\"/><p>";
    // Each corner names one index per input offset, so vertex 5 is written as "5 5 5".
    for (int i = 0; i < indices; ++i) {
        const unsigned index = mesh.GetIndices()[i];
        m_geometries << (i ? " " : "") << index << ' ' << index << ' ' << index;
    }
    m_geometries << "</p></" << element << ">\n</mesh></geometry>\n";
}

// Refers to the geometry by the name of the skin's source mesh, which AddMesh has to write
// separately. Joint names and bind matrices are matched by position, so the palette must be in the
// order of the bone names.
void TDaeWriter::AddSkin(const TSkinMesh& skin) {
    const std::string id = skin.GetName().CStr();
    std::string names;
    // The list is separated by spaces, so a bone name with a space in it would read as two joints.
    for (const str& name : skin.GetBoneNames())
        names += (names.empty() ? "" : " ") + std::string(name.CStr());
    std::vector<float> binds;
    for (const TSkinPaletteEntry& entry : skin.GetPalette()) {
        // The bind pose's translation in the document's unit: the import scales it back.
        TMat4 pose = entry.bind.Inverse();
        // Dividing the translation of the inverse matrix directly would only be right without
        // rotation or scale, so the pose itself is changed and inverted again. A bone at 2 goes to
        // 200 when the unit is 0.01.
        for (int row = 0; row < 3; ++row)
            pose[row][3] /= m_meter;
        // With a unit of 1 the original matrix is used as it is, which avoids the rounding of two
        // inversions.
        const TMat4 bind = m_meter == 1.0f ? entry.bind : pose.Inverse();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                binds.push_back(bind[row][column]);
    }
    std::vector<float> weights;
    std::vector<int> vcount, v;
    for (const TSkinVertex& vertex : skin.GetSkinVertices()) {
        int influences = 0;
        // Stops at the first zero weight, so a vertex must have its used influences first; any
        // after a zero are lost.
        for (int l = 0; l < TSkinVertex::kInfluences && vertex.weights[l] != 0; ++l) {
            ++influences;
            // In COLLADA, joint index -1 binds the weight to the bind shape instead of a bone.
            v.push_back(vertex.indices[l] == TSkinVertex::kNoBone ? -1 : vertex.indices[l]);
            // Must come before the weight is appended, as the current size is the index it is
            // about to get. If the first vertex has two influences, the second vertex's pairs
            // start at weight 2.
            v.push_back(static_cast<int>(weights.size()));
            weights.push_back(vertex.weights[l]);
        }
        // Tells the reader how many joint and weight pairs of the flat list belong to this vertex.
        // A vertex without influences still needs its 0, or the later ones would shift.
        vcount.push_back(influences);
    }
    const size_t bones = skin.GetBoneNames().size();
    // The bind shape matrix is the identity, so the mesh's positions are taken as they stand.
    m_controllers
        << "<controller id=\"" << id << "\"><skin source=\"#" << skin.GetSource()->GetName().CStr()
        << "\">\n<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n<source id=\"" << id
        << "-joints\"><Name_array id=\"" << id << "-joints-array\" count=\"" << bones << "\">" << names
        << "</Name_array><technique_common><accessor source=\"#" << id << "-joints-array\" count=\"" << bones
        << "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>\n"
        << FloatSource(id + "-binds", binds, {"TRANSFORM"}, "float4x4")
        << FloatSource(id + "-weights", weights, {"WEIGHT"}) << "<joints><input semantic=\"JOINT\" source=\"#"
        << id << "-joints\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#" << id
        << "-binds\"/></joints>\n<vertex_weights count=\"" << vcount.size()
        << "\"><input semantic=\"JOINT\" source=\"#" << id
        << "-joints\" offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#" << id
        << "-weights\" offset=\"1\"/><vcount>" << List(vcount) << "</vcount><v>" << List(v)
        << "</v></vertex_weights>\n</skin></controller>\n";
}

// Returns the material id of an effect, writing the material on first use. Models that share an
// effect share the id. The map is keyed by address, so effects must stay alive as long as models
// are being added; a new effect at a freed address would get the old material.
std::string TDaeWriter::MaterialFor(const std::shared_ptr<TEffect>& effect) {
    const auto* lit = dynamic_cast<const T3dEffect*>(effect.get());
    // A null effect also ends up here. The empty id makes Instance leave out the material binding.
    if (!lit) return std::string();
    const auto found = m_materialIds.find(lit);
    if (found != m_materialIds.end()) return found->second;
    // The number is the map's size before insertion, so the ids run material0, material1 and so on
    // without gaps.
    const std::string id = "material" + std::to_string(m_materialIds.size());
    m_materialIds.emplace(lit, id);
    const TGfxMaterial& material = lit->GetMaterial();
    const char* shading = lit->GetShadeMode() == T3dEffect::kShadeFlat ? "constant" : "phong";
    m_effects << "<effect id=\"" << id << "-effect\"><profile_COMMON><technique sid=\"common\"><" << shading
              << ">" << Color("emission", material.emissive) << Color("ambient", material.ambient)
              << Color("diffuse", material.diffuse) << Color("specular", material.specular)
              << "<shininess><float>" << Number(material.power) << "</float></shininess></" << shading
              << "></technique></profile_COMMON></effect>\n";
    m_materials << "<material id=\"" << id << "\"><instance_effect url=\"#" << id
                << "-effect\"/></material>\n";
    return id;
}

// Builds one instance element; an empty material or skeleton leaves out its part. The skeleton
// must come before the material binding, as the COLLADA schema fixes that order.
std::string TDaeWriter::Instance(const char* kind, const std::string& url, const std::string& material,
                                 const std::string& skeleton) const {
    std::string text = std::string("<") + kind + " url=\"#" + url + "\">";
    if (!skeleton.empty()) text += "<skeleton>#" + skeleton + "</skeleton>";
    if (!material.empty())
        text += "<bind_material><technique_common><instance_material symbol=\"surface\" target=\"#" +
                material + "\"/></technique_common></bind_material>";
    return text + "</" + kind + ">";
}

// Writes the bones whose parent is the given index and calls itself for their children, starting
// from -1 for the roots. Each call goes through the whole bone list, so bones need not be sorted
// by parent. The depth only sets the indentation.
void TDaeWriter::WriteNodes(std::ostringstream& out, const TSkinnedModel& model, const TSkeleton& skeleton,
                            int parent, int depth) {
    const std::vector<TBone>& bones = skeleton.GetBones();
    // The cast is there only to call the accessor; the list is read and not changed.
    auto& entries = const_cast<TSkinnedModel&>(model).GetMeshDataList();
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].GetParentIndex() != parent) continue;
        const std::string node = bones[i].GetNodeName().CStr();
        // The id is the node name, which skeleton references and animation channels point to. The
        // sid is the joint name, the kind of name a skin's joint list uses.
        out << std::string(size_t(depth) * 2, ' ') << "<node id=\"" << node << "\" sid=\""
            << bones[i].GetJointName().CStr() << "\"><matrix>" << Matrix(bones[i].GetLocalMatrix())
            << "</matrix>";
        // Rigid meshes go inside their bone's node so that they move with it. Skins are left to
        // AddModel, and several meshes may hang on the same bone.
        for (auto it = entries.Begin(); !(it == entries.End()); ++it)
            if (it->mesh && !it->mesh->IsA(&TSkinMesh::ClassId) && it->boneName == bones[i].GetNodeName())
                out << Instance("instance_geometry", it->mesh->GetName().CStr(), MaterialFor(it->effect), "");
        out << "\n";
        // The children are written before the closing tag, which makes them nested nodes and their
        // matrices relative to this bone.
        WriteNodes(out, model, skeleton, static_cast<int>(i), depth + 1);
        out << std::string(size_t(depth) * 2, ' ') << "</node>\n";
    }
}

void TDaeWriter::AddModel(const TSkinnedModel& model) {
    const std::string id = model.GetName().CStr();
    const std::shared_ptr<TSkeleton>& skeleton = model.GetSkeleton();
    m_scenes << "<visual_scene id=\"" << id << "\">\n";
    std::string root;
    if (skeleton) {
        WriteNodes(m_scenes, model, *skeleton, -1, 1);
        // The first bone serves as the root that skins search for their joints, so it should be
        // the top of the tree.
        if (!skeleton->GetBones().empty()) root = skeleton->GetBones().front().GetNodeName().CStr();
    }
    auto& entries = const_cast<TSkinnedModel&>(model).GetMeshDataList();
    int part = 0;
    for (auto it = entries.Begin(); !(it == entries.End()); ++it) {
        if (!it->mesh) continue;
        const bool skinned = it->mesh->IsA(&TSkinMesh::ClassId);
        // WriteNodes has already placed these, and a second instance would draw the mesh twice. A
        // rigid mesh with an unknown bone, or in a model without a skeleton, still gets a node of
        // its own here.
        if (!skinned && skeleton && skeleton->FindNode(it->boneName) >= 0) continue; // in its bone's node
        // The number goes up only for nodes that are written: if a skin follows a mesh placed in
        // its bone, the skin is part0.
        m_scenes << "  <node id=\"" << id << "-part" << part++ << "\">"
                 << Instance(skinned ? "instance_controller" : "instance_geometry",
                             it->mesh->GetName().CStr(), MaterialFor(it->effect),
                             skinned ? root : std::string())
                 << "</node>\n";
    }
    m_scenes << "</visual_scene>\n";
    m_sceneInstances << "<scene><instance_visual_scene url=\"#" << id << "\"/></scene>\n";
}

// Opens and closes a library element for each animation, which keeps its channels together;
// GetText therefore adds no wrapper around this stream.
void TDaeWriter::AddAnimation(const TSkeletalAnimation& animation) {
    const float duration = animation.GetDuration();
    m_animations << "<library_animations>\n";
    int number = 0;
    for (const TBoneChannel& channel : animation.GetChannels()) {
        const std::string id = std::string(animation.GetName().CStr()) + "-" + std::to_string(number++);
        const size_t keys = channel.KeyCount();
        std::vector<float> times, matrices;
        for (size_t i = 0; i < keys; ++i) {
            // Spreads the keys from 0 to the duration: 5 keys over 2 seconds fall at 0, 0.5, 1,
            // 1.5 and 2. A single key is placed at the end, which also avoids dividing by zero.
            times.push_back(keys > 1 ? duration * static_cast<float>(i) / static_cast<float>(keys - 1)
                                     : duration);
            TMat4 key = channel.rotations[i].ToMatrix();
            const float scale[3] = {channel.scales[i].x, channel.scales[i].y, channel.scales[i].z};
            // Scaling the columns applies the scale before the rotation, along the bone's own
            // axes. Scaling rows would stretch the rotated result instead.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    key[row][column] *= scale[column];
            // Same conversion as for the node matrices, so animated and resting bones stay in one
            // unit.
            key[0][3] = channel.translations[i].x / m_meter;
            key[1][3] = channel.translations[i].y / m_meter;
            key[2][3] = channel.translations[i].z / m_meter;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    matrices.push_back(key[row][column]);
        }
        m_animations << "<animation id=\"" << id << "\">\n"
                     << FloatSource(id + "-times", times, {"TIME"})
                     << FloatSource(id + "-keys", matrices, {"TRANSFORM"}, "float4x4") << "<sampler id=\""
                     << id << "-sampler\"><input semantic=\"INPUT\" source=\"#" << id
                     << "-times\"/><input semantic=\"OUTPUT\" source=\"#" << id
                     << "-keys\"/></sampler>\n<channel source=\"#" << id << "-sampler\" target=\""
                     << channel.nodeName.CStr() << "/transform\"/>\n</animation>\n";
    }
    m_animations << "</library_animations>\n";
}

// The source mesh of each skin is added just before the skin. It should not be among the scene's
// meshes too, or its geometry id would appear twice. Models that are not skinned are passed over.
void TDaeWriter::AddScene(const TZ3dScene& scene) {
    for (const auto& mesh : scene.meshes)
        AddMesh(*mesh);
    for (const auto& skin : scene.skins) {
        AddMesh(*skin->GetSource());
        AddSkin(*skin);
    }
    for (const auto& model : scene.models)
        if (const auto* skinned = dynamic_cast<const TSkinnedModel*>(model.get())) AddModel(*skinned);
    for (const auto& animation : scene.animations)
        AddAnimation(*animation);
}

// Only reads the streams, so more objects can be added after it and the text taken again.
std::string TDaeWriter::GetText() const {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><unit name=\"unit\" meter=\""
        << Number(m_meter) << "\"/><up_axis>Y_UP</up_axis></asset>\n";
    out << "<library_effects>\n" << m_effects.str() << "</library_effects>\n";
    out << "<library_materials>\n" << m_materials.str() << "</library_materials>\n";
    out << "<library_geometries>\n" << m_geometries.str() << "</library_geometries>\n";
    out << "<library_controllers>\n" << m_controllers.str() << "</library_controllers>\n";
    out << m_animations.str();
    out << "<library_visual_scenes>\n" << m_scenes.str() << "</library_visual_scenes>\n";
    out << m_sceneInstances.str() << "</COLLADA>\n";
    return out.str();
}

bool TDaeWriter::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << GetText();
    // Flushing first brings out write errors, such as a full disk, before the result is read. If
    // the file did not open, the stream has already failed and this returns false.
    return static_cast<bool>(out.flush());
}

} // namespace TS50
