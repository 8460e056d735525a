/*
 * Carries out a fixed-function style drawing interface on OpenGL. The setters mostly just store
 * states; a draw goes through PrepareDraw, which binds the target, applies the changed states,
 * picks a program with its textures and uniforms, and uploads the vertices. Two marks keep
 * repeated work away: m_fixedStatesDirty for GL's own states and m_uniformInputs for the uniforms,
 * so a setter whose value feeds either has to raise it. Rows count from the top in the interface
 * but from the bottom in GL's screen, hence the flips wherever the back buffer is the target. GL
 * calls need the context current on the calling thread.
 */
#include "platform/gl/TGlDevice.h"

#include "core/base/TRect.h"
#include "platform/gl/DriverFrameMemory.h"
#include "platform/gl/GlslSources.h"
#include "platform/gl/TGlCubeTexture.h"
#include "platform/gl/TGlFormat.h"
#include "platform/gl/TGlStreamBuffer.h"
#include "platform/gl/TGlSurface.h"
#include "platform/gl/TGlTexture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace TS50 {

namespace {
// One switch for the whole process, atomic so that it can be set from a thread other than the
// drawing one.
std::atomic<bool> gDrawingOff{false};
} // namespace

void TGlDevice::SetDrawingOff(bool off) {
    gDrawingOff = off;
}

// True only while the back buffer is the target: drawing into textures goes on with the switch
// set, so their contents stay up to date.
bool TGlDevice::ScreenOff() const {
    return gDrawingOff && m_target && m_target->GetKind() == TGlSurface::Kind::BackBuffer;
}

