#include "core/model/TZ3dFile.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TModelImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/model/Z3dParsing.h"
#include "core/model/proto/z3dfile.pb.h"
#include "core/render/TTextureCharge.h"

#include <memory>
#include <vector>

namespace TS50 {

const void* TZ3dFile::ClassId() {
    return reinterpret_cast<const void*>(&TZ3dFile::ClassId);
}

bool TZ3dFile::DoLoad() {
    if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
    std::lock_guard<std::mutex> lock(m_readLock);
    // A new load request for a container that has read its file answers from that read.
    if (m_readResult == kNotLoaded) m_readResult = Read() ? kLoaded : kLoadFailed;
    SetLoadState(m_readResult);
    return m_readResult == kLoaded;
}

bool TZ3dFile::Read() {
    if (m_fileName.IsEmpty()) {
        TraceLog("TZ3dFile : a container without a file name cannot be read");
        return false;
    }
    const char* name = m_fileName.CStr();
    TFile file;
    if (!file.Open(m_fileName, kFileRead)) {
        TraceLog(str::Printf("TZ3dFile : %s could not be opened", name));
        return false;
    }
    const uint32_t length = file.GetLength();
    if (length > kZ3dMaxFileBytes) {
        TraceLog(str::Printf("TZ3dFile : %s refused: it is larger than %zu bytes", name, kZ3dMaxFileBytes));
        return false;
    }
    std::vector<uint8_t> bytes(length);
    if (file.Read(bytes.data(), length) != length) {
        TraceLog(str::Printf("TZ3dFile : %s refused: fewer bytes could be read than its length", name));
        return false;
    }
    file.Close();

    // Measured before anything is parsed or built: every object a load makes, and what it keeps.
    TZ3dObjects objects;
    const size_t keyBytes = static_cast<size_t>(GetBaseName().ByteLength()) + 2;
    if (MeasureZ3dObjects(bytes.data(), bytes.size(), objects, keyBytes) &&
        objects.load > Z3dLoadAllowance(bytes.size())) {
        TraceLog(str::Printf("TZ3dFile : %s refused: loading it would cost as much as %zu bytes of memory, "
                             "where a file of %zu bytes may cost %zu (%zu times its size and %zu)",
                             name, objects.load, bytes.size(), Z3dLoadAllowance(bytes.size()),
                             kZ3dLoadMemoryPerByte, kZ3dLoadFreeMemory));
        return false;
    }
    // Built a record at a time: a load holds the bytes, the objects built and one record's messages.
    TsProtoBuf::Z3dFile record;
    str why;
    bool read = false;
    {
        // A file of many records that are each refused would otherwise write a log line apiece.
        TTraceLogLimit limit(kZ3dMostRecordLines, str::Printf("TZ3dFile : %s", name));
        // The pictures of the textures it names are charged as they decode, to what its load leaves
        // of its allowance.
        const size_t allowance = Z3dLoadAllowance(bytes.size());
        TTextureCharge::TScope charge(std::make_shared<TTextureCharge>(
            str::Printf("TZ3dFile : %s", name), objects.load < allowance ? allowance - objects.load : 0));
        read = ReadZ3dRecords(
            bytes.data(), bytes.size(), record, [this](const TsProtoBuf::Z3dFile& one) { Build(one); }, why);
    }
    if (!read) {
        TraceLog(str::Printf("TZ3dFile : %s refused: %s", name, why.CStr()));
        return false;
    }
    return true;
}

void TZ3dFile::Build(const TsProtoBuf::Z3dFile& file) {
    const str baseName = GetBaseName();
    for (const TsProtoBuf::SkeletalAnimation& animation : file.skeletal_animations())
        if (std::shared_ptr<TAnimation> built = CreateSkeletalAnimationFromMessage(baseName, animation))
            m_animations.PushBack(built);
    for (const TsProtoBuf::Camera& camera : file.cameras())
        if (std::shared_ptr<TCamera> built = CreateCameraFromMessage(baseName, camera))
            m_cameras.PushBack(built);
    for (const TsProtoBuf::Mesh& mesh : file.meshes())
        if (std::shared_ptr<TMesh> built = CreateMeshFromMessage(baseName, mesh)) m_meshes.PushBack(built);
    // Every mesh and skin is registered before the first model, which finds them by name.
    for (const TsProtoBuf::Skin& skin : file.skins())
        if (std::shared_ptr<TMesh> built = CreateSkinMeshFromMessage(baseName, skin))
            m_meshes.PushBack(built);
    for (const TsProtoBuf::Model& model : file.models()) {
        std::shared_ptr<TModel> built = model.has_skeleton() ? CreateModelFromMessage(baseName, model)
                                                             : CreateStaticModelFromMessage(baseName, model);
        if (built) m_models.PushBack(built);
    }
}

} // namespace TS50
