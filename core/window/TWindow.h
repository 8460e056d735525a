#pragma once

#include "core/base/TClassId.h"
#include "core/base/THvLinkList.h"
#include "core/base/TRect.h"
#include "core/base/str.h"
#include "core/window/TPoint.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TMessage;
class TModalWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;

// The base of every window and widget: a node of a tree with a parent, an ordered list of
// children (front = top-most, the one added last), a rectangle in the parent's coordinates, a
// name, a flag word and a serial number. Windows are destroyed through
// TWindowManager::SafeDestroyWindow, which defers the deletion to the manager's next update.
// Main thread only.
class TWindow {
public:
    // Flag bits. The fixed ones are given by constructors only; SetFlags keeps them.
    static constexpr uint32_t kModalRoot = 0x00000001;
    static constexpr uint32_t kFocusable = 0x00000002;
    static constexpr uint32_t kInternalPart = 0x00000004;
    static constexpr uint32_t kGroupStart = 0x00000008;
    static constexpr uint32_t kEnabled = 0x00000100;
    static constexpr uint32_t kVisible = 0x00000200;
    static constexpr uint32_t kOpaqueCover = 0x00001000;
    static constexpr uint32_t kInitPending = 0x00002000;
    static constexpr uint32_t kPostInitPending = 0x00004000;
    static constexpr uint32_t kSendToParent = 0x00010000;
    static constexpr uint32_t kCloseButton = 0x00020000;
    static constexpr uint32_t kDefaultButton = 0x00040000;
    static constexpr uint32_t kCancelButton = 0x00080000;
    static constexpr uint32_t kFixedFlags = 0xff0000f7;
    static constexpr uint32_t kChangeableFlags = 0x00ffff08;

    // Coordinate codes of descriptions: below kCentred plain, up to kFarEdge centred on kCenter,
    // from kFarEdge on a margin of kMax - v from the far edge.
    static constexpr int kCenter = 80000;
    static constexpr int kMax = 160000;
    static constexpr int kCentred = 40000;
    static constexpr int kFarEdge = 120000;
    // Positions, sizes and extents are resolved within plus or minus this many pixels: larger
    // numbers (a script's 1e12 or 1/0) would overflow the sums, and no screen is that large.
    static constexpr int kLayoutLimit = 1 << 20;

    // Alignment bits of the "align" key.
    static constexpr int kHAlignCenter = 1;
    static constexpr int kHAlignRight = 2;
    static constexpr int kVAlignCenter = 4;
    static constexpr int kVAlignBottom = 8;

    TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // The factory of window type "Window" and this class's type tag.
    static TWindow* Create();
    static TClassId ClassId();

    // --- Virtual operations; subclasses keep this order and append their own ---
    virtual const char* GetTypeName() const;
    virtual bool IsA(TClassId id) const;
    virtual bool IsKindOf(TClassId id) const;
    virtual ~TWindow();
    // Called when the window becomes a pushed modal window, the screen, an overlay, or is added
    // to a parent with activation; only AddChild acts on a false answer.
    virtual bool OnActivate();
    virtual void Init(const TWindowStyle& style);
    virtual void PostChildrenInit(const TWindowStyle& style);
    virtual void Draw();
    // After the children were drawn.
    virtual void PostDraw();
    virtual bool AddChild(TWindow* child, bool activate);
    virtual void RemoveChild(TWindow* child);
    // Told to every descendant of a modal window that is popped.
    virtual void OnModalPopped();
    virtual void SetScroll(float x, float y);
    virtual bool OnMessage(TMessage* message);
    // Called by the window's update task; false ends the task.
    virtual bool Update();
    // Adds the window to (true) or removes it from (false) its modal window's tracking list.
    virtual void TrackMouse(bool track);
    // Points are in this window's own coordinates.
    virtual bool OnMouseDown(const TPoint& point);
    virtual bool OnMouseButton(const TPoint& point, int button);
    virtual bool OnMouseUp(const TPoint& point);
    virtual bool OnMouseMove(const TPoint& point);
    virtual bool OnMouseLeave();
    virtual bool Reserved();
    virtual bool OnChar(const str& character);
    virtual bool OnKeyDown(int8_t key, int modifiers);
    virtual bool OnKeyUp(int8_t key);
    // Asks the window manager's event hook; false without one.
    virtual bool OnHover(const TPoint& point);
    virtual void OnGainFocus(TWindow* previous);
    virtual void OnLoseFocus();
    virtual void OnFlagsChanged();

