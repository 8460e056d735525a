// The menus' slider: orientation from its description, placing and dragging the slider image with
// the value clamped, the messages its parent hears, its size across the rail and its two-pass rail.
#include "core/render/TTexture.h"
#include "core/window/TImage.h"
#include "core/window/TSliderTrack.h"
#include "game/menus/KCustomSlider.h"
#include "tests/core/window/FrameTestSupport.h"
#include "tests/core/window/PixelTexture.h"
#include "tests/core/window/StyleDescription.h"
#include "tests/core/window/WindowTestSupport.h"

#include <algorithm>
#include <cmath>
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
        return true;
    }

private:
    TLog* m_log;
};

std::shared_ptr<TTexture> Picture(int width, int height) {
    return std::make_shared<TPixelTexture>(width, height);
}

// A horizontal slider "volume" at (100, 100), 200 long, inside a listener that covers the screen,
// with a 20 x 10 slider image: the image travels 180 pixels.
class CustomSliderTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        listener = new Listener(&heard);
        listener->SetSize(640, 480);
        screen->AddChild(listener, false);
        slider = new KCustomSlider();
        slider->SetName("volume");
        listener->AddChild(slider, false);
        slider->SetHorizontal(true);
        slider->MoveTo(100, 100);
        slider->SetSize(200, 10);
        slider->SetSliderImages(normal, rollover);
    }

    int ImageLeft() const { return slider->GetSliderImage()->GetLeft(); }

    std::shared_ptr<TTexture> normal = Picture(20, 10);
    std::shared_ptr<TTexture> rollover = Picture(20, 10);
    Listener* listener = nullptr;
    KCustomSlider* slider = nullptr;
    TLog heard;
};

TEST(CustomSliderStyle, OrientationComesFromHsliderWhenGivenElseFromTheLongerSide) {
    struct Case {
        const char* fields;
        bool horizontal;
    };
    const Case cases[] = {
        {"w=200, h=30", true},
        {"w=30, h=200", false},
        {"w=30, h=30", false},
        {"w=200, h=30, hslider=false", false},
        {"w=30, h=200, hslider=true", true},
    };
    for (const Case& c : cases) {
        StyleDescription description(c.fields);
        KCustomSlider slider;
        slider.Init(description.Style());
        EXPECT_EQ(slider.IsHorizontal(), c.horizontal) << c.fields;
    }
}

TEST(CustomSliderStyle, TheDescriptionGivesNameValueAndOffsetOnce) {
    StyleDescription description("name='musiclevelslider', w=200, h=30, value=0.25, yoffset=-4, scale=2");
    KCustomSlider slider;
    slider.Init(description.Style());
    EXPECT_EQ(slider.GetName(), str("musiclevelslider"));
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.25f);
    // No slider image: the offset alone sets the size across the rail.
    EXPECT_EQ(slider.GetThickness(), 4);
    EXPECT_EQ(slider.GetSliderImage()->GetParent(), &slider);

    // A second Init only runs the base: the value stays as it is now.
    slider.SetValue(0.75f, true);
    slider.Init(description.Style());
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.75f);
}

