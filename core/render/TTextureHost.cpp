#include "core/render/TTextureHost.h"

#include "core/base/TEngineServices.h"

namespace TS50 {

namespace {

// Pixels only: no device, no drawing.
class TStandInTextureHost : public TTextureHost {
public:
    TMutex& GetRendererMutex() override { return m_mutex; }
    TGfxDevice* GetDevice() override { return nullptr; }
    bool IsDeviceAvailable() override { return false; }
    bool IsDrawing() override { return false; }
    bool IsIn2d() override { return false; }
    TRect GetClipRect() override { return TRect(); }
    TRect GetViewport() override { return TRect(); }
    void SetBackEndOption(const str&, const str&) override {}
    void FillTarget(const std::shared_ptr<TTexture>&, uint32_t) override {}
    void DrawQuad(const std::shared_ptr<TTexture>&, const TVec2[4], const TVec2[2],
                  const TDrawState&) override {}

private:
    TMutex m_mutex;
};

TTextureHost& StandIn() {
    // Never destroyed: textures may die late in shutdown.
    static TStandInTextureHost* host = new TStandInTextureHost;
    return *host;
}

} // namespace

TTextureHost* GetTextureHost() {
    // Looked up at each call, so a host bound later is picked up by the next caller.
    TTextureHost* host = TEngineServices::Get().textureHost.Peek();
    return host ? host : &StandIn();
}

} // namespace TS50
