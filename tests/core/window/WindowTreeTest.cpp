/*
 * Checks how a tree of windows lays itself out, finds, hit-tests and draws its children, and keeps
 * its flags. Geometry tests build plain windows under a parent of known size and compare
 * rectangles. Drawing and mouse tests hang probes under a pushed dialog and compare the fixture's
 * shared event log, which they clear just before the step under test so that earlier events don't
 * count. Warnings are read from the trace log instead.
 */
#include "core/script/TLuaTable.h"
#include "core/window/TWindowStyle.h"
#include "tests/core/window/StyleDescription.h"
#include "tests/core/window/WindowTestSupport.h"

#include <lua.hpp>

#include <memory>

namespace TS50::test {
namespace {

constexpr int C = TWindow::kCenter;
constexpr int M = TWindow::kMax;

using Description = StyleDescription;

struct LayoutCase {
    const char* fields;
    int left, width;
};

TEST_F(WindowTest, FinalLayoutResolvesCoordinateCodesAgainstA640WideParent) {
    // A width written from kMax names a right edge: x=10, w=kMax-10 ends at 630, so the width is
    // 620. Combined with kCenter, the width loses the offset twice: for kCenter+10 and kMax-40 it
    // is 640-40-20=580, and the left is (640-580)/2+10=40. A negative width reaches left from x,
    // so x=100, w=-50 covers 50 to 100. Align 2 takes x as the right edge (600-100=500), and align
    // 1 as the middle (320-50=270).
    const LayoutCase cases[] = {
        {"x=kCenter, w=100", 270, 100},       {"x=kCenter+10, w=100", 280, 100},
        {"x=kMax-20, w=100", 620, 100},       {"x=kMax-20, w=100, align=2", 520, 100},
        {"x=10, w=kMax-10", 10, 620},         {"x=kCenter, w=kMax-40", 20, 600},
        {"x=kCenter+10, w=kMax-40", 40, 580}, {"x=kCenter-10, w=kMax-40", 20, 580},
        {"x=kMax-100, w=kMax-10", 540, 90},   {"x=600, w=100, align=2", 500, 100},
        {"x=320, w=100, align=1", 270, 100},  {"x=100, w=-50", 50, 50},
        {"x=kMax-20, w=-50", 570, 50},        {"x=30, w=40, align=-1", 30, 40},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.fields);
        // The constants are plain numbers here, so spell them out in the text.
        std::string text = c.fields;
        // Replaces every occurrence of each name; the loop ends because the number put in never
        // contains the name. Offsets such as "+10" stay in the text behind the number.
        for (auto [name, value] : {std::pair{"kCenter", C}, std::pair{"kMax", M}})
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, std::string(name).size(), std::to_string(value));
        Description style(text);
        // Parent and child are new for each case, because layout keeps a left or width that is
        // already set.
        TWindow parent;
        parent.SetSize(640, 480);
        auto* child = new TWindow();
        parent.AddChild(child, false);
        child->Layout(style.Style(), true);
        EXPECT_EQ(child->GetLeft(), c.left);
        EXPECT_EQ(child->GetWidth(), c.width);
    }
}

TEST_F(WindowTest, LayoutWaitsForWhatItCannotResolveYet) {
    TWindow parent;
    parent.SetSize(640, 480);
    auto* child = new TWindow();
    parent.AddChild(child, false);

    // Centred with no size yet: only the final pass places it.
    Description centred("x=" + std::to_string(C) + ", y=" + std::to_string(C));
    child->Layout(centred.Style(), false);
    EXPECT_EQ(child->GetLeft(), 0);
    child->SetSize(100, 50);
    // With the size known, the final pass gives (640-100)/2=270 and (480-50)/2=215.
    child->Layout(centred.Style(), true);
    EXPECT_EQ(child->GetRect(), TRect(270, 215, 370, 265));

    // A left that is already set is kept; so is a width.
    Description moved("x=5, w=7");
    child->Layout(moved.Style(), true);
    EXPECT_EQ(child->GetRect(), TRect(270, 215, 370, 265));

    // A parent without a width resolves nothing relative to it.
    TWindow empty;
    auto* orphan = new TWindow();
    empty.AddChild(orphan, false);
    Description far("x=" + std::to_string(M - 20) + ", w=100");
    // Even on the final pass the rectangle stays at its default: the plain w=100 is not applied
    // either.
    orphan->Layout(far.Style(), true);
    EXPECT_EQ(orphan->GetRect(), TRect());
}

