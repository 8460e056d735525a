#pragma once

#include "core/base/str.h"
#include "core/model/TContainerFile.h"

namespace TS50 {

// The four collections behind a container; the readers derive from it and fill them in their
// load, before the load state becomes 1.
class TContainerFileImpl : public TContainerFile {
public:
    TContainerFileImpl() = default;
    // Releases the animations, the models, the meshes, then the cameras.
    ~TContainerFileImpl() override;

    static const void* ClassId();

    const char* GetClassName() const override { return "TContainerFileImpl"; }
    bool IsA(TClassId id) const override {
        return id == &TContainerFileImpl::ClassId || TContainerFile::IsA(id);
    }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    TCameraList& GetCameras() override;
    TMeshList& GetMeshes() override;
    TModelList& GetModels() override;
    TAnimationList& GetAnimations() override;

    // The prefix of the names its contents are registered under: the file name cut at the first
    // "?" and then at the first "<", without a final ".dae" and then without a final ".z3d".
    str GetBaseName() const;
    // Registers every object (cameras, meshes, models, animations, each front to back) with the
    // asset manager under the base name, "<", its name and ">"; a later one replaces an earlier
    // one of the same name.
    void RegisterContents();

protected:
    // For the readers, while they load (the getters would wait for that very load).
    TCameraList m_cameras;
    TMeshList m_meshes;
    TModelList m_models;
    TAnimationList m_animations;

private:
    void LoadIfNotLoaded();
};

} // namespace TS50
