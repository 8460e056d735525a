// The names the screens and the scripted tutorial make the game ask for, against the program folder
// the build lays out (the level checker holds the levels, their cards and their lessons to the same
// catalogue):
//   - the scripted tutorial's pop-ups ("tutorial.xml"): their backgrounds, buttons and arrows are
//     pictures of the game's catalogue, which shows them on any screen, so general rows; their
//     faces are files;
//   - the flow table ("transitions.csv"): a screen's music is the catalogue's, a general row;
//   - the screens' scripts (every ".lua" below "scripts/"): the engine loads the pictures, sounds,
//     faces and scripts they name by their file names. A name joined around a variable ("...venue"
//     .. venue .. "map") is a venue's, and is checked for every venue.
#include "game/framework/KDataParser.h"
#include "game/progress/Venue.h"
#include "tests/game/level/TBuiltAssets.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

namespace fs = std::filesystem;
using eKind = TBuiltAssets::eKind;

// Lies below the build's own output directory, so the first test reads the assets as they were
// laid out there and needs a finished build.
const fs::path kProgramAssets = fs::path(TS_BINARY_DIR) / "bin" / "assets";
// Outside the levels only the catalogue's general rows are loaded.
constexpr int kAnyScreen = 0;

// A file that cannot be opened reads as an empty string; an absent "tutorial.xml" then ends in the
// finding that it has no "tutorial". Binary mode keeps "\r", which CheckFlowTable takes off
// itself.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Null stands for a null parent, an absent child and a child without text alike, so callers can
// pass the result of FirstChildElement() unchecked and skip what an element leaves out.
const char* ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    return child && child->GetText() ? child->GetText() : nullptr;
}

// A script without its comments: from "--" outside a string to the end of the line.
std::string WithoutComments(const std::string& script) {
    // One pass, with quote holding the open quote character or 0. The line breaks stay, since
    // CheckScript counts them for its line numbers: "a -- b\nc" becomes "a \nc". A line break also
    // closes an open string, so a stray quote spoils no more than its own line.
    std::string kept;
    char quote = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (quote) {
            // An escaped character is copied right after its backslash without being looked at, so
            // \" does not end the string.
            if (c == '\\' && i + 1 < script.size())
                kept += script[i++];
            else if (c == quote || c == '\n')
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            // Lands on the line break itself, which the end of the loop body then copies.
            i = script.find('\n', i);
            if (i == std::string::npos) break;
        }
        kept += script[i];
    }
    return kept;
}

// Checks the names of one program folder; each finding names the file, where in it, and what lacks.
class TScreenNames {
public:
    explicit TScreenNames(const fs::path& root) : m_root(root), m_built(root) {}

    // Moves the findings out, so one checker serves one call. The scripts come in the order of the
    // folder walk, which the standard leaves open; whoever compares the list has to sort it first.
    std::vector<std::string> CheckAll() {
        CheckTutorialFile();
        CheckFlowTable();
        if (fs::is_directory(m_root / "scripts"))
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root / "scripts"))
                if (entry.is_regular_file() && entry.path().extension() == ".lua") CheckScript(entry.path());
        return std::move(m_findings);
    }

