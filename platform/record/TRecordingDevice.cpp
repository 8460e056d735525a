/*
 * Turns device calls into a log that tests can read, then passes each on to TNullDevice. An
 * override first calls Record with the operation's name and its integer arguments, adds floats or
 * raw bytes through the returned reference where there are some, and ends with the base method,
 * whose result it returns. Since logging comes first, a call that the base refuses is in the log
 * too. The base is called by its qualified name, because a plain virtual call would land in the
 * same override again and recurse. Lines, Count and ClearCalls work on the same log under
 * m_callsLock.
 */
#include "platform/record/TRecordingDevice.h"

namespace TS50 {

namespace {

// Objects are logged by address, which tells whether two calls named the same one; null becomes 0.
// The log does not keep the object alive, so after its release a new object can turn up under the
// same number.
int64_t Address(const void* object) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(object));
}

// Appends four floats in the order r, g, b, a. SetLight and SetMaterial rely on this fixed width
// for the places of the values that follow.
void AddColor(std::vector<float>& out, const TGfxColorValue& c) {
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

// Vertex bytes of a draw, when the vertices can be counted.
std::vector<uint8_t> VertexBytes(const void* vertices, uint32_t count, uint32_t stride) {
    // A draw without vertices is still logged, just with empty data.
    if (!vertices) return {};
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Copies the bytes, since the memory belongs to the caller and may be reused after the draw.
    // The count is widened before multiplying so that a large draw does not wrap at 32 bits.
    return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(count) * stride);
}

// Gives the vertices that a number of primitives uses, and equally the indices of an indexed draw.
// Four triangles take 12 as a list but 6 as a strip or fan, where each triangle after the first
// adds one. An unknown type gives 0, so the draw is logged without vertex bytes or indices that
// depend on this count.
uint32_t VertexCount(uint32_t type, uint32_t primitives) {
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

} // namespace

// The arguments are 64-bit, so unsigned 32-bit values keep their value: 0xFFFFFFFF is logged as
// 4294967295 and not as -1. Addresses fit the same list.
TGfxCall& TRecordingDevice::Record(const char* op, std::vector<int64_t> args) {
    std::lock_guard guard(m_callsLock);
    m_calls.push_back(TGfxCall{op, std::move(args), {}, {}});
    // The lock ends here, while the caller goes on filling the entry through the reference. That
    // works because push_back on a deque leaves references to its elements valid; ClearCalls does
    // end them, so it must not run while a call is being recorded.
    return m_calls.back();
}

void TRecordingDevice::ClearCalls() {
    std::lock_guard guard(m_callsLock);
    m_calls.clear();
}

std::vector<std::string> TRecordingDevice::Lines(const std::string& op) const {
    std::lock_guard guard(m_callsLock);
    std::vector<std::string> lines;
    for (const TGfxCall& call : m_calls) {
        // An empty name selects the whole log, in the order recorded.
        if (op.empty() || call.op == op) lines.push_back(call.ToString());
    }
    return lines;
}

// An empty name is no wildcard here, unlike in Lines: it gives 0, since the overrides always
// record a name.
size_t TRecordingDevice::Count(const std::string& op) const {
    std::lock_guard guard(m_callsLock);
    size_t count = 0;
    for (const TGfxCall& call : m_calls)
        count += call.op == op ? 1 : 0;
    return count;
}

TGfxResult TRecordingDevice::BeginScene() {
    // Logged before the base answers, so a scene start refused through FailNextBeginScene counts
    // as an attempt.
    Record("BeginScene");
    return TNullDevice::BeginScene();
}

TGfxResult TRecordingDevice::EndScene() {
    Record("EndScene");
    return TNullDevice::EndScene();
}

TGfxResult TRecordingDevice::Present() {
    Record("Present");
    return TNullDevice::Present();
}

TGfxResult TRecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    // The integer list cannot hold z without losing its fraction, so it goes to floats. The
    // stencil value is therefore args[2], not args[3].
    Record("Clear", {flags, color, stencil}).floats = {z};
    return TNullDevice::Clear(flags, color, z, stencil);
}

TGfxResult TRecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
    Record("SetRenderState", {state, value});
    return TNullDevice::SetRenderState(state, value);
}

TGfxResult TRecordingDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    Record("SetTextureStageState", {stage, state, value});
    return TNullDevice::SetTextureStageState(stage, state, value);
}

TGfxResult TRecordingDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    Record("SetSamplerState", {sampler, state, value});
    return TNullDevice::SetSamplerState(sampler, state, value);
}

TGfxResult TRecordingDevice::SetTexture(uint32_t stage, const std::shared_ptr<TGfxBaseTexture>& texture) {
    // Unbinding with a null texture is logged as address 0.
    Record("SetTexture", {stage, Address(texture.get())});
    return TNullDevice::SetTexture(stage, texture);
}

