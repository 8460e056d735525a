#include "core/window/TTextGraphic.h"

#include "core/base/TColor.h"
#include "core/base/TTraceLog.h"
#include "core/render/T2dEffect.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"
#include "core/system/TPlatformData.h"
#include "core/window/FontCache.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TTextStyleState.h"
#include "core/window/TVecFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace TS50 {

namespace {

constexpr unsigned kLineFeed = 10;
constexpr unsigned kSoftHyphen = 173;
constexpr size_t kTagLimit = 128;

// What the markup may set is held to what a screen can show: glyphs no taller than the largest
// screens, outlines far wider than any glyph's stems (drawing time grows with the stroke width)
// and distances within the widest texture a device offers.
constexpr int kMaxGlyphSize = 2048;
constexpr float kMaxOutlineSize = 64;
constexpr int kMaxDistance = 8192;
constexpr int64_t kMaxContentHeight = int64_t{1} << 30;

// Tag names in the order they are tried; a tag matches the first name its text starts with.
enum TTagId {
    kTagBr,
    kTagEndP,
    kTagA,
    kTagEndA,
    kTagB,
    kTagEndB,
    kTagI,
    kTagEndI,
    kTagU,
    kTagEndU,
    kTagCursor,
    kTagCenter,
    kTagEndCenter,
    kTagLeft,
    kTagEndLeft,
    kTagRight,
    kTagEndRight,
    kTagFont,
    kTagEndFont,
    kTagOutline,
    kTagEndOutline,
    kTagTab,
    kTagUnknown
};
const char* const kTagNames[] = {"br",     "/p",   "a",      "/a",      "b",        "/b",   "i",     "/i",
                                 "u",      "/u",   "cursor", "center",  "/center",  "left", "/left", "right",
                                 "/right", "font", "/font",  "outline", "/outline", "tab"};

// The unit square as a path (one font unit a side), scaled to draw underlines and the cursor bar.
// Its address is fixed, as the rasteriser's glyph cache requires.
const uint8_t kUnitSquare[] = {4, 0,   0, 0, 0, 2, 1,   5, 128, 0, 0, 0, 5, 128,
                               0, 128, 0, 5, 0, 0, 128, 0, 5,   0, 0, 0, 0, 8};

TTextGraphic::TFontSource& FontSource() {
    static TTextGraphic::TFontSource source;
    return source;
}

// Pixels from a quarter-pixel pen: rounded half away from zero, then truncated.
int PenPixels(float pen) {
    const float v = pen / 4;
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(std::round(v), -1.0e9f, 1.0e9f));
}

long RoundPen(float v) {
    if (!std::isfinite(v)) return 0;
    return std::lround(std::clamp(v, -1.0e15f, 1.0e15f));
}

std::vector<unsigned> Decode(const str& text) {
    std::vector<unsigned> chars;
    const char* p = text.CStr();
    const char* end = p + text.ByteLength();
    while (p < end) {
        // Counted as the engine string counts characters: a sequence cut short is one character
        // per byte (decoded as 0, which no font has).
        const long bytes = std::min<long>(Utf8SequenceBytes(p), end - p);
        chars.push_back(Utf8Decode(p));
        p += bytes;
    }
    return chars;
}

void AppendUtf8(std::string& out, unsigned c) {
    char bytes[4];
    const int n = Utf8Encode(c, bytes);
    out.append(bytes, n);
}

// Reads the tag that starts at chars[start] ("<"): the tag text without the "<", with spaces
// outside quotes dropped and letters lowered except in attribute values up to their first space.
// False when the text ends before ">" (the "<" is then an ordinary character).
bool ReadTag(const std::vector<unsigned>& chars, size_t start, std::string& text, size_t& next) {
    text.clear();
    bool inQuotes = false, keepCase = false;
    size_t count = 0;
    for (size_t i = start + 1; i < chars.size();) {
        unsigned c = chars[i++];
        if (c == ' ') {
            keepCase = false;
            if (!inQuotes) continue;
        } else if (c == '"' || c == '\'') {
            inQuotes = !inQuotes;
        } else if (c == '=') {
            keepCase = true;
        } else if (!keepCase && c < 128) {
            c = static_cast<unsigned>(std::tolower(static_cast<int>(c)));
        }
        AppendUtf8(text, c);
        if (c == '>' || ++count >= kTagLimit) {
            next = i;
            return true;
        }
    }
    return false;
}

