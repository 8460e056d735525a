#include "core/system/TStringTable.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/system/Settings.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace TS50 {

namespace {

constexpr const char* kMissingText = "#####";

str ToStr(const std::string& text) {
    return str(text.c_str(), int(text.size()));
}

uint32_t ReadLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

// "&#x" and at most eight digits before the ";".
constexpr size_t kLongestReference = 12;

// Decodes the five named entities and numeric character references; anything else stays as written.
std::string DecodeXmlText(std::string_view text) {
    static const struct {
        const char* name;
        char value;
    } kNamed[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool decoded = false;
        for (const auto& entity : kNamed) {
            if (text.substr(i, std::strlen(entity.name)) == entity.name) {
                out += entity.value;
                i += std::strlen(entity.name);
                decoded = true;
                break;
            }
        }
        if (!decoded && text.substr(i, 2) == "&#") {
            // Only the few bytes a reference may take are searched, so that a text of many "&#"
            // without a ";" is not searched to its end at each of them.
            size_t semicolon = text.substr(0, i + kLongestReference).find(';', i);
            bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            size_t digits = i + (hex ? 3 : 2);
            if (semicolon != std::string_view::npos && semicolon > digits && semicolon - digits <= 8) {
                std::string number(text.substr(digits, semicolon - digits));
                char* end = nullptr;
                unsigned long code = std::strtoul(number.c_str(), &end, hex ? 16 : 10);
                bool valid =
                    *end == '\0' && code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
                if (valid) {
                    AppendUtf8(out, code);
                    i = semicolon + 1;
                    decoded = true;
                }
            }
        }
        if (!decoded) out += text[i++];
    }
    return out;
}

// The data of the cell whose "<Data" is at dataTag in a row: the text between the ">" closing the
// tag and the next "<", which is at the latest the next row's. False when the cell has no data.
bool CellData(std::string_view row, bool anotherRowFollows, size_t dataTag, size_t& begin, size_t& end) {
    size_t close = row.find('>', dataTag);
    if (close == std::string_view::npos) return false;
    size_t next = row.find('<', close + 1);
    if (next == std::string_view::npos && anotherRowFollows) next = row.size();
    if (next == std::string_view::npos) return false;
    begin = close + 1;
    end = next;
    return true;
}

// Inflates a "ZXML" file; false when its header or stream is damaged. Nothing is read past the
// file or written past the stated length.
bool Inflate(const uint8_t* data, uint32_t size, std::string& text) {
    constexpr uint32_t kHeader = 12;
    constexpr uint64_t kMostInflation = 1032; // zlib's largest possible expansion ratio
    if (size < kHeader) return false;
    uint32_t packed = ReadLe32(data + 4);
    uint32_t unpacked = ReadLe32(data + 8);
    if (packed > size - kHeader || uint64_t(unpacked) > uint64_t(packed) * kMostInflation) return false;
    text.assign(unpacked, '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data + kHeader);
    stream.avail_in = packed;
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = unpacked;
    int result = inflate(&stream, Z_FINISH);
    text.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

// Text test mode: setting "stringtest", read at the first successful fill of any table and kept for
// the rest of the process.
bool TextTestMode() {
    static std::atomic<int> mode{-1};
    int known = mode.load(std::memory_order_acquire);
    if (known < 0) {
        const int read = GetSettingBool(Setting::kStringTest) ? 1 : 0;
        mode.compare_exchange_strong(known, read, std::memory_order_acq_rel);
        known = mode.load(std::memory_order_acquire);
    }
    return known == 1;
}

} // namespace

bool TStringTable::Load(const str& fileName) {
    Clear();
    return LoadFile(fileName);
}

bool TStringTable::LoadFile(const str& fileName) {
    TFile file;
    if (!file.Open(fileName, kFileRead)) return false;
    std::string bytes(file.GetLength(), '\0');
    bytes.resize(file.Read(bytes.data(), uint32_t(bytes.size())));
    if (LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()))) return true;
    TraceLog(str("Damaged string table refused: ") + fileName);
    return false;
}

