#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"
#include "core/render/TBlendMode.h"
#include "core/render/TCullMode.h"

#include <cstdint>
#include <memory>

namespace TsProtoBuf {
class Effect;
}

namespace TS50 {

class TRendererImpl;
class TRendererState;
class TTexture;
class TVertexSet;

// The render states vertices are drawn with: blend mode, culling, depth test and write, alpha test.
// Effects chain through their next pass; the renderer draws the same vertices once per pass. Every
// setter marks the effect changed only when the value differs, so that the renderer flushes its
// batch before the new states take effect.
class TEffect : public std::enable_shared_from_this<TEffect> {
public:
    // The blend modes, as TEffect::kBlend...
    using enum TBlendMode;
    // The cull modes, as TEffect::kCull...
    using enum TCullMode;

    // The 3D classes built on these effects; each makes a new effect of its class.
    enum class TFactoryKind { k3d, kToonShading, kInking };
    using TFactory = std::shared_ptr<TEffect> (*)();
    // Installed by the 3D layer; without one, a message of that kind builds no effect.
    static void SetFactory(TFactoryKind kind, TFactory factory);

    TEffect() = default;
    // Copies the states and the changed flag and shares the next pass.
    TEffect(const TEffect& other);
    TEffect& operator=(const TEffect&) = delete;
    virtual ~TEffect() = default;

    static const void* GetTypeTag();

    virtual const char* GetClassName() const { return "TEffect"; }
    virtual bool IsA(TClassId id) const { return id == &TEffect::GetTypeTag; }
    virtual bool IsKindOf(TClassId id) const { return IsA(id); }
    // A new effect of the same class with the same states, sharing texture and next pass.
    virtual std::shared_ptr<TEffect> Clone() const;
    // Hands the states to the back end's pending record; true means the vertices go to the draw
    // cache, false that this effect draws them itself with Draw.
    virtual bool Apply(TRendererImpl& impl, TRendererState& state);
    virtual void Draw(TRendererState& state, uint32_t type, const TVertexSet& vertices,
                      const uint16_t* indices, int indexCount) {}
    // True once after a change (consuming it), else the next pass's answer.
    virtual bool NeedsFlush();
    virtual void Set3dDefaults();
    virtual std::shared_ptr<TTexture> GetTexture() const { return nullptr; }
    virtual void SaveToMessage(TsProtoBuf::Effect& message) const;
    // modelFile is the name of the container being read; textures are looked up beside it.
    virtual void LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message);

    // The effect a message describes, of the class of its most derived level; empty when there is none.
    static std::shared_ptr<TEffect> CreateFromMessage(const str& modelFile,
                                                      const TsProtoBuf::Effect& message);

    // Sets the blend mode and the alpha-test reference that goes with it (0 for opaque and replace).
    void RenderModeSet(TBlendMode mode);
    TBlendMode GetRenderMode() const { return m_blendMode; }
    void SetCullMode(TCullMode mode);
    TCullMode GetCullMode() const { return m_cullMode; }
    void SetBlendSwitch(bool on);
    bool GetBlendSwitch() const { return m_blendSwitch; }
    void SetAlphaWrite(bool on);
    bool GetAlphaWrite() const { return m_alphaWrite; }
    void SetDepthTest(bool on);
    bool GetDepthTest() const { return m_depthTest; }
    void SetDepthWrite(bool on);
    bool GetDepthWrite() const { return m_depthWrite; }
    void SetAlphaTestRef(uint8_t reference);
    uint8_t GetAlphaTestRef() const { return m_alphaTestRef; }
    void SetNextPass(const std::shared_ptr<TEffect>& next);
    const std::shared_ptr<TEffect>& GetNextPass() const { return m_nextPass; }
    bool IsChanged() const { return m_changed; }

protected:
    void MarkChanged() { m_changed = true; }
    // Stores value and marks the effect changed when it differs.
    template <class T> void Update(T& field, T value) {
        if (field == value) return;
        field = value;
        m_changed = true;
    }

private:
    std::shared_ptr<TEffect> m_nextPass;
    TBlendMode m_blendMode = kBlendAlpha;
    TCullMode m_cullMode = kCullNone;
    bool m_blendSwitch = true;
    bool m_alphaWrite = true;
    bool m_depthTest = false;
    bool m_depthWrite = false;
    uint8_t m_alphaTestRef = 1;
    bool m_changed = false;
};

} // namespace TS50
