/*
 * Reads an XML sheet description once, in the constructor, and answers frame lookups from the
 * resulting list. Read sets the image path, then the texture, then the frames, and stops at the
 * first missing part, keeping what it has: a sheet without a frame list still has its texture.
 * Lookups return copies of the stored states and fall back to the default state.
 */
#include "game/assets/KTextureMap.h"

#include "core/files/TFile.h"
#include "core/render/TTexture.h"
#include "core/system/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <tinyxml.h>

namespace TS50 {

namespace {

int IntAttribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    // A missing attribute counts as 0, so a frame without "w" gets an empty width instead of
    // failing the sheet.
    return value ? str(value).ToInt() : 0;
}

// x + w without overflowing: a far edge past the integer range stays at its end.
int FarEdge(int start, int size) {
    // The sum is formed in 64 bits and then clamped: 2147483647 + 10 stays 2147483647 instead of
    // wrapping.
    const int64_t edge = static_cast<int64_t>(start) + size;
    return static_cast<int>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}

} // namespace

KTextureMap::KTextureMap(const str& path) : m_path(path), m_xmlPath(path) {
    Read();
}

KTextureMap::~KTextureMap() = default;

TDrawState KTextureMap::DefaultState() {
    return TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0);
}

void KTextureMap::Read() {
    TFile file;
    if (!file.Open(m_xmlPath, kFileRead)) return;
    std::vector<char> bytes(file.GetLength());
    // Shrunk to what was really read, so that after a short read the parser does not see the
    // unfilled tail.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    TiXmlDocument document;
    if (!ParseXmlText(document, bytes.data(), bytes.size(), m_xmlPath)) return;
    m_imagePath = m_path;
    m_imagePath.Replace(".xml", "", str::kAll);

    // A file without a sheet, an image or a frame list is an empty map.
    const TiXmlElement* sequence = document.FirstChildElement("sequence");
    const TiXmlElement* image = sequence ? sequence->FirstChildElement("img") : nullptr;
    if (!image) return;
    const char* mask = image->Attribute("mask");
    if (!mask || !*mask) {
        m_texture = TTexture::Get(m_imagePath);
    } else {
        m_maskPath = m_path + mask;
        m_texture = TTexture::GetWithMask(m_imagePath, m_maskPath);
    }

    const TiXmlElement* list = sequence->FirstChildElement("framelist");
    if (!list) return;
    for (const TiXmlElement* frame = list->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame")) {
        const char* name = frame->Attribute("name");
        const str full(name ? name : "");
        sFrame record;
        // The name carries a four-character file extension; a shorter name keeps nothing.
        record.name = full.Substr(0, std::max(0, full.Length() - 4));
        record.state = DefaultState();
        record.state.origin = TVec2(static_cast<float>(IntAttribute(frame, "regx")),
                                    static_cast<float>(IntAttribute(frame, "regy")));
        const int x = IntAttribute(frame, "x"), y = IntAttribute(frame, "y");
        // The rectangle holds edges, not sizes: x 10 with w 32 gives a right edge of 42.
        record.state.sourceRect =
            TRect(x, y, FarEdge(x, IntAttribute(frame, "w")), FarEdge(y, IntAttribute(frame, "h")));
        record.state.flags = TDrawState::kUseSourceRect | TDrawState::kOriginAtPivot;
        m_frames.push_back(std::move(record));
    }
}

TDrawState KTextureMap::GetFrameState(const str& name) const {
    // An unknown name gives the same kind of answer as a known one; HasFrame tells the two apart.
    for (const sFrame& frame : m_frames)
        if (frame.name == name) return frame.state;
    return DefaultState();
}

TDrawState KTextureMap::GetFrameStateByIndex(int n) const {
    // Frame 1 is m_frames[0]; 0, negative numbers and numbers past the count give the default
    // state.
    if (n < 1 || n > GetFrameCount()) return DefaultState();
    return m_frames[static_cast<size_t>(n - 1)].state;
}

bool KTextureMap::HasFrame(const str& name) const {
    return std::any_of(m_frames.begin(), m_frames.end(),
                       [&](const sFrame& frame) { return frame.name == name; });
}

std::vector<TDrawState> KTextureMap::GetAllFrameStates() const {
    std::vector<TDrawState> states;
    states.reserve(m_frames.size());
    for (const sFrame& frame : m_frames)
        states.push_back(frame.state);
    return states;
}

} // namespace TS50
