#include "game/menus/TCredits.h"

#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/render/TDrawScope.h"
#include "core/render/TRenderer.h"
#include "core/system/TTimeSource.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

#include <string>

namespace TS50 {

namespace {

constexpr unsigned kColumnBar = '|';
constexpr unsigned kByteOrderMark = 0xFEFF;
constexpr int kLineBuffer = 1024;
// Every line of the file is a line of each column's text, held twice, and every piece of markup
// starts a run of its own there: each costs the text graphic far more than its bytes (about 2 kB a
// line and 1.3 kB a tag), so a file of nothing but line feeds or brackets cost a thousand times its
// size. Real credits are a few dozen lines of at most one header each. Markup past a line's
// allowance is escaped, as is a backslash, which would escape what follows it.
constexpr int kMaxLines = 1024;
constexpr int kMaxMarkupPerLine = 2;

bool IsTrailingSpace(unsigned c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == kByteOrderMark;
}

} // namespace

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

TWindow* TCredits::Create() {
    return new TCredits();
}

TClassId TCredits::ClassId() {
    return ClassIdOf(&TCredits::Create);
}

const char* TCredits::GetTypeName() const {
    return "TCredits";
}

bool TCredits::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TCredits::IsKindOf(TClassId id) const {
    return IsA(id);
}

str TCredits::FormatHeaderColor(const float color[4]) {
    // A component outside 0..1 is held at the nearer end, so that the text stays eight digits.
    int bytes[4];
    for (int i = 0; i < 4; ++i) {
        const float scaled = color[i] * 255.0f;
        bytes[i] = scaled >= 255.0f ? 255 : (scaled > 0.0f ? static_cast<int>(scaled) : 0);
    }
    return str::Printf("%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
}

str TCredits::ConvertLine(const str& text, const str& headerColor) {
    int end = text.Length();
    while (end > 0 && IsTrailingSpace(text.CharAt(end - 1)))
        --end;
    int start = 0;
    while (start < end && (text.CharAt(start) == ' ' || text.CharAt(start) == '\t'))
        ++start;
    const str open = "<font color='" + headerColor + "'>";
    const str close = "</font>";
    str line;
    int markup = 0;
    for (int i = start; i < end; ++i) {
        const unsigned c = text.CharAt(i);
        // A line holds no line break of its own: one that an overlong byte sequence decodes to
        // would put an extra line into this column alone.
        if (c == '\n') continue;
        // Past the line's allowance of markup, brackets and tags are shown as written.
        const bool isMarkup = c == '[' || c == ']' || c == '<';
        if (isMarkup && markup < kMaxMarkupPerLine) {
            ++markup;
            if (c == '[')
                line += open;
            else if (c == ']')
                line += close;
            else
                line += c;
            continue;
        }
        if (markup == kMaxMarkupPerLine && (c == '<' || c == '\\')) line += '\\';
        line += c;
    }
    return line + "\n";
}

void TCredits::Init(const TWindowStyle& style) {
    TWindow::Init(style);
    m_loopTime = static_cast<uint32_t>(style.GetInt("time", 0));
    m_introPause = static_cast<uint32_t>(style.GetInt("intropause", 0));
    m_columnGap = style.GetInt("columngap", 0);
    m_columnWidth = style.GetInt("columnwidth", 0);
    m_fontName = style.GetString("font", str());
    m_fontSize = style.GetInt("fontsize", 16);
    const float white[4] = {1, 1, 1, 1};
    float color[4];
    style.GetColor("fontcolor", color, white);
    m_fontColor = TVec4(color[0], color[1], color[2], color[3]);
    style.GetColor("headercolor", color, white);
    m_headerColor = FormatHeaderColor(color);
    m_fileName = style.GetString("file", str());

    str texts[kColumns] = {"\n", "\n", "\n"};
    ReadFile(texts);
    // About one window of blank lines after the text, before it comes round again. A font size of
    // 0 or less gives no line height to count with.
    const int blankLines = m_fontSize > 0 ? GetHeight() / m_fontSize : 0;
    for (str& text : texts)
        for (int i = 0; i < blankLines; ++i)
            text += "\n";

    for (int column = 0; column < kColumns; ++column) {
        const int width = column == kCentre ? GetWidth() : m_columnWidth;
        m_columns[column] = CreateTextGraphic(texts[column] + texts[column], width, GetHeight(),
                                              TTextGraphic::kCenter, m_fontName, m_fontSize, m_fontColor);
    }
    TRect bounds;
    m_columns[kLeft]->GetTextBounds(bounds, 1.0f);
    m_loopLength = bounds.bottom / 2;

    m_started = false;
    m_scrollStart = 0;
    ScheduleUpdate(16, 1);
}

void TCredits::ReadFile(str (&texts)[kColumns]) const {
    if (m_fileName.IsEmpty()) return;
    TFile* file = FileOpen(m_fileName, 0);
    if (!file) return;
    char buffer[kLineBuffer];
    std::string line;
    int lines = 0;
    // A line longer than the buffer arrives in pieces and is joined again; the last line counts
    // even without a line feed.
    for (;;) {
        const bool more = FileGets(file, buffer, kLineBuffer) != nullptr;
        line += buffer;
        const bool complete = !line.empty() && line.back() == '\n';
        if (complete) line.pop_back();
        if (complete || (!more && !line.empty())) {
            if (lines++ == kMaxLines) {
                TraceLog(str::Printf("Credits file %s: only its first %d lines are shown", m_fileName.CStr(),
                                     kMaxLines));
                break;
            }
            AddLine(str(line.data(), static_cast<int>(line.size())), texts);
            line.clear();
        }
        if (!more) break;
    }
    FileClose(file);
}

void TCredits::AddLine(const str& line, str (&texts)[kColumns]) const {
    const int bar = line.FindChar(kColumnBar);
    if (bar >= 0) {
        texts[kLeft] += ConvertLine(line.Substr(0, bar), m_headerColor);
        texts[kRight] += ConvertLine(line.Substr(bar + 1), m_headerColor);
        texts[kCentre] += "\n";
    } else {
        texts[kLeft] += "\n";
        texts[kRight] += "\n";
        texts[kCentre] += ConvertLine(line, m_headerColor);
    }
}

float TCredits::ScrollOffset(uint32_t elapsed) const {
    // A loop time of 0 keeps the text where it starts.
    if (m_loopTime == 0 || m_loopLength <= 0) return 0.0f;
    const uint32_t t = elapsed < m_introPause ? 0 : elapsed - m_introPause;
    // Kept wide: long credits times a long loop time would wrap 32 bits.
    const uint64_t moved = uint64_t(t % m_loopTime) * uint64_t(m_loopLength);
    return static_cast<float>(moved) / static_cast<float>(m_loopTime);
}

int TCredits::ColumnLeft(TColumn column) const {
    const int half = GetWidth() / 2;
    const int gap = m_columnGap / 2;
    switch (column) {
    case kLeft:
        return half - m_columnWidth - gap;
    case kRight:
        return half + gap;
    default:
        return 0;
    }
}

void TCredits::Draw() {
    if (!m_columns[kLeft]) return;
    const uint32_t now = TTimeSource::Now();
    if (!m_started) {
        m_started = true;
        m_scrollStart = now;
    }
    // The graphics draw from this line on, moved up by its fraction of the font size.
    const float offset = ScrollOffset(now - m_scrollStart);
    const float firstLine = m_fontSize > 0 ? offset / static_cast<float>(m_fontSize) : 0.0f;
    for (const std::unique_ptr<TTextGraphic>& column : m_columns)
        column->SetFirstVisibleLine(firstLine);

    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    // One line of margin above and below, so that lines enter and leave whole.
    const float y = static_cast<float>(-m_fontSize);
    const float height = static_cast<float>(GetHeight() + 2 * m_fontSize);
    for (TColumn column : {kLeft, kRight, kCentre})
        m_columns[column]->Draw(TVec2(static_cast<float>(ColumnLeft(column)), y), height, 1.0f, 1.0f,
                                nullptr);
}

bool TCredits::Update() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
    return true;
}

} // namespace TS50
