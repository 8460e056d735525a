#pragma once

#include "core/render/TTexture.h"

#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

class TDecodedPicture;
class TTextureData;

// A texture that owns its pixels: decoded from an image file found by name (optionally with a mask
// image that supplies the alpha), or created blank for drawing into or for pixel work. The pixels
// live in a storage object on the graphics device.
class TSurfaceTexture : public TTexture {
public:
    TSurfaceTexture();
    // Frees kept pixels, closes an open lock, removes a generated cache entry, deletes the storage.
    ~TSurfaceTexture() override;

    static const void* GetTypeTag();

    // The image file of a texture name (the name itself when it names a ".pvr", ".jpg", ".png" or ".jp2"
    // file that exists, else the first of those extensions that exists), with the name's "?" options
    // appended again; empty when there is none.
    static str FindImageFile(const str& name);
    // Every image file of the name, in the order FindImageFile tries them (one for a name with its
    // extension): a picture that does not decode is as missing as one that is not there, and the
    // next is taken.
    static std::vector<str> FindImageFiles(const str& name);
    // The surface texture cached under the name, else a new one registered under it whose load is
    // queued (waited for with loadNow) unless the options say "noqueue". Empty when no file is found,
    // when another kind of asset holds the name, or when loadNow's load failed.
    static std::shared_ptr<TSurfaceTexture> CreateFromFile(const str& name, bool loadNow);
    // A texture whose alpha is the red channel of the mask, cached under image + "?mask=" + mask; it
    // loads on first use (now with loadNow). Empty when either file is missing.
    static std::shared_ptr<TSurfaceTexture> CreateMasked(const str& image, const str& mask, bool loadNow);
    // A blank texture (kind as TTexture::CreateEmpty); unless doNotRegister it is cached under a name
    // made from its address, removed again when it dies. Empty when the storage cannot be created.
    static std::shared_ptr<TSurfaceTexture> CreateEmpty(int width, int height, bool alpha, TTextureKind kind,
                                                        bool doNotRegister, bool clear);

    const char* GetClassName() const override { return "TSurfaceTexture"; }
    bool IsA(TClassId id) const override { return id == &TSurfaceTexture::GetTypeTag || TTexture::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    void ReleaseResources() override;
    void RestoreResources() override;
    // Uses the picture the loader decoded ahead (Prepare) when there is one.
    bool DoLoad() override;
    // A texture made from a file decodes it ahead (TDecodedPicture), on whichever thread prepares.
    bool CanPrepare() const override;
    std::unique_ptr<TPreparedLoad> Prepare() override;
    void Draw(const TDrawState& state) override;
    void CopyTo(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
    bool Lock(uint32_t*& pixels, int& pitch, TLockMode mode) override;
    void Unlock() override;
    bool IsLocked() override;
    int GetWidth() override;
    int GetHeight() override;
    str GetSourceName() override;
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const str& file, float quality) override;
    bool IsNoRotate() override;
    bool GetUVRect(TUVRect& rect, bool& rotated) override;

    // The size of the device surface (at least the image size); 0, 0 without storage.
    virtual void GetSurfaceSize(int& width, int& height);
    // Called after a successful load or blank creation.
    virtual void OnLoaded() {}

    void MarkLoaded() { SetLoadState(kLoaded); }
    // The texture-coordinate rectangle of the image when it is smaller than the surface.
    void UpdateUVRect();

    TTextureData& GetData() { return *m_data; }

    // A picture decoded elsewhere for this texture's next load (an animated texture decodes its sheet
    // in its own preparation, ahead of the load that fills the sheet); the load uses it when it was
    // decoded for this texture's names and no preparation of its own is at hand. Null drops it.
    void GiveDecoded(std::unique_ptr<TDecodedPicture> picture);

private:
    void LoadIfNeeded();

    std::unique_ptr<TTextureData> m_data;
    str m_generatedName;
    std::mutex m_givenLock;
    std::unique_ptr<TDecodedPicture> m_given;
};

} // namespace TS50
