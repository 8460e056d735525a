#include "core/model/Z3dParsing.h"

#include "core/base/TStrBuffer.h"
#include "core/model/T3dEffect.h"
#include "core/model/TBone.h"
#include "core/model/TBoneChannel.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TInkingEffect.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/model/TToonShadingEffect.h"
#include "core/model/proto/z3dfile.pb.h"
#include "core/render/T2dEffect.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace TS50 {

namespace {

// What a field of a message holds: a message of one of the format's kinds, one string of a repeated
// string field, one string, a number, the elements of a repeated number field, or nothing the format
// has (an unknown field, which the parser keeps as bytes). Follows the .proto files in
// core/model/proto.
enum class Held : uint8_t {
    kUnknown,
    kVarint,
    kFixed32,
    kText,
    kVarints,
    kFloats,
    kString,
    // The messages.
    kFile,
    kAnimation,
    kChannel,
    kQuat,
    kCamera,
    kMat4,
    kMesh,
    kSkinMesh, // a skin's own mesh, whose vertices the skin copies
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
};

bool IsMessage(Held held) {
    return held >= Held::kFile;
}

// The allocator's share of each block, a control block of a shared object, a slot of a repeated
// message field (grown by doubling), a node of a list, of a map of names and of the asset cache.
constexpr size_t kBlock = 16;
constexpr size_t kSharedShare = 32 + 2 * kBlock;
constexpr size_t kSlot = 2 * sizeof(void*);
constexpr size_t kListNode = 2 * sizeof(void*) + sizeof(std::shared_ptr<int>) + kBlock;
constexpr size_t kNameMapNode = 32 + sizeof(str) + sizeof(void*) + kBlock;
constexpr size_t kCacheNode = 32 + sizeof(str) + sizeof(std::weak_ptr<int>) + kBlock;
// A string: the parser's (its object and its buffer), and up to two of the engine's (the object's
// name and the asset cache's key), each buffer at most twice its text.
constexpr size_t kTextShare = sizeof(std::string) + 2 * kBlock + 2 * (sizeof(TStrBuffer) + 2 * kBlock);
constexpr size_t kTextPerByte = 1 + 2 * 2;
// A repeated number field: its block, and per element the parser's four bytes (grown by doubling);
// the engine's copy of an element is the field's own.
constexpr size_t kNumbersShare = 2 * sizeof(void*) + kBlock;
constexpr size_t kPerNumber = 2 * 4;
// An unknown field: the parser's block for such bytes, and the bytes (grown by doubling).
constexpr size_t kUnknownShare = sizeof(std::string) + 2 * kBlock;
constexpr size_t kUnknownPerByte = 2;

template <class T> constexpr size_t SharedObject() {
    return sizeof(T) + kSharedShare;
}
// A texture made for a name: the object and its storage, shared, registered in the asset cache (the
// name, as its key and as the texture's source, is charged by its bytes).
constexpr size_t kTextureShare = SharedObject<TSurfaceTexture>() + sizeof(TTextureData) + kBlock +
                                 kCacheNode + 2 * (sizeof(TStrBuffer) + 2 * kBlock);
constexpr size_t kLargestEffect = std::max({sizeof(TEffect), sizeof(T2dEffect), sizeof(T3dEffect),
                                            sizeof(TToonShadingEffect), sizeof(TInkingEffect)});

// One field of a message: what it holds, for an enum its largest value (a value outside 1 to it
// is kept as an unknown field), what the builders make of each occurrence besides what its own
// fields make (of a repeated number field, of each element), whether that is registered in the
// asset cache (its key adds the base name to its name), and whether the string names a texture,
// which a build looks up.
struct TField {
    Held held = Held::kUnknown;
    uint8_t enumMax = 0;
    size_t built = 0;
    bool registered = false;
    bool texture = false;
};

TField Describe(Held message, uint32_t field) {
    auto pick = [field](std::initializer_list<TField> byNumber) {
        return field >= 1 && field <= byNumber.size() ? byNumber.begin()[field - 1] : TField{};
    };
    const TField none{};
    const TField text{Held::kText};
    const TField texture{Held::kText, 0, 0, false, true};
    const TField varint{Held::kVarint};
    const TField fixed32{Held::kFixed32};
    const TField color{Held::kColor};
    auto enumOf = [](uint8_t largest) { return TField{Held::kVarint, largest}; };
    auto nested = [](Held held, size_t built = 0, bool registered = false) {
        return TField{held, 0, built, registered};
    };
    const TField effect = nested(Held::kEffect, kLargestEffect + kSharedShare);
    const TField vec4 = nested(Held::kVec4);
    switch (message) {
    case Held::kFile:
        return pick(
            {nested(Held::kAnimation, SharedObject<TSkeletalAnimation>() + kListNode + kCacheNode, true),
             nested(Held::kCamera, SharedObject<TCameraImpl>() + kListNode),
             nested(Held::kMesh, SharedObject<TMeshImpl>() + kListNode + kCacheNode, true),
             nested(Held::kSkin, SharedObject<TSkinMesh>() + kListNode + kCacheNode, true),
             nested(Held::kModel, SharedObject<TSkinnedModel>() + kListNode + kCacheNode, true)});
    case Held::kAnimation:
        return pick({text, nested(Held::kChannel, sizeof(TBoneChannel)), fixed32});
    case Held::kChannel:
        return pick({text, nested(Held::kQuat, sizeof(TQuat)), nested(Held::kVec3, sizeof(TVec3)),
                     nested(Held::kVec3, sizeof(TVec3))});
    case Held::kQuat:
        return pick({vec4});
    case Held::kCamera:
        return pick({text, nested(Held::kMat4)});
    case Held::kMat4:
        return pick({vec4, vec4, vec4, vec4});
    case Held::kMesh:
    case Held::kSkinMesh: {
        // A vertex of a skin's mesh is copied by the skin as it is drawn.
        const size_t vertex = sizeof(TLitVertex) * (message == Held::kSkinMesh ? 2 : 1) + 1;
        return pick({text, nested(Held::kVertex, vertex), enumOf(TsProtoBuf::VertexFormat_MAX),
                     TField{Held::kVarints, 0, sizeof(uint16_t)}, enumOf(TsProtoBuf::PrimitiveType_MAX)});
    }
    case Held::kVertex:
        return pick({nested(Held::kVec3), nested(Held::kVec3), nested(Held::kVec2), color});
    case Held::kSkin:
        return pick({text, nested(Held::kSkinRecord, sizeof(TSkinVertex)),
                     nested(Held::kSkinMesh, SharedObject<TMeshImpl>() + kCacheNode, true),
                     TField{Held::kString, 0, 2 * sizeof(str)},
                     nested(Held::kMat4, 2 * sizeof(TMat4) + sizeof(TSkinPaletteEntry))});
    case Held::kSkinRecord:
        return pick({TField{Held::kVarints}, TField{Held::kFloats}});
    case Held::kModel:
        // The skeleton and the entries are built, then copied into the model.
        return pick({text, nested(Held::kMeshData, 2 * (sizeof(TModel::TModelMeshData) + kListNode)),
                     nested(Held::kSkeleton, 2 * SharedObject<TSkeleton>()), nested(Held::kMat4)});
    case Held::kMeshData:
        return pick({text, varint, effect, text});
    case Held::kEffect:
        return pick({nested(Held::kAbstractEffect), nested(Held::kBasicEffect), nested(Held::kEffect2d),
                     nested(Held::kEffect3d), nested(Held::kToonEffect), nested(Held::kInkingEffect),
                     effect});
    case Held::kAbstractEffect:
        return pick({varint, varint, varint, enumOf(TsProtoBuf::EffectBlendMode_MAX),
                     enumOf(TsProtoBuf::EffectCullMode_MAX)});
    case Held::kBasicEffect:
        return pick({enumOf(TsProtoBuf::TextureFilterMode_MAX), enumOf(TsProtoBuf::TextureAddressMode_MAX),
                     enumOf(TsProtoBuf::TextureAddressMode_MAX), texture});
    case Held::kEffect3d:
        return pick({none, enumOf(TsProtoBuf::EffectShadeMode_MAX), color, varint, nested(Held::kMaterial)});
    case Held::kToonEffect:
        return pick({texture, texture, color, nested(Held::kMaterial), varint});
    case Held::kInkingEffect:
        return pick({nested(Held::kEffect3d), color, fixed32});
    case Held::kMaterial:
        return pick({color, color, color, color, fixed32});
    case Held::kSkeleton:
        return pick({text, nested(Held::kBone, 2 * (sizeof(TBone) + 2 * kNameMapNode))});
    case Held::kBone:
        return pick({text, text, varint, none, nested(Held::kVec3), nested(Held::kQuat)});
    case Held::kVec2:
        return pick({fixed32, fixed32});
    case Held::kVec3:
        return pick({fixed32, fixed32, fixed32});
    case Held::kVec4:
        return pick({fixed32, fixed32, fixed32, fixed32});
    case Held::kColor:
        return pick({varint});
    default:
        return none;
    }
}

// Describe's answers in a table: the walk asks for every field of the file.
constexpr size_t kKinds = static_cast<size_t>(Held::kColor) + 1;
constexpr uint32_t kMostFields = 7;

const TField& FieldOf(Held message, uint32_t field) {
    static const auto table = [] {
        std::array<std::array<TField, kMostFields + 1>, kKinds> fields{};
        for (size_t kind = 0; kind < kKinds; ++kind)
            for (uint32_t number = 1; number <= kMostFields; ++number)
                fields[kind][number] = Describe(static_cast<Held>(kind), number);
        return fields;
    }();
    static const TField unknown{};
    return field <= kMostFields ? table[static_cast<size_t>(message)][field] : unknown;
}

// The memory one parsed object of the kind takes: the object, and the allocator's and its holder's
// share.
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
    case Held::kSkinMesh:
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

// Walks the wire format of one message and what it nests, counting objects and estimating the
// load.
class ObjectMeasure {
public:
    ObjectMeasure(const uint8_t* data, size_t size, size_t keyBytes)
        : m_at(data), m_end(data + size), m_size(size), m_keyBytes(keyBytes),
          m_allowance(Z3dLoadAllowance(size)) {}

