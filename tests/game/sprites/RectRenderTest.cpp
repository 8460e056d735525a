// Rectangle outlines drawn into a texture through the renderer (over the recording device): four
// bars of the line width, nothing for a rectangle reaching past the screen.
#include "game/sprites/KRectRender.h"

#include "tests/support/RendererTest.h"

#include <cstring>

using namespace TS50;

namespace {

class RectRenderTest : public support::RendererTest {
protected:
    // Each fill's rectangle, from the corners of its drawn fan.
    std::vector<TRect> Fills() const {
        std::vector<TRect> rects;
        for (const TGfxCall& draw : Draws()) {
            T2dVertex v[4];
            std::memcpy(v, draw.data.data(), sizeof v);
            rects.emplace_back(int(v[0].x), int(v[0].y), int(v[2].x), int(v[2].y));
        }
        return rects;
    }
};

TEST_F(RectRenderTest, FourBarsInsideTheScreenOnly) {
    auto target = MakeTexture(1024, 768, TTextureKind::kRenderTarget);
    auto parent = std::make_shared<KEntityDisplay>();
    parent->SetPosition(TVec2(60, 40));
    auto outline = std::make_shared<KRectRender>(TVec2(40, 60), TVec2(50, 20), TVec4(1, 0, 0, 1));
    parent->AddChild(outline, 0);
    device->ClearCalls();
    outline->DrawInto(target);
    EXPECT_EQ(outline->GetRect(), TRect(75, 90, 125, 110));
    EXPECT_EQ(Fills(), (std::vector<TRect>{TRect(75, 90, 76, 110), TRect(75, 90, 125, 91),
                                           TRect(124, 90, 125, 110), TRect(75, 109, 125, 110)}));

    // An edge left of the screen is mirrored onto it; one past the screen draws nothing.
    outline->SetPosition(TVec2(-50, 60));
    outline->DrawInto(target);
    EXPECT_EQ(outline->GetRect().left, 15);
    EXPECT_EQ(outline->GetRect().right, 35);
    device->ClearCalls();
    outline->SetPosition(TVec2(950, 60));
    outline->DrawInto(target);
    EXPECT_EQ(outline->GetRect().right, 1035);
    EXPECT_TRUE(Draws().empty());
}

} // namespace