namespace {

// Shaders and vertex declarations are names for the device's own programs and layouts.
class TGlShader : public TGfxResource {
public:
    explicit TGlShader(uint32_t program) : program(program) {}
    uint32_t program;
};

class TGlDeclaration : public TGfxResource {
public:
    // SetVertexLayout reads these through a static_cast, which holds because SetVertexDeclaration
    // refuses resources of another type.
    std::vector<TGfxVertexElement> elements;
};

// For the depth test only; the comparison of the alpha test is compiled into the programs. An
// unknown value passes everything.
GLenum CompareFunction(uint32_t value) {
    switch (value) {
    case Gfx::CMP_NEVER:
        return GL_NEVER;
    case Gfx::CMP_LESS:
        return GL_LESS;
    case Gfx::CMP_EQUAL:
        return GL_EQUAL;
    case Gfx::CMP_LESSEQUAL:
        return GL_LEQUAL;
    case Gfx::CMP_GREATER:
        return GL_GREATER;
    case Gfx::CMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case Gfx::CMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// An unknown factor counts as one, so that side of the blend goes in unchanged.
GLenum BlendFactor(uint32_t value) {
    switch (value) {
    case Gfx::BLEND_ZERO:
        return GL_ZERO;
    case Gfx::BLEND_ONE:
        return GL_ONE;
    case Gfx::BLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case Gfx::BLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case Gfx::BLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case Gfx::BLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case Gfx::BLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case Gfx::BLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case Gfx::BLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case Gfx::BLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t value) {
    switch (value) {
    case Gfx::BLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case Gfx::BLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    default:
        return GL_FUNC_ADD;
    }
}

// Has to agree with VerticesOf. A type unknown to both would come out as triangles here, but
// VerticesOf gives 0 for it and the draw is refused first.
GLenum PrimitiveMode(uint32_t type) {
    switch (type) {
    case Gfx::PT_POINTLIST:
        return GL_POINTS;
    case Gfx::PT_LINELIST:
        return GL_LINES;
    case Gfx::PT_LINESTRIP:
        return GL_LINE_STRIP;
    case Gfx::PT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case Gfx::PT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// How many vertices a draw reads: two triangles take 6 as a list but 4 as a strip or fan, which
// share an edge. The draw calls refuse a result of 0, which is what an unknown type gives.
uint32_t VerticesOf(uint32_t type, uint32_t primitives) {
    switch (type) {
    case Gfx::PT_POINTLIST:
        return primitives;
    case Gfx::PT_LINELIST:
        return primitives * 2;
    case Gfx::PT_LINESTRIP:
        return primitives + 1;
    case Gfx::PT_TRIANGLELIST:
        return primitives * 3;
    case Gfx::PT_TRIANGLESTRIP:
    case Gfx::PT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return 0;
    }
}

// Modes other than wrap and mirror clamp to the edge. FindDrawnRects accepts only modes that this
// function renders faithfully.
GLint WrapMode(uint32_t value) {
    switch (value) {
    case Gfx::TADDRESS_WRAP:
        return GL_REPEAT;
    case Gfx::TADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

// From the 0xAARRGGBB word to red, green, blue, alpha in 0..1: 0x80FF0000 gives 1, 0, 0 and about
// 0.502.
void UnpackColor(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

// The camera's place in world space: the point the view matrix (row vectors, an affine map) takes to
// the origin. The origin when the view's 3 x 3 part is singular.
void EyeOf(const TGfxMatrix& view, float out[4]) {
    const float(*m)[4] = view.m;
    // The cofactors of the first row serve twice: for the determinant, and divided by it as the
    // first column of the inverse. Doubles keep the differences of products accurate.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    // The origin is already in out, so a singular view returns a usable point instead of dividing
    // by zero.
    if (det == 0) return;
    // Rows of the inverse of the 3 x 3 part, by cofactors.
    const double inverse[3][3] = {{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
                                   (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
                                  {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
                                   (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
                                  {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
                                   (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}};
    // The eye e solves e * R + t = 0, with t the view's fourth row, so e = -t * inverse(R).
    // Without rotation and with t = (0, 0, 5) the eye is at (0, 0, -5).
    for (int column = 0; column < 3; ++column) {
        double sum = 0;
        for (int k = 0; k < 3; ++k)
            sum -= m[3][k] * inverse[k][column];
        out[column] = static_cast<float>(sum);
    }
}

} // namespace

// Needs a current GL context. When an entry point is missing or a program does not build, the
// reason stays in m_error; the surfaces and default states are made all the same, so that the
// setters have something to work on.
TGlDevice::TGlDevice(SDL_Window* window)
    : m_window(window), m_garbage(std::make_shared<TGlGarbage>()), m_state(m_gl) {
    RetainDriverFrameMemory();
    const char* missing = nullptr;
    if (!m_gl.Load(&missing)) {
        m_error = std::string("missing GL entry point ") + (missing ? missing : "");
    } else {
        const auto* renderer = reinterpret_cast<const char*>(m_gl.GetString(GL_RENDERER));
        m_adapter = renderer ? renderer : "";
        // Preset, so that a query that writes nothing still leaves a usable limit.
        GLint size = 2048;
        m_gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        m_caps.maxTextureWidth = static_cast<uint32_t>(size);
        m_caps.maxTextureHeight = static_cast<uint32_t>(size);
        m_valid = BuildPrograms();
        m_gl.GenVertexArrays(1, &m_vao);
        m_state.BindVertexArray(m_vao);
        // The index buffer belongs to the vertex array: made while it is bound, it stays bound.
        m_vertices = std::make_unique<TGlStreamBuffer>(m_gl, GL_ARRAY_BUFFER, kStreamBytes, true);
        m_indices = std::make_unique<TGlStreamBuffer>(m_gl, GL_ELEMENT_ARRAY_BUFFER, kStreamBytes / 4, true);
        m_gl.GenFramebuffers(1, &m_drawFramebuffer);
        m_gl.GenFramebuffers(1, &m_readFramebuffer);
        // Flat shading takes a triangle's colour from its first vertex; GL's own default is the
        // last one.
        m_gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        if (m_window) {
            // No framebuffer object has been bound so far, so this asks about the window's own
            // buffer. FitScreen draws the screen apart when the window has no depth.
            GLint depth = GL_NONE;
            m_gl.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth);
            m_windowDepth = depth != GL_NONE;
        }
    }
    // Without a window the back buffer stays 0 by 0.
    int width = 0;
    int height = 0;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &width, &height);
    m_backBuffer = std::make_shared<TGlSurface>(TGlSurface::Kind::BackBuffer, static_cast<uint32_t>(width),
                                                static_cast<uint32_t>(height), Gfx::FMT_X8R8G8B8,
                                                Gfx::POOL_DEFAULT, m_garbage);
    m_screenDepth = std::make_shared<TGlSurface>(TGlSurface::Kind::ScreenDepth, static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height), Gfx::FMT_D24S8,
                                                 Gfx::POOL_DEFAULT, m_garbage);
    // Last, because the target, viewport and scissor are taken from the surfaces just made.
    Reset();
}

// The order matters: dropping the textures and targets first lets their GL names reach the garbage
// list, which CollectGarbage then empties while the context can still be used. Textures that
// callers keep longer share ownership of the list, so it outlives the device for them.
TGlDevice::~TGlDevice() {
    ResetCursor();
    for (auto& texture : m_textures)
        texture.reset();
    m_target.reset();
    m_depth.reset();
    // Null when the entry points were not loaded; there are no GL objects to delete then.
    if (!m_gl.DeleteBuffers) return;
    CollectGarbage();
    m_fixed.Destroy(m_gl);
    m_toon.Destroy(m_gl);
    if (m_vertices) m_vertices->Destroy();
    if (m_indices) m_indices->Destroy();
    if (m_quadIndices) m_gl.DeleteBuffers(1, &m_quadIndices);
    if (m_bulkVertices) m_gl.DeleteBuffers(1, &m_bulkVertices);
    if (m_frameFence) m_gl.DeleteSync(m_frameFence);
    m_screen.Release();
    m_gl.DeleteFramebuffers(1, &m_drawFramebuffer);
    m_gl.DeleteFramebuffers(1, &m_readFramebuffer);
    m_gl.DeleteVertexArrays(1, &m_vao);
}

// The fixed-function program of the 2D sprites: the texture (or none) times the vertex colour,
// the alpha test on (greater or equal), Gouraud colours from transformed vertices, no lighting.
TGlFixedPrograms::TKey TGlDevice::SpriteProgramKey(bool texture) {
    uint32_t stage[Gfx::kStageStateCount] = {};
    stage[Gfx::TSS_COLOROP] = Gfx::TOP_MODULATE;
    stage[Gfx::TSS_COLORARG1] = Gfx::TA_TEXTURE;
    stage[Gfx::TSS_COLORARG2] = Gfx::TA_CURRENT;
    stage[Gfx::TSS_ALPHAOP] = Gfx::TOP_MODULATE;
    stage[Gfx::TSS_ALPHAARG1] = Gfx::TA_TEXTURE;
    stage[Gfx::TSS_ALPHAARG2] = Gfx::TA_CURRENT;
    // The first three are flat shading, pre-transformed positions and lighting, in the order
    // SetupFixedProgram passes them. ShowScreen asks for the same key, so it reuses the program
    // made at the start.
    return TGlFixedPrograms::TKey::Of(false, false, false, texture, stage, true, Gfx::CMP_GREATEREQUAL);
}

bool TGlDevice::BuildPrograms() {
    // The programs of 2D drawing, with a texture and without, are made now: they show whether the
    // fixed-function sources build at all, and the first frames need them.
    for (bool texture : {true, false}) {
        // The builder puts its message in m_error; one failure makes the whole device invalid, as
        // the constructor stores this result in m_valid.
        if (!m_fixed.Get(m_gl, SpriteProgramKey(texture), m_error)) return false;
    }
    return true;
}

// Changes only the stored values and sends nothing to GL. Reset, its caller, raises the marks
// afterwards, without which the next draw would go on with the old GL states and uniforms.
void TGlDevice::DefaultStates() {
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
    m_renderStates[Gfx::RS_ZENABLE] = 1;
    m_renderStates[Gfx::RS_FILLMODE] = Gfx::FILL_SOLID;
    m_renderStates[Gfx::RS_SHADEMODE] = Gfx::SHADE_GOURAUD;
    m_renderStates[Gfx::RS_ZWRITEENABLE] = 1;
    m_renderStates[Gfx::RS_SRCBLEND] = Gfx::BLEND_ONE;
    m_renderStates[Gfx::RS_DESTBLEND] = Gfx::BLEND_ZERO;
    m_renderStates[Gfx::RS_CULLMODE] = Gfx::CULL_CCW;
    m_renderStates[Gfx::RS_ZFUNC] = Gfx::CMP_LESSEQUAL;
    m_renderStates[Gfx::RS_ALPHAFUNC] = Gfx::CMP_ALWAYS;
    m_renderStates[Gfx::RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    m_renderStates[Gfx::RS_CLIPPING] = 1;
    m_renderStates[Gfx::RS_LIGHTING] = 1;
    m_renderStates[Gfx::RS_COLORWRITEENABLE] = 0xF;
    m_renderStates[Gfx::RS_BLENDOP] = Gfx::BLENDOP_ADD;
    m_renderStates[Gfx::RS_SRCBLENDALPHA] = Gfx::BLEND_ONE;
    m_renderStates[Gfx::RS_DESTBLENDALPHA] = Gfx::BLEND_ZERO;
    m_renderStates[Gfx::RS_BLENDOPALPHA] = Gfx::BLENDOP_ADD;
    for (uint32_t stage = 0; stage < Gfx::kStageCount; ++stage) {
        std::fill(std::begin(m_stageStates[stage]), std::end(m_stageStates[stage]), 0u);
        // Only stage 0 combines anything by default; the fixed programs are keyed on that stage
        // alone.
        m_stageStates[stage][Gfx::TSS_COLOROP] = stage == 0 ? Gfx::TOP_MODULATE : Gfx::TOP_DISABLE;
        m_stageStates[stage][Gfx::TSS_COLORARG1] = Gfx::TA_TEXTURE;
        m_stageStates[stage][Gfx::TSS_COLORARG2] = Gfx::TA_CURRENT;
        m_stageStates[stage][Gfx::TSS_ALPHAOP] = stage == 0 ? Gfx::TOP_SELECTARG1 : Gfx::TOP_DISABLE;
        m_stageStates[stage][Gfx::TSS_ALPHAARG1] = Gfx::TA_TEXTURE;
        m_stageStates[stage][Gfx::TSS_ALPHAARG2] = Gfx::TA_CURRENT;
        std::fill(std::begin(m_samplerStates[stage]), std::end(m_samplerStates[stage]), 0u);
        m_samplerStates[stage][Gfx::SAMP_ADDRESSU] = Gfx::TADDRESS_WRAP;
        m_samplerStates[stage][Gfx::SAMP_ADDRESSV] = Gfx::TADDRESS_WRAP;
        m_samplerStates[stage][Gfx::SAMP_MAGFILTER] = Gfx::TEXF_POINT;
        m_samplerStates[stage][Gfx::SAMP_MINFILTER] = Gfx::TEXF_POINT;
        m_samplerStates[stage][Gfx::SAMP_MIPFILTER] = Gfx::TEXF_NONE;
        // Gives up the device's share of the texture; if it was the last one, the GL name moves to
        // the garbage list.
        m_textures[stage].reset();
    }
    m_world = TGfxMatrix{};
    m_view = TGfxMatrix{};
    m_projection = TGfxMatrix{};
    for (uint32_t i = 0; i < 8; ++i) {
        m_lights[i] = TGfxLight{};
        m_lightEnabled[i] = false;
    }
    m_material = TGfxMaterial{};
    m_fvf = 0;
    m_declaration.reset();
    m_vertexShader.reset();
    m_pixelShader.reset();
}

// Brings the device back to its starting point: not lost, outside a scene, default states, drawing
// to the whole back buffer. Textures and surfaces held by callers are left as they are.
TGfxResult TGlDevice::Reset() {
    m_lost = false;
    m_inScene = false;
    DefaultStates();
    ForgetGlState();
    StatesChanged();
    m_target = m_backBuffer;
    m_depth = m_screenDepth;
    m_viewport = TGfxViewport{0, 0, m_backBuffer->Width(), m_backBuffer->Height(), 0.0f, 1.0f};
    m_scissor = TGfxRect{0, 0, static_cast<int32_t>(m_backBuffer->Width()),
                         static_cast<int32_t>(m_backBuffer->Height())};
    return Gfx::OK;
}

// For values that feed both GL's own states and the uniforms. The inputs are numbered, not
// flagged, because each program catches up on its own: if one was last sent version 7 and another
// version 5, a step to 8 makes both send again at their next use.
void TGlDevice::StatesChanged() {
    m_fixedStatesDirty = true;
    ++m_uniformInputs;
}

// Drops what is remembered about GL without changing GL itself, so that the next draw binds and
// sets everything anew. Needed wherever the remembered state may no longer match the context.
void TGlDevice::ForgetGlState() {
    m_fixedStatesDirty = true;
    m_state.Invalidate();
    m_attached = TAttachedTarget{};
    m_layout = TVertexLayout{};
    m_elementBuffer = 0;
}

// Deletes the GL objects whose owners are gone. The owners only queue the names; this has to run
// with the context current, and does so at the start of a scene and of each draw that is prepared.
void TGlDevice::CollectGarbage() {
    std::vector<uint32_t> textures;
    std::vector<uint32_t> renderbuffers;
    m_garbage->Take(textures, renderbuffers);
    if (textures.empty() && renderbuffers.empty()) return;
    // GL detaches what it deletes from the bound units and framebuffer, and may hand the names out
    // again: nothing remembered about them holds any more.
    m_state.ForgetTextures(textures.data(), textures.size());
    // The next BindTarget attaches again even if a new texture got the same name as a deleted one.
    m_attached = TAttachedTarget{};
    if (!textures.empty()) m_gl.DeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (!renderbuffers.empty())
        m_gl.DeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
}

// --- Capabilities ---

// Answered from what the constructor read: the loader thread asks too, and it has no context.
void TGlDevice::GetCaps(TGfxCaps& caps) const {
    caps = m_caps;
}

bool TGlDevice::CheckTextureFormat(uint32_t format, uint32_t usage) const {
    // Render targets are limited to the two 32-bit formats with blue in the low byte; other
    // textures may have any format that TGlFormat can map.
    if (usage & Gfx::USAGE_RENDERTARGET) return format == Gfx::FMT_A8R8G8B8 || format == Gfx::FMT_X8R8G8B8;
    TGlFormat unused;
    return TGlFormat::For(format, unused);
}

// --- Scenes ---

TGfxResult TGlDevice::BeginScene() {
    if (m_lost) return Gfx::ERR_DEVICELOST;
    if (m_inScene) return Gfx::ERR_INVALIDCALL;
    // Picks up a window resized since the last scene before anything is drawn at the old size.
    FitScreen();
    CollectGarbage();
    m_inScene = true;
    return Gfx::OK;
}

TGfxResult TGlDevice::EndScene() {
    if (!m_inScene) return Gfx::ERR_INVALIDCALL;
    m_inScene = false;
    return Gfx::OK;
}

TGfxResult TGlDevice::Present() {
    if (m_lost) return Gfx::ERR_DEVICELOST;
    // Success although nothing is shown: a caller's frame loop runs on unchanged without a window
    // or with drawing off.
    if (!m_window || gDrawingOff) return Gfx::OK;
    // Set when the frame was drawn into a framebuffer of its own; otherwise it is in the window's
    // buffer already and only needs the swap.
    if (m_screenFramebuffer && m_valid) {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        ShowScreen(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    SDL_GL_SwapWindow(m_window);
    // After the swap, so that the new fence also stands behind the swap's commands.
    LimitFramesInFlight();
    return Gfx::OK;
}

// Copies the separately drawn screen into the window: black over the whole window first, then one
// textured quad over the area the screen takes up. It bypasses PrepareDraw, so it has to mark or
// put back each piece of device state it borrows.
void TGlDevice::ShowScreen(uint32_t windowWidth, uint32_t windowHeight) {
    m_state.BindDrawFramebuffer(0);
    // GL's clear obeys the scissor and the colour mask, and the last draw may have left either of
    // them narrow.
    m_state.Enable(GL_SCISSOR_TEST, false);
    m_state.ColorMask(0xF);
    m_gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_gl.Clear(GL_COLOR_BUFFER_BIT);
    // Raised already here because the early returns below leave the scissor and mask changed as
    // well.
    m_fixedStatesDirty = true;
    const GLuint texture = m_screen.ColorTexture();
    if (!texture || windowWidth == 0 || windowHeight == 0) return;
    // The program, vertex layout and sampling of the 2D sprites, which the frame has drawn already;
    // only the blending is off, so that the frame's own alpha does not show.
    TGlProgram* program = m_fixed.Get(m_gl, SpriteProgramKey(true), m_error);
    if (!program) return;
    m_state.UseProgram(program->Name());
    // Its uniforms are this copy's now: the next draw with the program sends its own again.
    StatesChanged();
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    // Window pixels (rows from the top) to clip space, for row vectors.
    TGfxMatrix projection{};
    // For a window 800 wide the factor is 0.0025: x = 0 goes to -1 and x = 800 to 1. The y factor
    // is negative, so that row 0 lands at the top, at 1.
    projection.m[0][0] = 2.0f / w;
    projection.m[1][1] = -2.0f / h;
    projection.m[2][2] = 1.0f;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    projection.m[3][3] = 1.0f;
    const TGfxMatrix identity{};
    program->SetMatrix(m_gl, Glsl::kFixedWorld, &identity.m[0][0]);
    program->SetMatrix(m_gl, Glsl::kFixedView, &identity.m[0][0]);
    program->SetMatrix(m_gl, Glsl::kFixedProjection, &projection.m[0][0]);
    const float viewport[4] = {0.0f, 0.0f, w, h};
    program->SetVec4(m_gl, Glsl::kFixedViewport, viewport);
    program->SetFloat(m_gl, Glsl::kFixedFlipY, 1.0f);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    program->SetVec4(m_gl, Glsl::kFixedTextureFactor, white);
    // The key has the alpha test on with greater or equal; a reference of 0 lets each pixel
    // through, whatever its alpha.
    program->SetFloat(m_gl, Glsl::kFixedAlphaRef, 0.0f);
    program->SetInt(m_gl, Glsl::kFixedTexture, 0);

    m_state.Enable(GL_BLEND, false);
    m_state.Enable(GL_DEPTH_TEST, false);
    m_state.DepthMask(false);
    m_state.Enable(GL_CULL_FACE, false);
    m_state.PolygonMode(GL_FILL);
    m_state.Viewport(0, 0, static_cast<GLsizei>(windowWidth), static_cast<GLsizei>(windowHeight));
    m_state.DepthRange(0.0f, 1.0f);
    m_state.BindTexture(0, GL_TEXTURE_2D, texture);

    // Pixel centres are on whole numbers: the quad's edges lie half a pixel before them. The
    // screen's rows run bottom up, so its top row is at v = 1.
    const TRect area = m_screen.AreaIn(windowWidth, windowHeight);
    // An area from 100 to 900 gives a quad from 99.5 to 899.5; the vertex program moves it half a
    // pixel back, so it ends exactly on the pixel borders.
    const float left = static_cast<float>(area.left) - 0.5f, right = static_cast<float>(area.right) - 0.5f;
    const float top = static_cast<float>(area.top) - 0.5f, bottom = static_cast<float>(area.bottom) - 0.5f;
    // The members follow the order that SetVertexLayout assumes for the format set below: position
    // at 0, colour at 12, texture coordinates at 16, 24 bytes in all.
    struct TCopyVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    // In strip order, upper corners first, so that the two triangles share the diagonal. Culling
    // is off, so the winding does not matter.
    const TCopyVertex quad[4] = {{left, top, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                 {right, top, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
                                 {left, bottom, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                 {right, bottom, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f}};
    m_state.BindVertexArray(m_vao);
    const GLint first = StreamVertices(quad, 4, sizeof(TCopyVertex));
    // The sprites' vertex format, for this draw only; the next draw lays its own out again.
    const uint32_t fvf = m_fvf;
    // Moved out and not just remembered, since SetVertexLayout prefers a declaration to the vertex
    // format while one is set.
    std::shared_ptr<TGfxResource> declaration = std::move(m_declaration);
    m_fvf = Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1;
    SetVertexLayout(sizeof(TCopyVertex), m_vertices->Name(), m_vertices->Generation());
    m_fvf = fvf;
    m_declaration = std::move(declaration);
    m_gl.DrawArrays(GL_TRIANGLE_STRIP, first, 4);
}

// Waits for the fence set at the previous Present and then sets a new one, so at most one earlier
// frame can still be in work when the next begins.
void TGlDevice::LimitFramesInFlight() {
    // A driver that does not hold the swap back (a software one drawing offscreen) would queue frame
    // after frame, each holding its command lists, until a full stream buffer waits for all of them
    // at once: one long frame after several short ones. Waiting here for the frame before this one
    // spreads the wait over every frame and keeps one frame's commands queued.
    if (!m_gl.FenceSync) return;
    if (m_frameFence) {
        // The time-out is in nanoseconds, so each round waits up to a second. Only a time-out
        // repeats the wait: a signalled fence ends it, and so does an error, which would otherwise
        // loop for good. The flush bit makes sure that the fence itself reaches the driver.
        while (m_gl.ClientWaitSync(m_frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) ==
               GL_TIMEOUT_EXPIRED) {
        }
        m_gl.DeleteSync(m_frameFence);
    }
    m_frameFence = m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// A zero in either dimension makes the screen follow the window's size.
void TGlDevice::SetScreenSize(uint32_t width, uint32_t height) {
    m_screenWidth = width;
    m_screenHeight = height;
    FitScreen();
}

// Decides where the back buffer lives. If it has the window's pixel size and the window has a
// depth buffer, it is the window's own buffer, framebuffer 0; a 1024 x 768 screen in a 1920 x 1080
// window gets a framebuffer of its own, which Present copies. The viewport is not adapted here:
// Reset, SetRenderTarget and SetViewport set it.
void TGlDevice::FitScreen() {
    if (!m_window) return;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    // A negative size would become a huge number in the unsigned type.
    const auto drawableWidth = static_cast<uint32_t>(std::max(width, 0));
    const auto drawableHeight = static_cast<uint32_t>(std::max(height, 0));
    const bool own = m_screenWidth > 0 && m_screenHeight > 0;
    const uint32_t screenWidth = own ? m_screenWidth : drawableWidth;
    const uint32_t screenHeight = own ? m_screenHeight : drawableHeight;
    m_backBuffer->Resize(screenWidth, screenHeight);
    m_screenDepth->Resize(screenWidth, screenHeight);
    const bool apart = screenWidth != drawableWidth || screenHeight != drawableHeight || !m_windowDepth;
    if (apart && m_valid) {
        m_screenFramebuffer = m_screen.Prepare(screenWidth, screenHeight);
    } else {
        m_screenFramebuffer = 0;
        // The separate buffers are given back as soon as the window can serve as the screen.
        if (m_valid) m_screen.Release();
    }
    m_fixedStatesDirty = true; // the screen's rows are counted from its bottom
}

// Blackens the whole screen and window whatever the viewport, scissor and write masks are, unlike
// Clear, which keeps to the first two and to the colour mask.
void TGlDevice::ClearScreen() {
    if (!m_valid || !m_window) return;
    FitScreen();
    // The masks and the scissor limit a GL clear as they limit drawing, so each is opened first.
    // The dirty mark at the end brings the render states' own values back at the next draw.
    m_state.Enable(GL_SCISSOR_TEST, false);
    m_state.ColorMask(0xF);
    m_state.DepthMask(true);
    m_gl.StencilMask(~0u);
    m_gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_gl.ClearDepth(1.0);
    m_gl.ClearStencil(0);
    const GLbitfield all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // The window's buffer too: the bands around a screen drawn apart stay black.
    m_state.BindDrawFramebuffer(0);
    m_gl.Clear(all);
    if (m_screenFramebuffer) {
        m_state.BindDrawFramebuffer(m_screenFramebuffer);
        m_gl.Clear(all);
    }
    m_fixedStatesDirty = true;
}

uint32_t TGlDevice::TargetHeight() const {
    return m_target->Height();
}

// Makes the current target GL's draw framebuffer and reports whether it can be drawn to. Clear and
// PrepareDraw call it first, since the flips and GL states after it apply to the bound target.
bool TGlDevice::BindTarget() {
    if (!m_valid) return false;
    if (m_target->GetKind() == TGlSurface::Kind::BackBuffer) {
        m_state.BindDrawFramebuffer(m_screenFramebuffer);
        return true;
    }
    // SetRenderTarget admits only the back buffer and levels of render-target textures, so there
    // is a texture here.
    TGlTexture& texture = *m_target->Texture();
    TAttachedTarget wanted;
    wanted.color = texture.Prepare(m_gl, m_state, 0);
    wanted.level = m_target->Level();
    // The screen's depth buffer cannot be shared with a texture target: such a target gets a depth
    // buffer of its own.
    const bool ownDepth = m_depth && m_depth->GetKind() == TGlSurface::Kind::Depth &&
                          m_depth->Width() >= m_target->Width() && m_depth->Height() >= m_target->Height();
    // A depth surface smaller than the target is passed over in favour of the texture's private
    // one, so that depth covers all of the target.
    wanted.depth = ownDepth ? m_depth->Renderbuffer(m_gl) : texture.PrivateDepth(m_gl);
    // A format without stencil may only go on the depth point; the private buffer is attached for
    // depth and stencil together.
    wanted.depthAttachment =
        ownDepth && !m_depth->HasStencil() ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
    m_state.BindDrawFramebuffer(m_drawFramebuffer);
    // Attaching again and asking for completeness costs a validation per draw: done on a change only.
    if (m_attached.color == wanted.color && m_attached.level == wanted.level &&
        m_attached.depth == wanted.depth && m_attached.depthAttachment == wanted.depthAttachment)
        return m_attached.complete;
    m_gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, wanted.color,
                              static_cast<GLint>(wanted.level));
    // Both points are emptied first: going from a depth-stencil buffer to a depth-only one would
    // otherwise leave the old stencil attached beside the new depth.
    m_gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    m_gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, wanted.depthAttachment, GL_RENDERBUFFER, wanted.depth);
    wanted.complete = m_gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Remembered when incomplete too, so that repeated draws to such a target fail without asking
    // GL again.
    m_attached = wanted;
    return wanted.complete;
}

TGfxResult TGlDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    // Before the test for drawing switched off, so that an unusable target is reported either way.
    if (!BindTarget()) return Gfx::ERR_INVALIDCALL;
    if (ScreenOff()) return Gfx::OK;
    m_fixedStatesDirty = true; // the scissor and write masks are the clear's until the next draw
    const bool screen = m_target->GetKind() == TGlSurface::Kind::BackBuffer;
    const int height = static_cast<int>(TargetHeight());
    // The clear covers the viewport, cut by the scissor when that is on. GL's clear knows no
    // viewport, so the result is set as GL's scissor.
    int left = static_cast<int>(m_viewport.x);
    int top = static_cast<int>(m_viewport.y);
    int right = left + static_cast<int>(m_viewport.width);
    int bottom = top + static_cast<int>(m_viewport.height);
    if (m_renderStates[Gfx::RS_SCISSORTESTENABLE]) {
        left = std::max(left, m_scissor.left);
        top = std::max(top, m_scissor.top);
        right = std::min(right, m_scissor.right);
        bottom = std::min(bottom, m_scissor.bottom);
    }
    // Nothing to clear counts as success; GL would reject a negative scissor size.
    if (right <= left || bottom <= top) return Gfx::OK;
    m_state.Enable(GL_SCISSOR_TEST, true);
    // On a screen 600 high, rows 0 to 100 from the top start at GL's row 500. A texture target
    // keeps the interface's order and needs no flip.
    m_state.Scissor(left, screen ? height - bottom : top, right - left, bottom - top);
    GLbitfield mask = 0;
    if (flags & Gfx::CLEAR_TARGET) {
        float c[4];
        UnpackColor(color, c);
        // Channels closed by the render state keep their contents through a clear.
        m_state.ColorMask(m_renderStates[Gfx::RS_COLORWRITEENABLE]);
        m_gl.ClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & Gfx::CLEAR_ZBUFFER) {
        // GL skips the depth clear while depth writes are off; a depth clear asked for here
        // happens whatever RS_ZWRITEENABLE says.
        m_state.DepthMask(true);
        m_gl.ClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & Gfx::CLEAR_STENCIL) {
        m_gl.ClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_gl.Clear(mask);
    return Gfx::OK;
}

// --- States ---

TGfxResult TGlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= Gfx::kRenderStateCount) return Gfx::ERR_INVALIDCALL;
    // Setting the same value again leaves the marks alone, which spares the next draw both the GL
    // states and the uniforms.
    if (m_renderStates[state] == value) return Gfx::OK;
    m_renderStates[state] = value;
    StatesChanged();
    return Gfx::OK;
}

TGfxResult TGlDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= Gfx::kStageCount || state >= Gfx::kStageStateCount) return Gfx::ERR_INVALIDCALL;
    // Raises no mark: SetupFixedProgram makes its program key from stage 0 at each draw, so a
    // change simply leads to another program.
    m_stageStates[stage][state] = value;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    if (sampler >= Gfx::kStageCount || state >= Gfx::kStageStateCount) return Gfx::ERR_INVALIDCALL;
    // Not marked either; BindStageTexture compares these with what the texture was last given.
    m_samplerStates[sampler][state] = value;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetTexture(uint32_t stage, const std::shared_ptr<TGfxBaseTexture>& texture) {
    if (stage >= Gfx::kStageCount) return Gfx::ERR_INVALIDCALL;
    // This check is what lets the drawing code use static_cast to the two texture classes. A null
    // texture passes and empties the stage.
    if (texture && !dynamic_cast<TGlTexture*>(texture.get()) && !dynamic_cast<TGlCubeTexture*>(texture.get()))
        return Gfx::ERR_INVALIDCALL;
    m_textures[stage] = texture;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetTransform(uint32_t transform, const TGfxMatrix& matrix) {
    // The matrices reach the programs only as uniforms, so GL's fixed states need no new pass. The
    // toon program takes its matrices from the shader constants instead.
    ++m_uniformInputs;
    switch (transform) {
    case Gfx::TS_WORLD:
        m_world = matrix;
        return Gfx::OK;
    case Gfx::TS_VIEW:
        m_view = matrix;
        return Gfx::OK;
    case Gfx::TS_PROJECTION:
        m_projection = matrix;
        return Gfx::OK;
    default:
        return Gfx::ERR_INVALIDCALL;
    }
}

TGfxResult TGlDevice::GetTransform(uint32_t transform, TGfxMatrix& matrix) const {
    switch (transform) {
    case Gfx::TS_WORLD:
        matrix = m_world;
        return Gfx::OK;
    case Gfx::TS_VIEW:
        matrix = m_view;
        return Gfx::OK;
    case Gfx::TS_PROJECTION:
        matrix = m_projection;
        return Gfx::OK;
    default:
        return Gfx::ERR_INVALIDCALL;
    }
}

TGfxResult TGlDevice::SetViewport(const TGfxViewport& viewport) {
    // Added in 64 bits: an x of 4294967295 with a width of 2 would wrap round to 1 in 32 bits and
    // pass.
    if (static_cast<uint64_t>(viewport.x) + viewport.width > m_target->Width() ||
        static_cast<uint64_t>(viewport.y) + viewport.height > m_target->Height())
        return Gfx::ERR_INVALIDCALL;
    m_viewport = viewport;
    StatesChanged();
    return Gfx::OK;
}

TGfxResult TGlDevice::GetViewport(TGfxViewport& viewport) const {
    viewport = m_viewport;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetScissorRect(const TGfxRect& rect) {
    m_scissor = rect;
    // No uniform is made from the scissor, so the input number stays.
    m_fixedStatesDirty = true;
    return Gfx::OK;
}

TGfxResult TGlDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= 8) return Gfx::ERR_INVALIDCALL;
    // Eight is the size of the light arrays here and in the vertex program. Switching a light can
    // also choose another program, as point and spot lights need a variant of their own.
    m_lightEnabled[index] = enable;
    ++m_uniformInputs;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetLight(uint32_t index, const TGfxLight& light) {
    if (index >= 8) return Gfx::ERR_INVALIDCALL;
    m_lights[index] = light;
    ++m_uniformInputs;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetMaterial(const TGfxMaterial& material) {
    // Its highlight colour and power also decide whether the next draw takes a program that
    // computes highlights.
    m_material = material;
    ++m_uniformInputs;
    return Gfx::OK;
}

// --- Vertex input and programs ---

TGfxResult TGlDevice::SetFVF(uint32_t fvf) {
    // The format and the declaration are alternatives, and SetVertexLayout looks at the
    // declaration first: left in place, it would hide the new format.
    m_fvf = fvf;
    m_declaration.reset();
    return Gfx::OK;
}

TGfxResult TGlDevice::CreateVertexDeclaration(const TGfxVertexElement* elements, uint32_t count,
                                              std::shared_ptr<TGfxResource>& declaration) {
    if (!elements || count == 0) return Gfx::ERR_INVALIDCALL;
    auto made = std::make_shared<TGlDeclaration>();
    // Copied, so the caller's array need not outlive the call.
    made->elements.assign(elements, elements + count);
    declaration = made;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetVertexDeclaration(const std::shared_ptr<TGfxResource>& declaration) {
    if (declaration && !dynamic_cast<TGlDeclaration*>(declaration.get())) return Gfx::ERR_INVALIDCALL;
    // A null declaration hands the layout back to the vertex format, which is kept all along.
    m_declaration = declaration;
    return Gfx::OK;
}

TGfxResult TGlDevice::CreateVertexShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) {
    // No shader code is taken from callers: the number only names the built-in toon program. The
    // GL program itself is built at the first draw that uses it.
    if (program != Gfx::SHADER_TOON_VERTEX) return Gfx::ERR_INVALIDCALL;
    shader = std::make_shared<TGlShader>(program);
    return Gfx::OK;
}

TGfxResult TGlDevice::CreatePixelShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) {
    if (program != Gfx::SHADER_TOON_PIXEL) return Gfx::ERR_INVALIDCALL;
    shader = std::make_shared<TGlShader>(program);
    return Gfx::OK;
}

TGfxResult TGlDevice::SetVertexShader(const std::shared_ptr<TGfxResource>& shader) {
    // Only whether both shaders are set counts: PrepareDraw then takes the toon program, and the
    // fixed-function one if either is missing.
    m_vertexShader = shader;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetPixelShader(const std::shared_ptr<TGfxResource>& shader) {
    m_pixelShader = shader;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    if (!data || start + count > 16) return Gfx::ERR_INVALIDCALL;
    // A constant is four floats: start 4 with count 3 writes c4 to c6, 48 bytes. The toon program
    // is sent the first nine.
    std::memcpy(m_vsConstants[start], data, sizeof(float) * 4 * count);
    ++m_uniformInputs;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    if (!data || start + count > 8) return Gfx::ERR_INVALIDCALL;
    // Eight can be stored; the toon program is sent the first four.
    std::memcpy(m_psConstants[start], data, sizeof(float) * 4 * count);
    ++m_uniformInputs;
    return Gfx::OK;
}

// --- Drawing ---

void TGlDevice::ApplyFixedStates() {
    // Turns the stored render states, scissor and viewport into GL states. They go through
    // m_state, and only when the dirty mark is up, so anything that changes one of these GL states
    // on its own has to raise the mark.
    const uint32_t* rs = m_renderStates;
    const bool screen = m_target->GetKind() == TGlSurface::Kind::BackBuffer;
    const int height = static_cast<int>(TargetHeight());

    const bool blend = rs[Gfx::RS_ALPHABLENDENABLE] != 0;
    m_state.Enable(GL_BLEND, blend);
    if (blend) {
        // Without separate alpha blending, the alpha channel follows the factors and operation of
        // the colours.
        const bool separate = rs[Gfx::RS_SEPARATEALPHABLENDENABLE] != 0;
        const uint32_t srcAlpha = separate ? rs[Gfx::RS_SRCBLENDALPHA] : rs[Gfx::RS_SRCBLEND];
        const uint32_t destAlpha = separate ? rs[Gfx::RS_DESTBLENDALPHA] : rs[Gfx::RS_DESTBLEND];
        m_state.BlendFunc(BlendFactor(rs[Gfx::RS_SRCBLEND]), BlendFactor(rs[Gfx::RS_DESTBLEND]),
                          BlendFactor(srcAlpha), BlendFactor(destAlpha));
        m_state.BlendEquation(BlendEquation(rs[Gfx::RS_BLENDOP]),
                              BlendEquation(separate ? rs[Gfx::RS_BLENDOPALPHA] : rs[Gfx::RS_BLENDOP]));
    }

    const bool depthTest = rs[Gfx::RS_ZENABLE] != 0;
    // GL writes no depth either while the test is off, so the write mask below counts only with
    // the test on.
    m_state.Enable(GL_DEPTH_TEST, depthTest);
    if (depthTest) m_state.DepthFunc(CompareFunction(rs[Gfx::RS_ZFUNC]));
    m_state.DepthMask(rs[Gfx::RS_ZWRITEENABLE] != 0);

    // Triangles wound clockwise on screen are front faces. The screen's rows run bottom up in GL,
    // which turns the winding over; a texture target keeps the engine's row order.
    const bool cull = rs[Gfx::RS_CULLMODE] == Gfx::CULL_CW || rs[Gfx::RS_CULLMODE] == Gfx::CULL_CCW;
    m_state.Enable(GL_CULL_FACE, cull);
    if (cull) {
        m_state.FrontFace(screen ? GL_CW : GL_CCW);
        // Clockwise is the front, so removing the counter-clockwise triangles means removing GL's
        // back faces.
        m_state.CullFace(rs[Gfx::RS_CULLMODE] == Gfx::CULL_CCW ? GL_BACK : GL_FRONT);
    }

    const uint32_t fill = rs[Gfx::RS_FILLMODE];
    m_state.PolygonMode(fill == Gfx::FILL_WIREFRAME ? GL_LINE : fill == Gfx::FILL_POINT ? GL_POINT : GL_FILL);
    m_state.ColorMask(rs[Gfx::RS_COLORWRITEENABLE]);

    const bool scissor = rs[Gfx::RS_SCISSORTESTENABLE] != 0;
    m_state.Enable(GL_SCISSOR_TEST, scissor);
    if (scissor) {
        const TGfxRect& s = m_scissor;
        // An inverted rectangle becomes an empty one, which draws nothing; GL would reject a
        // negative size and keep the scissor it had.
        const int w = std::max(s.right - s.left, 0);
        const int h = std::max(s.bottom - s.top, 0);
        m_state.Scissor(s.left, screen ? height - s.bottom : s.top, w, h);
    }

    const TGfxViewport& v = m_viewport;
    // A viewport at y = 100 and 200 high on a screen of 600 ends at row 300 from the top, which is
    // GL's row 300 from the bottom.
    const int y = screen ? height - static_cast<int>(v.y + v.height) : static_cast<int>(v.y);
    m_state.Viewport(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width),
                     static_cast<GLsizei>(v.height));
    m_state.DepthRange(v.minZ, v.maxZ);
}

// Puts a texture on a unit and brings its sampling up to date; false means that the unit holds
// nothing to sample. The unit and the sampler are separate because the toon program moves stage 0
// to unit 1.
bool TGlDevice::BindStageTexture(uint32_t unit, const std::shared_ptr<TGfxBaseTexture>& texture,
                                 uint32_t sampler) {
    // SetTexture took only textures of this device.
    if (texture && texture->IsCube()) {
        const uint32_t name = static_cast<TGlCubeTexture*>(texture.get())->Prepare(m_gl, m_state, unit);
        // Prepare binds only while it makes or fills the texture, so one already up to date is
        // bound here. Cubes return before the sampler states: their filters and wrapping are set
        // once, when they are made.
        m_state.BindTexture(unit, GL_TEXTURE_CUBE_MAP, name);
        return name != 0;
    }
    auto* plain = static_cast<TGlTexture*>(texture.get());
    const uint32_t name = plain ? plain->Prepare(m_gl, m_state, unit) : 0;
    m_state.BindTexture(unit, GL_TEXTURE_2D, name);
    if (!name) return false;
    const uint32_t* ss = m_samplerStates[sampler];
    const bool linearMin = ss[Gfx::SAMP_MINFILTER] == Gfx::TEXF_LINEAR;
    // Only a texture with a mipmap chain may get a mipmapped filter; without the further levels GL
    // would treat it as incomplete.
    const bool chain = plain->AutoMipmaps() || plain->GetLevelCount() > 1;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (chain && ss[Gfx::SAMP_MIPFILTER] == Gfx::TEXF_POINT)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (chain && ss[Gfx::SAMP_MIPFILTER] == Gfx::TEXF_LINEAR)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint params[4] = {minFilter, ss[Gfx::SAMP_MAGFILTER] == Gfx::TEXF_LINEAR ? GL_LINEAR : GL_NEAREST,
                             WrapMode(ss[Gfx::SAMP_ADDRESSU]), WrapMode(ss[Gfx::SAMP_ADDRESSV])};
    const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                             GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) {
        // Sampling settings belong to the GL texture, not to the unit, so they are remembered with
        // the texture. One used by two samplers with different settings is changed at each switch,
        // and otherwise left alone.
        if (plain->appliedParams[i] == params[i]) continue;
        m_gl.TexParameteri(GL_TEXTURE_2D, names[i], params[i]); // the unit is active and holds it
        plain->appliedParams[i] = params[i];
    }
    return true;
}

// Chooses the fixed-function variant for the current states, with its texture and uniforms. States
// that shape the program go into the key, the rest into uniforms; false means that the variant
// could not be had.
bool TGlDevice::SetupFixedProgram() {
    // A cube left on stage 0 by the shading path is not a picture: the stage then samples as white.
    static const std::shared_ptr<TGfxBaseTexture> none;
    const bool plain = m_textures[0] && !m_textures[0]->IsCube();
    // False for an empty stage and also when the texture cannot be prepared; the key then names a
    // variant without a texture, which takes white.
    const bool texture = BindStageTexture(0, plain ? m_textures[0] : none, 0);

    const bool pretransformed = (m_fvf & Gfx::FVF_XYZRHW) != 0;
    // Without normals, or with positions already on the screen, there is nothing to light, and the
    // program passes the vertex colour through.
    const bool lighting = m_renderStates[Gfx::RS_LIGHTING] && !pretransformed && (m_fvf & Gfx::FVF_NORMAL);
    // Point and spot lights, and highlights, cost every lit vertex: only the programs that need them
    // compute them.
    bool positionalLights = false;
    for (int i = 0; i < 8; ++i)
        positionalLights |= m_lightEnabled[i] && m_lights[i].type != Gfx::LIGHT_DIRECTIONAL;
    const TGfxColorValue& shine = m_material.specular;
    // Highlights of no power or of black would add nothing, so the cheaper variant serves.
    const bool specular = m_renderStates[Gfx::RS_SPECULARENABLE] != 0 && m_material.power > 0.0f &&
                          (shine.r > 0.0f || shine.g > 0.0f || shine.b > 0.0f);
    const auto key = TGlFixedPrograms::TKey::Of(
        m_renderStates[Gfx::RS_SHADEMODE] == Gfx::SHADE_FLAT, pretransformed, lighting, texture,
        m_stageStates[0], m_renderStates[Gfx::RS_ALPHATESTENABLE] != 0, m_renderStates[Gfx::RS_ALPHAFUNC],
        positionalLights, specular);
    TGlProgram* program = m_fixed.Get(m_gl, key, m_error);
    if (!program) return false;
    m_state.UseProgram(program->Name());

    // The uniforms are sent only when something they are made from changed since this program last
    // had them; those of lighting and of the transforms only to the programs that read them.
    if (program->GetInputVersion() == m_uniformInputs) return true;
    // A new uniform made from device state has to raise m_uniformInputs in its setter, or programs
    // keep the old value. The conditions below do not leave gaps: whether positions are
    // pre-transformed and vertices lit is part of the key, hence fixed for each program.
    program->SetInputVersion(m_uniformInputs);
    const bool screen = m_target->GetKind() == TGlSurface::Kind::BackBuffer;
    if (!pretransformed) {
        program->SetMatrix(m_gl, Glsl::kFixedWorld, &m_world.m[0][0]);
        program->SetMatrix(m_gl, Glsl::kFixedView, &m_view.m[0][0]);
        program->SetMatrix(m_gl, Glsl::kFixedProjection, &m_projection.m[0][0]);
    }
    // The vertex program divides by the size, so an empty viewport counts as one pixel.
    const float viewport[4] = {static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y),
                               static_cast<float>(std::max(m_viewport.width, 1u)),
                               static_cast<float>(std::max(m_viewport.height, 1u))};
    program->SetVec4(m_gl, Glsl::kFixedViewport, viewport);
    // The vertex program multiplies y by this, which turns the picture over for texture targets,
    // so that their first row in memory is the top one.
    program->SetFloat(m_gl, Glsl::kFixedFlipY, screen ? 1.0f : -1.0f);
    if (lighting) SetLightingUniforms(*program);
    float factor[4];
    UnpackColor(m_renderStates[Gfx::RS_TEXTUREFACTOR], factor);
    program->SetVec4(m_gl, Glsl::kFixedTextureFactor, factor);
    // Kept in 0..255: the program rounds alpha to the same whole steps before comparing, so equal
    // and not equal work exactly.
    program->SetFloat(m_gl, Glsl::kFixedAlphaRef,
                      static_cast<float>(m_renderStates[Gfx::RS_ALPHAREF] & 0xFF));
    program->SetInt(m_gl, Glsl::kFixedTexture, 0);
    return true;
}

// Fills the arrays read by the lit variants, one vec4 for each light in each array. All eight are
// sent, as the program skips a light by its kind alone.
void TGlDevice::SetLightingUniforms(TGlProgram& program) {
    float ambient[4];
    UnpackColor(m_renderStates[Gfx::RS_AMBIENT], ambient);
    program.SetVec4(m_gl, Glsl::kFixedAmbient, ambient);
    // Reads sixteen floats from diffuse on, so the material's four colours have to lie one after
    // another. The program takes them as diffuse, ambient, specular and emissive; another order of
    // the members would change the lighting without any error.
    program.SetVec4(m_gl, Glsl::kFixedMaterial, &m_material.diffuse.r, 4);
    program.SetFloat(m_gl, Glsl::kFixedPower, m_material.power);
    float eye[4];
    EyeOf(m_view, eye);
    program.SetVec4(m_gl, Glsl::kFixedEye, eye);
    float directions[8][4] = {};
    float diffuse[8][4] = {};
    float lightAmbient[8][4] = {};
    float specular[8][4] = {};
    float positions[8][4] = {};
    float attenuation[8][4] = {};
    float cones[8][4] = {};
    for (int i = 0; i < 8; ++i) {
        const TGfxLight& light = m_lights[i];
        directions[i][0] = light.direction.x;
        directions[i][1] = light.direction.y;
        directions[i][2] = light.direction.z;
        // The light's kind for the program: 1 directional, 2 point, 3 spot; 0 when it is off.
        float kind = 1.0f;
        if (light.type == Gfx::LIGHT_POINT) kind = 2.0f;
        if (light.type == Gfx::LIGHT_SPOT) kind = 3.0f;
        // The kind travels in the direction's unused fourth component; a disabled light keeps its
        // other values but is skipped.
        directions[i][3] = m_lightEnabled[i] ? kind : 0.0f;
        std::memcpy(diffuse[i], &light.diffuse, sizeof(diffuse[i]));
        std::memcpy(lightAmbient[i], &light.ambient, sizeof(lightAmbient[i]));
        std::memcpy(specular[i], &light.specular, sizeof(specular[i]));
        positions[i][0] = light.position.x;
        positions[i][1] = light.position.y;
        positions[i][2] = light.position.z;
        attenuation[i][0] = light.attenuation0;
        attenuation[i][1] = light.attenuation1;
        attenuation[i][2] = light.attenuation2;
        // The program drops the light beyond this distance, before it works out the attenuation.
        attenuation[i][3] = light.range;
        // The cones are given as full angles; the program compares cosines of their halves.
        cones[i][0] = std::cos(light.theta / 2);
        cones[i][1] = std::cos(light.phi / 2);
        // The exponent of the fall between the cones: halfway between the two cosines, a falloff
        // of 2 leaves 0.25 of the light.
        cones[i][2] = light.falloff;
    }
    program.SetVec4(m_gl, Glsl::kFixedLightDirection, directions[0], 8);
    program.SetVec4(m_gl, Glsl::kFixedLightDiffuse, diffuse[0], 8);
    program.SetVec4(m_gl, Glsl::kFixedLightAmbient, lightAmbient[0], 8);
    program.SetVec4(m_gl, Glsl::kFixedLightSpecular, specular[0], 8);
    program.SetVec4(m_gl, Glsl::kFixedLightPosition, positions[0], 8);
    program.SetVec4(m_gl, Glsl::kFixedLightAttenuation, attenuation[0], 8);
    program.SetVec4(m_gl, Glsl::kFixedLightCone, cones[0], 8);
}

// Built at the first toon draw, so a run without one does not pay for it. A failure is remembered,
// as compiling again at each draw would cost much and fail the same way; the device itself stays
// valid for fixed-function drawing.
bool TGlDevice::BuildToonProgram() {
    if (m_toon.Name()) return true;
    if (m_toonFailed) return false;
    const std::string noDefines;
    const std::string toonVertex = Glsl::Source(Glsl::kToonVertex, noDefines);
    const std::string toonFragment = Glsl::Source(Glsl::kToonFragment, noDefines);
    m_toonFailed = !m_toon.Build(m_gl, toonVertex.c_str(), toonFragment.c_str(), Glsl::kToonUniformNames,
                                 Glsl::kToonUniformCount, m_error);
    return !m_toonFailed;
}

// The counterpart of SetupFixedProgram for the toon path: one program, with the presence of its
// textures as uniforms instead of variants.
bool TGlDevice::SetupToonProgram() {
    if (!BuildToonProgram()) return false;
    // Before the uniforms, as GL sets them on the program in use.
    m_state.UseProgram(m_toon.Name());
    const bool hasCube = m_textures[0] && m_textures[0]->IsCube();
    // These three are sent at each draw, since SetTexture does not raise the input number. A plain
    // texture on stage 0 is not bound at all, and the program then uses the vertex normal
    // directly.
    m_toon.SetInt(m_gl, Glsl::kToonHasCube, hasCube && BindStageTexture(1, m_textures[0], 0) ? 1 : 0);
    m_toon.SetInt(m_gl, Glsl::kToonHasShading, BindStageTexture(2, m_textures[2], 2) ? 1 : 0);
    m_toon.SetInt(m_gl, Glsl::kToonHasTexture, BindStageTexture(3, m_textures[3], 3) ? 1 : 0);
    if (m_toon.GetInputVersion() == m_uniformInputs) return true;
    m_toon.SetInputVersion(m_uniformInputs);
    const bool screen = m_target->GetKind() == TGlSurface::Kind::BackBuffer;
    // The counts match the arrays uVs[9] and uPs[4] in the shader sources; the two have to change
    // together.
    m_toon.SetVec4(m_gl, Glsl::kToonVs, m_vsConstants[0], 9);
    m_toon.SetVec4(m_gl, Glsl::kToonPs, m_psConstants[0], 4);
    const float viewport[4] = {static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y),
                               static_cast<float>(std::max(m_viewport.width, 1u)),
                               static_cast<float>(std::max(m_viewport.height, 1u))};
    m_toon.SetVec4(m_gl, Glsl::kToonViewport, viewport);
    m_toon.SetFloat(m_gl, Glsl::kToonFlipY, screen ? 1.0f : -1.0f);
    // Units: the cube on 1 (a cube and a plain texture may not share a unit), stage 2 and stage 3.
    m_toon.SetInt(m_gl, Glsl::kToonCube, 1);
    m_toon.SetInt(m_gl, Glsl::kToonShading, 2);
    m_toon.SetInt(m_gl, Glsl::kToonTexture, 3);
    return true;
}

GLint TGlDevice::StreamVertices(const void* vertices, uint32_t vertexCount, uint32_t stride) {
    // At a whole number of strides, so that the draw starts at a vertex index instead of pointing the
    // attributes anew.
    const size_t offset = m_vertices->Write(vertices, static_cast<size_t>(vertexCount) * stride, stride);
    // Exact, as the write was aligned to the stride: offset 480 with a stride of 24 makes the draw
    // start at vertex 20.
    return static_cast<GLint>(offset / stride);
}

// Takes large draws past the stream buffer, which they would fill quickly. False means that the
// draw is small and the caller should stream it.
bool TGlDevice::UploadBulkVertices(const void* vertices, uint32_t vertexCount, uint32_t stride) {
    const size_t bytes = static_cast<size_t>(vertexCount) * stride;
    if (bytes < kBulkBytes) return false;
    if (!m_bulkVertices) m_gl.GenBuffers(1, &m_bulkVertices);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_bulkVertices);
    // New contents for the whole buffer: GL gives the draws still reading the old ones their own
    // storage instead of waiting for them.
    m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
    return true;
}

uintptr_t TGlDevice::StreamIndices(const uint16_t* indices, uint32_t count) {
    // The element binding belongs to the vertex array, so PrepareDraw has to have bound that array
    // before. The draw calls keep to this order.
    BindElements(m_indices->Name());
    const uintptr_t offset =
        m_indices->Write(indices, static_cast<size_t>(count) * sizeof(uint16_t), sizeof(uint16_t));
    // A write may make the stream a new buffer, bound in its place.
    m_elementBuffer = m_indices->Name();
    return offset;
}

// Streamed indices and the fixed quad indices take turns in this binding. Each change has to be
// noted in m_elementBuffer, or a later draw would read the wrong buffer.
void TGlDevice::BindElements(uint32_t buffer) {
    if (m_elementBuffer == buffer) return;
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    m_elementBuffer = buffer;
}

// Points the attributes at the vertices: 0 position, 1 colour, 2 texture coordinates, 3 normal, as
// the shader sources number them. The generation stands for the buffer in the comparison, so a
// stream that became a new buffer is noticed.
void TGlDevice::SetVertexLayout(uint32_t stride, uint32_t buffer, uint32_t generation) {
    auto* declaration = static_cast<TGlDeclaration*>(m_declaration.get());
    // The layout is the vertex array's state: it changes with the format, declaration and stride only.
    if (m_layout.known && m_layout.declaration == m_declaration && m_layout.fvf == m_fvf &&
        m_layout.stride == stride && m_layout.buffer == generation)
        return;
    m_layout = TVertexLayout{true, m_declaration, m_fvf, stride, generation};
    // GL ties each attribute to the buffer bound at the moment it is pointed, so this has to come
    // first.
    m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    // Starting with all of them off, an attribute the vertices lack takes the constant below
    // instead of reading an older layout's memory.
    for (GLuint i = 0; i < 4; ++i)
        m_gl.DisableVertexAttribArray(i);
    m_gl.VertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f); // no colour in the vertices: white
    m_gl.VertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f);

    auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalized, uintptr_t offset) {
        m_gl.EnableVertexAttribArray(location);
        m_gl.VertexAttribPointer(location, size, type, normalized, static_cast<GLsizei>(stride),
                                 reinterpret_cast<const void*>(offset));
    };
    if (declaration) {
        for (const TGfxVertexElement& e : declaration->elements) {
            const GLint size = e.type == Gfx::DECLTYPE_FLOAT2 ? 2 : 3;
            // A usage other than normal or texture coordinate is taken as the position.
            const GLuint location = e.usage == Gfx::DECLUSAGE_NORMAL     ? 3
                                    : e.usage == Gfx::DECLUSAGE_TEXCOORD ? 2
                                                                         : 0;
            attribute(location, size, GL_FLOAT, GL_FALSE, e.offset);
        }
        return;
    }
    // The parts lie in a fixed order: position, normal, colour, texture coordinates. Position,
    // colour and texture start at 0, 12 and 16. FindDrawnRects works out the same offsets and has
    // to stay in step.
    uintptr_t offset = 0;
    if (m_fvf & Gfx::FVF_XYZRHW) {
        attribute(0, 4, GL_FLOAT, GL_FALSE, offset);
        offset += 16;
    } else {
        attribute(0, 3, GL_FLOAT, GL_FALSE, offset);
        offset += 12;
    }
    if (m_fvf & Gfx::FVF_NORMAL) {
        attribute(3, 3, GL_FLOAT, GL_FALSE, offset);
        offset += 12;
    }
    if (m_fvf & Gfx::FVF_DIFFUSE) {
        // The colour word 0xAARRGGBB lies in memory as blue, green, red, alpha, which GL_BGRA puts
        // right; normalising turns 255 into 1.0.
        attribute(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
        offset += 4;
    }
    if (m_fvf & Gfx::FVF_TEX1) attribute(2, 2, GL_FLOAT, GL_FALSE, offset);
}

// The common first part of the draw calls. On success everything but the indices is in place, and
// first is the vertex where this draw's data begins; on false nothing may be drawn.
bool TGlDevice::PrepareDraw(const void* vertices, uint32_t vertexCount, uint32_t stride, GLint& first) {
    if (!m_valid || !vertices || stride == 0) return false;
    // Ahead of BindTarget, because deleting names also forgets the attachments, which BindTarget
    // then makes again.
    CollectGarbage();
    if (!BindTarget()) return false;
    // After the target is bound, as the row flips and the winding depend on which target it is.
    if (m_fixedStatesDirty) {
        ApplyFixedStates();
        m_fixedStatesDirty = false;
    }
    const bool toon = m_vertexShader && m_pixelShader;
    if (toon ? !SetupToonProgram() : !SetupFixedProgram()) return false;
    m_state.BindVertexArray(m_vao);
    // The bulk buffer holds this draw alone, so it starts at 0; a streamed draw starts wherever
    // the write landed. The layout needs the vertex array bound just above.
    if (UploadBulkVertices(vertices, vertexCount, stride)) {
        first = 0;
        SetVertexLayout(stride, m_bulkVertices, kBulkLayout);
    } else {
        first = StreamVertices(vertices, vertexCount, stride);
        SetVertexLayout(stride, m_vertices->Name(), m_vertices->Generation());
    }
    return true;
}

// Finds the parts of a textured rectangle where the texture has something to show, so that its
// empty areas need not be rasterised. False means that the draw has to go out whole; true with no
// rectangles means that nothing of it would be seen. Each test below gives up as soon as leaving
// pixels out could change the picture.
bool TGlDevice::FindDrawnRects(const void* vertices, uint32_t count, uint32_t stride,
                               std::vector<TGfxRect>& rects) {
    // Where the texture has no alpha, a draw that blends by the source alpha leaves the target as it
    // was (colour and alpha), as long as the stage takes its alpha from the texture; nothing else
    // may be written (depth).
    const uint32_t* rs = m_renderStates;
    const uint32_t* stage = m_stageStates[0];
    if (m_declaration || m_vertexShader || m_pixelShader || !(m_fvf & Gfx::FVF_TEX1)) return false;
    // With these factors a source alpha of 0 gives 0 * source + 1 * target: the target's own
    // colour.
    if (!rs[Gfx::RS_ALPHABLENDENABLE] || rs[Gfx::RS_SRCBLEND] != Gfx::BLEND_SRCALPHA ||
        rs[Gfx::RS_DESTBLEND] != Gfx::BLEND_INVSRCALPHA || rs[Gfx::RS_BLENDOP] != Gfx::BLENDOP_ADD)
        return false;
    // The alpha channel has to stay as well: at source alpha 0 both allowed factors are one, and
    // the source's own alpha adds nothing.
    if (rs[Gfx::RS_SEPARATEALPHABLENDENABLE] && ((rs[Gfx::RS_DESTBLENDALPHA] != Gfx::BLEND_INVSRCALPHA &&
                                                  rs[Gfx::RS_DESTBLENDALPHA] != Gfx::BLEND_ONE) ||
                                                 rs[Gfx::RS_BLENDOPALPHA] != Gfx::BLENDOP_ADD))
        return false;
    if (rs[Gfx::RS_ZENABLE] && rs[Gfx::RS_ZWRITEENABLE]) return false;
    const uint32_t alphaOp = stage[Gfx::TSS_ALPHAOP];
    const bool first = stage[Gfx::TSS_ALPHAARG1] == Gfx::TA_TEXTURE;
    const bool second = stage[Gfx::TSS_ALPHAARG2] == Gfx::TA_TEXTURE;
    // The stage's alpha has to be 0 wherever the texture's is. Selecting the texture does that,
    // and so does multiplying by it, whatever the other argument.
    const bool fromTexture =
        (alphaOp == Gfx::TOP_SELECTARG1 && first) || (alphaOp == Gfx::TOP_SELECTARG2 && second) ||
        ((alphaOp == Gfx::TOP_MODULATE || alphaOp == Gfx::TOP_MODULATE2X) && (first || second));
    // With the colour operation disabled the program puts out the vertex colour, alpha included,
    // and the texture would not count.
    if (!fromTexture || stage[Gfx::TSS_COLOROP] == Gfx::TOP_DISABLE) return false;
    const uint32_t* ss = m_samplerStates[0];
    auto plainAddress = [](uint32_t mode) {
        return mode == Gfx::TADDRESS_WRAP || mode == Gfx::TADDRESS_MIRROR || mode == Gfx::TADDRESS_CLAMP;
    };
    if (!plainAddress(ss[Gfx::SAMP_ADDRESSU]) || !plainAddress(ss[Gfx::SAMP_ADDRESSV])) return false;
    if (!m_textures[0] || m_textures[0]->IsCube()) return false;
    auto* texture = static_cast<TGlTexture*>(m_textures[0].get());
    const uint8_t* cells = nullptr;
    uint32_t columns = 0;
    uint32_t rows = 0;
    // The cover is a grid of cells over the texture, row by row; a cell other than 0 has to be
    // drawn. Without a cover there is nothing to go by.
    if (!texture->GetCover(cells, columns, rows)) return false;

    // The rectangle on the target, and the texture on it: each axis of the texture along one axis of
    // the target, the same depth (w) everywhere, so that texels map to pixels linearly.
    const bool pretransformed = (m_fvf & Gfx::FVF_XYZRHW) != 0;
    // The same order of parts as in SetVertexLayout: with a plain position and a colour, the
    // texture coordinates start at 12 + 4 = 16.
    const size_t uvOffset = (pretransformed ? 16 : 12) + ((m_fvf & Gfx::FVF_NORMAL) ? 12 : 0) +
                            ((m_fvf & Gfx::FVF_DIFFUSE) ? 4 : 0);
    // Room for six, the larger of the two counts DrawPrimitiveUP passes; a caller with more
    // vertices would write past these.
    float x[6], y[6], u[6], v[6], w[6];
    for (uint32_t i = 0; i < count; ++i) {
        const auto* vertex = static_cast<const uint8_t*>(vertices) + static_cast<size_t>(i) * stride;
        float p[4];
        // Copied byte by byte, because the caller's vertices need not be aligned for floats.
        std::memcpy(p, vertex, pretransformed ? 16 : 12);
        std::memcpy(&u[i], vertex + uvOffset, 4);
        std::memcpy(&v[i], vertex + uvOffset + 4, 4);
        if (pretransformed) {
            x[i] = p[0];
            y[i] = p[1];
            w[i] = p[3];
            continue;
        }
        float in[4] = {p[0], p[1], p[2], 1.0f};
        // The vertex program's path for row vectors, done here on the processor: world, view,
        // projection.
        for (const TGfxMatrix* m : {&m_world, &m_view, &m_projection}) {
            float out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c];
            std::memcpy(in, out, sizeof(in));
        }
        // At or behind the eye the division has no meaning. Written as a negation, the test also
        // turns away NaN.
        if (!(in[3] > 1e-6f)) return false;
        // From clip space to pixels counted from the top: -1..1 across becomes the viewport's
        // width, and y turns over.
        x[i] = m_viewport.x + (in[0] / in[3] + 1.0f) * 0.5f * m_viewport.width;
        y[i] = m_viewport.y + (1.0f - in[1] / in[3]) * 0.5f * m_viewport.height;
        w[i] = in[3];
    }
    const float left = *std::min_element(x, x + count);
    const float right = *std::max_element(x, x + count);
    const float top = *std::min_element(y, y + count);
    const float bottom = *std::max_element(y, y + count);
    if (!(right - left > 0.5f) || !(bottom - top > 0.5f)) return false;
    // The texture coordinates at the left and right edges, and at the top and bottom.
    float uAt[2] = {NAN, NAN};
    float vAt[2] = {NAN, NAN};
    auto near = [](float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; };
    for (uint32_t i = 0; i < count; ++i) {
        // A different w at a corner means perspective, and texels would no longer map evenly to
        // pixels.
        if (!near(w[i], w[0], 1e-5f * std::fabs(w[0]))) return false;
        // Each vertex has to sit on a corner of the bounding rectangle, within a thousandth of a
        // pixel; a rotated or slanted quad fails here.
        const int side = near(x[i], left, 1e-3f) ? 0 : near(x[i], right, 1e-3f) ? 1 : -1;
        const int edge = near(y[i], top, 1e-3f) ? 0 : near(y[i], bottom, 1e-3f) ? 1 : -1;
        if (side < 0 || edge < 0) return false;
        // The first vertex on an edge gives that edge its coordinate, and later ones have to
        // agree, so u depends on x alone and v on y alone. A texture turned by 90 degrees is
        // refused this way.
        if (std::isnan(uAt[side])) uAt[side] = u[i];
        if (std::isnan(vAt[edge])) vAt[edge] = v[i];
        if (!near(uAt[side], u[i], 1e-6f) || !near(vAt[edge], v[i], 1e-6f)) return false;
    }
    if (std::isnan(uAt[0]) || std::isnan(uAt[1]) || std::isnan(vAt[0]) || std::isnan(vAt[1])) return false;
    // The band calculation divides by these differences.
    if (near(uAt[0], uAt[1], 1e-7f) || near(vAt[0], vAt[1], 1e-7f)) return false;
    // Repeated across the rectangle, a texel is drawn in more than one place.
    for (float t : {uAt[0], uAt[1], vAt[0], vAt[1]})
        if (t < -1e-4f || t > 1.0f + 1e-4f) return false;

    // The target is cut into bands, one a row (and a column) of blocks, meeting at the rounded
    // pixel where the blocks meet, and the outer ones reaching two pixels past the rectangle (the
    // half-pixel offset). The cover's blocks reach a block further than the filtering: sixteen
    // texels, which covers the rounding down to an eighth of the size.
    const float textureWidth = static_cast<float>(texture->Width());
    const float textureHeight = static_cast<float>(texture->Height());
    // Smaller than an eighth, the filter would mix in texels from beyond the cover's margin: 256
    // texels need at least 32 pixels.
    if (std::fabs(right - left) < 0.125f * std::fabs(uAt[1] - uAt[0]) * textureWidth ||
        std::fabs(bottom - top) < 0.125f * std::fabs(vAt[1] - vAt[0]) * textureHeight)
        return false;
    const int targetWidth = static_cast<int>(m_target->Width());
    const int targetHeight = static_cast<int>(TargetHeight());
    TGfxRect bounds{0, 0, targetWidth, targetHeight};
    if (rs[Gfx::RS_SCISSORTESTENABLE]) {
        bounds.left = std::max(bounds.left, m_scissor.left);
        bounds.top = std::max(bounds.top, m_scissor.top);
        bounds.right = std::min(bounds.right, m_scissor.right);
        bounds.bottom = std::min(bounds.bottom, m_scissor.bottom);
    }
    // The same picture drawn in the same place as last time: the same rectangles.
    TGlTexture::TDrawnRectsMemo& memo = texture->drawnRectsMemo;
    // Everything the rectangles depend on besides the cover itself: the place on the target, the
    // texture coordinates and, beside it, the bounds.
    const float place[8] = {left, right, top, bottom, uAt[0], uAt[1], vAt[0], vAt[1]};
    const bool samePlace = memo.known && std::memcmp(memo.place, place, sizeof(place)) == 0 &&
                           memo.bounds.left == bounds.left && memo.bounds.top == bounds.top &&
                           memo.bounds.right == bounds.right && memo.bounds.bottom == bounds.bottom;
    if (samePlace) {
        rects = memo.rects;
        return memo.found;
    }
    memo.known = true;
    std::memcpy(memo.place, place, sizeof(place));
    memo.bounds = bounds;
    // Set to false before the work, so that giving up over too many pieces is remembered too and
    // not worked out again.
    memo.found = false;
    memo.rects.clear();
    auto bands = [](uint32_t count, float size, float from, float to, float edge0, float edge1) {
        // Pixel edges of each band in ascending order: bands[i] .. bands[i + 1] for block i.
        std::vector<int> edges(count + 1);
        for (uint32_t i = 0; i <= count; ++i) {
            // The last block may be cut short by the texture's end. The position is then a
            // straight mapping: on a 64-texel side with coordinates 0 to 1 drawn from 100 to 228,
            // texel 16 falls on 100 + 0.25 * 128 = 132.
            const float texel = std::min(static_cast<float>(i * TGlTexture::kCoverBlock), size);
            edges[i] =
                static_cast<int>(std::lround(edge0 + (texel / size - from) / (to - from) * (edge1 - edge0)));
        }
        // A mirrored picture gives falling edges; either way the two outer ones move outwards and
        // the inner ones stay shared.
        const bool ascending = edges[count] >= edges[0];
        (ascending ? edges[0] : edges[count]) -= 2;
        (ascending ? edges[count] : edges[0]) += 2;
        return edges;
    };
    const std::vector<int> xEdges = bands(columns, textureWidth, uAt[0], uAt[1], left, right);
    const std::vector<int> yEdges = bands(rows, textureHeight, vAt[0], vAt[1], top, bottom);
    // Covers the blocks first to last, with the ends put in order for a mirrored picture.
    // Neighbouring blocks share an edge, so the rectangles do not overlap; an overlap would blend
    // its pixels twice.
    auto span = [](const std::vector<int>& edges, uint32_t first, uint32_t last) {
        const int a = edges[first];
        const int b = edges[last + 1];
        return std::pair<int, int>{std::min(a, b), std::max(a, b)};
    };
    auto needed = [&](uint32_t column, uint32_t row) {
        return cells[static_cast<size_t>(row) * columns + column] != 0;
    };
    // Runs of drawn blocks in each row; a run under the same run of the row before extends it.
    rects.clear();
    // Rectangles that reach down to the row before and may still grow; those the current row does
    // not continue are finished.
    std::vector<std::pair<TGfxRect, uint32_t>> open; // the rectangle and the run's first column
    for (uint32_t row = 0; row < rows; ++row) {
        std::vector<std::pair<TGfxRect, uint32_t>> next;
        for (uint32_t column = 0; column < columns;) {
            if (!needed(column, row)) {
                ++column;
                continue;
            }
            const uint32_t start = column;
            while (column < columns && needed(column, row))
                ++column;
            const auto [x0, x1] = span(xEdges, start, column - 1);
            const auto [y0, y1] = span(yEdges, row, row);
            TGfxRect run{x0, y0, x1, y1};
            // The same first column and the same sides mean the same run of blocks, so the two
            // join into one rectangle.
            auto above = std::find_if(open.begin(), open.end(), [&](const auto& r) {
                return r.second == start && r.first.left == run.left && r.first.right == run.right;
            });
            if (above != open.end()) {
                // Either may be the upper one, as a picture drawn upside down walks its rows up
                // the target.
                run.top = std::min(run.top, above->first.top);
                run.bottom = std::max(run.bottom, above->first.bottom);
                open.erase(above);
            }
            next.emplace_back(run, start);
        }
        for (const auto& r : open)
            rects.push_back(r.first);
        open = std::move(next);
    }
    for (const auto& r : open)
        rects.push_back(r.first);
    // Too many pieces: one draw as it was.
    if (rects.size() > 64) return false;
    // DrawInRects replaces the scissor with these rectangles, so the scissor of the render states
    // has to be worked in here, along with the target's borders.
    std::vector<TGfxRect> clipped;
    for (const TGfxRect& r : rects) {
        const TGfxRect c{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                         std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom)};
        if (c.left < c.right && c.top < c.bottom) clipped.push_back(c);
    }
    rects = std::move(clipped);
    memo.found = true;
    memo.rects = rects;
    return true;
}

// Issues the same draw once for each rectangle with the scissor around it. The vertices are
// uploaded already, so a further rectangle costs a scissor change and a draw call; an empty list
// draws nothing.
template <typename TDraw> void TGlDevice::DrawInRects(const std::vector<TGfxRect>& rects, TDraw&& draw) {
    const bool screen = m_target->GetKind() == TGlSurface::Kind::BackBuffer;
    const int height = static_cast<int>(TargetHeight());
    m_state.Enable(GL_SCISSOR_TEST, true);
    for (const TGfxRect& r : rects) {
        m_state.Scissor(r.left, screen ? height - r.bottom : r.top, r.right - r.left, r.bottom - r.top);
        draw();
    }
    m_fixedStatesDirty = true; // the next draw takes the scissor of the render states again
}

TGfxResult TGlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride) {
    const uint32_t count = VerticesOf(type, primitiveCount);
    if (count == 0) return Gfx::ERR_INVALIDCALL;
    // With drawing off the arguments are still checked, so a caller gets the same answer for bad
    // ones as it would while drawing.
    if (ScreenOff()) return m_valid && vertices && stride != 0 ? Gfx::OK : Gfx::ERR_INVALIDCALL;
    GLint first = 0;
    if (!PrepareDraw(vertices, count, stride, first)) return Gfx::ERR_INVALIDCALL;
    const auto drawAll = [&] { m_gl.DrawArrays(PrimitiveMode(type), first, static_cast<GLsizei>(count)); };
    // Two triangles as a list or fan are the shapes tried for cutting. FindDrawnRects verifies
    // that the vertices really lie on a rectangle's corners, and relies on the count being no more
    // than six.
    const bool oneRectangle =
        (type == Gfx::PT_TRIANGLELIST && count == 6) || (type == Gfx::PT_TRIANGLEFAN && count == 4);
    if (oneRectangle && FindDrawnRects(vertices, count, stride, m_drawnRects))
        DrawInRects(m_drawnRects, drawAll);
    else
        drawAll();
    return Gfx::OK;
}

TGfxResult TGlDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t primitiveCount, const uint16_t* indices,
                                             uint32_t indexFormat, const void* vertices, uint32_t stride) {
    const uint32_t count = VerticesOf(type, primitiveCount);
    if (count == 0 || !indices || indexFormat != Gfx::FMT_INDEX16) return Gfx::ERR_INVALIDCALL;
    // Indices count from the start of the vertex array, so the vertices before minIndex are
    // uploaded as well: minIndex 10 with 4 vertices uploads 14.
    const uint32_t used = minIndex + vertexCount;
    // Checked before anything is sent: an index past the uploaded vertices would read another
    // draw's data from the stream.
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] >= used) return Gfx::ERR_INVALIDCALL;
    if (ScreenOff()) return m_valid && vertices && stride != 0 ? Gfx::OK : Gfx::ERR_INVALIDCALL;
    GLint first = 0;
    if (!PrepareDraw(vertices, used, stride, first)) return Gfx::ERR_INVALIDCALL;
    // After PrepareDraw, which binds the vertex array that holds the element binding. GL adds
    // first to each index, so index 3 with first at 20 reads vertex 23 and the indices need no
    // rewriting.
    const uintptr_t offset = StreamIndices(indices, count);
    // Every index is below `used` (checked above): the range spares the driver looking for it.
    m_gl.DrawRangeElementsBaseVertex(PrimitiveMode(type), 0, used - 1, static_cast<GLsizei>(count),
                                     GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset), first);
    return Gfx::OK;
}

