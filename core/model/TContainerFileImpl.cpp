/*
 * Keeps a container's four object lists, loads them on first access and makes their objects
 * findable through the asset manager. A getter runs the load check before it returns its list by
 * reference, so the first use of a container may block on a load. A reader fills the protected
 * lists directly and then calls RegisterContents, which puts one prefix, taken from the file name,
 * before the names in all four lists.
 */
#include "core/model/TContainerFileImpl.h"

#include "core/asset/TAssetManager.h"
#include "core/model/SubAssetKey.h"
#include "core/model/TCamera.h"
#include "core/model/TMesh.h"
#include "core/model/TModel.h"
#include "core/sprite/TAnimation.h"

namespace TS50 {

namespace {

// The text without a final suffix (case-sensitive); unchanged when it does not end in it.
str WithoutSuffix(const str& text, const char* suffix) {
    const str tail(suffix);
    const int start = text.Length() - tail.Length();
    // A text shorter than the suffix gives a negative start, which is tested first so that Substr
    // never gets it.
    if (start < 0 || !(text.Substr(start) == tail)) return text;
    return text.Substr(0, start);
}

// The text before the first occurrence of a character (all of it when there is none).
str CutAt(const str& text, unsigned character) {
    const int at = text.FindChar(character);
    return at >= 0 ? text.Substr(0, at) : text;
}

template <class T>
void RegisterAll(TAssetManager& assets, const str& baseName, THvLinkList<std::shared_ptr<T>>& list) {
    for (auto it = list.Begin(); !(it == list.End()); ++it)
        if (*it) assets.RegisterAsset(MakeSubAssetKey(baseName, (*it)->GetName()), *it, false);
}

} // namespace

TContainerFileImpl::~TContainerFileImpl() {
    m_animations.Clear();
    m_models.Clear();
    m_meshes.Clear();
    m_cameras.Clear();
}

const void* TContainerFileImpl::ClassId() {
    // The function's own address is the class id; IsA compares against that same address.
    return reinterpret_cast<const void*>(&TContainerFileImpl::ClassId);
}

void TContainerFileImpl::LoadIfNotLoaded() {
    // A failed load has left kNotLoaded, so the getters do not try again by themselves.
    if (GetLoadState() == kNotLoaded) EnsureLoaded();
}

TContainerFile::TCameraList& TContainerFileImpl::GetCameras() {
    LoadIfNotLoaded();
    return m_cameras;
}

TContainerFile::TMeshList& TContainerFileImpl::GetMeshes() {
    LoadIfNotLoaded();
    return m_meshes;
}

TContainerFile::TModelList& TContainerFileImpl::GetModels() {
    LoadIfNotLoaded();
    return m_models;
}

TContainerFile::TAnimationList& TContainerFileImpl::GetAnimations() {
    LoadIfNotLoaded();
    return m_animations;
}

str TContainerFileImpl::GetBaseName() const {
    const str name = CutAt(CutAt(GetFileName(), '?'), '<');
    // The order matters for double endings: "m.z3d.dae" loses both and gives "m", while
    // "m.dae.z3d" loses only ".z3d" and gives "m.dae".
    return WithoutSuffix(WithoutSuffix(name, ".dae"), ".z3d");
}

void TContainerFileImpl::RegisterContents() {
    TAssetManager* assets = PeekAssetManager();
    // Without an asset manager the objects stay reachable through the lists only.
    if (!assets) return;
    const str baseName = GetBaseName();
    RegisterAll(*assets, baseName, m_cameras);
    RegisterAll(*assets, baseName, m_meshes);
    RegisterAll(*assets, baseName, m_models);
    RegisterAll(*assets, baseName, m_animations);
}

} // namespace TS50
