/*
 * Keeps a tree of rectangular windows and carries layout, drawing, hit testing and messages
 * through it. Edges are stored relative to the parent, and the child list runs front to back: new
 * children go to the front, hit tests start there, and drawing walks backwards so the front child
 * lands on top. Parent links lead up to the nearest modal root, whose modal window holds mouse
 * tracking, focus and covering state, so such entries are dropped before a link is cut. Init lays
 * a window out once, and PostChildrenInit does so again when its children are in place.
 */
#include "core/window/TWindow.h"

#include "core/base/TTraceLog.h"
#include "core/render/TRenderer.h"
#include "core/window/TLuaMessageWrapper.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TScreen.h"
#include "core/window/TWindowAnim.h"
#include "core/window/TWindowEventHook.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowSpider.h"
#include "core/window/TWindowStyle.h"

#include <algorithm>
#include <vector>

namespace TS50 {

namespace {

int32_t gNextSerial = 0;

void MarkScreenChanged() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

bool IsEmptyRect(const TRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The right and bottom edges are outside, so two windows that touch never both claim a point: a
// rectangle from 0 to 10 holds 9 but not 10.
bool Contains(const TRect& r, const TPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The children in walking order, so that a visit may change the list.
std::vector<TWindow*> Snapshot(const THvLinkList<TWindow*>& children, bool reverse) {
    std::vector<TWindow*> out;
    out.reserve(children.Size());
    for (auto it = children.BeginConst(); !(it == children.EndConst()); ++it)
        out.push_back(it.GetConst());
    if (reverse) std::vector<TWindow*>(out.rbegin(), out.rend()).swap(out);
    return out;
}

// Removes each child from its owner and hands it to the window manager for deletion.
class ChildrenDelete : public TWindowSpider {
public:
    ChildrenDelete(TWindow* owner, TWindowManager* manager) : m_owner(owner), m_manager(manager) {}
    bool Process(TWindow* window) override {
        // Detaching comes first because RemoveChild needs the parent link to find the modal
        // window's entries for the child.
        m_owner->RemoveChild(window);
        if (m_manager)
            m_manager->SafeDestroyWindow(window);
        else
            delete window;
        return true;
    }

private:
    TWindow* m_owner;
    TWindowManager* m_manager;
};

// The largest right and bottom edges of the children.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int32_t right, int32_t bottom) : largestRight(right), largestBottom(bottom) {}
    bool Process(TWindow* window) override {
        if (window->GetRight() > largestRight) largestRight = window->GetRight();
        if (window->GetBottom() > largestBottom) largestBottom = window->GetBottom();
        return true;
    }
    int32_t largestRight, largestBottom;
};

// Tells every tracked window of a subtree that the mouse left it.
class TLeaveSpider : public TWindowSpider {
public:
    explicit TLeaveSpider(TModalWindow* modal) : m_modal(modal) {}
    // Walk reaches direct children only, so the spider walks on from each one to cover the whole
    // subtree. A window is told before its own children.
    bool Process(TWindow* window) override {
        if (m_modal->IsTracking(window)) window->OnMouseLeave();
        window->Walk(*this);
        return true;
    }

private:
    TModalWindow* m_modal;
};

} // namespace

TWindow::TWindow()
    : m_children(new THvLinkList<TWindow*>()), m_flags(kEnabled | kVisible), m_serial(gNextSerial++) {
    // The top byte of the flags repeats the low byte of the serial: serial 300 is 0x12c, so 0x2c
    // goes there.
    m_flags |= (static_cast<uint32_t>(m_serial) & 0xffu) << 24;
}

TWindow* TWindow::Create() {
    return new TWindow();
}

TClassId TWindow::ClassId() {
    return ClassIdOf(&TWindow::Create);
}

const char* TWindow::GetTypeName() const {
    return "TWindow";
}

bool TWindow::IsA(TClassId id) const {
    return id == ClassId();
}

bool TWindow::IsKindOf(TClassId id) const {
    return IsA(id);
}

TWindow::~TWindow() {
    // First of all: whoever still refers to the window finds it gone from here on.
    m_lifeToken.reset();
    if (m_anim) {
        // The animation was handed to the modal window as a task, so it is only told to drop its
        // window and is not deleted here.
        m_anim->ForgetWindow();
        m_anim = nullptr;
    }
    MarkScreenChanged();
    // The modal window is found through the parent link, so this must run before the window is
    // taken out of its parent.
    if (TModalWindow* modal = GetModalWindow()) {
        modal->SetCovering(this, false);
        // Its modal window may be off the stack (an overlay) where the manager does not look.
        modal->RemoveMouseTracking(this);
        if (modal->GetFocusWindow() == this) modal->SetFocusWindow(nullptr);
    }
    // A window deleted while still attached leaves no dangling entry in its parent.
    if (m_parent) {
        TWindow* parent = m_parent;
        m_parent = nullptr;
        for (auto it = parent->m_children->Begin(); !(it == parent->m_children->End()); ++it) {
            if (*it == this) {
                parent->m_children->Erase(it);
                break;
            }
        }
    }
    while (!m_children->IsEmpty()) {
        TWindow* child = m_children->Front();
        // The entry is removed before the child is deleted, so the child's destructor finds
        // nothing to erase when it searches this list.
        m_children->PopFront();
        // The child keeps its parent link while it goes, so that it can still reach its modal
        // window's covering set.
        delete child;
    }
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->OnWindowDestroyed(this);
    delete m_children;
}

// The token is made on first request and shared by later ones. Holders get only a weak reference,
// which expires when the destructor resets the token.
std::weak_ptr<const void> TWindow::GetLifeToken() {
    if (!m_lifeToken) m_lifeToken = std::make_shared<char>(0);
    return m_lifeToken;
}

bool TWindow::OnActivate() {
    return true;
}

void TWindow::Init(const TWindowStyle& style) {
    // Cleared directly and not through SetFlags, so OnFlagsChanged is not called at this point.
    m_flags &= ~kInitPending;
    m_name = style.GetString("name", str(""));
    Layout(style, false);
}

void TWindow::PostChildrenInit(const TWindowStyle& style) {
    if (!(m_flags & kPostInitPending))
        TraceLog(str::Format("TWindow[%p:%s:%s]::PostChildrenInit()", this, GetTypeName(), m_name));
    SetFlags(m_flags & ~kPostInitPending);
    // Fitting comes before the final layout because a style without a size uses the current one. A
    // window centred in a parent 200 wide and fitted to 80 is then placed at (200 - 80) / 2 = 60.
    if (style.GetBool("fit", false)) FitToChildren();
    Layout(style, true);
}

void TWindow::Draw() {}
void TWindow::PostDraw() {}

// Puts the child in front of its siblings; one that is already in the list keeps its place. If
// activation refuses the child, it is destroyed or handed over for destruction, so the caller must
// not use the pointer after that.
bool TWindow::AddChild(TWindow* child, bool activate) {
    if (!child) return false;
    if (!HasChild(child)) {
        m_children->PushFront(child);
        child->m_parent = this;
    }
    // The size stays the same. The call is made for its side effects: the screen is marked changed
    // and the cover is worked out now that the modal window can be reached.
    child->SetSize(child->GetWidth(), child->GetHeight());
    if (activate && !child->OnActivate()) {
        child->m_parent = nullptr;
        if (!m_children->IsEmpty() && m_children->Front() == child) m_children->PopFront();
        if (TWindowManager* manager = TWindowManager::PeekInstance())
            manager->SafeDestroyWindow(child);
        else
            delete child;
        return false;
    }
    return true;
}

// Detaches the child without deleting it, so the caller becomes responsible for it. A window that
// is not in the list is left alone.
void TWindow::RemoveChild(TWindow* child) {
    for (auto it = m_children->Begin(); !(it == m_children->End()); ++it) {
        if (*it != child) continue;
        MarkScreenChanged();
        // Tracking and covering are dropped while the parent link still leads to the modal window;
        // after the link is cleared they could not be found.
        if (TModalWindow* modal = child->GetModalWindow()) {
            modal->RemoveMouseTracking(child);
            modal->SetCovering(child, false);
        }
        child->m_parent = nullptr;
        m_children->Erase(it);
        return;
    }
}

void TWindow::OnModalPopped() {}
void TWindow::SetScroll(float, float) {}
bool TWindow::OnMessage(TMessage*) {
    return false;
}
bool TWindow::Update() {
    return false;
}

void TWindow::TrackMouse(bool track) {
    TModalWindow* modal = GetModalWindow();
    if (!modal) return;
    if (track)
        modal->AddMouseTracking(this);
    else
        modal->RemoveMouseTracking(this);
}

bool TWindow::OnMouseDown(const TPoint&) {
    return false;
}
bool TWindow::OnMouseButton(const TPoint&, int) {
    return false;
}
bool TWindow::OnMouseUp(const TPoint&) {
    return false;
}
bool TWindow::OnMouseMove(const TPoint&) {
    return false;
}
bool TWindow::OnMouseLeave() {
    return false;
}
bool TWindow::Reserved() {
    return false;
}
bool TWindow::OnChar(const str&) {
    return false;
}
bool TWindow::OnKeyDown(int8_t, int) {
    return false;
}
bool TWindow::OnKeyUp(int8_t) {
    return false;
}

// By default hovering is left to the manager's event hook, and counts as not handled when there is
// no manager or hook.
bool TWindow::OnHover(const TPoint& point) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindowEventHook* hook = manager ? manager->GetEventHook() : nullptr;
    return hook ? hook->OnHover(this, point) : false;
}

void TWindow::OnGainFocus(TWindow*) {}
void TWindow::OnLoseFocus() {}
void TWindow::OnFlagsChanged() {}

void TWindow::SetFlags(uint32_t flags) {
    const uint32_t old = m_flags;
    // Taken before the flags change, so that the end of the function can tell whether this call
    // made the window inactive.
    const bool wasActive = IsActive();
    if ((old ^ flags) & kFixedFlags)
        TraceLog(str::Format("Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable "
                             "flags: %08x",
                             this, m_name, (old ^ flags) & kFixedFlags));
    // Only bits that both differ and may change are flipped. With old 0101, wanted 0011 and
    // changeable 0010, the difference 0110 is masked to 0010 and the result is 0111.
    m_flags = old ^ ((old ^ flags) & kChangeableFlags);
    if (m_flags != old) OnFlagsChanged();
    if ((m_flags ^ old) & kVisible) MarkScreenChanged();
    TModalWindow* modal = GetModalWindow();
    if (!modal) return;
    UpdateCover();
    // A window that has just been hidden or disabled takes its subtree out of play, so tracked
    // descendants are told that the mouse left, and then the window itself.
    if (wasActive && !IsActive()) {
        TLeaveSpider leave(modal);
        Walk(leave);
        if (modal->IsTracking(this)) OnMouseLeave();
    }
}

void TWindow::SetShown(bool shown) {
    SetFlags(shown ? (m_flags | kVisible) : (m_flags & ~kVisible));
}

str TWindow::GetTag() const {
    // Padded with spaces to eight characters: serial 300 gives five spaces and "12c".
    return str::Printf("%8x", static_cast<unsigned>(m_serial));
}

// Edges are stored and not sizes, so all four must shift together to keep the width and height.
void TWindow::MoveTo(int32_t x, int32_t y) {
    const int32_t width = GetWidth(), height = GetHeight();
    m_left = x;
    m_top = y;
    m_right = x + width;
    m_bottom = y + height;
    MarkScreenChanged();
}

void TWindow::SetSize(int32_t width, int32_t height) {
    m_right = m_left + width;
    m_bottom = m_top + height;
    MarkScreenChanged();
    UpdateCover();
}

// Tells the modal window whether this window hides all of it. The result is reported even when it
// is false, which withdraws an earlier entry after a resize or a flag change.
void TWindow::UpdateCover() {
    TModalWindow* modal = GetModalWindow();
    if (!modal) return;
    bool covers = false;
    if (m_flags & kOpaqueCover) {
        const TRect m = modal->GetScreenRect();
        const TRect v = GetVisibleRect();
        // The visible rectangle is clipped but the modal one is not. A modal window starting at x
        // = -5 therefore does not count as covered, because the visible left edge is at least 0.
        covers = m.left >= v.left && m.top >= v.top && m.right <= v.right && m.bottom <= v.bottom;
    }
    modal->SetCovering(this, covers);
}

// Adds up the offsets along the parent chain on every call, so nothing cached can go stale when an
// ancestor moves. A child from 20 to 70 in a parent at 100 gives 120 to 170.
TRect TWindow::GetScreenRect() const {
    if (!m_parent) return GetRect();
    const TRect origin = m_parent->GetScreenRect();
    return TRect(origin.left + m_left, origin.top + m_top, origin.left + m_right, origin.top + m_bottom);
}

TRect TWindow::GetVisibleRect() const {
    TRect r = GetScreenRect();
    if (IsA(TScreen::ClassId())) return r;
    // A modal window is clipped to the screen window and not to its parent. Other windows with a
    // parent inherit the clipping of their whole chain.
    if (m_parent && !IsA(TModalWindow::ClassId())) {
        r = TRect::Intersect(r, m_parent->GetVisibleRect());
    } else {
        TWindowManager* manager = TWindowManager::PeekInstance();
        TWindow* screen = manager ? manager->GetScreenWindow() : nullptr;
        if (screen && screen != this) r = TRect::Intersect(r, screen->GetVisibleRect());
    }
    // A rectangle wholly off the left side stays empty after this: -50 to -10 becomes 0 to -10,
    // with its left edge still past its right.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    return r;
}

void TWindow::ClientToParent(TPoint& point) const {
    point.x += m_left;
    point.y += m_top;
}

void TWindow::ParentToClient(TPoint& point) const {
    point.x -= m_left;
    point.y -= m_top;
}

void TWindow::ClientToScreen(TPoint& point) const {
    const TRect r = GetScreenRect();
    point.x += r.left;
    point.y += r.top;
}

void TWindow::ScreenToClient(TPoint& point) const {
    const TRect r = GetScreenRect();
    point.x -= r.left;
    point.y -= r.top;
}

bool TWindow::HasChild(const TWindow* child) const {
    for (auto it = m_children->BeginConst(); !(it == m_children->EndConst()); ++it)
        if (it.GetConst() == child) return true;
    return false;
}

bool TWindow::IsSelfOrAncestorOf(const TWindow* window) const {
    for (const TWindow* w = window; w; w = w->m_parent)
        if (w == this) return true;
    return false;
}

// The search starts at the parent, so a modal root does not find itself.
TModalWindow* TWindow::GetModalWindow() const {
    for (TWindow* w = m_parent; w; w = w->m_parent)
        if (w->m_flags & kModalRoot) return CheckedCast<TModalWindow>(w);
    return nullptr;
}

// Every window up to and including the modal root must be enabled and visible; ancestors above the
// root do not count. A chain without a modal root is inactive.
bool TWindow::IsActive() const {
    for (const TWindow* w = this; w; w = w->m_parent) {
        if ((w->m_flags & (kEnabled | kVisible)) != (kEnabled | kVisible)) return false;
        if (w->m_flags & kModalRoot) return true;
    }
    return false;
}

// Differs from IsActive only at the end of the chain: a tree without a modal root can still be
// hit.
bool TWindow::IsHittable() const {
    for (const TWindow* w = this; w; w = w->m_parent) {
        if ((w->m_flags & (kEnabled | kVisible)) != (kEnabled | kVisible)) return false;
        if (w->m_flags & kModalRoot) return true;
    }
    return true;
}

// Visits direct children from a copy of the list, so the spider may add, remove or delete windows.
// Children added during the walk are not visited, and a false answer from the spider stops it.
void TWindow::Walk(TWindowSpider& spider, bool reverse) {
    for (TWindow* child : Snapshot(*m_children, reverse)) {
        // A visit may have removed later children: those are no longer ours to visit.
        if (!HasChild(child)) continue;
        if (!spider.Process(child)) return;
    }
}

void TWindow::FitToChildren() {
    // Starting from the current size means that fitting only enlarges: a 100 x 50 window whose
    // child ends at 130, 40 becomes 130 x 50.
    GetLargest largest(GetWidth(), GetHeight());
    Walk(largest);
    SetSize(largest.largestRight, largest.largestBottom);
}

void TWindow::DeleteChildren() {
    ChildrenDelete spider(this, TWindowManager::PeekInstance());
    Walk(spider);
}

// Searches depth first and tests this window before its children. Depth 0 looks at this window
// alone, while a negative depth does not count down to 0 and so searches the whole subtree.
TWindow* TWindow::FindChildWindow(const str& name, int depth) {
    if (m_name == name) return this;
    if (depth == 0) return nullptr;
    for (auto it = m_children->Begin(); !(it == m_children->End()); ++it)
        if (TWindow* found = (*it)->FindChildWindow(name, depth - 1)) return found;
    return nullptr;
}

// The point is in this window's client coordinates. The first match is the frontmost child, and
// the window itself is the answer when no child is hit, which HitTest uses as its stop.
TWindow* TWindow::FindChildAt(const TPoint& point) {
    for (auto it = m_children->Begin(); !(it == m_children->End()); ++it) {
        TWindow* child = *it;
        if (child->IsHittable() && Contains(child->GetRect(), point)) return child;
    }
    return this;
}

// Continues the search behind a given child. If that child is not in the list, the starting point
// is never reached and the answer is null.
TWindow* TWindow::FindChildBelow(const TWindow* child, const TPoint& point) {
    bool after = false;
    for (auto it = m_children->Begin(); !(it == m_children->End()); ++it) {
        TWindow* w = *it;
        if (!after) {
            after = w == child;
            continue;
        }
        if (w->IsHittable() && Contains(w->GetRect(), point)) return w;
    }
    return nullptr;
}

void TWindow::ReportPendingInit() {
    if (m_flags & kInitPending) {
        TraceLog(
            str::Format("ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base class. "
                        "Are you forgetting to call the base class?",
                        GetTypeName(), m_name, this));
        // Clearing the flag keeps the error from being logged again on each later hit test.
        SetFlags(m_flags & ~kInitPending);
    }
    if (m_flags & kPostInitPending) {
        TraceLog(
            str::Format("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in the "
                        "base class. Are you forgetting to call the base class?",
                        GetTypeName(), m_name, this));
        SetFlags(m_flags & ~kPostInitPending);
    }
}

// Goes down to the deepest hit within the depth. The point is tested against this window only at
// depth 0, so with other depths the caller must already know that it lies inside.
TWindow* TWindow::HitTest(const TPoint& point, int depth) {
    ReportPendingInit();
    if (depth == 0) return Contains(GetClientRect(), point) ? this : nullptr;
    TWindow* child = FindChildAt(point);
    if (child == this) return this;
    TPoint inChild = point;
    // Each level works in its own coordinates: point (30, 40) becomes (20, 25) in a child placed
    // at (10, 15).
    child->ParentToClient(inChild);
    return child->HitTest(inChild, depth - 1);
}

// False means hidden. A window clipped away completely still answers true, although neither it nor
// its children are drawn.
bool TWindow::DrawTree(int mode) {
    if (!(m_flags & kVisible)) return false;
    TRenderer* renderer = TRenderer::PeekInstance();
    const TRect screen = GetScreenRect();
    bool viewportPushed = false;
    if (renderer) {
        // Intersecting with the clip already in force keeps children inside all their ancestors.
        const TRect clip = TRect::Intersect(renderer->GetClipRect(), screen);
        if (IsEmptyRect(clip)) return true;
        if (screen.right != 0) {
            renderer->PushViewport(screen);
            viewportPushed = true;
        }
        renderer->PushClipRect(clip);
    }
    Draw();
    // Walks from back to front. Modal roots are left out, and a child removed by an earlier
    // sibling's drawing is skipped.
    for (TWindow* child : Snapshot(*m_children, true))
        if (!(child->m_flags & kModalRoot) && HasChild(child)) child->DrawTree(mode);
    PostDraw();
    if (renderer) {
        // The flag recorded at the push decides, because drawing may have moved the window since
        // and a fresh test could unbalance the stack.
        if (viewportPushed) renderer->PopViewport();
        renderer->PopClipRect();
    }
    return true;
}

void TWindow::Layout(const TWindowStyle& style, bool final) {
    LayoutX(style, final);
    LayoutY(style, final);
}

void TWindow::LayoutX(const TWindowStyle& style, bool final) {
    LayoutAxis(style, final, true);
}

void TWindow::LayoutY(const TWindowStyle& style, bool final) {
    LayoutAxis(style, final, false);
}

void TWindow::LayoutAxis(const TWindowStyle& style, bool final, bool horizontal) {
    const int current = horizontal ? GetWidth() : GetHeight();
    int position = style.GetInt(horizontal ? "x" : "y", 0);
    int size = style.GetInt(horizontal ? "w" : "h", current);
    int align = style.GetInt("align", -1);
    // All bits of -1 are set, so without this an absent alignment would read as both centred and
    // far aligned.
    if (align == -1) align = 0;
    const int centreBit = horizontal ? kHAlignCenter : kVAlignCenter;
    const int farBit = horizontal ? kHAlignRight : kVAlignBottom;
    const bool aligned = (align & (centreBit | farBit)) != 0;
    const int extent = m_parent ? (horizontal ? m_parent->GetWidth() : m_parent->GetHeight()) : 0;

    // These placements are measured against the parent, so while its extent is 0 the axis is left
    // untouched for a later pass.
    if (m_parent && (size < 0 || size >= kFarEdge || position >= kCentred || aligned) && extent == 0) return;
    // Centred and aligned windows of unknown size wait for the final pass.
    if (!final && size == 0 && (aligned || position >= kCentred)) return;

    ResolveAxis(position, size, extent, align & centreBit, align & farBit, m_parent != nullptr);

    if (horizontal) {
        // Zero counts as not yet set: a position or size that is already nonzero wins over the
        // style, so the final pass only fills in what is still open. SetSize comes last so that
        // its cover check sees the new position.
        MoveTo(m_left != 0 ? m_left : position, m_top);
        SetSize(current != 0 ? current : size, GetHeight());
    } else {
        MoveTo(m_left, m_top != 0 ? m_top : position);
        SetSize(GetWidth(), current != 0 ? current : size);
    }
}

// Turns coded positions and sizes into pixels. Values near kCenter are offsets from the parent's
// middle, and values from kFarEdge up are distances back from its far edge, so with extent 200 a
// position of kMax - 10 becomes 190.
void TWindow::ResolveAxis(int& p, int& s, int extent, bool centre, bool far, bool hasParent) {
    // The limits are symmetric, so negating a negative size further down cannot overflow.
    p = std::clamp(p, -kLayoutLimit, kLayoutLimit);
    s = std::clamp(s, -kLayoutLimit, kLayoutLimit);
    extent = std::clamp(extent, -kLayoutLimit, kLayoutLimit);
    const auto isCentred = [](int v) { return v >= kCentred && v < kFarEdge; };
    const auto isFar = [](int v) { return v >= kFarEdge; };
    if (!isCentred(p) && (centre || far)) {
        // Alignment makes the position an anchor: with p = 100 and s = 40, centring starts the
        // window at 80 and far alignment at 60.
        p -= centre ? s / 2 : s;
        if (s == 0) return;
    }
    if (!hasParent) return;

    // A size measured to the far edge with a margin.
    const auto resolveToFarEdge = [&] {
        const int margin = kMax - s;
        if (isCentred(p)) {
            const int d = p - kCenter;
            // The offset moves the middle and shrinks the size to keep the margin. With extent
            // 200, margin 20 and d = 10 the window runs from 30 to 190 around 110; with d = -10 it
            // runs from 10 to 170 around 90.
            if (d >= 0) {
                p = 2 * d + margin / 2;
                s = extent - margin - 2 * d;
            } else {
                p = margin / 2;
                s = extent - margin + 2 * d;
            }
        } else {
            if (isFar(p)) p = extent - (kMax - p);
            // With extent 200, p = 30 and margin 20 the size is 150, which ends the window at 180.
            s = extent - p - margin;
        }
    };
    // A plain size: only the position needs resolving.
    const auto resolvePosition = [&] {
        if (isFar(p))
            p = extent - (kMax - p);
        else if (isCentred(p))
            p = (extent - s) / 2 + (p - kCenter);
    };

    if (s >= kFarEdge) {
        resolveToFarEdge();
    } else if (s >= 0) {
        resolvePosition();
    } else {
        // A negative size extends the window left or up from the position.
        s = -s;
        if (s < kFarEdge) {
            resolvePosition();
            // With p = 100 and a size of -30 the window runs from 70 to 100.
            p -= s;
        } else {
            resolveToFarEdge();
        }
    }
}

// Makes the animation on first use. The window must be a modal window or sit below one, since that
// supplies the task list and the clock; otherwise the answer is null and ScheduleUpdate does
// nothing.
TWindowAnim* TWindow::GetWindowAnim() {
    if (m_anim) return m_anim;
    TModalWindow* modal = IsA(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(this) : GetModalWindow();
    if (!modal) return nullptr;
    m_anim = new TWindowAnim(this);
    modal->AddTask(m_anim);
    m_anim->SetClock(modal->GetClock());
    return m_anim;
}

void TWindow::ScheduleUpdate(int interval, int timing) {
    if (TWindowAnim* anim = GetWindowAnim()) anim->Schedule(interval, timing);
}

// Takes over the message, so the caller must not touch it afterwards. It is offered from this
// window up to the nearest modal root, then to the focus window, and last to the manager's script
// handler. Without a modal root an unhandled message is deleted.
void TWindow::BubbleMessage(TMessage* message) {
    for (TWindow* w = this; w; w = w->m_parent) {
        if (w->OnMessage(message)) {
            delete message;
            return;
        }
        if (!(w->m_flags & kModalRoot)) continue;
        TModalWindow* modal = CheckedCast<TModalWindow>(w);
        if (TWindow* focus = modal ? modal->GetFocusWindow() : nullptr) {
            TMessage* offered = message;
            // The focus window is offered the message inside a Lua wrapper, but the wrapper is
            // what gets deleted or passed on.
            if (auto* wrapper = CheckedCast<TLuaMessageWrapper>(message))
                offered = wrapper->GetBoxedMessage();
            if (offered && focus->OnMessage(offered)) {
                delete message;
                return;
            }
        }
        if (TWindowManager* manager = TWindowManager::PeekInstance())
            manager->OnScriptMessage(message, nullptr);
        else
            delete message;
        return;
    }
    delete message;
}

} // namespace TS50
