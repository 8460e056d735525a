/*
 * Applies, saves and loads the filter, address modes and texture of an effect. Each of these steps
 * handles this level's own fields and then passes on to TEffect for the rest. The helpers at the
 * top translate between the effect's enums and the stored ones, sending values outside the known
 * range to "other" or "unknown" instead of failing.
 */
#include "core/render/TBasicEffect.h"

#include "core/model/proto/effect.pb.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"

namespace TS50 {

namespace {

TsProtoBuf::TextureFilterMode FilterToMessage(TTextureFilter filter) {
    if (filter == TBasicEffect::kFilterPoint) return TsProtoBuf::FILTER_POINT;
    if (filter == TBasicEffect::kFilterLinear) return TsProtoBuf::FILTER_LINEAR;
    return TsProtoBuf::FILTER_OTHER;
}

// The stored enums count from 2 in the effects' order.
TTextureFilter FilterFromMessage(int value) {
    // 2 and 3 become 0 and 1; any other number, FILTER_OTHER included, loads as unknown.
    return value == 2 || value == 3 ? static_cast<TTextureFilter>(value - 2) : TTextureFilter::kFilterUnknown;
}

TsProtoBuf::TextureAddressMode AddressToMessage(TTextureAddress mode) {
    // The range check keeps the cast within the three modes that have a stored counterpart, the
    // inverse of the subtraction in AddressFromMessage.
    if (mode >= TBasicEffect::kAddressClamp && mode <= TBasicEffect::kAddressMirror)
        return static_cast<TsProtoBuf::TextureAddressMode>(static_cast<int>(mode) + 2);
    return TsProtoBuf::ADDRESS_OTHER;
}

TTextureAddress AddressFromMessage(int value) {
    return value >= 2 && value <= 4 ? static_cast<TTextureAddress>(value - 2)
                                    : TTextureAddress::kAddressUnknown;
}

} // namespace

const void* TBasicEffect::GetTypeTag() {
    return reinterpret_cast<const void*>(&TBasicEffect::GetTypeTag);
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const {
    return std::make_shared<TBasicEffect>(*this);
}

bool TBasicEffect::Apply(TRendererImpl& impl, TRendererState& state) {
    impl.SetFilter(m_filter);
    impl.SetAddressMode(m_addressU, m_addressV, 0);
    return TEffect::Apply(impl, state);
}

void TBasicEffect::Set3dDefaults() {
    SetAddressMode(kAddressWrap, kAddressWrap);
    TEffect::Set3dDefaults();
}

void TBasicEffect::SaveToMessage(TsProtoBuf::Effect& message) const {
    TsProtoBuf::BasicEffect* level = message.mutable_basic_effect();
    level->set_filter(FilterToMessage(m_filter));
    level->set_address_u(AddressToMessage(m_addressU));
    level->set_address_v(AddressToMessage(m_addressV));
    // Only the name is stored, not the pixels. Without a texture the field stays absent, and
    // loading then leaves the effect's texture as it is.
    if (m_texture) level->set_texture(m_texture->GetSourceName().CStr());
    TEffect::SaveToMessage(message);
}

void TBasicEffect::LoadFromMessage(const str& modelFile, const TsProtoBuf::Effect& message) {
    const TsProtoBuf::BasicEffect& level = message.basic_effect();
    SetFilter(FilterFromMessage(level.filter()));
    SetAddressMode(AddressFromMessage(level.address_u()), AddressFromMessage(level.address_v()));
    if (level.has_texture()) {
        const str name(level.texture().c_str());
        // The folder is what precedes the last slash: "a/b/tree.x" gives "a/b", so texture "leaf"
        // is looked up as "a/b/leaf".
        const int slash = modelFile.FindChar('/', str::kBackwards);
        const str folder = slash >= 0 ? modelFile.Substr(0, slash) : str("");
        std::shared_ptr<TTexture> texture = TTexture::Get(folder + "/" + name);
        // Next to the model comes first, so a texture there wins over one of the same name found
        // by the bare name. If both lookups fail, SetTexture receives null.
        if (!texture) texture = TTexture::Get(name);
        SetTexture(texture);
    }
    TEffect::LoadFromMessage(modelFile, message);
}

} // namespace TS50