TTagId MatchTag(const std::string& text) {
    for (int id = 0; id < kTagUnknown; ++id)
        if (text.compare(0, std::strlen(kTagNames[id]), kTagNames[id]) == 0) return static_cast<TTagId>(id);
    return kTagUnknown;
}

// An attribute value: found by the first occurrence of the name, then between the next pair of
// double quotes (or else single quotes). Unquoted values are not recognised.
bool FindAttribute(const std::string& text, const char* name, std::string& value) {
    const size_t at = text.find(name);
    if (at == std::string::npos) return false;
    const size_t from = at + std::strlen(name);
    size_t open = text.find('"', from);
    if (open == std::string::npos) open = text.find('\'', from);
    if (open == std::string::npos) return false;
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos) close = text.find('\'', open + 1);
    if (close == std::string::npos) return false;
    value = text.substr(open + 1, close - open - 1);
    return true;
}

int AttributeInt(const std::string& value, int low, int high) {
    return static_cast<int>(std::clamp<long>(std::strtol(value.c_str(), nullptr, 10), low, high));
}

float AttributeOutline(const std::string& value) {
    const double size = std::strtod(value.c_str(), nullptr);
    return std::isfinite(size) ? static_cast<float>(std::clamp<double>(size, 0, kMaxOutlineSize)) : 0.0f;
}

// Hexadecimal red-green-blue with an optional "#"; exactly 8 characters read as red, green, blue,
// alpha when the tag allows it, anything else as the low 24 bits with alpha 1.
TVec4 ParseColor(const std::string& value, bool allowAlpha) {
    const char* digits = value.c_str();
    if (*digits == '#') ++digits;
    const unsigned long n = std::strtoul(digits, nullptr, 16);
    auto channel = [n](int shift) { return static_cast<float>((n >> shift) & 0xff) / 255.0f; };
    if (allowAlpha && value.size() == 8) return TVec4(channel(24), channel(16), channel(8), channel(0));
    return TVec4(channel(16), channel(8), channel(0), 1.0f);
}

uint32_t Pack(const TVec4& color) {
    return TColor(color).argb;
}

} // namespace

// --- Fonts ---

void TTextGraphic::SetFontSource(TFontSource source) {
    FontSource() = std::move(source);
}

FontCache& TTextGraphic::GetSharedFontCache() {
    static FontCache cache;
    return cache;
}

TVecFont* TTextGraphic::LookUpFont(const str& face) {
    if (FontSource()) return FontSource()(face);
    return GetSharedFontCache().GetFont(face);
}

// --- Construction and settings ---

bool TTextGraphic::SameText(const str& a, const str& b) {
    return a.ByteLength() == b.ByteLength() && std::memcmp(a.CStr(), b.CStr(), a.ByteLength()) == 0;
}

str TTextGraphic::EscapeMarkup(const str& text) {
    // Both characters are ASCII, which never occurs inside a longer UTF-8 sequence.
    std::string escaped;
    escaped.reserve(static_cast<size_t>(text.ByteLength()) + 4);
    for (const char* c = text.CStr(); c < text.CStr() + text.ByteLength(); ++c) {
        if (*c == '<' || *c == '\\') escaped += '\\';
        escaped += *c;
    }
    return str(escaped.data(), static_cast<int>(escaped.size()));
}

TTextGraphic::TTextGraphic(int boxWidth, int boxHeight, int flags, const str& face, int size,
                           const TVec4& color)
    : m_style(std::make_unique<TTextStyleState>()), m_boxWidth(boxWidth), m_boxHeight(boxHeight),
      m_face(face.IsEmpty() ? str(kDefaultFace) : face),
      // Held to what the markup may set, whatever a window's description asked for.
      m_size(std::clamp(size, -kMaxGlyphSize, kMaxGlyphSize)), m_color(color), m_flags(flags) {}

TTextGraphic::~TTextGraphic() = default;

std::unique_ptr<TTextGraphic> CreateTextGraphic(const str& text, int boxWidth, int boxHeight, int flags,
                                                const str& face, int size, const TVec4& color) {
    auto graphic = std::make_unique<TTextGraphic>(boxWidth, boxHeight, flags, face, size, color);
    graphic->SetText(text);
    return graphic;
}

void TTextGraphic::SetText(const str& text) {
    // A null text and an empty one are different values but lay out alike.
    if (SameText(text, m_text) && text.IsNull() == m_text.IsNull()) return;
    m_text = text;
    m_chars = Decode(text);
    Layout();
}

