/*
 * Holds a bone's bind matrix and optional animated pose, and combines whichever applies with the
 * parent's world matrix. A pose stays in force until ResetPose, and changing it does not touch the
 * world matrix until UpdateWorldTransform is called. Parents must be updated before their
 * children, because a child reads its parent's stored world matrix.
 */
#include "core/model/TBone.h"

#include "core/model/MessageConversion.h"
#include "core/model/proto/skeleton.pb.h"

namespace TS50 {

TBone::TBone(const str& jointName, const str& nodeName, int parentIndex, const TMat4& local)
    : m_local(local), m_jointName(jointName), m_nodeName(nodeName), m_parentIndex(parentIndex) {
    ResetPose();
}

// The self-reference base is built fresh, so a copy does not share the original's owner.
TBone::TBone(const TBone& other)
    : std::enable_shared_from_this<TBone>(), m_world(other.m_world), m_rotation(other.m_rotation),
      m_translation(other.m_translation), m_scale(other.m_scale), m_local(other.m_local),
      m_jointName(other.m_jointName), m_nodeName(other.m_nodeName), m_parentIndex(other.m_parentIndex) {}

TBone& TBone::operator=(const TBone& other) {
    if (this == &other) return *this;
    m_world = other.m_world;
    m_rotation = other.m_rotation;
    m_translation = other.m_translation;
    m_scale = other.m_scale;
    m_local = other.m_local;
    m_jointName = other.m_jointName;
    m_nodeName = other.m_nodeName;
    m_parentIndex = other.m_parentIndex;
    return *this;
}

// IsAnimated looks at the translation's x alone, so that component is the one that returns the
// bone to its bind pose.
void TBone::ResetPose() {
    m_rotation = TQuat(kUnset, kUnset, kUnset, kUnset);
    m_translation = TVec3(kUnset, kUnset, kUnset);
    m_scale = TVec3(kUnset, kUnset, kUnset);
}

void TBone::SetPose(const TQuat& rotation, const TVec3& translation, const TVec3& scale) {
    m_rotation = rotation;
    m_translation = translation;
    m_scale = scale;
}

void TBone::UpdateWorldTransform(const TBone* parent) {
    if (!IsAnimated()) {
        // The local matrix is used whole here, for roots too.
        m_world = parent ? parent->m_world * m_local : m_local;
        return;
    }
    TMat4 pose = m_rotation.ToMatrix();
    // A root's animated scale is left out: it moves and turns, but keeps its size.
    if (parent) {
        const float scale[3] = {m_scale.x, m_scale.y, m_scale.z};
        // Scaling columns equals rotation * scale, so the scale acts along the bone's own axes
        // before it turns: a scale of (2, 1, 1) doubles the first column and stretches the bone
        // along its x.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                pose[row][column] *= scale[column];
    }
    pose[0][3] = m_translation.x;
    pose[1][3] = m_translation.y;
    pose[2][3] = m_translation.z;
    // The parent's world already contains the parent's scale, so children inherit it.
    m_world = parent ? parent->m_world * pose : pose;
}

// No scale is read, so the bind matrix holds rotation and translation alone. A root has to be
// stored with parent index -1, since 0 names the first bone.
TBone CreateBoneFromMessage(const TsProtoBuf::Skeleton_Bone& message) {
    const TQuat rotation = FromMessage(message.rotation());
    const TVec3 translation = FromMessage(message.translation());
    TMat4 local = rotation.ToMatrix();
    local[0][3] = translation.x;
    local[1][3] = translation.y;
    local[2][3] = translation.z;
    return TBone(str(message.name().c_str()), str(message.node_id().c_str()), message.parent_index(), local);
}

} // namespace TS50