bool TStringTable::LoadFromMemory(const uint8_t* data, uint32_t size) {
    std::string inflated;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size >= 4 && std::memcmp(data, "ZXML", 4) == 0) {
        if (!Inflate(data, size, inflated)) return false;
        text = inflated;
    }
    text = text.substr(0, text.find('\0')); // the text ends at its first zero byte

    size_t row = text.find("<Row");
    while (row != std::string_view::npos) {
        size_t nextRow = text.find("<Row", row + 1);
        // Each row's cells are looked for in the row alone: a search that ran on to the end of
        // the text at every row would cost the square of a text of many rows without cells.
        const bool more = nextRow != std::string_view::npos;
        const std::string_view rowText = text.substr(row, more ? nextRow - row : text.npos);
        size_t labelBegin = 0, labelEnd = 0;
        size_t firstData = rowText.find("<Data");
        if (firstData != std::string_view::npos && CellData(rowText, more, firstData, labelBegin, labelEnd)) {
            std::string value;
            size_t secondData = rowText.find("<Data", labelEnd + 2);
            size_t textBegin = 0, textEnd = 0;
            if (secondData != std::string_view::npos &&
                CellData(rowText, more, secondData, textBegin, textEnd))
                value = DecodeXmlText(rowText.substr(textBegin, textEnd - textBegin));
            m_entries[DecodeXmlText(rowText.substr(labelBegin, labelEnd - labelBegin))] = std::move(value);
        }
        row = nextRow;
    }
    return true;
}

void TStringTable::Clear() {
    m_entries.clear();
}

bool TStringTable::HasString(const str& label) const {
    return m_entries.count(label.CStr()) != 0;
}

bool TStringTable::FillText(const std::string& label, const std::string& text, const std::string* args,
                            std::string& out) const {
    auto lookup = [this](const std::string& name, std::string& into) {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) return false;
        into += it->second;
        return true;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        size_t close = text.find('%', i + 1);
        std::string content;
        size_t resume = 0;
        if (close == std::string::npos) {
            // Written without formatting: the message itself holds a lone "%".
            TraceLog(str("Non-matched percent (%) escape found in string ") + ToStr(label) + ", '" +
                     ToStr(text) + "'");
            content = text.substr(i + 1);
            resume = i + 1;
        } else {
            content = text.substr(i + 1, close - i - 1);
            resume = close + 1;
        }
        i = resume;
        if (content.empty()) {
            out += '%';
        } else if (content.find_first_not_of("0123456789") == std::string::npos) {
            size_t digits = content.find_first_not_of('0');
            // Only arguments 1 to 5 exist.
            if (digits == std::string::npos || content.size() - digits > 1 || content[digits] > '5')
                return false;
            const std::string& arg = args[content[digits] - '1'];
            if (arg.empty() || arg[0] != '%') {
                out += arg;
            } else if (arg == "%%") {
                out += '%';
            } else if (arg.back() == '%') {
                if (!lookup(arg.size() >= 2 ? arg.substr(1, arg.size() - 2) : std::string(), out))
                    return false;
            } else {
                return false;
            }
        } else if (!lookup(content, out)) {
            return false;
        }
    }
    return true;
}

str TStringTable::GetString(const str& label, const str& arg1, const str& arg2, const str& arg3,
                            const str& arg4, const str& arg5) const {
    const std::string name = label.CStr();
    const std::string args[5] = {arg1.CStr(), arg2.CStr(), arg3.CStr(), arg4.CStr(), arg5.CStr()};
    auto it = m_entries.find(name);
    std::string out;
    if (it == m_entries.end() || !FillText(name, it->second, args, out)) {
        TraceLog(str(" ##### : Missing string for label '") + label + "'");
        return kMissingText;
    }
    if (TextTestMode()) {
        // Every character but the space becomes "x", so layouts keep the texts' lengths.
        std::string masked;
        for (unsigned char c : out)
            if ((c & 0xc0) != 0x80) masked += c == ' ' ? ' ' : 'x';
        out = std::move(masked);
    }
    return ToStr(out);
}

void TStringTable::GetFlashStrings(std::vector<str>& labels) const {
    size_t before = labels.size();
    for (const auto& entry : m_entries)
        if (entry.first.compare(0, 6, "FLASH_") == 0) labels.push_back(ToStr(entry.first));
    if (labels.size() != before) return;
    for (const auto& entry : m_entries) {
        int first = 0, second = 0;
        if (std::sscanf(entry.first.c_str(), "flash%2d_%2d", &first, &second) != 0)
            labels.push_back(ToStr(entry.first));
    }
}

} // namespace TS50