TGfxResult TRecordingDevice::SetTransform(uint32_t transform, const TGfxMatrix& matrix) {
    TGfxCall& call = Record("SetTransform", {transform});
    // Copies 16 floats in memory order starting at m[0][0], so the matrix elements must stay one
    // contiguous block.
    call.floats.assign(&matrix.m[0][0], &matrix.m[0][0] + 16);
    return TNullDevice::SetTransform(transform, matrix);
}

TGfxResult TRecordingDevice::SetViewport(const TGfxViewport& v) {
    // The rectangle goes to args and the depth range to floats, with minZ first.
    Record("SetViewport", {v.x, v.y, v.width, v.height}).floats = {v.minZ, v.maxZ};
    return TNullDevice::SetViewport(v);
}

TGfxResult TRecordingDevice::SetScissorRect(const TGfxRect& r) {
    Record("SetScissorRect", {r.left, r.top, r.right, r.bottom});
    return TNullDevice::SetScissorRect(r);
}

TGfxResult TRecordingDevice::LightEnable(uint32_t index, bool enable) {
    Record("LightEnable", {index, enable ? 1 : 0});
    return TNullDevice::LightEnable(index, enable);
}

TGfxResult TRecordingDevice::SetLight(uint32_t index, const TGfxLight& light) {
    TGfxCall& call = Record("SetLight", {index, light.type});
    // The log holds 25 floats: diffuse, specular and ambient fill 0 to 11, position starts at 12,
    // direction at 15, range is 18, falloff 19, the attenuations 20 to 22, theta 23 and phi 24.
    // Tests that pick values by index depend on this order.
    AddColor(call.floats, light.diffuse);
    AddColor(call.floats, light.specular);
    AddColor(call.floats, light.ambient);
    call.floats.insert(call.floats.end(),
                       {light.position.x, light.position.y, light.position.z, light.direction.x,
                        light.direction.y, light.direction.z, light.range, light.falloff, light.attenuation0,
                        light.attenuation1, light.attenuation2, light.theta, light.phi});
    return TNullDevice::SetLight(index, light);
}

TGfxResult TRecordingDevice::SetMaterial(const TGfxMaterial& material) {
    TGfxCall& call = Record("SetMaterial");
    // Ambient comes before specular here, the reverse of SetLight. Four colours make 16 floats, so
    // power is floats[16].
    AddColor(call.floats, material.diffuse);
    AddColor(call.floats, material.ambient);
    AddColor(call.floats, material.specular);
    AddColor(call.floats, material.emissive);
    call.floats.push_back(material.power);
    return TNullDevice::SetMaterial(material);
}

TGfxResult TRecordingDevice::SetFVF(uint32_t fvf) {
    Record("SetFVF", {fvf});
    return TNullDevice::SetFVF(fvf);
}

TGfxResult TRecordingDevice::CreateVertexDeclaration(const TGfxVertexElement* elements, uint32_t count,
                                                     std::shared_ptr<TGfxResource>& declaration) {
    TGfxCall& call = Record("CreateVertexDeclaration", {count});
    // Each element adds four arguments after the count, so element i starts at args[1 + 4 * i] and
    // two elements make nine arguments in total. With a null array only the count is logged.
    for (uint32_t i = 0; elements && i < count; ++i)
        call.args.insert(call.args.end(),
                         {elements[i].stream, elements[i].offset, elements[i].type, elements[i].usage});
    return TNullDevice::CreateVertexDeclaration(elements, count, declaration);
}

TGfxResult TRecordingDevice::SetVertexDeclaration(const std::shared_ptr<TGfxResource>& declaration) {
    Record("SetVertexDeclaration", {Address(declaration.get())});
    return TNullDevice::SetVertexDeclaration(declaration);
}

TGfxResult TRecordingDevice::CreateVertexShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) {
    Record("CreateVertexShader", {program});
    return TNullDevice::CreateVertexShader(program, shader);
}

TGfxResult TRecordingDevice::CreatePixelShader(uint32_t program, std::shared_ptr<TGfxResource>& shader) {
    Record("CreatePixelShader", {program});
    return TNullDevice::CreatePixelShader(program, shader);
}

TGfxResult TRecordingDevice::SetVertexShader(const std::shared_ptr<TGfxResource>& shader) {
    Record("SetVertexShader", {Address(shader.get())});
    return TNullDevice::SetVertexShader(shader);
}

TGfxResult TRecordingDevice::SetPixelShader(const std::shared_ptr<TGfxResource>& shader) {
    Record("SetPixelShader", {Address(shader.get())});
    return TNullDevice::SetPixelShader(shader);
}

