// The back end over the recording device: what reaches the device, in which order, and when.
#include "core/base/TTraceLog.h"
#include "core/render/TRendererImpl.h"
#include "core/system/Settings.h"
#include "core/system/TLoader.h"
#include "platform/record/TMemorySurface.h"
#include "platform/record/TNullDevice.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/platform/record/GfxTestTextures.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

using namespace TS50;

namespace {

// DrawPrimitives gets these vertices as plain memory, so field order and size are the contract: 12
// bytes of position, 4 of colour and 8 of texture coordinates make the 24-byte stride that
// k2dVertex is expected to send.
struct Vertex2d {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The corners run around the edge, which a triangle fan needs: four vertices give the triangles
// 0-1-2 and 0-2-3. IndexedDrawCountsIndices spells out the same two triangles as a list.
const Vertex2d kQuad[4] = {{0, 0, 0.1f, 0xFFFFFFFF, 0, 0},
                           {1, 0, 0.1f, 0xFFFFFFFF, 1, 0},
                           {1, 1, 0.1f, 0xFFFFFFFF, 1, 1},
                           {0, 1, 0.1f, 0xFFFFFFFF, 0, 1}};

// The calls that StateCalls keeps. SetFVF, viewport, scissor and draw calls are left out, so tests
// that compare state lists don't notice those.
const std::set<std::string> kStateOps = {"SetRenderState", "SetTextureStageState", "SetSamplerState",
                                         "SetTexture",     "LightEnable",          "SetLight",
                                         "SetMaterial"};

class RendererImplTest : public ::testing::Test {
protected:
    // The device is declared before impl and is therefore built first; swapping the two members
    // would hand impl an empty pointer.
    explicit RendererImplTest(uint32_t width = 640, uint32_t height = 480)
        : device(std::make_shared<TRecordingDevice>(width, height)), impl(device) {}

    // What a default 2D effect hands over before each draw.
    // blendMode: the number effects store.
    void Set2dEffectStates(int blendMode = 0) {
        impl.SetFilter(kFilterLinear);
        impl.SetAddressMode(kAddressClamp, kAddressClamp, 0);
        impl.SetBlendMode(static_cast<TBlendMode>(blendMode));
        impl.SetBlendSwitch(true);
        impl.SetAlphaWrite(true);
        // Modes 1 and 5 go without an alpha test. With the reference 1, a pixel passes when its
        // alpha is at least 1, so just the fully transparent ones are dropped; AlphaTestOnAndOff
        // checks both settings.
        impl.SetAlphaTest(blendMode == 1 || blendMode == 5 ? 0 : 1);
        impl.SetCullMode(kCullNone);
        impl.SetDepthTest(false);
        impl.SetDepthWrite(false);
    }

    void DrawQuad() { impl.DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, kQuad, 4); }

    // Keeps the order of the calls, so comparing two results checks the sequence as well as the
    // values.
    std::vector<std::string> StateCalls() const {
        std::vector<std::string> lines;
        for (const TGfxCall& call : device->Calls())
            if (kStateOps.count(call.op)) lines.push_back(call.ToString());
        return lines;
    }

    // The last value sent for each render state.
    std::map<uint32_t, uint32_t> RenderStates() const {
        // Later calls overwrite earlier ones. A state that was not sent since the last ClearCalls
        // has no entry, and indexing the returned map with it yields 0; use count() where "not
        // sent" and "sent as 0" must differ.
        std::map<uint32_t, uint32_t> states;
        for (const TGfxCall& call : device->Calls())
            if (call.op == "SetRenderState")
                states[static_cast<uint32_t>(call.args[0])] = static_cast<uint32_t>(call.args[1]);
        return states;
    }

    // Returns null when the operation was not recorded. The pointer leads into the recorded list,
    // so read it before ClearCalls or another device call changes that list.
    const TGfxCall* LastCall(const std::string& op) const {
        const TGfxCall* found = nullptr;
        for (const TGfxCall& call : device->Calls())
            if (call.op == op) found = &call;
        return found;
    }

    // Shared with impl, so a test can script failures and read the log while the renderer is using
    // the same device.
    std::shared_ptr<TRecordingDevice> device;
    TRendererImpl impl;
    GfxTestTextures textures;
};

} // namespace

// The first draw of each round fills the renderer's memory of what the device holds; the second
// asks for the same settings and must add nothing. It runs once without a texture and once with
// one.
TEST_F(RendererImplTest, SecondIdenticalDrawSendsNoState) {
    std::shared_ptr<TGfxTexture> pixels;
    device->CreateTexture(4, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels);
    const auto texture = textures.Make(pixels, 4, 4);
    for (const auto& bound : {std::shared_ptr<TTexture>(), texture}) {
        Set2dEffectStates();
        impl.SetTexture(bound);
        DrawQuad();
        // Drops the calls of the first draw, which include the change from no texture to a texture
        // in the second round.
        device->ClearCalls();
        Set2dEffectStates();
        impl.SetTexture(bound);
        DrawQuad();
        EXPECT_EQ(StateCalls(), std::vector<std::string>{});
        // Shows that the state list is empty because nothing changed, not because the draw was
        // skipped.
        EXPECT_EQ(device->Count("DrawPrimitiveUP"), 1u);
    }
}

// The two texture objects differ but share the device texture and the key, so switching between
// them must not cause a second bind. Since both are shared, the test does not tell which of them
// decides the match.
TEST_F(RendererImplTest, TwoTexturesSharingPixelsBindStageZeroOnce) {
    std::shared_ptr<TGfxTexture> pixels;
    device->CreateTexture(4, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels);
    const auto key = std::make_shared<int>(7);
    const auto first = textures.Make(pixels, 4, 4, false, key);
    const auto second = textures.Make(pixels, 4, 4, false, key);
    Set2dEffectStates();
    impl.SetTexture(first);
    DrawQuad();
    impl.SetTexture(second);
    DrawQuad();
    EXPECT_EQ(device->Count("SetTexture"), 1u);
}