private:
    // Lack() gives an empty text when the name is there, else the reason, which ends the finding:
    // "transitions.csv, goShop to c: the music audio/tune has no row in assets.csv". With
    // kAnyScreen, a row that belongs to one venue's group counts as lacking too.
    void Need(eKind kind, const std::string& name, const std::string& file, const std::string& where) {
        if (const std::string lack = m_built.Lack(kind, name, kAnyScreen); !lack.empty())
            m_findings.push_back(file + ", " + where + ": " + TBuiltAssets::Describe(kind) + " " + name +
                                 " " + lack);
    }

    void NeedText(const TiXmlElement* text, const std::string& where) {
        if (const char* font = ChildText(text, "font")) Need(eKind::kFile, font, "tutorial.xml", where);
    }

    // The root's own name is not looked at. No "tutorial" below it is a finding by itself;
    // otherwise an empty file would pass as one that asks for nothing.
    void CheckTutorialFile() {
        TiXmlDocument document;
        const std::string text = ReadText(m_root / "tutorial.xml");
        document.Parse(text.c_str());
        const TiXmlElement* root = document.RootElement();
        const TiXmlElement* tutorial = root ? root->FirstChildElement("tutorial") : nullptr;
        if (!tutorial) {
            m_findings.push_back("tutorial.xml: has no \"tutorial\"");
            return;
        }
        for (const TiXmlElement* state = tutorial->FirstChildElement("state"); state;
             state = state->NextSiblingElement("state")) {
            const std::string where =
                std::string("state ") + (state->Attribute("id") ? state->Attribute("id") : "(no id)");
            // Arrows come before the pop-up because a state without "popupdata" is left right
            // after them. The picture's name is joined from the id, whatever the element is
            // called: id 3 asks for "tutorial/arrow3", no id for "tutorial/arrow".
            for (const TiXmlElement* arrows = state->FirstChildElement("arrows"); arrows;
                 arrows = arrows->NextSiblingElement("arrows"))
                for (const TiXmlElement* arrow = arrows->FirstChildElement(); arrow;
                     arrow = arrow->NextSiblingElement())
                    Need(eKind::kImage,
                         std::string("tutorial/arrow") +
                             (arrow->Attribute("id") ? arrow->Attribute("id") : ""),
                         "tutorial.xml", where);
            const TiXmlElement* popup = state->FirstChildElement("popupdata");
            if (!popup) continue;
            if (const char* background = ChildText(popup, "background"))
                Need(eKind::kImage, background, "tutorial.xml", where);
            for (const TiXmlElement* text = popup->FirstChildElement("text"); text;
                 text = text->NextSiblingElement("text"))
                NeedText(text, where);
            for (const TiXmlElement* button = popup->FirstChildElement("button"); button;
                 button = button->NextSiblingElement("button")) {
                // Each look is optional, and a button without "graphics" hands ChildText a null
                // and asks for no picture.
                for (const char* look : {"normal", "rollOver", "press"})
                    if (const char* picture = ChildText(button->FirstChildElement("graphics"), look))
                        Need(eKind::kImage, picture, "tutorial.xml", where);
                const TiXmlElement* label = button->FirstChildElement("label");
                NeedText(label ? label->FirstChildElement("text") : nullptr, where);
            }
        }
    }

    // The line "goShop,b,c,,audio/tune" has its music in field 4, counted from 0, and is named
    // "goShop to c" in a finding. Lines that start with "*" are skipped like empty ones, and a row
    // whose field 4 is empty or absent asks for nothing.
    void CheckFlowTable() {
        std::istringstream lines(ReadText(m_root / "transitions.csv"));
        for (std::string line; std::getline(lines, line);) {
            // Left in place, the "\r" would stay in the line's last field, and the music would be
            // looked up as "audio/tune\r".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '*') continue;
            const KDataParser::Row row = KDataParser::SplitLine(line.c_str());
            if (row.size() > 4 && !row[4].IsEmpty())
                Need(eKind::kMusic, row[4].CStr(), "transitions.csv",
                     std::string(row[0].CStr()) + " to " + (row.size() > 2 ? row[2].CStr() : ""));
        }
    }

    // Goes over the script twice: first for names joined around a variable, then for the remaining
    // literals. Text that does not start with one of the folders in kMedia is no name here, so
    // "cards/plain" in a script is passed over.
    void CheckScript(const fs::path& path) {
        // Takes two double-quoted pieces around one plain variable, not around a call or a field.
        static const std::regex kJoined(R"re("([^"\n]*)"\s*\.\.\s*[A-Za-z_]\w*\s*\.\.\s*"([^"\n]*)")re");
        static const std::regex kLiteral(R"re("([^"\n]*)"|'([^'\n]*)')re");
        static const std::regex kMedia(
            R"re((animations|audio|backgrounds|buttons|cursors|elements|fonts|scripts)/[\w./-]+)re");
        const std::string file = fs::relative(path, m_root).generic_string();
        const std::string script = WithoutComments(ReadText(path));
        // The offsets are into the script without comments; they still give the real line because
        // WithoutComments keeps the line breaks.
        const auto line = [&](size_t at) {
            return "line " + std::to_string(1 + std::count(script.begin(), script.begin() + at, '\n'));
        };
        // The joined names first; the literals they are made of are not names by themselves.
        std::vector<std::pair<size_t, size_t>> joined;
        for (auto match = std::sregex_iterator(script.begin(), script.end(), kJoined);
             match != std::sregex_iterator(); ++match) {
            // Tried with venue 1: "backgrounds/venue1map" has the form of a media name, while a
            // joined message such as "Day " .. day .. " is over" has not and is left alone.
            if (!std::regex_match(match->str(1) + "1" + match->str(2), kMedia)) continue;
            joined.emplace_back(match->position(), match->position() + match->length());
            // Each venue that lacks its file gives a finding of its own, with the same line
            // number.
            for (int venue = 1; venue <= kVenueCount; ++venue)
                Need(eKind::kFile, match->str(1) + std::to_string(venue) + match->str(2), file,
                     line(match->position()));
        }
        for (auto match = std::sregex_iterator(script.begin(), script.end(), kLiteral);
             match != std::sregex_iterator(); ++match) {
            const size_t at = match->position();
            // A literal that begins inside a joined span is one of its pieces; by itself
            // "backgrounds/venue" would match kMedia and be reported as a file that is not there.
            const bool inJoined = std::any_of(joined.begin(), joined.end(), [at](const auto& span) {
                return at >= span.first && at < span.second;
            });
            const std::string name = match->str(1).empty() ? match->str(2) : match->str(1);
            if (!inJoined && std::regex_match(name, kMedia)) Need(eKind::kFile, name, file, line(at));
        }
    }

    fs::path m_root;
    TBuiltAssets m_built;
    std::vector<std::string> m_findings;
};

