#include "core/particle/T2dParticleRenderer.h"

#include "core/base/TRect.h"
#include "core/base/TTraceLog.h"
#include "core/particle/T2dParticleVertices.h"
#include "core/particle/TParticleCollection.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/system/Settings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace TS50 {

namespace {

constexpr uint32_t kTriangleList = 4;

// Corner offsets by a vertex's place in its quad (texture coordinates are in the shared storage).
constexpr float kQuadCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
constexpr float kSeparateCorners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f},
                                          {0.5f, -0.5f},  {0.5f, 0.5f},  {-0.5f, 0.5f}};

// The low byte of 255 times a colour component, truncated toward zero (as TColor packs it).
inline uint32_t ColourByte(float component) {
    const double scaled = static_cast<double>(component) * 255.0;
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    return static_cast<uint32_t>(static_cast<int>(scaled)) & 0xFFu;
}

// The byte times the factor, truncated and held to a byte.
int ScaledAlpha(int alpha, float factor) {
    const double scaled = alpha * static_cast<double>(factor);
    if (!(scaled > 0.0)) return 0;
    return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

// A frame number from the pFrame float, truncated toward zero; -1 when it names no int.
int FrameNumber(float frame) {
    const double whole = std::trunc(static_cast<double>(frame));
    return whole >= 0.0 && whole < 2147483647.0 ? static_cast<int>(whole) : -1;
}

} // namespace

// Writes particles' quads into the shared storage and hands them to the renderer whenever the
// storage is full or a run ends.
class T2dParticleRenderer::TQuadWriter {
public:
    TQuadWriter(bool separate, int quadsPerDraw, float alphaFactor)
        : m_separate(separate), m_quadsPerDraw(quadsPerDraw), m_alphaFactor(alphaFactor),
          m_vertices(T2dParticleVertices::GetVertices(separate)) {}

    // The quad of the particle whose float 0 is `record`, centred at its position from (x, y).
    void Add(const float* record, float x, float y, float z, const TVec2& size) {
        auto f = [record](int i) { return record[i * TParticleCollection::kFloatStride]; };
        const float scale = f(4);
        const float sx = size.x * scale, sy = size.y * scale;
        const float cx = f(0) + x, cy = f(1) + y;
        const float ux = f(2), uy = f(3);
        const uint32_t alpha =
            static_cast<uint32_t>(ScaledAlpha(static_cast<int>(ColourByte(f(8))), m_alphaFactor));
        const uint32_t colour =
            alpha << 24 | ColourByte(f(5)) << 16 | ColourByte(f(6)) << 8 | ColourByte(f(7));
        const int perQuad = m_separate ? 6 : 4;
        T2dVertex* vertex = m_vertices + static_cast<size_t>(m_quads) * perQuad;
        for (int i = 0; i < perQuad; ++i, ++vertex) {
            const float* corner = m_separate ? kSeparateCorners[i] : kQuadCorners[i];
            const float ox = corner[0], oy = corner[1];
            vertex->x = cx - uy * sx * ox - ux * sy * oy;
            vertex->y = cy - uy * sy * oy + ux * sx * ox;
            vertex->z = z;
            vertex->color = colour;
        }
        if (++m_quads == m_quadsPerDraw) Flush();
    }

    void Flush() {
        if (m_quads == 0) return;
        TRenderer* renderer = TRenderer::GetInstance();
        if (m_separate) {
            renderer->DrawVertices(kTriangleList, TVertexSet(m_vertices, m_quads * 6));
        } else {
            // The device keeps the quads' indices: none travel with the vertices.
            renderer->DrawQuads(TVertexSet(m_vertices, m_quads * 4));
        }
        m_quads = 0;
    }

private:
    bool m_separate;
    int m_quadsPerDraw;
    float m_alphaFactor;
    T2dVertex* m_vertices;
    int m_quads = 0;
};

T2dParticleRenderer::T2dParticleRenderer() : m_separateQuads(GetSettingBool(Setting::kBrokenIndexedVerts)) {
    T2dParticleVertices::AddUser();
}

T2dParticleRenderer::~T2dParticleRenderer() {
    m_texture.reset();
    T2dParticleVertices::RemoveUser();
}

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture) {
    m_texture = texture;
    if (texture)
        m_quadSize = TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
}

