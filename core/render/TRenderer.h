#pragma once

#include "core/base/TMat4.h"
#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/TVec4.h"
#include "core/base/str.h"
#include "core/render/TOverlayText.h"
#include "core/render/TTextureHost.h"
#include "core/render/TTextureResolver.h"
#include "core/render/TVertexSet.h"
#include "core/system/TLoaderHost.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace TS50 {

class T2dEffect;
class TDrawCache;
class TEffect;
class TGfxDevice;
class TRendererImpl;
class TRendererState;
class TTexture;

// The one object all drawing goes through. It owns the drawing scopes (a frame on the screen, or a
// block that draws into a texture), the 2D and 3D modes inside them, the transforms, the clip and
// viewport stacks, the current and default 2D effects, the draw cache and the renderer mutex. Device
// work is the back end's (TRendererImpl). Calls in the wrong order are written to the trace log and
// refused; nothing throws. Main thread, except the texture host's mutex and questions.
class TRenderer : public TTextureHost, public TTextureResolver, public TLoaderHost {
public:
    // Creates the renderer (state, back end without a device, draw cache, default 2D effect) on
    // first use and binds it as the texture host, the texture resolver and the loader's host.
    static TRenderer* GetInstance();
    // The renderer when one exists, else null; never creates.
    static TRenderer* PeekInstance();
    static void DestroyInstance();

    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    TRendererImpl& GetImpl() { return *m_impl; }

    // --- Device life ---
    // Passes a device event to the back end. After any event the device's states are unknown, so
    // the next 2D block sends its states, default matrices and projection again.
    void OnDeviceEvent(int event);
    // The back end's simulated loss and reset, followed by the same forgetting.
    void SimulateDeviceLoss(const std::function<void()>& release = nullptr,
                            const std::function<void()>& restore = nullptr);
    TRendererState& GetState() { return *m_state; }
    TDrawCache& GetDrawCache();

    // --- Scopes ---
    // Starts a frame: takes the renderer mutex and begins the scene; false (mutex released) when the
    // device cannot draw. Not to be nested.
    bool BeginDraw();
    // Ends the frame: flushes, keeps the frame statistics, draws the overlay, ends the scene.
    void EndDraw();
    // Starts drawing into a render-target texture; false while a frame or target is open.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
    void EndRenderTarget();
    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d();
    bool IsDrawing() override;
    bool IsTargetScreen();
    bool IsIn2d() override;
    bool IsIn3d();

    // --- Transforms ---
    void SetWorldMatrix(const TMat4& matrix);
    void SetViewMatrix(const TMat4& matrix);
    void SetProjectionMatrix(const TMat4& matrix);
    // The 2D projection for the current viewport.
    void SetOrthoProjection(float nearZ, float farZ);
    // Read back from the device; without one the matrix is left as it was.
    void GetWorldMatrix(TMat4& matrix);
    void GetViewMatrix(TMat4& matrix);
    void GetProjectionMatrix(TMat4& matrix);
    // The same as new matrices (identity without a device).
    TMat4 CopyWorldMatrix();
    TMat4 CopyViewMatrix();
    TMat4 CopyProjectionMatrix();
    void ClearDepth(float z);

    // --- Clip and viewport stacks (logical screen pixels) ---
    void PushClipRect(const TRect& rect);
    // The bottom entry is never removed.
    void PopClipRect();
    // Replaces the top entry (pushes one when the stack is empty).
    void ReplaceTopClipRect(const TRect& rect);
    // The top entry, (0, 0, 0, 0) when there is none.
    TRect GetClipRect() override;
    void SetViewport(const TRect& rect);
    void PushViewport(const TRect& rect);
    void PopViewport();
    TRect GetViewport() override;

    // --- Effects ---
    // Ignored in 2D, where the default 2D effect stays current.
    void SetEffect(const std::shared_ptr<TEffect>& effect);
    std::shared_ptr<TEffect> GetCurrentEffect();
    std::shared_ptr<T2dEffect> Get2dEffect();
    // The scene's ambient colour (red, green, blue, alpha).
    TVec4 GetAmbientColor();

    // --- Options: "fps", "initcache", "width", "height"; others go to the back end ---
    void SetOption(const str& key, const str& value);
    str GetOption(const str& key);

    // --- Drawing ---
    // Draws with the current effect, pass by pass; only inside 2D or 3D.
    void DrawVertices(uint32_t type, const TVertexSet& vertices);
    void DrawIndexedVertices(uint32_t type, const TVertexSet& vertices, const uint16_t* indices,
                             int indexCount);
    // Quads, four vertices each, in the device's quad order (TGfxDevice::DrawQuadsUP): no indices
    // travel with them.
    void DrawQuads(const TVertexSet& vertices);
    // The texture to bind for drawing: loaded, slow ones dropped, animated ones followed to their
    // current frame; flushes the batch when the pixels to bind change.
    std::shared_ptr<TTexture> PrepareTexture(const std::shared_ptr<TTexture>& texture);
    // Fills a rectangle with a colour (red, green, blue, alpha in 0..1), replacing what is there: on
    // the current target, or in the texture when one is given.
    void FillRect(const TRect& rect, const TVec4& color, const std::shared_ptr<TTexture>& texture = nullptr);

    // --- One-shot capture of the next frame ---
    // Accepted only for a texture of the screen's size whose pixels live on the device; empty clears.
    void SetCaptureTexture(const std::shared_ptr<TTexture>& texture);
    std::shared_ptr<TTexture> GetCaptureTexture();

    // --- Debug overlay ---
    // Flips the overlay and answers whether it is now on.
    bool ToggleDebugOverlay();
    // The overlay's text comes from the bound overlay text source (TOverlayTextSource).
    // The overlay text of the current figures.
    str FormatOverlayText();

    // --- Texture host ---
    TMutex& GetRendererMutex() override;
    TGfxDevice* GetDevice() override;
    bool IsDeviceAvailable() override;
    void SetBackEndOption(const str& key, const str& value) override;
    void FillTarget(const std::shared_ptr<TTexture>& target, uint32_t color) override;
    void DrawQuad(const std::shared_ptr<TTexture>& texture, const TVec2 corners[4], const TVec2 uv[2],
                  const TDrawState& state) override;

    // --- Texture resolver: what the back end binds for a texture (its pixel owner's binding) ---
    TTextureBinding Resolve(const std::shared_ptr<TTexture>& texture) override;

    // --- Loader host ---
    // True when drawing goes to no device at all (the back end's option "gfxnull" reads "1").
    bool IsDeviceAbsent() override;

    // After a display mode change the device's states are unknown: the next 2D block sends its
    // states, default matrices and projection again.
    void ForgetDeviceStates();

private:
    TRenderer();
    ~TRenderer() override;

    enum class TBatchKind { kVertices, kIndexed, kQuads };
    void DrawBatch(uint32_t type, const TVertexSet& vertices, const uint16_t* indices, int indexCount,
                   TBatchKind kind);
    void FillTexturePixels(const TRect& rect, uint32_t color, const std::shared_ptr<TTexture>& texture);
    void FillOnTarget(int left, int top, int right, int bottom, const TVec4& color);
    void EndFrameStatistics();
    void DrawOverlay();
    void Flush();

    std::unique_ptr<TRendererState> m_state;
    std::unique_ptr<TRendererImpl> m_impl;
};

} // namespace TS50
