/*
 * Runs a whole COLLADA import from the constructor and holds the helpers its passes share. The
 * textures folder and the unit scale are settled first, since the passes build on them; then
 * geometries, visual scenes and animations are read in that order.
 */
#include "core/model/TDaeImporter.h"

#include "core/asset/TAssetManager.h"
#include "core/model/DaeValues.h"
#include "core/model/DaeXml.h"
#include "core/model/T3dEffect.h"
#include "core/model/TMesh.h"
#include "core/model/TSkeleton.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimation.h"

#include <cfloat>
#include <tinyxml.h>

namespace TS50 {

TDaeImporter::TDaeImporter(const str& baseName, const TiXmlElement* root, const str& texturesFolder)
    : m_sources(baseName), m_baseName(baseName), m_root(root) {
    str folder = texturesFolder;
    if (folder.IsEmpty()) {
        // A base name "models/hero" gives "models/textures"; one without a slash gives plain
        // "textures".
        const int slash = baseName.FindChar('/', str::kBackwards);
        folder = (slash >= 0 ? baseName.Substr(0, slash + 1) : str()) + "textures";
    }
    if (!folder.IsEmpty() && folder.CharAt(folder.Length() - 1) == '/')
        folder = folder.Substr(0, folder.Length() - 1);
    m_texturesFolder = folder;

    // The "up_axis" is not applied: positions, normals and matrices keep the document's axes.
    double meter = 1.0;
    if (ReadNumber(Attribute(FirstChild(FirstChild(root, "asset"), "unit"), "meter"), meter)) {
        // A double beyond the float range is clamped first, as converting it directly would be
        // undefined.
        if (meter > FLT_MAX || meter < -FLT_MAX)
            m_unitScale = meter > 0 ? FLT_MAX : -FLT_MAX;
        else
            m_unitScale = static_cast<float>(meter);
    }

    // The pass stands left of the &&, so it runs even after an earlier one has failed.
    m_result = ReadGeometries() && m_result;
    m_result = ReadVisualScenes() && m_result;
    m_result = ReadAnimationLibraries() && m_result;
}

TDaeImporter::~TDaeImporter() = default;

// Only the key grows: with "box" and "box_" taken, the asset is registered as "box__" and its own
// name is unchanged.
void TDaeImporter::RegisterUnique(const str& name, const std::shared_ptr<TAsset>& asset) {
    TAssetManager* assets = PeekAssetManager();
    if (!assets) return;
    str key = name;
    while (assets->FindAsset(key))
        key += "_";
    assets->RegisterAsset(key, asset, false);
}

bool TDaeImporter::TakeInstances(size_t n) {
    // Comparing n with what is left avoids an overflowing sum. With 1048570 made, a request for 10
    // exceeds the 6 left and is refused whole; the count then becomes the maximum plus one, so
    // every later request fails without another log line.
    if (m_instancesMade <= kMaxMeshInstances && n <= kMaxMeshInstances - m_instancesMade) {
        m_instancesMade += n;
        return true;
    }
    if (m_instancesMade <= kMaxMeshInstances)
        m_sources.Log(str::Printf("its instances make more than %zu mesh uses; the rest are left out",
                                  kMaxMeshInstances));
    m_instancesMade = kMaxMeshInstances + 1;
    return false;
}

} // namespace TS50
