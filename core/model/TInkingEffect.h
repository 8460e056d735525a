#pragma once

#include "core/base/TVec4.h"
#include "core/model/T3dEffect.h"

#include <memory>

namespace TS50 {

// An outline pass: it does not fill the mesh, it draws the mesh's silhouette edges, seen from the
// current camera, as screen-space bands of the line width in the ink colour. Meant as a pass after
// one that fills the mesh. Every draw makes its material and ambient colour the ink colour.
class TInkingEffect : public T3dEffect {
public:
    TInkingEffect() = default;
    TInkingEffect(const TInkingEffect& other) = default;

    static std::shared_ptr<TEffect> Create();
    static const void* GetTypeTag();

    const char* GetClassName() const override { return "TInkingEffect"; }
    bool IsA(TClassId id) const override { return id == &TInkingEffect::GetTypeTag || T3dEffect::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    std::shared_ptr<TEffect> Clone() const override;
    // The 3D states with the ink as material and ambient colour, flat shading, no culling; false, so
    // that the renderer hands the vertices to Draw.
    bool Apply(TRendererImpl& impl, TRendererState& state) override;
    // Queues the bands of a lit triangle list in the draw cache under an orthographic projection of
    // the viewport; vertices of another kind draw nothing.
    void Draw(TRendererState& state, uint32_t type, const TVertexSet& vertices, const uint16_t* indices,
              int indexCount) override;
    void SaveToMessage(TsProtoBuf::Effect& message) const override;
    void LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) override;

    void SetInkColor(const TVec4& color) { Update(m_inkColor, color); }
    const TVec4& GetInkColor() const { return m_inkColor; }
    void SetLineWidth(float width) { Update(m_lineWidth, width); }
    float GetLineWidth() const { return m_lineWidth; }

private:
    TVec4 m_inkColor = TVec4(0, 0, 0, 1);
    float m_lineWidth = 3.0f;
};

} // namespace TS50