TGfxResult TRecordingDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    TGfxCall& call = Record("SetVertexShaderConstantF", {start, count});
    // The count is in registers of four floats: start 10 with count 2 copies 8 floats. Null data
    // leaves floats empty, but start and count are still logged.
    if (data) call.floats.assign(data, data + static_cast<size_t>(count) * 4);
    return TNullDevice::SetVertexShaderConstantF(start, data, count);
}

TGfxResult TRecordingDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    TGfxCall& call = Record("SetPixelShaderConstantF", {start, count});
    if (data) call.floats.assign(data, data + static_cast<size_t>(count) * 4);
    return TNullDevice::SetPixelShaderConstantF(start, data, count);
}

TGfxResult TRecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                             uint32_t stride) {
    Record("DrawPrimitiveUP", {type, primitiveCount, stride}).data =
        VertexBytes(vertices, VertexCount(type, primitiveCount), stride);
    return TNullDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

TGfxResult TRecordingDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                    uint32_t primitiveCount, const uint16_t* indices,
                                                    uint32_t indexFormat, const void* vertices,
                                                    uint32_t stride) {
    TGfxCall& call =
        Record("DrawIndexedPrimitiveUP", {type, minIndex, vertexCount, primitiveCount, indexFormat, stride});
    // Here the caller states the vertex count, so only the number of indices has to be worked out
    // from the primitive type.
    call.data = VertexBytes(vertices, vertexCount, stride);
    const uint32_t indexCount = VertexCount(type, primitiveCount);
    // The indices follow the six fixed arguments, so the first is args[6]; a list of 2 triangles
    // makes 12 arguments. A null index pointer adds none.
    for (uint32_t i = 0; indices && i < indexCount; ++i)
        call.args.push_back(indices[i]);
    return TNullDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                               indexFormat, vertices, stride);
}

TGfxResult TRecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                           uint32_t format, uint32_t pool,
                                           std::shared_ptr<TGfxTexture>& texture) {
    // The request is logged before the texture exists, so the entry has no address for it. The
    // address first shows up when the texture is used, as in SetTexture.
    Record("CreateTexture", {width, height, levels, usage, format, pool});
    return TNullDevice::CreateTexture(width, height, levels, usage, format, pool, texture);
}

TGfxResult TRecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                               uint32_t format, uint32_t pool,
                                               std::shared_ptr<TGfxCubeTexture>& texture) {
    Record("CreateCubeTexture", {edge, levels, usage, format, pool});
    return TNullDevice::CreateCubeTexture(edge, levels, usage, format, pool, texture);
}

TGfxResult TRecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                       uint32_t multisample, bool discard,
                                                       std::shared_ptr<TGfxSurface>& surface) {
    Record("CreateDepthStencilSurface", {width, height, format, multisample, discard ? 1 : 0});
    return TNullDevice::CreateDepthStencilSurface(width, height, format, multisample, discard, surface);
}

TGfxResult TRecordingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                         uint32_t pool,
                                                         std::shared_ptr<TGfxSurface>& surface) {
    Record("CreateOffscreenPlainSurface", {width, height, format, pool});
    return TNullDevice::CreateOffscreenPlainSurface(width, height, format, pool, surface);
}

TGfxResult TRecordingDevice::SetRenderTarget(uint32_t index, const std::shared_ptr<TGfxSurface>& surface) {
    // A null surface is logged as 0, which keeps clearing a target apart from binding one.
    Record("SetRenderTarget", {index, Address(surface.get())});
    return TNullDevice::SetRenderTarget(index, surface);
}

TGfxResult TRecordingDevice::SetDepthStencilSurface(const std::shared_ptr<TGfxSurface>& surface) {
    Record("SetDepthStencilSurface", {Address(surface.get())});
    return TNullDevice::SetDepthStencilSurface(surface);
}

TGfxResult TRecordingDevice::GetRenderTargetData(const std::shared_ptr<TGfxSurface>& source,
                                                 const std::shared_ptr<TGfxSurface>& destination) {
    // Source comes before destination. Only the two addresses are logged, not the pixels copied.
    Record("GetRenderTargetData", {Address(source.get()), Address(destination.get())});
    return TNullDevice::GetRenderTargetData(source, destination);
}

TGfxResult TRecordingDevice::SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                                 const std::shared_ptr<TGfxSurface>& image) {
    Record("SetCursorProperties", {hotX, hotY, Address(image.get())});
    return TNullDevice::SetCursorProperties(hotX, hotY, image);
}

void TRecordingDevice::SetCursorPosition(int x, int y) {
    // The arguments are signed, so negative coordinates keep their sign.
    Record("SetCursorPosition", {x, y});
    TNullDevice::SetCursorPosition(x, y);
}

TGfxResult TRecordingDevice::Reset() {
    // Adds an entry and leaves the earlier ones, so a test can compare what was sent before and
    // after a reset. ClearCalls is what empties the log.
    Record("Reset");
    return TNullDevice::Reset();
}

} // namespace TS50
