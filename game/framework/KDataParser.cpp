#include "game/framework/KDataParser.h"

#include "core/files/FileFunctions.h"
#include "core/files/TFile.h"

#include <cstring>
#include <string>
#include <string_view>

namespace TS50 {

namespace {
// Commas and quotes are single bytes that never occur inside a UTF-8 sequence, so splitting
// bytes gives the same fields as splitting characters.
str Field(std::string_view bytes) {
    return str(bytes.data(), static_cast<int>(bytes.size()));
}

str WithoutQuotes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (c != '"') text.push_back(c);
    return str(text.data(), static_cast<int>(text.size()));
}

KDataParser::Row Split(std::string_view rest) {
    KDataParser::Row row;
    if (rest.empty()) return row;
    for (;;) {
        const size_t comma = rest.find(',');
        // Only whether a quote comes before the comma matters: searched no further, so that a
        // line of many fields and a quote at its end is not searched to the end at every field.
        const size_t quote = rest.substr(0, comma).find('"');
        if (comma != std::string_view::npos && quote != std::string_view::npos) {
            // A quoted field ends at the first quote that a comma follows, wherever it stands.
            const size_t end = rest.find("\",");
            if (end == std::string_view::npos) {
                row.push_back(WithoutQuotes(rest));
                return row;
            }
            row.push_back(WithoutQuotes(rest.substr(0, end)));
            rest.remove_prefix(end + 2);
            continue;
        }
        if (comma == std::string_view::npos) {
            row.push_back(Field(rest));
            return row;
        }
        row.push_back(Field(rest.substr(0, comma)));
        rest.remove_prefix(comma + 1);
    }
}
} // namespace

KDataParser::KDataParser() : m_rows(std::make_shared<Rows>()) {}

KDataParser::~KDataParser() = default;

void KDataParser::ReadFile(const str& path) {
    TFile* file = FileOpen(path, kFileRead);
    if (!file) return;
    char buffer[kLineBufferSize];
    while (!FileEof(file)) {
        const char* more = FileGets(file, buffer, kLineBufferSize);
        // A read that neither found a byte nor met the end would never end.
        if (more == buffer) break;
        // A line is its text up to the first zero byte.
        std::string_view line(buffer, std::strlen(buffer));
        if (!line.empty() && line.front() == '*') continue;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        std::string text;
        text.reserve(line.size());
        for (char c : line)
            if (c != '\r') text.push_back(c);
        Row row = Split(text);
        if (!row.empty()) m_rows->push_back(std::move(row));
    }
    FileClose(file);
}

KDataParser::Row KDataParser::SplitLine(const str& line) {
    return Split(std::string_view(line.CStr(), static_cast<size_t>(line.ByteLength())));
}

str KDataParser::JoinFields(const Row& row) {
    std::string text;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) text.push_back(',');
        text.append(row[i].CStr(), static_cast<size_t>(row[i].ByteLength()));
    }
    return str(text.data(), static_cast<int>(text.size()));
}

bool KDataParser::WriteFile(const str& path, const Rows& rows) {
    std::string bytes;
    for (const Row& row : rows) {
        const str line = JoinFields(row);
        bytes.append(line.CStr(), static_cast<size_t>(line.ByteLength()));
        bytes.push_back('\n');
    }
    TFile file;
    if (!file.Open(path, kFileWrite)) return false;
    return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}

} // namespace TS50