TEST_F(WindowTest, InitReadsTheNameAndPostChildrenInitFitsWhenAsked) {
    TWindow window;
    Description desc("name='panel', fit=true, w=10, h=10");
    window.Init(desc.Style());
    EXPECT_EQ(std::string(window.GetName().CStr()), "panel");
    auto* child = new TWindow();
    window.AddChild(child, false);
    child->MoveTo(30, 40);
    child->SetSize(20, 20);
    // The child ends at 30+20=50 and 40+20=60, and the window takes that size.
    window.PostChildrenInit(desc.Style());
    EXPECT_EQ(window.GetWidth(), 50);
    EXPECT_EQ(window.GetHeight(), 60);
    // Called again (the pending bit is gone): logged, and still done.
    window.PostChildrenInit(desc.Style());
    EXPECT_NE(ReadLog().find("::PostChildrenInit()"), std::string::npos);
}

TEST_F(WindowTest, MissingBaseInitCallsAreReportedOnceAtTheFirstHitTest) {
    class Careless : public TWindow {
    public:
        // Sets both pending bits again, as if a derived class had never called the base's two init
        // methods.
        Careless() { SetFlags(GetFlags() | kInitPending | kPostInitPending); }
    } window;
    window.SetName("careless");
    window.HitTest(TPoint(0, 0), -1);
    // The first hit test reports and clears both bits, so this second one must add nothing to the
    // log.
    window.HitTest(TPoint(0, 0), -1);
    const std::string text = ReadLog();
    EXPECT_EQ(Count(text, "being used before TWindow::Init() was called"), 1);
    EXPECT_EQ(Count(text, "being used before TWindow::PostChildrenInit() was called"), 1);
    EXPECT_FALSE(window.GetFlags() & (TWindow::kInitPending | TWindow::kPostInitPending));
}

TEST_F(WindowTest, TheChildAddedLastIsHitFirstAndDrawnLast) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    Add(dialog, "a", TRect(10, 10, 110, 110));
    auto* b = Add(dialog, "b", TRect(50, 50, 150, 150));
    // The point (60,60) lies in both children, (20,20) only in "a", and (190,190) in neither, so
    // the last falls to the dialog itself.
    EXPECT_EQ(dialog->HitTest(TPoint(60, 60), -1), b);
    EXPECT_EQ(std::string(dialog->HitTest(TPoint(20, 20), -1)->GetName().CStr()), "a");
    EXPECT_EQ(dialog->HitTest(TPoint(190, 190), -1), dialog);

    log.clear();
    dialog->DrawTree(0);
    EXPECT_EQ(log, (TLog{"dialog:draw", "a:draw", "a:postdraw", "b:draw", "b:postdraw"}));
}

TEST_F(WindowTest, DisabledChildrenAreDrawnButNotHitHiddenOnesNeither) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* lower = Add(dialog, "lower", TRect(0, 0, 100, 100));
    auto* upper = Add(dialog, "upper", TRect(0, 0, 100, 100));
    // Left enabled itself, to show that a disabled parent keeps its children from being hit but
    // still draws them.
    Add(upper, "inner", TRect(0, 0, 50, 50));

    upper->SetFlags(upper->GetFlags() & ~TWindow::kEnabled);
    EXPECT_EQ(dialog->HitTest(TPoint(10, 10), -1), lower);
    log.clear();
    dialog->DrawTree(0);
    EXPECT_NE(std::find(log.begin(), log.end(), "inner:draw"), log.end());

    upper->SetFlags(upper->GetFlags() | TWindow::kEnabled);
    upper->SetShown(false);
    EXPECT_EQ(dialog->HitTest(TPoint(10, 10), -1), lower);
    log.clear();
    dialog->DrawTree(0);
    EXPECT_EQ(log, (TLog{"dialog:draw", "lower:draw", "lower:postdraw"}));
}