void TTextGraphic::SetFont(const str& face) {
    const str chosen = face.IsEmpty() ? str(kDefaultFace) : face;
    if (SameText(chosen, m_face)) return;
    m_face = chosen;
    Layout();
}

void TTextGraphic::SetRotation(float degrees, int originX, int originY) {
    const double radians = degrees * 3.141592653589793 / 180;
    float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    if (std::fabs(c - 1) < 0.0001f && std::fabs(s) < 0.0001f) c = 1, s = 0;
    if (c == m_cos && s == m_sin && originX == m_originX && originY == m_originY) return;
    m_cos = c, m_sin = s, m_originX = originX, m_originY = originY;
    Layout();
}

void TTextGraphic::SetOverwriteMode(bool on) {
    m_overwrite = on;
    m_alphaMerge = false;
}

void TTextGraphic::SetAlphaMergeMode(bool on) {
    m_alphaMerge = on;
    m_overwrite = false;
}

// --- Layout ---

enum TTextGraphic::TBreakKind : int { kNoBreak, kSpaceBreak, kHyphenBreak };

// The text laid out so far: where reading goes on, and what stays in force from line to line.
struct TTextGraphic::TLayoutState {
    size_t pos = 0;
    int alignOverride = -1;
    TVecFont* fallback = nullptr;
    bool useFallback = false;
    bool reportedMissingFont = false;
};

// The latest break opportunity of a line (a space or a soft hyphen) and all that a break there
// takes back.
struct TTextGraphic::TBreakPoint {
    TBreakKind kind = kNoBreak;
    size_t pos = 0;
    float pen = 0, width = 0;
    size_t runIndex = 0;
    int size = 0, ascent = 0;
    // The markup state there: tags after the break are read again on the next line.
    TTextStyleState style;
};

// One line in the making. Pen positions count quarter pixels.
struct TTextGraphic::TLineLayout {
    std::shared_ptr<TTextLine> result = std::make_shared<TTextLine>();
    float pen = 0;
    float carry = 0;      // the part of the last glyph's ink past its advance
    float correction = 0; // the first glyph's lead-in
    bool italicState = false;
    bool firstGlyph = true;
    int pad = 0;
    bool done = false;
    bool endedAtAlignment = false;
    TBreakPoint lastBreak;
};

// One run in the making and what reading its items decided.
struct TTextGraphic::TRunLayout {
    TTextRun run;
    TVecFont* faceFont = nullptr; // the face's own font, whichever font the run draws with
    int size = 0, ascent = 0;     // what the run gets once it holds a character
    bool hasContent = false;
    bool done = false;
    int tab = -1;
    TBreakKind breakAt = kNoBreak;
};

void TTextGraphic::Layout() {
    m_top = 0;
    m_contentHeight = 0;
    m_verticalShift = 0;
    m_lines.clear();
    m_style->Reset(TTextFontEntry{m_face, m_size, m_color});
    TLayoutState state;
    state.fallback = LookUpFont(kFallbackFace);
    while (state.pos < m_chars.size())
        LayOutLine(state);

    if (m_flags & kVerticalCenter) {
        m_top = m_boxHeight / 2;
        m_verticalShift = -m_contentHeight / 2.0f;
    } else if (m_flags & kBottom) {
        m_top = m_boxHeight;
        m_verticalShift = static_cast<float>(-m_contentHeight);
    }
}

// A line is a sequence of runs; a run ends before every tag, so that a tag's effect begins with
// the next run, and wherever the font changes.
void TTextGraphic::LayOutLine(TLayoutState& state) {
    TLineLayout line;
    while (!line.done) {
        TRunLayout current = StartRun(state, line);
        while (!current.done)
            ReadItem(state, line, current);
        EndRun(line, current);
        // After EndRun: the run that hit the width may be the one the break keeps.
        if (current.breakAt != kNoBreak) TakeBackToBreak(state, line, current.breakAt);
    }
    FinishLine(state, *line.result, line.pen, line.correction, line.pad);
    if (line.endedAtAlignment) state.alignOverride = m_style->GetAlignment();
    // Held in range however many lines a text makes.
    m_contentHeight = static_cast<int>(std::clamp<int64_t>(int64_t{m_contentHeight} + line.result->height,
                                                           -kMaxContentHeight, kMaxContentHeight));
    m_lines.push_back(std::move(line.result));
}

