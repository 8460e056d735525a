#pragma once

#include "core/base/str.h"
#include "core/render/TDrawState.h"

#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// A sprite sheet: one image and a list of named rectangular frames with registration points,
// read from an XML description ("sequence" > "img", "framelist" > "frame"). Each frame is
// offered as a ready-made draw state that cuts it out of the image with its registration point
// as the pivot. The image is the description's path without ".xml" (ui/hud.map.xml shows
// ui/hud.map), optionally with the alpha of a mask image. Immutable once read.
class KTextureMap {
public:
    struct sFrame {
        str name;
        TDrawState state;
    };

    // Reads the sheet; an unreadable file gives a map without texture and frames.
    explicit KTextureMap(const str& path);
    virtual ~KTextureMap();
    KTextureMap(const KTextureMap&) = delete;
    KTextureMap& operator=(const KTextureMap&) = delete;

    // Empty when the image could not be found.
    std::shared_ptr<TTexture> GetTexture() const { return m_texture; }
    // The state of the first frame of that name, or the default draw state.
    TDrawState GetFrameState(const str& name) const;
    // The state of frame n, counted from 1 in file order, or the default draw state.
    TDrawState GetFrameStateByIndex(int n) const;
    bool HasFrame(const str& name) const;
    std::vector<TDrawState> GetAllFrameStates() const;
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }

    const str& GetPath() const { return m_path; }
    const str& GetImagePath() const { return m_imagePath; }
    const str& GetMaskPath() const { return m_maskPath; }

    // Position (0, 0), alpha 1, scale 1, flags 0.
    static TDrawState DefaultState();

private:
    void Read();

    std::shared_ptr<TTexture> m_texture;
    str m_path;
    str m_xmlPath;
    str m_imagePath;
    str m_maskPath;
    std::vector<sFrame> m_frames;
};

} // namespace TS50
