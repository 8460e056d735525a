#pragma once

#include "core/base/TClassId.h"
#include "core/base/str.h"

#include <map>
#include <memory>

namespace TS50 {

class TAsset;
class TSound;

// A small named set of assets kept loaded for as long as its owner lives: it holds strong
// references and finds the assets again by the names they were added under. Names are kept with
// every "\" turned into "/". Main thread only.
class TAssetMap {
public:
    TAssetMap() = default;
    TAssetMap(const TAssetMap&) = delete;
    TAssetMap& operator=(const TAssetMap&) = delete;
    virtual ~TAssetMap();

    // Stores the asset under the name; without one it is loaded (in the background) through the
    // asset manager. A name that gives no asset leaves the map as it was and is reported unless
    // quiet.
    void AddAsset(const str& name, const std::shared_ptr<TAsset>& asset = nullptr, bool quiet = false);
    // AddAsset for each name of a list that ends with a null entry.
    void AddAssets(const char* const* names);

    // The sound stored under the name; empty, without a message, when another kind of asset is
    // stored there, and empty with a message when nothing is (after trying to add it when auto
    // add is on). A template so that this module needs no sound header: it is made where sounds
    // are known.
    template <class TSoundType = TSound> std::shared_ptr<TSoundType> GetSound(const str& name) {
        return std::static_pointer_cast<TSoundType>(GetSoundAsset(name, &TSoundType::GetTypeTag));
    }

    // Whether GetSound adds a sound that the map does not hold yet; off at first.
    void SetAutoAdd(bool on) { m_autoAdd = on; }

private:
    std::shared_ptr<TAsset> GetSoundAsset(const str& name, TClassId soundType);

    std::map<str, std::shared_ptr<TAsset>> m_assets;
    bool m_autoAdd = false;
};

} // namespace TS50