// A reset wipes the device's state, so the renderer must forget what it believes was sent. Light,
// ambient colour and material are set before the reset and not again, so the renderer has to keep
// their values itself and send them with the next draw.
TEST_F(RendererImplTest, ResetMakesEveryStateGoOutAgain) {
    TLight light;
    impl.SetLight(0, light);
    impl.SetAmbientColor(0.5f, 0.5f, 0.5f, 1.0f);
    TGfxMaterial material;
    material.diffuse = {1, 0, 0, 1};
    impl.SetMaterial(material);
    Set2dEffectStates();
    impl.SetDepthTest(true);
    DrawQuad();
    const std::vector<std::string> first = StateCalls();

    device->ClearCalls();
    impl.OnDeviceEvent(kDeviceResetBegin);
    // The start of the reset switches off the light that was set above.
    EXPECT_EQ(device->Lines("LightEnable"), std::vector<std::string>{"LightEnable 0 0"});
    impl.OnDeviceEvent(kDeviceResetDone);
    // Removes whatever the reset itself sent, so that the comparison below covers the second round
    // of settings and its draw.
    device->ClearCalls();
    Set2dEffectStates();
    impl.SetDepthTest(true);
    DrawQuad();
    EXPECT_EQ(StateCalls(), first);
    // The two lists would also be equal if both lacked the same state, so the important ones are
    // looked up by name as well.
    const auto states = RenderStates();
    for (uint32_t state :
         {Gfx::RS_AMBIENT, Gfx::RS_ZENABLE, Gfx::RS_ZWRITEENABLE, Gfx::RS_ZFUNC, Gfx::RS_ALPHABLENDENABLE,
          Gfx::RS_SRCBLEND, Gfx::RS_ALPHATESTENABLE, Gfx::RS_CULLMODE})
        EXPECT_TRUE(states.count(state)) << "render state " << state;
    EXPECT_EQ(device->Count("SetMaterial"), 1u);
    EXPECT_EQ(device->Count("SetLight"), 1u);
}

// One row of the blend table: the settings handed to the renderer and the six render states they
// must leave behind.
struct BlendCase {
    int mode;
    bool blendSwitch;
    bool alphaWrite;
    // Reported by the device as its description; mode 6 gives different states for some adapters.
    const char* adapter;
    // Final values of SEPARATEALPHABLENDENABLE, ALPHABLENDENABLE, SRCBLEND, DESTBLEND, SRCBLENDALPHA,
    // DESTBLENDALPHA; -1 when the state is not sent at all.
    int expected[6];
};

// Each row gets its own device and renderer, so nothing remembered from an earlier row can hide a
// state or add one.
TEST(RendererImplBlend, ModesLeaveTheTabledStates) {
    constexpr int N = -1;
    // In both rows with the blend switch off, SRCBLEND and DESTBLEND end as 1 and 2; in both rows
    // with alpha write off, the alpha factors do. Mode 1 turns blending off either way, but sends
    // colour factors only with the switch off. For the two named adapters mode 6 drops separate
    // alpha and uses 2, 2 in place of 5, 6. Mode 7 is unknown and sends just the alpha factors.
    const BlendCase cases[] = {
        {0, true, true, "", {0, 1, 5, 6, 2, 1}},
        {1, true, true, "", {0, 0, N, N, 2, 1}},
        {1, false, true, "", {0, 0, 1, 2, 2, 1}},
        {2, true, true, "", {0, 1, 5, 2, 2, 1}},
        {3, true, true, "", {0, 1, 1, 4, 2, 1}},
        {4, true, true, "", {0, 1, 1, 3, 2, 1}},
        {5, true, true, "", {1, 1, 2, 1, 2, 1}},
        {5, true, false, "", {1, 1, 2, 1, 1, 2}},
        {6, true, true, "", {1, 1, 5, 6, 2, 2}},
        {6, false, false, "", {1, 1, 1, 2, 1, 2}},
        {6, true, true, "ATI Radeon 9600 XT", {0, 1, 2, 2, 2, 1}},
        {6, true, true, "Mirage 3 Graphics", {0, 1, 2, 2, 2, 1}},
        {7, true, true, "", {N, N, N, N, 2, 1}},
    };
    // The order must match the columns of BlendCase::expected, since both are read with the same
    // index.
    const uint32_t names[6] = {Gfx::RS_SEPARATEALPHABLENDENABLE,
                               Gfx::RS_ALPHABLENDENABLE,
                               Gfx::RS_SRCBLEND,
                               Gfx::RS_DESTBLEND,
                               Gfx::RS_SRCBLENDALPHA,
                               Gfx::RS_DESTBLENDALPHA};
    for (const BlendCase& c : cases) {
        auto device = std::make_shared<TRecordingDevice>();
        // Set before the renderer is built, so the name is in place whenever the renderer asks for
        // it.
        device->SetAdapterDescription(c.adapter);
        TRendererImpl impl(device);
        impl.SetBlendMode(static_cast<TBlendMode>(c.mode));
        impl.SetBlendSwitch(c.blendSwitch);
        impl.SetAlphaWrite(c.alphaWrite);
        impl.DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, kQuad, 4);
        std::map<uint32_t, uint32_t> last;
        for (const TGfxCall& call : device->Calls())
            if (call.op == "SetRenderState")
                last[static_cast<uint32_t>(call.args[0])] = static_cast<uint32_t>(call.args[1]);
        for (int i = 0; i < 6; ++i) {
            // The lookup goes through count() because indexing alone would turn a missing state
            // into 0, which is a valid expected value here.
            const int actual = last.count(names[i]) ? static_cast<int>(last[names[i]]) : N;
            EXPECT_EQ(actual, c.expected[i])
                << "mode " << c.mode << " switch " << c.blendSwitch << " alpha write " << c.alphaWrite
                << " adapter '" << c.adapter << "' state " << names[i];
        }
    }
}

