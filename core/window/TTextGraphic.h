#pragma once

#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/TVec4.h"
#include "core/base/str.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TTextLine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TS50 {

class FontCache;
class TTexture;
class TTextStyleState;
class TVecFont;

// Rich text: a string in the engine's small HTML-like markup, laid out into lines of styled runs
// in a box and drawn with the vector-font rasteriser, on the screen or into a texture's pixels.
// Layout is redone only when the text, the base face or the rotation changes. Pen positions
// during layout count quarter pixels. Main thread only.
class TTextGraphic {
public:
    // Layout flags.
    static constexpr int kCenter = 0x01;
    static constexpr int kRight = 0x02; // ignored with kCenter
    static constexpr int kVerticalCenter = 0x04;
    static constexpr int kBottom = 0x08; // ignored with kVerticalCenter
    static constexpr int kNoWrap = 0x10;

    static constexpr const char* kDefaultFace = "__DEFAULT";
    static constexpr const char* kFallbackFace = "fonts/default.mvec";

    // Where fonts come from: the face's font or null. The default is the shared font cache.
    using TFontSource = std::function<TVecFont*(const str& face)>;
    static void SetFontSource(TFontSource source);
    static FontCache& GetSharedFontCache();

    // Texts, faces and link ids are equal only byte for byte (the string's collation may not
    // tell case or accents apart).
    static bool SameText(const str& a, const str& b);
    // The markup that shows the text character for character: a "<" that would open a tag and a
    // backslash that would make the next character ordinary get a backslash of their own. Text
    // from outside (names players type, file paths) goes through it before it joins markup.
    static str EscapeMarkup(const str& text);

    TTextGraphic(int boxWidth, int boxHeight, int flags, const str& face, int size, const TVec4& color);
    virtual ~TTextGraphic();
    TTextGraphic(const TTextGraphic&) = delete;
    TTextGraphic& operator=(const TTextGraphic&) = delete;

    // Draws at `position` (pixels) with the lines whose top lies within the clip height, at a scale
    // and opacity; into the target's pixels when one is given, else on the screen.
    virtual void Draw(const TVec2& position, float clipHeight, float scale, float alpha,
                      const std::shared_ptr<TTexture>& target);

    void SetText(const str& text);
    const str& GetText() const { return m_text; }
    // An empty face is the default face.
    void SetFont(const str& face);
    const str& GetFace() const { return m_face; }
    int GetBaseSize() const { return m_size; }
    // Pixels added below every line.
    void SetPadding(int padding) { m_padding = padding; }
    int GetPadding() const { return m_padding; }
    void SetRotation(float degrees, int originX, int originY);
    // Each sets its write mode and clears the other.
    void SetOverwriteMode(bool on);
    void SetAlphaMergeMode(bool on);

    // The link id under a point in unscaled pixels relative to the box; empty when none.
    str GetLinkAt(float x, float y) const;
    // Sets the hover link from a point; true when it changed.
    bool SetHoverLink(float x, float y);
    bool ClearHoverLink();
    const str& GetHoverLink() const { return m_hoverLink; }

    // 1-based index of the first line, counted from the end, at which the lines no longer fit the
    // box at the scale; 0 when all fit.
    int GetLastPageStart(float scale) const;
    void GetTextBounds(TRect& bounds, float scale) const;

    void SetFirstVisibleLine(float line) { m_firstVisibleLine = line; }
    float GetFirstVisibleLine() const { return m_firstVisibleLine; }

    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return m_lines; }
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    int GetTop() const { return m_top; }
    int GetContentHeight() const { return m_contentHeight; }
    float GetVerticalShift() const { return m_verticalShift; }
    int GetBoxWidth() const { return m_boxWidth; }
    int GetBoxHeight() const { return m_boxHeight; }
    int GetFlags() const { return m_flags; }

private:
    struct TLayoutState;
    struct TBreakPoint;
    struct TLineLayout;
    struct TRunLayout;
    enum TBreakKind : int;

    // Layout, in the order its steps run: lines, runs, items (tags and characters), glyphs.
    void Layout();
    void LayOutLine(TLayoutState& state);
    TRunLayout StartRun(const TLayoutState& state, TLineLayout& line);
    void ReadItem(TLayoutState& state, TLineLayout& line, TRunLayout& current);
    void ApplyTag(const std::string& tag, TLineLayout& line, TRunLayout& current);
    void ReadCharacter(TLayoutState& state, TLineLayout& line, TRunLayout& current);
    static void SkipCharacter(TLayoutState& state, TRunLayout& current, size_t length);
    static bool SwitchesFont(TLayoutState& state, const TRunLayout& current, unsigned c, int glyph);
    void PlaceGlyph(TLayoutState& state, TLineLayout& line, TRunLayout& current, unsigned c, int glyph,
                    size_t length, bool escaped);
    void RecordBreak(TLineLayout& line, TBreakKind kind, size_t pos, float width, int size, int ascent);
    static void EndRun(TLineLayout& line, TRunLayout& current);
    void TakeBackToBreak(TLayoutState& state, TLineLayout& line, TBreakKind kind);
    void FinishLine(TLayoutState& state, TTextLine& line, float pen, float correction, int pad);
    void DrawLines(const TVec2& position, float clipHeight, float scale, float alpha,
                   const THvMiniVecDraw::TPixelTarget* target, float strokeScale);
    // One pass over a run from the pen (quarter pixels); answers the pen after it.
    float DrawRun(const TTextRun& run, float x, float baseline, const TVec2& origin, float pen, float scale,
                  float alpha, bool outlinePass, float strokeScale, bool lastRunOfLine,
                  const THvMiniVecDraw::TPixelTarget* target) const;
    static TVecFont* LookUpFont(const str& face);

    str m_text;
    std::vector<unsigned> m_chars; // m_text decoded
    std::unique_ptr<TTextStyleState> m_style;
    int m_top = 0;
    int m_contentHeight = 0;
    int m_boxWidth;
    int m_boxHeight;
    float m_cos = 1, m_sin = 0;
    int m_originX = 0, m_originY = 0;
    bool m_overwrite = false;
    bool m_alphaMerge = false;
    int m_padding = 0;
    std::vector<std::shared_ptr<TTextLine>> m_lines;
    str m_face;
    int m_size;
    TVec4 m_color;
    float m_firstVisibleLine = 0;
    float m_verticalShift = 0;
    str m_hoverLink;
    int m_flags;
};

// A text graphic with its base font (an empty face is the default face), laid out for the text.
std::unique_ptr<TTextGraphic> CreateTextGraphic(const str& text, int boxWidth, int boxHeight, int flags,
                                                const str& face, int size, const TVec4& color);

} // namespace TS50
