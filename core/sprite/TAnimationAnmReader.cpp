/*
 * Parses the bytes in one forward pass: small readers take a tag, integer, float or string at the
 * cursor and move it on, and Read calls them in the fixed chunk order ANIM, IMGN, FRMS and an
 * optional SCRP. A reader that finds too few bytes returns false, and Read then gives up through
 * Fail. Results gather in locals and reach the texture's record only after the last check, so a
 * failed read changes nothing there.
 */
#include "core/sprite/TAnimationAnmReader.h"

#include "core/base/TTraceLog.h"
#include "core/sprite/TAnimatedTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace TS50 {

namespace {

// The least a frame can take: six integers, six floats, an empty name and no anchors (and the
// alpha from version 2 on).
constexpr size_t kFrameBytes = 6 * 4 + 6 * 4 + 4 + 4;
// An anchor: two integers and an empty name.
constexpr size_t kAnchorBytes = 3 * 4;

} // namespace

bool TAnimationAnmReader::Fail(const char* why) {
    TraceLog(
        str::Printf("Animation %s is damaged (%s); not loaded", m_texture.GetRecord().assetName.CStr(), why));
    return false;
}

bool TAnimationAnmReader::Tag(const char* tag) {
    // A mismatch leaves the cursor in place, which lets Read probe for the optional SCRP chunk.
    if (Left() < 4 || std::memcmp(m_bytes + m_at, tag, 4) != 0) return false;
    m_at += 4;
    return true;
}

bool TAnimationAnmReader::Int(int32_t& value) {
    if (Left() < 4) return false;
    const uint8_t* p = m_bytes + m_at;
    // Assembled byte by byte, so host byte order and alignment do not matter: 2C 01 00 00 gives
    // 300.
    value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    m_at += 4;
    return true;
}

bool TAnimationAnmReader::Float(float& value) {
    int32_t bits = 0;
    if (!Int(bits)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool TAnimationAnmReader::String(str& value) {
    int32_t length = 0;
    if (!Int(length)) return false;
    // Zero and negative lengths both give an empty string; past this point the cast to size_t
    // cannot wrap.
    if (length <= 0) {
        value = str();
        return true;
    }
    if (static_cast<size_t>(length) > Left()) return false;
    value = str(reinterpret_cast<const char*>(m_bytes + m_at), length);
    m_at += static_cast<size_t>(length);
    return true;
}

bool TAnimationAnmReader::Read(const uint8_t* bytes, size_t size) {
    m_bytes = bytes;
    m_size = bytes ? size : 0;
    m_at = 0;

    int32_t unused = 0, version = 0;
    str name, source, image, mask, script;
    if (!Tag("ANIM")) return Fail("no ANIM tag");
    if (!Int(unused) || !Int(version) || !String(name) || !String(source)) return Fail("header cut short");
    if (!Tag("IMGN")) return Fail("no IMGN tag");
    int32_t imageReg[4] = {};
    for (int32_t& value : imageReg)
        if (!Int(value)) return Fail("image description cut short");
    // Only version 1 has these four floats; they are read just to bring the cursor to the image
    // name.
    if (version == 1) {
        float ignored = 0;
        for (int i = 0; i < 4; ++i)
            if (!Float(ignored)) return Fail("image description cut short");
    }
    if (!String(image) || !String(mask)) return Fail("image names cut short");
    if (!Tag("FRMS")) return Fail("no FRMS tag");
    int32_t count = 0;
    if (!Int(count)) return Fail("frame count cut short");
    const size_t frameBytes = kFrameBytes + (version > 1 ? 4 : 0);
    // Dividing avoids the overflow a product could have, and the limit bounds the allocation
    // below: a version 2 frame takes at least 60 bytes, so 600 bytes left allow at most 10 frames.
    if (count < 0 || static_cast<size_t>(count) > Left() / frameBytes)
        return Fail("frame count beyond the file");

    std::vector<TAnimationFrame> frames(static_cast<size_t>(count));
    int maxWidth = 0, maxHeight = 0;
    for (TAnimationFrame& frame : frames) {
        if (!Int(frame.regX) || !Int(frame.regY) || !Int(frame.x) || !Int(frame.y) || !Int(frame.w) ||
            !Int(frame.h))
            return Fail("frame cut short");
        // Versions below 2 store no alpha, so the frame keeps its default of 1.
        if (version > 1 && !Float(frame.alpha)) return Fail("frame cut short");
        for (float& value : frame.transform)
            if (!Float(value)) return Fail("frame cut short");
        int32_t anchors = 0;
        if (!String(frame.name) || !Int(anchors)) return Fail("frame cut short");
        // With 30 bytes left, at most 2 anchors of 12 bytes pass.
        if (anchors < 0 || static_cast<size_t>(anchors) > Left() / kAnchorBytes)
            return Fail("anchor count beyond the file");
        frame.anchors.resize(static_cast<size_t>(anchors));
        for (TAnimationAnchor& anchor : frame.anchors)
            if (!Int(anchor.x) || !Int(anchor.y) || !String(anchor.name)) return Fail("anchor cut short");
        maxWidth = std::max(maxWidth, frame.w);
        maxHeight = std::max(maxHeight, frame.h);
    }
    const bool hasScript = Tag("SCRP");
    if (hasScript && !String(script)) return Fail("script cut short");

    TAnimatedTextureData& data = m_texture.GetRecord();
    data.name = name;
    data.source = source;
    data.imageRegX = imageReg[0];
    data.imageRegY = imageReg[1];
    data.imageWidth = imageReg[2];
    data.imageHeight = imageReg[3];
    data.image = image;
    data.mask = mask;
    data.frames = std::move(frames);
    data.frameTextures.clear();
    data.maxWidth = maxWidth;
    data.maxHeight = maxHeight;
    data.animations.clear();
    // BuildMainAnimation makes one key frame per frame, so it has to run after the frames are
    // moved into the record.
    if (hasScript)
        data.script = script;
    else
        m_texture.BuildMainAnimation();
    return true;
}

} // namespace TS50