// Mode 5 needs separate alpha blending and mode 0 must not inherit it. The log is not cleared
// between draws, so the exact list 0, 1, 0 also proves that each change is sent once.
TEST_F(RendererImplTest, BlendModeZeroToFiveAndBackTogglesSeparateAlpha) {
    for (int mode : {0, 5, 0}) {
        Set2dEffectStates(mode);
        DrawQuad();
    }
    std::vector<int64_t> separate;
    for (const TGfxCall& call : device->Calls())
        if (call.op == "SetRenderState" && call.args[0] == Gfx::RS_SEPARATEALPHABLENDENABLE)
            separate.push_back(call.args[1]);
    EXPECT_EQ(separate, (std::vector<int64_t>{0, 1, 0}));
}

// The same renderer goes through the modes one after another, so each row also checks that the
// stage settings of the mode before it are replaced.
TEST_F(RendererImplTest, StageZeroAlphaFollowsTheBlendMode) {
    const struct {
        int mode;
        uint32_t arg;
        uint32_t op;
    } cases[] = {{0, Gfx::TA_TEXTURE, Gfx::TOP_MODULATE},
                 {1, Gfx::TA_TFACTOR, Gfx::TOP_SELECTARG1},
                 {3, Gfx::TA_TFACTOR, Gfx::TOP_SELECTARG1},
                 {5, Gfx::TA_TEXTURE, Gfx::TOP_SELECTARG1},
                 {2, Gfx::TA_TEXTURE, Gfx::TOP_MODULATE}};
    for (const auto& c : cases) {
        Set2dEffectStates(c.mode);
        DrawQuad();
        uint32_t arg = 0;
        uint32_t op = 0;
        // Reads the whole log and lets the last value win. Modes 1 and 3 expect the same pair, so
        // the renderer may send nothing for the second of them and the older value still counts.
        for (const TGfxCall& call : device->Calls()) {
            // The arguments are stage, state and value; other stages are skipped because they have
            // alpha settings of their own.
            if (call.op != "SetTextureStageState" || call.args[0] != 0) continue;
            if (call.args[1] == Gfx::TSS_ALPHAARG1) arg = static_cast<uint32_t>(call.args[2]);
            if (call.args[1] == Gfx::TSS_ALPHAOP) op = static_cast<uint32_t>(call.args[2]);
        }
        EXPECT_EQ(arg, c.arg) << "mode " << c.mode;
        EXPECT_EQ(op, c.op) << "mode " << c.mode;
    }
}

TEST_F(RendererImplTest, AlphaTestOnAndOff) {
    Set2dEffectStates(0);
    DrawQuad();
    EXPECT_EQ(RenderStates()[Gfx::RS_ALPHATESTENABLE], 1u);
    EXPECT_EQ(RenderStates()[Gfx::RS_ALPHAREF], 1u);
    EXPECT_EQ(RenderStates()[Gfx::RS_ALPHAFUNC], Gfx::CMP_GREATEREQUAL);
    device->ClearCalls();
    impl.SetAlphaTest(0);
    DrawQuad();
    // Turning the test off takes this one call: the reference and the comparison are not sent
    // again, as they have no effect while the test is disabled.
    EXPECT_EQ(device->Lines("SetRenderState"), std::vector<std::string>{"SetRenderState 15 0"});
}

// First the number of primitives made from a vertex count, then the vertex format and stride of
// each vertex kind.
TEST_F(RendererImplTest, PrimitiveCountsAndLayoutsPerKind) {
    // Strips and fans give count - 2 triangles (6 gives 4, 5 gives 3) and a line strip count - 1
    // lines (5 gives 4). Lists divide and drop the remainder: 7 vertices are 7 / 3 = 2 triangles
    // or 7 / 2 = 3 lines.
    const struct {
        uint32_t type;
        int count;
        uint32_t primitives;
    } counts[] = {{Gfx::PT_TRIANGLESTRIP, 6, 4}, {Gfx::PT_TRIANGLELIST, 7, 2}, {Gfx::PT_LINELIST, 7, 3},
                  {Gfx::PT_LINESTRIP, 5, 4},     {Gfx::PT_TRIANGLEFAN, 5, 3},  {Gfx::PT_POINTLIST, 3, 3}};
    // Room for eight vertices of 32 bytes, the largest stride, so no count or kind below reads
    // past the end.
    static const uint8_t bytes[8 * 32] = {};
    for (const auto& c : counts) {
        device->ClearCalls();
        impl.DrawPrimitives(c.type, TRendererImpl::k2dVertex, bytes, c.count);
        const TGfxCall* draw = LastCall("DrawPrimitiveUP");
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->args[1], c.primitives) << "type " << c.type << " count " << c.count;
    }
    // The strides are the sums of the parts: 12 + 12 + 8 = 32 with a normal, 12 + 4 + 8 = 24 with
    // a colour, and 16 + 4 + 8 = 28 for the screen kind, whose position has a fourth float.
    const struct {
        VertexKind kind;
        uint32_t fvf;
        uint32_t stride;
    } kinds[] = {{kLitVertex, Gfx::FVF_XYZ | Gfx::FVF_NORMAL | Gfx::FVF_TEX1, 32},
                 {kColorVertex, Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1, 24},
                 {k2dVertex, Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1, 24},
                 {kScreenVertex, Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1, 28}};
    impl.SetShadeMode(2);
    for (const auto& k : kinds) {
        device->ClearCalls();
        impl.DrawPrimitives(Gfx::PT_TRIANGLELIST, k.kind, bytes, 3);
        EXPECT_EQ(LastCall("SetFVF")->args[0], k.fvf) << "kind " << k.kind;
        EXPECT_EQ(LastCall("DrawPrimitiveUP")->args[2], k.stride) << "kind " << k.kind;
        // The log is cleared for each kind, so a kind that follows another unlit one may send no
        // lighting state at all; the map then reads 0, which is the value expected.
        EXPECT_EQ(RenderStates()[Gfx::RS_LIGHTING], k.kind == 0 ? 1u : 0u) << "kind " << k.kind;
    }
}

