// The rollover area: its target shows (with the text) while the mouse is over it, hides when the
// mouse moves out or leaves and when the area goes; the area never takes a mouse move.
#include "core/window/TText.h"
#include "game/menus/TRolloverWindow.h"
#include "tests/core/window/StyleDescription.h"
#include "tests/core/window/WindowTestSupport.h"

#include <algorithm>

namespace TS50::test {
namespace {

// A dialog with a caption "tip" (a text window, hidden) and a rollover area at (100, 100) to
// (200, 150) above a probe that logs the moves it gets.
class RolloverWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dialog = PushDialog("dialog", TRect(0, 0, 640, 480));
        below = Add(dialog, "below", TRect(0, 0, 640, 480));
        StyleDescription caption("name='tip', w=200, h=30");
        tip = new TText();
        tip->Init(caption.Style());
        tip->SetShown(false);
        dialog->AddChild(tip, false);
    }

    TRolloverWindow* AddArea(const std::string& fields) {
        auto* area = new TRolloverWindow();
        area->MoveTo(100, 100);
        area->SetSize(100, 50);
        dialog->AddChild(area, false);
        StyleDescription style(fields);
        area->PostChildrenInit(style.Style());
        return area;
    }
    ProbeModal* dialog = nullptr;
    Probe* below = nullptr;
    TText* tip = nullptr;
};

TEST_F(RolloverWindowTest, TheTargetShowsWithItsTextWhileTheMouseIsOver) {
    TRolloverWindow* area = AddArea("activate='tip', text='Sparkles for sale'");
    Send(kEventMouseMove, 120, 110);
    EXPECT_TRUE(area->IsHovering());
    EXPECT_TRUE(tip->IsShown());
    EXPECT_STREQ(tip->GetText().CStr(), "Sparkles for sale");
    Send(kEventMouseMove, 190, 140); // still inside
    EXPECT_TRUE(tip->IsShown());
    Send(kEventMouseMove, 300, 300); // out, while still tracked
    EXPECT_FALSE(area->IsHovering());
    EXPECT_FALSE(tip->IsShown());
    // Every move also reached the window below.
    for (const char* move : {"below:move@120,110", "below:move@190,140", "below:move@300,300"})
        EXPECT_NE(std::find(log.begin(), log.end(), move), log.end()) << move;
}

TEST_F(RolloverWindowTest, LeavingOrGoingHidesTheTargetAndNoTextKeepsItsOwn) {
    tip->SetText("Own words");
    TRolloverWindow* area = AddArea("activate='tip'");
    Send(kEventMouseMove, 120, 110);
    EXPECT_STREQ(tip->GetText().CStr(), "Own words");
    area->OnMouseLeave();
    EXPECT_FALSE(tip->IsShown());
    EXPECT_FALSE(area->IsHovering());

    Send(kEventMouseMove, 121, 110);
    ASSERT_TRUE(tip->IsShown());
    delete area; // still in the dialog, as the window manager deletes windows
    EXPECT_FALSE(tip->IsShown());
}

TEST_F(RolloverWindowTest, AnAreaWithoutATargetOnlyTracks) {
    TRolloverWindow* area = AddArea("activate='nothing'");
    Send(kEventMouseMove, 120, 110);
    EXPECT_TRUE(area->IsHovering());
    EXPECT_FALSE(tip->IsShown());
}

} // namespace
} // namespace TS50::test