TEST_F(WindowTest, FixedFlagsAreRefusedWhileOthersApply) {
    TWindow window;
    const uint32_t before = window.GetFlags();
    // Asks for one fixed and one free flag in a single call: the fixed one is dropped and logged,
    // and the free one still takes effect.
    window.SetFlags(before | TWindow::kModalRoot | TWindow::kCloseButton);
    EXPECT_FALSE(window.GetFlags() & TWindow::kModalRoot);
    EXPECT_TRUE(window.GetFlags() & TWindow::kCloseButton);
    EXPECT_NE(ReadLog().find("will ignore your attempt to change these unchangeable flags: 00000001"),
              std::string::npos);
    // The serial number's low byte sits in the top byte and stays.
    EXPECT_EQ(window.GetFlags() >> 24, static_cast<uint32_t>(window.GetSerial()) & 0xff);
}

TEST_F(WindowTest, FindChildWindowHonoursTheDepth) {
    TWindow root;
    root.SetName("root");
    auto* child = new TWindow();
    child->SetName("child");
    root.AddChild(child, false);
    auto* grandchild = new TWindow();
    grandchild->SetName("grandchild");
    child->AddChild(grandchild, false);

    // Depth 0 looks at the window itself, 1 adds its children, and -1 sets no limit.
    EXPECT_EQ(root.FindChildWindow("root", 0), &root);
    EXPECT_EQ(root.FindChildWindow("child", 0), nullptr);
    EXPECT_EQ(root.FindChildWindow("child", 1), child);
    EXPECT_EQ(root.FindChildWindow("grandchild", 1), nullptr);
    EXPECT_EQ(root.FindChildWindow("grandchild", -1), grandchild);
}

TEST_F(WindowTest, FitToChildrenGrowsButNeverShrinks) {
    TWindow window;
    window.SetSize(300, 300);
    auto* child = new TWindow();
    window.AddChild(child, false);
    child->MoveTo(10, 10);
    child->SetSize(50, 50);
    window.FitToChildren();
    EXPECT_EQ(window.GetClientRect(), TRect(0, 0, 300, 300));
    child->MoveTo(280, 10);
    window.FitToChildren();
    // The child's right edge, 280+50=330, widens the window; its bottom edge at 60 leaves the
    // height at 300.
    EXPECT_EQ(window.GetClientRect(), TRect(0, 0, 330, 300));
}

TEST_F(WindowTest, HidingATrackedWindowTellsItAndItsTrackedChildrenTheMouseLeft) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 100, 100));
    auto* inner = Add(panel, "inner", TRect(0, 0, 50, 50));
    Add(panel, "untracked", TRect(50, 50, 60, 60));
    panel->TrackMouse(true);
    inner->TrackMouse(true);
    log.clear();
    panel->SetShown(false);
    // The inner window is told before its parent, and the child that doesn't track the mouse hears
    // nothing.
    EXPECT_EQ(log, (TLog{"inner:leave", "panel:leave"}));
}

TEST_F(WindowTest, OpaqueChildrenCoveringTheirModalWindowMarkIt) {
    auto* dialog = PushDialog("dialog", TRect(100, 100, 300, 300));
    auto* cover = new Probe("cover", TRect(0, 0, 100, 100), &log);
    // The flag alone is not enough: at 100 by 100 the child covers a quarter of the 200 by 200
    // dialog. The mark follows later resizing and removal.
    cover->SetFlags(cover->GetFlags() | TWindow::kOpaqueCover);
    dialog->AddChild(cover, false);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kOpaqueCover));
    cover->SetSize(200, 200);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kOpaqueCover));
    dialog->RemoveChild(cover);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kOpaqueCover));
    // RemoveChild leaves the window alive and in the caller's hands, so the test deletes it.
    delete cover;
}

TEST_F(WindowTest, ScreenAndVisibleRectanglesFollowTheAncestors) {
    auto* dialog = PushDialog("dialog", TRect(100, 100, 300, 300));
    auto* panel = Add(dialog, "panel", TRect(150, 150, 250, 250));
    EXPECT_EQ(panel->GetScreenRect(), TRect(250, 250, 350, 350));
    // The panel starts at 100+150=250 on screen and would reach 350, but the dialog ends at 300
    // and clips it there.
    EXPECT_EQ(panel->GetVisibleRect(), TRect(250, 250, 300, 300));
    TPoint p(5, 6);
    panel->ClientToScreen(p);
    EXPECT_EQ(p, TPoint(255, 256));
    panel->ScreenToClient(p);
    EXPECT_EQ(p, TPoint(5, 6));
}

} // namespace
} // namespace TS50::test
