/*
 * Holds the render states of one drawing pass, hands them to the back end, and converts a chain of
 * passes to and from its stored message. Setters raise m_changed only on a real difference, and
 * NeedsFlush is what clears it again. Saving recurses along m_nextPass; loading recurses through
 * CreateFromMessage, which picks the class and then lets that class read its states. The chain
 * must therefore end in an empty pass and not loop back.
 */
#include "core/render/TEffect.h"

#include "core/base/TTraceLog.h"
#include "core/model/proto/effect.pb.h"
#include "core/render/T2dEffect.h"
#include "core/render/TRendererImpl.h"

namespace TS50 {

namespace {

// Indexed by TFactoryKind, so the size must keep up with that enum.
TEffect::TFactory gFactories[3] = {nullptr, nullptr, nullptr};

// Renderer blend modes and the stored enum; modes without a value of their own are stored as 1.
TsProtoBuf::EffectBlendMode BlendToMessage(TBlendMode mode) {
    switch (mode) {
    case TEffect::kBlendAlpha:
        return TsProtoBuf::BLEND_ALPHA;
    case TEffect::kBlendOpaque:
        return TsProtoBuf::BLEND_OPAQUE;
    case TEffect::kBlendAdditive:
        return TsProtoBuf::BLEND_ADDITIVE;
    case TEffect::kBlendInverseMultiply:
        return TsProtoBuf::BLEND_INVERSE_MULTIPLY;
    case TEffect::kBlendMultiply:
        return TsProtoBuf::BLEND_MULTIPLY;
    case TEffect::kBlendReplace:
        return TsProtoBuf::BLEND_REPLACE;
    case TEffect::kBlendAdaptive:
        return TsProtoBuf::BLEND_ADAPTIVE;
    default:
        return TsProtoBuf::BLEND_OTHER;
    }
}

// Values outside the seven known ones load as kBlendNone, so a mode without a stored value of its
// own comes back as kBlendNone whatever it was.
TBlendMode BlendFromMessage(int value) {
    switch (value) {
    case TsProtoBuf::BLEND_ALPHA:
        return TEffect::kBlendAlpha;
    case TsProtoBuf::BLEND_OPAQUE:
        return TEffect::kBlendOpaque;
    case TsProtoBuf::BLEND_ADDITIVE:
        return TEffect::kBlendAdditive;
    case TsProtoBuf::BLEND_INVERSE_MULTIPLY:
        return TEffect::kBlendInverseMultiply;
    case TsProtoBuf::BLEND_MULTIPLY:
        return TEffect::kBlendMultiply;
    case TsProtoBuf::BLEND_REPLACE:
        return TEffect::kBlendReplace;
    case TsProtoBuf::BLEND_ADAPTIVE:
        return TEffect::kBlendAdaptive;
    default:
        return TEffect::kBlendNone;
    }
}

// Stores the mode plus one; the cast relies on the modes in this range being consecutive in both
// enums.
TsProtoBuf::EffectCullMode CullToMessage(TCullMode mode) {
    if (mode >= kCullNone && mode <= kCullCounterClockwise)
        return static_cast<TsProtoBuf::EffectCullMode>(mode + 1);
    return TsProtoBuf::CULL_OTHER;
}

// Undoes the shift: stored 2, 3 and 4 become modes 1, 2 and 3, and other values become
// kCullUnknown.
TCullMode CullFromMessage(int value) {
    return value >= 2 && value <= 4 ? static_cast<TCullMode>(value - 1) : kCullUnknown;
}

} // namespace

const void* TEffect::GetTypeTag() {
    return reinterpret_cast<const void*>(&TEffect::GetTypeTag);
}

void TEffect::SetFactory(TFactoryKind kind, TFactory factory) {
    gFactories[static_cast<int>(kind)] = factory;
}

TEffect::TEffect(const TEffect& other)
    : std::enable_shared_from_this<TEffect>(), m_nextPass(other.m_nextPass), m_blendMode(other.m_blendMode),
      m_cullMode(other.m_cullMode), m_blendSwitch(other.m_blendSwitch), m_alphaWrite(other.m_alphaWrite),
      m_depthTest(other.m_depthTest), m_depthWrite(other.m_depthWrite), m_alphaTestRef(other.m_alphaTestRef),
      m_changed(other.m_changed) {}

// Makes a plain TEffect, so a derived class has to override this or its clone loses the derived
// part.
std::shared_ptr<TEffect> TEffect::Clone() const {
    return std::make_shared<TEffect>(*this);
}

// Sends the states even when nothing changed and leaves m_changed alone; the next pass is not
// applied here.
bool TEffect::Apply(TRendererImpl& impl, TRendererState&) {
    impl.SetBlendMode(m_blendMode);
    impl.SetBlendSwitch(m_blendSwitch);
    impl.SetAlphaWrite(m_alphaWrite);
    impl.SetAlphaTest(m_alphaTestRef);
    impl.SetCullMode(m_cullMode);
    impl.SetDepthTest(m_depthTest);
    impl.SetDepthWrite(m_depthWrite);
    return true;
}

// Stops at the first changed pass and clears only that flag. If this pass and the next both
// changed, the first call answers for this one and the second call for the next.
bool TEffect::NeedsFlush() {
    if (m_changed) {
        m_changed = false;
        return true;
    }
    return m_nextPass ? m_nextPass->NeedsFlush() : false;
}

void TEffect::Set3dDefaults() {
    SetCullMode(kCullCounterClockwise);
    SetDepthTest(true);
    SetDepthWrite(true);
}

// Overwrites any reference set earlier, so a custom SetAlphaTestRef has to come after this call.
// Going from alpha to opaque moves the default 1 to 0.
void TEffect::RenderModeSet(TBlendMode mode) {
    Update(m_blendMode, mode);
    const bool noAlphaTest = mode == kBlendOpaque || mode == kBlendReplace;
    Update(m_alphaTestRef, static_cast<uint8_t>(noAlphaTest ? 0 : 1));
}

void TEffect::SetCullMode(TCullMode mode) {
    Update(m_cullMode, mode);
}
void TEffect::SetBlendSwitch(bool on) {
    Update(m_blendSwitch, on);
}
void TEffect::SetAlphaWrite(bool on) {
    Update(m_alphaWrite, on);
}
void TEffect::SetDepthTest(bool on) {
    Update(m_depthTest, on);
}
void TEffect::SetDepthWrite(bool on) {
    Update(m_depthWrite, on);
}
void TEffect::SetAlphaTestRef(uint8_t reference) {
    Update(m_alphaTestRef, reference);
}

void TEffect::SetNextPass(const std::shared_ptr<TEffect>& next) {
    if (m_nextPass == next) return;
    m_nextPass = next;
    m_changed = true;
}

// m_blendSwitch travels as color_write. Alpha write and the alpha-test reference are not stored at
// this level, so loading leaves them as they were.
void TEffect::SaveToMessage(TsProtoBuf::Effect& message) const {
    TsProtoBuf::AbstractEffect* level = message.mutable_abstract_effect();
    level->set_depth_write(m_depthWrite);
    level->set_depth_test(m_depthTest);
    level->set_color_write(m_blendSwitch);
    level->set_blend_mode(BlendToMessage(m_blendMode));
    level->set_cull_mode(CullToMessage(m_cullMode));
    if (m_nextPass) m_nextPass->SaveToMessage(*message.mutable_next_pass());
}

void TEffect::LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) {
    const TsProtoBuf::AbstractEffect& level = message.abstract_effect();
    SetDepthWrite(level.depth_write());
    SetDepthTest(level.depth_test());
    SetBlendSwitch(level.color_write());
    Update(m_blendMode, BlendFromMessage(level.blend_mode()));
    SetCullMode(CullFromMessage(level.cull_mode()));
    // Without a stored pass the current one stays; a stored pass that builds no effect clears it.
    if (message.has_next_pass()) SetNextPass(CreateFromMessage(modelFile, message.next_pass()));
}

std::shared_ptr<TEffect> TEffect::CreateFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) {
    std::shared_ptr<TEffect> effect;
    auto make = [](TFactoryKind kind) {
        TFactory factory = gFactories[static_cast<int>(kind)];
        return factory ? factory() : nullptr;
    };
    // The order matters: the base SaveToMessage fills abstract_effect, so testing that level first
    // would turn a derived effect's message into a plain TEffect.
    if (message.has_inking_effect()) {
        effect = make(TFactoryKind::kInking);
    } else if (message.has_toon_shading_effect()) {
        effect = make(TFactoryKind::kToonShading);
    } else if (message.has_effect_3d()) {
        effect = make(TFactoryKind::k3d);
    } else if (message.has_effect_2d()) {
        effect = Create2dEffect();
    } else if (message.has_basic_effect()) {
        TraceLog("An un-subclassed TBasicEffect was found in the z3d file.  TBasicEffects cannot be "
                 "instantiated.");
        return nullptr;
    } else if (message.has_abstract_effect()) {
        effect = std::make_shared<TEffect>();
    }
    if (effect) effect->LoadFromMessage(modelFile, message);
    return effect;
}

} // namespace TS50
