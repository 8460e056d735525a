#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"
#include "core/model/TContainerFile.h"
#include "core/model/TDaeMeshInstance.h"
#include "core/model/TDaeSampler.h"
#include "core/model/TDaeSourceTable.h"
#include "core/render/TVertex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TiXmlElement;

namespace TS50 {

class T3dEffect;
class TMesh;
class TSkeleton;
class TTexture;
class TBone;
struct TBoneChannel;

// One import of a COLLADA document into the engine's objects; the constructor runs it whole and the
// importer lives for one load. Geometries become meshes, skin controllers skinned meshes over them,
// each scene instance of a visual scene one skinned model with its skeleton (rooted at the node
// common to the scene's "skeleton" elements) and its materials' effects, and each
// "library_animations" one skeletal animation named "animation" of decomposed node matrices. Every
// object is made through its validating factory. The passes find each other's results through the
// id maps below; images, effects, materials, controllers and skeletons are read on first demand.
// Damaged or hostile documents are imported as far as they hold together: what disagrees with its
// data is refused or clamped with a trace-log line naming the document, and never read outside
// the text or the arrays.
class TDaeImporter {
public:
    // The import of the document's root ("COLLADA") element for the container of that base name.
    // An empty textures folder is the base name's folder followed by "textures".
    TDaeImporter(const str& baseName, const TiXmlElement* root, const str& texturesFolder);
    ~TDaeImporter();
    TDaeImporter(const TDaeImporter&) = delete;
    TDaeImporter& operator=(const TDaeImporter&) = delete;

    TContainerFile::TCameraList& GetCameras() { return m_cameras; }
    TContainerFile::TMeshList& GetMeshes() { return m_meshes; }
    TContainerFile::TAnimationList& GetAnimations() { return m_animations; }
    TContainerFile::TModelList& GetModels() { return m_models; }
    // False when a pass reported a failure (the lists then hold what was made).
    bool GetResult() const { return m_result; }
    const str& GetTexturesFolder() const { return m_texturesFolder; }
    float GetUnitScale() const { return m_unitScale; }

    // Mesh instances made in all, and the most one import makes: past it instancing stops, so that
    // a document cannot multiply its few bytes into endless model entries.
    static constexpr size_t kMaxMeshInstances = size_t(1) << 20;

private:
    // A primitive element's inputs. Each input reads the element's index list at its offset; a
    // vertex is a group of stride indices.
    struct TInput {
        const TDaeFloatAccessor* accessor = nullptr;
        int offset = 0;
    };
    struct TPrimitiveInputs {
        bool hasVertex = false;
        int vertexOffset = 0;
        std::map<int, TInput> texCoords; // by set
        TInput normal;
        TInput colour;
        int stride = 0;
    };
    using TPositionMap = std::map<int32_t, std::vector<uint16_t>>;
    using TInstances = std::vector<TDaeMeshInstance>;

    // Geometry.
    bool ReadGeometries();
    bool ReadGeometry(const TiXmlElement* geometry);
    bool ReadMesh(const str& geometryId, const TiXmlElement* mesh);
    const TDaeFloatAccessor* FindPositionAccessor(const TiXmlElement* mesh) const;
    bool ReadPrimitive(const str& geometryId, const TDaeFloatAccessor* positions,
                       const TiXmlElement* primitive, int primitiveType);
    // The triangles of every strip (or fan) of the element, one in each of its "p" children, as the
    // index groups of a triangle list.
    static std::vector<int32_t> StripTriangles(const TiXmlElement* primitive, int stride, bool fans);
    bool BuildPrimitiveMesh(const str& geometryId, const str& material, const TDaeFloatAccessor* positions,
                            const TPrimitiveInputs& inputs, const std::vector<int32_t>& indices,
                            int primitiveType);
    bool BuildNormalVertices(const std::vector<int32_t>& indices, const TDaeFloatAccessor* positions,
                             const TPrimitiveInputs& inputs, std::vector<TLitVertex>& vertices,
                             std::vector<uint16_t>& out, TPositionMap& positionMap);
    bool BuildColourVertices(const std::vector<int32_t>& indices, const TDaeFloatAccessor* positions,
                             const TPrimitiveInputs& inputs, std::vector<TColorVertex>& vertices,
                             std::vector<uint16_t>& out, TPositionMap& positionMap);
    template <class TVertex, class TFill>
    bool BuildVertices(const std::vector<int32_t>& indices, const TDaeFloatAccessor* positions,
                       const TPrimitiveInputs& inputs, const TInput& second, std::vector<TVertex>& vertices,
                       std::vector<uint16_t>& out, TPositionMap& positionMap, TFill fill);
    // Appends copies of the geometry's mesh instances; false for an unknown geometry.
    bool GetGeometryMeshes(TInstances& out, const str& geometryId);

