#pragma once

#include "core/base/TMutex.h"
#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TGfxDevice;
class TTexture;
struct TDrawState;

// What textures and their storage need of the renderer and its back end. The renderer binds itself
// as the host while it lives (TEngineServices::textureHost); until one is bound a stand-in answers:
// it owns a mutex in place of the renderer's, has no device, is never drawing and draws nothing.
class TTextureHost {
public:
    virtual ~TTextureHost() = default;

    // The renderer mutex: every touch of device pixels happens under it.
    virtual TMutex& GetRendererMutex() = 0;
    // The device that storage creates its textures on; null without one.
    virtual TGfxDevice* GetDevice() = 0;
    // False while the device is lost.
    virtual bool IsDeviceAvailable() = 0;
    // Inside a frame or a render-target block.
    virtual bool IsDrawing() = 0;
    // Between Begin2d and End2d.
    virtual bool IsIn2d() = 0;
    // The current clip rectangle, (0, 0, 0, 0) when there is none.
    virtual TRect GetClipRect() = 0;
    // The current viewport rectangle.
    virtual TRect GetViewport() = 0;
    // The back end's option setter.
    virtual void SetBackEndOption(const str& key, const str& value) = 0;
    // Fills the whole of a render-target texture with a colour (0xAARRGGBB).
    virtual void FillTarget(const std::shared_ptr<TTexture>& target, uint32_t color) = 0;
    // Draws one quad of the texture in 2D as a triangle fan: corner i gets vertex i; vertices 0 to 3 get
    // the texture coordinates (ua, va), (ub, va), (ub, vb), (ua, vb) from uv[0] = (ua, va) and
    // uv[1] = (ub, vb). The state gives the vertex colour (its alpha and the red, green and blue of its
    // colour) and the blend mode (-1 keeps the 2D effect's).
    virtual void DrawQuad(const std::shared_ptr<TTexture>& texture, const TVec2 corners[4], const TVec2 uv[2],
                          const TDrawState& state) = 0;
};

// The bound host, or the stand-in; never null.
TTextureHost* GetTextureHost();

} // namespace TS50
