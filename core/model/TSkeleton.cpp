/*
 * Builds, poses, draws and saves a bone hierarchy held as a flat list in which parents come before
 * their children. Create enforces that order, and the single-pass world update depends on it.
 * ApplyAnimations sets the bones' poses without calling UpdateWorldTransforms, so that call has to
 * follow before DrawMesh reads the world matrices. DrawMesh uses those matrices in two ways: to
 * place a mesh attached to a bone, and to deform a skinned mesh.
 */
#include "core/model/TSkeleton.h"

#include "core/base/TTraceLog.h"
#include "core/base/TVec4.h"
#include "core/model/MessageConversion.h"
#include "core/model/T3dAnimation.h"
#include "core/model/TMesh.h"
#include "core/model/TSkinMesh.h"
#include "core/model/proto/skeleton.pb.h"
#include "core/render/TRenderer.h"
#include "core/sprite/TAnimationInstance.h"

namespace TS50 {

std::shared_ptr<TSkeleton> TSkeleton::Create(const str& name, std::vector<TBone> bones) {
    for (size_t i = 0; i < bones.size(); ++i) {
        const int parent = bones[i].GetParentIndex();
        // Bone 2 may have parent -1, 0 or 1; a parent of 2 or more is refused. Bone 0 can
        // therefore only be a root, and no chain of parents can form a loop.
        if (parent == -1 || (parent >= 0 && static_cast<size_t>(parent) < i)) continue;
        TraceLog(
            str::Printf("TSkeleton : Skeleton %s refused: bone %zu (%s) has the parent index %d, which is "
                        "neither -1 nor below its own",
                        name.CStr(), i, bones[i].GetJointName().CStr(), parent));
        return nullptr;
    }
    return std::shared_ptr<TSkeleton>(new TSkeleton(name, std::move(bones)));
}

TSkeleton::TSkeleton(const str& name, std::vector<TBone> bones) : m_name(name), m_bones(std::move(bones)) {
    for (size_t i = 0; i < m_bones.size(); ++i) {
        m_joints[m_bones[i].GetJointName()] = static_cast<int>(i);
        m_nodes[m_bones[i].GetNodeName()] = static_cast<int>(i);
    }
    // Gives the bones world matrices at once, so the skeleton can be drawn in its bind pose before
    // any animation is applied.
    UpdateWorldTransforms();
}

// The shared-from-this base is built afresh, so the copy is not tied to the original's owner. The
// maps hold indices, not pointers, and stay right for the copied bones.
TSkeleton::TSkeleton(const TSkeleton& other)
    : std::enable_shared_from_this<TSkeleton>(), m_name(other.m_name), m_bones(other.m_bones),
      m_joints(other.m_joints), m_nodes(other.m_nodes) {}

int TSkeleton::FindJoint(const str& jointName) const {
    const auto found = m_joints.find(jointName);
    return found == m_joints.end() ? -1 : found->second;
}

int TSkeleton::FindNode(const str& nodeName) const {
    const auto found = m_nodes.find(nodeName);
    return found == m_nodes.end() ? -1 : found->second;
}

void TSkeleton::UpdateWorldTransforms() {
    for (TBone& bone : m_bones) {
        const int parent = bone.GetParentIndex();
        // The parent's matrix is already up to date here, because its index is lower than this
        // bone's.
        bone.UpdateWorldTransform(parent >= 0 ? &m_bones[static_cast<size_t>(parent)] : nullptr);
    }
}

void TSkeleton::ApplyAnimations(const TModel::TAnimationInstances& instances) {
    // The instances that take part, with their 3D animations.
    struct TPart {
        TAnimationInstance* instance;
        std::shared_ptr<T3dAnimation> animation;
        float weight;
    };
    std::vector<TPart> parts;
    for (const auto& instance : instances) {
        // An instance of weight 0 is passed over before its start time is synced. One whose
        // animation is not 3D is synced but takes no part in the blend.
        if (!instance || !instance->GetAnimation() || instance->GetWeight() == 0) continue;
        instance->SyncStartTime();
        if (auto animation = DynamicCastTo3dAnimation(instance->GetAnimation()))
            parts.push_back({instance.get(), std::move(animation), instance->GetWeight()});
    }
    for (TBone& bone : m_bones) {
        TQuat rotationSum;
        TVec3 translationSum;
        TVec3 scaleSum;
        float total = 0;
        for (const TPart& part : parts) {
            TQuat rotation;
            TVec3 translation;
            TVec3 scale;
            // An animation that does not move this bone adds nothing to the total either, so it
            // does not pull the bone towards zero.
            if (!part.animation->Sample(bone.GetNodeName(), part.instance->GetTime(), rotation, translation,
                                        scale))
                continue;
            const float w = part.weight;
            total += w;
            rotationSum += w * rotation;
            translationSum += translation * w;
            scaleSum += scale * w;
        }
        // Also reached when weights cancel, such as 1 and -1, which would otherwise divide by zero
        // below.
        if (total == 0) {
            bone.ResetPose();
            continue;
        }
        TVec4 rotation(rotationSum.x, rotationSum.y, rotationSum.z, rotationSum.w);
        // Normalising stands in for the division by the total. Translations and scales do need it:
        // x of 0 and 4 at weights 0.5 and 1.5 sum to 6, and 6 / 2 gives 3.
        rotation.Normalize();
        const TVec3 translation(translationSum.x / total, translationSum.y / total, translationSum.z / total);
        const TVec3 scale(scaleSum.x / total, scaleSum.y / total, scaleSum.z / total);
        bone.SetPose(TQuat(rotation.x, rotation.y, rotation.z, rotation.w), translation, scale);
    }
}

void TSkeleton::DrawMesh(const std::shared_ptr<TMesh>& mesh, const str& boneName) {
    if (!mesh) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    const int bone = boneName.IsEmpty() ? -1 : FindNode(boneName);
    TMat4 saved;
    const bool attached = renderer && bone >= 0;
    if (attached) {
        renderer->GetWorldMatrix(saved);
        // Bone matrices keep their translation in the last column and the renderer's in the last
        // row, hence the transpose. The bone's transform applies first, then the model's.
        renderer->SetWorldMatrix(m_bones[static_cast<size_t>(bone)].GetWorldTransform().Transpose() * saved);
    }
    if (mesh->IsA(&TSkinMesh::ClassId)) {
        // Done right before the draw, since a skin shared by several skeletons holds only the last
        // one's pose.
        if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) skin->ApplySkeleton(*this);
    }
    mesh->Draw();
    if (attached) renderer->SetWorldMatrix(saved);
}

void TSkeleton::SaveToMessage(TsProtoBuf::Skeleton& message) const {
    message.set_name(m_name.CStr());
    for (const TBone& bone : m_bones) {
        TsProtoBuf::Skeleton_Bone* out = message.add_bone();
        out->set_name(bone.GetJointName().CStr());
        out->set_node_id(bone.GetNodeName().CStr());
        if (bone.GetParentIndex() != 0) out->set_parent_index(bone.GetParentIndex());
        const TMat4& local = bone.GetLocalMatrix();
        ToMessage(TQuat::FromMatrix(local), *out->mutable_rotation());
        ToMessage(TVec3(local[0][3], local[1][3], local[2][3]), *out->mutable_translation());
    }
}

std::shared_ptr<TSkeleton> CreateSkeletonFromMessage(const str&, const TsProtoBuf::Skeleton& message) {
    std::vector<TBone> bones;
    bones.reserve(static_cast<size_t>(message.bone_size()));
    for (const TsProtoBuf::Skeleton_Bone& bone : message.bone())
        bones.push_back(CreateBoneFromMessage(bone));
    return TSkeleton::Create(str(message.name().c_str()), std::move(bones));
}

} // namespace TS50
