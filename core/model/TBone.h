#pragma once

#include "core/base/TMat4.h"
#include "core/base/TQuat.h"
#include "core/base/TVec3.h"
#include "core/base/str.h"

#include <memory>

namespace TsProtoBuf {
class Skeleton_Bone;
}

namespace TS50 {

// One bone of a skeleton. Its matrices use the column-vector convention (translation in the fourth
// column; a * b applies b first). The animated pose (rotation, translation, scale) is either set
// or holds the unset marker, in which case the bone stands in its bind pose (the local matrix).
class TBone : public std::enable_shared_from_this<TBone> {
public:
    // The lowest finite float: a pose component that no animation set.
    static constexpr float kUnset = -3.4028235e38f;

    // World matrix the identity, no pose.
    TBone(const str& jointName, const str& nodeName, int parentIndex, const TMat4& local);
    // Copies carry every field but the self-reference.
    TBone(const TBone& other);
    TBone& operator=(const TBone& other);
    virtual ~TBone() = default;

    // Every pose component back to the unset marker.
    void ResetPose();
    void SetPose(const TQuat& rotation, const TVec3& translation, const TVec3& scale);
    // Whether a pose is set (its translation's x is not the marker).
    bool IsAnimated() const { return m_translation.x != kUnset; }

    // Parent's world times the local matrix, or, when animated, times the pose's rotation with the
    // translation (and the scale, except for a root); a root's world is its own matrix.
    void UpdateWorldTransform(const TBone* parent);
    const TMat4& GetWorldTransform() const { return m_world; }

    const TQuat& GetRotation() const { return m_rotation; }
    const TVec3& GetTranslation() const { return m_translation; }
    const TVec3& GetScale() const { return m_scale; }
    const TMat4& GetLocalMatrix() const { return m_local; }
    // The name skins refer to.
    const str& GetJointName() const { return m_jointName; }
    // The name animation channels and mesh attachments refer to.
    const str& GetNodeName() const { return m_nodeName; }
    // -1 for a root.
    int GetParentIndex() const { return m_parentIndex; }

private:
    TMat4 m_world;
    TQuat m_rotation;
    TVec3 m_translation;
    TVec3 m_scale;
    TMat4 m_local;
    str m_jointName;
    str m_nodeName;
    int m_parentIndex;
};

// The bone a Skeleton.Bone message describes: the local matrix is its rotation's matrix with its
// translation in the fourth column (absent ones read as zeros); an absent parent index is 0.
TBone CreateBoneFromMessage(const TsProtoBuf::Skeleton_Bone& message);

} // namespace TS50