TGfxResult TGlDevice::DrawQuadsUP(uint32_t quadCount, const void* vertices, uint32_t stride) {
    // The limit is the number of quads in the shared index buffer, which is filled once for the
    // largest draw.
    if (quadCount == 0 || quadCount > kMaxQuadsPerDraw) return Gfx::ERR_INVALIDCALL;
    if (ScreenOff()) return m_valid && vertices && stride != 0 ? Gfx::OK : Gfx::ERR_INVALIDCALL;
    GLint first = 0;
    if (!PrepareDraw(vertices, quadCount * 4, stride, first)) return Gfx::ERR_INVALIDCALL;
    // Made at the first quad draw. A smaller draw uses the front of the same buffer, as the
    // indices of quad n do not depend on how many follow.
    if (!m_quadIndices) {
        m_gl.GenBuffers(1, &m_quadIndices);
        BindElements(m_quadIndices);
        m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                        static_cast<GLsizeiptr>(static_cast<size_t>(kMaxQuadsPerDraw) * 6 * sizeof(uint16_t)),
                        GetQuadIndices(), GL_STATIC_DRAW);
    }
    BindElements(m_quadIndices);
    // The range lets the driver skip looking for the largest index.
    m_gl.DrawRangeElementsBaseVertex(GL_TRIANGLES, 0, quadCount * 4 - 1, static_cast<GLsizei>(quadCount * 6),
                                     GL_UNSIGNED_SHORT, nullptr, first);
    return Gfx::OK;
}

