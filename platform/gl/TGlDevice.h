#pragma once

#include "core/render/TGfxDevice.h"
#include "platform/gl/TGlFixedPrograms.h"
#include "platform/gl/TGlFunctions.h"
#include "platform/gl/TGlGarbage.h"
#include "platform/gl/TGlProgram.h"
#include "platform/gl/TGlScreenBuffer.h"
#include "platform/gl/TGlStateCache.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Cursor;

namespace TS50 {

class TGlStreamBuffer;
class TGlSurface;

// The graphics device on an OpenGL 3.3 core context that is current on the calling (main) thread.
// It keeps the fixed-function conventions the renderer was written for: pixel centres on whole
// numbers, depth 0..1, vertex colours as B, G, R, A bytes, images stored top row first, an unbound
// stage sampling as opaque white. Each combination of texture-stage states becomes a small GLSL
// program of its own. GL state and uniforms are sent only when they change, and each draw's vertices
// are appended to one streaming buffer. The window is not ours: it is only used to present, size the back
// buffer and place the cursor. Destroy the device while its context is still current; textures and surfaces
// may outlive it (their GL names are then simply never deleted, as the context goes with them).
class TGlDevice : public TGfxDevice {
public:
    explicit TGlDevice(SDL_Window* window);
    ~TGlDevice() override;
    TGlDevice(const TGlDevice&) = delete;
    TGlDevice& operator=(const TGlDevice&) = delete;

    // False when the context lacks an entry point or a program did not build (see GetError).
    bool IsValid() const { return m_valid; }
    const std::string& GetError() const { return m_error; }

    // The size of the game's screen (the back buffer); 0 by 0 follows the window's buffer. A screen
    // of another size than the window's is drawn apart and shown scaled to fit (full screen).
    void SetScreenSize(uint32_t width, uint32_t height);
    // Starts a frame: the whole screen and the window around it black, whatever states are set.
    void ClearScreen();
    // Programs that need only what the game does, not what it shows (level records played back by
    // the thousand frames), turn drawing off for the process: draws and clears on the screen are
    // checked and answered as before but reach no pixel, and Present shows nothing. Textures and
    // render targets are drawn and read back as always: the game reads some of its pictures (walk
    // images, hit tests) from what it drew into them.
    static void SetDrawingOff(bool off);

    void GetCaps(TGfxCaps& caps) const override;
    bool CheckTextureFormat(uint32_t format, uint32_t usage) const override;
    std::string GetAdapterDescription() const override { return m_adapter; }
    bool IsNull() const override { return false; }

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
    // Quads from a static index buffer made at the first quads drawn.
    TGfxResult DrawQuadsUP(uint32_t quadCount, const void* vertices, uint32_t stride) override;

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

    void SimulateLoss() override { m_lost = true; }
    bool IsLost() const override { return m_lost; }
    TGfxResult Reset() override;

private:
    // What the draw framebuffer last had attached for a texture target, and whether that was complete.
    struct TAttachedTarget {
        uint32_t color = 0;
        uint32_t level = 0;
        uint32_t depth = 0;
        uint32_t depthAttachment = 0;
        bool complete = false;
    };
    // What the vertex array's attributes were last pointed at.
    struct TVertexLayout {
        bool known = false;
        std::shared_ptr<TGfxResource> declaration; // held, so that its address is not reused
        uint32_t fvf = 0;
        uint32_t stride = 0;
        uint32_t buffer = 0; // the stream's generation, or kBulkLayout
    };
    // The size of the streaming vertex buffer (the index buffer's is a quarter of it).
    static constexpr size_t kStreamBytes = 4u << 20;
    // Draws of at least this many bytes of vertices go to a buffer of their own: in the stream a few
    // of them fill it, and writing a segment again waits until the driver has drawn what it held, so
    // that making the frame and drawing it take turns instead of overlapping.
    static constexpr size_t kBulkBytes = kStreamBytes / 8;
    // The layout's buffer when it reads the bulk buffer (the stream's generations count from 1).
    static constexpr uint32_t kBulkLayout = 0;

