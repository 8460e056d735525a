// The skin pass of the COLLADA import: skin controllers become skinned meshes over the geometry
// pass's meshes, node trees skeletons; the skeleton of a visual scene is rooted at the node common to
// its "skeleton" elements.
#include "core/model/DaeValues.h"
#include "core/model/DaeXml.h"
#include "core/model/TBone.h"
#include "core/model/TDaeImporter.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"

#include <algorithm>
#include <cmath>
#include <tinyxml.h>

namespace TS50 {

namespace {

// One joint and weight pair of a vertex, held while the pairs are sorted and cut. The bone is an
// index into the controller's joint names, or TSkinVertex::kNoBone.
struct TInfluence {
    float weight;
    uint16_t bone;
};

// The heaviest first; of two as heavy, the larger bone index.
bool Heavier(const TInfluence& a, const TInfluence& b) {
    if (a.weight != b.weight) return a.weight > b.weight;
    // Without this second criterion, equally heavy influences could come out of std::sort in
    // either order, and the cut to the allowed number might then keep different bones.
    return a.bone > b.bone;
}

// The walk of CommonAncestor below a node: whether its subtree holds a and b, the deepest node that
// holds both becoming the ancestor.
void NoteIds(const TiXmlElement* node, const str& a, const str& b, bool& hasA, bool& hasB, str& ancestor) {
    const str id = AttributeText(node, "id");
    // A node counts as holding itself, so when one of the two ids lies above the other, the upper
    // one is the ancestor.
    bool foundA = id == a, foundB = id == b;
    for (const TiXmlElement* child = FirstChild(node, "node"); child && !(foundA && foundB);
         child = NextSibling(child, "node")) {
        bool childA = false, childB = false;
        NoteIds(child, a, b, childA, childB, ancestor);
        foundA = foundA || childA;
        foundB = foundB || childB;
    }
    // Children are visited first, so the deepest common node writes its id before those above it
    // get here, and the empty test stops them from replacing it. If that node has no id, the
    // string stays empty and the nearest node above with an id is taken.
    if (foundA && foundB && ancestor.IsEmpty()) ancestor = id;
    hasA = foundA;
    hasB = foundB;
}

} // namespace

// Controllers are read on first use and then served from m_controllerMeshes. Several instances of
// one controller thus share its skin meshes, while each gets instance records of its own.
bool TDaeImporter::GetControllerMeshes(TInstances& out, const str& controllerId, const str& skeletonRoot) {
    auto append = [&](const TInstances& instances) {
        if (!TakeInstances(instances.size())) return true;
        // Each record is copied on purpose: the cached one keeps an empty skeleton root, so the
        // same controller can be instanced again under another root.
        for (TDaeMeshInstance instance : instances) {
            instance.skeletonRoot = skeletonRoot;
            out.push_back(std::move(instance));
        }
        return true;
    };
    if (const auto found = m_controllerMeshes.find(controllerId); found != m_controllerMeshes.end())
        return append(found->second);
    // Controllers that gave no mesh are remembered too, so that further instances neither search
    // the document nor parse and log the same controller again.
    if (m_emptyControllers.count(controllerId)) return false;
    bool result = false;
    bool read = false;
    for (const TiXmlElement* library = FirstChild(m_root, "library_controllers"); library && !read;
         library = NextSibling(library, "library_controllers"))
        for (const TiXmlElement* controller = FirstChild(library, "controller"); controller;
             controller = NextSibling(controller, "controller"))
            if (AttributeText(controller, "id") == controllerId) {
                result = ReadController(controller);
                read = true;
                break;
            }
    // ReadController leaves its meshes in the map, so the map is asked again. If one of several
    // skins failed but another was made, the made ones are appended and the call succeeds.
    if (const auto found = m_controllerMeshes.find(controllerId); found != m_controllerMeshes.end())
        return append(found->second);
    m_emptyControllers.insert(controllerId);
    return result;
}

// A controller without a skin element is a failure. Otherwise each mesh of the source geometry
// gets a skin of its own, all of them collected under the one controller id.
bool TDaeImporter::ReadController(const TiXmlElement* controller) {
    const TiXmlElement* skin = FirstChild(controller, "skin");
    if (!skin) return false;
    TInstances bases;
    bool result = GetGeometryMeshes(bases, RefToId(Attribute(skin, "source")));
    const str id = AttributeText(controller, "id");
    for (const TDaeMeshInstance& base : bases)
        result = ReadSkin(id, skin, base) && result;
    return result;
}

// Gathers what a skin needs (bind shape, weighting inputs, index lists, joint names and inverse
// binds) and hands it to BuildSkinMesh. The sources are read first because the accessors are
// resolved from them.
bool TDaeImporter::ReadSkin(const str& controllerId, const TiXmlElement* skin, const TDaeMeshInstance& base) {
    bool result = true;
    for (const TiXmlElement* source = FirstChild(skin, "source"); source;
         source = NextSibling(source, "source"))
        result = m_sources.ReadSource(source) && result;
    TMat4 bindShape;
    if (const TiXmlElement* shape = FirstChild(skin, "bind_shape_matrix")) {
        bool complete = true;
        bindShape = ParseMatrix(ElementText(shape), m_unitScale, &complete);
        if (!complete)
            m_sources.Log(
                str::Printf("controller %s: its bind shape matrix is short of numbers", controllerId.CStr()));
    }

    const TiXmlElement* weighting = FirstChild(skin, "vertex_weights");
    // The number of inputs is the stride through v, and an input's place among them is its place
    // in each group. JOINT followed by WEIGHT gives a stride of 2 with the joint at 0 and the
    // weight at 1; unknown semantics are counted too, since they take up room in v.
    int inputCount = 0, jointInput = -1, weightInput = -1;
    const TDaeFloatAccessor* weights = nullptr;
    for (const TiXmlElement* input = FirstChild(weighting, "input"); input;
         input = NextSibling(input, "input"), ++inputCount) {
        const str semantic = AttributeText(input, "semantic");
        if (semantic == "JOINT") jointInput = inputCount;
        if (semantic == "WEIGHT") {
            weightInput = inputCount;
            weights = m_sources.InputFloatAccessor(input);
        }
    }
    const TiXmlElement* vcountElement = FirstChild(weighting, "vcount");
    const TiXmlElement* vElement = FirstChild(weighting, "v");
    // A skin without either list makes no mesh, and only an earlier failure in reading its sources
    // is passed on.
    if (!vcountElement || !vElement) return result;
    const std::vector<int32_t> v = ParseIntList(ElementText(vElement));
    std::vector<int32_t> vcount = ParseIntList(ElementText(vcountElement));
    int32_t vertexCount = 0;
    IntAttribute(weighting, "count", vertexCount);
    // Counts beyond the declared number of vertices are cut off: 10 counts with a count of 8 lose
    // the last two. The max keeps a negative number from turning into a huge one in the unsigned
    // cast.
    if (vcount.size() > static_cast<size_t>(std::max(vertexCount, 0)))
        vcount.resize(static_cast<size_t>(std::max(vertexCount, 0)));
    else if (vcount.size() < static_cast<size_t>(vertexCount))
        m_sources.Log(str::Printf("controller %s: vcount holds %zu counts where its count says %d; the other "
                                  "vertices have no influences",
                                  controllerId.CStr(), vcount.size(), vertexCount));

    const TDaeNameAccessor* boneNames = nullptr;
    const TDaeFloatAccessor* inverseBinds = nullptr;
    const TiXmlElement* joints = FirstChild(skin, "joints");
    for (const TiXmlElement* input = FirstChild(joints, "input"); input;
         input = NextSibling(input, "input")) {
        const str semantic = AttributeText(input, "semantic");
        if (semantic == "JOINT") boneNames = m_sources.InputNameAccessor(input);
        if (semantic == "INV_BIND_MATRIX") inverseBinds = m_sources.InputFloatAccessor(input);
    }
    // Inverse binds and weights are required, and without them no skin is made. The joint names
    // may be null, which BuildSkinMesh allows for.
    if (inverseBinds && weights)
        result = BuildSkinMesh(controllerId, bindShape, boneNames, inverseBinds, weights, v, vcount,
                               inputCount, jointInput, weightInput, base) &&
                 result;
    return result;
}

bool TDaeImporter::BuildSkinMesh(const str& controllerId, const TMat4& bindShape,
                                 const TDaeNameAccessor* boneNames, const TDaeFloatAccessor* inverseBinds,
                                 const TDaeFloatAccessor* weights, const std::vector<int32_t>& v,
                                 const std::vector<int32_t>& vcount, int inputCount, int jointInput,
                                 int weightInput, const TDaeMeshInstance& base) {
    const char* name = controllerId.CStr();
    if (jointInput < 0) {
        m_sources.Log(
            str::Printf("controller %s: its vertex weights have no JOINT input; it makes no skin", name));
        return false;
    }
    // The skin is built over the geometry pass's own mesh type; a base mesh of another type, or
    // none, makes the skin fail.
    auto source = std::dynamic_pointer_cast<TMeshImpl>(base.mesh);
    if (!source) return false;

    std::vector<TMat4> binds(static_cast<size_t>(inverseBinds->MatrixRows()));
    // The matrices are read with a scale of 1, because scaling the translation of an inverse bind
    // is left to the loop below, where the bind pose itself is at hand.
    m_sources.ReadMatrices(*inverseBinds, 1.0f, binds);
    for (TMat4& bind : binds) {
        if (m_unitScale != 1.0f) {
            // The bind pose's translation in the document's unit, the rotation kept.
            TMat4 pose = bind.Inverse();
            for (int row = 0; row < 3; ++row)
                pose[row][3] *= m_unitScale;
            bind = pose.Inverse();
        }
        // With the translation in the last column, the right-hand matrix acts first: a vertex goes
        // through the bind shape and then into the bone's space. Swapping the factors would change
        // the result. The bind shape was parsed with m_unitScale, so both are in the same unit
        // here.
        bind = bind * bindShape;
    }

    std::vector<str> names;
    // Without joint names the list stays empty, and every joint index from 0 up then counts as
    // stray.
    const int boneRows = boneNames ? boneNames->Rows() : 0;
    for (int i = 0; i < boneRows; ++i)
        names.push_back(boneNames->GetName(i, 0));
    m_sources.ReportOutside(boneNames);

    std::vector<TSkinVertex> skinVertices(static_cast<size_t>(source->GetVertexCount()));
    // Weights are given for each position of the document, but one position can have become
    // several mesh vertices. This map leads from a position index to those vertices; without one
    // for the mesh, all vertices keep their default influences.
    const auto mapped = m_positionMaps.find(base.mesh);
    // The loop only notes these conditions, so that each is logged at most once a controller and
    // not for every vertex.
    bool strayJoint = false, shortList = false, weightless = false;
    int64_t start = 0;
    for (size_t j = 0; j < vcount.size(); ++j) {
        // A negative count is taken as none, so it cannot move the running start backwards.
        const int64_t influenceCount = std::max(vcount[j], 0);
        const int64_t first = start;
        // The start moves on before any of the skips below, since a position left out still takes
        // up its share of v. With a stride of 2 and counts {2, 1}, vertex 0 starts at 0 and vertex
        // 1 at 4.
        start += int64_t(inputCount) * influenceCount;
        if (mapped == m_positionMaps.end()) break;
        const auto listed = mapped->second.find(static_cast<int32_t>(j));
        // No mesh vertex was made from this position, so its influences are not needed.
        if (listed == mapped->second.end()) continue;

        std::vector<TInfluence> influences;
        for (int64_t k = 0; k < influenceCount; ++k) {
            // Influence k lies k strides past the vertex's start. For a start of 4, a stride of 2
            // and inputs 0 and 1, the first joint is at 4 and its weight at 5.
            const int64_t jointAt = first + jointInput + k * inputCount;
            const int64_t weightAt = first + weightInput + k * inputCount;
            if (weightInput < 0 || jointAt >= static_cast<int64_t>(v.size()) ||
                weightAt >= static_cast<int64_t>(v.size())) {
                shortList = true;
                // Later influences lie further along in v, so once one is past the end, the rest
                // of this vertex's are as well.
                break;
            }
            const int32_t joint = v[static_cast<size_t>(jointAt)];
            float weight = weights->GetFloat(v[static_cast<size_t>(weightAt)], 0);
            // A NaN compares false with everything and would break the ordering std::sort depends
            // on, and the sum as well.
            if (std::isnan(weight)) weight = 0.0f;
            if (joint == -1) {
                // Joint -1 stays in the list as an influence without a bone, so it keeps its share
                // when the weights are normalised. A stray joint, by contrast, is dropped, and its
                // share goes to the others.
                influences.push_back({weight, TSkinVertex::kNoBone});
            } else if (joint < 0 || joint >= static_cast<int32_t>(names.size())) {
                strayJoint = true;
            } else {
                influences.push_back({weight, static_cast<uint16_t>(joint)});
            }
        }
        // Sorting comes before the cut to kInfluences, so the ones that go are the lightest.
        std::sort(influences.begin(), influences.end(), Heavier);
        const size_t used = std::min<size_t>(influences.size(), TSkinVertex::kInfluences);
        float sum = 0.0f;
        for (size_t l = 0; l < used; ++l)
            sum += influences[l].weight;
        TSkinVertex skinned;
        // The sum covers only the influences kept, so the stored weights add up to 1 again after
        // the cut: 0.6 and 0.2 become 0.75 and 0.25. A zero, negative or infinite sum cannot be
        // divided by and leaves the vertex at its defaults.
        if (used > 0 && !(sum > 0.0f && std::isfinite(sum))) {
            weightless = true;
        } else {
            for (size_t l = 0; l < used; ++l) {
                skinned.indices[l] = influences[l].bone;
                skinned.weights[l] = influences[l].weight / sum;
            }
        }
        // Every mesh vertex made from this position takes the same influences.
        for (const uint16_t vertex : listed->second)
            if (vertex < skinVertices.size()) skinVertices[vertex] = skinned;
    }
    // This comes after the loop because the weights are read there, and the report concerns those
    // reads.
    m_sources.ReportOutside(weights);
    if (shortList)
        m_sources.Log(str::Printf("controller %s: v holds fewer indices than vcount asks for; the influences "
                                  "past its end are left out",
                                  name));
    if (strayJoint)
        m_sources.Log(
            str::Printf("controller %s: an influence names a joint beyond its %zu joints; it is left out",
                        name, names.size()));
    if (weightless)
        m_sources.Log(
            str::Printf("controller %s: a vertex's weights do not add up to a positive number; it keeps "
                        "its bind pose",
                        name));

    // The vertices and names are moved away here, so the message above that prints the number of
    // joints has to come first.
    std::shared_ptr<TSkinMesh> skin =
        TSkinMesh::Create(controllerId, source, std::move(skinVertices), binds, std::move(names));
    if (!skin) return false;
    RegisterUnique(controllerId, skin);
    // The record carries the base mesh's material symbol, which ReadInstance later binds to a
    // material. The node and the skeleton root stay empty until the controller is instanced.
    m_controllerMeshes[controllerId].push_back(TDaeMeshInstance{skin, base.material, str(), str()});
    m_meshes.PushBack(skin);
    return true;
}

// Skeletons are built once for each root id and shared by the models that ask for it. If no node
// has that id, the call still returns true and leaves the pointer empty, so callers have to check
// the pointer too.
bool TDaeImporter::GetSkeleton(std::shared_ptr<TSkeleton>& skeleton, const str& rootId) {
    if (const auto found = m_skeletons.find(rootId); found != m_skeletons.end()) {
        skeleton = found->second;
        return skeleton != nullptr;
    }
    bool result = true;
    // The filled pointer ends all three loops, so the first node in document order that yields a
    // skeleton wins.
    for (const TiXmlElement* library = FirstChild(m_root, "library_visual_scenes"); library && !skeleton;
         library = NextSibling(library, "library_visual_scenes"))
        for (const TiXmlElement* scene = FirstChild(library, "visual_scene"); scene && !skeleton;
             scene = NextSibling(scene, "visual_scene"))
            for (const TiXmlElement* node = FirstChild(scene, "node"); node && !skeleton;
                 node = NextSibling(node, "node"))
                result = FindSkeletonRoot(skeleton, rootId, node) && result;
    return result;
}

bool TDaeImporter::FindSkeletonRoot(std::shared_ptr<TSkeleton>& skeleton, const str& rootId,
                                    const TiXmlElement* node) {
    // A match ends the search of this branch, and everything below the node becomes part of the
    // skeleton.
    if (AttributeText(node, "id") == rootId) return BuildSkeleton(skeleton, node, rootId);
    bool result = true;
    for (const TiXmlElement* child = FirstChild(node, "node"); child && !skeleton;
         child = NextSibling(child, "node"))
        result = FindSkeletonRoot(skeleton, rootId, child) && result;
    return result;
}

bool TDaeImporter::BuildSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TiXmlElement* node,
                                 const str& rootId) {
    std::vector<TBone> bones;
    const bool result = BuildBones(bones, node, -1);
    if (bones.empty()) return result;
    // The name is copied out before the bones are moved into Create; a reference to the first
    // bone's name would not outlive that.
    const str name = bones.front().GetJointName();
    std::shared_ptr<TSkeleton> built = TSkeleton::Create(name, std::move(bones));
    if (!built) return false;
    // Only a skeleton that was really created is remembered, so a failed one is tried again on the
    // next request.
    m_skeletons[rootId] = built;
    skeleton = built;
    return result;
}