// --- Resources ---

TGfxResult TGlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, std::shared_ptr<TGfxTexture>& texture) {
    // Emptied first, so that a refused call leaves no older texture in the caller's hands.
    texture.reset();
    TGfxCaps caps;
    GetCaps(caps);
    if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight)
        return Gfx::ERR_INVALIDCALL;
    // Only the render-target bit matters for the format; other usage bits do not narrow the
    // choice.
    if (!CheckTextureFormat(format, usage & Gfx::USAGE_RENDERTARGET)) return Gfx::ERR_INVALIDCALL;
    if ((usage & Gfx::USAGE_RENDERTARGET) && pool != Gfx::POOL_DEFAULT) return Gfx::ERR_INVALIDCALL;
    texture = std::make_shared<TGlTexture>(width, height, levels, usage, format, pool, m_garbage);
    return Gfx::OK;
}

TGfxResult TGlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                        uint32_t pool, std::shared_ptr<TGfxCubeTexture>& texture) {
    texture.reset();
    if (edge == 0 || (usage & Gfx::USAGE_RENDERTARGET) || !CheckTextureFormat(format, 0))
        return Gfx::ERR_INVALIDCALL;
    // The constructor only allocates memory. The GL texture comes with the first Prepare, so
    // creating one needs no context.
    texture = std::make_shared<TGlCubeTexture>(edge, levels, format, pool, m_garbage);
    return Gfx::OK;
}

