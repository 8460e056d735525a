/*
 * Drags, clicks and sets a slider and checks its value, its thumb position and the messages its
 * parent hears. A listener window around the slider records those messages as "kind:command",
 * where the command is the slider's name. In these tests kind 9 reports a value, 10 the end of a
 * drag, and 11 and 12 a click before or after the thumb. A second fixture builds sliders from
 * script descriptions.
 */
#include "PixelTexture.h"
#include "core/script/TWindowScript.h"
#include "core/window/TImage.h"
#include "core/window/TSlider.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/window/WindowTestSupport.h"

#include <memory>

namespace TS50::test {
namespace {

using textfonts::TPixelTexture;

// Takes every message that bubbles up to it, logged as "kind:command".
class Listener : public TWindow {
public:
    explicit Listener(TLog* log) : m_log(log) {}
    bool OnMessage(TMessage* m) override {
        m_log->push_back(std::to_string(m->GetKind()) + ":" + m->GetCommand().CStr());
        // Returning true takes the message, so it climbs no further than the listener.
        return true;
    }

private:
    TLog* m_log;
};

// A slider inside a listener that covers the screen. The horizontal one is at (100, 100), 110 wide,
// with a 10 x 20 thumb, so the thumb travels 100 pixels.
class SliderTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        listener = new Listener(&heard);
        listener->SetSize(640, 480);
        screen->AddChild(listener, false);
        slider = new TSlider();
        slider->SetName("volume");
        listener->AddChild(slider, false);
    }

    void MakeHorizontal() {
        slider->SetHorizontal(true);
        slider->MoveTo(100, 100);
        slider->SetSize(110, 20);
        slider->SetRail(railTop, railMid, railBot);
        slider->SetThumbPictures(thumb, thumbHover);
        // The silent flag keeps this setup step out of the heard list, which tests compare in
        // full.
        slider->SetValue(0, true);
    }
    // Sends only a mouse move, so it drags something only after a mouse-down on the thumb.
    void Drag(int x, int y) { Send(kEventMouseMove, x, y); }

    std::shared_ptr<TTexture> thumb = std::make_shared<TPixelTexture>(10, 20);
    // Same size as the normal picture but a separate object, so comparing pointers tells which of
    // the two is showing.
    std::shared_ptr<TTexture> thumbHover = std::make_shared<TPixelTexture>(10, 20);
    std::shared_ptr<TTexture> railTop = std::make_shared<TPixelTexture>(12, 4);
    std::shared_ptr<TTexture> railMid = std::make_shared<TPixelTexture>(12, 2);
    std::shared_ptr<TTexture> railBot = std::make_shared<TPixelTexture>(12, 4);
    Listener* listener = nullptr;
    TSlider* slider = nullptr;
    TLog heard;
};

TEST_F(SliderTest, DraggingTheThumbSetsTheValueAndStopsAtTheEnds) {
    MakeHorizontal();
    Send(kEventMouseMove, 105, 105);
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumbHover);
    Send(kEventMouseDown, 105, 105); // grabbed 5 pixels into the thumb
    EXPECT_TRUE(slider->IsDragging());

    // The slider starts at 100 and the grab point is 5 into the thumb, so the thumb goes to 155 -
    // 100 - 5 = 50 of 100 pixels, which is 0.5.
    Drag(155, 105);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(slider->GetThumb()->GetLeft(), 50);
    Drag(400, 300); // far beyond the end, outside the slider
    EXPECT_EQ(slider->GetValue(), 1.0f);
    // The value stays at 1.0, yet the move is still reported: four drags give four messages of
    // kind 9, followed by one of kind 10 for the release.
    Drag(500, 300);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    Drag(0, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(slider->GetThumb()->GetLeft(), 0);

    Send(kEventMouseUp, 20, 300); // released outside the slider
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumb);
    EXPECT_EQ(heard, (TLog{"9:volume", "9:volume", "9:volume", "9:volume", "10:volume"}));

    // Moves after the release change nothing.
    Drag(150, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(SliderTest, ClicksOnTheRailPageWithoutMovingTheThumb) {
    MakeHorizontal();
    slider->SetValue(0.5f, true); // thumb at 50..60
    // The thumb covers 150 to 160 on the screen, so 110 lies before it and 200 after it. The
    // slider only reports the click and leaves any change of value to whoever hears it.
    Send(kEventMouseDown, 110, 105);
    Send(kEventMouseUp, 110, 105);
    Send(kEventMouseDown, 200, 105);
    Send(kEventMouseUp, 200, 105);
    EXPECT_EQ(heard, (TLog{"11:volume", "12:volume"}));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(slider->GetThumb()->GetLeft(), 50);
}

TEST_F(SliderTest, AVerticalSliderDragsDownItsHeight) {
    slider->MoveTo(300, 50);
    slider->SetSize(20, 120);
    slider->SetThumbPictures(thumb, nullptr); // thumb 10 x 20: it travels 100 pixels
    slider->SetValue(0, true);
    Send(kEventMouseDown, 302, 52);
    // The grab is 2 pixels into the thumb, so 77 - 50 - 2 = 25 of 100 pixels gives 0.25.
    Drag(302, 77);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    EXPECT_EQ(slider->GetThumb()->GetTop(), 25);
    // Without a hover picture the thumb keeps its own.
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumb);
}