// Adds the node and then its subtree depth first, so a parent's index is always smaller than its
// children's. A root with children A and B, where A has a child C, gives root 0, A 1, C 2 and B 3,
// with the parents -1, 0, 1 and 0.
bool TDaeImporter::BuildBones(std::vector<TBone>& bones, const TiXmlElement* node, int parentIndex) {
    const str id = AttributeText(node, "id");
    // A node without an id is no bone, and neither is anything below it.
    if (id.IsEmpty()) return true;
    TMat4 local;
    if (const TiXmlElement* matrix = FirstChild(node, "matrix")) {
        bool complete = true;
        local = ParseMatrix(ElementText(matrix), m_unitScale, &complete);
        if (!complete)
            m_sources.Log(str::Printf("node %s: its matrix is short of numbers; the identity's fill the rest",
                                      id.CStr()));
    }
    const char* sid = Attribute(node, "sid");
    // The size before the bone is added is the index it will get, which its children need as their
    // parent index.
    const int index = static_cast<int>(bones.size());
    // A node without a sid still takes a slot under a placeholder name, since leaving it out would
    // lose its matrix and the parent link of the nodes below it.
    bones.emplace_back(sid ? str(sid) : str("NOT_A_BONE"), id, parentIndex, local);
    bool result = true;
    for (const TiXmlElement* child = FirstChild(node, "node"); child; child = NextSibling(child, "node"))
        result = BuildBones(bones, child, index) && result;
    return result;
}

