#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <cstdint>
#include <map>
#include <memory>

namespace TS50 {

class KEntityInput;
class KEntityUpdate;

// A node of the game's entity tree: a name, a position relative to its parent, a visible flag
// and the layer under which its parent files it. It owns its children, ordered by layer (equal
// layers in the order they were added), and knows its parent weakly. Drawing goes bottom layer
// first; input (KEntityInput) goes top layer first.
class KEntityDisplay : public std::enable_shared_from_this<KEntityDisplay> {
public:
    using ChildMap = std::multimap<int32_t, std::shared_ptr<KEntityDisplay>>;

    // A blank node: empty name, layer 0, visible, at (0, 0), no parent.
    KEntityDisplay();
    // The node is not entered into the parent's map: the parent's AddChild does that.
    KEntityDisplay(const str& name, int32_t layer, bool visible, const TVec2& position,
                   std::weak_ptr<KEntityDisplay> parent);
    virtual ~KEntityDisplay();

    KEntityDisplay(const KEntityDisplay&) = delete;
    KEntityDisplay& operator=(const KEntityDisplay&) = delete;

    // Called once per fixed step before the update, so that pictures can blend between the
    // last two steps; the node itself stores nothing.
    virtual void SavePrevPosition();
    // Draws the node and then its children, bottom layer first, unless the node is hidden.
    virtual void Draw(float interpolation);
    virtual void DrawSelf(float interpolation);
    // Files the child under the layer, last among its equals, and makes this node its parent;
    // a child held by another parent leaves that parent first.
    virtual void AddChild(const std::shared_ptr<KEntityDisplay>& child, int32_t layer);
    virtual void SetChildLayer(const std::shared_ptr<KEntityDisplay>& child, int32_t layer);
    virtual void RemoveChild(const std::shared_ptr<KEntityDisplay>& child);
    virtual void ApplyOwnDrawSpec();
    virtual void ApplyDrawSpec(const str& id);
    virtual TVec2 GetPosition() const;
    virtual TVec2 GetWorldPosition() const;
    virtual void SetPosition(int x, int y);
    // Every position change ends here, so subclasses override only this one.
    virtual void SetPosition(const TVec2& position);
    virtual void MoveTo(const TVec2& position);
    virtual void SetWorldPosition(const TVec2& world);

    // What entities that show a picture answer. A plain node shows nothing: it is never hit,
    // its opacity reads 1 and ignores changes, and it has no transform to scale.
    virtual bool HitTest(int x, int y, int alphaThreshold);
    virtual float GetAlpha() const;
    virtual void SetAlpha(float alpha);
    virtual void ScaleDrawTransform(float factor);

    // The node as an updated or input entity, null when it is not one (cheaper than a cast on
    // every walk).
    virtual KEntityUpdate* AsUpdate();
    virtual KEntityInput* AsInput();

    const str& GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }
    int32_t GetLayer() const { return m_layer; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool HasDrawSpec() const { return m_hasDrawSpec; }

    // Shared, so callers may walk it (or empty it at once); only the operations above change
    // it otherwise.
    const std::shared_ptr<ChildMap>& GetChildren() const { return m_children; }
    std::shared_ptr<KEntityDisplay> GetParent() const { return m_parent.lock(); }
    void SetParent(const std::shared_ptr<KEntityDisplay>& parent) {
        m_parent = parent;
        m_parentObject = parent.get();
    }
    // Empty when the node is not owned by a shared pointer.
    std::shared_ptr<KEntityDisplay> GetSharedThis() { return weak_from_this().lock(); }

    // The first node of that name, this one included, depth first in ascending layer order.
    // Depth 1 looks at this node alone, 2 also at its children; -1 has no limit.
    std::shared_ptr<KEntityDisplay> FindChild(const str& name, int32_t depth);

protected:
    void SetDrawSpecApplied() { m_hasDrawSpec = true; }

private:
    // The map entry holding the child, searched at the child's layer first; end() when none.
    ChildMap::iterator FindEntry(const KEntityDisplay* child);

    std::weak_ptr<KEntityDisplay> m_parent;
    // The object behind m_parent, read only while m_parent has not expired: the position sums
    // run every frame for every picture and need no lock for that (the tree is main-thread
    // only).
    KEntityDisplay* m_parentObject = nullptr;
    std::shared_ptr<ChildMap> m_children;
    TVec2 m_position;
    str m_name;
    bool m_visible = true;
    bool m_hasDrawSpec = false;
    int32_t m_layer = 0;
    // The child-map entries holding this node, as AddChild made and RemoveChild erased them. 0: it
    // is in no map, and nothing need search one for it. A map emptied by its owner leaves the count
    // high, which costs only a search.
    int32_t m_filings = 0;
};

} // namespace TS50