    bool Measure(TZ3dObjects& objects) {
        const bool wellFormed = Fields(m_end, Held::kFile, 0, 0);
        objects = m_objects;
        // The file's own bytes are held while it is parsed.
        objects.load += objects.memory + m_size;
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

    // A field the parser keeps as bytes, from its tag at start to here; nothing inside one.
    void Unknown(Held message, const uint8_t* start) {
        if (message != Held::kUnknown)
            m_objects.load += kUnknownShare + kUnknownPerByte * static_cast<size_t>(m_at - start);
    }

    // A texture named: looked up, and made when its picture is found, the first time the file names
    // it. The names are remembered only while the load is within its bound, which each first name
    // brings closer: past it the load is refused whatever else it would cost.
    void Texture(std::string_view name) {
        if (m_objects.load + m_objects.memory + m_size <= m_allowance) {
            if (!m_textures.insert(name).second) return;
        }
        m_objects.load += kZ3dTextureLookupCost + kTextureShare + kTextPerByte * name.size();
    }

    // n elements of a repeated number field.
    void Numbers(const TField& field, size_t n) {
        m_objects.load += kNumbersShare + n * (kPerNumber + field.built);
    }

    // The fields of a message of that kind at that nesting level, up to end; within a group (its
    // field number not 0), up to the group's end tag. A group, or a message the format does not
    // have, has the kind kUnknown.
    bool Fields(const uint8_t* end, Held message, int level, uint32_t group) {
        while (m_at < end) {
            const uint8_t* start = m_at;
            uint64_t tag = 0, value = 0;
            if (!Varint(end, tag) || tag == 0 || tag > UINT32_MAX) return false;
            const auto number = static_cast<uint32_t>(tag >> 3);
            const TField& field = FieldOf(message, number);
            switch (tag & 7) {
            case 0:
                if (!Varint(end, value)) return false;
                if (field.held == Held::kVarints)
                    Numbers(field, 1);
                else if (field.held != Held::kVarint ||
                         (field.enumMax != 0 && (value < 1 || value > field.enumMax)))
                    Unknown(message, start);
                break;
            case 1:
                if (!Skip(end, 8)) return false;
                Unknown(message, start);
                break;
            case 5:
                if (!Skip(end, 4)) return false;
                if (field.held == Held::kFloats)
                    Numbers(field, 1);
                else if (field.held != Held::kFixed32)
                    Unknown(message, start);
                break;
            case 2: {
                if (!Varint(end, value) || value > static_cast<uint64_t>(end - m_at)) return false;
                const uint8_t* inner = m_at + value;
                if (IsMessage(field.held) || field.held == Held::kString) {
                    ++m_objects.count;
                    m_objects.memory += MemoryOf(field.held);
                    m_objects.load += kSlot + field.built + (field.registered ? m_keyBytes : 0);
                }
                if (IsMessage(field.held)) {
                    if (level >= kZ3dMaxNesting || !Fields(inner, field.held, level + 1, 0)) return false;
                } else if (field.held == Held::kString || field.held == Held::kText) {
                    m_objects.load += kTextShare + kTextPerByte * value;
                    if (field.texture) Texture(std::string_view(reinterpret_cast<const char*>(m_at), value));
                } else if (field.held == Held::kVarints) {
                    // An element ends at each byte without the continuation bit.
                    Numbers(field, static_cast<size_t>(std::count_if(
                                       m_at, inner, [](uint8_t byte) { return (byte & 0x80) == 0; })));
                } else if (field.held == Held::kFloats) {
                    Numbers(field, value / 4);
                } else {
                    m_at = inner;
                    Unknown(message, start);
                }
                m_at = inner;
                break;
            }
            case 3:
                // A group of fields the format does not have: kept as unknown bytes, but walked for
                // its end.
                if (level >= kZ3dMaxNesting || !Fields(end, Held::kUnknown, level + 1, number)) return false;
                Unknown(message, start);
                break;
            case 4:
                return group != 0 && number == group;
            default:
                return false;
            }
        }
        return group == 0;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
    size_t m_size;
    size_t m_keyBytes;
    size_t m_allowance;
    TZ3dObjects m_objects;
    std::unordered_set<std::string_view> m_textures;
};

} // namespace

bool MeasureZ3dObjects(const void* data, size_t size, TZ3dObjects& objects, size_t keyBytes) {
    return ObjectMeasure(static_cast<const uint8_t*>(data), size, keyBytes).Measure(objects);
}

size_t Z3dLoadAllowance(size_t fileBytes) {
    return kZ3dLoadFreeMemory + fileBytes * kZ3dLoadMemoryPerByte;
}

namespace {

constexpr const char* kDamaged = "it is damaged or truncated (or nests deeper than %d messages)";

// Parses bytes as a whole file: a whole file's, or one top-level field's (the file then holds that
// record alone).
bool ParseRecord(const uint8_t* bytes, size_t size, TsProtoBuf::Z3dFile& record, str& why) {
    record.Clear();
    google::protobuf::io::CodedInputStream input(bytes, static_cast<int>(size));
    // Stated here rather than left to the library's defaults, which differ between its versions.
    input.SetTotalBytesLimit(static_cast<int>(kZ3dMaxFileBytes));
    input.SetRecursionLimit(kZ3dMaxNesting);
    if (!record.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage() ||
        static_cast<size_t>(input.CurrentPosition()) != size) {
        why = str::Printf(kDamaged, kZ3dMaxNesting);
        return false;
    }
    if (!record.IsInitialized()) {
        why = "a required field is missing";
        return false;
    }
    return true;
}

// Walks the top-level fields of the bytes, calling visit with the field number, the wire type and
// the field's bytes (its tag included), until visit answers false; false when the bytes are not
// whole fields.
template <class Visit> bool WalkFields(const uint8_t* data, size_t size, Visit visit) {
    using google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream input(data, static_cast<int>(size));
    input.SetTotalBytesLimit(static_cast<int>(kZ3dMaxFileBytes));
    input.SetRecursionLimit(kZ3dMaxNesting);
    for (;;) {
        const auto start = static_cast<size_t>(input.CurrentPosition());
        const uint32_t tag = input.ReadTag();
        if (tag == 0) return start == size;
        if (!WireFormatLite::SkipField(&input, tag)) return false;
        const auto end = static_cast<size_t>(input.CurrentPosition());
        if (!visit(WireFormatLite::GetTagFieldNumber(tag), WireFormatLite::GetTagWireType(tag), data + start,
                   end - start))
            return true;
    }
}

} // namespace

bool ReadZ3dRecords(const void* data, size_t size, TsProtoBuf::Z3dFile& record,
                    const std::function<void(const TsProtoBuf::Z3dFile& record)>& build, str& why) {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    if (size > kZ3dMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kZ3dMaxFileBytes);
        return false;
    }
    using google::protobuf::internal::WireFormatLite;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The kinds of record, by field number: each is a message (the parser keeps any other field as
    // unknown bytes, which build nothing).
    constexpr int kKinds = 5;
    auto isRecord = [](int number, int wireType) {
        return number >= 1 && number <= kKinds && wireType == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
    };
    bool recordsWhole = true;
    const bool fieldsWhole =
        WalkFields(bytes, size, [&](int number, int wireType, const uint8_t* at, size_t n) {
            if (isRecord(number, wireType) && !ParseRecord(at, n, record, why)) recordsWhole = false;
            return recordsWhole;
        });
    if (!fieldsWhole) why = str::Printf(kDamaged, kZ3dMaxNesting);
    if (!fieldsWhole || !recordsWhole) {
        record.Clear();
        return false;
    }
    for (int kind = 1; kind <= kKinds; ++kind) {
        WalkFields(bytes, size, [&](int number, int wireType, const uint8_t* at, size_t n) {
            if (number == kind && isRecord(number, wireType) && ParseRecord(at, n, record, why))
                build(record);
            return true;
        });
    }
    record.Clear();
    return true;
}

bool ParseZ3dFile(const void* data, size_t size, TsProtoBuf::Z3dFile& file, str& why) {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    file.Clear();
    if (size > kZ3dMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kZ3dMaxFileBytes);
        return false;
    }
    // Measured before parsing: the parser would make every object before anything could be refused.
    TZ3dObjects objects;
    if (!MeasureZ3dObjects(data, size, objects)) {
        why = str::Printf(kDamaged, kZ3dMaxNesting);
        return false;
    }
    const size_t allowed = kZ3dFreeMemory + size * kZ3dMemoryPerByte;
    if (objects.memory > allowed) {
        why = str::Printf(
            "its %zu records would take %zu bytes of memory, where a file of %zu bytes may take %zu",
            objects.count, objects.memory, size, allowed);
        return false;
    }
    return ParseRecord(static_cast<const uint8_t*>(data), size, file, why);
}

} // namespace TS50
