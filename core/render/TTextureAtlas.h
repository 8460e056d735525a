#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"
#include "core/render/TAtlasAnimation.h"

#include <memory>

namespace TS50 {

class TTextureAtlasData;

// Gathers many small images (textures and every frame of animations) into a few page textures so
// that drawing switches textures less often. Files are added while the atlas is open; closing it
// queues its load, which builds the pages on the loader thread and registers a proxy texture under
// every image's name. The atlas keeps a copy of each page's pixels to refill it after a device
// reset.
class TTextureAtlas : public TAsset {
public:
    TTextureAtlas();
    // Removes a generated cache entry and deletes the data.
    ~TTextureAtlas() override;

    static const void* GetTypeTag();

    // A new atlas registered under the name, or under "atlas:<address in hex>" when it is empty.
    static std::shared_ptr<TTextureAtlas> Create(const str& name);

    const char* GetClassName() const override { return "TTextureAtlas"; }
    bool IsA(TClassId id) const override { return id == &TTextureAtlas::GetTypeTag || TAsset::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    void ReleaseResources() override;
    void RestoreResources() override;
    bool DoLoad() override;
    // done / total steps once closed; 0 before. May be read from any thread.
    virtual float GetProgress();

    // Queues an animation of that name, else a texture of that name; other names are ignored.
    void AddFile(const str& name);
    // Acts once: with wait, loads every queued image now and builds the pages before returning;
    // otherwise the build is queued on the loader.
    void Close(bool wait);

    TTextureAtlasData& GetData() { return *m_data; }

private:
    std::unique_ptr<TTextureAtlasData> m_data;
    str m_generatedName;
};

} // namespace TS50
