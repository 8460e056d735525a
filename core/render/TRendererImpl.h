#pragma once

#include "core/base/str.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TLight.h"
#include "core/render/TRenderStateCache.h"
#include "core/render/TVertex.h"
#include "core/system/TDeviceListener.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace TS50 {

class TTexture;

// How a texture reaches the device: the object that owns its pixels (the key that says whether stage
// 0 must be bound again), the device texture holding them, and the picture's size.
struct TTextureBinding {
    std::shared_ptr<const void> key;
    std::shared_ptr<TGfxTexture> device;
    uint32_t width = 0;
    uint32_t height = 0;
    bool renderTarget = false;
};

// The back end: the only code that talks to the graphics device. Effects and the front end record
// wanted states in the pending record; before each draw ApplyStates sends what differs from the
// applied record (what the device was last given), through raw state tables that drop repeated
// values. It also runs scenes, render targets, the screen rectangles, the 2D projection, the cursor
// and device loss. Main thread only, except for the capability answers.
class TRendererImpl : public TDeviceListener {
public:
    // The vertex kinds (as TRendererImpl::k...Vertex), their strides and device formats.
    using enum VertexKind;
    static uint32_t VertexStride(VertexKind kind);
    static uint32_t VertexFormat(VertexKind kind);
    // Primitive count of count vertices (or indices) drawn as type.
    static int PrimitiveCount(uint32_t type, int count);
    // A colour of four 0..1 channels as 0xAARRGGBB; each channel is clamped to 0..1, then x 255
    // truncated.
    static uint32_t PackColor(float r, float g, float b, float a);

    // Maps a texture to its binding through the bound texture resolver (TTextureResolver). Without
    // one, surface textures bind their storage's device texture and proxies that of their source.
    static TTextureBinding ResolveTexture(const std::shared_ptr<TTexture>& texture);

    // The front end's viewport stack, used by render-target blocks. Without it the back end saves and
    // restores the viewport itself.
    struct TViewportHooks {
        std::function<void(const TGfxRect&)> push;
        std::function<void(const TGfxRect&)> set;
        std::function<void()> pop;
    };

    // Registers the process-wide instance; the device may come later (SetDevice).
    explicit TRendererImpl(std::shared_ptr<TGfxDevice> device = nullptr);
    ~TRendererImpl() override;
    TRendererImpl(const TRendererImpl&) = delete;
    TRendererImpl& operator=(const TRendererImpl&) = delete;

    // The process-wide instance, or null; never creates.
    static TRendererImpl* PeekInstance();

    // --- The device ---
    void SetDevice(std::shared_ptr<TGfxDevice> device);
    // The device and its availability are also asked for by the loader thread.
    TGfxDevice* GetDevice() const { return m_deviceShared.load(); }
    const std::shared_ptr<TGfxDevice>& GetDevicePtr() const { return m_device; }
    // A device exists and is not lost.
    bool IsDeviceAvailable() const;
    bool IsDeviceLost() const { return m_deviceLost.load(); }
    bool RequiresSquareTextures() const;
    bool RequiresPow2Textures() const;
    int GetMaxPrimitiveCount() const;
    bool IsMirage3Adapter();
    bool IsRadeon9600XtAdapter();

    // --- What the platform tells about the display ---
    // Where the logical screen starts in the back buffer (letterboxing).
    void SetLetterboxOffset(int x, int y);
    void SetViewportScale(bool on, float factor);
    float GetViewportScale() const { return m_viewportScale; }
    bool IsViewportScaleOn() const { return m_viewportScaleOn; }
    // The display's multisample count (2, 4, 6 or none).
    void SetDisplayMultisample(int samples) { m_multisample = samples; }
    void SetViewportHooks(TViewportHooks hooks) { m_viewportHooks = std::move(hooks); }

