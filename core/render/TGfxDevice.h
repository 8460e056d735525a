#pragma once

#include "core/render/TGfxCubeTexture.h"
#include "core/render/TGfxResource.h"
#include "core/render/TGfxSurface.h"
#include "core/render/TGfxTexture.h"
#include "core/render/TGfxTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TS50 {

// The graphics device the renderer draws through: a fixed-function device with render, sampler and
// texture-stage states, transforms, viewport and scissor, scenes, textures, render targets with depth
// surfaces and back-buffer read-back. Values are the numbers of core/render/TGfxTypes.h. Nothing here
// caches or filters: every call reaches the implementation, so a recording device shows exactly what
// the renderer sent.
//
// Threads: the resource-making calls (CreateTexture, CreateCubeTexture, CreateOffscreenPlainSurface,
// CreateDepthStencilSurface), the capability and format answers, and locking textures and off-screen
// surfaces may be used from any thread. Everything else belongs to the main thread.
class TGfxDevice {
public:
    virtual ~TGfxDevice() = default;

    // --- Capabilities and formats ---
    virtual void GetCaps(TGfxCaps& caps) const = 0;
    // Whether a texture of the format can be made with the usage (0 or Gfx::USAGE_RENDERTARGET).
    virtual bool CheckTextureFormat(uint32_t format, uint32_t usage) const = 0;
    // A description of the graphics adapter; empty when not known.
    virtual std::string GetAdapterDescription() const = 0;
    // True for the device that draws nothing (the "gfxnull" mode).
    virtual bool IsNull() const = 0;

    // --- Scenes ---
    virtual TGfxResult BeginScene() = 0;
    virtual TGfxResult EndScene() = 0;
    virtual TGfxResult Present() = 0;
    // Clears the current viewport of the render target (colour as 0xAARRGGBB), the depth buffer and
    // the stencil, by the Gfx::CLEAR_* flags; the scissor rectangle limits it while the scissor test is on,
    // and the colour write mask (RS_COLORWRITEENABLE) the colour's channels.
    virtual TGfxResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

    // --- States ---
    virtual TGfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual TGfxResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual TGfxResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    // An empty texture unbinds the stage (an unbound stage samples as opaque white).
    virtual TGfxResult SetTexture(uint32_t stage, const std::shared_ptr<TGfxBaseTexture>& texture) = 0;
    virtual TGfxResult SetTransform(uint32_t transform, const TGfxMatrix& matrix) = 0;
    virtual TGfxResult GetTransform(uint32_t transform, TGfxMatrix& matrix) const = 0;
    virtual TGfxResult SetViewport(const TGfxViewport& viewport) = 0;
    virtual TGfxResult GetViewport(TGfxViewport& viewport) const = 0;
    virtual TGfxResult SetScissorRect(const TGfxRect& rect) = 0;
    virtual TGfxResult LightEnable(uint32_t index, bool enable) = 0;
    virtual TGfxResult SetLight(uint32_t index, const TGfxLight& light) = 0;
    virtual TGfxResult SetMaterial(const TGfxMaterial& material) = 0;