// A run in the current style, with the top font entry (or the fallback font while the text needs
// it). An italic change moves the pen before the run starts, as drawing does.
TTextGraphic::TRunLayout TTextGraphic::StartRun(const TLayoutState& state, TLineLayout& line) {
    const TTextStyleState& style = *m_style;
    TRunLayout layout;
    TTextRun& run = layout.run;
    const TTextFontEntry& entry = style.GetFont();
    layout.faceFont = LookUpFont(entry.face);
    run.font = layout.faceFont;
    if (state.useFallback && state.fallback && layout.faceFont) {
        run.font = state.fallback;
        run.ownFont = layout.faceFont;
    }
    const float ascent = run.font ? run.font->GetAscent() : 0;
    const float descent = run.font ? run.font->GetDescent() : 0;
    const float em = ascent + descent; // 0.8 of the em box
    // A font without metrics (no glyphs, or zero ascent and descent) lays out with no size.
    run.scale = em > 0 ? 0.8f * entry.size * 4 / em : 0;
    layout.size = entry.size;
    layout.ascent = em > 0 ? static_cast<int>((ascent + TVecFont::kTopMargin * em / 0.8f) * run.scale) : 0;
    run.color = entry.color;
    run.linkHoverColor = style.linkHoverColor;
    run.outlineColor = style.outlineColor;
    run.bold = style.bold;
    run.italic = style.italic;
    run.underline = style.underline;
    run.linkId = style.linkId;
    run.outlineSize = style.outlineSize;
    run.wideTracking = style.wideTracking;
    run.savedFontTop = style.GetFontTop();
    run.first = static_cast<int>(state.pos);
    run.last = run.first - 1;
    run.startX = PenPixels(line.pen);
    if (run.italic != line.italicState) {
        line.pen += run.scale / 3 * (line.italicState ? ascent : descent);
        line.italicState = run.italic;
    }
    return layout;
}

// One item: the end of the text, a tag, or a character ("<" that opens no tag is a character).
void TTextGraphic::ReadItem(TLayoutState& state, TLineLayout& line, TRunLayout& current) {
    if (state.pos >= m_chars.size()) {
        current.done = line.done = true;
        return;
    }
    if (m_chars[state.pos] == '<') {
        std::string tag;
        size_t next = 0;
        if (ReadTag(m_chars, state.pos, tag, next)) {
            state.pos = next;
            current.done = true;
            ApplyTag(tag, line, current);
            return;
        }
    }
    ReadCharacter(state, line, current);
}

// The tag changes the markup state for the runs after this one; "cursor" and "tab" act on this
// run, which ends at the tag.
void TTextGraphic::ApplyTag(const std::string& tag, TLineLayout& line, TRunLayout& current) {
    TTextStyleState& style = *m_style;
    std::string value;
    const TTagId id = MatchTag(tag);
    switch (id) {
    case kTagBr:
        if (FindAttribute(tag, "pad", value)) line.pad += AttributeInt(value, -kMaxDistance, kMaxDistance);
        line.done = true;
        break;
    case kTagEndP:
        line.done = true;
        break;
    case kTagA:
        if (FindAttribute(tag, "id", value)) style.linkId = value.c_str();
        style.linkHoverColor =
            FindAttribute(tag, "color", value) ? ParseColor(value, false) : style.GetFont().color;
        break;
    case kTagEndA:
        style.linkId = str();
        style.linkHoverColor = style.GetFont().color;
        break;
    case kTagB:
        style.bold = true;
        break;
    case kTagEndB:
        style.bold = false;
        break;
    case kTagI:
        style.italic = true;
        break;
    case kTagEndI:
        style.italic = false;
        break;
    case kTagU:
        style.underline = true;
        break;
    case kTagEndU:
        style.underline = false;
        break;
    case kTagCursor:
        current.run.cursor = true;
        break;
    case kTagCenter:
    case kTagLeft:
    case kTagRight:
        style.PushAlignment(id == kTagCenter ? 1 : id == kTagLeft ? 0 : 2);
        line.done = line.endedAtAlignment = true;
        break;
    case kTagEndCenter:
    case kTagEndLeft:
    case kTagEndRight:
        style.PopAlignment();
        line.done = line.endedAtAlignment = true;
        break;
    case kTagFont: {
        TTextFontEntry pushed = style.GetFont();
        if (FindAttribute(tag, "size", value)) pushed.size = AttributeInt(value, 0, kMaxGlyphSize);
        if (FindAttribute(tag, "color", value)) pushed.color = ParseColor(value, true);
        if (FindAttribute(tag, "face", value)) pushed.face = value.c_str();
        style.PushFont(pushed);
        break;
    }
    case kTagEndFont:
        style.PopFont();
        break;
    case kTagOutline:
        if (FindAttribute(tag, "color", value)) style.outlineColor = ParseColor(value, false);
        if (!FindAttribute(tag, "track", value))
            style.wideTracking = 0;
        else if (value == "wide")
            style.wideTracking = 1;
        else if (value == "narrow")
            style.wideTracking = 0;
        style.outlineSize = FindAttribute(tag, "size", value) ? AttributeOutline(value) : 2.0f;
        break;
    case kTagEndOutline:
        style.outlineSize = 0;
        style.outlineColor = TVec4();
        style.wideTracking = 0;
        break;
    case kTagTab:
        current.tab = FindAttribute(tag, "pos", value) ? AttributeInt(value, -kMaxDistance, kMaxDistance) : 0;
        break;
    case kTagUnknown:
        break;
    }
}