TEST_F(SliderTest, SetValueClampsAndTellsTheParentUnlessSilent) {
    MakeHorizontal();
    // 7 is clamped to 1 and reported; -2 is clamped to 0 silently. That leaves exactly one
    // message.
    slider->SetValue(7.0f, false);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    slider->SetValue(-2.0f, true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(heard, TLog{"9:volume"});

    // A slider without a parent changes its value quietly.
    TSlider alone;
    alone.SetValue(0.3f, false);
    EXPECT_FLOAT_EQ(alone.GetValue(), 0.3f);
}

TEST_F(SliderTest, ThicknessFitsTheWidestRailPictureOrTheOffsetThumb) {
    struct Case {
        const char* name;
        bool horizontal;
        float scale;
        int railWidth;
        int offset;
        int expected; // height of a horizontal slider, width of a vertical one
    };
    // The thickness is the larger of the scaled rail width and the scaled thumb plus the size of
    // its offset. The thumb counts 20 across a horizontal slider and 10 across a vertical one. So
    // an offset of -15 gives 20 + 15 = 35 against a rail of 30. The last case gives 2 x 10 + 3 =
    // 23 against 16, which shows that the offset itself is not scaled.
    const Case cases[] = {
        {"rail wider than thumb", true, 1.0f, 30, 0, 30},
        {"thumb pushed across", true, 1.0f, 30, -15, 35},
        {"scaled rail", false, 2.0f, 12, 0, 24},
        {"scaled thumb", false, 2.0f, 8, 3, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSlider s;
        s.SetHorizontal(c.horizontal);
        s.SetSize(100, 100);
        s.SetScale(c.scale);
        s.SetCrossOffset(c.offset);
        auto rail = std::make_shared<TPixelTexture>(c.railWidth, 5);
        s.SetRail(rail, rail, nullptr);
        s.SetThumbPictures(thumb, nullptr);
        EXPECT_EQ(c.horizontal ? s.GetHeight() : s.GetWidth(), c.expected);
        // Only the thickness adapts to the pictures; the length set by SetSize stays at 100.
        EXPECT_EQ(c.horizontal ? s.GetWidth() : s.GetHeight(), 100);
    }
}

// Sliders made from descriptions in the window script.
class ScriptSliderTest : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        // The script can create a Slider only once its type name is registered, so this comes
        // before any dialog is run.
        script->RegisterWindowType("Slider", &TSlider::Create);
    }
    TSlider* Named(const char* name) { return CheckedCast<TSlider>(screen->FindChildWindow(name, -1)); }
};

TEST_F(ScriptSliderTest, OrientationComesFromTheSizeUnlessHsliderSaysOtherwise) {
    // "wide" is 200 x 20 and becomes horizontal from its size. "forced" has the same size, but
    // hslider = 0 makes it vertical. The value 3 of "tall" is clamped to 1.
    manager->RunScriptInWindow(screen,
                               "MakeDialog{"
                               "  Slider{ name = 'wide', x = 0, y = 0, w = 200, h = 20, value = 0.25 },"
                               "  Slider{ name = 'forced', x = 0, y = 50, w = 200, h = 20, hslider = 0 },"
                               "  Slider{ name = 'tall', x = 300, y = 0, w = 20, h = 200, value = 3 },"
                               "}");
    // Stops the test here if a slider was not created, because the checks below dereference all
    // three.
    ASSERT_TRUE(Named("wide") && Named("forced") && Named("tall"));
    EXPECT_TRUE(Named("wide")->IsHorizontal());
    EXPECT_FLOAT_EQ(Named("wide")->GetValue(), 0.25f);
    EXPECT_FALSE(Named("forced")->IsHorizontal());
    EXPECT_FALSE(Named("tall")->IsHorizontal());
    EXPECT_EQ(Named("tall")->GetValue(), 1.0f);
    // The thumb is the slider's child even without pictures.
    EXPECT_EQ(Named("wide")->GetThumb()->GetParent(), Named("wide"));
}

} // namespace
} // namespace TS50::test
