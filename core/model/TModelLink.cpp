/*
 * Connects the asset manager to the 3D containers: two file extensions get a loader, and a part
 * name is looked up inside the loaded container.
 */
#include "core/model/TModelLink.h"

#include "core/asset/TAssetManager.h"
#include "core/model/ModelEffects.h"
#include "core/model/SubAssetKey.h"
#include "core/model/TContainerFile.h"

#include <google/protobuf/stubs/common.h>

namespace TS50 {

void TModelLink::RegisterAssetTypes(TAssetManager& assets) {
    InstallModelEffectFactories();
    for (const char* extension : {"z3d", "dae"})
        assets.SetAssetCreator(extension,
                               [](const str& request) { return TContainerFile::Load(request, false); });
    assets.SetSubAssetFinder(
        [](const std::shared_ptr<TAsset>& asset, const str& part) -> std::shared_ptr<TAsset> {
            // The static_cast below relies on this test.
            if (!asset || !asset->IsA(&TContainerFile::ClassId)) return nullptr;
            return static_cast<TContainerFile&>(*asset).FindObject(GetSubAssetName(part));
        });
}

void TModelLink::ShutdownMessageLibrary() {
    // Protobuf messages must not be used after this, so it belongs at program end.
    google::protobuf::ShutdownProtobufLibrary();
}

} // namespace TS50