// With indices the primitive count comes from the six indices, 6 / 3 = 2, while the four vertices
// are passed on as the range the indices may use.
TEST_F(RendererImplTest, IndexedDrawCountsIndices) {
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    impl.DrawIndexedPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, kQuad, 4, indices, 6);
    const TGfxCall* draw = LastCall("DrawIndexedPrimitiveUP");
    ASSERT_NE(draw, nullptr);
    // Compares type, lowest index, vertex count, primitive count, index format and stride;
    // anything recorded after these six is left out.
    EXPECT_EQ(std::vector<int64_t>(draw->args.begin(), draw->args.begin() + 6),
              (std::vector<int64_t>{Gfx::PT_TRIANGLELIST, 0, 4, 2, Gfx::FMT_INDEX16, 24}));
}

// Two modes use wireframe differently: mode 4 returns to solid filling within the same draw, mode
// 0 leaves wireframe on.
TEST_F(RendererImplTest, WireframeShadeModes) {
    static const uint8_t lit[3 * 32] = {};
    impl.SetShadeMode(4);
    impl.DrawPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::kLitVertex, lit, 3);
    std::vector<int64_t> fills;
    for (const TGfxCall& call : device->Calls())
        if (call.op == "SetRenderState" && call.args[0] == Gfx::RS_FILLMODE) fills.push_back(call.args[1]);
    // The order matters: wireframe goes out first and solid last, so draws that follow a mode 4
    // draw are filled again.
    EXPECT_EQ(fills, (std::vector<int64_t>{Gfx::FILL_WIREFRAME, Gfx::FILL_SOLID}));

    device->ClearCalls();
    impl.SetShadeMode(0);
    impl.DrawPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::kLitVertex, lit, 3);
    DrawQuad();
    // The quad comes after the lit triangle, so this also shows that a 2D draw does not switch
    // mode 0 back to solid.
    EXPECT_EQ(RenderStates()[Gfx::RS_FILLMODE], Gfx::FILL_WIREFRAME);
}

// Shade mode 3 draws with shaders and puts the normalization cube on stage 0 behind the back of
// the normal texture binding. The next ordinary draw has to notice that and bind its texture
// again.
TEST_F(RendererImplTest, ShadingPathBindsTheCubeAndTheNextDrawRebindsStageZero) {
    // The cube is built when a reset that was begun is finished, so both events are needed before
    // the assertion below can hold.
    impl.OnDeviceEvent(kDeviceResetBegin);
    impl.OnDeviceEvent(kDeviceResetDone);
    ASSERT_TRUE(impl.GetNormalizationCube());
    std::shared_ptr<TGfxTexture> pixels;
    device->CreateTexture(4, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels);
    const auto texture = textures.Make(pixels, 4, 4);
    TLight light;
    light.direction = {0, 0, 1};
    impl.SetLight(0, light);
    impl.SetTexture(texture);
    impl.SetShadeMode(3);
    static const uint8_t lit[3 * 32] = {};
    // With the log cleared here, the shader counts below show that the shaders are created during
    // the draw and not earlier.
    device->ClearCalls();
    impl.DrawPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::kLitVertex, lit, 3);
    EXPECT_EQ(device->Count("CreateVertexShader"), 1u);
    EXPECT_EQ(device->Count("CreatePixelShader"), 1u);
    const TGfxCall* declaration = LastCall("CreateVertexDeclaration");
    ASSERT_NE(declaration, nullptr);
    // The list starts with the number of elements, followed by stream, offset, type and usage for
    // each. The offsets 0, 12 and 24 are those of position, normal and texture coordinates in the
    // 32-byte lit vertex.
    EXPECT_EQ(declaration->args, (std::vector<int64_t>{3, 0, 0, Gfx::DECLTYPE_FLOAT3, Gfx::DECLUSAGE_POSITION,
                                                       0, 12, Gfx::DECLTYPE_FLOAT3, Gfx::DECLUSAGE_NORMAL, 0,
                                                       24, Gfx::DECLTYPE_FLOAT2, Gfx::DECLUSAGE_TEXCOORD}));
    // The device records a texture as its address in a signed number, so the expected lines are
    // built from the same conversion.
    const auto cubeAddress =
        static_cast<int64_t>(reinterpret_cast<uintptr_t>(impl.GetNormalizationCube().get()));
    const auto pixelsAddress = static_cast<int64_t>(reinterpret_cast<uintptr_t>(pixels.get()));
    EXPECT_EQ(LastCall("SetTexture")->ToString(), "SetTexture 0 " + std::to_string(cubeAddress));
    // The light shines along +z: the shaders get the direction towards it.
    for (const TGfxCall& call : device->Calls()) {
        // Register 7 and the one after it get the same four floats: the negated direction and a 1.
        // The signs of the zeros do not matter, as -0.0f equals 0.0f.
        if (call.op == "SetVertexShaderConstantF" && call.args[0] == 7) {
            EXPECT_EQ(call.floats, (std::vector<float>{-0.0f, -0.0f, -1, 1, -0.0f, -0.0f, -1, 1}));
        }
    }

    device->ClearCalls();
    impl.SetShadeMode(2);
    DrawQuad();
    // The texture is the one set before the shader draw and SetTexture was not called again, so
    // the renderer must know by itself that stage 0 now holds the cube.
    EXPECT_EQ(device->Lines("SetTexture"),
              std::vector<std::string>{"SetTexture 0 " + std::to_string(pixelsAddress)});
}

