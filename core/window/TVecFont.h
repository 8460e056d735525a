#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TS50 {

// A vector font over a ".mvec" image it owns: per character code the glyph's box, advance and
// outline path. Lengths are font units; the file stores them as signed 16-bit values times 128,
// with y growing downward from the baseline. The image is checked when the font is made: a bad
// image gives a font without glyphs, and GetError says why.
class TVecFont {
public:
    static constexpr size_t kHeaderSize = 12;
    static constexpr size_t kRecordSize = 18;
    // Parts of the em box above the ascent and below the descent.
    static constexpr float kTopMargin = 0.15f;
    static constexpr float kBottomMargin = 0.05f;

    explicit TVecFont(std::vector<uint8_t> image);
    ~TVecFont();
    TVecFont(const TVecFont&) = delete;
    TVecFont& operator=(const TVecFont&) = delete;

    bool IsValid() const { return m_error.empty(); }
    const std::string& GetError() const { return m_error; }
    int GetGlyphCount() const { return static_cast<int>(m_codes.size()); }

    // Index of the glyph for a code, or -1.
    int FindGlyph(unsigned code) const;
    // Per-glyph queries; an index out of range gives 0 (fit factor 1, path null).
    float GetAdvance(int index) const;
    float GetLeftExtent(int index) const;
    float GetRightExtent(int index) const;
    float GetTop(int index) const;
    float GetBottom(int index) const;
    float GetFitFactor(int index) const;
    const uint8_t* GetPath(int index) const;

    float GetAscent() const { return m_ascent; }
    float GetDescent() const { return m_descent; }

private:
    bool Check();
    bool CheckPath(size_t offset, std::vector<uint8_t>& verdicts) const;
    void ComputeMetrics();
    int16_t RecordField(int index, size_t at) const;

    std::vector<uint8_t> m_image;
    std::vector<uint32_t> m_codes;
    std::vector<float> m_fit;
    float m_ascent = 0;
    float m_descent = 0;
    std::string m_error;
};

} // namespace TS50
