#include "core/model/Z3dParsing.h"

#include "core/model/proto/z3dfile.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace TS50 {

namespace {

// What a field of a message holds, as far as the objects parsing makes go: a message of one of
// the format's kinds, one string of a repeated string field, or nothing (a number, a single string,
// packed numbers, or a field the format does not have). Follows the field numbers of the .proto
// files in core/model/proto.
enum class Held : uint8_t {
    kNothing,
    kFile,
    kAnimation,
    kChannel,
    kQuat,
    kCamera,
    kMat4,
    kMesh,
    kVertex,
    kSkin,
    kSkinRecord,
    kModel,
    kMeshData,
    kEffect,
    kAbstractEffect,
    kBasicEffect,
    kEffect2d,
    kEffect3d,
    kToonEffect,
    kInkingEffect,
    kMaterial,
    kSkeleton,
    kBone,
    kVec2,
    kVec3,
    kVec4,
    kColor,
    kString,
};

Held FieldHolds(Held message, uint32_t field) {
    auto pick = [field](std::initializer_list<Held> byNumber) {
        return field >= 1 && field <= byNumber.size() ? byNumber.begin()[field - 1] : Held::kNothing;
    };
    constexpr Held kNone = Held::kNothing;
    switch (message) {
    case Held::kFile:
        return pick({Held::kAnimation, Held::kCamera, Held::kMesh, Held::kSkin, Held::kModel});
    case Held::kAnimation:
        return pick({kNone, Held::kChannel});
    case Held::kChannel:
        return pick({kNone, Held::kQuat, Held::kVec3, Held::kVec3});
    case Held::kQuat:
        return pick({Held::kVec4});
    case Held::kCamera:
        return pick({kNone, Held::kMat4});
    case Held::kMat4:
        return pick({Held::kVec4, Held::kVec4, Held::kVec4, Held::kVec4});
    case Held::kMesh:
        return pick({kNone, Held::kVertex});
    case Held::kVertex:
        return pick({Held::kVec3, Held::kVec3, Held::kVec2, Held::kColor});
    case Held::kSkin:
        return pick({kNone, Held::kSkinRecord, Held::kMesh, Held::kString, Held::kMat4});
    case Held::kModel:
        return pick({kNone, Held::kMeshData, Held::kSkeleton, Held::kMat4});
    case Held::kMeshData:
        return pick({kNone, kNone, Held::kEffect});
    case Held::kEffect:
        return pick({Held::kAbstractEffect, Held::kBasicEffect, Held::kEffect2d, Held::kEffect3d,
                     Held::kToonEffect, Held::kInkingEffect, Held::kEffect});
    case Held::kEffect3d:
        return pick({kNone, kNone, Held::kColor, kNone, Held::kMaterial});
    case Held::kToonEffect:
        return pick({kNone, kNone, Held::kColor, Held::kMaterial});
    case Held::kInkingEffect:
        return pick({Held::kEffect3d, Held::kColor});
    case Held::kMaterial:
        return pick({Held::kColor, Held::kColor, Held::kColor, Held::kColor});
    case Held::kSkeleton:
        return pick({kNone, Held::kBone});
    case Held::kBone:
        return pick({kNone, kNone, kNone, kNone, Held::kVec3, Held::kQuat});
    default:
        return kNone;
    }
}

// The memory one object of the kind takes: the object, and the allocator's and its holder's share.
size_t MemoryOf(Held held) {
    using namespace TsProtoBuf;
    constexpr size_t kShare = 16;
    switch (held) {
    case Held::kAnimation:
        return sizeof(SkeletalAnimation) + kShare;
    case Held::kChannel:
        return sizeof(SkeletalAnimation_AnimationChannel) + kShare;
    case Held::kQuat:
        return sizeof(Quat) + kShare;
    case Held::kCamera:
        return sizeof(Camera) + kShare;
    case Held::kMat4:
        return sizeof(Mat4) + kShare;
    case Held::kMesh:
        return sizeof(Mesh) + kShare;
    case Held::kVertex:
        return sizeof(Vertex) + kShare;
    case Held::kSkin:
        return sizeof(Skin) + kShare;
    case Held::kSkinRecord:
        return sizeof(Skin_VertexSkinData) + kShare;
    case Held::kModel:
        return sizeof(Model) + kShare;
    case Held::kMeshData:
        return sizeof(Model_MeshData) + kShare;
    case Held::kEffect:
        return sizeof(Effect) + kShare;
    case Held::kAbstractEffect:
        return sizeof(AbstractEffect) + kShare;
    case Held::kBasicEffect:
        return sizeof(BasicEffect) + kShare;
    case Held::kEffect2d:
        return sizeof(Effect2d) + kShare;
    case Held::kEffect3d:
        return sizeof(Effect3d) + kShare;
    case Held::kToonEffect:
        return sizeof(ToonShadingEffect) + kShare;
    case Held::kInkingEffect:
        return sizeof(InkingEffect) + kShare;
    case Held::kMaterial:
        return sizeof(Material) + kShare;
    case Held::kSkeleton:
        return sizeof(Skeleton) + kShare;
    case Held::kBone:
        return sizeof(Skeleton_Bone) + kShare;
    case Held::kVec2:
        return sizeof(Vec2) + kShare;
    case Held::kVec3:
        return sizeof(Vec3) + kShare;
    case Held::kVec4:
        return sizeof(Vec4) + kShare;
    case Held::kColor:
        return sizeof(Color) + kShare;
    case Held::kString:
        return sizeof(std::string) + kShare;
    default:
        return 0;
    }
}

// Walks the wire format of one message and what it nests, counting objects.
class ObjectMeasure {
public:
    ObjectMeasure(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}

