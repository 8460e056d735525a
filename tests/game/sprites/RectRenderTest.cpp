// Rectangle outlines drawn into a texture through the renderer (over the recording device): four
// bars of the line width, each a fill (a clear of its rectangle), nothing for a rectangle reaching
// past the screen.
#include "game/sprites/KRectRender.h"

#include "tests/support/RendererTest.h"

#include <cstring>

using namespace TS50;

namespace {

class RectRenderTest : public support::RendererTest {
protected:
    // Each fill's rectangle: the device's viewport while it cleared the colour there.
    std::vector<TRect> Fills() const {
        std::vector<TRect> rects;
        std::vector<int64_t> v;
        for (const TGfxCall& call : device->Calls()) {
            if (call.op == "SetViewport") v = call.args;
            if (call.op == "Clear" && call.args[0] == Gfx::CLEAR_TARGET && v.size() >= 4)
                rects.emplace_back(int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3]));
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
    EXPECT_TRUE(Fills().empty());
    EXPECT_TRUE(Draws().empty());
}

} // namespace
