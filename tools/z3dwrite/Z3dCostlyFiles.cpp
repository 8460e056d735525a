#include "tools/z3dwrite/Z3dCostlyFiles.h"

#include "core/model/Z3dParsing.h"
#include "core/model/proto/z3dfile.pb.h"

#include <algorithm>
#include <cstdint>

namespace TS50 {

namespace {

std::string Varint(uint64_t value) {
    std::string out;
    do {
        const auto low = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
        out += static_cast<char>(value ? low | 0x80 : low);
    } while (value);
    return out;
}

// A length-delimited field: its tag, its length and its body.
std::string Field(int number, const std::string& body) {
    return Varint(static_cast<uint64_t>(number) << 3 | 2) + Varint(body.size()) + body;
}

// The head of a message, then as many records as fit in bytes with the head, at least one; the
// message is the body of field number of the file.
std::string Repeated(int number, const std::string& head, const std::string& record, size_t bytes) {
    const size_t room = bytes > head.size() + 8 ? bytes - head.size() - 8 : 0;
    const size_t count = std::max<size_t>(room / record.size(), 1);
    std::string body;
    body.reserve(head.size() + count * record.size());
    body += head;
    for (size_t i = 0; i < count; ++i)
        body += record;
    return Field(number, body);
}

// The head of a message, then records made by record(i) for i = 0, 1, ... while they fit in bytes
// with the head, at least one; the message is the body of field number of the file.
template <class Record>
std::string Numbered(int number, const std::string& head, Record record, size_t bytes) {
    const size_t room = bytes > head.size() + 8 ? bytes - head.size() - 8 : 0;
    std::string body = head;
    for (size_t i = 0;; ++i) {
        std::string next = record(i);
        if (i > 0 && body.size() - head.size() + next.size() > room) break;
        body += next;
    }
    return Field(number, body);
}

// A mesh of one vertex, "m".
std::string Mesh() {
    TsProtoBuf::Mesh mesh;
    mesh.set_name("m");
    TsProtoBuf::Vec3* position = mesh.add_vertices()->mutable_position();
    position->set_x(0), position->set_y(0), position->set_z(0);
    return Field(3, mesh.SerializeAsString());
}

// A mesh, and a model with a skeleton whose every entry draws it as the entry says.
std::string ModelOf(const TsProtoBuf::Model_MeshData& entry, size_t bytes) {
    const std::string mesh = Mesh();
    const std::string head = Field(1, "model") + Field(3, Field(1, "rig"));
    const std::string record = Field(2, entry.SerializeAsString());
    return mesh + Repeated(5, head, record, bytes > mesh.size() ? bytes - mesh.size() : 0);
}

} // namespace

std::vector<std::string> CostlyZ3dShapeNames() {
    return {"channels", "passes", "textures", "texturenames", "unsubclassed"};
}

std::string MakeCostlyZ3dFile(const std::string& shape, size_t bytes, size_t padding) {
    const std::string pad(padding, 'x');
    if (shape == "channels") return Repeated(1, Field(1, "walk"), Field(2, Field(1, "bone1" + pad)), bytes);

    TsProtoBuf::Model_MeshData entry;
    entry.set_mesh_name("m");
    TsProtoBuf::Effect* effect = entry.mutable_effect();
    if (shape == "passes") {
        entry.set_bone_name(pad);
        for (int pass = 0; pass < 8; ++pass) {
            if (pass > 0) effect = effect->mutable_next_pass();
            effect->mutable_effect_3d();
        }
    } else if (shape == "textures") {
        effect->mutable_effect_3d();
        effect->mutable_basic_effect()->set_texture("nothing" + pad);
    } else if (shape == "texturenames") {
        effect->mutable_effect_3d();
        const std::string mesh = Mesh();
        const std::string head = Field(1, "model") + Field(3, Field(1, "rig"));
        auto record = [&](size_t i) {
            effect->mutable_basic_effect()->set_texture(std::to_string(i) + pad);
            return Field(2, entry.SerializeAsString());
        };
        return mesh + Numbered(5, head, record, bytes > mesh.size() ? bytes - mesh.size() : 0);
    } else if (shape == "unsubclassed") {
        effect->mutable_basic_effect()->set_texture(pad);
    } else {
        return std::string();
    }
    return ModelOf(entry, bytes);
}

size_t PaddingWithinZ3dBound(TZ3dBound bound, const std::string& shape, size_t bytes, size_t baseNameBytes) {
    auto within = [&](size_t padding) {
        const std::string file = MakeCostlyZ3dFile(shape, bytes, padding);
        TZ3dObjects objects;
        // The key of a registered object adds "<" and ">" to the base name.
        if (!MeasureZ3dObjects(file.data(), file.size(), objects, baseNameBytes + 2)) return false;
        return bound == TZ3dBound::kLoad ? objects.load <= Z3dLoadAllowance(file.size())
                                         : objects.memory <= kZ3dFreeMemory + file.size() * kZ3dMemoryPerByte;
    };
    // Padding costs less than the bound a byte: the larger, the further within.
    size_t low = 0, high = 1 << 16;
    if (within(low)) return low;
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        (within(middle) ? high : low) = middle;
    }
    return high;
}

} // namespace TS50
