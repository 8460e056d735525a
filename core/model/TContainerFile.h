#pragma once

#include "core/asset/TAsset.h"
#include "core/base/THvLinkList.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TAnimation;
class TCamera;
class TMesh;
class TModel;

// A 3D container file as an asset: the named cameras, meshes, models and animations one file
// holds, found by name. The asset manager hands every ".z3d" and ".dae" name to Load; the
// readers fill the collections once, and register each object with the asset manager under the
// container's base name, "<", its name and ">".
class TContainerFile : public TAsset {
public:
    using TCameraList = THvLinkList<std::shared_ptr<TCamera>>;
    using TMeshList = THvLinkList<std::shared_ptr<TMesh>>;
    using TModelList = THvLinkList<std::shared_ptr<TModel>>;
    using TAnimationList = THvLinkList<std::shared_ptr<TAnimation>>;

    static const void* ClassId();

    const char* GetClassName() const override { return "TContainerFile"; }
    bool IsA(TClassId id) const override { return id == &TContainerFile::ClassId || TAsset::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    // The container of a name: the one the asset manager holds under it, else a new one chosen by
    // the name (".z3d" anywhere in it: the engine's own format; else ".dae": a COLLADA document), registered
    // under the name before it loads, so that a second Load during the load finds it. With wait it is loaded
    // before the call returns, else queued for the loader. A name with neither extension goes through the
    // asset manager's own load. Empty when the name leads to no container.
    static std::shared_ptr<TContainerFile> Load(const str& name, bool wait);

    virtual const str& GetFileName() const = 0;
    // The collections in the reader's order; a container not loaded yet is loaded first (after a
    // failed load they hold what the reader left: nothing, for a .z3d file).
    virtual TCameraList& GetCameras() = 0;
    virtual TMeshList& GetMeshes() = 0;
    virtual TModelList& GetModels() = 0;
    virtual TAnimationList& GetAnimations() = 0;

    // The first object of that kind whose own name equals name (case-sensitive), or empty.
    virtual std::shared_ptr<TCamera> FindCamera(const str& name);
    virtual std::shared_ptr<TMesh> FindMesh(const str& name);
    virtual std::shared_ptr<TModel> FindModel(const str& name);
    virtual std::shared_ptr<TAnimation> FindAnimation(const str& name);
    // The cameras, meshes, models and animations in that order: the first kind that has the name
    // wins.
    virtual std::shared_ptr<TAsset> FindObject(const str& name);
};

} // namespace TS50
