#pragma once

#include "core/base/str.h"
#include "core/window/TWindow.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TTexture;

// A window that shows one texture, scaled, mirrored or turned a quarter turn. Created from
// scripts as "Bitmap".
class TImage : public TWindow {
public:
    // `internalPart` marks an image that is part of another widget.
    explicit TImage(bool internalPart);
    ~TImage() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;

    // Sizes the window to the scaled texture (sides swapped when turned).
    void SetImage(const std::shared_ptr<TTexture>& texture, float scale);
    // TTexture draw flags (mirroring).
    void SetDrawFlags(int flags);
    void SetRotate(bool rotate);

    // The texture name with the options the "alpha" and "mipmap" keys add.
    static str TextureName(const str& image, bool alpha, bool mipmap);
    // The scale that fits a texture to the display: by height when that enlarges, else by width.
    static float AutoScale(int textureWidth, int textureHeight, int displayWidth, int displayHeight);
    // The window size of a texture at a scale (rounded half up), sides swapped when turned.
    static void ScaledSize(int textureWidth, int textureHeight, float scale, bool rotate, int& width,
                           int& height);

    const std::shared_ptr<TTexture>& GetTexture() const { return m_texture; }
    float GetScale() const { return m_scale; }
    int GetDrawFlags() const { return m_drawFlags; }
    bool GetRotate() const { return m_rotate; }

private:
    void FitToImage();

    std::shared_ptr<TTexture> m_texture;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    int m_drawFlags = 0;
    bool m_rotate = false;
};

} // namespace TS50
