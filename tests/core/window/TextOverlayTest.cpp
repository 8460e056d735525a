/*
 * Checks the debug overlay from both ends. The first test lays the renderer's formatted figures
 * out in an overlay object and reads its lines and tab stops. The second binds a source to the
 * engine services, draws a frame with the overlay switched on and counts the line vertices among
 * the recorded draw calls.
 */
#include "core/base/TEngineServices.h"
#include "tests/support/RendererTest.h"

#include "core/window/TTextGraphic.h"
#include "core/window/TTextOverlay.h"
#include "core/window/TTextOverlaySource.h"
#include "tests/core/window/TextFonts.h"

using namespace TS50;
using namespace TS50::support;

namespace {

class TextOverlayTest : public RendererTest {
protected:
    void TearDown() override {
        // The engine services outlive the fixture, so the source must be taken out before this
        // member is destroyed. The first test never binds it, so this also runs for a source that
        // is not bound.
        TEngineServices::Get().overlayText.Unbind(&overlaySource);
        RendererTest::TearDown();
    }
    textfonts::TTestFonts fonts;
    TTextOverlaySource overlaySource;
};

} // namespace

TEST_F(TextOverlayTest, FiguresAreLaidOutOnFourLinesWithTabStops) {
    // The overlay asks for the default face; supplying the test font under that name makes the
    // widths known.
    fonts.Add("__DEFAULT", textfonts::FontT());
    TTextOverlay overlay;
    overlay.SetText(renderer->FormatOverlayText());
    const TTextGraphic& text = overlay.GetGraphic();
    EXPECT_EQ(text.GetBoxWidth(), 512);
    ASSERT_EQ(text.GetLineCount(), 4);
    const TTextLine& second = *text.GetLines()[1];
    // "fps" text, then the frame time at 75 pixels and the sprites at 140.
    ASSERT_GE(second.runs.size(), 3u);
    EXPECT_EQ(second.runs[1].startX, 75);
    EXPECT_EQ(second.runs[2].startX, 140);
    EXPECT_FLOAT_EQ(second.runs[0].color.x, 1.0f);
    EXPECT_FLOAT_EQ(second.runs[0].color.y, 0.0f);
    EXPECT_EQ(second.height, 16);
}

TEST_F(TextOverlayTest, OverlayDrawsTextAsScreenLines) {
    fonts.Add("__DEFAULT", textfonts::FontT());
    TEngineServices::Get().overlayText.Bind(&overlaySource);
    renderer->ToggleDebugOverlay();
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->EndDraw();
    size_t lineVertices = 0;
    // The second argument counts lines, and each line has two vertices.
    for (const TGfxCall& draw : Draws())
        if (draw.args.at(0) == Gfx::PT_LINELIST) lineVertices += 2 * draw.args.at(1);
    EXPECT_GT(lineVertices, 100u);
}