    // --- Pending states (recorded; sent at the next draw) ---
    void SetShadeMode(int mode) { m_pending.shadeMode = mode; }
    void SetBlendMode(TBlendMode mode) { m_pending.blendMode = mode; }
    void SetFilter(TTextureFilter filter) { m_pending.filter = filter; }
    void SetAddressMode(TTextureAddress u, TTextureAddress v, int stage);
    void SetCullMode(TCullMode mode) { m_pending.cullMode = mode; }
    void SetTexture(const std::shared_ptr<TTexture>& texture);
    void SetShadingTexture(const std::shared_ptr<TTexture>& texture);
    void SetDepthWrite(bool on) { m_pending.depthWrite = on ? kSwitchOn : kSwitchOff; }
    void SetDepthTest(bool on) { m_pending.depthTest = on ? kSwitchOn : kSwitchOff; }
    void SetBlendSwitch(bool on) { m_pending.blendSwitch = on ? kSwitchOn : kSwitchOff; }
    void SetAlphaWrite(bool on) { m_pending.alphaWrite = on ? kSwitchOn : kSwitchOff; }
    void SetAlphaTest(uint8_t reference) { m_pending.alphaTest = reference; }
    void SetAmbientColor(float r, float g, float b, float a);
    void SetMaterial(const TGfxMaterial& material) { m_pending.material = material; }
    void SetLight(int index, const TLight& light);
    TRenderStateCache& GetPendingStates() { return m_pending; }
    const TRenderStateCache& GetAppliedStates() const { return m_applied; }
    const std::shared_ptr<TTexture>& GetPendingTexture() const { return m_pending.texture; }

    // --- Drawing ---
    void ApplyStates();
    int PrepareDraw(VertexKind kind, uint32_t type, int count);
    void DrawPrimitives(uint32_t type, VertexKind kind, const void* vertices, int count);
    void DrawIndexedPrimitives(uint32_t type, VertexKind kind, const void* vertices, int count,
                               const uint16_t* indices, int indexCount);
    // Quads in the device's quad order (TGfxDevice::DrawQuadsUP), four vertices each.
    void DrawQuads(VertexKind kind, const void* vertices, int quadCount);

    // --- Scenes and targets ---
    bool BeginScene();
    void EndScene();
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
    void EndRenderTarget();
    bool IsTargetScreen() const { return !m_inRenderTarget; }
    bool Begin2dStates();
    bool Begin3dStates();
    void End2dStates() {}
    void End3dStates() {}
    void EndFrame() {}

    // --- Rectangles and transforms ---
    void SetScreenSize(int width, int height);
    TGfxRect GetScreenRect() const { return m_screenRect; }
    bool SetViewportRect(int left, int top, int right, int bottom);
    TGfxRect GetViewportRect() const { return m_viewportRect; }
    void SetClipRect(const TGfxRect& rect);
    TGfxRect GetClipRect() const { return m_clipRect; }
    void ClearDepth(float z);
    // Clears the rectangle of the target's pixels (right and bottom left out) to the colour
    // (0xAARRGGBB), within the device's viewport and, while it is on, the scissor: the pixels a quad
    // drawn there would cover. On the screen the letterbox offset moves it, as it moves a draw.
    // Without `alpha` the pixels keep their alpha.
    void ClearRect(const TGfxRect& rect, uint32_t color, bool alpha);
    void SetOrthoProjection(float nearZ, float farZ);
    void SetTransform(uint32_t kind, const TGfxMatrix& matrix);
    // False (matrix unchanged) without a device.
    bool GetTransform(uint32_t kind, TGfxMatrix& matrix) const;

    // --- Cursor and mouse ---
    void SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
    void GetMousePosition(int& x, int& y) const;
    // Moves the cursor unless x is -1; answers the mouse position.
    void SetCursorPosition(int& x, int& y);

    // --- Options ---
    str GetOption(const str& key) const;
    void SetOption(const str& key, const str& value);

    // --- One-shot capture of the next frame's back buffer, served by EndScene ---
    void SetCaptureTexture(const std::shared_ptr<TTexture>& texture) { m_capture = texture; }
    const std::shared_ptr<TTexture>& GetCaptureTexture() const { return m_capture; }
    // Copies the logical screen's pixels (from the letterbox offset) into level 0 of a device
    // texture of width x height; false when the back buffer could not be read.
    bool CaptureBackBuffer(const std::shared_ptr<TGfxTexture>& target, uint32_t width, uint32_t height);

