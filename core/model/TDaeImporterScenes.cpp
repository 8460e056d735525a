// The scene and animation passes of the COLLADA import: each scene instance of a visual scene
// becomes a skinned model of the meshes instanced in its node tree, and each "library_animations" a
// skeletal animation whose channels hold the decomposed matrix keys of nodes.
#include "core/base/TQuat.h"
#include "core/base/TVec4.h"
#include "core/model/DaeXml.h"
#include "core/model/T3dEffect.h"
#include "core/model/TBoneChannel.h"
#include "core/model/TDaeImporter.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinnedModel.h"

#include <algorithm>
#include <tinyxml.h>

namespace TS50 {

namespace {

// A key matrix as translation, scale (the lengths of its first three columns) and rotation.
void Decompose(TMat4 key, TQuat& rotation, TVec3& translation, TVec3& scale) {
    // Matrices are indexed row first with the translation in the last column. It is taken out and
    // cleared before the columns are turned into a rotation.
    translation = TVec3(key[0][3], key[1][3], key[2][3]);
    for (int row = 0; row < 3; ++row)
        key[row][3] = 0.0f;
    float lengths[3];
    // Dividing each column by its length leaves pure axes for the quaternion. Columns (2,0,0),
    // (0,3,0) and (0,0,1) give the scale (2,3,1) and no rotation.
    for (int column = 0; column < 3; ++column) {
        TVec4 axis(key[0][column], key[1][column], key[2][column], key[3][column]);
        lengths[column] = axis.Length();
        axis.Normalize();
        for (int row = 0; row < 4; ++row)
            key[row][column] = axis[row];
    }
    scale = TVec3(lengths[0], lengths[1], lengths[2]);
    const TQuat q = TQuat::FromMatrix(key);
    // The quaternion is brought back to unit length by way of a four-component vector, which takes
    // up rounding left over from the conversion.
    TVec4 unit(q.x, q.y, q.z, q.w);
    unit.Normalize();
    rotation = TQuat(unit.x, unit.y, unit.z, unit.w);
}

} // namespace

// Works in two passes: every visual scene first gathers its mesh instances under its id, then each
// scene element looks up the id it instances. A visual scene that no scene element names makes no
// model.
bool TDaeImporter::ReadVisualScenes() {
    bool result = true;
    for (const TiXmlElement* library = FirstChild(m_root, "library_visual_scenes"); library;
         library = NextSibling(library, "library_visual_scenes"))
        for (const TiXmlElement* scene = FirstChild(library, "visual_scene"); scene;
             scene = NextSibling(scene, "visual_scene"))
            result = ReadVisualScene(scene) && result;

    for (const TiXmlElement* scene = FirstChild(m_root, "scene"); scene;
         scene = NextSibling(scene, "scene")) {
        const str sceneId = RefToId(Attribute(FirstChild(scene, "instance_visual_scene"), "url"));
        const TInstances& instances = m_sceneInstances[sceneId];
        // A scene with no instances, or one whose count TakeInstances turns down, is skipped
        // without marking the import as failed.
        if (instances.empty() || !TakeInstances(instances.size())) continue;
        TModel::TMeshDataList entries;
        str rootId;
        for (const TDaeMeshInstance& instance : instances) {
            // An instance without a mesh gives no entry and has no say in the choice of the
            // skeleton root.
            if (!instance.mesh) continue;
            // One skeleton a model: a mesh skinned to another root is left out.
            if (!rootId.IsEmpty() && !instance.skeletonRoot.IsEmpty() && !(instance.skeletonRoot == rootId))
                continue;
            // The first skinned mesh fixes the root, while meshes with an empty root are kept
            // whatever it is. ReadVisualScene gives all skinned meshes of one element the same
            // root, so differing roots arise only when several visual scenes gather under one id.
            if (!instance.skeletonRoot.IsEmpty()) rootId = instance.skeletonRoot;
            TModel::TModelMeshData entry(instance.mesh);
            std::shared_ptr<T3dEffect> effect;
            // The material field holds a material id if ReadInstance found a binding, otherwise
            // still the geometry's own symbol. An id that GetEffect does not know leaves the
            // effect empty, and the mesh is kept.
            result = GetEffect(instance.material, effect) && result;
            entry.effect = effect;
            entry.boneName = instance.node;
            entries.PushBack(entry);
        }
        std::shared_ptr<TSkeleton> skeleton;
        // The skeleton stays null for a model without skinned meshes, and also when it could not
        // be built; the model is added in either case.
        if (!rootId.IsEmpty()) result = GetSkeleton(skeleton, rootId) && result;
        m_models.PushBack(std::make_shared<TSkinnedModel>(sceneId, skeleton, entries, TMat4()));
    }
    return result;
}

bool TDaeImporter::ReadVisualScene(const TiXmlElement* visualScene) {
    // The root is settled over the whole scene before any instance is read. It can move up the
    // tree with each further skeleton element, so an instance read in the same walk might be given
    // a root that is too deep.
    str rootId;
    for (const TiXmlElement* node = FirstChild(visualScene, "node"); node; node = NextSibling(node, "node"))
        CollectSkeletonRoots(node, rootId, visualScene);
    const str sceneId = AttributeText(visualScene, "id");
    bool result = true;
    for (const TiXmlElement* node = FirstChild(visualScene, "node"); node; node = NextSibling(node, "node"))
        result = ReadNodeInstances(node, sceneId, rootId) && result;
    return result;
}

// Walks the node tree depth first and puts the instances of all levels into one list per scene id.
// Each instance keeps the id of the node that directly holds it.
bool TDaeImporter::ReadNodeInstances(const TiXmlElement* node, const str& sceneId, const str& skeletonRoot) {
    TInstances& scene = m_sceneInstances[sceneId];
    const str nodeId = AttributeText(node, "id");
    bool result = true;
    for (const TiXmlElement* instance = FirstChild(node, "instance_controller"); instance;
         instance = NextSibling(instance, "instance_controller"))
        result = ReadInstance(nodeId, instance, skeletonRoot, scene) && result;
    for (const TiXmlElement* instance = FirstChild(node, "instance_geometry"); instance;
         instance = NextSibling(instance, "instance_geometry"))
        result = ReadInstance(nodeId, instance, str(), scene) && result;
    for (const TiXmlElement* child = FirstChild(node, "node"); child; child = NextSibling(child, "node"))
        result = ReadNodeInstances(child, sceneId, skeletonRoot) && result;
    return result;
}

bool TDaeImporter::ReadInstance(const str& nodeId, const TiXmlElement* instance, const str& skeletonRoot,
                                TInstances& scene) {
    const str id = RefToId(Attribute(instance, "url"));
    // One url can yield several meshes. Remembering the old size lets the loop below touch only
    // the new ones and not those of earlier instances.
    const size_t before = scene.size();
    // An instance whose url names nothing adds nothing, and is no error.
    if (skeletonRoot.IsEmpty())
        GetGeometryMeshes(scene, id);
    else
        GetControllerMeshes(scene, id, skeletonRoot);
    const TiXmlElement* common = FirstChild(FirstChild(instance, "bind_material"), "technique_common");
    for (size_t i = before; i < scene.size(); ++i) {
        TDaeMeshInstance& made = scene[i];
        made.node = nodeId;
        for (const TiXmlElement* bound = FirstChild(common, "instance_material"); bound;
             bound = NextSibling(bound, "instance_material"))
            if (AttributeText(bound, "symbol") == made.material) {
                made.material = RefToId(Attribute(bound, "target"));
                // Stopping at the first match keeps the new value from being matched again: with
                // "a" bound to "b" and "b" bound to "c", going on would turn "a" into "c".
                break;
            }
    }
    return true;
}

bool TDaeImporter::ReadAnimationLibraries() {
    bool result = true;
    for (const TiXmlElement* library = FirstChild(m_root, "library_animations"); library;
         library = NextSibling(library, "library_animations"))
        result = ReadAnimationLibrary(library) && result;
    return result;
}

// Gathers the channels of the library's animations into one skeletal animation with one common
// duration. A library with no usable channel makes none and is no error; a failed creation is one.
bool TDaeImporter::ReadAnimationLibrary(const TiXmlElement* library) {
    std::vector<TBoneChannel> channels;
    float duration = 0.0f;
    bool result = true;
    for (const TiXmlElement* animation = FirstChild(library, "animation"); animation;
         animation = NextSibling(animation, "animation"))
        result = ReadAnimation(animation, channels, duration) && result;
    if (channels.empty()) return result;
    std::shared_ptr<TSkeletalAnimation> made =
        TSkeletalAnimation::Create("animation", std::move(channels), duration);
    if (!made) return false;
    m_animations.PushBack(made);
    return result;
}

bool TDaeImporter::ReadAnimation(const TiXmlElement* animation, std::vector<TBoneChannel>& channels,
                                 float& duration) {
    bool result = true;
    // Sources are read before the channels, because the sampler inputs below are resolved through
    // what m_sources has taken in.
    for (const TiXmlElement* source = FirstChild(animation, "source"); source;
         source = NextSibling(source, "source"))
        result = m_sources.ReadSource(source) && result;
    for (const TiXmlElement* channel = FirstChild(animation, "channel"); channel;
         channel = NextSibling(channel, "channel")) {
        const str samplerId = RefToId(Attribute(channel, "source"));
        const str target = AttributeText(channel, "target");
        // What precedes the cut is the node's name: "hip/transform" is cut at 3 and gives "hip".
        // Targets such as "hip/transform(0)(3)" are passed over by the test for a bracket, and
        // targets with neither word, such as single rotations, by the negative cut.
        int cut = target.Find("/transform");
        if (cut < 0) cut = target.Find("/matrix");
        // Only whole matrices of nodes are read, not single elements of them.
        if (cut < 0 || target.FindChar('(') >= 0) continue;
        // The sampler is looked for only within the same animation element. A channel whose
        // sampler is not there is skipped without an error.
        const TiXmlElement* sampler = FirstChild(animation, "sampler");
        while (sampler && !(AttributeText(sampler, "id") == samplerId))
            sampler = NextSibling(sampler, "sampler");
        if (!sampler) continue;
        const TDaeFloatAccessor* times = nullptr;
        const TDaeFloatAccessor* keys = nullptr;
        for (const TiXmlElement* input = FirstChild(sampler, "input"); input;
             input = NextSibling(input, "input")) {
            const str semantic = AttributeText(input, "semantic");
            if (semantic == "INPUT") times = m_sources.InputFloatAccessor(input);
            if (semantic == "OUTPUT") keys = m_sources.InputFloatAccessor(input);
        }
        // A channel needs both its times and its keys; if either cannot be resolved it is dropped.
        if (!times || !keys) continue;

        const str nodeName = target.Substr(0, cut);
        const int timeCount = times->Rows();
        // This test has to come before the last time is read, since row timeCount - 1 would be -1
        // for an empty list.
        if (timeCount == 0) {
            m_sources.Log(
                str::Printf("the channel of node %s has no times; it is left out", nodeName.CStr()));
            continue;
        }
        // Keys carry no time: the sampling spreads them evenly over the one duration, which is the
        // latest last time.
        const float last = times->GetFloat(timeCount - 1, 0);
        // The duration is shared by all channels of the library and only grows: last times of 1.5
        // and 2.0 leave it at 2.0.
        if (last > duration) duration = last;
        m_sources.ReportOutside(times);
        std::vector<TMat4> matrices(static_cast<size_t>(keys->MatrixRows()));
        result = m_sources.ReadMatrices(*keys, m_unitScale, matrices) && result;
        // Only as many keys are kept as both lists can supply, so 10 times with 8 matrices give 8
        // keys. A mismatch is logged and does not fail the import.
        const size_t keyCount = std::min(static_cast<size_t>(timeCount), matrices.size());
        if (keyCount != static_cast<size_t>(timeCount) || keyCount != matrices.size())
            m_sources.Log(str::Printf("the channel of node %s has %d times and %zu keys; it keeps %zu",
                                      nodeName.CStr(), timeCount, matrices.size(), keyCount));
        if (keyCount == 0) continue;

        TBoneChannel made;
        made.nodeName = nodeName;
        // The three lists grow together, so that one index means the same key in each of them.
        for (size_t i = 0; i < keyCount; ++i) {
            TQuat rotation;
            TVec3 translation, scale;
            Decompose(matrices[i], rotation, translation, scale);
            made.rotations.push_back(rotation);
            made.translations.push_back(translation);
            made.scales.push_back(scale);
        }
        channels.push_back(std::move(made));
    }
    return result;
}

} // namespace TS50
