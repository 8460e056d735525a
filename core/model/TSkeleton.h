#pragma once

#include "core/base/str.h"
#include "core/model/TBone.h"
#include "core/model/TModel.h"

#include <map>
#include <memory>
#include <vector>

namespace TsProtoBuf {
class Skeleton;
}

namespace TS50 {

class TMesh;

// A named hierarchy of bones, parents first, that poses a skinned model: each draw blends the
// animations' poses into the bones, recomputes their world matrices in order and draws the model's
// meshes through itself (rigid meshes hang from a bone; skinned ones deform). Not an asset; every
// skinned model owns a copy of its own. Bones are found by joint name (skins) and node name
// (animations, mesh attachments); of two bones with one name, the later is found.
class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
public:
    // The skeleton in its bind pose, or empty, with a trace-log line, when a bone's parent index is
    // neither -1 nor below its own index.
    static std::shared_ptr<TSkeleton> Create(const str& name, std::vector<TBone> bones);
    // Name, bones and maps; the copy's pose is its own.
    TSkeleton(const TSkeleton& other);
    TSkeleton& operator=(const TSkeleton&) = delete;
    virtual ~TSkeleton() = default;

    // Every bone's world matrix from its parent's, first to last.
    void UpdateWorldTransforms();
    // Poses every bone with the weighted mean of what the instances (those with an animation and a
    // weight other than 0) sample for it at their times; a bone none of them moves returns to its
    // bind pose.
    void ApplyAnimations(const TModel::TAnimationInstances& instances);
    // Draws a mesh in the frame of the bone of that node name (none, or an unknown name: the model's
    // frame), deforming it first when it is skinned. The renderer's world matrix is as it was after.
    void DrawMesh(const std::shared_ptr<TMesh>& mesh, const str& boneName);
    // The name and every bone's names, parent (written unless 0) and bind pose.
    void SaveToMessage(TsProtoBuf::Skeleton& message) const;

    const str& GetName() const { return m_name; }
    const std::vector<TBone>& GetBones() const { return m_bones; }
    // The index of the bone of that joint or node name, or -1.
    int FindJoint(const str& jointName) const;
    int FindNode(const str& nodeName) const;

private:
    TSkeleton(const str& name, std::vector<TBone> bones);

    str m_name;
    std::vector<TBone> m_bones;
    std::map<str, int> m_joints;
    std::map<str, int> m_nodes;
};

// The skeleton of a Skeleton message (see TSkeleton::Create); not registered, the base name unused.
std::shared_ptr<TSkeleton> CreateSkeletonFromMessage(const str& baseName,
                                                     const TsProtoBuf::Skeleton& message);

} // namespace TS50
