#include "core/sprite/TSprite.h"

#include "core/render/TGfxDevice.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace TS50 {

namespace {

int gLiveCount = 0;
// A 4 x 4 render target that alpha hit tests draw into; made on the first one, released with the
// last sprite.
std::shared_ptr<TTexture> gProbe;

void PublishLiveCount() {
    SetSetting(Setting::kCurrentSpriteCount, str::FromInt(gLiveCount));
}

// Truncation toward zero, kept inside the integer range (a huge or broken transform must not
// make the conversion undefined).
int32_t TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

const void* TSprite::ClassId() {
    return reinterpret_cast<const void*>(&TSprite::ClassId);
}

TSprite::TSprite(int layer) : m_layer(layer) {
    ++gLiveCount;
    PublishLiveCount();
}

TSprite::~TSprite() {
    RemoveAllChildren();
    --gLiveCount;
    if (gLiveCount == 0) gProbe.reset();
    PublishLiveCount();
}

std::shared_ptr<TSprite> TSprite::Create(int layer, const std::shared_ptr<TTexture>& texture) {
    auto sprite = std::make_shared<TSprite>(layer);
    if (texture) sprite->SetTexture(texture);
    return sprite;
}

int TSprite::GetLiveCount() {
    return gLiveCount;
}

void TSprite::Draw(const TDrawState& parent, int depth) {
    if (!m_visible) return;
    const TDrawState state = m_drawState.Concat(parent);
    size_t next = 0;
    if (depth != 0) DrawChildren(state, depth - 1, next, true);
    DrawTexture(state);
    if (depth != 0) DrawChildren(state, depth - 1, next, false);
}

void TSprite::DrawChildren(const TDrawState& state, int depth, size_t& next, bool behindOnly) {
    // Indexes, and a reference held per child, keep the walk safe when a child's drawing changes
    // the list.
    for (; next < m_children.size(); ++next) {
        std::shared_ptr<TSprite> child = m_children[next];
        if (behindOnly && child->m_layer >= 0) return;
        child->Draw(state, depth);
    }
}

void TSprite::DrawTexture(const TDrawState& state) {
    if (m_texture) m_texture->Draw(state);
}

TRect TSprite::GetBounds(TRect& out, const TDrawState& parent, int depth) {
    const TDrawState state = m_drawState.Concat(parent);
    if (!m_texture) {
        out = TRect(10000000, 10000000, -10000000, -10000000);
    } else {
        TVec2 corners[4];
        m_texture->GetQuadCorners(state, corners, nullptr);
        float left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
        for (const TVec2& corner : corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
            top = std::min(top, corner.y);
            bottom = std::max(bottom, corner.y);
        }
        out = TRect(TruncateToInt(left), TruncateToInt(top), TruncateToInt(right), TruncateToInt(bottom));
    }
    if (depth != 0) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            std::shared_ptr<TSprite> child = m_children[i];
            TRect childBounds;
            child->GetBounds(childBounds, state, depth - 1);
            out = TRect::Union(out, childBounds);
        }
    }
    return out;
}

bool TSprite::HitTest(int x, int y, const TDrawState& parent, int alphaThreshold, int depth) {
    if (!m_visible) return false;
    TRect bounds;
    GetBounds(bounds, parent, depth);
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) return false;
    if (alphaThreshold < 0) return true;

    if (!gProbe) gProbe = TTexture::CreateEmpty(4, 4, true, TTextureKind::kRenderTarget);
    if (!gProbe) return false;
    // Keeps the probe alive even if the drawing below destroys the last other sprite.
    const std::shared_ptr<TTexture> probe = gProbe;
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginRenderTarget(probe)) return false;
    // Transparent black under the tested pixel. A colour fill (FillRect) would not do: the fill takes
    // its alpha from the absent texture, which samples as opaque white.
    if (TGfxDevice* device = renderer->GetDevice()) device->Clear(Gfx::CLEAR_TARGET, 0x00000000u, 1.0f, 0);
    const bool entered2d = renderer->Begin2d();
    // The tested point lands on pixel (1, 1) of the probe.
    TDrawState moved = parent;
    moved.transform[2].x -= static_cast<float>(x - 1);
    moved.transform[2].y -= static_cast<float>(y - 1);
    Draw(moved, depth);
    if (entered2d) renderer->End2d();
    renderer->EndRenderTarget();

    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!probe->Lock(pixels, pitch, TTexture::kLockReadOnly)) return false;
    if (renderer->GetOption("16bitmode").ToInt() != 0 && alphaThreshold > 240) alphaThreshold &= ~0xF;
    const bool hit = static_cast<int>(pixels[pitch + 1] >> 24) >= alphaThreshold;
    probe->Unlock();
    return hit;
}

void TSprite::SetTexture(const std::shared_ptr<TTexture>& texture) {
    m_texture = texture;
}

void TSprite::SortChildren() {
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) {
                         return a->m_layer < b->m_layer;
                     });
}

void TSprite::AddChild(const std::shared_ptr<TSprite>& child, bool doNotSort) {
    if (!child || child->m_parent == this) return;
    if (child->m_parent) child->m_parent->RemoveChild(child);
    m_children.push_back(child);
    if (!doNotSort) SortChildren();
    child->m_parent = this;
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return false;
    // The entry may hold the last reference: the child dies when it is erased.
    std::shared_ptr<TSprite> keep = *it;
    keep->m_parent = nullptr;
    m_children.erase(it);
    return true;
}

void TSprite::RemoveAllChildren() {
    for (const auto& child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
}

} // namespace TS50