std::string Listed(const std::vector<std::string>& findings) {
    std::string text;
    for (const std::string& finding : findings)
        text += "  " + finding + "\n";
    return text;
}

TEST(ShippedNames, EveryNameTheScreensAndTheirPopupsAskForIsShipped) {
    ASSERT_TRUE(fs::exists(kProgramAssets / "scripts" / "mainmenu.lua"))
        << "the program folder is laid out by the build";
    const std::vector<std::string> findings = TScreenNames(kProgramAssets).CheckAll();
    EXPECT_TRUE(findings.empty()) << Listed(findings);
}

// A small program folder with one name of each kind that it lacks: each is found, nothing else.
TEST(ShippedNames, ANameTheBuildDoesNotShipIsFound) {
    const TTestFolder root("shippednames");
    // The stream is a temporary that closes at the end of its statement, so the text is written
    // out before the checker reads it.
    const auto write = [&root](const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    // What these files hold does not matter, just that they are there. "cards/unlisted.png" and
    // "audio/tune.ogg" exist but get no row in "assets.csv", which shows that a file alone does
    // not satisfy a picture or a music.
    for (const char* made :
         {"cards/plain.png", "cards/unlisted.png", "cards/ofavenue.png", "buttons/up.png", "fonts/face.mvec",
          "audio/tune.ogg", "backgrounds/venue1map.png", "backgrounds/venue2map.png",
          "backgrounds/venue3map.png", "backgrounds/venue5map.png", "scripts/popups/box.lua"})
        write(made, "made by the fixture");
    write("assets.csv", "cards/plain,image\ncards/ofavenue,image,,venue2\nbuttons/up,image\n");
    write("strings.xml", "");
    write("tutorial.xml",
          "<tutorialfile><tutorial><state id='CARD'><popupdata><background>cards/plain</background>"
          "<text><font>fonts/face.mvec</font></text><text><font>fonts/gone.mvec</font></text>"
          "<button><graphics><normal>buttons/up</normal><rollOver>cards/unlisted</rollOver>"
          "<press>cards/ofavenue</press></graphics></button></popupdata></state></tutorial></tutorialfile>");
    write("transitions.csv", "*from,to\ngoMenu,a,b,,\ngoShop,b,c,,audio/tune\n");
    write("scripts/screen.lua",
          "-- \"buttons/gone\" in a comment is no name\n"
          "Bitmap{ image = \"cards/plain\" }\n"
          "local backdrop = \"backgrounds/venue\" .. venue .. \"map\"\n"
          "ReadFile( \"scripts/popups/box.lua\" ) ReadFile( 'scripts/popups/gone.lua' )\n");
    std::vector<std::string> findings = TScreenNames(root.Path()).CheckAll();
    std::sort(findings.begin(), findings.end());
    // Compared as a whole and in sorted order, so a finding too many fails like one too few.
    const std::vector<std::string> expected = {
        "scripts/screen.lua, line 3: the file backgrounds/venue4map is not in the program folder",
        "scripts/screen.lua, line 4: the file scripts/popups/gone.lua is not in the program folder",
        "transitions.csv, goShop to c: the music audio/tune has no row in assets.csv",
        "tutorial.xml, state CARD: the file fonts/gone.mvec is not in the program folder",
        "tutorial.xml, state CARD: the picture cards/ofavenue is listed in assets.csv for the group venue2, "
        "which a screen outside the levels does not load",
        "tutorial.xml, state CARD: the picture cards/unlisted has no row in assets.csv",
    };
    EXPECT_EQ(findings, expected) << Listed(findings);
}

} // namespace