// A character, or a backslash with the character it makes ordinary. The checks that may end the
// run before the character come before it is measured: a character that needs another font
// belongs to the next run and takes no room in this one.
void TTextGraphic::ReadCharacter(TLayoutState& state, TLineLayout& line, TRunLayout& current) {
    size_t& pos = state.pos;
    unsigned c = m_chars[pos];
    size_t length = 1;
    bool escaped = false;
    if (c == '\\' && pos + 1 < m_chars.size()) {
        c = m_chars[pos + 1];
        length = 2;
        escaped = true;
    }
    if (c == kLineFeed && !escaped) {
        pos += 1;
        current.run.last = static_cast<int>(pos) - 1;
        current.hasContent = true;
        current.done = line.done = true;
        return;
    }
    if (!current.faceFont) {
        if (!state.reportedMissingFont)
            TraceLog(str::Format("ERROR: FONT missing in text when attempting to render string %s.", m_text));
        state.reportedMissingFont = true;
        SkipCharacter(state, current, length);
        return;
    }
    const int glyph = current.run.font->FindGlyph(c);
    if (SwitchesFont(state, current, c, glyph)) {
        current.done = true;
        return;
    }
    if (glyph < 0) { // in neither font
        SkipCharacter(state, current, length);
        return;
    }
    PlaceGlyph(state, line, current, c, glyph, length, escaped);
}

void TTextGraphic::SkipCharacter(TLayoutState& state, TRunLayout& current, size_t length) {
    state.pos += length;
    current.run.last = static_cast<int>(state.pos) - 1;
}

// True when the character ends the run because the next run must use the other font: back to
// the face's own font as soon as it has the glyph, or to the fallback for a glyph only it has.
bool TTextGraphic::SwitchesFont(TLayoutState& state, const TRunLayout& current, unsigned c, int glyph) {
    if (current.run.ownFont) {
        if (current.run.ownFont->FindGlyph(c) < 0) return false;
        state.useFallback = false;
        return true;
    }
    if (glyph >= 0 || !state.fallback || state.fallback == current.run.font ||
        state.fallback->FindGlyph(c) < 0)
        return false;
    state.useFallback = true;
    return true;
}

// Advances the pen over the glyph and decides whether it stays on the line. The pen is saved
// first, so that a character that does not fit, or a soft hyphen that takes no room, can be
// taken off again.
void TTextGraphic::PlaceGlyph(TLayoutState& state, TLineLayout& line, TRunLayout& current, unsigned c,
                              int glyph, size_t length, bool escaped) {
    TTextRun& r = current.run;
    const size_t start = state.pos;
    const bool breakable = !escaped && (c == ' ' || c == kSoftHyphen);
    // Recorded before the width test: a space that does not fit is itself where the line breaks.
    if (breakable && c == ' ') RecordBreak(line, kSpaceBreak, start, 0, 0, 0);

    const float penBefore = line.pen, carryBefore = line.carry, correctionBefore = line.correction;
    const bool firstBefore = line.firstGlyph;
    line.pen += line.carry;
    float advance = r.font->GetAdvance(glyph);
    if (r.wideTracking && r.scale > 0) advance += 2 * r.outlineSize * 4 / r.scale;
    const float right = r.font->GetRightExtent(glyph);
    line.pen += std::max(advance, right) * r.scale;
    line.carry = advance < right ? (advance - right) * r.scale : 0;
    if (line.firstGlyph) {
        // The line starts with its first glyph's ink one pixel in; the shift repeats it.
        const float lead = 4 - r.font->GetLeftExtent(glyph) * r.scale;
        line.pen += lead;
        line.correction += lead;
        line.firstGlyph = false;
    }
    const float width = line.pen - penBefore;
    const bool fits = (m_flags & kNoWrap) || static_cast<long>(m_boxWidth) * 4 >= RoundPen(line.pen + 4);

    if (fits && breakable && c == kSoftHyphen) {
        // Hidden unless the line breaks here; the run ends before it.
        line.pen = penBefore, line.carry = carryBefore, line.correction = correctionBefore;
        line.firstGlyph = firstBefore;
        RecordBreak(line, kHyphenBreak, start, width, current.size, current.ascent);
        state.pos += length;
        current.done = true;
        return;
    }
    if (fits || (firstBefore && line.lastBreak.kind == kNoBreak)) {
        // A line always keeps its first character.
        current.hasContent = true;
        state.pos += length;
        r.last = static_cast<int>(state.pos) - 1;
        return;
    }
    if (line.lastBreak.kind != kNoBreak) {
        current.breakAt = line.lastBreak.kind;
    } else { // break before the character
        line.pen = penBefore, line.carry = carryBefore;
    }
    current.done = line.done = true;
}

