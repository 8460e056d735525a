#pragma once

#include "core/base/TClassId.h"
#include "core/base/TRect.h"
#include "core/render/TDrawState.h"

#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// The engine's drawable scene node: a texture with its own draw state and a tree of children kept
// in layer order. A sprite is drawn, measured and hit-tested under its parent's draw state, which
// the caller passes in; the tree keeps no absolute positions. Children with a negative layer draw
// behind the sprite's own texture, the others in front. A depth of -1 means the whole subtree, 0
// the sprite alone. Main thread only.
class TSprite : public std::enable_shared_from_this<TSprite> {
public:
    static const void* ClassId();

    // Visible, no parent, no texture, identity state with alpha 1; counts the sprite.
    explicit TSprite(int layer = 0);
    // Clears the children's parent links; the last sprite releases the hit-test probe.
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    static std::shared_ptr<TSprite> Create(int layer, const std::shared_ptr<TTexture>& texture = nullptr);

    virtual const char* GetClassName() const { return "TSprite"; }
    virtual bool IsA(TClassId id) const { return id == &TSprite::ClassId; }
    virtual bool IsKindOf(TClassId id) const { return IsA(id); }
    // Draws the subtree: children below layer 0, the texture, then the other children.
    virtual void Draw(const TDrawState& parent, int depth = -1);
    // False when the sprite is not a child of this one.
    virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
    // The axis-aligned rectangle of the texture's quad united with the children's, hidden ones
    // included; (10000000, 10000000, -10000000, -10000000) when there is nothing. Also stored in out.
    virtual TRect GetBounds(TRect& out, const TDrawState& parent, int depth = -1);
    // Whether the point lies in the bounds (right and bottom edges outside) and, for a threshold of
    // 0 or more, whether the drawn subtree's alpha at the point reaches it. Never hits a hidden sprite.
    virtual bool HitTest(int x, int y, const TDrawState& parent, int alphaThreshold, int depth = -1);
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture);
    // Stable sort by ascending layer.
    virtual void SortChildren();
    virtual void DrawTexture(const TDrawState& state);

    // Moves the child here (out of its former parent) and, unless told not to, sorts.
    void AddChild(const std::shared_ptr<TSprite>& child, bool doNotSort = false);
    void RemoveAllChildren();

    const std::shared_ptr<TTexture>& GetTexture() const { return m_texture; }
    TSprite* GetParent() const { return m_parent; }
    const std::vector<std::shared_ptr<TSprite>>& GetChildren() const { return m_children; }
    // The sprite's own state relative to its parent; owners write it directly.
    TDrawState& GetDrawState() { return m_drawState; }
    const TDrawState& GetDrawState() const { return m_drawState; }
    int GetLayer() const { return m_layer; }
    // The parent's order follows at its next SortChildren.
    void SetLayer(int layer) { m_layer = layer; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }

    // The number of sprites alive, also published as the setting "current_sprite_count".
    static int GetLiveCount();

private:
    void DrawChildren(const TDrawState& state, int depth, size_t& next, bool behindOnly);

    TSprite* m_parent = nullptr;
    bool m_visible = true;
    int m_layer = 0;
    std::shared_ptr<TTexture> m_texture;
    TDrawState m_drawState{TVec2(0, 0), 1.0f, 1.0f, 0};
    std::vector<std::shared_ptr<TSprite>> m_children;
};

} // namespace TS50
