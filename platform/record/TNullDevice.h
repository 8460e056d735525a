/*
 * Answers the TGfxDevice interface from stored values instead of a graphics card. Tests put caps,
 * formats and an adapter text in through setters, and callers read them back through the
 * interface. State that can be asked for again sits in members such as m_transforms, m_viewport,
 * m_renderTarget and m_depth, and the back buffer is a TMemorySurface whose pixels tests can reach
 * directly. Two switches imitate trouble: SimulateLoss raises the flag that IsLost reports, and
 * FailNextBeginScene stores a result for the next scene start. TRecordingDevice forwards its calls
 * here, so results given here also reach users of the recorder.
 */
#pragma once

#include "core/render/TGfxDevice.h"
#include "platform/record/TMemorySurface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TS50 {

// The device that draws nothing (the "gfxnull" mode, and the base of the recording device). It keeps
// what a caller can read back (transforms, viewport, targets, loss) and makes textures and surfaces
// in plain memory, so that everything above it runs without a GPU.
class TNullDevice : public TGfxDevice {
public:
    // The client size fields have no initializers of their own, so a constructor has to give them
    // values. TRecordingDevice inherits this constructor and so has the same 640 x 480 defaults.
    TNullDevice(uint32_t backBufferWidth = 640, uint32_t backBufferHeight = 480);

    // What the device answers; tests change these to look like other hardware.
    void SetCaps(const TGfxCaps& caps) { m_caps = caps; }
    // The two lists are kept apart, so a format can be offered for textures without being offered
    // as a render target. They are taken by value, which lets a caller move its vectors in.
    void SetTextureFormats(std::vector<uint32_t> formats, std::vector<uint32_t> renderTargetFormats);
    void SetAdapterDescription(const std::string& text) { m_adapter = text; }
    void SetClientSize(int width, int height);
    // The pixels of the back buffer (32-bit, rows top to bottom), for tests of read-back paths.
    TMemorySurface& BackBufferMemory() { return *m_backBuffer; }
    // Makes the next BeginScene fail with the result (once); Gfx::OK turns it off.
    void FailNextBeginScene(TGfxResult result) { m_beginSceneFailure = result; }

    // Copies m_caps out. A caller that keeps its copy does not see a later SetCaps and has to ask
    // again.
    void GetCaps(TGfxCaps& caps) const override { caps = m_caps; }
    bool CheckTextureFormat(uint32_t format, uint32_t usage) const override;
    std::string GetAdapterDescription() const override { return m_adapter; }
    // TRecordingDevice overrides this with false although it draws nothing either, so code that
    // branches on IsNull treats the recorder like a drawing device.
    bool IsNull() const override { return true; }

    // The override in TRecordingDevice logs the attempt and then returns what this one returns, so
    // a failure set with FailNextBeginScene works on both devices.
    TGfxResult BeginScene() override;
    TGfxResult EndScene() override;
    TGfxResult Present() override;
    TGfxResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;

    TGfxResult SetRenderState(uint32_t state, uint32_t value) override;
    TGfxResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    TGfxResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    TGfxResult SetTexture(uint32_t stage, const std::shared_ptr<TGfxBaseTexture>& texture) override;
    TGfxResult SetTransform(uint32_t transform, const TGfxMatrix& matrix) override;
    TGfxResult GetTransform(uint32_t transform, TGfxMatrix& matrix) const override;
    TGfxResult SetViewport(const TGfxViewport& viewport) override;
    TGfxResult GetViewport(TGfxViewport& viewport) const override;
    TGfxResult SetScissorRect(const TGfxRect& rect) override;
    TGfxResult LightEnable(uint32_t index, bool enable) override;
    TGfxResult SetLight(uint32_t index, const TGfxLight& light) override;
    TGfxResult SetMaterial(const TGfxMaterial& material) override;