void TTextGraphic::RecordBreak(TLineLayout& line, TBreakKind kind, size_t pos, float width, int size,
                               int ascent) {
    TBreakPoint& point = line.lastBreak;
    point.kind = kind;
    point.pos = pos;
    point.pen = line.pen;
    point.width = width;
    point.runIndex = line.result->runs.size();
    point.size = size;
    point.ascent = ascent;
    point.style = *m_style;
}

// The run's end is taken before a tab moves the pen, so the run keeps its own extent and the
// next run starts at the tab position.
void TTextGraphic::EndRun(TLineLayout& line, TRunLayout& current) {
    TTextRun& r = current.run;
    r.endX = PenPixels(line.pen);
    if (current.hasContent || r.cursor) {
        r.size = current.size;
        r.ascent = current.ascent;
    }
    if (current.tab >= 0) {
        r.tabPosition = current.tab * 4;
        line.pen = static_cast<float>(current.tab) * 4;
    }
    line.result->runs.push_back(std::move(r));
}

// Drops the runs laid out after the break point and rewinds the pen, the reading position and
// the markup state to it: the next line reads those characters and tags again.
void TTextGraphic::TakeBackToBreak(TLayoutState& state, TLineLayout& line, TBreakKind kind) {
    const TBreakPoint& point = line.lastBreak;
    line.result->runs.resize(point.runIndex + 1);
    TTextRun& kept = line.result->runs.back();
    if (kind == kSpaceBreak) {
        // The space is dropped.
        kept.last = static_cast<int>(point.pos) - 1;
        line.pen = point.pen;
    } else {
        // The hyphen is drawn, and its run holds a character even when nothing else stayed.
        kept.last = static_cast<int>(point.pos);
        line.pen = point.pen + point.width;
        kept.size = std::max(kept.size, point.size);
        kept.ascent = std::max(kept.ascent, point.ascent);
    }
    kept.endX = PenPixels(line.pen);
    kept.tabPosition = 0;
    state.pos = point.pos + 1;
    *m_style = point.style;
    state.useFallback = kept.ownFont != nullptr;
}

void TTextGraphic::FinishLine(TLayoutState& state, TTextLine& line, float pen, float correction, int pad) {
    for (const TTextRun& run : line.runs) {
        line.height = std::max(line.height, run.size);
        line.baseline = std::max(line.baseline, run.ascent);
        if (run.wideTracking) line.outlineSize = std::max(line.outlineSize, run.outlineSize);
    }
    line.height += pad + static_cast<int>(2 * line.outlineSize);

    int alignment = state.alignOverride;
    if (alignment < 0) alignment = (m_flags & kCenter) ? 1 : (m_flags & kRight) ? 2 : 0;
    const int width = static_cast<int>(RoundPen(pen) / 4);
    if (alignment == 1) {
        line.x = m_boxWidth / 2;
        line.shift = -width / 2.0f;
    } else if (alignment == 2) {
        line.x = m_boxWidth - 1;
        line.shift = static_cast<float>(-width);
    }
    line.correction = correction / 4;
    line.shift += line.correction + 0.5f;
}

// --- Queries ---

str TTextGraphic::GetLinkAt(float x, float y) const {
    float y0 = m_top + m_verticalShift;
    for (size_t i = static_cast<size_t>(std::max(0.0f, m_firstVisibleLine)); i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
        if (y0 - m_padding <= y && y < y0 + line.height) {
            // Run positions already hold the first glyph's lead-in, which the shift repeats.
            const float left = line.x + line.shift - line.correction;
            for (const TTextRun& run : line.runs)
                if (left + run.startX <= x && x < left + run.endX) return run.linkId;
        }
        y0 += m_padding + line.height;
    }
    return str();
}

