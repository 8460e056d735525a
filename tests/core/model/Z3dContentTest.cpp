// Meshes, cameras and the .z3d container: what a Mesh message builds (and refuses), normal
// generation, drawing through the renderer, and whole files written by the z3dwrite tool and read
// back through the asset manager, on the caller's thread and on the loader's.
#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/model/SubAssetKey.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TContainerFile.h"
#include "core/model/TDaeFile.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TModel.h"
#include "core/model/TModelLink.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TZ3dFile.h"
#include "core/model/Z3dParsing.h"
#include "core/model/proto/z3dfile.pb.h"
#include "core/render/T2dEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureCharge.h"
#include "core/sprite/TAnimation.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tools/z3dwrite/TZ3dWriter.h"
#include "tools/z3dwrite/Z3dCostlyFiles.h"
#include "tools/z3dwrite/Z3dModelFiles.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace TS50;

namespace {

// The writer runs as a separate process, so what the tests load has passed through a real file on
// disk and shares no memory with the scene that made it.
const std::string kTool = std::string(TS_BINARY_DIR) + "/bin/z3dwrite";

// A lit vertex at a position, without a normal.
TLitVertex At(float x, float y, float z) {
    // The three zeros after the position are the normal. TMeshImpl::Create takes an all-zero
    // normal as missing and makes one from the triangles around the vertex, so a test that wants
    // its own normal kept has to set a component after this call.
    return TLitVertex{x, y, z, 0, 0, 0, 0, 0};
}

TVec3 NormalOf(const TLitVertex& v) {
    return TVec3(v.nx, v.ny, v.nz);
}

// Normals come out of a square root and a division, so they are compared within a small tolerance;
// values that are only copied are compared exactly elsewhere.
void ExpectNear(const TVec3& a, const TVec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// Takes its argument by value because Normalize works in place; the caller's vector, often a
// temporary sum, stays as it was.
TVec3 Normalised(TVec3 v) {
    v.Normalize();
    return v;
}

// A Mesh message of count vertices (x = i) of a vertex type, with indices.
TsProtoBuf::Mesh MeshMessage(const char* name, int count, int vertexType, std::vector<uint32_t> indices) {
    TsProtoBuf::Mesh message;
    message.set_name(name);
    // The type is a plain int cast to the enum, so that a test can also ask for a value the
    // builder does not know, such as 3.
    message.set_vertex_type(static_cast<TsProtoBuf::VertexFormat>(vertexType));
    for (int i = 0; i < count; ++i) {
        TsProtoBuf::Vertex* v = message.add_vertices();
        v->mutable_position()->set_x(static_cast<float>(i));
        v->mutable_position()->set_y(0);
        v->mutable_position()->set_z(0);
        // Each colour carries the number of its vertex in the low bits, so vertex 4 gets
        // 0xFF000004 and a test can tell which vertex it is looking at. Other vertex types are
        // left without the field.
        if (vertexType == TsProtoBuf::VERTEX_COLORED) v->mutable_color()->set_argb(0xFF000000u + i);
    }
    for (const uint32_t index : indices)
        message.add_indices(index);
    return message;
}

// A user folder, a trace log and an asset manager that knows containers, as the program wires it.
class Z3dTest : public ::testing::Test {
protected:
    // The file index and the settings belong to the process and not to the fixture, so they are
    // emptied before the manager exists and again in TearDown; otherwise one test's files could be
    // found by the next. Loads such as TContainerFile::Load take no manager argument, yet what
    // they make turns up in this one, so it has to exist before a test body runs.
    void SetUp() override {
        RegisterCurrentThread();
        folder.MountEngineFolders();
        ClearFileIndex();
        ClearSettings();
        manager = std::make_unique<TAssetManager>();
        TModelLink::RegisterAssetTypes(*manager);
        std::filesystem::create_directories(folder / "user" / "models");
    }
    void TearDown() override {
        // The manager goes first, while the settings and the file index it was used with are still
        // in place.
        manager.reset();
        ClearSettings();
        ClearFileIndex();
    }

    // Writes bytes as user:models/<name>.
    void WriteFile(const std::string& name, const std::string& bytes) {
        // An ofstream makes no folders, so the folder part of the name must exist already; SetUp
        // makes models, and a test that writes deeper has to make the rest first. The stream
        // closes when this method returns, so the bytes are in the file before a load that
        // follows.
        std::ofstream out(folder / "user" / "models" / name, std::ios::binary);
        out << bytes;
    }

    // Runs the tool for a scene into user:models/<name>; its exit code.
    int RunTool(const std::string& scene, const std::string& name) {
        // The path is quoted for the shell, and the tool's own messages are dropped so that
        // expected failures do not clutter the test output.
        const std::string path = (folder / "user" / "models" / name).string();
        const int status = std::system((kTool + " " + scene + " '" + path + "' 2>/dev/null").c_str());
        // std::system returns a wait status and not an exit code, so it is unpacked here. A tool
        // ended by a signal gives -1, which no normal exit can give, and so never passes for
        // success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string LogText() const { return log.Text(); }

    // The order of these members matters: the log is opened inside the folder, so the folder must
    // be built before it, and as members are destroyed in reverse it also outlives the log.
    support::TTestFolder folder{"z3d"};
    support::TTraceLogCapture log{folder / "log"};
    std::unique_ptr<TAssetManager> manager;
};

using MeshTest = Z3dTest;
using ContainerTest = Z3dTest;

} // namespace

// --- Meshes ------------------------------------------------------------------------------------------

TEST_F(MeshTest, AColouredMessageBuildsAColouredMeshThatSavesAsItCame) {
    // The indices 0, 4 and 2 all lie below the vertex count of 5, so the message is accepted. The
    // first argument is the container's base name, which becomes the front part of the key the
    // mesh is registered under.
    std::shared_ptr<TMesh> mesh =
        CreateMeshFromMessage("models/ship", MeshMessage("Hull", 5, TsProtoBuf::VERTEX_COLORED, {0, 4, 2}));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetLitVertices(), nullptr);
    ASSERT_NE(mesh->GetColoredVertices(), nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 5);
    EXPECT_EQ(mesh->GetColoredVertices()[4].color, 0xFF000004u);
    EXPECT_EQ(mesh->GetColoredVertices()[4].x, 4.0f);
    EXPECT_EQ(mesh->GetLoadState(), kLoaded);
    EXPECT_STREQ(mesh->GetClassName(), "TMesh");
    EXPECT_TRUE(mesh->IsA(&TMesh::ClassId));
    EXPECT_TRUE(mesh->IsA(&TAsset::ClassId));
    // Registered under the container's base name; its own name stays plain.
    EXPECT_EQ(manager->FindAsset("models/ship<Hull>"), mesh);
    EXPECT_EQ(mesh->GetName(), str("Hull"));

    TsProtoBuf::Mesh saved;
    mesh->SaveToMessage(saved);
    EXPECT_EQ(saved.vertex_type(), TsProtoBuf::VERTEX_COLORED);
    ASSERT_EQ(saved.vertices_size(), 5);
    for (const TsProtoBuf::Vertex& v : saved.vertices()) {
        // The message had no texture coordinates, yet the saved one does: saving writes every
        // field the vertex type has, and leaves out the normal, which a coloured vertex lacks.
        EXPECT_TRUE(v.has_position() && v.has_color() && v.has_tex_coord());
        EXPECT_FALSE(v.has_normal());
    }
    // Read as a lit vertex, a coloured one has no normal.
    std::shared_ptr<TMesh> asLit = CreateMeshFromMessage("models/ship", [&] {
        // The copy keeps the vertices saved without normals and changes only how they are read.
        // Line lists get no generated normals, so the zero normal checked below is what the
        // missing field itself turned into.
        TsProtoBuf::Mesh copy = saved;
        copy.set_vertex_type(TsProtoBuf::VERTEX_LIT);
        copy.set_primitive_type(TsProtoBuf::PRIM_LINE_LIST);
        return copy;
    }());
    ASSERT_TRUE(asLit && asLit->GetLitVertices());
    EXPECT_EQ(NormalOf(asLit->GetLitVertices()[1]), TVec3(0, 0, 0));
}

// The vertex count is looked at before the type. Three vertices of type 3 are refused with a log
// line, while no vertices of the same type build nothing in silence, so an empty message is not
// reported as an error.
TEST_F(MeshTest, OtherVertexTypesAndMessagesWithoutVerticesBuildNothing) {
    EXPECT_FALSE(CreateMeshFromMessage("m", MeshMessage("a", 3, 3, {0, 1, 2})));
    EXPECT_NE(LogText().find("TMeshImpl : Attempt to create a mesh with unknown vertex type 3"),
              std::string::npos);
    // The log only grows, so an unchanged size shows that the two calls below wrote nothing.
    const size_t logged = log.Size();
    EXPECT_FALSE(CreateMeshFromMessage("m", MeshMessage("b", 0, 3, {})));
    EXPECT_FALSE(CreateMeshFromMessage("m", MeshMessage("c", 0, 1, {})));
    EXPECT_EQ(log.Size(), logged);
    EXPECT_EQ(manager->FindAsset("m<a>"), nullptr);
}

// An index is first cut to 16 bits and then checked against the vertex count, and the order
// decides the outcome: 70000 - 65536 = 4464, which passes in a mesh of 4465 vertices and fails in
// one of 5.
TEST_F(MeshTest, IndicesKeepTheirLowSixteenBitsAndMustStayBelowTheVertexCount) {
    // 70000 is 4464 in 16 bits: a mesh of 4465 vertices takes it.
    std::shared_ptr<TMesh> mesh = CreateMeshFromMessage("m", MeshMessage("wide", 4465, 1, {70000, 0, 1}));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetIndices()[0], 4464);

