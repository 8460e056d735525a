#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"
#include "core/window/TWindow.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TTextGraphic;

// The credits ("CreditsWindow"): a text file shown as three columns that scroll upwards without
// end. A line with a vertical bar puts the text before the first bar in the left column and the
// rest in the right one; any other line goes to the centre column, which is as wide as the window.
// "[" and "]" enclose a header, drawn in the header colour. The first 1,024 lines are shown, and a
// line's brackets and tags past its first two are shown as written. The text stands still for the
// intro pause after the first draw and then takes the loop time for one pass; each column holds its text
// twice, so that the second copy takes the first one's place when a pass ends.
class TCredits : public TWindow {
public:
    enum TColumn { kLeft, kRight, kCentre, kColumns };

    TCredits();
    ~TCredits() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    // Reads the description and the credits file and lays the columns out.
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    // Asks for the next frame: the text moves on every draw.
    bool Update() override;

    // One share of a credits line as column text: the white space around it dropped, "[" and "]"
    // turned into a font span of the header colour, and a line break added.
    static str ConvertLine(const str& text, const str& headerColor);
    // Eight lower-case hexadecimal digits, two per component (times 255, truncated) in the order
    // given.
    static str FormatHeaderColor(const float color[4]);
    // How far the text has moved up (pixels), `elapsed` milliseconds after the first draw.
    float ScrollOffset(uint32_t elapsed) const;
    // The left edge of a column in the window.
    int ColumnLeft(TColumn column) const;

    const TTextGraphic* GetColumn(TColumn column) const { return m_columns[column].get(); }
    const str& GetHeaderColor() const { return m_headerColor; }
    int GetLoopLength() const { return m_loopLength; }

private:
    void ReadFile(str (&texts)[kColumns]) const;
    void AddLine(const str& line, str (&texts)[kColumns]) const;

    uint32_t m_loopTime = 0;
    uint32_t m_introPause = 0;
    int32_t m_columnGap = 0;
    int32_t m_columnWidth = 0;
    str m_fontName;
    int32_t m_fontSize = 16;
    TVec4 m_fontColor{1, 1, 1, 1};
    str m_headerColor;
    str m_fileName;
    std::unique_ptr<TTextGraphic> m_columns[kColumns];
    int32_t m_loopLength = 0;
    uint32_t m_scrollStart = 0;
    bool m_started = false;
};

} // namespace TS50
