#include "tools/z3dwrite/TZ3dWriter.h"

#include "core/model/TCamera.h"
#include "core/model/TMesh.h"
#include "core/model/proto/z3dfile.pb.h"

#include <fstream>

namespace TS50 {

TZ3dWriter::TZ3dWriter() : m_file(std::make_unique<TsProtoBuf::Z3dFile>()) {}

TZ3dWriter::~TZ3dWriter() = default;

void TZ3dWriter::AddCamera(const TCamera& camera) {
    camera.SaveToMessage(*m_file->add_cameras());
}

void TZ3dWriter::AddMesh(const TMesh& mesh) {
    mesh.SaveToMessage(*m_file->add_meshes());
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
    out.close();
    return !out.fail();
}

} // namespace TS50
