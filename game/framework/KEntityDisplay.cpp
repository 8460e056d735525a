/*
 * Implements the node of the display tree: children filed by layer in a shared map, a position
 * relative to the parent, and the walks that draw and search the subtree. AddChild, SetChildLayer
 * and RemoveChild keep a child's map entry, m_layer, m_filings and parent in step, so changes to
 * the tree should go through them. The base node has no picture: it draws nothing, is never hit
 * and ignores alpha and scaling.
 */
#include "game/framework/KEntityDisplay.h"

#include "game/framework/KChildSnapshot.h"
#include "game/framework/KDataDrawSpecification.h"

namespace TS50 {

KEntityDisplay::KEntityDisplay() : m_children(std::make_shared<ChildMap>()) {}

KEntityDisplay::KEntityDisplay(const str& name, int32_t layer, bool visible, const TVec2& position,
                               std::weak_ptr<KEntityDisplay> parent)
    : m_parent(std::move(parent)), m_children(std::make_shared<ChildMap>()), m_position(position),
      m_name(name), m_visible(visible), m_layer(layer) {
    // The raw pointer is only a shortcut to the object m_parent watches, and is null without a
    // living parent. Naming a parent here does not file the node among its children; AddChild does
    // that.
    m_parentObject = m_parent.lock().get();
}

KEntityDisplay::~KEntityDisplay() = default;

void KEntityDisplay::SavePrevPosition() {
    KChildSnapshot children(*m_children);
    for (size_t i = 0; i < children.Size(); ++i)
        children.At(i)->SavePrevPosition();
}

// A hidden node hides its whole subtree. The node draws before its children, and these in
// ascending layer order, so higher layers cover lower ones.
void KEntityDisplay::Draw(float interpolation) {
    if (!m_visible) return;
    DrawSelf(interpolation);
    KChildSnapshot children(*m_children);
    for (size_t i = 0; i < children.Size(); ++i)
        children.At(i)->Draw(interpolation);
}

void KEntityDisplay::DrawSelf(float) {}

KEntityDisplay::ChildMap::iterator KEntityDisplay::FindEntry(const KEntityDisplay* child) {
    // A child's layer is its key while it is filed here; the full walk covers maps that callers
    // changed themselves.
    auto range = m_children->equal_range(child->m_layer);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.get() == child) return it;
    for (auto it = m_children->begin(); it != m_children->end(); ++it)
        if (it->second.get() == child) return it;
    return m_children->end();
}

void KEntityDisplay::AddChild(const std::shared_ptr<KEntityDisplay>& child, int32_t layer) {
    if (!child || child.get() == this) return;
    const std::shared_ptr<KEntityDisplay> keep = child;
    // A node has one place in the tree: otherwise it would be drawn and updated twice.
    const std::shared_ptr<KEntityDisplay> previous = keep->GetParent();
    if (previous && previous.get() != this) previous->RemoveChild(keep);
    // Also takes out an entry this node already has, so adding a child again moves it. It must run
    // before m_layer changes, because FindEntry looks under the old layer first.
    RemoveChild(keep);
    keep->SetParent(GetSharedThis());
    m_children->emplace(layer, keep); // last among its equals
    ++keep->m_filings;
    keep->m_layer = layer;
}

void KEntityDisplay::SetChildLayer(const std::shared_ptr<KEntityDisplay>& child, int32_t layer) {
    if (!child) return;
    const std::shared_ptr<KEntityDisplay> keep = child;
    auto it = FindEntry(keep.get());
    if (it == m_children->end()) return;
    // A map key cannot be changed in place, so the entry is taken out and filed anew, last within
    // its layer. One entry goes and one comes, which leaves m_filings right.
    m_children->erase(it);
    keep->m_layer = layer;
    m_children->emplace(layer, keep);
}

void KEntityDisplay::RemoveChild(const std::shared_ptr<KEntityDisplay>& child) {
    // A node filed in no map is not searched for: adding a new child costs no walk of the others.
    if (!child || child->m_filings == 0) return;
    // The caller's pointer may be the map's own entry, which the erase releases.
    const std::shared_ptr<KEntityDisplay> keep = child;
    auto it = FindEntry(keep.get());
    if (it == m_children->end()) return;
    // A child that another node has adopted meanwhile keeps its new parent.
    if (keep->GetParent().get() == this) keep->SetParent(nullptr);
    m_children->erase(it);
    --keep->m_filings;
}

void KEntityDisplay::ApplyOwnDrawSpec() {
    m_hasDrawSpec = true;
    if (!m_name.IsEmpty()) ApplyDrawSpec(m_name);
}

void KEntityDisplay::ApplyDrawSpec(const str& id) {
    // Set even when the store lacks the id: the flag is what lets WriteEntity save the position,
    // and so create an element for a new id.
    m_hasDrawSpec = true;
    m_name = id;
    const std::shared_ptr<KDataDrawSpecification> store = KDataDrawSpecification::GetInstance();
    if (!store->HasSpecification(id)) return;
    const KDataDrawSpecification::sSpecification spec = store->GetSpecification(id);
    SetPosition(TVec2(static_cast<float>(spec.positionX), static_cast<float>(spec.positionY)));
}

TVec2 KEntityDisplay::GetPosition() const {
    return m_position;
}

TVec2 KEntityDisplay::GetWorldPosition() const {
    // The weak pointer is checked first, since the raw one dangles once the parent is gone. At
    // (10, 5) under a parent at (100, 50), the result is (110, 55).
    return m_parent.expired() ? m_position : m_position + m_parentObject->GetWorldPosition();
}

void KEntityDisplay::SetPosition(int x, int y) {
    SetPosition(TVec2(static_cast<float>(x), static_cast<float>(y)));
}

void KEntityDisplay::SetPosition(const TVec2& position) {
    m_position = position;
}

void KEntityDisplay::MoveTo(const TVec2& position) {
    SetPosition(position);
}

void KEntityDisplay::SetWorldPosition(const TVec2& world) {
    const std::shared_ptr<KEntityDisplay> parent = GetParent();
    SetPosition(parent ? world - parent->GetWorldPosition() : world);
}

bool KEntityDisplay::HitTest(int, int, int) {
    return false;
}

float KEntityDisplay::GetAlpha() const {
    return 1.0f;
}

void KEntityDisplay::SetAlpha(float) {}

void KEntityDisplay::ScaleDrawTransform(float) {}

KEntityUpdate* KEntityDisplay::AsUpdate() {
    return nullptr;
}

KEntityInput* KEntityDisplay::AsInput() {
    return nullptr;
}

// Searches this node first, then each child's subtree in layer order. The depth counts levels
// including this one: 1 compares only this node's name, 2 adds its children, and -1 sets no limit.
std::shared_ptr<KEntityDisplay> KEntityDisplay::FindChild(const str& name, int32_t depth) {
    if (depth == 0) return nullptr;
    if (depth != -1) --depth;
    if (m_name == name) return GetSharedThis();
    for (const auto& entry : *m_children)
        if (std::shared_ptr<KEntityDisplay> found = entry.second->FindChild(name, depth)) return found;
    return nullptr;
}

} // namespace TS50