TEST_F(CustomSliderTest, ValuePlacesTheImageAndClampsWithOneMessage) {
    slider->SetSize(200, 10);
    slider->SetValue(0.5f, true);
    EXPECT_EQ(ImageLeft(), 90);

    slider->SetValue(1.7f, false);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(ImageLeft(), 180);
    slider->SetValue(-3.0f, true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetValue(std::nanf(""), false);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(heard, (TLog{"9:volume", "9:volume"}));
}

TEST_F(CustomSliderTest, DraggingTheImageMovesTheValueAndReportsEachMoveAndTheEnd) {
    slider->SetValue(0.5f, true); // image at 90..110 in the slider, 190..210 on the screen
    Send(kEventMouseMove, 195, 105);
    EXPECT_EQ(slider->GetSliderImage()->GetTexture(), rollover);
    Send(kEventMouseDown, 195, 105); // grabbed 5 pixels into the image
    ASSERT_TRUE(slider->IsDragging());

    Send(kEventMouseMove, 150, 105); // the grab point 45 pixels from the slider's start
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    Send(kEventMouseMove, 400, 300); // the grab point at x 300, far outside
    EXPECT_EQ(slider->GetValue(), 1.0f);
    Send(kEventMouseMove, 95, 105); // the grab point at x -5
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(slider->GetSliderImage()->GetTexture(), rollover);

    Send(kEventMouseUp, 20, 300); // released outside the slider
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(slider->GetSliderImage()->GetTexture(), normal);
    EXPECT_EQ(heard, (TLog{"9:volume", "9:volume", "9:volume", "10:volume"}));

    // Moves after the release change nothing.
    Send(kEventMouseMove, 150, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(CustomSliderTest, ClicksOnTheRailPageWithoutMovingTheImage) {
    slider->SetValue(0.5f, true);
    Send(kEventMouseDown, 120, 105);
    Send(kEventMouseUp, 120, 105);
    Send(kEventMouseDown, 260, 105);
    Send(kEventMouseUp, 260, 105);
    EXPECT_EQ(heard, (TLog{"11:volume", "12:volume"}));
    EXPECT_EQ(ImageLeft(), 90);
}

TEST_F(CustomSliderTest, AVerticalSliderDragsDownItsHeight) {
    slider->SetHorizontal(false);
    slider->MoveTo(300, 50);
    slider->SetSize(20, 110); // the 20 x 10 image travels 100 pixels
    slider->SetValue(0, true);
    Send(kEventMouseDown, 302, 52);
    Send(kEventMouseMove, 302, 77);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    EXPECT_EQ(slider->GetSliderImage()->GetTop(), 25);
}

TEST_F(CustomSliderTest, AnImageThatFillsTheRailLeavesTheValueAtZero) {
    slider->SetSize(20, 10); // no room to travel
    slider->SetValue(0, true);
    Send(kEventMouseDown, 105, 105);
    Send(kEventMouseMove, 150, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetSize(12, 10); // the image longer than the slider
    Send(kEventMouseMove, 160, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(TSliderTrack::DragValue(5, 0), 0.0f);
    EXPECT_EQ(TSliderTrack::DragValue(5, -8), 0.0f);
}

TEST_F(CustomSliderTest, ThicknessIsTheWidestFrontPieceOrTheOffsetImage) {
    struct Case {
        const char* name;
        bool horizontal;
        float scale;
        int frontWidth;
        int backWidth;
        int offset;
        int expected;
    };
    const Case cases[] = {
        {"front rail wider than the image", true, 1.0f, 30, 0, 0, 30},
        {"scaled front rail", true, 1.5f, 30, 0, 0, 45},
        {"back rail does not count", true, 1.0f, 4, 60, 0, 10},
        {"image pushed across", true, 1.0f, 14, 0, -6, 16},
        {"vertical: the image's width", false, 1.0f, 14, 0, 3, 23},
    };
    for (const Case& c : cases) {
        slider->SetHorizontal(c.horizontal);
        slider->SetScale(1.0f);
        slider->SetSliderImages(normal, rollover);
        slider->SetScale(c.scale);
        slider->SetCrossOffset(c.offset);
        const std::shared_ptr<TTexture> front = Picture(c.frontWidth, 8);
        const std::shared_ptr<TTexture> back = c.backWidth ? Picture(c.backWidth, 8) : nullptr;
        const std::shared_ptr<TTexture> rail[KCustomSlider::kPieces] = {front, front, front,
                                                                        back,  back,  back};
        slider->SetRailImages(rail);
        EXPECT_EQ(slider->GetThickness(), c.expected) << c.name;
        EXPECT_EQ(c.horizontal ? slider->GetHeight() : slider->GetWidth(), c.expected) << c.name;
    }
}

// The rail as the window manager draws it on the recording device.
class CustomSliderDrawTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        before = FrameVertices().size();
        slider = new KCustomSlider();
        screen->AddChild(slider, false);
    }

    std::vector<T2dVertex> Drawn() {
        std::vector<T2dVertex> all = FrameVertices();
        all.erase(all.begin(), all.begin() + std::min(all.size(), before));
        return all;
    }

    KCustomSlider* slider = nullptr;
    size_t before = 0;
};

struct Box {
    float left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

// The rectangle covered by the six vertices of piece `i`.
Box PieceBox(const std::vector<T2dVertex>& v, size_t i) {
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t k = 6 * i; k < 6 * i + 6; ++k) {
        box.left = std::min(box.left, v[k].x), box.right = std::max(box.right, v[k].x);
        box.top = std::min(box.top, v[k].y), box.bottom = std::max(box.bottom, v[k].y);
    }
    return box;
}

TEST_F(CustomSliderDrawTest, BackPiecesFirstThenFrontPiecesCentredAcrossTheRail) {
    // Front: top 10 x 4, middle 6 x 2, bottom 10 x 5; back: top 8 x 3, middle 12 x 2, bottom 8 x 6.
    const std::shared_ptr<TTexture> rail[KCustomSlider::kPieces] = {
        Picture(10, 4), Picture(6, 2), Picture(10, 5), Picture(8, 3), Picture(12, 2), Picture(8, 6)};
    slider->SetSize(20, 100);
    slider->SetRailImages(rail); // vertical, and as wide as the widest front piece
    ASSERT_EQ(slider->GetWidth(), 10);
    std::vector<T2dVertex> v = Drawn();
    ASSERT_EQ(v.size(), 36u);
    // The back top takes the front top's size; the middles fill between the front ends.
    EXPECT_EQ(PieceBox(v, 0), (Box{0, 0, 10, 4}));
    EXPECT_EQ(PieceBox(v, 1), (Box{-1, 4, 11, 95}));
    EXPECT_EQ(PieceBox(v, 2), (Box{1, 95, 9, 101}));
    EXPECT_EQ(PieceBox(v, 3), (Box{0, 0, 10, 4}));
    EXPECT_EQ(PieceBox(v, 4), (Box{2, 4, 8, 95}));
    EXPECT_EQ(PieceBox(v, 5), (Box{0, 95, 10, 100}));
    // Texture coordinates follow the unit square's corners; every vertex is opaque white.
    EXPECT_EQ(v[4].u, 1.0f);
    EXPECT_EQ(v[4].v, 1.0f);
    EXPECT_EQ(v[4].y, 4.0f);
    for (const T2dVertex& vertex : v)
        EXPECT_EQ(vertex.color, 0xFFFFFFFFu);

    // Turned: the same pieces lie along x, centred across the height.
    slider->SetHorizontal(true);
    slider->SetSize(100, 10);
    v = Drawn();
    ASSERT_EQ(v.size(), 36u);
    EXPECT_EQ(PieceBox(v, 3), (Box{0, 0, 4, 10}));
    EXPECT_EQ(PieceBox(v, 4), (Box{4, 2, 95, 8}));
    // The picture's top edge (v = 0) lies at the rail's start.
    for (size_t k = 18; k < 24; ++k)
        if (v[k].v == 0.0f) EXPECT_EQ(v[k].x, 0.0f);
}

TEST_F(CustomSliderDrawTest, MissingPiecesLeaveGaps) {
    slider->SetSize(20, 100);
    EXPECT_TRUE(Drawn().empty());
    const std::shared_ptr<TTexture> rail[KCustomSlider::kPieces] = {nullptr, Picture(6, 2), nullptr,
                                                                    nullptr, nullptr,       nullptr};
    slider->SetRailImages(rail);
    EXPECT_EQ(Drawn().size(), 6u);
}

} // namespace
} // namespace TS50::test