TGfxResult TGlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                                bool, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    if (width == 0 || height == 0) return Gfx::ERR_INVALIDCALL;
    // The device handles these three depth formats. The unnamed parameters of this call have no
    // effect.
    if (format != Gfx::FMT_D16 && format != Gfx::FMT_D32 && format != Gfx::FMT_D24S8)
        return Gfx::ERR_INVALIDCALL;
    surface = std::make_shared<TGlSurface>(TGlSurface::Kind::Depth, width, height, format, Gfx::POOL_DEFAULT,
                                           m_garbage);
    return Gfx::OK;
}

TGfxResult TGlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                  uint32_t pool, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    // Any format with a known pixel size will do, as the surface lives in memory; this is the kind
    // GetRenderTargetData writes to.
    if (width == 0 || height == 0 || Gfx::BytesPerPixel(format) == 0) return Gfx::ERR_INVALIDCALL;
    surface = std::make_shared<TGlSurface>(TGlSurface::Kind::Memory, width, height, format, pool, m_garbage);
    return Gfx::OK;
}

// --- Targets ---

TGfxResult TGlDevice::GetBackBuffer(std::shared_ptr<TGfxSurface>& surface) {
    surface = m_backBuffer;
    return Gfx::OK;
}

TGfxResult TGlDevice::GetRenderTarget(uint32_t index, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    if (index != 0) return Gfx::ERR_NOTAVAILABLE;
    surface = m_target;
    return Gfx::OK;
}

