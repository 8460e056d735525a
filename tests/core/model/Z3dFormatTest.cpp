// The .z3d format's messages on the wire: byte-exact encodings, the conversions between engine
// values and messages, and what a whole file must be to parse.
#include "core/model/MessageConversion.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TMeshImpl.h"
#include "core/model/Z3dParsing.h"
#include "core/model/proto/material.pb.h"
#include "core/model/proto/z3dfile.pb.h"
#include "tools/z3dwrite/Z3dModelFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace TS50;

namespace {

// --- A small encoder for hand-made wire bytes ------------------------------------------------------

std::string Varint(uint64_t value) {
    std::string out;
    do {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        out += static_cast<char>(value ? low | 0x80 : low);
    } while (value);
    return out;
}

std::string Tag(int field, int wireType) {
    return Varint(static_cast<uint64_t>(field) << 3 | static_cast<uint64_t>(wireType));
}

std::string Field(int field, const std::string& body) {
    return Tag(field, 2) + Varint(body.size()) + body;
}

std::string VarintField(int field, uint64_t value) {
    return Tag(field, 0) + Varint(value);
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// A complete Vec3 and a complete mesh of one vertex, as bodies.
std::string Vec3Body() {
    std::string body;
    for (int field = 1; field <= 3; ++field)
        body += Tag(field, 5) + std::string(4, '\0');
    return body;
}

std::string MeshBody(const std::string& name, const std::string& extra = std::string()) {
    return Field(1, name) + Field(2, Field(1, Vec3Body())) + extra;
}

struct Parsed {
    bool ok;
    TsProtoBuf::Z3dFile file;
};

Parsed Parse(const std::string& bytes) {
    Parsed parsed;
    str why;
    parsed.ok = ParseZ3dFile(bytes.data(), bytes.size(), parsed.file, why);
    return parsed;
}

} // namespace

// --- Golden encodings --------------------------------------------------------------------------------

TEST(Z3dGoldenBytes, ARootBoneWritesItsParentAsATenByteVarintAndReadsItBack) {
    TsProtoBuf::Skeleton_Bone bone;
    bone.set_name("hip");
    bone.set_node_id("n1");
    bone.set_parent_index(-1);
    const std::string expected = Bytes({0x0A, 3,    'h',  'i',  'p',  0x12, 2,    'n',  '1',  0x18,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    EXPECT_EQ(bone.SerializeAsString(), expected);

    TsProtoBuf::Skeleton_Bone read;
    ASSERT_TRUE(read.ParseFromString(expected));
    EXPECT_EQ(read.parent_index(), -1);
    // Without field 3 the parent is 0, which is how a writer that leaves 0 out is read.
    ASSERT_TRUE(read.ParseFromString(expected.substr(0, 9)));
    EXPECT_FALSE(read.has_parent_index());
    EXPECT_EQ(read.parent_index(), 0);
}

TEST(Z3dGoldenBytes, ASavedColouredMeshWritesItsVertexFieldsAndOnePackedIndexList) {
    std::shared_ptr<TMeshImpl> mesh = TMeshImpl::Create(
        "q", std::vector<TColorVertex>{{1.0f, 0, 0, 0x80FF0000u, 0.5f, 0}}, {0, 0, 0}, Gfx::PT_TRIANGLELIST);
    ASSERT_TRUE(mesh);
    TsProtoBuf::Mesh message;
    mesh->SaveToMessage(message);
    const std::string vertex = Bytes({0x0A, 0x0F, 0x0D, 0, 0, 0x80, 0x3F, 0x15, 0, 0, 0, 0, 0x1D, 0, 0, 0, 0,
                                      // the texture coordinate (field 3), then the colour (field 4)
                                      0x1A, 0x0A, 0x0D, 0, 0, 0, 0x3F, 0x15, 0, 0, 0, 0, 0x22, 0x06, 0x08,
                                      0x80, 0x80, 0xFC, 0x87, 0x08});
    const std::string expected =
        Bytes({0x0A, 1, 'q', 0x12, 0x25}) + vertex + Bytes({0x18, 0x02, 0x22, 0x03, 0, 0, 0, 0x28, 0x01});
    EXPECT_EQ(message.SerializeAsString(), expected);

    // Indices of several bytes each, packed into one record.
    TsProtoBuf::Mesh indices;
    indices.set_name("m");
    for (const uint32_t index : {1u, 300u, 70000u})
        indices.add_indices(index);
    EXPECT_EQ(indices.SerializeAsString(),
              Bytes({0x0A, 1, 'm', 0x22, 6, 0x01, 0xAC, 0x02, 0xF0, 0xA2, 0x04}));
}

TEST(Z3dGoldenBytes, ACameraWithoutAMatrixIsItsNameAloneAndReadsAsTheZeroMatrix) {
    const std::string bare = Bytes({0x0A, 1, 'c'});
    TsProtoBuf::Camera message;
    ASSERT_TRUE(message.ParseFromString(bare));
    std::shared_ptr<TCamera> camera = CreateCameraFromMessage("base", message);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->GetName(), str("c"));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(camera->GetMatrix()[row], TVec4(0, 0, 0, 0)) << row;

    // Saved again it writes every row, each with every component.
    TsProtoBuf::Camera saved;
    camera->SaveToMessage(saved);
    const std::string zeroRow =
        Bytes({0x0D, 0, 0, 0, 0, 0x15, 0, 0, 0, 0, 0x1D, 0, 0, 0, 0, 0x25, 0, 0, 0, 0});
    std::string matrix;
    for (int field = 1; field <= 4; ++field)
        matrix += Field(field, zeroRow);
    EXPECT_EQ(saved.SerializeAsString(), bare + Field(2, matrix));
}

// --- Conversions -------------------------------------------------------------------------------------

TEST(Z3dConversions, ColoursPackExactlyAndFloatColoursRoundDown) {
    TsProtoBuf::Color color;
    PackedToColor(TColor(255, 0, 0, 128), color);
    EXPECT_EQ(color.argb(), 0x80FF0000u);
    EXPECT_EQ(ColorToFloat(color), TVec4(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(ColorToPacked(color).argb, 0x80FF0000u);

    FloatToColor(TVec4(0.5f, 0.5f, 0.5f, 1), color);
    EXPECT_EQ(color.argb(), 0xFF7F7F7Fu);
    EXPECT_EQ(ColorToFloat(TsProtoBuf::Color()), TVec4(0, 0, 0, 0));
}

TEST(Z3dConversions, EachMaterialColourKeepsItsSlotThroughTheMessage) {
    TGfxMaterial material;
    material.diffuse = {1, 0, 0, 1};
    material.ambient = {0, 1, 0, 1};
    material.specular = {0, 0, 1, 1};
    material.emissive = {1, 1, 0, 1};
    material.power = 12.5f;
    TsProtoBuf::Material message;
    MaterialToMessage(material, message);
    EXPECT_EQ(message.ambient().argb(), 0xFF00FF00u);
    EXPECT_EQ(message.emissive().argb(), 0xFFFFFF00u);
    EXPECT_EQ(message.diffuse().argb(), 0xFFFF0000u);
    EXPECT_EQ(message.specular().argb(), 0xFF0000FFu);

    TsProtoBuf::Material read;
    ASSERT_TRUE(read.ParseFromString(message.SerializeAsString()));
    const TGfxMaterial back = MaterialFromMessage(read);
    EXPECT_EQ(back.diffuse.r, 1.0f);
    EXPECT_EQ(back.ambient.g, 1.0f);
    EXPECT_EQ(back.specular.b, 1.0f);
    EXPECT_EQ(back.emissive.g, 1.0f);
    EXPECT_EQ(back.ambient.r, 0.0f);
    EXPECT_EQ(back.power, 12.5f);
    // An absent material is black with no power.
    const TGfxMaterial none = MaterialFromMessage(TsProtoBuf::Material());
    EXPECT_EQ(none.diffuse.a, 0.0f);
    EXPECT_EQ(none.power, 0.0f);
}

TEST(Z3dConversions, PrimitiveTypesMapBothWaysWithTheFanForAnythingElse) {
    // Renderer type -> message value, and message value -> renderer type.
    const int toMessage[][2] = {{1, 6}, {2, 4}, {3, 5}, {4, 1}, {5, 3}, {6, 2}, {0, 2}, {7, 2}, {-1, 2}};
    for (const auto& c : toMessage)
        EXPECT_EQ(PrimitiveToMessage(c[0]), c[1]) << c[0];
    const int fromMessage[][2] = {{1, 4}, {2, 6}, {3, 5}, {4, 2}, {5, 3}, {6, 1}, {0, 6}, {9, 6}};
    for (const auto& c : fromMessage)
        EXPECT_EQ(PrimitiveFromMessage(c[0]), c[1]) << c[0];
}

TEST(Z3dConversions, VectorsQuaternionsAndMatricesKeepEveryComponent) {
    TsProtoBuf::Mat4 matrix;
    const TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ToMessage(m, matrix);
    EXPECT_EQ(matrix.row2().y(), 6.0f);
    EXPECT_EQ(matrix.row4().x(), 13.0f);
    const TMat4 back = FromMessage(matrix);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(back[row], m[row]) << row;

    TsProtoBuf::Quat quat;
    ToMessage(TQuat(0.1f, 0.2f, 0.3f, 0.9f), quat);
    EXPECT_EQ(quat.xyzw().w(), 0.9f);
    const TQuat q = FromMessage(quat);
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.w, 0.9f);
}

// --- Whole files -------------------------------------------------------------------------------------

TEST(Z3dParsing, FilesThatAreNotOneCompleteMessageAreRefused) {
    const std::string camera = Field(2, Field(1, "eye"));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string twoComponents = Tag(1, 5) + std::string(4, '\0') + Tag(2, 5) + std::string(4, '\0');
    const Case cases[] = {
        {"a vertex position without z", Field(3, Field(1, "m") + Field(2, Field(1, twoComponents)))},
        {"a skin without its mesh", Field(4, Field(1, "skin"))},
        {"a camera without a name", Field(2, std::string())},
        {"a mesh without a name", Field(3, Field(2, Field(1, Vec3Body())))},
        {"an animation without a name", Field(1, VarintField(3, 1))},
        {"a mesh entry without a mesh name", Field(5, Field(2, VarintField(2, 1)))},
        {"a bone without its node", Field(5, Field(3, Field(1, "rig") + Field(2, Field(1, "b"))))},
        {"a camera cut short", camera.substr(0, camera.size() - 1)},
        {"a length past the end", Bytes({0x12, 0x7F, 0x0A, 0x01})},
        {"a group end at the top", camera + Bytes({0x0C})},
        {"a field number 0", Bytes({0x00, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Parse(c.bytes).ok);
    }
    // The camera alone parses: each case above fails for its own defect.
    EXPECT_TRUE(Parse(camera).ok);
}

TEST(Z3dParsing, UnknownFieldsWrongWireTypesAndEnumsOutOfRangeAreSkipped) {
    // Unknown field 6 of the file, before a camera.
    Parsed parsed = Parse(Field(6, "whatever") + VarintField(7, 5) + Field(2, Field(1, "eye")));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.file.cameras_size(), 1);
    EXPECT_EQ(parsed.file.cameras(0).name(), "eye");

    // A primitive type 7 and a vertex type 9 leave their defaults.
    parsed = Parse(Field(3, MeshBody("m", VarintField(5, 7) + VarintField(3, 9))));
    ASSERT_TRUE(parsed.ok);
    EXPECT_FALSE(parsed.file.meshes(0).has_primitive_type());
    EXPECT_EQ(parsed.file.meshes(0).primitive_type(), TsProtoBuf::PRIM_TRIANGLE_LIST);
    EXPECT_EQ(parsed.file.meshes(0).vertex_type(), TsProtoBuf::VERTEX_LIT);
    // An earlier valid value stays.
    parsed = Parse(Field(3, MeshBody("m", VarintField(5, 6) + VarintField(5, 7))));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.file.meshes(0).primitive_type(), TsProtoBuf::PRIM_POINT_LIST);

    // An animation's duration written as a varint is skipped: it reads as 0.
    parsed = Parse(Field(1, Field(1, "walk") + VarintField(3, 2)));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.file.skeletal_animations(0).duration(), 0.0f);

    // A model needs no name.
    EXPECT_TRUE(Parse(Field(5, Field(2, Field(1, "m")))).ok);
    // An empty file is a file with nothing in it.
    parsed = Parse(std::string());
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.file.ByteSizeLong(), 0u);
}

TEST(Z3dParsing, ARepeatedMatrixMergesAndALaterNameReplaces) {
    std::string first, second;
    for (int row = 1; row <= 4; ++row) {
        std::string body;
        for (int field = 1; field <= 4; ++field)
            body += Tag(field, 5) + std::string("\0\0\x80\x3f", 4); // 1.0
        first += Field(row, body);
    }
    second = Field(2, Tag(3, 5) + std::string("\0\0\0\x40", 4)); // row 2's z = 2.0
    const Parsed parsed = Parse(Field(2, Field(1, "a") + Field(2, first) + Field(1, "b") + Field(2, second)));
    ASSERT_TRUE(parsed.ok);
    const TsProtoBuf::Camera& camera = parsed.file.cameras(0);
    EXPECT_EQ(camera.name(), "b");
    const TMat4 m = FromMessage(camera.matrix());
    EXPECT_EQ(m[1], TVec4(1, 1, 2, 1));
    EXPECT_EQ(m[3], TVec4(1, 1, 1, 1));
}

TEST(Z3dParsing, MessagesNestedDeeperThanTheLimitAreRefused) {
    // File -> model -> mesh entry -> effect, then a chain of next passes.
    auto file = [](int passes) {
        std::string effect = Field(1, VarintField(1, 1));
        for (int i = 0; i < passes; ++i)
            effect = Field(7, effect);
        return Field(5, Field(2, Field(1, "m") + Field(3, effect)));
    };
    // The file's own level is not counted: the deepest message of this one is level 64.
    EXPECT_TRUE(Parse(file(kZ3dMaxNesting - 4)).ok);
    EXPECT_FALSE(Parse(file(kZ3dMaxNesting - 3)).ok);
    EXPECT_FALSE(Parse(file(5000)).ok);
}

TEST(Z3dParsing, FilesLargerThanTheLimitAreRefusedUnread) {
    const std::string big(kZ3dMaxFileBytes + 1, '\0');
    str why;
    TsProtoBuf::Z3dFile file;
    EXPECT_FALSE(ParseZ3dFile(big.data(), big.size(), file, why));
    EXPECT_NE(std::string(why.CStr()).find("larger"), std::string::npos) << why.CStr();
}

TEST(Z3dParsing, FilesWhoseRecordsWouldTakeFarMoreMemoryThanTheirBytesAreRefusedBeforeParsing) {
    // A record of two bytes (an empty channel, vertex or bone name) costs a whole object; the objects
    // of a file may take sixteen times its size, and a megabyte over.
    auto repeated = [](const std::string& record, size_t times) {
        std::string out;
        out.reserve(record.size() * times);
        for (size_t i = 0; i < times; ++i)
            out += record;
        return out;
    };
    const size_t many = 1 << 20;
    const std::string emptyChannel = Field(2, std::string());
    struct Case {
        const char* what;
        std::string bytes;
        bool parses;
    };
    const Case cases[] = {
        {"an animation of empty channels", Field(1, Field(1, "a") + repeated(emptyChannel, many)), false},
        {"a mesh of empty vertices", Field(3, Field(1, "m") + repeated(Field(2, std::string()), many)),
         false},
        {"a skin of empty bone names",
         Field(4, Field(1, "s") + Field(3, MeshBody("m")) + repeated(Field(4, std::string()), many)), false},
        // A group of fields the format lacks is walked to its end: the records behind it count.
        {"empty channels behind a group",
         Field(1, Field(1, "a") + Tag(20, 3) + Field(5, "x") + Tag(20, 4) + repeated(emptyChannel, many)),
         false},
        {"channels of four bytes", Field(1, Field(1, "a") + repeated(Field(2, VarintField(9, 0)), many)),
         false},
        {"channels of eight bytes",
         Field(1, Field(1, "a") + repeated(Field(2, repeated(VarintField(9, 0), 3)), many)), true},
        {"a few thousand empty channels", Field(1, Field(1, "a") + repeated(emptyChannel, 4000)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TsProtoBuf::Z3dFile file;
        str why;
        EXPECT_EQ(ParseZ3dFile(c.bytes.data(), c.bytes.size(), file, why), c.parses);
        if (!c.parses) {
            EXPECT_NE(std::string(why.CStr()).find("memory"), std::string::npos) << why.CStr();
            EXPECT_EQ(file.ByteSizeLong(), 0u); // refused before anything was made
        }
    }
}

TEST(Z3dParsing, EveryNestedMessageAndRepeatedStringIsMeasured) {
    const std::string vec4 = Field(1, std::string());
    const std::string quat = Field(1, vec4);                                  // 2 objects
    const std::string channel = Field(2, quat) + Field(3, "") + Field(4, ""); // 1 + 2 + 1 + 1
    const std::string animation = Field(1, Field(1, "a") + Field(2, channel) + Field(2, channel));
    const std::string effect = Field(7, Field(4, Field(3, "") + Field(5, Field(1, ""))));
    const std::string model = Field(5, Field(2, Field(1, "m") + Field(3, effect)) +
                                           Field(3, Field(2, Field(6, quat))) + Field(4, ""));
    const std::string skin = Field(4, Field(1, "s") + Field(2, "") + Field(3, MeshBody("m")) + Field(4, "a") +
                                          Field(4, "b") + Field(5, ""));
    // Numbers, single strings, packed lists and fields the format lacks make no objects.
    const std::string plain = Field(3, Field(1, "m") + Field(4, "\x01\x02") + Field(9, Field(2, "")));
    struct Case {
        const char* what;
        std::string bytes;
        size_t objects;
    };
    const Case cases[] = {
        {"animation", animation, 1 + 2 * 5},
        // model, mesh entry, effect, next pass, its 3D effect, colour, material, colour; skeleton,
        // bone, quaternion, vector; transform
        {"model", model, 13},
        // skin, skin record, mesh, vertex, position, two bone names, bind matrix
        {"skin", skin, 8},
        {"plain", plain, 1},
        {"empty", std::string(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZ3dObjects objects;
        EXPECT_TRUE(MeasureZ3dObjects(c.bytes.data(), c.bytes.size(), objects));
        EXPECT_EQ(objects.count, c.objects);
        // Each object takes at least the size of the smallest message or string.
        EXPECT_GE(objects.memory, objects.count * sizeof(TsProtoBuf::Effect2d));
    }
    TZ3dObjects objects;
    EXPECT_FALSE(MeasureZ3dObjects("\x12\x05\x0a", 3, objects)); // a length past the end
}

TEST(Z3dParsing, TheLoadEstimateCountsWhatEachFieldKeeps) {
    auto load = [](const std::string& bytes, size_t keyBytes = 0) {
        TZ3dObjects objects;
        EXPECT_TRUE(MeasureZ3dObjects(bytes.data(), bytes.size(), objects, keyBytes));
        // Never less than the file and its parsed objects.
        EXPECT_GE(objects.load, bytes.size() + objects.memory);
        return objects.load;
    };
    const size_t k = 1000;
    auto channelNamed = [](size_t length) {
        return Field(1, Field(1, "a") + Field(2, Field(1, std::string(length, 'b'))));
    };
    auto meshWith = [](const std::string& extra) { return Field(3, MeshBody("m", extra)); };
    std::string twoByteIndices;
    for (size_t i = 0; i < k / 2; ++i)
        twoByteIndices += "\x81\x01";
    struct Case {
        const char* what;
        size_t more, less, atLeast;
    };
    const Case cases[] = {
        // The file's bytes, the parser's string and the animation's copy.
        {"a name, by its bytes", load(channelNamed(k)), load(channelNamed(0)), 3 * k},
        // The file's bytes and the parser's.
        {"an unknown field, by its bytes", load(Field(9, std::string(k, 'x'))), load(Field(9, "")), 2 * k},
        {"a group, by its bytes", load(Tag(9, 3) + Field(1, std::string(k, 'x')) + Tag(9, 4)),
         load(Tag(9, 3) + Tag(9, 4)), 2 * k},
        // The parser's four bytes and the mesh's two of each index, beside the file's one or two.
        {"indices, by their elements", load(meshWith(Field(4, std::string(k, '\x01')))),
         load(meshWith(Field(4, twoByteIndices))), k / 2 * 6},
        // A value outside its enum is kept as an unknown field.
        {"an enum out of range", load(meshWith(VarintField(5, 7))), load(meshWith(VarintField(5, 6))), 2},
        // Each registered object's key holds the base name.
        {"the keys' base name", load(Field(3, MeshBody("m")) + Field(1, Field(1, "a")), k),
         load(Field(3, MeshBody("m")) + Field(1, Field(1, "a"))), 2 * k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.more, c.less);
        EXPECT_GE(c.more - c.less, c.atLeast);
    }
}

// A texture is looked up (and made) once, the first time a file names it: 50 parts naming 50 pictures
// cost 49 lookups more than 50 parts naming one, which cost little more than the names' bytes over
// 50 parts naming none.
TEST(Z3dParsing, TheLoadEstimateChargesATextureOnceForItsName) {
    auto load = [](int textures) {
        const std::string bytes = MakeZ3dModelFile({.parts = 50, .textures = textures});
        TZ3dObjects objects;
        EXPECT_TRUE(MeasureZ3dObjects(bytes.data(), bytes.size(), objects));
        return objects.load;
    };
    const size_t none = load(0), one = load(1), each = load(50);
    EXPECT_GE(each - one, 49 * kZ3dTextureLookupCost);
    EXPECT_LT(one - none, kZ3dTextureLookupCost + 50 * 1024);
}