    // --- Vertex input and programs ---
    // A flexible vertex format (Gfx::FVF_* bits); replaces any vertex declaration.
    virtual TGfxResult SetFVF(uint32_t fvf) = 0;
    virtual TGfxResult CreateVertexDeclaration(const TGfxVertexElement* elements, uint32_t count,
                                               std::shared_ptr<TGfxResource>& declaration) = 0;
    virtual TGfxResult SetVertexDeclaration(const std::shared_ptr<TGfxResource>& declaration) = 0;
    // The device's built-in programs (Gfx::SHADER_*). An empty program returns to fixed function.
    virtual TGfxResult CreateVertexShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) = 0;
    virtual TGfxResult CreatePixelShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) = 0;
    virtual TGfxResult SetVertexShader(const std::shared_ptr<TGfxResource>& shader) = 0;
    virtual TGfxResult SetPixelShader(const std::shared_ptr<TGfxResource>& shader) = 0;
    // Constant registers of four floats each, from register start.
    virtual TGfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual TGfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;

    // --- Drawing from the caller's memory ---
    virtual TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride) = 0;
    virtual TGfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t primitiveCount, const uint16_t* indices,
                                              uint32_t indexFormat, const void* vertices,
                                              uint32_t stride) = 0;
    // Quads: vertices 4q to 4q + 3 are quad q's corners, drawn as the triangles (4q, 4q + 1, 4q + 2)
    // and (4q + 1, 4q + 3, 4q + 2) of a list; at most kMaxQuadsPerDraw quads. Those indices never
    // change, so a device may keep them for good; this one makes them (GetQuadIndices) and draws an
    // indexed list from the caller's memory.
    static constexpr uint32_t kMaxQuadsPerDraw = 16383;
    virtual TGfxResult DrawQuadsUP(uint32_t quadCount, const void* vertices, uint32_t stride);
    // The quads' indices for kMaxQuadsPerDraw quads, six a quad.
    static const uint16_t* GetQuadIndices();

    // --- Resources ---
    // levels 0 asks for the full chain. Gfx::USAGE_RENDERTARGET makes a texture that can be drawn into.
    virtual TGfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                     uint32_t format, uint32_t pool,
                                     std::shared_ptr<TGfxTexture>& texture) = 0;
    virtual TGfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                         uint32_t pool, std::shared_ptr<TGfxCubeTexture>& texture) = 0;
    virtual TGfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                 uint32_t multisample, bool discard,
                                                 std::shared_ptr<TGfxSurface>& surface) = 0;
    virtual TGfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                   uint32_t pool, std::shared_ptr<TGfxSurface>& surface) = 0;

    // --- Targets ---
    virtual TGfxResult GetBackBuffer(std::shared_ptr<TGfxSurface>& surface) = 0;
    virtual TGfxResult GetRenderTarget(uint32_t index, std::shared_ptr<TGfxSurface>& surface) = 0;
    virtual TGfxResult SetRenderTarget(uint32_t index, const std::shared_ptr<TGfxSurface>& surface) = 0;
    virtual TGfxResult GetDepthStencilSurface(std::shared_ptr<TGfxSurface>& surface) = 0;
    virtual TGfxResult SetDepthStencilSurface(const std::shared_ptr<TGfxSurface>& surface) = 0;
    // Copies a render target (the back buffer or a render-target texture's level) into an off-screen
    // surface of the same size in system memory, rows top to bottom. Main thread only.
    virtual TGfxResult GetRenderTargetData(const std::shared_ptr<TGfxSurface>& source,
                                           const std::shared_ptr<TGfxSurface>& destination) = 0;

    // --- Cursor and window ---
    // Surface pixels become the mouse cursor with its hot spot.
    virtual TGfxResult SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                           const std::shared_ptr<TGfxSurface>& image) = 0;
    virtual void SetCursorPosition(int x, int y) = 0;
    // The mouse position relative to the window's client area.
    virtual void GetCursorPosition(int& x, int& y) const = 0;
    // The size of the window's client area in pixels.
    virtual void GetClientSize(int& width, int& height) const = 0;

    // --- Queries ---
    virtual TGfxResult CreateQuery(uint32_t type, std::shared_ptr<TGfxResource>& query) = 0;
    virtual TGfxResult IssueQueryEnd(const std::shared_ptr<TGfxResource>& query) = 0;
    virtual TGfxResult GetQueryData(const std::shared_ptr<TGfxResource>& query, void* data, uint32_t size,
                                    bool flush) = 0;

    // --- Loss ---
    // Makes the device behave as lost (BeginScene answers Gfx::ERR_DEVICELOST) until Reset, so that the
    // recovery paths can run where a device is never really lost.
    virtual void SimulateLoss() = 0;
    virtual bool IsLost() const = 0;
    // Makes a lost device usable again; states return to their defaults.
    virtual TGfxResult Reset() = 0;
};

} // namespace TS50