TGfxResult TGlDevice::SetRenderTarget(uint32_t index, const std::shared_ptr<TGfxSurface>& surface) {
    // A null surface is refused along with foreign ones, so m_target stays set and the drawing
    // code uses it without a test.
    auto target = std::dynamic_pointer_cast<TGlSurface>(surface);
    if (index != 0 || !target) return Gfx::ERR_INVALIDCALL;
    const bool isTexture =
        target->GetKind() == TGlSurface::Kind::TextureLevel && target->Texture()->IsRenderTarget();
    if (target->GetKind() != TGlSurface::Kind::BackBuffer && !isTexture) return Gfx::ERR_INVALIDCALL;
    m_target = target;
    // As on the fixed-function device, a new target brings a viewport over all of it.
    m_viewport = TGfxViewport{0, 0, m_target->Width(), m_target->Height(), 0.0f, 1.0f};
    // The target decides the row flip, the winding and the viewport uniform, so both marks go up.
    StatesChanged();
    return Gfx::OK;
}

TGfxResult TGlDevice::GetDepthStencilSurface(std::shared_ptr<TGfxSurface>& surface) {
    surface = m_depth;
    return m_depth ? Gfx::OK : Gfx::ERR_NOTAVAILABLE;
}

TGfxResult TGlDevice::SetDepthStencilSurface(const std::shared_ptr<TGfxSurface>& surface) {
    // Null is allowed and means no depth surface; a texture target then uses its private depth
    // buffer.
    auto depth = std::dynamic_pointer_cast<TGlSurface>(surface);
    if (surface && (!depth || (depth->GetKind() != TGlSurface::Kind::Depth &&
                               depth->GetKind() != TGlSurface::Kind::ScreenDepth)))
        return Gfx::ERR_INVALIDCALL;
    // No mark is needed, because BindTarget compares the attachments at each draw. It also checks
    // the size, so the order of setting target and depth does not matter.
    m_depth = depth;
    return Gfx::OK;
}

