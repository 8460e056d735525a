/*
 * Puts a call log in front of TNullDevice. The overrides append to m_calls through Record and then
 * run the base method, so state such as transforms and targets is kept by the base while this
 * class adds just the log and its lock. Questions such as GetCaps, GetTransform and
 * GetRenderTarget, and the query methods, are not overridden and leave no entry. A test usually
 * clears the log, runs the code to be checked, and then looks at it through Calls, Lines or Count.
 */
#pragma once

#include "platform/record/TGfxCall.h"
#include "platform/record/TNullDevice.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace TS50 {

// A device that writes down every call it receives, in order, and otherwise behaves as the null
// device, so that tests see exactly what the renderer sent. Textures are made on the loader thread
// too, so calls may be recorded from several threads; Calls() is read once they have settled.
class TRecordingDevice : public TNullDevice {
public:
    using TNullDevice::TNullDevice;

    // Gives the live log without taking m_callsLock, and a later ClearCalls empties what the
    // reference shows. Lines and Count take the lock and return results that stay as they are.
    const std::deque<TGfxCall>& Calls() const { return m_calls; }
    void ClearCalls();
    // The calls as text lines (TGfxCall::ToString), optionally only those named op.
    std::vector<std::string> Lines(const std::string& op = std::string()) const;
    // Matches the whole name exactly and with case, as the overrides spell it: "SetTexture" does
    // not count "SetTextureStageState".
    size_t Count(const std::string& op) const;

    // Undoes the true answer of the base, so code that leaves out work on a null device still
    // sends its calls here to be logged.
    bool IsNull() const override { return false; }

    // An override added here needs to log first and then call TNullDevice by its qualified name.
    // Without the second step the state and results of the base would no longer match the log.
    TGfxResult BeginScene() override;
    TGfxResult EndScene() override;
    TGfxResult Present() override;
    TGfxResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;

    TGfxResult SetRenderState(uint32_t state, uint32_t value) override;
    TGfxResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    TGfxResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    TGfxResult SetTexture(uint32_t stage, const std::shared_ptr<TGfxBaseTexture>& texture) override;
    TGfxResult SetTransform(uint32_t transform, const TGfxMatrix& matrix) override;
    TGfxResult SetViewport(const TGfxViewport& viewport) override;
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

    // The creation calls may come from the loader thread, so their entries can fall between those
    // of the rendering thread. Their order relative to each other is the order in which Record got
    // the lock.
    TGfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, std::shared_ptr<TGfxTexture>& texture) override;
    TGfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, std::shared_ptr<TGfxCubeTexture>& texture) override;
    TGfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                         uint32_t multisample, bool discard,
                                         std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                           std::shared_ptr<TGfxSurface>& surface) override;

    TGfxResult SetRenderTarget(uint32_t index, const std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult SetDepthStencilSurface(const std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult GetRenderTargetData(const std::shared_ptr<TGfxSurface>& source,
                                   const std::shared_ptr<TGfxSurface>& destination) override;

    TGfxResult SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                   const std::shared_ptr<TGfxSurface>& image) override;
    void SetCursorPosition(int x, int y) override;

    TGfxResult Reset() override;

private:
    // Appends an entry and returns it so that the caller can add floats, bytes or further
    // arguments. The reference is good until the log is cleared.
    TGfxCall& Record(const char* op, std::vector<int64_t> args = {});

    // Mutable because the const methods Lines and Count have to lock it too. It guards the deque,
    // not the later filling of an entry by the thread that recorded it.
    mutable std::mutex m_callsLock;
    std::deque<TGfxCall> m_calls; // a recorded call stays where it is while others are added
};

} // namespace TS50
