/*
 * Gathers the entries of a Z3dFile protobuf message in memory and turns them into bytes. Each add
 * call appends an entry that the object fills through its own save method, or that the caller
 * fills through the returned reference; serializing leaves the message as it is, so more can be
 * added afterwards.
 */
#include "tools/z3dwrite/TZ3dWriter.h"

#include "core/model/TCamera.h"
#include "core/model/TMesh.h"
#include "core/model/TModel.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkinMesh.h"
#include "core/model/proto/z3dfile.pb.h"

#include <fstream>

namespace TS50 {

TZ3dWriter::TZ3dWriter() : m_file(std::make_unique<TsProtoBuf::Z3dFile>()) {}

// Defined here because destroying m_file needs the complete Z3dFile, which the header only
// declares.
TZ3dWriter::~TZ3dWriter() = default;

void TZ3dWriter::AddCamera(const TCamera& camera) {
    camera.SaveToMessage(*m_file->add_cameras());
}

void TZ3dWriter::AddMesh(const TMesh& mesh) {
    mesh.SaveToMessage(*m_file->add_meshes());
}

void TZ3dWriter::AddSkin(const TSkinMesh& skin) {
    skin.SaveToSkinMessage(*m_file->add_skins());
}

void TZ3dWriter::AddAnimation(const TSkeletalAnimation& animation) {
    animation.SaveToMessage(*m_file->add_skeletal_animations());
}

void TZ3dWriter::AddModel(TModel& model) {
    model.SaveToMessage(*m_file->add_models());
}

TsProtoBuf::Model& TZ3dWriter::AddModel() {
    return *m_file->add_models();
}

std::string TZ3dWriter::Serialize() const {
    return m_file->SerializeAsString();
}

bool TZ3dWriter::Save(const std::string& path) const {
    const std::string bytes = Serialize();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches a late write error.
    out.close();
    return !out.fail();
}

} // namespace TS50