TGfxResult TGlDevice::GetRenderTargetData(const std::shared_ptr<TGfxSurface>& source,
                                          const std::shared_ptr<TGfxSurface>& destination) {
    auto from = std::dynamic_pointer_cast<TGlSurface>(source);
    auto to = std::dynamic_pointer_cast<TGlSurface>(destination);
    if (!m_valid || !from || !to || to->GetKind() != TGlSurface::Kind::Memory) return Gfx::ERR_INVALIDCALL;
    if (from->Width() != to->Width() || from->Height() != to->Height()) return Gfx::ERR_INVALIDCALL;
    TGfxSurfaceDesc desc;
    to->GetDesc(desc);
    // The rows are read as four-byte pixels and copied unconverted, so the destination has to have
    // that size.
    if (Gfx::BytesPerPixel(desc.format) != 4) return Gfx::ERR_INVALIDCALL;
    const bool screen = from->GetKind() == TGlSurface::Kind::BackBuffer;
    if (screen && m_screenFramebuffer) {
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_screenFramebuffer);
        m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    } else if (screen) {
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // A window without a back buffer holds its picture in the front one.
        GLint doubleBuffered = GL_TRUE;
        m_gl.GetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
        m_gl.ReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
    } else {
        if (from->GetKind() != TGlSurface::Kind::TextureLevel || !from->Texture()->IsRenderTarget())
            return Gfx::ERR_INVALIDCALL;
        // Through Prepare, so that a texture that has no GL name yet gets one before it is
        // attached.
        const uint32_t name = from->Texture()->Prepare(m_gl, m_state, 0);
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
        m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name,
                                  static_cast<GLint>(from->Level()));
        m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    const uint32_t width = to->Width();
    const uint32_t height = to->Height();
    const GLenum format =
        desc.format == Gfx::FMT_A8B8G8R8 || desc.format == Gfx::FMT_X8B8G8R8 ? GL_RGBA : GL_BGRA;
    // With the reversed packed type, GL delivers each pixel as a 0xAARRGGBB word, the layout of
    // the engine's formats.
    const GLenum type = format == GL_RGBA ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT_8_8_8_8_REV;
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL's screen rows run bottom up; texture targets were drawn in the engine's row order.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    // Waits until the drawing before it is finished, so calling this often holds up the frame.
    m_gl.ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), format, type,
                    rows.data());
    // Only the read binding was changed, so what m_state remembers about the draw framebuffer
    // still holds.
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        // On a screen 600 high, the top row 0 comes from GL's row 599. The destination's rows may
        // be padded, hence its own pitch in the copy.
        const uint32_t sourceRow = screen ? height - 1 - y : y;
        std::memcpy(to->Bits() + static_cast<size_t>(y) * to->Pitch(), rows.data() + sourceRow * rowBytes,
                    rowBytes);
    }
    return Gfx::OK;
}

