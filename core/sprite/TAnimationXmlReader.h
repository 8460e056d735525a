#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <memory>

class TiXmlElement;

namespace TS50 {

class TAnimatedTexture;
class TKeyFramedAnimation;
struct TAnimationFrame;

// Reads an XML animation file into an animated texture's record: the sheet image, the frames
// (registration points and transforms carried from the previous frame when a frame gives none) and
// the timelines (frame numbers from 1 in the file, from 0 in memory). Without any timeline the
// texture gets the default one, "main".
class TAnimationXmlReader {
public:
    // oldFiles: also keep the old format's "script" element.
    TAnimationXmlReader(TAnimatedTexture& texture, bool oldFiles)
        : m_texture(texture), m_oldFiles(oldFiles) {}

    // False, with a line in the trace log, when the document has no root, no "img", no "framelist"
    // or no frame; the texture's timelines are empty then.
    bool Read(const char* text, size_t size);
    // The sheet image and mask an animation file names ("img" element's "name" and "mask"), read
    // without touching any texture and without a line in the log; false when the document has no
    // "img" element.
    static bool ReadSheetNames(const char* text, size_t size, const str& assetName, str& image, str& mask);
    // One "timeline" element, finished (jump names resolved, duration computed).
    std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement& element);

private:
    void ReadFrame(const TiXmlElement& element, TAnimationFrame& frame, const TAnimationFrame* previous);
    bool Fail(const char* format);

    TAnimatedTexture& m_texture;
    bool m_oldFiles;
};

} // namespace TS50
