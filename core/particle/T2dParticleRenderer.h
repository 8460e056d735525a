#pragma once

#include "core/base/TVec2.h"
#include "core/particle/TParticleRenderer.h"
#include "core/render/TBlendMode.h"

#include <memory>

namespace TS50 {

class TAnimatedTexture;
struct T2dVertex;

// Draws each particle as a textured, coloured, turned and scaled quad in 2D, all quads of a run of
// equal animation frames in one indexed triangle list. A particle's record starts with the
// members pPosition (2 floats: its centre from the origin, in pixels), pUp (2: the quad's up
// direction, whose length also scales it), pScale (1: factor on the texture's size), pColor (4:
// red, green, blue, alpha in 0..1) and pFrame (1: the frame of an animated texture).
class T2dParticleRenderer : public TParticleRenderer {
public:
    static constexpr int kMemberFloats = 10;

    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Draw(const TVec3& origin, float alphaFactor, const TParticleCollection& particles) override;
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;
    // "blendmode": the draw's blend mode (the first value, truncated; a number kBlendModeNames does not
    // list is refused with a log line); other keys are ignored.
    void SetOption(const str& key, const float* values, int count) override;
    const float* GetDefaults() const override { return m_defaults; }
    int GetDefaultCount() const override { return kMemberFloats; }
    void GetInitText(str& text) const override;

    TBlendMode GetBlendMode() const { return m_blendMode; }
    const std::shared_ptr<TTexture>& GetTexture() const { return m_texture; }

private:
    class TQuadWriter;

    void DrawFrames(const TVec3& base, float alphaFactor, const TParticleCollection& particles,
                    TAnimatedTexture& animation, int quadsPerDraw);

    TBlendMode m_blendMode = TBlendMode::kBlendAlpha;
    TVec2 m_quadSize = TVec2(1.0f, 1.0f);
    float m_defaults[kMemberFloats] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    std::shared_ptr<TTexture> m_texture;
    // Six vertices per quad, drawn without indices (the "brokenindexedverts" setting).
    bool m_separateQuads = false;
};

} // namespace TS50