// --- Cursor and window ---

void TGlDevice::ResetCursor() {
    if (!m_cursor) return;
    SDL_FreeCursor(m_cursor);
    m_cursor = nullptr;
}

TGfxResult TGlDevice::SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                          const std::shared_ptr<TGfxSurface>& image) {
    if (!image) return Gfx::ERR_INVALIDCALL;
    TGfxSurfaceDesc desc;
    image->GetDesc(desc);
    if (desc.format != Gfx::FMT_A8R8G8B8 && desc.format != Gfx::FMT_X8R8G8B8) return Gfx::ERR_INVALIDCALL;
    TGfxLockedRect locked;
    if (Gfx::Failed(image->LockRect(locked, nullptr, Gfx::LOCK_READONLY))) return Gfx::ERR_INVALIDCALL;
    // SDL uses the locked memory in place, so the image stays locked until the cursor has been
    // made and this surface freed.
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(locked.bits, static_cast<int>(desc.width),
                                                             static_cast<int>(desc.height), 32, locked.pitch,
                                                             SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor =
        pixels ? SDL_CreateColorCursor(pixels, static_cast<int>(hotX), static_cast<int>(hotY)) : nullptr;
    if (pixels) SDL_FreeSurface(pixels);
    image->UnlockRect();
    // The previous cursor is still in place at this point, so a failure changes nothing.
    if (!cursor) return Gfx::ERR_NOTAVAILABLE;
    // The new cursor is set before the old one is freed, so the active cursor is not the one being
    // destroyed.
    SDL_SetCursor(cursor);
    ResetCursor();
    m_cursor = cursor;
    return Gfx::OK;
}

void TGlDevice::SetCursorPosition(int x, int y) {
    if (m_window) SDL_WarpMouseInWindow(m_window, x, y);
}

void TGlDevice::GetCursorPosition(int& x, int& y) const {
    x = 0;
    y = 0;
    if (!m_window) return;
    // SDL's window-relative position follows the mouse only while it is over the window; otherwise
    // it is worked out from the desktop position.
    if (SDL_GetMouseFocus() == m_window) {
        SDL_GetMouseState(&x, &y);
    } else {
        int windowX = 0;
        int windowY = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(m_window, &windowX, &windowY);
        x -= windowX;
        y -= windowY;
    }
    // The screen may be shown scaled in the window: the point is the screen's under the mouse.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    const auto screenWidth = static_cast<int32_t>(m_backBuffer->Width());
    const auto screenHeight = static_cast<int32_t>(m_backBuffer->Height());
    const TRect area = TRect::FitCentred(screenWidth, screenHeight, width, height);
    // An empty area would mean dividing by zero; the window's own coordinates are returned then.
    if (area.right <= area.left || area.bottom <= area.top) return;
    // With the screen 800 wide shown from 240 to 1680, a mouse at 960 gives 720 * 800 / 1440 =
    // 400. The product is taken in 64 bits, and a mouse on the bands gives a point outside the
    // screen.
    x = static_cast<int>(int64_t(x - area.left) * screenWidth / (area.right - area.left));
    y = static_cast<int>(int64_t(y - area.top) * screenHeight / (area.bottom - area.top));
}

void TGlDevice::GetClientSize(int& width, int& height) const {
    width = 0;
    height = 0;
    // In window units, as the mouse uses them; on a scaled display these can differ from the
    // pixels that FitScreen works with.
    if (m_window) SDL_GetWindowSize(m_window, &width, &height);
}

// --- Queries: resource statistics exist only on the debug runtime of the original device ---

TGfxResult TGlDevice::CreateQuery(uint32_t, std::shared_ptr<TGfxResource>& query) {
    // No query is ever handed out, so the two calls below have none to accept and refuse whatever
    // they are given.
    query.reset();
    return Gfx::ERR_NOTAVAILABLE;
}

TGfxResult TGlDevice::IssueQueryEnd(const std::shared_ptr<TGfxResource>&) {
    return Gfx::ERR_INVALIDCALL;
}

TGfxResult TGlDevice::GetQueryData(const std::shared_ptr<TGfxResource>&, void*, uint32_t, bool) {
    return Gfx::ERR_INVALIDCALL;
}

} // namespace TS50
