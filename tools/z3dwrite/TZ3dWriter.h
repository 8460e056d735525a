#pragma once

#include <memory>
#include <string>

namespace TsProtoBuf {
class Model;
class Z3dFile;
} // namespace TsProtoBuf

namespace TS50 {

class TCamera;
class TMesh;
class TModel;
class TSkeletalAnimation;
class TSkinMesh;

// Assembles one .z3d file from runtime objects: each writes its own message into the file's
// message, in the order they are added (the engine itself never writes a whole file).
class TZ3dWriter {
public:
    TZ3dWriter();
    ~TZ3dWriter();
    TZ3dWriter(const TZ3dWriter&) = delete;
    TZ3dWriter& operator=(const TZ3dWriter&) = delete;

    void AddCamera(const TCamera& camera);
    void AddMesh(const TMesh& mesh);
    void AddSkin(const TSkinMesh& skin);
    void AddAnimation(const TSkeletalAnimation& animation);
    void AddModel(TModel& model);
    // A new model entry for the caller to fill.
    TsProtoBuf::Model& AddModel();

    const TsProtoBuf::Z3dFile& GetMessage() const { return *m_file; }
    // The file's bytes.
    std::string Serialize() const;
    // Writes the bytes to a disk path; false when they could not all be written.
    bool Save(const std::string& path) const;

private:
    std::unique_ptr<TsProtoBuf::Z3dFile> m_file;
};

} // namespace TS50
