#include "TextureTestSupport.h"

using namespace TS50;
using namespace TS50::testing;

// The culling setting is read once per process, so this test has a program of its own.
class TextureCullingTest : public TextureTest {};

TEST_F(TextureCullingTest, SoftwareCullingSkipsQuadsOutsideTheClip) {
    SetSetting("softwaretextureculling", "1");
    auto texture = TTexture::CreateEmpty(10, 10, true, TTextureKind::kPlain);
    ASSERT_TRUE(texture);
    host->in2d = true;
    host->clip = TRect(100, 100, 200, 200);
    host->viewport = TRect(50, 50, 800, 600);
    texture->DrawAt(20, 20, 1.0f, 1.0f, 0.0f, 0); // clip in viewport space: (50, 50)-(150, 150)
    EXPECT_TRUE(host->quads.empty());
    texture->DrawAt(60, 60, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(host->quads.size(), 1u);
}
