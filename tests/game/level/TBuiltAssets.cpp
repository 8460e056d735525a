/*
 * Tells whether the game could find a name among the files of a built program folder, and says in
 * words what is wrong if not. The constructor reads the asset list and the string table once,
 * while files are looked up on disk at each question. Texts are judged by the table alone; other
 * names need a file first, and pictures, filmstrips, sheets, sounds and music also need a row
 * whose group is loaded.
 */
#include "tests/game/level/TBuiltAssets.h"

#include "game/framework/KDataParser.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace TS50::support {

namespace {

// A file that cannot be opened gives an empty string, so a missing list simply leaves no rows.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The kind of row that makes the library know a name of that kind; empty for names it does not hold.
std::string RowKind(TBuiltAssets::eKind kind) {
    using eKind = TBuiltAssets::eKind;
    switch (kind) {
    case eKind::kImage:
        return "image";
    case eKind::kFilmstrip:
        return "animation";
    case eKind::kSheet:
        return "map";
    case eKind::kSound:
        return "sound";
    case eKind::kMusic:
        return "music";
    default:
        return "";
    }
}

// The files that may stand for a name of that kind, in the order the game tries them.
std::vector<std::string> Candidates(TBuiltAssets::eKind kind, const std::string& name) {
    using eKind = TBuiltAssets::eKind;
    switch (kind) {
    case eKind::kImage:
        return {name + ".png", name + ".jpg"};
    case eKind::kSheet:
        return {name + ".map.xml"};
    case eKind::kSound:
    case eKind::kMusic:
        return {name + ".ogg"};
    case eKind::kFile:
        return {name, name + ".png", name + ".jpg", name + ".ogg"};
    default:
        // Filmstrips and effects must exist under exactly the name given, with no ending added.
        return {name};
    }
}

} // namespace

TBuiltAssets::TBuiltAssets(fs::path root) : m_root(std::move(root)) {
    std::istringstream lines(ReadBytes(m_root / "assets.csv"));
    for (std::string line; std::getline(lines, line);) {
        // The list is read as raw bytes, so lines ending in CR LF still carry the CR, which would
        // otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const KDataParser::Row row = KDataParser::SplitLine(line.c_str());
        if (row.size() < 2 || line[0] == '*') continue;
        // Field 0 is the name, 1 the kind and 3 the group. A row with fewer than four fields gets
        // an empty group and so counts as general.
        const sRow entry{row[1].CStr(), row.size() > 3 ? row[3].CStr() : ""};
        // Folder rows are kept apart because they match by the start of a name; other rows are
        // looked up by the whole name, which may have several.
        if (entry.kind == "folder")
            m_folders.emplace_back(std::string(row[0].CStr()), entry.group);
        else
            m_rows[row[0].CStr()].push_back(entry);
    }
    const std::string strings = ReadBytes(m_root / "strings.xml");
    m_strings.LoadFromMemory(reinterpret_cast<const uint8_t*>(strings.data()),
                             static_cast<uint32_t>(strings.size()));
}

std::string TBuiltAssets::Describe(eKind kind) {
    switch (kind) {
    case eKind::kImage:
        return "the picture";
    case eKind::kFilmstrip:
        return "the filmstrip";
    case eKind::kSheet:
        return "the sheet";
    case eKind::kEffect:
        return "the effect";
    case eKind::kSound:
        return "the sound";
    case eKind::kMusic:
        return "the music";
    case eKind::kString:
        return "the text";
    case eKind::kFile:
        return "the file";
    }
    return "";
}

std::string TBuiltAssets::Lack(eKind kind, const std::string& name, int venue) const {
    if (kind == eKind::kString)
        return m_strings.HasString(name.c_str()) ? "" : "strings.xml has no label \"" + name + "\"";
    // The file is checked before the rows, so a name that lacks both is reported for its file.
    if (RenderedFile(kind, name).empty())
        return kind == eKind::kFile
                   ? "is not in the program folder"
                   : "is not in the program folder (no " + Candidates(kind, name).front() + ")";
    const std::string wanted = RowKind(kind);
    if (wanted.empty()) return "";

    // Venue 3 loads the group "venue3" and the rows without a group.
    const std::string venueGroup = "venue" + std::to_string(venue);
    const auto inGroup = [&](const std::string& group) { return group.empty() || group == venueGroup; };
    const std::string where = venue > 0 ? "venue " + std::to_string(venue) : "a screen outside the levels";
    // A sheet's row may name it with the ".map" its file has.
    std::string listed;
    for (const std::string& rowName : kind == eKind::kSheet ? std::vector<std::string>{name + ".map", name}
                                                            : std::vector<std::string>{name}) {
        const auto rows = m_rows.find(rowName);
        if (rows == m_rows.end()) continue;
        // One fitting row is enough, whatever the others say; otherwise the last unfitting row
        // supplies the message.
        for (const sRow& row : rows->second) {
            if (row.kind != wanted)
                listed = "is listed in assets.csv as " + row.kind + ", not " + wanted;
            else if (!inGroup(row.group))
                listed = "is listed in assets.csv for the group " + row.group + ", which " + where +
                         " does not load";
            else
                return "";
        }
    }
    // A folder row "pics" or "pics/" covers "pics/a" but not "pics2/a", and it outweighs an
    // unfitting row found above.
    for (const auto& [folder, group] : m_folders)
        if (name.rfind(folder + (folder.ends_with("/") ? "" : "/"), 0) == 0 && inGroup(group)) return "";
    return listed.empty() ? "has no row in assets.csv" : listed;
}

// Returns the first candidate that exists, relative to the program folder.
std::string TBuiltAssets::RenderedFile(eKind kind, const std::string& name) const {
    for (const std::string& file : Candidates(kind, name))
        if (fs::is_regular_file(m_root / file)) return file;
    return "";
}

} // namespace TS50::support