void T2dParticleRenderer::SetOption(const str& key, const float* values, int count) {
    if (key == str("blendmode") && values && count >= 1) {
        const double number = std::trunc(static_cast<double>(values[0]));
        const std::optional<TBlendMode> mode =
            number > -2147483648.0 && number < 2147483648.0
                ? EnumFromNumber(kBlendModeNames, static_cast<long long>(number))
                : std::nullopt;
        if (mode)
            m_blendMode = *mode;
        else
            TraceLog(str::Printf("Particle renderer: no blend mode %g; it stays %s",
                                 static_cast<double>(values[0]), EnumName(kBlendModeNames, m_blendMode)));
    }
}

void T2dParticleRenderer::GetInitText(str& text) const {
    text = "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
           "pFrame = Allocate(1);\n";
}

void T2dParticleRenderer::Draw(const TVec3& origin, float alphaFactor, const TParticleCollection& particles) {
    const int capacity = particles.GetCapacity();
    // Records without this renderer's members have nothing to draw.
    if (capacity == 0 || particles.GetFloatsPerRecord() < kMemberFloats) return;
    TRenderer* renderer = TRenderer::GetInstance();
    std::shared_ptr<T2dEffect> effect = renderer->Get2dEffect();
    if (!effect) return;

    const int perQuad = m_separateQuads ? 6 : 4;
    const int wanted = std::min(capacity, T2dParticleVertices::kMaxQuads);
    if (T2dParticleVertices::GetQuadCapacity(m_separateQuads) < wanted)
        T2dParticleVertices::Reserve(std::min(2 * capacity, T2dParticleVertices::kMaxQuads), m_separateQuads);
    // One draw holds what the storage and the renderer's batch hold.
    const int64_t batchVertices =
        std::min<int64_t>(renderer->GetDrawCache().GetBufferBytes() / static_cast<int64_t>(sizeof(T2dVertex)),
                          TDrawCache::kMaxVertices);
    const int quadsPerDraw = std::min<int>(T2dParticleVertices::GetQuadCapacity(m_separateQuads),
                                           static_cast<int>(batchVertices / perQuad));

    effect->SetTexture(m_texture);
    effect->RenderModeSet(m_blendMode);
    if (quadsPerDraw > 0) {
        const TVec3 base(origin.x - 0.5f, origin.y - 0.5f, origin.z);
        std::shared_ptr<TAnimatedTexture> animation = DynamicCastToAnimatedTexture(m_texture);
        if (animation) {
            DrawFrames(base, alphaFactor, particles, *animation, quadsPerDraw);
        } else {
            TQuadWriter writer(m_separateQuads, quadsPerDraw, alphaFactor);
            for (int i = particles.FirstLive(); i != TParticleCollection::kNone; i = particles.Next(i))
                writer.Add(particles.Record(i), base.x, base.y, base.z, m_quadSize);
            writer.Flush();
        }
    }
    effect->RenderModeSet(TBlendMode::kBlendAlpha);
}

void T2dParticleRenderer::DrawFrames(const TVec3& base, float alphaFactor,
                                     const TParticleCollection& particles, TAnimatedTexture& animation,
                                     int quadsPerDraw) {
    int reg0x = 0, reg0y = 0;
    animation.GetFrameRegPoint(0, reg0x, reg0y);
    const TRect rect0 = animation.GetFrameRect(0);
    const float w0 = static_cast<float>(rect0.right - rect0.left),
                h0 = static_cast<float>(rect0.bottom - rect0.top);
    const int frames = animation.GetFrameCount();
    int last = -1;
    int regx = 0, regy = 0;
    TQuadWriter writer(m_separateQuads, quadsPerDraw, alphaFactor);
    for (int i = particles.FirstLive(); i != TParticleCollection::kNone; i = particles.Next(i)) {
        const float* record = particles.Record(i);
        const int frame = FrameNumber(record[9 * TParticleCollection::kFloatStride]);
        // A frame the animation does not have draws nothing.
        if (frame < 0 || frame >= frames) continue;
        if (frame != last) {
            writer.Flush();
            animation.SetFrame(frame);
            animation.GetFrameRegPoint(frame, regx, regy);
            m_quadSize =
                TVec2(static_cast<float>(animation.GetWidth()), static_cast<float>(animation.GetHeight()));
            last = frame;
        }
        const float s = record[4 * TParticleCollection::kFloatStride];
        const float dx = s * static_cast<float>(reg0x - regx) + s * (m_quadSize.x - w0) / 2;
        const float dy = s * static_cast<float>(reg0y - regy) + s * (m_quadSize.y - h0) / 2;
        writer.Add(record, base.x + dx, base.y + dy, 1.0f, m_quadSize);
    }
    writer.Flush();
}

} // namespace TS50