    static TGlFixedPrograms::TKey SpriteProgramKey(bool texture);
    bool BuildPrograms();
    void DefaultStates();
    // Something the fixed states or the uniforms are made from changed.
    void StatesChanged();
    // Forgets what GL was last given (after a reset), so that the next draw sends it all.
    void ForgetGlState();
    void CollectGarbage();
    void LimitFramesInFlight();
    // Draws the screen drawn apart into the window's buffer, scaled to fit, with black around it.
    void ShowScreen(uint32_t windowWidth, uint32_t windowHeight);
    // Drawing is off and the target is the screen.
    bool ScreenOff() const;
    // The rectangles of the target outside which a draw of one textured rectangle changes no pixel
    // (its texels there have no alpha and it blends by alpha); false when that is not known.
    bool FindDrawnRects(const void* vertices, uint32_t count, uint32_t stride, std::vector<TGfxRect>& rects);
    // Draws through each of the rectangles in turn.
    template <typename TDraw> void DrawInRects(const std::vector<TGfxRect>& rects, TDraw&& draw);
    bool BindTarget();
    void ApplyFixedStates();
    // Everything a draw needs but the draw call; first is the index of its first vertex.
    bool PrepareDraw(const void* vertices, uint32_t vertexCount, uint32_t stride, GLint& first);
    GLint StreamVertices(const void* vertices, uint32_t vertexCount, uint32_t stride);
    // Copies a large draw's vertices into a buffer of its own; answers false when the draw is small.
    bool UploadBulkVertices(const void* vertices, uint32_t vertexCount, uint32_t stride);
    // The byte offset of the indices in the index buffer.
    uintptr_t StreamIndices(const uint16_t* indices, uint32_t count);
    // Makes the vertex array's element buffer the given one.
    void BindElements(uint32_t buffer);
    // Points the vertex array at the buffer; `generation` tells it from the buffers it was pointed at before.
    void SetVertexLayout(uint32_t stride, uint32_t buffer, uint32_t generation);
    // Binds the stage's texture (or none) to the unit with its sampler states; false when none.
    bool BindStageTexture(uint32_t unit, const std::shared_ptr<TGfxBaseTexture>& texture, uint32_t sampler);
    // False when the program for the states does not build (see GetError).
    bool SetupFixedProgram();
    void SetLightingUniforms(TGlProgram& program);
    // The model program is made at its first draw: most screens never draw a model, and making it
    // costs the start tens of milliseconds. False when it does not build (GetError says why).
    bool BuildToonProgram();
    bool SetupToonProgram();
    uint32_t TargetHeight() const;
    // Sizes the screen from the window's buffer and chooses where it is drawn.
    void FitScreen();
    void ResetCursor();

    SDL_Window* m_window;
    TGlFunctions m_gl;
    bool m_valid = false;
    std::string m_error;
    std::string m_adapter;
    TGfxCaps m_caps{0, 0xFFFFF, 0, 0, 8};
    std::shared_ptr<TGlGarbage> m_garbage;
    TGlStateCache m_state;
    TAttachedTarget m_attached;
    TVertexLayout m_layout;
    // Whether ApplyFixedStates has something to send, and the version of the uniforms' inputs (each
    // program remembers the version it last had sent).
    bool m_fixedStatesDirty = true;
    uint64_t m_uniformInputs = 1;

    uint32_t m_vao = 0;
    std::unique_ptr<TGlStreamBuffer> m_vertices;
    std::unique_ptr<TGlStreamBuffer> m_indices;
    // The buffer of draws of at least kBulkBytes, 0 until one is drawn.
    uint32_t m_bulkVertices = 0;
    // The quads' indices (TGfxDevice::GetQuadIndices), 0 until quads are drawn; and the element
    // buffer the vertex array has (0 when not known).
    uint32_t m_quadIndices = 0;
    uint32_t m_elementBuffer = 0;
    // The fence after the last frame shown: the next Present waits for it, so that at most one frame
    // is being drawn by the driver while the next is made.
    GLsync m_frameFence = nullptr;
    std::vector<TGfxRect> m_drawnRects;
    uint32_t m_drawFramebuffer = 0;
    uint32_t m_readFramebuffer = 0;
    TGlFixedPrograms m_fixed;
    TGlProgram m_toon;
    bool m_toonFailed = false;

    bool m_lost = false;
    bool m_inScene = false;
    uint32_t m_renderStates[Gfx::kRenderStateCount];
    uint32_t m_stageStates[Gfx::kStageCount][Gfx::kStageStateCount];
    uint32_t m_samplerStates[Gfx::kStageCount][Gfx::kStageStateCount];
    std::shared_ptr<TGfxBaseTexture> m_textures[Gfx::kStageCount];
    TGfxMatrix m_world;
    TGfxMatrix m_view;
    TGfxMatrix m_projection;
    TGfxViewport m_viewport;
    TGfxRect m_scissor;
    TGfxLight m_lights[8];
    bool m_lightEnabled[8] = {};
    TGfxMaterial m_material;
    uint32_t m_fvf = 0;
    std::shared_ptr<TGfxResource> m_declaration;
    std::shared_ptr<TGfxResource> m_vertexShader;
    std::shared_ptr<TGfxResource> m_pixelShader;
    float m_vsConstants[16][4] = {};
    float m_psConstants[8][4] = {};

    uint32_t m_screenWidth = 0;
    uint32_t m_screenHeight = 0;
    // Where the screen is drawn: 0 is the window's own buffer, else the screen buffer's.
    uint32_t m_screenFramebuffer = 0;
    // Whether the window's buffer has a depth buffer; without one the screen is always drawn apart.
    bool m_windowDepth = true;
    TGlScreenBuffer m_screen{m_gl, m_state};
    std::shared_ptr<TGlSurface> m_backBuffer;
    std::shared_ptr<TGlSurface> m_screenDepth;
    std::shared_ptr<TGlSurface> m_target;
    std::shared_ptr<TGlSurface> m_depth;
    SDL_Cursor* m_cursor = nullptr;
};

} // namespace TS50
