// The back end binding the engine's own texture classes: a surface texture binds its storage's
// device texture, a proxy the device texture of its source, and render targets start blocks.
#include "core/base/TEngineServices.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureHost.h"
#include "platform/record/TRecordingDevice.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace {

// The part of the renderer that textures need: its mutex and the device.
class DeviceHost : public TTextureHost {
public:
    // The device is kept by reference and handed out as a raw pointer, so it has to outlive this
    // host.
    explicit DeviceHost(TGfxDevice& device) : m_device(device) {}
    TMutex& GetRendererMutex() override { return m_mutex; }
    TGfxDevice* GetDevice() override { return &m_device; }
    bool IsDeviceAvailable() override { return true; }
    bool IsDrawing() override { return false; }
    bool IsIn2d() override { return false; }
    TRect GetClipRect() override { return TRect(); }
    TRect GetViewport() override { return TRect(); }
    void SetBackEndOption(const str&, const str&) override {}
    void FillTarget(const std::shared_ptr<TTexture>&, uint32_t) override {}
    void DrawQuad(const std::shared_ptr<TTexture>&, const TVec2[4], const TVec2[2],
                  const TDrawState&) override {}

private:
    TGfxDevice& m_device;
    TMutex m_mutex;
};

// Gives a pointer as the signed 64-bit number whose decimal form the test expects in the recorded
// call lines, so one value serves both the direct comparisons and the text.
int64_t Address(const void* p) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p));
}

} // namespace

TEST(TextureBinding, SurfaceProxyAndRenderTargetTextures) {
    auto device = std::make_shared<TRecordingDevice>(640, 480);
    DeviceHost host(*device);
    TEngineServices::Get().textureHost.Bind(&host);
    ASSERT_TRUE(TDxTextureData::ChooseFormats(*device));
    {
        // The inner block ends the life of the renderer and the textures while the host is still
        // bound and the device still exists.
        TRendererImpl impl(device);
        const auto picture = TSurfaceTexture::CreateEmpty(30, 20, true, TTextureKind::kPlain, true, false);
        ASSERT_TRUE(picture);
        // The cast gives null if the storage is of another class, and the assertion then stops the
        // test before the pointer is used.
        auto* storage = dynamic_cast<TDxTextureData*>(&picture->GetData());
        ASSERT_NE(storage, nullptr);
        const int64_t pixels = Address(storage->GetDeviceTexture().get());

        const TTextureBinding binding = TRendererImpl::ResolveTexture(picture);
        EXPECT_EQ(Address(binding.device.get()), pixels);
        EXPECT_EQ(binding.width, 30u);
        EXPECT_EQ(binding.height, 20u);
        EXPECT_FALSE(binding.renderTarget);

        const auto proxy = TProxyTexture::Create("binding-test-proxy", picture, TRect(0, 0, 10, 10), false);
        ASSERT_TRUE(proxy);
        const TTextureBinding shown = TRendererImpl::ResolveTexture(proxy);
        EXPECT_EQ(Address(shown.device.get()), pixels);
        // Same device texture, different key: whoever compares keys sees the picture and its proxy
        // as two textures.
        EXPECT_NE(shown.key, binding.key); // a proxy is its own key

        // Four vertices of 24 bytes, 96 zero bytes in all; the contents don't matter because only
        // the texture call is checked.
        const uint8_t quad[4 * 24] = {};
        for (const std::shared_ptr<TTexture>& texture :
             {std::shared_ptr<TTexture>(picture), std::shared_ptr<TTexture>(proxy)}) {
            // Drops the calls of the round before, so the list below holds this round's alone. The
            // proxy's round must record a SetTexture again, although the picture's round already
            // bound the same device texture.
            device->ClearCalls();
            impl.SetTexture(texture);
            impl.DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, quad, 4);
            EXPECT_EQ(device->Lines("SetTexture"),
                      std::vector<std::string>{"SetTexture 0 " + std::to_string(pixels)});
        }

        const auto target =
            TSurfaceTexture::CreateEmpty(64, 32, true, TTextureKind::kRenderTarget, true, false);
        ASSERT_TRUE(target);
        // The screen is 640 wide and the target 64, so a right edge of 64 below can only come from
        // the target.
        impl.SetScreenSize(640, 480);
        ASSERT_TRUE(impl.BeginRenderTarget(target));
        EXPECT_EQ(impl.GetScreenRect().right, 64);
        impl.EndRenderTarget();
        // A plain texture is refused. The block before has been ended, so an open block can't be
        // the cause.
        EXPECT_FALSE(impl.BeginRenderTarget(picture));
    }
    // The host is a local object, so the services must let go of it before the function returns.
    TEngineServices::Get().textureHost.Unbind(&host);
}