    TGfxResult SetFVF(uint32_t fvf) override;
    TGfxResult CreateVertexDeclaration(const TGfxVertexElement* elements, uint32_t count,
                                       std::shared_ptr<TGfxResource>& declaration) override;
    TGfxResult SetVertexDeclaration(const std::shared_ptr<TGfxResource>& declaration) override;
    TGfxResult CreateVertexShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) override;
    TGfxResult CreatePixelShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) override;
    TGfxResult SetVertexShader(const std::shared_ptr<TGfxResource>& shader) override;
    TGfxResult SetPixelShader(const std::shared_ptr<TGfxResource>& shader) override;
    TGfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    TGfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;

    TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) override;
    TGfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t primitiveCount, const uint16_t* indices, uint32_t indexFormat,
                                      const void* vertices, uint32_t stride) override;

    TGfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, std::shared_ptr<TGfxTexture>& texture) override;
    TGfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, std::shared_ptr<TGfxCubeTexture>& texture) override;
    TGfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                         uint32_t multisample, bool discard,
                                         std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                           std::shared_ptr<TGfxSurface>& surface) override;

    TGfxResult GetBackBuffer(std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult GetRenderTarget(uint32_t index, std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult SetRenderTarget(uint32_t index, const std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult GetDepthStencilSurface(std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult SetDepthStencilSurface(const std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult GetRenderTargetData(const std::shared_ptr<TGfxSurface>& source,
                                   const std::shared_ptr<TGfxSurface>& destination) override;

    TGfxResult SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                   const std::shared_ptr<TGfxSurface>& image) override;
    void SetCursorPosition(int x, int y) override;
    void GetCursorPosition(int& x, int& y) const override;
    void GetClientSize(int& width, int& height) const override;

    TGfxResult CreateQuery(uint32_t type, std::shared_ptr<TGfxResource>& query) override;
    TGfxResult IssueQueryEnd(const std::shared_ptr<TGfxResource>& query) override;
    TGfxResult GetQueryData(const std::shared_ptr<TGfxResource>& query, void* data, uint32_t size,
                            bool flush) override;

    // Raises the flag and nothing else: m_inScene, the current targets and the surfaces stay as
    // they were at that moment.
    void SimulateLoss() override { m_lost = true; }
    bool IsLost() const override { return m_lost; }
    TGfxResult Reset() override;

    // What the device holds now, for tests.
    bool InScene() const { return m_inScene; }
    // Refers to the member itself and is no snapshot: after a change of target the same reference
    // shows the new surface. Copy the shared_ptr to compare before and after.
    const std::shared_ptr<TGfxSurface>& CurrentRenderTarget() const { return m_renderTarget; }
    const std::shared_ptr<TGfxSurface>& CurrentDepthSurface() const { return m_depth; }

private:
    void ViewportToTarget();

    TGfxCaps m_caps;
    std::vector<uint32_t> m_formats;
    std::vector<uint32_t> m_targetFormats;
    std::string m_adapter;
    int m_clientWidth;
    int m_clientHeight;
    int m_cursorX = 0;
    int m_cursorY = 0;
    bool m_lost = false;
    bool m_inScene = false;
    // One-shot result for BeginScene. It starts as Gfx::OK, the value for no failure pending, so a
    // new device does not refuse its first scene.
    TGfxResult m_beginSceneFailure = Gfx::OK;
    // Held by its concrete type so that BackBufferMemory can hand out a TMemorySurface without a
    // cast. That method dereferences it unchecked, so it must not be null once the device is
    // built.
    std::shared_ptr<TMemorySurface> m_backBuffer;
    // Kept apart from m_depth, so the device's own depth surface stays alive while another one is
    // bound.
    std::shared_ptr<TGfxSurface> m_defaultDepth;
    // Shares ownership, so a bound surface lives on here even when the caller drops its own
    // pointer.
    std::shared_ptr<TGfxSurface> m_renderTarget;
    std::shared_ptr<TGfxSurface> m_depth;
    // Keyed by the transform number. GetTransform is const, so it cannot use operator[], which
    // would insert an entry for a number that was not set.
    std::map<uint32_t, TGfxMatrix> m_transforms;
    TGfxViewport m_viewport;
};

} // namespace TS50
