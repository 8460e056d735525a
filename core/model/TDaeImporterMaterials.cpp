// The material pass of the COLLADA import: common-profile effects become 3D effects, their images
// textures, and materials name the effects they instance. Read once per import, on first demand.
#include "core/asset/TAssetManager.h"
#include "core/model/DaeXml.h"
#include "core/model/T3dEffect.h"
#include "core/model/TDaeImporter.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

#include <cstring>
#include <tinyxml.h>

namespace TS50 {

namespace {

// Names are matched whole and case-sensitively. A combined name gives point filtering only when
// both of its halves say NEAREST, so "NEAREST_MIPMAP_LINEAR" comes out linear.
TTextureFilter FilterFromName(const char* name) {
    static const struct {
        const char* name;
        TTextureFilter filter;
    } kFilters[] = {
        {"NONE", kFilterPoint},
        {"NEAREST", kFilterPoint},
        {"LINEAR", kFilterLinear},
        {"NEAREST_MIPMAP_NEAREST", kFilterPoint},
        {"LINEAR_MIPMAP_NEAREST", kFilterLinear},
        {"NEAREST_MIPMAP_LINEAR", kFilterLinear},
        {"LINEAR_MIPMAP_LINEAR", kFilterLinear},
    };
    for (const auto& entry : kFilters)
        if (name && std::strcmp(name, entry.name) == 0) return entry.filter;
    // A null name, as from an absent element, and a name outside the table both end here.
    return kFilterLinear;
}

// BORDER and NONE fall back on clamping, while a null or unknown name wraps.
TTextureAddress AddressFromName(const char* name) {
    static const struct {
        const char* name;
        TTextureAddress address;
    } kAddresses[] = {
        {"WRAP", kAddressWrap},    {"MIRROR", kAddressMirror}, {"CLAMP", kAddressClamp},
        {"BORDER", kAddressClamp}, {"NONE", kAddressClamp},
    };
    for (const auto& entry : kAddresses)
        if (name && std::strcmp(name, entry.name) == 0) return entry.address;
    return kAddressWrap;
}

TGfxColorValue ToColorValue(const TVec4& colour) {
    return TGfxColorValue{colour.x, colour.y, colour.z, colour.w};
}

// Every element of that name of every library of that name of the root, in document order.
template <class TRead>
bool ForEachInLibraries(const TiXmlElement* root, const char* library, const char* element, TRead read) {
    // The element is read before the earlier result is tested, so one failure marks the whole pass
    // as failed but does not keep later elements from being read.
    bool result = true;
    for (const TiXmlElement* l = FirstChild(root, library); l; l = NextSibling(l, library))
        for (const TiXmlElement* e = FirstChild(l, element); e; e = NextSibling(e, element))
            result = read(e) && result;
    return result;
}

} // namespace

// The first call runs the three library passes, and later ones only look up. Failures of those
// passes go into m_result, not into the return value, which is true even for an unknown id; in
// that case the caller's pointer is left as it was.
bool TDaeImporter::GetEffect(const str& materialId, std::shared_ptr<T3dEffect>& effect) {
    if (!m_librariesLoaded) {
        // The order matters: effects look their images up by id, and materials look their effects
        // up by id, so each pass needs the map that the one before it has filled.
        m_result = ReadImages(m_root) && m_result;
        m_result = ReadEffects(m_root) && m_result;
        m_result = ReadMaterials(m_root) && m_result;
        m_librariesLoaded = true;
    }
    // The map holds effects under effect ids and material ids alike. The pointer found can be
    // empty when the material named an effect that was never made.
    if (const auto found = m_effects.find(materialId); found != m_effects.end()) effect = found->second;
    return true;
}

bool TDaeImporter::ReadImages(const TiXmlElement* root) {
    return ForEachInLibraries(root, "library_images", "image",
                              [this](const TiXmlElement* e) { return ReadImage(e); });
}

bool TDaeImporter::ReadImage(const TiXmlElement* image) {
    const TiXmlElement* initFrom = FirstChild(image, "init_from");
    if (!initFrom) return true;
    // Only the file's name counts, found in the textures folder: a path in the document (often one
    // on the machine that made it) leads nowhere else, and texture name options are not taken from it.
    str file(ElementText(initFrom));
    // With both separators made one, a single search for the last slash serves either kind of
    // path. For example "C:\art\wood.tga?x=1" becomes "C:/art/wood.tga?x=1", then loses its
    // options, and ends as "/wood.tga".
    file.Replace("\\", "/", str::kAll);
    // The options are cut before the slash is searched for; a slash inside them would otherwise be
    // taken for the end of the folder part.
    if (const int question = file.FindChar('?'); question >= 0) file = file.Substr(0, question);
    const int slash = file.FindChar('/', str::kBackwards);
    // Both branches leave exactly one leading slash in front of a bare file name, which is why the
    // folder is joined below without a separator.
    file = slash >= 0 ? file.Substr(slash) : str("/") + file;
    const str path = m_texturesFolder + file;

    std::shared_ptr<TTexture> texture = TTexture::Get(path);
    if (!texture) {
        // No file yet: a texture of that name whose load is queued, so that it reads the file once
        // there is one (its device storage is made by that load, on the loader's side).
        auto waiting = std::make_shared<TSurfaceTexture>();
        // The name and flags are set before the load is queued, since the load works from this
        // data.
        waiting->GetData().sourceName = path;
        waiting->GetData().flagsA |= TTextureData::kAlphaFromFile;
        // Without an asset manager the texture is not registered, but it is still queued and kept
        // in m_images for this import.
        if (TAssetManager* assets = PeekAssetManager()) assets->RegisterAsset(path, waiting, false);
        m_sources.Log(
            str::Printf("image %s: there is no file %s", AttributeText(image, "id").CStr(), path.CStr()));
        waiting->QueueLoad(false);
        texture = waiting;
    } else if (texture->GetLoadState() != kLoaded) {
        texture->QueueLoad(false);
    }
    // Library, effect and profile images all share this one map, so a later image with the same id
    // replaces the earlier one.
    m_images[AttributeText(image, "id")] = texture;
    return true;
}

bool TDaeImporter::ReadEffects(const TiXmlElement* root) {
    return ForEachInLibraries(root, "library_effects", "effect",
                              [this](const TiXmlElement* e) { return ReadEffect(e); });
}

// Reads one effect from the inside out: its images, then the surfaces that name images, then the
// samplers that name surfaces, then the technique that names a sampler. An effect without a common
// profile still contributes its own images but makes no 3D effect.
bool TDaeImporter::ReadEffect(const TiXmlElement* effect) {
    bool result = true;
    for (const TiXmlElement* image = FirstChild(effect, "image"); image; image = NextSibling(image, "image"))
        result = ReadImage(image) && result;
    const TiXmlElement* profile = FirstChild(effect, "profile_COMMON");
    if (!profile) return result;
    for (const TiXmlElement* image = FirstChild(profile, "image"); image; image = NextSibling(image, "image"))
        result = ReadImage(image) && result;
    const str id = AttributeText(effect, "id");
    // Surface and sampler sids are stored without the effect's id, so two effects using the same
    // sid share one entry. The technique therefore has to be read here, before the next effect's
    // parameters overwrite them.
    result = ReadSurfaces(profile) && result;
    result = ReadSamplers(profile) && result;
    return ReadTechnique(profile, id) && result;
}

// Makes each surface's sid a second key for the texture of the image it names. With image "img0"
// and surface "surf0", m_images["surf0"] then holds the same texture as m_images["img0"].
bool TDaeImporter::ReadSurfaces(const TiXmlElement* profile) {
    for (const TiXmlElement* param = FirstChild(profile, "newparam"); param;
         param = NextSibling(param, "newparam")) {
        const TiXmlElement* surface = FirstChild(param, "surface");
        if (!surface) continue;
        const std::shared_ptr<TTexture> image = m_images[str(ElementText(FirstChild(surface, "init_from")))];
        m_images[AttributeText(param, "sid")] = image;
    }
    return true;
}

bool TDaeImporter::ReadSamplers(const TiXmlElement* profile) {
    for (const TiXmlElement* param = FirstChild(profile, "newparam"); param;
         param = NextSibling(param, "newparam")) {
        const TiXmlElement* sampler = FirstChild(param, "sampler2D");
        if (!sampler) continue;
        // Surfaces were added to the image map under their sids, so this one lookup resolves a
        // source that names a surface and also one that names an image directly.
        const std::shared_ptr<TTexture> image = m_images[str(ElementText(FirstChild(sampler, "source")))];
        TDaeSampler& entry = m_samplers[AttributeText(param, "sid")];
        entry.texture = image;
        // The magnification filter alone decides the filtering; the sampler's other filter
        // elements are not consulted.
        entry.filter = FilterFromName(ElementText(FirstChild(sampler, "magfilter")));
        entry.addressU = AddressFromName(ElementText(FirstChild(sampler, "wrap_s")));
        entry.addressV = AddressFromName(ElementText(FirstChild(sampler, "wrap_t")));
    }
    return true;
}

bool TDaeImporter::ReadTechnique(const TiXmlElement* profile, const str& effectId) {
    const TiXmlElement* technique = FirstChild(profile, "technique");
    const TiXmlElement* shading = nullptr;
    const char* kind = nullptr;
    // The order of this list decides, not the order in the document: a technique holding both
    // phong and lambert is read as lambert.
    for (const char* name : {"lambert", "constant", "phong", "blinn"})
        if ((shading = FirstChild(technique, name))) {
            kind = name;
            break;
        }
    if (!shading) {
        m_sources.Log(
            str::Printf("effect %s has no lambert, constant, phong or blinn technique; it makes no effect",
                        effectId.CStr()));
        // The effect is left out without failing the import. Materials that instance it end up
        // with an empty effect pointer.
        return true;
    }
    auto effect = std::make_shared<T3dEffect>();
    // Only "constant" is shaded flat; the other three kinds all become Gouraud, so phong and blinn
    // differ from lambert here only in the values they supply.
    effect->SetShadeMode(std::strcmp(kind, "constant") == 0 ? T3dEffect::kShadeFlat
                                                            : T3dEffect::kShadeGouraud);
    const bool result = ReadShading(shading, *effect);
    // Both faces are drawn.
    effect->SetCullMode(TEffect::kCullNone);
    m_effects[effectId] = effect;
    return result;
}

// Fills the material and, if diffuse holds a texture, follows the chain built earlier: the texture
// attribute names a sampler's sid, whose entry already holds the texture found through surface and
// image.
bool TDaeImporter::ReadShading(const TiXmlElement* shading, T3dEffect& effect) {
    TGfxMaterial material;
    material.emissive = ToColorValue(ReadColor(FirstChild(shading, "emission")));
    material.ambient = ToColorValue(ReadColor(FirstChild(shading, "ambient")));
    material.specular = ToColorValue(ReadColor(FirstChild(shading, "specular")));
    material.power = ReadFloatChild(FirstChild(shading, "shininess"));
    const TiXmlElement* diffuse = FirstChild(shading, "diffuse");
    if (const TiXmlElement* texture = FirstChild(diffuse, "texture")) {
        // White stands in for the diffuse colour, so that the material brings no tint of its own
        // to the texture.
        material.diffuse = TGfxColorValue{1.0f, 1.0f, 1.0f, 1.0f};
        const TDaeSampler& sampler = m_samplers[AttributeText(texture, "texture")];
        effect.SetTexture(sampler.texture);
        effect.SetFilter(sampler.filter);
        effect.SetAddressMode(sampler.addressU, sampler.addressV);
    } else {
        material.diffuse = ToColorValue(ReadColor(diffuse));
    }
    effect.SetMaterial(material);
    return true;
}

bool TDaeImporter::ReadMaterials(const TiXmlElement* root) {
    return ForEachInLibraries(root, "library_materials", "material",
                              [this](const TiXmlElement* e) { return ReadMaterial(e); });
}

bool TDaeImporter::ReadMaterial(const TiXmlElement* material) {
    // Materials are stored in the same map as effects, which lets GetEffect resolve a material id
    // in one step. Materials instancing the same effect share one object, so a change made through
    // one shows in the others.
    const std::shared_ptr<T3dEffect> effect =
        m_effects[RefToId(Attribute(FirstChild(material, "instance_effect"), "url"))];
    m_effects[AttributeText(material, "id")] = effect;
    return true;
}

} // namespace TS50
