/*
 * Keeps saved logins, score tables and medals in one encrypted file. Going out, Save has Encode
 * turn the records into XML text with ToText, encrypt it and add an encrypted checksum, then
 * writes the result through a temporary file. Coming in, Load passes the file's bytes to Decode,
 * which compares the checksum before it decrypts the text and hands it to FromText. The two
 * directions must change together: element names, attribute names and the checksum's byte order
 * are spelled out on both sides. GetResultSize speaks of the cipher's latest call, so it must be
 * read before the next one.
 */
#include "core/online/THiscoreCache.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/online/THiscoreRecords.h"
#include "core/system/TCipher.h"
#include "core/system/XmlText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tinyxml.h>

namespace TS50 {

namespace {

constexpr size_t kTrailerSize = 8;

void Print(const TiXmlElement& element, std::string& text) {
    TiXmlPrinter printer;
    element.Accept(&printer);
    text += printer.Str();
}

// Text reads a missing attribute back as an empty string, so leaving out an empty value loses
// nothing.
void SetIfPresent(TiXmlElement& element, const char* name, const str& value) {
    if (!value.IsEmpty()) element.SetAttribute(name, value.CStr());
}

str Text(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return str(value ? value : "");
}

int Number(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? std::atoi(value) : 0;
}

// The text up to its first NUL with every byte that does not belong to a well-formed UTF-8 sequence
// replaced by "?". The XML reader steps over a whole sequence on the word of its lead byte: a stray
// lead byte would swallow the quotation mark that ends a value, and the values after it.
std::string WellFormedUtf8(const char* text, size_t size) {
    std::string out;
    out.reserve(size);
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < size && text[i] != '\0';) {
        const unsigned char lead = byte(i);
        // 0 marks a byte that cannot start a sequence: a stray continuation byte (0x80 to 0xBF),
        // 0xC0, 0xC1, or 0xF5 and above.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        // The second byte's range also rules out overlong forms, surrogates and code points past U+10FFFF.
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        for (size_t k = 1; k < length; ++k) {
            const bool fits =
                i + k < size && byte(i + k) >= (k == 1 ? low : 0x80) && byte(i + k) <= (k == 1 ? high : 0xBF);
            // Zero also ends the loop, since k is then no longer below length.
            if (!fits) length = 0;
        }
        if (length == 0) {
            // Steps one byte, not the whole failed sequence, so what follows is judged afresh:
            // 0xE2 before a quotation mark gives "?" and the mark stays.
            out += '?';
            ++i;
        } else {
            out.append(text + i, length);
            i += length;
        }
    }
    return out;
}

// XORs the bytes into four lanes by position modulo 4, then packs lane 0 lowest. The bytes 1, 2,
// 3, 4, 5 leave 4, 2, 3, 4 in the lanes, which makes 0x04030204.
uint32_t Checksum(const uint8_t* bytes, size_t size) {
    uint8_t sum[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < size; ++i)
        sum[i % 4] ^= bytes[i];
    return uint32_t(sum[0]) | uint32_t(sum[1]) << 8 | uint32_t(sum[2]) << 16 | uint32_t(sum[3]) << 24;
}

void ReadLogin(const TiXmlElement& element, THiscoreRecords& records) {
    TSavedLogin login{Text(element, "player"), Text(element, "name"), Text(element, "pass")};
    records.logins[login.player] = login;
}

void ReadTable(const TiXmlElement& element, THiscoreRecords& records) {
    // A table without rows is dropped, so an empty one that ToText wrote does not come back.
    if (!element.FirstChildElement("row")) return;
    TScoreTable table;
    table.name = Text(element, "name");
    for (const TiXmlElement* row = element.FirstChildElement("row"); row;
         row = row->NextSiblingElement("row")) {
        TScoreEntry entry;
        entry.rank = Number(*row, "rank");
        entry.score = Number(*row, "score");
        entry.submitted = Number(*row, "submit") >= 1;
        entry.guid = Text(*row, "guid");
        entry.name = Text(*row, "name");
        entry.data = Text(*row, "gameData");
        entry.version = Text(*row, "version");
        // ToText does not write this flag, so an entry gets the same value here whatever it had
        // when saved.
        entry.anonymous = true;
        table.entries.push_back(entry);
    }
    records.tables[table.name] = table;
}

void ReadMedals(const TiXmlElement& element, THiscoreRecords& records) {
    const str user = Text(element, "user");
    if (user.IsEmpty()) return;
    std::vector<TMedalRecord> medals;
    for (const TiXmlElement* medal = element.FirstChildElement("medal"); medal;
         medal = medal->NextSiblingElement("medal")) {
        medals.push_back({Text(*medal, "medalname"), Text(*medal, "type"), Text(*medal, "mode"),
                          Text(*medal, "gameData"), Number(*medal, "submit") > 0});
    }
    // Unlike a score table, a user with no medals is kept, with an empty list.
    records.medals[user] = medals;
}

} // namespace