    // Materials, effects and images.
    bool GetEffect(const str& materialId, std::shared_ptr<T3dEffect>& effect);
    bool ReadImages(const TiXmlElement* root);
    bool ReadImage(const TiXmlElement* image);
    bool ReadEffects(const TiXmlElement* root);
    bool ReadEffect(const TiXmlElement* effect);
    bool ReadSurfaces(const TiXmlElement* profile);
    bool ReadSamplers(const TiXmlElement* profile);
    bool ReadTechnique(const TiXmlElement* profile, const str& effectId);
    bool ReadShading(const TiXmlElement* shading, T3dEffect& effect);
    bool ReadMaterials(const TiXmlElement* root);
    bool ReadMaterial(const TiXmlElement* material);

    // Skins and skeletons.
    bool GetControllerMeshes(TInstances& out, const str& controllerId, const str& skeletonRoot);
    bool ReadController(const TiXmlElement* controller);
    bool ReadSkin(const str& controllerId, const TiXmlElement* skin, const TDaeMeshInstance& base);
    bool BuildSkinMesh(const str& controllerId, const TMat4& bindShape, const TDaeNameAccessor* boneNames,
                       const TDaeFloatAccessor* inverseBinds, const TDaeFloatAccessor* weights,
                       const std::vector<int32_t>& v, const std::vector<int32_t>& vcount, int inputCount,
                       int jointInput, int weightInput, const TDaeMeshInstance& base);
    bool GetSkeleton(std::shared_ptr<TSkeleton>& skeleton, const str& rootId);
    bool FindSkeletonRoot(std::shared_ptr<TSkeleton>& skeleton, const str& rootId, const TiXmlElement* node);
    bool BuildSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TiXmlElement* node, const str& rootId);
    bool BuildBones(std::vector<TBone>& bones, const TiXmlElement* node, int parentIndex);
    bool CollectSkeletonRoots(const TiXmlElement* node, str& rootId, const TiXmlElement* visualScene);
    bool CommonAncestor(const TiXmlElement* visualScene, const str& a, const str& b, str& ancestor) const;

    // Visual scenes, models and animations.
    bool ReadVisualScenes();
    bool ReadVisualScene(const TiXmlElement* visualScene);
    bool ReadNodeInstances(const TiXmlElement* node, const str& sceneId, const str& skeletonRoot);
    bool ReadInstance(const str& nodeId, const TiXmlElement* instance, const str& skeletonRoot,
                      TInstances& scene);
    bool ReadAnimationLibraries();
    bool ReadAnimationLibrary(const TiXmlElement* library);
    bool ReadAnimation(const TiXmlElement* animation, std::vector<TBoneChannel>& channels, float& duration);

    // Registers an object under name, or under name with "_" appended as often as an asset of the
    // name is already registered.
    static void RegisterUnique(const str& name, const std::shared_ptr<TAsset>& asset);
    // Whether n more mesh instances fit the import's budget (logged once when they do not).
    bool TakeInstances(size_t n);

    TContainerFile::TCameraList m_cameras;
    TContainerFile::TMeshList m_meshes;
    TContainerFile::TAnimationList m_animations;
    TContainerFile::TModelList m_models;
    bool m_result = true;
    TDaeSourceTable m_sources;
    str m_baseName;
    str m_texturesFolder;
    float m_unitScale = 1.0f;
    const TiXmlElement* m_root;
    std::map<str, std::shared_ptr<TTexture>> m_images;
    std::map<str, std::shared_ptr<T3dEffect>> m_effects;
    std::map<str, std::shared_ptr<TSkeleton>> m_skeletons;
    std::map<std::shared_ptr<TMesh>, TPositionMap, std::owner_less<std::shared_ptr<TMesh>>> m_positionMaps;
    std::map<str, TInstances> m_sceneInstances;
    std::map<str, TInstances> m_geometryMeshes;
    std::map<str, TInstances> m_controllerMeshes;
    std::map<str, TDaeSampler> m_samplers;
    bool m_librariesLoaded = false;
    // Controllers that were read and made nothing: not read again for each instance.
    std::set<str> m_emptyControllers;
    size_t m_instancesMade = 0;
    // Primitive elements the import does not read, met in the geometry.
    size_t m_unreadPrimitives = 0;
};

} // namespace TS50