    // --- Flags and name ---
    uint32_t GetFlags() const { return m_flags; }
    bool HasFlags(uint32_t mask) const { return (m_flags & mask) == mask; }
    // Applies the changeable bits; an attempt on fixed bits is logged and ignored.
    void SetFlags(uint32_t flags);
    void SetShown(bool shown);
    bool IsShown() const { return HasFlags(kVisible); }
    str GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }
    int32_t GetSerial() const { return m_serial; }
    // The serial number as "%8x": an alternative name for closing a modal window.
    str GetTag() const;

    // --- Geometry ---
    int32_t GetLeft() const { return m_left; }
    int32_t GetTop() const { return m_top; }
    int32_t GetRight() const { return m_right; }
    int32_t GetBottom() const { return m_bottom; }
    int32_t GetWidth() const { return m_right - m_left; }
    int32_t GetHeight() const { return m_bottom - m_top; }
    // In the parent's coordinates.
    TRect GetRect() const { return TRect(m_left, m_top, m_right, m_bottom); }
    void MoveTo(int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    TRect GetScreenRect() const;
    TRect GetClientRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    // The screen rectangle clipped by the ancestors (and by the screen window).
    TRect GetVisibleRect() const;
    void ClientToParent(TPoint& point) const;
    void ParentToClient(TPoint& point) const;
    void ClientToScreen(TPoint& point) const;
    void ScreenToClient(TPoint& point) const;

    // --- Tree ---
    TWindow* GetParent() const { return m_parent; }
    const THvLinkList<TWindow*>& GetChildren() const { return *m_children; }
    bool HasChild(const TWindow* child) const;
    // True for this window itself and every window below it.
    bool IsSelfOrAncestorOf(const TWindow* window) const;
    // The nearest strict ancestor that is a modal root, when it is a TModalWindow.
    TModalWindow* GetModalWindow() const;
    // It and every ancestor up to its modal root are enabled and visible.
    bool IsActive() const;
    // Visits the direct children front to back (reverse: back to front) until Process answers
    // false. Process may remove the child it is given.
    void Walk(TWindowSpider& spider, bool reverse = false);
    // Grows to contain the children's right and bottom edges; never shrinks.
    void FitToChildren();
    // Removes every child and hands it to SafeDestroyWindow.
    void DeleteChildren();
    // This window or a descendant of that name; depth 0 tests this window only, -1 the subtree.
    TWindow* FindChildWindow(const str& name, int depth);
    // The top-most hittable child containing the point (this window's coordinates), or this.
    TWindow* FindChildAt(const TPoint& point);
    // The first hittable child after `child` (lower in z-order) containing the point, or null.
    TWindow* FindChildBelow(const TWindow* child, const TPoint& point);
    // The deepest hittable window under the point (depth -1 for any depth).
    TWindow* HitTest(const TPoint& point, int depth);
    // Draws this window and its non-modal children; false when it is hidden.
    bool DrawTree(int mode);

    // --- Layout ---
    void Layout(const TWindowStyle& style, bool final);
    void LayoutX(const TWindowStyle& style, bool final);
    void LayoutY(const TWindowStyle& style, bool final);
    // Resolves a position and size code against the parent's extent (see the coordinate codes),
    // each first clamped to kLayoutLimit.
    static void ResolveAxis(int& position, int& size, int extent, bool centre, bool far, bool hasParent);

    // --- Update task and messages ---
    // Created on first use in the modal window's task list; null outside any modal window.
    TWindowAnim* GetWindowAnim();
    void ScheduleUpdate(int interval, int timing);
    // Offers the message to this window and its parents, then to the modal window's focus
    // window, then to the script. Takes ownership of the message.
    void BubbleMessage(TMessage* message);

    // Lives exactly as long as the window: what watches it knows when the window is gone
    // (TWindowRef). Made on first use.
    std::weak_ptr<const void> GetLifeToken();

protected:
    // For constructors: sets flag bits, fixed ones included.
    void SetConstructionFlags(uint32_t bits) { m_flags |= bits; }

private:
    friend class TWindowAnim;

    void LayoutAxis(const TWindowStyle& style, bool final, bool horizontal);
    // Tells the modal window whether this window covers it completely.
    void UpdateCover();
    bool IsHittable() const;
    void ReportPendingInit();

    TWindow* m_parent = nullptr;
    THvLinkList<TWindow*>* m_children;
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    str m_name;
    uint32_t m_flags;
    int32_t m_serial;
    TWindowAnim* m_anim = nullptr;
    std::shared_ptr<const void> m_lifeToken;
};

} // namespace TS50