    // --- Resource statistics ---
    void CreateResourceQuery(bool on);
    void LogResourceStats();

    // --- Device life ---
    void OnDeviceEvent(int event) override;
    // Runs a loss as the platform would see one: the device is lost (event 4), reset, then events 1
    // and 0. release runs while the device is lost and restore after event 1 (the texture classes
    // drop and rebuild their device storage there).
    void SimulateDeviceLoss(const std::function<void()>& release = nullptr,
                            const std::function<void()>& restore = nullptr);
    bool IsLoaderPausedByRenderer() const { return m_loaderPaused; }
    const std::shared_ptr<TGfxCubeTexture>& GetNormalizationCube() const { return m_normalizeCube; }

private:
    void SetRS(uint32_t state, uint32_t value);
    void SetTSS(uint32_t stage, uint32_t state, uint32_t value);
    void SetSS(uint32_t sampler, uint32_t state, uint32_t value);
    TGfxResult TrySetRS(uint32_t state, uint32_t value);
    void ResetDeviceCaches();
    // The steps of ApplyStates, in its order; those that answer true changed what stage 0 must do.
    void ApplyBlendInputs();
    void ApplyAmbient();
    bool ApplyStageTexture();
    bool ApplyShadeMode();
    bool ApplyPendingBlendMode();
    void ApplyAlphaTest();
    void ApplyFilter();
    void ApplyCullMode();
    void ApplyAddressModes();
    void ApplyDepth();
    // False when a light could not be enabled.
    bool ApplyLights();
    void ApplyMaterial();
    // Sends the factors of a blend mode.
    void ApplyBlendMode(TBlendMode mode);
    void StageZeroSetup();
    void SetVertexFormat(VertexKind kind);
    void AfterDraw();
    void DrawShadingPath();
    bool ApplyViewport(const TGfxRect& rect);
    bool AdapterContains(int& answer, const char* text);
    void BuildNormalizationCube();
    void SuspendLoader();
    void ResumeLoader();
    void LogError(TGfxResult result, int site) const;
    void RestoreScreenTarget();

    std::shared_ptr<TGfxDevice> m_device;
    // m_device, for other threads.
    std::atomic<TGfxDevice*> m_deviceShared{nullptr};
    int m_mirage3 = 2; // 2 not asked, 1 not that adapter, 0 that adapter
    int m_radeon9600Xt = 2;
    std::atomic<bool> m_deviceLost{false};
    TRenderStateCache m_pending;
    TRenderStateCache m_applied;
    TGfxRect m_screenRect;
    TGfxRect m_savedScreenRect;
    TGfxRect m_viewportRect;
    TGfxRect m_clipRect;
    TGfxRect m_savedViewport;
    bool m_loaderPaused = false;
    int m_lastDeviceEvent = 0;
    std::shared_ptr<TGfxSurface> m_savedTarget;
    std::shared_ptr<TGfxSurface> m_savedDepth;
    std::shared_ptr<TGfxCubeTexture> m_normalizeCube;
    std::shared_ptr<TGfxResource> m_resourceQuery;
    std::shared_ptr<TTexture> m_capture;
    bool m_inRenderTarget = false;
    int m_letterboxX = 0;
    int m_letterboxY = 0;
    bool m_viewportScaleOn = false;
    float m_viewportScale = 1.0f;
    int m_multisample = 0;
    TViewportHooks m_viewportHooks;

    // Raw device state tables: a value is sent only when it differs from the entry.
    uint32_t m_renderStates[Gfx::kRenderStateCount];
    uint32_t m_stageStates[Gfx::kStageCount * Gfx::kStageStateCount];
    uint32_t m_samplerStates[Gfx::kStageCount * Gfx::kStageStateCount];
};

} // namespace TS50