    struct Case {
        const char* what;
        int vertices;
        std::vector<uint32_t> indices;
    };
    const Case refused[] = {
        {"the vertex count itself", 5, {0, 1, 5}},
        {"beyond once cut to 16 bits", 5, {70000, 1, 2}},
        {"far beyond", 3, {0, 1, 65535}},
    };
    // Each case is tried with two vertex types, because the index check has to hold for both
    // vertex layouts; three cases times two types gives the six log lines counted below.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CreateMeshFromMessage("m", MeshMessage("bad", c.vertices, 1, c.indices)));
        EXPECT_FALSE(CreateMeshFromMessage("m", MeshMessage("bad", c.vertices, 2, c.indices)));
        EXPECT_EQ(manager->FindAsset("m<bad>"), nullptr);
    }
    EXPECT_EQ(log.Count("TMeshImpl : Mesh bad refused: index"), 6u) << LogText();
    // Positions in the message count from zero: the 5 is the third entry of 0, 1, 5, hence
    // position 2.
    EXPECT_NE(LogText().find("index 5 at position 2 is beyond its 5 vertices"), std::string::npos);

    // The constructors refuse the same.
    EXPECT_FALSE(TMeshImpl::Create("direct", {At(0, 0, 0), At(1, 0, 0)}, {0, 1, 2}, Gfx::PT_TRIANGLELIST));
    // With no vertices at all even index 0 is out of range, so the check must not take the first
    // vertex for granted.
    EXPECT_FALSE(TMeshImpl::Create("direct", std::vector<TColorVertex>(), {0}, Gfx::PT_POINTLIST));
    // No indices at all is a mesh that draws nothing.
    EXPECT_TRUE(TMeshImpl::Create("direct", {At(0, 0, 0)}, {}, Gfx::PT_POINTLIST));
}