// Writes logins, tables and medals as top-level elements side by side, with no root around them;
// FromText walks the siblings to match. A table is written under its own name, which ReadTable
// then uses as the key, not under the key it had in the map.
std::string THiscoreCache::ToText(const THiscoreRecords& records) {
    std::string text = "<?xml version=\"1.0\"?>\n";
    for (const auto& [player, login] : records.logins) {
        TiXmlElement user("user");
        user.SetAttribute("player", login.player.CStr());
        user.SetAttribute("name", login.account.CStr());
        user.SetAttribute("pass", login.password.CStr());
        Print(user, text);
    }
    for (const auto& [mode, table] : records.tables) {
        TiXmlElement score("score");
        score.SetAttribute("name", table.name.CStr());
        for (const TScoreEntry& entry : table.entries) {
            TiXmlElement row("row");
            row.SetAttribute("rank", entry.rank);
            row.SetAttribute("score", entry.score);
            row.SetAttribute("submit", entry.submitted ? 1 : 0);
            SetIfPresent(row, "guid", entry.guid);
            SetIfPresent(row, "name", entry.name);
            SetIfPresent(row, "gameData", entry.data);
            SetIfPresent(row, "version", entry.version);
            score.InsertEndChild(row);
        }
        Print(score, text);
    }
    for (const auto& [player, list] : records.medals) {
        TiXmlElement medals("medals");
        medals.SetAttribute("user", player.CStr());
        for (const TMedalRecord& record : list) {
            TiXmlElement medal("medal");
            medal.SetAttribute("medalname", record.name.CStr());
            medal.SetAttribute("type", record.per.CStr());
            medal.SetAttribute("mode", record.mode.CStr());
            medal.SetAttribute("gameData", record.gameData.CStr());
            medal.SetAttribute("submit", record.submitted ? 1 : 0);
            medals.InsertEndChild(medal);
        }
        Print(medals, text);
    }
    return text;
}

// Starts from cleared records, so nothing of an earlier load remains. Elements with other names
// are passed over, and the NUL that Encode includes is cut off by WellFormedUtf8 before parsing.
void THiscoreCache::FromText(const char* text, size_t size, THiscoreRecords& records) {
    records.Clear();
    TiXmlDocument document;
    const std::string wellFormed = WellFormedUtf8(text, size);
    // What parsed before an error is read all the same.
    ParseXmlText(document, wellFormed.data(), wellFormed.size(), kFileName);
    for (const TiXmlElement* element = document.FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        const std::string name = element->ValueStr();
        if (name == "user")
            ReadLogin(*element, records);
        else if (name == "score")
            ReadTable(*element, records);
        else if (name == "medals")
            ReadMedals(*element, records);
    }
}

std::vector<uint8_t> THiscoreCache::Encode(const THiscoreRecords& records, TCipher& cipher) {
    const std::string text = ToText(records);
    const int plainSize = static_cast<int>(text.size()) + 1; // with its NUL
    // Called without a buffer, Encrypt answers the room to reserve; the second call fills it, and
    // GetResultSize then gives the length really used.
    std::vector<uint8_t> bytes(
        static_cast<size_t>(cipher.Encrypt(text.c_str(), plainSize, nullptr, 0, false)));
    cipher.Encrypt(text.c_str(), plainSize, bytes.data(), static_cast<int>(bytes.size()), false);
    bytes.resize(static_cast<size_t>(cipher.GetResultSize()));

    // Taken over the encrypted bytes, so Decode can compare it before decrypting the body.
    const uint32_t sum = Checksum(bytes.data(), bytes.size());
    const uint8_t sumBytes[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
    uint8_t trailer[kTrailerSize];
    // The trailer has to be exactly kTrailerSize, because Decode finds it by counting back from
    // the end. An empty result tells Save to write nothing.
    if (cipher.Encrypt(sumBytes, 4, trailer, kTrailerSize, false) != 0 ||
        cipher.GetResultSize() != kTrailerSize)
        return {};
    bytes.insert(bytes.end(), trailer, trailer + kTrailerSize);
    return bytes;
}

// False stands for a checksum that cannot be read or does not match. Input too short for a body,
// or a body that does not decrypt, gives true with empty records.
bool THiscoreCache::Decode(const uint8_t* bytes, size_t size, TCipher& cipher, THiscoreRecords& records) {
    records.Clear();
    if (size <= kTrailerSize) return true;
    const int bodySize = static_cast<int>(size - kTrailerSize);
    uint8_t trailer[kTrailerSize] = {};
    const bool trailerRead =
        cipher.Decrypt(bytes + bodySize, kTrailerSize, trailer, kTrailerSize, false) == 0 &&
        cipher.GetResultSize() == 4;
    const uint32_t stored = uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 |
                            uint32_t(trailer[3]) << 24;
    if (!trailerRead || stored != Checksum(bytes, static_cast<size_t>(bodySize))) {
        TraceLog("HiScores: Checksum did not match! Ignoring saved score data.\n");
        return false;
    }
    const int needed = cipher.Decrypt(bytes, bodySize, nullptr, 0, false);
    if (needed <= 0) return true;
    std::vector<char> text(static_cast<size_t>(needed));
    if (cipher.Decrypt(bytes, bodySize, text.data(), needed, false) != 0) return true;
    FromText(text.data(), static_cast<size_t>(cipher.GetResultSize()), records);
    return true;
}

bool THiscoreCache::Save(const str& path, const THiscoreRecords& records, TCipher& cipher) {
    const std::string disk = ResolvePath(path, false).CStr();
    if (disk.empty() || disk[0] == '@' || disk[0] == '&') return false;
    const std::vector<uint8_t> bytes = Encode(records, cipher);
    if (bytes.empty()) return false;
    const std::string temporary = disk + ".tmp";
    namespace fs = std::filesystem;
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        // Owner only, before a byte of the records is in it.
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                        error);
        if (!error)
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk shows up in the test below.
        out.close();
        if (error || !out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    // The old file is untouched until here, so a failed write leaves the earlier records in place.
    fs::rename(temporary, disk, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool THiscoreCache::Load(const str& path, TCipher& cipher, THiscoreRecords& records) {
    records.Clear();
    TFile file;
    // A file that does not open, as before the first save, counts as having no records and not as
    // an error.
    if (!file.Open(path, kFileRead)) return true;
    std::vector<uint8_t> bytes(file.GetLength());
    // Cut to what was read, so Decode looks for the trailer at the real end.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return Decode(bytes.data(), bytes.size(), cipher, records);
}

} // namespace TS50