bool TTextGraphic::SetHoverLink(float x, float y) {
    const str link = GetLinkAt(x, y);
    if (SameText(link, m_hoverLink)) return false;
    m_hoverLink = link;
    return true;
}

bool TTextGraphic::ClearHoverLink() {
    if (m_hoverLink.IsEmpty()) return false;
    m_hoverLink = str();
    return true;
}

int TTextGraphic::GetLastPageStart(float scale) const {
    float sum = 0;
    for (size_t i = m_lines.size(); i-- > 0;) {
        sum += (m_lines[i]->height + m_padding) * scale;
        if (sum > m_boxHeight) return static_cast<int>(i) + 1;
    }
    return 0;
}

void TTextGraphic::GetTextBounds(TRect& bounds, float scale) const {
    float left = 0, right = 0;
    bool any = false;
    for (size_t i = static_cast<size_t>(std::max(0.0f, m_firstVisibleLine)); i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
        if (line.runs.empty()) continue;
        const float l = scale * (line.runs.front().startX + line.shift) + line.x;
        const float r = scale * (line.runs.back().endX + line.shift) + line.x;
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    }
    const float top = m_top + scale * m_verticalShift;
    bounds.left = static_cast<int>(left);
    bounds.right = static_cast<int>(right);
    bounds.top = static_cast<int>(top);
    bounds.bottom = static_cast<int>(top + scale * m_contentHeight);
}

// --- Drawing ---

void TTextGraphic::Draw(const TVec2& position, float clipHeight, float scale, float alpha,
                        const std::shared_ptr<TTexture>& target) {
    if (!(scale >= 0)) return;
    THvMiniVecDraw& raster = *THvMiniVecDraw::GetInstance();
    TVec2 origin = position;
    float strokeScale = 1;

    THvMiniVecDraw::TPixelTarget pixels;
    if (target) {
        uint32_t* locked = nullptr;
        int pitch = 0;
        if (!target->Lock(locked, pitch, TTexture::kLockReadWrite)) return; // spans would be dropped
        pixels.pixels = reinterpret_cast<uint8_t*>(locked);
        pixels.pitch = pitch * 4;
        pixels.width = target->GetWidth();
        pixels.height = target->GetHeight();
    } else {
        TRenderer* renderer = TRenderer::PeekInstance();
        TPlatformData* platform = TPlatformData::PeekCurrent();
        if (renderer) {
            if (platform && renderer->IsTargetScreen()) {
                int x = 0, y = 0;
                platform->GetLetterboxOffset(x, y);
                origin.x += x, origin.y += y;
            }
            const TRect viewport = renderer->GetViewport();
            origin.x += viewport.left, origin.y += viewport.top;
        }
        float viewportScale = 1;
        if (platform && platform->GetViewportScale(viewportScale)) {
            origin.x *= viewportScale, origin.y *= viewportScale;
            scale *= viewportScale;
            strokeScale = viewportScale;
        }
        raster.SetScreenSink([](const THvMiniVecDraw::TScreenVertex* vertices, int count) {
            TRenderer* renderer = TRenderer::PeekInstance();
            if (!renderer) return;
            renderer->Get2dEffect()->SetTexture(nullptr);
            renderer->DrawVertices(Gfx::PT_LINELIST, TVertexSet(TVertexSet::kScreen, vertices, count));
        });
    }

    raster.SetWriteModes(m_overwrite, m_alphaMerge);
    raster.SetRotation(m_cos, m_sin);
    raster.BeginDraw(origin.x, origin.y, target ? &pixels : nullptr);
    DrawLines(origin, clipHeight, scale, alpha, target ? &pixels : nullptr, strokeScale);
    raster.Flush();
    if (target) target->Unlock();
}