// The face normals are added up before they are normalised, so a larger triangle pulls harder on a
// shared corner. The two faces here differ in size, (0, 0, 4) against (-4, -4, 4), so averaging
// unit normals would give another result and fail.
TEST_F(MeshTest, MissingNormalsAreTheNormalisedSumOfTheFacesAround) {
    // Two triangles sharing the edge 1-2: one in the z = 0 plane, one folded up.
    std::vector<TLitVertex> vertices = {At(0, 0, 0), At(2, 0, 0), At(0, 2, 0), At(2, 2, 2)};
    vertices[3].ny = 1; // set: kept exactly
    // The second triangle runs 1, 3, 2 so that it meets the first along the edge 1-2 with matching
    // winding. The seventh index starts a triangle that is never completed and must add nothing to
    // vertex 0.
    std::shared_ptr<TMeshImpl> mesh =
        TMeshImpl::Create("fold", vertices, {0, 1, 2, 1, 3, 2, 0}, Gfx::PT_TRIANGLELIST);
    ASSERT_TRUE(mesh);
    const TLitVertex* v = mesh->GetLitVertices();
    const TVec3 first = Cross(TVec3(2, 0, 0), TVec3(0, 2, 0)); // (0, 0, 4)
    // The edges from vertex 1 are (0, 2, 2) to vertex 3 and (-2, 2, 0) to vertex 2, so the cross
    // product is (-4, -4, 4). Added to the first face this makes (-4, -4, 8), and vertices 1 and 2
    // end at about (-0.41, -0.41, 0.82).
    const TVec3 second = Cross(TVec3(0, 2, 2), TVec3(-2, 2, 0));
    ExpectNear(NormalOf(v[0]), TVec3(0, 0, 1));
    ExpectNear(NormalOf(v[1]), Normalised(first + second));
    ExpectNear(NormalOf(v[2]), Normalised(first + second));
    // This corner belongs to the second face, yet its own normal is kept and not blended with the
    // face's; the exact comparison shows that it was not even normalised again.
    EXPECT_EQ(NormalOf(v[3]), TVec3(0, 1, 0));

    struct Case {
        const char* what;
        int type;
        std::vector<uint16_t> indices;
        TVec3 expected[4];
    };
    // In the strip the second triangle is taken as 1, 2, 3 without swapping corners, so it faces
    // down. Corners 1 and 2 add one up and one down of equal size and end at zero, which
    // normalising must leave at zero; corner 0 keeps up and corner 3 gets down. The fan makes 0,
    // 1, 3 and 0, 3, 2, which both face up.
    const TVec3 up(0, 0, 1), none(0, 0, 0);
    // Vertices 0-3 of a unit square in z = 0, as (0,0) (1,0) (0,1) (1,1).
    const Case cases[] = {
        {"a line list is left alone", Gfx::PT_LINELIST, {0, 1, 2, 3}, {none, none, none, none}},
        {"four indices of a list: one triangle", Gfx::PT_TRIANGLELIST, {0, 1, 2, 3}, {up, up, up, none}},
        {"a strip keeps its corner order", Gfx::PT_TRIANGLESTRIP, {0, 1, 2, 3}, {up, none, none, -up}},
        {"a fan turns about its first index", Gfx::PT_TRIANGLEFAN, {0, 1, 3, 2}, {up, up, up, up}},
        {"fewer than three indices", Gfx::PT_TRIANGLELIST, {0, 1}, {none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<TMeshImpl> square = TMeshImpl::Create(
            "square", {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 1, 0)}, c.indices, c.type);
        ASSERT_TRUE(square);
        for (int i = 0; i < 4; ++i)
            ExpectNear(NormalOf(square->GetLitVertices()[i]), c.expected[i]);
    }
}

TEST_F(MeshTest, DrawingSendsEveryIndexThroughTheCurrentEffect) {
    // The recording device keeps the calls it is given as data, so this test needs neither a
    // window nor a graphics driver.
    auto device = std::make_shared<TRecordingDevice>(320, 240);
    support::TRendererRig rig;
    TRenderer* renderer = rig.Start(device, 320, 240);
    ASSERT_NE(renderer, nullptr);
    std::shared_ptr<TMeshImpl> strip = TMeshImpl::Create(
        "strip", {At(0, 0, 1), At(1, 0, 1), At(0, 1, 1), At(1, 1, 1)}, {0, 1, 2, 3}, Gfx::PT_TRIANGLESTRIP);
    std::shared_ptr<TMeshImpl> empty = TMeshImpl::Create("empty", {At(0, 0, 1)}, {}, Gfx::PT_TRIANGLELIST);
    ASSERT_TRUE(strip && empty);

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    auto effect = std::make_shared<TEffect>();
    effect->Set3dDefaults();
    renderer->SetEffect(effect);
    // Drops the calls made by starting the frame and setting the effect, so that only what the two
    // meshes cause is left to inspect.
    device->ClearCalls();
    strip->Draw();
    // A mesh without indices is valid, but must not reach the device as a draw of zero primitives;
    // the single draw expected below belongs to the strip.
    empty->Draw();
    renderer->End3d();
    renderer->EndDraw();

    // The calls are read after End3d and EndDraw, so a draw that was held back until the end of
    // the frame would be counted too. Both kinds of draw are collected, so an unindexed one would
    // also be noticed.
    std::vector<TGfxCall> draws;
    for (const TGfxCall& call : device->Calls())
        if (call.op == "DrawIndexedPrimitiveUP" || call.op == "DrawPrimitiveUP") draws.push_back(call);
    ASSERT_EQ(draws.size(), 1u);
    const TGfxCall& draw = draws[0];
    // The call ends with the mesh's four indices in their given order, which shows that the strip
    // was passed on as it is and not unrolled into separate triangles.
    EXPECT_EQ(draw.ToString(), "DrawIndexedPrimitiveUP 5 0 4 2 101 32 0 1 2 3");
    ASSERT_EQ(draw.data.size(), 4 * sizeof(TLitVertex));
    // Drawn lit, with the normals made for the strip.
    TLitVertex first;
    // The recorded vertices are plain bytes, so one is copied out instead of being read through a
    // cast pointer. Vertex 0 lies only in the strip's first triangle, which faces up, so its
    // normal is (0, 0, 1).
    std::memcpy(&first, draw.data.data(), sizeof(first));
    EXPECT_EQ(first.nz, 1.0f);
}

TEST(SubAssetKey, TheNameBetweenTheLastAnglesIsTheObjects) {
    // The last opening angle decides, so "a<b>c<d>" gives "d". The closing angle may be absent, as
    // in "a<b", and a name with no angles or nothing between them gives an empty string and not an
    // error.
    const char* cases[][2] = {
        {"models/ship<Hull>", "Hull"}, {"a<b>c<d>", "d"}, {"no angles", ""}, {"a<b", "b"}, {"a<>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GetSubAssetName(c[0]).CStr()), c[1]) << c[0];
    EXPECT_EQ(std::string(MakeSubAssetKey("models/ship", "Hull").CStr()), "models/ship<Hull>");
}

// --- Containers --------------------------------------------------------------------------------------

TEST_F(ContainerTest, TheToolsFileReadsBackAsTheObjectsBuiltInCode) {
    ASSERT_EQ(RunTool("sampler", "case.z3d"), 0);
    // The tool builds its scene from the same named recipe, so the scene made here in memory is
    // the reference for each object read from the file.
    const TZ3dScene scene = MakeZ3dScene("sampler");

    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/case.z3d", true);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
    EXPECT_TRUE(container->IsA(&TZ3dFile::ClassId));
    EXPECT_STREQ(container->GetClassName(), "TZ3dFile");

    TContainerFile::TCameraList& cameras = container->GetCameras();
    // The sizes are asserted and not just expected, because the loop below steps the list's
    // iterator once per original and would run past the end of a shorter list. Walking both
    // together also checks that the file keeps the order in which objects were added.
    ASSERT_EQ(cameras.Size(), static_cast<int>(scene.cameras.size()));
    auto camera = cameras.Begin();
    for (const auto& original : scene.cameras) {
        SCOPED_TRACE(original->GetName().CStr());
        EXPECT_EQ((*camera)->GetName(), original->GetName());
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ((*camera)->GetMatrix()[row], original->GetMatrix()[row]);
        // Cameras are reached through their container only.
        EXPECT_EQ(manager->FindAsset(MakeSubAssetKey("user:models/case", original->GetName())), nullptr);
        ++camera;
    }

    TContainerFile::TMeshList& meshes = container->GetMeshes();
    ASSERT_EQ(meshes.Size(), static_cast<int>(scene.meshes.size()));
    auto mesh = meshes.Begin();
    for (const auto& original : scene.meshes) {
        SCOPED_TRACE(original->GetName().CStr());
        const TMesh& loaded = **mesh;
        EXPECT_EQ(loaded.GetName(), original->GetName());
        // The comparison needs TMeshImpl, and the static cast is unchecked: it relies on the
        // container building its meshes as that class.
        EXPECT_EQ(static_cast<const TMeshImpl&>(loaded).GetPrimitiveType(), original->GetPrimitiveType());
        ASSERT_EQ(loaded.GetVertexCount(), original->GetVertexCount());
        ASSERT_EQ(loaded.GetIndexCount(), original->GetIndexCount());
        // Indices are held in 16 bits, hence two bytes each. Like the vertices below they are
        // compared byte for byte, so a value that changed even by rounding on its way through the
        // file would fail.
        EXPECT_EQ(std::memcmp(loaded.GetIndices(), original->GetIndices(), loaded.GetIndexCount() * 2), 0);
        // A mesh answers null for the vertex layout it does not have, so agreeing on null means
        // agreeing on the layout, and only then do the byte comparisons below read matching
        // structures.
        ASSERT_EQ(loaded.GetLitVertices() != nullptr, original->GetLitVertices() != nullptr);
        if (loaded.GetLitVertices())
            EXPECT_EQ(std::memcmp(loaded.GetLitVertices(), original->GetLitVertices(),
                                  loaded.GetVertexCount() * sizeof(TLitVertex)),
                      0);
        else
            EXPECT_EQ(std::memcmp(loaded.GetColoredVertices(), original->GetColoredVertices(),
                                  loaded.GetVertexCount() * sizeof(TColorVertex)),
                      0);
        // The manager and the container must hand out the very same object and not equal copies,
        // so pointers are compared.
        EXPECT_EQ(manager->FindAsset(MakeSubAssetKey("user:models/case", original->GetName())), *mesh);
        EXPECT_EQ(container->FindMesh(original->GetName()), *mesh);
        ++mesh;
    }
    // The model has no skeleton, so none is made; the rest of the file is.
    EXPECT_TRUE(container->GetModels().IsEmpty());
    EXPECT_TRUE(container->GetAnimations().IsEmpty());

    // The effects of its entries, as written: the class and every state of each pass.
    std::ifstream in(folder / "user" / "models" / "case.z3d", std::ios::binary);
    // The container made no model, so the effects of its entries cannot be reached through it. The
    // file is parsed directly and each effect is built from its message instead.
    TsProtoBuf::Z3dFile file;
    ASSERT_TRUE(file.ParseFromIstream(&in));
    ASSERT_EQ(file.models_size(), 1);
    ASSERT_EQ(file.models(0).mesh_data_size(), static_cast<int>(scene.modelEntries.size()));
    for (size_t i = 0; i < scene.modelEntries.size(); ++i) {
        const TZ3dScene::TModelEntry& entry = scene.modelEntries[i];
        const TsProtoBuf::Model_MeshData& data = file.models(0).mesh_data(static_cast<int>(i));
        EXPECT_EQ(data.mesh_name(), entry.mesh);
        std::shared_ptr<TEffect> effect = TEffect::CreateFromMessage("user:models/case", data.effect());
        ASSERT_TRUE(effect);
        EXPECT_STREQ(effect->GetClassName(), entry.effect->GetClassName());
        // The effects are compared by saving both again and matching the bytes, which covers
        // whatever an effect saves, its further passes included, without naming each state here.
        TsProtoBuf::Effect again, original;
        effect->SaveToMessage(again);
        entry.effect->SaveToMessage(original);
        EXPECT_EQ(again.SerializeAsString(), original.SerializeAsString());
    }
    const std::shared_ptr<TEffect> glow =
        TEffect::CreateFromMessage("", file.models(0).mesh_data(0).effect());
    // The first entry has a second pass behind it. Blending is checked on the first pass and the
    // depth test on the second, so a reader that mixed up or dropped passes would be caught.
    ASSERT_TRUE(glow && glow->GetNextPass());
    EXPECT_EQ(glow->GetRenderMode(), TEffect::kBlendAdditive);
    EXPECT_TRUE(glow->GetNextPass()->GetDepthTest());
}

TEST_F(ContainerTest, TheAssetManagerHandsContainerNamesAndTheirObjectsOver) {
    ASSERT_EQ(RunTool("gem", "ring.z3d"), 0);
    // By its file name, without its extension, and with an object's name.
    std::shared_ptr<TAsset> byName = manager->LoadAsset("user:models/ring.z3d", true);
    // The class is asserted before the static cast on the next line, which does no check of its
    // own.
    ASSERT_TRUE(byName && byName->IsA(&TContainerFile::ClassId));
    auto container = std::static_pointer_cast<TContainerFile>(byName);
    EXPECT_EQ(manager->LoadAsset("user:models/ring", true), byName);
    EXPECT_EQ(TContainerFile::Load("user:models/ring", true), container);
    EXPECT_EQ(manager->LoadAsset("user:models/ring.z3d<gem>", true), container->FindMesh("gem"));
    EXPECT_EQ(manager->LoadAsset("user:models/ring<front>", true), container->FindCamera("front"));
    // The container is found but has no such object. The answer is null and not the container, so
    // a misspelt object name cannot pass for a load that worked.
    EXPECT_EQ(manager->LoadAsset("user:models/ring<none>", true), nullptr);
    ASSERT_TRUE(container->FindMesh("gem"));
    EXPECT_TRUE(container->FindObject("front")->IsA(&TCamera::ClassId));
    EXPECT_EQ(container->FindObject("missing"), nullptr);
    EXPECT_EQ(container->FindMesh("GEM"), nullptr); // names are case-sensitive
}

TEST_F(ContainerTest, TheNameChoosesTheReader) {
    // The same valid gem bytes are written under three names, so any difference in the outcome
    // comes from the name alone. In "a.dae.z3d" the last extension wins.
    ASSERT_EQ(RunTool("gem", "a.dae.z3d"), 0);
    ASSERT_EQ(RunTool("gem", "upper.Z3D"), 0);
    ASSERT_EQ(RunTool("gem", "scene.dae"), 0);
    std::shared_ptr<TContainerFile> both = TContainerFile::Load("user:models/a.dae.z3d", true);
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->IsA(&TZ3dFile::ClassId));
    EXPECT_EQ(both->GetLoadState(), kLoaded);
    // The extension is compared exactly; ".dae" is a COLLADA document (these bytes are none).
    EXPECT_EQ(TContainerFile::Load("user:models/upper.Z3D", true), nullptr);
    std::shared_ptr<TContainerFile> collada = TContainerFile::Load("user:models/scene.dae", true);
    ASSERT_TRUE(collada);
    EXPECT_TRUE(collada->IsA(&TDaeFile::ClassId));
    EXPECT_EQ(collada->GetLoadState(), kLoadFailed);

    // A name of another kind of asset: the general load runs, and what it made stays cached.
    auto picture = std::make_shared<TAsset>();
    // This stands in for an asset type that is not a container. The creator refers to the local
    // variable, so it must not be called once this test body has ended.
    manager->SetAssetCreator("png", [&](const str&) { return picture; });
    WriteFile("picture.png", "x");
    EXPECT_EQ(TContainerFile::Load("user:models/picture", true), nullptr);
    EXPECT_EQ(manager->FindAsset("user:models/picture"), picture);
    // The first call went through the general load and the second finds the cached asset, so both
    // routes have to refuse an asset of the wrong class.
    EXPECT_EQ(TContainerFile::Load("user:models/picture", true), nullptr);
}

TEST_F(ContainerTest, ASecondLoadDuringTheFirstFindsTheSameContainer) {
    ASSERT_EQ(RunTool("gem", "ring.z3d"), 0);
    // Passing false asks for the container without waiting, and true waits for it. Service has not
    // been called in this test, so the waiting call has to finish the load that the first call
    // only asked for, and on the same object.
    std::shared_ptr<TContainerFile> first = TContainerFile::Load("user:models/ring.z3d", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(TContainerFile::Load("user:models/ring.z3d", false), first);
    EXPECT_EQ(TContainerFile::Load("user:models/ring.z3d", true), first);
    EXPECT_EQ(first->GetLoadState(), kLoaded);
    // Read once: its objects are those registered.
    EXPECT_EQ(manager->FindAsset("user:models/ring<gem>"), first->FindMesh("gem"));
    // The gem scene has two meshes, the gem and its velvet backdrop. Reading the file a second
    // time into the same container would leave four.
    EXPECT_EQ(first->GetMeshes().Size(), 2);
}

TEST_F(ContainerTest, BaseNamesLoseOptionsObjectPartsAndTheirExtensions) {
    // The options and the object part are cut off first, then one ".dae" and after it one ".z3d".
    // So "a/b.z3d.dae" loses both, while "a/b.dae.z3d" loses only its ".z3d" and keeps "a/b.dae".
    const char* cases[][2] = {
        {"a/b.z3d?x", "a/b"},   {"a/b.z3d<c>", "a/b"},   {"a/b.dae", "a/b"},
        {"a/b", "a/b"},         {"a/b.z3d.dae", "a/b"},  {"a/b.dae.z3d", "a/b.dae"},
        {"a/b.Z3D", "a/b.Z3D"}, {"a/b.z3d?x<y>", "a/b"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(TZ3dFile(c[0]).GetBaseName().CStr()), c[1]) << c[0];
}

TEST_F(ContainerTest, ObjectsAreFoundByKindOrderAndTheLaterOfTwoNamesIsRegistered) {
    // The names clash on purpose, and the meshes differ in vertex count, one against two, to tell
    // them apart. FindObject looks through cameras before meshes and FindMesh returns the first
    // match, but registering the second mesh under the same key replaces the first in the manager.
    TZ3dWriter writer;
    writer.AddCamera(*CreateCamera("twin"));
    std::shared_ptr<TMeshImpl> first = TMeshImpl::Create("twin", {At(0, 0, 0)}, {0}, Gfx::PT_POINTLIST);
    std::shared_ptr<TMeshImpl> second =
        TMeshImpl::Create("twin", {At(1, 0, 0), At(2, 0, 0)}, {1}, Gfx::PT_POINTLIST);
    writer.AddMesh(*first);
    writer.AddMesh(*second);
    WriteFile("twins.z3d", writer.Serialize());

    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/twins.z3d", true);
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->FindObject("twin")->IsA(&TCamera::ClassId));
    ASSERT_EQ(container->GetMeshes().Size(), 2);
    EXPECT_EQ(container->FindMesh("twin")->GetVertexCount(), 1);
    auto registered = std::dynamic_pointer_cast<TMesh>(manager->FindAsset("user:models/twins<twin>"));
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->GetVertexCount(), 2);
}

TEST_F(ContainerTest, AnEmptyFileIsAnEmptyContainerAndABadMeshIsLeftOut) {
    // Zero bytes are a valid protobuf message with no fields set, so this is a successful load of
    // nothing and not a damaged file.
    WriteFile("empty.z3d", "");
    std::shared_ptr<TContainerFile> empty = TContainerFile::Load("user:models/empty.z3d", true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLoadState(), kLoaded);
    EXPECT_TRUE(empty->GetCameras().IsEmpty() && empty->GetMeshes().IsEmpty() &&
                empty->GetModels().IsEmpty() && empty->GetAnimations().IsEmpty());

    // A mesh whose index leaves its vertices, between two good ones.
    TsProtoBuf::Z3dFile file;
    *file.add_meshes() = MeshMessage("good", 3, 1, {0, 1, 2});
    *file.add_meshes() = MeshMessage("bad", 3, 1, {0, 1, 3});
    *file.add_meshes() = MeshMessage("also", 2, 2, {1, 0});
    // The bad mesh sits in the middle, so the good one after it shows that a refused record is
    // skipped and does not end the reading. Its index 3 is the first value beyond its three
    // vertices.
    WriteFile("mixed.z3d", file.SerializeAsString());
    std::shared_ptr<TContainerFile> mixed = TContainerFile::Load("user:models/mixed.z3d", true);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->GetLoadState(), kLoaded);
    EXPECT_EQ(mixed->GetMeshes().Size(), 2);
    EXPECT_TRUE(mixed->FindMesh("good") && mixed->FindMesh("also"));
    EXPECT_EQ(mixed->FindMesh("bad"), nullptr);
    EXPECT_EQ(manager->FindAsset("user:models/mixed<bad>"), nullptr);
    EXPECT_NE(LogText().find("TMeshImpl : Mesh bad refused: index 3"), std::string::npos) << LogText();
}

TEST_F(ContainerTest, AFileThatCannotBeReadWholeIsRefusedWholeWithALogLine) {
    ASSERT_EQ(RunTool("gem", "ring.z3d"), 0);
    std::ifstream in(folder / "user" / "models" / "ring.z3d", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that there is enough to cut: seven bytes off the end must damage the file's
    // contents and not leave it nearly empty.
    ASSERT_GT(good.size(), 100u);
    TsProtoBuf::Z3dFile skin;
    // The skin lacks a required field. It has to be written with SerializePartialAsString, because
    // the ordinary call demands that all required fields are set.
    skin.add_skins()->set_name("no mesh");

    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"truncated.z3d", good.substr(0, good.size() - 7), "refused: it is damaged or truncated"},
        {"overrun.z3d", good + std::string("\x12\x05\x0A", 3), "refused: it is damaged or truncated"},
        {"garbage.z3d", std::string(16, '\xFF'), "refused: it is damaged or truncated"},
        {"incomplete.z3d", skin.SerializePartialAsString(), "refused: a required field is missing"},
        {"missing.z3d", std::string(), "could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "missing.z3d") WriteFile(c.name, c.bytes);
        const str name = str("user:models/") + c.name;
        std::shared_ptr<TContainerFile> container = TContainerFile::Load(name, true);
        // A failed load still returns a container, so the caller has to ask for its state; a null
        // here would mean that no reader took the name.
        ASSERT_TRUE(container);
        EXPECT_EQ(container->GetLoadState(), kLoadFailed);
        EXPECT_TRUE(container->GetCameras().IsEmpty() && container->GetMeshes().IsEmpty());
        EXPECT_EQ(container->FindObject("gem"), nullptr);
        // The four characters cut off are ".z3d", which leaves the base name that the objects
        // would have been registered under.
        const std::string base =
            std::string("user:models/") + std::string(c.name).substr(0, std::strlen(c.name) - 4);
        EXPECT_EQ(manager->FindAsset((base + "<gem>").c_str()), nullptr);
        EXPECT_EQ(manager->FindAsset((base + "<velvet>").c_str()), nullptr);
        // The log runs on through all the cases, so the file's name is looked for as well as the
        // reason; the name ties the line to this case.
        EXPECT_NE(LogText().find(std::string("TZ3dFile : ") + name.CStr() + " "), std::string::npos)
            << LogText();
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();

        // Not read again, even once the file is good.
        WriteFile(c.name, good);
        // Failure is final for a container. With good bytes now on disk, a direct DoLoad still
        // returns false, and another Load hands back the same failed object from the manager.
        EXPECT_FALSE(container->DoLoad());
        EXPECT_TRUE(container->GetMeshes().IsEmpty());
        EXPECT_EQ(TContainerFile::Load(name, true), container);
        EXPECT_EQ(container->GetLoadState(), kLoadFailed);
    }

    // A container without a file name fails too, rather than staying unloaded.
    auto unnamed = std::make_shared<TZ3dFile>(str());
    // Nothing can be opened without a name, yet the state must still become final, as code that
    // waits for a container to leave the unloaded state would otherwise never be done.
    unnamed->EnsureLoaded();
    EXPECT_EQ(unnamed->GetLoadState(), kLoadFailed);
    EXPECT_TRUE(unnamed->GetMeshes().IsEmpty());
}

// --- What a load may take ----------------------------------------------------------------------------

TEST_F(ContainerTest, AFileWhoseLoadWouldOutgrowItsBoundIsRefusedWholeAndOneJustWithinLoadsWhole) {
    // 32 << 10 is 32768 bytes, the limit for each file made below, padding included.
    const size_t bytes = 32 << 10;
    for (const std::string& shape : CostlyZ3dShapeNames()) {
        SCOPED_TRACE(shape);
        // Names of one length, whose keys cost the same.
        const std::string base = "user:models/" + shape;
        // Records the parser's bound of its messages alone lets through are over the bound of a load;
        // padded by one byte less than enough, too.
        const size_t parsed = PaddingWithinZ3dBound(TZ3dBound::kParse, shape, bytes, base.size() + 5);
        const size_t padding = PaddingWithinZ3dBound(TZ3dBound::kLoad, shape, bytes, base.size() + 5);
        // Keeps the three variants apart: the one that only satisfies the parser is then smaller
        // than the one that is a single byte short. It also keeps the subtraction below from
        // wrapping round, as these are unsigned.
        ASSERT_LT(parsed + 1, padding);
        struct Variant {
            const char* suffix;
            size_t padding;
        };
        for (const Variant& v :
             {Variant{"-hard", parsed}, Variant{"-over", padding - 1}, Variant{"-fits", padding}}) {
            SCOPED_TRACE(v.suffix);
            const std::string file = MakeCostlyZ3dFile(shape, bytes, v.padding);
            ASSERT_LE(file.size(), bytes);
            WriteFile(shape + v.suffix + ".z3d", file);
            const str name = (base + v.suffix + ".z3d").c_str();
            std::shared_ptr<TContainerFile> container = TContainerFile::Load(name, true);
            ASSERT_TRUE(container);
            const std::string key = base + v.suffix;
            TsProtoBuf::Z3dFile message;
            // Protobuf itself reads every variant, so a refusal below comes from the bound on the
            // load and not from damaged bytes. The message also supplies the counts that a full
            // load has to reach.
            ASSERT_TRUE(message.ParseFromString(file));

            if (v.padding < padding) {
                EXPECT_EQ(container->GetLoadState(), kLoadFailed);
                EXPECT_TRUE(container->GetAnimations().IsEmpty() && container->GetModels().IsEmpty() &&
                            container->GetMeshes().IsEmpty());
                for (const char* object : {"<walk>", "<model>", "<m>"})
                    EXPECT_EQ(manager->FindAsset((key + object).c_str()), nullptr) << object;
                // The measured cost that follows this text in the log is not repeated here; only
                // the allowance is checked in full, computed from the same function and constants
                // the loader's rule is stated in.
                const std::string line =
                    std::string("TZ3dFile : ") + name.CStr() + " refused: loading it would cost as much as ";
                const std::string bound =
                    str::Printf("where a file of %zu bytes may cost %zu (%zu times its size and %zu)",
                                file.size(), Z3dLoadAllowance(file.size()), kZ3dLoadMemoryPerByte,
                                kZ3dLoadFreeMemory)
                        .CStr();
                EXPECT_NE(LogText().find(line), std::string::npos) << LogText();
                EXPECT_NE(LogText().find(bound), std::string::npos) << LogText();
                continue;
            }
            ASSERT_EQ(container->GetLoadState(), kLoaded);
            // This shape consists of one animation with many channels and has no model, so it is
            // checked on its own; the other shapes are all checked through their model's entries.
            if (shape == "channels") {
                auto walk = std::dynamic_pointer_cast<TSkeletalAnimation>(container->FindAnimation("walk"));
                ASSERT_TRUE(walk);
                EXPECT_EQ(walk->GetChannels().size(),
                          static_cast<size_t>(message.skeletal_animations(0).channels_size()));
                EXPECT_EQ(manager->FindAsset((key + "<walk>").c_str()), walk);
                continue;
            }
            std::shared_ptr<TModel> model = container->FindModel("model");
            ASSERT_TRUE(model);
            EXPECT_EQ(manager->FindAsset((key + "<model>").c_str()), model);
            TModel::TMeshDataList& entries = model->GetMeshDataList();
            ASSERT_EQ(entries.Size(), message.models(0).mesh_data_size());
            for (auto it = entries.Begin(); !(it == entries.End()); ++it) {
                int passes = 0;
                // Follows the chain from the entry's effect to its last pass. An entry without an
                // effect counts as zero, which is what the shapes not named below expect.
                for (const TEffect* pass = it->effect.get(); pass; pass = pass->GetNextPass().get())
                    ++passes;
                EXPECT_EQ(passes, shape == "passes"                                ? 8
                                  : shape == "textures" || shape == "texturenames" ? 1
                                                                                   : 0);
                // No pictures are written in this test, so an effect cannot have found a texture,
                // even where its entry names one.
                if (it->effect) EXPECT_FALSE(it->effect->GetTexture());
            }
        }
    }
}

// Files shaped as real content is load whole, however many textured parts, skins and animations
// they hold, and whether or not the pictures they name are there: a texture named again is the same
// texture, found again.
TEST_F(ContainerTest, RealLookingFilesOfAFewMegabytesLoadWhole) {
    const struct Case {
        const char* name;
        TZ3dModelShape shape;
        bool pictures; // the pictures the parts name are beside the file
    } cases[] = {
        {"quads", {.parts = 100, .textures = 100}, true},
        {"quads-missing", {.parts = 100, .textures = 100}, false},
        {"quads-shared", {.parts = 100, .textures = 4}, true},
        {"parts", {.parts = 400, .textures = 40, .bones = 12}, true},
        {"skins", {.parts = 20, .textures = 5, .skins = 24, .bones = 6}, true},
        {"animations", {.parts = 12, .textures = 3, .animations = 60, .bones = 16}, true},
        {"everything", {.parts = 200, .textures = 50, .skins = 12, .animations = 30, .bones = 10}, false},
    };
    const std::vector<uint32_t> pixels(8 * 8, 0xFF8040C0u);
    // One picture for each number up to the largest texture count in the table, which is 100.
    // Saving them also makes the pictures folder, which WriteFile relies on further down.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(SavePng(("user:models/pictures/part" + std::to_string(i) + ".png").c_str(), 8, 8, 8 * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = MakeZ3dModelFile(c.shape);
        // Files that should find their pictures are written next to them; the others go one folder
        // up, where the same names lead nowhere. This local hides the fixture's folder only inside
        // the loop, and WriteFile still uses the fixture's.
        const std::string folder = c.pictures ? "pictures/" : "";
        WriteFile(folder + c.name + ".z3d", file);
        std::shared_ptr<TContainerFile> container =
            TContainerFile::Load(("user:models/" + folder + c.name + ".z3d").c_str(), true);
        ASSERT_TRUE(container);
        ASSERT_EQ(container->GetLoadState(), kLoaded) << file.size() << " bytes\n" << LogText();
        // Each skin brings a mesh of its own, so the "skins" case has 20 + 24 = 44 meshes, and its
        // model as many entries.
        EXPECT_EQ(container->GetMeshes().Size(), c.shape.parts + c.shape.skins);
        EXPECT_EQ(container->GetAnimations().Size(), c.shape.animations);
        std::shared_ptr<TModel> model = container->FindModel("display");
        ASSERT_TRUE(model);
        ASSERT_EQ(model->GetMeshDataList().Size(), c.shape.parts + c.shape.skins);
        std::vector<std::shared_ptr<TTexture>> textures;
        for (auto it = model->GetMeshDataList().Begin(); !(it == model->GetMeshDataList().End()); ++it)
            if (it->effect && it->effect->GetTexture()) textures.push_back(it->effect->GetTexture());
        // Only the plain parts carry a texture here, so skins do not add to the count. With the
        // pictures absent the file still loads whole, just without textures.
        EXPECT_EQ(textures.size(), c.pictures ? static_cast<size_t>(c.shape.parts) : 0u);
        // Sorting shared pointers orders them by address, so equal textures end up side by side
        // and unique can count the distinct ones. In "quads-shared" 100 parts must lead to only 4
        // textures.
        std::sort(textures.begin(), textures.end());
        EXPECT_EQ(std::unique(textures.begin(), textures.end()) - textures.begin(),
                  c.pictures ? std::min(c.shape.parts, c.shape.textures) : 0);
    }
    EXPECT_EQ(log.Count("refused"), 0u) << LogText();
}

