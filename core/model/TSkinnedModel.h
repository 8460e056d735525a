#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"
#include "core/model/TModelImpl.h"

#include <memory>

namespace TsProtoBuf {
class Model;
}

namespace TS50 {

class TSkeleton;

// A model with a skeleton of its own: every draw poses the skeleton from the animation instances and
// draws each mesh through it (rigid meshes hang from their bone, skinned meshes deform). Without a
// skeleton it draws as a plain model. Complete when made.
class TSkinnedModel : public TModelImpl {
public:
    // Keeps a copy of the skeleton (when one is given), so that its pose belongs to this model alone.
    TSkinnedModel(const str& name, const std::shared_ptr<const TSkeleton>& skeleton,
                  const TMeshDataList& list, const TMat4& transform);

    static const void* ClassId();

    const char* GetClassName() const override { return "TSkinnedModel"; }
    bool IsA(TClassId id) const override { return id == &TSkinnedModel::ClassId || TModelImpl::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    void Draw(const TMeshDataList& list, const TAnimationInstances& instances, const TMat4& world) override;
    TMat4 GetIdentityTransform(int, int) override;
    // The skeleton (in its bind pose) first, then as a plain model.
    void SaveToMessage(TsProtoBuf::Model& message) override;

    const std::shared_ptr<TSkeleton>& GetSkeleton() const { return m_skeleton; }

private:
    std::shared_ptr<TSkeleton> m_skeleton;
};

// The skinned model of a Model message with a skeleton, registered under its key below the base name;
// empty for a message without a skeleton and, with a trace-log line, when the skeleton is refused.
std::shared_ptr<TModel> CreateModelFromMessage(const str& baseName, const TsProtoBuf::Model& message);

} // namespace TS50
