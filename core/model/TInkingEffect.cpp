#include "core/model/TInkingEffect.h"

#include "core/base/TMat4.h"
#include "core/base/TRect.h"
#include "core/model/MessageConversion.h"
#include "core/model/TSilhouette.h"
#include "core/model/proto/effect.pb.h"
#include "core/render/TDrawCache.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"
#include "core/render/TVertexSet.h"

#include <algorithm>

namespace TS50 {

std::shared_ptr<TEffect> TInkingEffect::Create() {
    return std::make_shared<TInkingEffect>();
}

const void* TInkingEffect::GetTypeTag() {
    return reinterpret_cast<const void*>(&TInkingEffect::GetTypeTag);
}

std::shared_ptr<TEffect> TInkingEffect::Clone() const {
    return std::make_shared<TInkingEffect>(*this);
}

bool TInkingEffect::Apply(TRendererImpl& impl, TRendererState& state) {
    const TGfxColorValue ink{m_inkColor.x, m_inkColor.y, m_inkColor.z, m_inkColor.w};
    TGfxMaterial material;
    material.diffuse = material.ambient = material.specular = material.emissive = ink;
    material.power = 0.0f;
    SetMaterial(material);
    SetAmbientColor(m_inkColor);
    SetUseOwnAmbient(true);
    T3dEffect::Apply(impl, state);
    impl.SetShadeMode(kShadeFlat);
    impl.SetCullMode(kCullNone);
    return false;
}

void TInkingEffect::Draw(TRendererState& state, uint32_t, const TVertexSet& vertices, const uint16_t* indices,
                         int indexCount) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !state.drawCache || vertices.GetKind() != TVertexSet::kLit) return;
    TSilhouette silhouette(m_lineWidth, m_inkColor);
    const std::span<const T2dVertex> edges = silhouette.BuildEdges(
        static_cast<const TLitVertex*>(vertices.GetData()), vertices.GetCount(), indices, indexCount);

    const TMat4 world = renderer->CopyWorldMatrix();
    const TMat4 view = renderer->CopyViewMatrix();
    const TMat4 projection = renderer->CopyProjectionMatrix();
    renderer->SetWorldMatrix(TMat4());
    renderer->SetViewMatrix(TMat4());
    const TRect viewport = renderer->GetViewport();
    TMat4 pixels;
    pixels.SetOrthoOffCenter(0, static_cast<float>(viewport.right - viewport.left),
                             static_cast<float>(viewport.bottom - viewport.top), 0, 0, 1);
    renderer->SetProjectionMatrix(pixels);

    // The cache takes at most its own size at once: whole bands, a batch at a time.
    const int batch = std::max(state.drawCache->GetMaxVertexCount() / 6 * 6, 6);
    for (size_t first = 0; first < edges.size(); first += static_cast<size_t>(batch)) {
        const int count = static_cast<int>(std::min(edges.size() - first, static_cast<size_t>(batch)));
        state.drawCache->AddPrimitives(Gfx::PT_TRIANGLELIST, TVertexSet(edges.data() + first, count));
    }

    renderer->SetWorldMatrix(world);
    renderer->SetViewMatrix(view);
    renderer->SetProjectionMatrix(projection);
}

void TInkingEffect::SaveToMessage(TsProtoBuf::Effect& message) const {
    T3dEffect::SaveToMessage(message);
    TsProtoBuf::InkingEffect* level = message.mutable_inking_effect();
    level->set_line_width(m_lineWidth);
    FloatToColor(m_inkColor, *level->mutable_ink_color());
}

void TInkingEffect::LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) {
    T3dEffect::LoadFromMessage(modelFile, message);
    const TsProtoBuf::InkingEffect& level = message.inking_effect();
    SetLineWidth(level.line_width());
    SetInkColor(ColorToFloat(level.ink_color()));
}

} // namespace TS50