void TTextGraphic::DrawLines(const TVec2& position, float clipHeight, float scale, float alpha,
                             const THvMiniVecDraw::TPixelTarget* target, float strokeScale) {
    if (scale == 0) return;
    TVec2 origin = position;
    float y = m_verticalShift + m_top / scale;
    const float first = std::max(0.0f, m_firstVisibleLine);
    const size_t firstLine = static_cast<size_t>(first);
    origin.y -= scale * m_size * (first - firstLine);

    for (size_t i = firstLine; i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
        const float top = scale * (y + m_size);
        if (top >= 0 && top <= clipHeight) {
            const float baseline = (line.baseline / 4.0f + y) * scale;
            const float x = scale * line.shift + line.x;
            float pen = 0;
            bool italicState = false;
            for (size_t r = 0; r < line.runs.size(); ++r) {
                const TTextRun& run = line.runs[r];
                if (run.italic != italicState && run.font) {
                    pen += run.scale * scale / 3 *
                           (italicState ? run.font->GetAscent() : run.font->GetDescent());
                    italicState = run.italic;
                }
                // Each pass starts from the run's own pen position.
                const bool last = r + 1 == line.runs.size();
                if (run.outlineSize != 0)
                    DrawRun(run, x, baseline, origin, pen, scale, alpha, true, strokeScale, last, target);
                pen = DrawRun(run, x, baseline, origin, pen, scale, alpha, false, strokeScale, last, target);
                if (run.tabPosition) pen = run.tabPosition * scale;
            }
        }
        y += line.height + m_padding;
    }
}

float TTextGraphic::DrawRun(const TTextRun& run, float x, float baseline, const TVec2& origin, float pen,
                            float scale, float alpha, bool outlinePass, float strokeScale, bool lastRunOfLine,
                            const THvMiniVecDraw::TPixelTarget* target) const {
    if (!run.font || (run.last < run.first && !run.cursor)) return pen;
    THvMiniVecDraw& raster = *THvMiniVecDraw::GetInstance();

    // The run's origin on the baseline, rotated about the rotation origin.
    const float ox = x + m_originX, oy = baseline + m_originY;
    raster.BeginDraw(origin.x + ox * m_cos - oy * m_sin - m_originX,
                     origin.y + ox * m_sin + oy * m_cos - m_originY, target);

    const TVec4 fill =
        !run.linkId.IsEmpty() && SameText(run.linkId, m_hoverLink) ? run.linkHoverColor : run.color;
    const float bold = run.bold ? run.size * scale * 0.0125f : 0;
    if (outlinePass) {
        raster.SetStyleColour(THvMiniVecDraw::kOutlineStyle, Pack(run.outlineColor), alpha);
        raster.SetStyleColour(1, Pack(run.outlineColor), alpha);
        raster.SetStrokeWidths(run.outlineSize * strokeScale + bold, 0);
    } else {
        raster.SetStyleColour(1, Pack(fill), alpha);
        raster.SetStyleColour(THvMiniVecDraw::kBoldStyle, Pack(fill), alpha);
        raster.SetStrokeWidths(0, bold);
    }

    const float glyphScale = run.scale * scale;
    const float allowance = run.wideTracking && run.scale > 0 ? 2 * run.outlineSize * 4 / run.scale : 0;
    const float start = pen;
    raster.SetItalic(run.italic);
    const int n = static_cast<int>(m_chars.size());
    for (int i = run.first; i <= run.last && i < n; ++i) {
        unsigned c = m_chars[i];
        bool escaped = false;
        if (c == '\\' && i + 1 < n) {
            c = m_chars[++i];
            escaped = true;
        }
        if (!escaped && c == kLineFeed) continue;
        // A soft hyphen shows only where its line breaks.
        if (!escaped && c == kSoftHyphen && !(lastRunOfLine && i == run.last)) continue;
        const int glyph = run.font->FindGlyph(c);
        if (glyph < 0) continue;
        raster.SetScale(glyphScale, glyphScale * run.font->GetFitFactor(glyph));
        raster.DrawPath(run.font->GetPath(glyph), pen * m_cos, pen * m_sin);
        pen += (run.font->GetAdvance(glyph) + allowance) * glyphScale;
    }
    raster.SetItalic(false);
    raster.SetStrokeWidths(0, 0);
    if (!outlinePass && run.underline && pen > start) {
        raster.SetScale(pen - start, 3 * scale);
        const float dy = 8 * scale;
        raster.DrawPath(kUnitSquare, start * m_cos - dy * m_sin, start * m_sin + dy * m_cos);
    }
    if (!outlinePass && run.cursor) {
        const float up = run.font->GetAscent() * glyphScale;
        const float height = (run.font->GetAscent() + run.font->GetDescent()) * glyphScale;
        if (height > 0) {
            raster.SetScale(3 * scale, height);
            raster.DrawPath(kUnitSquare, pen * m_cos + up * m_sin, pen * m_sin - up * m_cos);
        }
    }
    return pen;
}

} // namespace TS50