// Folds all skeleton elements of the scene into one root, which is passed through the whole walk.
// The first id is taken as it is, and each further one moves the root up to a node holding both:
// "l_leg" then "r_leg" may give "hips", and a later "spine" below "hips" leaves it there.
bool TDaeImporter::CollectSkeletonRoots(const TiXmlElement* node, str& rootId,
                                        const TiXmlElement* visualScene) {
    for (const TiXmlElement* instance = FirstChild(node, "instance_controller"); instance;
         instance = NextSibling(instance, "instance_controller"))
        for (const TiXmlElement* skeleton = FirstChild(instance, "skeleton"); skeleton;
             skeleton = NextSibling(skeleton, "skeleton")) {
            const str id = RefToId(ElementText(skeleton));
            if (rootId.IsEmpty()) {
                rootId = id;
                continue;
            }
            str ancestor;
            CommonAncestor(visualScene, rootId, id, ancestor);
            // When no node with an id holds both, the root found so far stays.
            if (!ancestor.IsEmpty()) rootId = ancestor;
        }
    for (const TiXmlElement* child = FirstChild(node, "node"); child; child = NextSibling(child, "node"))
        CollectSkeletonRoots(child, rootId, visualScene);
    return true;
}

bool TDaeImporter::CommonAncestor(const TiXmlElement* visualScene, const str& a, const str& b,
                                  str& ancestor) const {
    // NoteIds writes only into an empty string, so a value left from the caller would block the
    // result.
    ancestor = str();
    // Equal ids are their own ancestor, and no walk is made, so the id is not checked against the
    // scene.
    if (a == b) {
        ancestor = a;
        return true;
    }
    // Each top-level node is searched as a tree of its own. Two ids in different trees have no
    // common node, and the ancestor then stays empty.
    for (const TiXmlElement* node = FirstChild(visualScene, "node"); node; node = NextSibling(node, "node")) {
        bool hasA = false, hasB = false;
        NoteIds(node, a, b, hasA, hasB, ancestor);
        if (hasA && hasB) break;
    }
    return true;
}

} // namespace TS50
