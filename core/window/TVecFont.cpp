#include "core/window/TVecFont.h"

#include <algorithm>
#include <cstring>

#include "core/window/THvMiniVecDraw.h"

namespace TS50 {

namespace {

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Operand bytes after each path command; -1 marks a byte that is no command.
int OperandBytes(uint8_t command) {
    switch (command) {
    case 1:
        return 0;
    case 2:
    case 3:
        return 1;
    case 4:
    case 5:
        return 4;
    case 6:
        return 8;
    case 7:
        return 3;
    case 8:
        return 0;
    default:
        return -1;
    }
}

// What is known of the path that runs on from a byte.
constexpr uint8_t kUnknown = 0, kGood = 1, kBad = 2;

// Field offsets inside a glyph record.
constexpr size_t kCode = 0, kLeft = 4, kRight = 6, kTop = 8, kBottom = 10, kAdvance = 12, kPath = 14;

} // namespace

TVecFont::TVecFont(std::vector<uint8_t> image) : m_image(std::move(image)) {
    if (!Check()) {
        m_codes.clear();
        m_fit.clear();
    }
    ComputeMetrics();
}

TVecFont::~TVecFont() {
    // Cached rasterisations are keyed by path address.
    if (!m_image.empty()) THvMiniVecDraw::ForgetPaths(m_image.data(), m_image.data() + m_image.size());
}

bool TVecFont::Check() {
    if (m_image.size() < kHeaderSize || std::memcmp(m_image.data(), "MVC4", 4) != 0) {
        m_error = "no MVC4 header";
        return false;
    }
    const size_t count = ReadU16(&m_image[4]);
    if (kHeaderSize + kRecordSize * count > m_image.size()) {
        m_error = "glyph table runs past the end of the file";
        return false;
    }
    m_codes.resize(count);
    // Glyphs may share a path or start inside another's: each byte's verdict is worked out once,
    // so that checking costs the file's size and not the glyphs times the path's length.
    std::vector<uint8_t> verdicts(m_image.size(), kUnknown);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = &m_image[kHeaderSize + kRecordSize * i];
        m_codes[i] = ReadU32(record + kCode);
        if (i > 0 && m_codes[i] <= m_codes[i - 1]) {
            m_error = "glyph codes are not in ascending order";
            return false;
        }
        if (!CheckPath(ReadU32(record + kPath), verdicts)) {
            m_error =
                "glyph " + std::to_string(m_codes[i]) + " has a path outside the file or without an end";
            return false;
        }
    }
    return true;
}

bool TVecFont::CheckPath(size_t offset, std::vector<uint8_t>& verdicts) const {
    // A path lies behind the glyph table and ends with an end command inside the file.
    const size_t count = m_codes.size();
    if (offset < kHeaderSize + kRecordSize * count) return false;
    const size_t start = offset;
    uint8_t verdict = kBad;
    while (offset < m_image.size()) {
        if (verdicts[offset] != kUnknown) {
            verdict = verdicts[offset];
            break;
        }
        const uint8_t command = m_image[offset];
        const int operands = OperandBytes(command);
        if (operands < 0) break;
        if (command == 8) {
            verdict = kGood;
            break;
        }
        offset += 1 + operands;
    }
    // Every command walked over leads to the same end.
    for (size_t at = start; at < offset && at < m_image.size(); at += 1 + OperandBytes(m_image[at]))
        verdicts[at] = verdict;
    return verdict == kGood;
}

int16_t TVecFont::RecordField(int index, size_t at) const {
    return static_cast<int16_t>(ReadU16(&m_image[kHeaderSize + kRecordSize * index + at]));
}

void TVecFont::ComputeMetrics() {
    const int count = GetGlyphCount();
    const int w = FindGlyph('W');
    bool haveDescent = false, haveAscent = w >= 0;
    m_ascent = w >= 0 ? -GetTop(w) : 0;
    m_descent = 0;
    for (int i = 0; i < count && m_codes[i] < 128; ++i) {
        if (m_codes[i] != '_') {
            m_descent = haveDescent ? std::max(m_descent, GetBottom(i)) : GetBottom(i);
            haveDescent = true;
        }
        // Without a "W", the tallest of the first 128 codes stands in for it.
        if (w < 0) {
            m_ascent = haveAscent ? std::max(m_ascent, -GetTop(i)) : -GetTop(i);
            haveAscent = true;
        }
    }
    // Layout divides by ascent + descent: a font without usable metrics gets a unit box.
    if (!(m_ascent + m_descent > 0)) {
        m_ascent = 0.8f;
        m_descent = 0.2f;
    }
    const float em = (m_ascent + m_descent) / 0.8f;
    const float above = m_ascent + kTopMargin * em;
    const float below = m_descent + kBottomMargin * em;
    m_fit.assign(count, 1.0f);
    for (int i = 0; i < count; ++i) {
        const float k = above > 0 ? -GetTop(i) / above : 0;
        const float m = below > 0 ? GetBottom(i) / below : 0;
        if (k > 1 || m > 1) m_fit[i] = 1.0f / std::max(k, m);
    }
}

int TVecFont::FindGlyph(unsigned code) const {
    auto it = std::lower_bound(m_codes.begin(), m_codes.end(), code);
    if (it == m_codes.end() || *it != code) return -1;
    return static_cast<int>(it - m_codes.begin());
}

float TVecFont::GetAdvance(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kAdvance) / 128.0f : 0;
}
float TVecFont::GetLeftExtent(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kLeft) / 128.0f : 0;
}
float TVecFont::GetRightExtent(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kRight) / 128.0f : 0;
}
float TVecFont::GetTop(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kTop) / 128.0f : 0;
}
float TVecFont::GetBottom(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kBottom) / 128.0f : 0;
}
float TVecFont::GetFitFactor(int index) const {
    return index >= 0 && index < GetGlyphCount() ? m_fit[index] : 1.0f;
}
const uint8_t* TVecFont::GetPath(int index) const {
    if (index < 0 || index >= GetGlyphCount()) return nullptr;
    return &m_image[ReadU32(&m_image[kHeaderSize + kRecordSize * index + kPath])];
}

} // namespace TS50