// The rectangle reaches past the screen on three sides. Clamped to 640 x 480 it runs from 0 to 640
// and from 10 to 480, hence a height of 470. The 20 units cut off on the left must shift the
// projection, or the picture would slide to the right.
TEST_F(RendererImplTest, ViewportIsClampedAndTheProjectionKeepsTheCutOff) {
    impl.SetScreenSize(640, 480);
    device->ClearCalls();
    impl.SetViewportRect(-20, 10, 700, 500);
    EXPECT_EQ(device->Lines("SetViewport"), std::vector<std::string>{"SetViewport 0 10 640 470"});
    impl.SetOrthoProjection(0.0f, 1.0f);
    TGfxMatrix projection;
    ASSERT_TRUE(impl.GetTransform(Gfx::TS_PROJECTION, projection));
    // x = 20 in viewport units (the screen's left border) is the left edge of clip space; pixel
    // centres fall on half units.
    auto clipX = [&](float x) { return x * projection.m[0][0] + projection.m[3][0]; };
    auto clipY = [&](float y) { return y * projection.m[1][1] + projection.m[3][1]; };
    // 20.5 and 660.5 lie the visible 640 units apart and map to the two edges. Nothing was cut off
    // at the top, so y runs from 0.5 to 470.5, with the sign turned over because clip space points
    // upwards.
    EXPECT_NEAR(clipX(20.5f), -1.0f, 1e-5f);
    EXPECT_NEAR(clipX(660.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(clipY(0.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(clipY(470.5f), -1.0f, 1e-5f);
}

// A 640-wide screen centred in an 800-wide back buffer starts at (800 - 640) / 2 = 80. Viewport
// and scissor need that shift on the back buffer, but not inside a render target, which has no
// border.
TEST(RendererImplLetterbox, ViewportAndScissorMoveOnlyOnTheScreen) {
    auto device = std::make_shared<TRecordingDevice>(800, 480);
    TRendererImpl impl(device);
    GfxTestTextures textures;
    impl.SetLetterboxOffset(80, 0);
    impl.SetScreenSize(640, 480);
    impl.SetClipRect(TGfxRect{10, 10, 100, 100});
    EXPECT_EQ(device->Lines("SetViewport").back(), "SetViewport 80 0 640 480");
    // The clip from 10 to 100 becomes 90 to 180 in x; y stays, as the vertical offset is 0.
    EXPECT_EQ(device->Lines("SetScissorRect").back(), "SetScissorRect 90 10 180 100");

    std::shared_ptr<TGfxTexture> target;
    device->CreateTexture(128, 64, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, target);
    ASSERT_TRUE(impl.BeginRenderTarget(textures.Make(target, 128, 64, true)));
    device->ClearCalls();
    impl.SetViewportRect(0, 0, 100, 50);
    impl.SetClipRect(TGfxRect{10, 10, 100, 50});
    EXPECT_EQ(device->Lines("SetViewport"), std::vector<std::string>{"SetViewport 0 0 100 50"});
    EXPECT_EQ(device->Lines("SetScissorRect"), std::vector<std::string>{"SetScissorRect 10 10 100 50"});
    impl.EndRenderTarget();
    // Ending the block must bring back the screen's viewport including its offset, not the 100 x
    // 50 one set inside the block.
    EXPECT_EQ(device->Lines("SetViewport").back(), "SetViewport 80 0 640 480");
}

// The scissor test is needed only if the clip cuts something off. Moving any one edge in by a
// single pixel turns it on; a clip larger than the screen is limited to it first and leaves the
// test off.
TEST_F(RendererImplTest, ScissorTestOnlyWhenTheClipIsInsideTheScreen) {
    impl.SetScreenSize(640, 480);
    const struct {
        TGfxRect clip;
        uint32_t enabled;
    } cases[] = {{{0, 0, 640, 480}, 0}, {{1, 0, 640, 480}, 1}, {{0, 1, 640, 480}, 1},
                 {{0, 0, 639, 480}, 1}, {{0, 0, 640, 479}, 1}, {{-5, -5, 700, 500}, 0}};
    for (const auto& c : cases) {
        impl.SetClipRect(c.clip);
        // The log keeps growing over the rows, so rows that do not change the state are checked
        // against the value sent last.
        EXPECT_EQ(RenderStates()[Gfx::RS_SCISSORTESTENABLE], c.enabled)
            << c.clip.left << "," << c.clip.top << "," << c.clip.right << "," << c.clip.bottom;
    }
}

// Only one failure is scripted, so the second BeginScene would succeed if it reached the device.
// It fails because the renderer remembers the loss, and neither it nor the draw records a call
// until both reset events have arrived.
TEST_F(RendererImplTest, LostDeviceStaysLostUntilItIsResetThenDrawsAgain) {
    device->FailNextBeginScene(Gfx::ERR_DEVICELOST);
    EXPECT_FALSE(impl.BeginScene());
    EXPECT_FALSE(impl.IsDeviceAvailable());
    device->ClearCalls();
    EXPECT_FALSE(impl.BeginScene());
    DrawQuad();
    EXPECT_EQ(device->Calls().size(), 0u);
    impl.OnDeviceEvent(kDeviceResetBegin);
    impl.OnDeviceEvent(kDeviceResetDone);
    EXPECT_TRUE(impl.BeginScene());
}

// Goes through a whole loss and recovery in one call: each callback runs once, the device is reset
// once, and afterwards the cube exists and a scene can begin.
TEST_F(RendererImplTest, SimulatedLossRunsEventsFourOneZero) {
    impl.SetScreenSize(640, 480);
    int released = 0;
    int restored = 0;
    impl.SimulateDeviceLoss([&] { ++released; }, [&] { ++restored; });
    EXPECT_EQ(released, 1);
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(device->Count("Reset") == 1);
    EXPECT_TRUE(impl.GetNormalizationCube());
    EXPECT_TRUE(impl.BeginScene());
}

TEST_F(RendererImplTest, RenderTargetBlocks) {
    impl.SetScreenSize(640, 480);
    // Kept for comparing: after each block below, finished or failed, the device must be back on
    // exactly this surface.
    std::shared_ptr<TGfxSurface> screen;
    device->GetRenderTarget(0, screen);

    // A texture that is not a render target is refused without touching the device.
    std::shared_ptr<TGfxTexture> plain;
    device->CreateTexture(64, 64, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, plain);
    device->ClearCalls();
    EXPECT_FALSE(impl.BeginRenderTarget(textures.Make(plain, 64, 64, false)));
    EXPECT_EQ(device->Calls().size(), 0u);

    // Ending a block that never started does nothing.
    impl.EndRenderTarget();
    EXPECT_EQ(device->Calls().size(), 0u);

    // A 100 x 60 picture on a 128 x 64 surface gets a depth surface of its own for the block.
    std::shared_ptr<TGfxTexture> target;
    device->CreateTexture(128, 64, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, target);
    // The logical size, 100 x 60, is smaller than the surface. The screen rectangle follows the
    // logical size, while the depth surface has to match the real 128 x 64.
    const auto texture = textures.Make(target, 100, 60, true);
    std::shared_ptr<TGfxSurface> screenDepth;
    device->GetDepthStencilSurface(screenDepth);
    ASSERT_TRUE(impl.BeginRenderTarget(texture));
    EXPECT_NE(device->CurrentRenderTarget(), screen);
    EXPECT_NE(device->CurrentDepthSurface(), screenDepth);
    EXPECT_EQ(device->Lines("CreateDepthStencilSurface"),
              std::vector<std::string>{"CreateDepthStencilSurface 128 64 80 0 1"});
    EXPECT_EQ(impl.GetScreenRect().right, 100);
    EXPECT_FALSE(impl.IsTargetScreen());
    impl.EndRenderTarget();
    EXPECT_EQ(device->CurrentRenderTarget(), screen);
    EXPECT_EQ(device->CurrentDepthSurface(), screenDepth);
    EXPECT_EQ(impl.GetScreenRect().right, 640);
    EXPECT_EQ(impl.GetViewportRect().right, 640);

    // A block whose scene does not begin leaves the device on the screen as it was.
    device->FailNextBeginScene(Gfx::ERR_FAIL);
    // No EndRenderTarget follows a refused begin, so BeginRenderTarget has to undo its own
    // changes: colour surface, depth surface, screen and viewport rectangles.
    EXPECT_FALSE(impl.BeginRenderTarget(texture));
    EXPECT_EQ(device->CurrentRenderTarget(), screen);
    EXPECT_EQ(device->CurrentDepthSurface(), screenDepth);
    EXPECT_TRUE(impl.IsTargetScreen());
    EXPECT_EQ(impl.GetScreenRect().right, 640);
    EXPECT_EQ(impl.GetViewportRect().right, 640);
}

TEST(RendererImplCapture, CopiesTheLogicalScreenFromTheLetterboxOffsetWithinTheBackBuffer) {
    auto device = std::make_shared<TRecordingDevice>(8, 4);
    TRendererImpl impl(device);
    GfxTestTextures textures;
    TMemorySurface& back = device->BackBufferMemory();
    // Writes each pixel's own position into it, so a wrong offset shows up in the value. The top
    // byte stays 0, which lets the check below see that the capture sets alpha to 255.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(back.Bits() + y * back.Pitch())[x] = (y << 8) | x;
    impl.SetLetterboxOffset(2, 1);

    // At offset (2, 1) the 4 x 2 copy fits into the 8 x 4 back buffer. The 8 x 4 copy has just 6 x
    // 3 pixels to read, and the rest must be 0.
    const struct { uint32_t width, height; } sizes[] = {{4, 2}, {8, 4}};
    for (const auto& size : sizes) {
        std::shared_ptr<TGfxTexture> pixels;
        device->CreateTexture(size.width, size.height, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels);
        impl.SetCaptureTexture(textures.Make(pixels, size.width, size.height));
        ASSERT_TRUE(impl.BeginScene());
        impl.EndScene();
        // A finished capture clears its request, so it is taken once and not again with each
        // scene.
        EXPECT_FALSE(impl.GetCaptureTexture());
        TGfxLockedRect locked;
        ASSERT_EQ(pixels->LockRect(0, locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
        for (uint32_t y = 0; y < size.height; ++y) {
            for (uint32_t x = 0; x < size.width; ++x) {
                // Rows are found through the pitch, which may be larger than the width times four
                // bytes.
                const uint32_t actual =
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x];
                const bool inside = x + 2 < 8 && y + 1 < 4;
                // Texel (0, 0) comes from back buffer pixel (2, 1) and must be 0xFF000102.
                const uint32_t expected = inside ? (0xFF000000u | ((y + 1) << 8) | (x + 2)) : 0u;
                EXPECT_EQ(actual, expected) << size.width << "x" << size.height << " at " << x << "," << y;
            }
        }
        pixels->UnlockRect(0);
    }
}

// A texture that has no device texture yet cannot take the copy. The request is kept, so that a
// later EndScene still finds it.
TEST(RendererImplCapture, RequestWithoutDeviceTextureStaysPending) {
    auto device = std::make_shared<TRecordingDevice>(8, 4);
    TRendererImpl impl(device);
    GfxTestTextures textures;
    impl.SetCaptureTexture(textures.Make(nullptr, 8, 4));
    ASSERT_TRUE(impl.BeginScene());
    impl.EndScene();
    EXPECT_TRUE(impl.GetCaptureTexture());
}

// Converting a negative, too large or NaN float to an integer type that cannot hold it is
// undefined in C++, so the clamp has to come first. NaN counts as 0. The fraction is cut off, not
// rounded: 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 = 63.75 gives 0x3F.
TEST(RendererImplColors, ChannelsAreClampedBeforeTheyBecomeBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float r, g, b, a;
        uint32_t packed;
    } cases[] = {{1, 1, 1, 1, 0xFFFFFFFF},
                 {0.5f, 0.25f, 0, 1, 0xFF7F3F00},
                 {-0.5f, 2.0f, 0.5f, 1, 0xFF00FF7F},
                 {1.5f, -3, 0, -1, 0x00FF0000},
                 {nan, 1, nan, nan, 0x0000FF00}};
    for (const auto& c : cases)
        EXPECT_EQ(TRendererImpl::PackColor(c.r, c.g, c.b, c.a), c.packed)
            << c.r << " " << c.g << " " << c.b << " " << c.a;
}

// The end of a reset builds the cube only if its beginning was seen, so the first two events leave
// none. A second full reset keeps the same object, and a lost device gives it up.
TEST_F(RendererImplTest, NormalizationCubeIsBuiltOnceAfterAReset) {
    impl.OnDeviceEvent(kDeviceCreated);
    impl.OnDeviceEvent(kDeviceResetDone);
    EXPECT_FALSE(impl.GetNormalizationCube());
    impl.OnDeviceEvent(kDeviceResetBegin);
    impl.OnDeviceEvent(kDeviceResetDone);
    const auto cube = impl.GetNormalizationCube();
    ASSERT_TRUE(cube);
    impl.OnDeviceEvent(kDeviceResetBegin);
    impl.OnDeviceEvent(kDeviceResetDone);
    EXPECT_EQ(impl.GetNormalizationCube(), cube);
    EXPECT_EQ(device->Count("CreateCubeTexture"), 1u);

    // Each texel holds the direction through it: the centre of +x is (1, 0, 0) as (253, 126, 126).
    TGfxLockedRect locked;
    ASSERT_EQ(cube->LockRect(Gfx::CUBE_POSX, 0, locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
    // Steps 64 rows down by the pitch and then 64 texels across.
    const uint32_t centre =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + 64 * locked.pitch)[64];
    cube->UnlockRect(Gfx::CUBE_POSX, 0);
    // Red, green and blue hold x, y and z; a difference of 1 is allowed for rounding.
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 253, 1);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 126, 1);
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 126, 1);

    impl.OnDeviceEvent(kDeviceLost);
    EXPECT_FALSE(impl.GetNormalizationCube());
}

// The test does not hand the loader to the renderer, which has to find it by itself and must also
// cope with there being none.
TEST_F(RendererImplTest, LossSuspendsTheLoaderOnceAndTheResetResumesIt) {
    // Before any loader exists the flag still pairs the events up.
    impl.OnDeviceEvent(kDeviceLost);
    EXPECT_TRUE(impl.IsLoaderPausedByRenderer());
    impl.OnDeviceEvent(kDeviceResetBegin);
    EXPECT_FALSE(impl.IsLoaderPausedByRenderer());

    TLoader loader;
    impl.OnDeviceEvent(kDeviceLost);
    impl.OnDeviceEvent(kDeviceLost);
    EXPECT_FALSE(loader.IsEnabled());
    // Two losses in a row must take the work lock once. A second hold would outlast the single
    // release at the reset and leave the loader blocked.
    EXPECT_EQ(loader.GetWorkLock().GetLockCount(), 1);
    impl.OnDeviceEvent(kDeviceResetBegin);
    EXPECT_TRUE(loader.IsEnabled());
    EXPECT_EQ(loader.GetWorkLock().GetLockCount(), 0);
    impl.OnDeviceEvent(kDeviceResetDone);
}

// The answer is "1" without a device, with the null device, and with a working device while the
// shutdown setting is "1".
TEST(RendererImplOptions, GfxNullAnswers) {
    {
        TRendererImpl none;
        EXPECT_EQ(none.GetOption("gfxnull"), str("1"));
    }
    {
        TRendererImpl null(std::make_shared<TNullDevice>());
        EXPECT_EQ(null.GetOption("gfxnull"), str("1"));
    }
    TRendererImpl real(std::make_shared<TRecordingDevice>());
    SetSetting("shutdown", "0");
    EXPECT_EQ(real.GetOption("gfxnull"), str("0"));
    SetSetting("shutdown", "1");
    EXPECT_EQ(real.GetOption("gfxnull"), str("1"));
    // Settings outlive the renderer, so the value is put back for the tests that run later.
    SetSetting("shutdown", "0");
    EXPECT_EQ(real.GetOption("anything"), str(""));
}

TEST_F(RendererImplTest, MousePositionIsInLogicalScreenPixels) {
    impl.SetLetterboxOffset(80, 10);
    device->SetCursorPosition(100, 50);
    int x = -1;
    int y = 5;
    // Despite its name the call fills x and y and moves nothing: the device position minus the
    // offset gives 100 - 80 = 20 and 50 - 10 = 40, and the starting values are overwritten.
    impl.SetCursorPosition(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(device->Count("SetCursorPosition"), 1u); // only the test's own call
}

// The rectangle is limited to the client area first and scaled afterwards. For the client width
// 600, the right edge 640 becomes 600 and then 600 * 1.5 = 900; the other order would give 600.
TEST(RendererImplViewportScale, ScaledAndLimitedToTheClientArea) {
    auto device = std::make_shared<TRecordingDevice>(1000, 800);
    TRendererImpl impl(device);
    impl.SetScreenSize(640, 480);
    impl.SetViewportScale(true, 1.5f);
    // In the second row the left edge 1.5 is rounded to 2 and the width is 2 * 1.5 = 3. In the
    // last row 100 to 640 is cut to 100 to 600, so x is 150 and the width 500 * 1.5 = 750.
    const struct {
        int clientWidth, clientHeight;
        TGfxRect rect;
        const char* expected;
    } cases[] = {{1000, 800, {0, 0, 640, 480}, "SetViewport 0 0 960 720"},
                 {1000, 800, {1, 1, 3, 3}, "SetViewport 2 2 3 3"},
                 {600, 400, {0, 0, 640, 480}, "SetViewport 0 0 900 600"},
                 {600, 400, {100, 0, 640, 100}, "SetViewport 150 0 750 150"}};
    for (const auto& c : cases) {
        device->SetClientSize(c.clientWidth, c.clientHeight);
        device->ClearCalls();
        impl.SetViewportRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(device->Lines("SetViewport"), std::vector<std::string>{c.expected});
    }
}

// The new rectangle may be stored only after the device accepts it. Here 600 + 320 = 920 passes
// the 640-wide back buffer, the call fails and the right edge stays 100.
TEST(RendererImplViewport, RefusedViewportKeepsThePreviousRectangle) {
    auto device = std::make_shared<TRecordingDevice>(640, 480);
    TRendererImpl impl(device);
    impl.SetScreenSize(640, 480);
    impl.SetViewportRect(10, 10, 100, 100);
    impl.SetLetterboxOffset(600, 0); // pushes the next viewport past the back buffer
    EXPECT_FALSE(impl.SetViewportRect(0, 0, 320, 240));
    EXPECT_EQ(impl.GetViewportRect().right, 100);
}

// Each call in the inner block provokes one message; the text is read after the renderers and the
// device are gone.
TEST(RendererImplLog, MessagesReachTheTraceLog) {
    const support::TTestFolder folder("renderer-impl");
    // Declared after the folder, so the capture ends before the folder object it writes into is
    // destroyed.
    const support::TTraceLogCapture traceLog(folder / "log");
    {
        TRendererImpl none;
        GfxTestTextures textures;
        auto device = std::make_shared<TRecordingDevice>();
        std::shared_ptr<TGfxTexture> target;
        device->CreateTexture(8, 8, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, target);
        EXPECT_FALSE(none.BeginRenderTarget(textures.Make(target, 8, 8, true)));
        none.EndRenderTarget();

        TRendererImpl impl(device);
        impl.SetOption("failure", "texture:create");
        impl.SetBlendMode(static_cast<TBlendMode>(7));
        impl.DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, kQuad, 4);
        impl.SetScreenSize(640, 480);
        // Provokes the refused viewport of RefusedViewportKeepsThePreviousRectangle, this time for
        // the error text it logs.
        impl.SetLetterboxOffset(600, 0);
        impl.SetViewportRect(0, 0, 320, 240);
        device->FailNextBeginScene(Gfx::ERR_DEVICELOST);
        impl.BeginScene();
        impl.CreateResourceQuery(true);
    }
    const std::string text = traceLog.Text();
    // Each entry is searched for as a part of the log, and the viewport error stops at the word
    // "Line", so the source line number that follows can change freely.
    for (const char* line :
         {"BeginRenderTarget called with no D3D device active.",
          "EndRenderTarget called with no D3D device active.", "DirectX Failure: texture:create",
          "Unknown blendMode 7",
          "DX Error: INVALID_CALL: The method call is invalid. (0x8876086c), File rendererimpl, Line",
          "TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene",
          "Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires that you're running the debug DX "
          "libs."})
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nlog:\n" << text;
}

// The two numbers are handed on as the first two arguments and the surface as the third, which
// must not be null. Without a texture, or without pixels in it, the device is not called at all.
TEST_F(RendererImplTest, CursorImageComesFromTheTexturesFirstLevel) {
    std::shared_ptr<TGfxTexture> pixels;
    device->CreateTexture(16, 16, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels);
    impl.SetCursorImage(textures.Make(pixels, 16, 16), 3, 4);
    const TGfxCall* call = LastCall("SetCursorProperties");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[0], 3);
    EXPECT_EQ(call->args[1], 4);
    EXPECT_NE(call->args[2], 0);
    device->ClearCalls();
    impl.SetCursorImage(nullptr, 0, 0);
    impl.SetCursorImage(textures.Make(nullptr, 16, 16), 0, 0);
    EXPECT_EQ(device->Count("SetCursorProperties"), 0u);
}