    bool Measure(TZ3dObjects& objects) {
        const bool wellFormed = Fields(m_end, Held::kFile, 0, 0);
        objects = m_objects;
        return wellFormed;
    }

private:
    bool Varint(const uint8_t* end, uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64 && m_at < end; shift += 7) {
            const uint8_t byte = *m_at++;
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    }

    bool Skip(const uint8_t* end, uint64_t bytes) {
        if (bytes > static_cast<uint64_t>(end - m_at)) return false;
        m_at += bytes;
        return true;
    }

    // The fields of a message of that kind at that nesting level, up to end; within a group (its
    // field number not 0), up to the group's end tag.
    bool Fields(const uint8_t* end, Held message, int level, uint32_t group) {
        while (m_at < end) {
            uint64_t tag = 0, value = 0;
            if (!Varint(end, tag) || tag == 0 || tag > UINT32_MAX) return false;
            const auto field = static_cast<uint32_t>(tag >> 3);
            switch (tag & 7) {
            case 0:
                if (!Varint(end, value)) return false;
                break;
            case 1:
                if (!Skip(end, 8)) return false;
                break;
            case 5:
                if (!Skip(end, 4)) return false;
                break;
            case 2: {
                if (!Varint(end, value) || value > static_cast<uint64_t>(end - m_at)) return false;
                const uint8_t* inner = m_at + value;
                const Held held = FieldHolds(message, field);
                if (held != Held::kNothing) {
                    ++m_objects.count;
                    m_objects.memory += MemoryOf(held);
                }
                if (held != Held::kNothing && held != Held::kString &&
                    (level >= kZ3dMaxNesting || !Fields(inner, held, level + 1, 0)))
                    return false;
                m_at = inner;
                break;
            }
            case 3:
                // A group of fields the format does not have: kept as unknown bytes, but walked for
                // its end.
                if (level >= kZ3dMaxNesting || !Fields(end, Held::kNothing, level + 1, field)) return false;
                break;
            case 4:
                return group != 0 && field == group;
            default:
                return false;
            }
        }
        return group == 0;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
    TZ3dObjects m_objects;
};

} // namespace

bool MeasureZ3dObjects(const void* data, size_t size, TZ3dObjects& objects) {
    return ObjectMeasure(static_cast<const uint8_t*>(data), size).Measure(objects);
}

bool ParseZ3dFile(const void* data, size_t size, TsProtoBuf::Z3dFile& file, str& why) {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    file.Clear();
    if (size > kZ3dMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kZ3dMaxFileBytes);
        return false;
    }
    const char* damaged = "it is damaged or truncated (or nests deeper than %d messages)";
    // Measured before parsing: the parser would make every object before anything could be refused.
    TZ3dObjects objects;
    if (!MeasureZ3dObjects(data, size, objects)) {
        why = str::Printf(damaged, kZ3dMaxNesting);
        return false;
    }
    const size_t allowed = kZ3dFreeMemory + size * kZ3dMemoryPerByte;
    if (objects.memory > allowed) {
        why = str::Printf(
            "its %zu records would take %zu bytes of memory, where a file of %zu bytes may take %zu",
            objects.count, objects.memory, size, allowed);
        return false;
    }
    google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(data), static_cast<int>(size));
    // Stated here rather than left to the library's defaults, which differ between its versions.
    input.SetTotalBytesLimit(static_cast<int>(kZ3dMaxFileBytes));
    input.SetRecursionLimit(kZ3dMaxNesting);
    if (!file.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage() ||
        static_cast<size_t>(input.CurrentPosition()) != size) {
        why = str::Printf(damaged, kZ3dMaxNesting);
        return false;
    }
    if (!file.IsInitialized()) {
        why = "a required field is missing";
        return false;
    }
    return true;
}

} // namespace TS50