// One picture named under many "?" options is a texture, and a decoded copy, each: the copies after
// the first are charged to the file as they load, and those past its allowance do not load, with a
// log line each for the first few and one line for the rest.
TEST_F(ContainerTest, CopiesOfOnePictureAreChargedAsTheyLoad) {
    constexpr int kSide = 128; // 64 kB decoded
    const std::vector<uint32_t> pixels(kSide * kSide, 0xFF8040C0u);
    ASSERT_TRUE(SavePng("user:models/part0.png", kSide, kSide, kSide * 4,
                        reinterpret_cast<const unsigned char*>(pixels.data())));
    const int parts = 100;
    const std::string file = MakeZ3dModelFile({.parts = parts, .textures = 1, .copies = true});
    WriteFile("copies.z3d", file);
    // Declared outside the block so that the textures outlive the container and the model; the
    // loading and its charging are then driven by the loop below, with the file's other objects
    // released.
    std::vector<std::shared_ptr<TTexture>> textures;
    {
        std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/copies.z3d", true);
        ASSERT_TRUE(container);
        ASSERT_EQ(container->GetLoadState(), kLoaded) << LogText();
        std::shared_ptr<TModel> model = container->FindModel("display");
        ASSERT_TRUE(model);
        for (auto it = model->GetMeshDataList().Begin(); !(it == model->GetMeshDataList().End()); ++it)
            if (it->effect && it->effect->GetTexture()) textures.push_back(it->effect->GetTexture());
    }
    ASSERT_EQ(textures.size(), static_cast<size_t>(parts));
    TZ3dObjects objects;
    ASSERT_TRUE(MeasureZ3dObjects(file.data(), file.size(), objects, std::strlen("user:models/copies") + 2));
    // What the file's own objects cost comes off its allowance first, and the copies have to share
    // the rest.
    const size_t left = Z3dLoadAllowance(file.size()) - objects.load;
    // A decoded copy takes 128 * 128 * 4 = 65536 bytes. The division rounds down, as a copy that
    // fits only in part is not loaded.
    const int copies = static_cast<int>(left / (kSide * kSide * 4));
    int loaded = 0;
    for (const auto& texture : textures) {
        // Textures that have already been tried keep their result. Loading one by one on this
        // thread lets the charges add up in a fixed order, so the number that fits can be
        // predicted.
        if (texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
        loaded += texture->GetLoadState() == kLoaded;
    }
    // The 1 is the first copy, which is not charged; the others load until the allowance is used
    // up.
    EXPECT_EQ(loaded, 1 + copies);
    const std::string refusal = "TZ3dFile : user:models/copies.z3d: texture ";
    EXPECT_EQ(log.Count(refusal), TTextureCharge::kMostLoggedRefusals) << LogText();
    textures.clear(); // the charge goes with the last texture
    // Of the 100 textures, take away the free one, those that fitted and those refused with a line
    // of their own. If 10 fitted and 5 were logged, the closing line would count 100 - 1 - 10 - 5
    // = 84.
    const size_t rest = parts - 1 - copies - TTextureCharge::kMostLoggedRefusals;
    EXPECT_EQ(log.Count("TZ3dFile : user:models/copies.z3d: " + std::to_string(rest) +
                        " more textures were not loaded"),
              1u)
        << LogText();
}

// A file of records that are each refused as they are built loads what is left (here nothing), and
// says why for the first few; one line counts the rest.
TEST_F(ContainerTest, RefusedRecordsWriteABoundedLog) {
    const std::string file = MakeRefusedAnimationsZ3dFile(64 << 10);
    TsProtoBuf::Z3dFile message;
    ASSERT_TRUE(message.ParseFromString(file));
    const size_t records = static_cast<size_t>(message.skeletal_animations_size());
    // There must be more records than lines allowed, or no closing line would be due and the
    // subtraction below would not give a sensible count.
    ASSERT_GT(records, kZ3dMostRecordLines);
    WriteFile("broken.z3d", file);
    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/broken.z3d", true);
    ASSERT_TRUE(container);
    // Records refused one at a time do not fail the file, unlike damage to the file itself, so the
    // container counts as loaded though it is empty.
    EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
    EXPECT_TRUE(container->GetAnimations().IsEmpty());
    EXPECT_EQ(log.Count("Animation broken refused"), kZ3dMostRecordLines) << LogText();
    EXPECT_EQ(
        log.Count("TZ3dFile : user:models/broken.z3d: " + std::to_string(records - kZ3dMostRecordLines) +
                  " more lines were left out of the log"),
        1u)
        << LogText();
}

// --- With the loader thread -------------------------------------------------------------------------

TEST_F(ContainerTest, QueuedLoadsEndForEveryWaiterGoodOrBad) {
    ASSERT_EQ(RunTool("sampler", "good.z3d"), 0);
    std::ifstream in(folder / "user" / "models" / "good.z3d", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    manager->Service(); // the loader thread

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Every round uses new names, because a container stays cached with its final state and a
        // used name would not be read again.
        const std::string goodName = "good" + std::to_string(round) + ".z3d";
        const std::string badName = "bad" + std::to_string(round) + ".z3d";
        WriteFile(goodName, good);
        WriteFile(badName, good.substr(0, good.size() / 2));
        // Both loads are asked for without waiting, so they can still be under way when the
        // threads below start to use them.
        std::shared_ptr<TContainerFile> loaded =
            TContainerFile::Load(str("user:models/") + goodName.c_str(), false);
        std::shared_ptr<TContainerFile> broken =
            TContainerFile::Load(str("user:models/") + badName.c_str(), false);
        ASSERT_TRUE(loaded && broken);

        // Two other threads and this one wait for the same loads while the loader reads them.
        std::atomic<int> meshesSeen{0}, failuresSeen{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                // Each thread registers itself before it touches the assets, as SetUp does for the
                // main one.
                RegisterCurrentThread();
                // GetMeshes waits for the load to end before it answers, so each thread sees all
                // three meshes of the sampler scene and the two together add up to 6.
                meshesSeen += loaded->GetMeshes().Size();
                if (broken->GetLoadState() == kNotLoaded) broken->EnsureLoaded();
                // The comparison adds one for a failed load, so a waiter that returned too early
                // or saw another state would leave the total below 2.
                failuresSeen += broken->GetLoadState() == kLoadFailed;
            });
        // This thread waits on the broken file at the same time, and must get an empty list and
        // not hang. No ASSERT may stand between the start of the threads and their joins: it would
        // return with threads still running, and destroying a joinable std::thread ends the
        // program.
        const int here = broken->GetMeshes().Size();
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(here, 0);
        EXPECT_EQ(loaded->GetLoadState(), kLoaded);
        EXPECT_EQ(meshesSeen.load(), 6);
        EXPECT_EQ(failuresSeen.load(), 2);
        EXPECT_EQ(loaded->GetMeshes().Size(), 3);
        EXPECT_TRUE(loaded->FindMesh("sparkle"));
        manager->Service();
    }
}
