// The game's content as the build lays it out in the program folder: every name that the data files
// and the game's code ask for is there, and the rendered sounds decode, do not clip, and the music
// loops without a click.

#include "core/window/BuiltinFont.h"
#include "core/window/TVecFont.h"
#include "game/framework/KDataParser.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace TS50::test {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TS_BINARY_DIR) / "bin" / "assets";

// A file that cannot be opened gives an empty string and no failure of its own, so the callers
// notice it as a table without rows, a document without a root or a size of (0, 0). Binary mode
// keeps the bytes as they are, which the PNG header and the font images need.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The data rows of one of the game's CSV tables, split as the game splits them.
std::vector<std::vector<std::string>> ReadTable(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(ReadText(path));
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read in binary, so the carriage return of a CRLF line is still there and
        // would otherwise end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line that starts with an asterisk is no data row; the test comes after the carriage
        // return is gone, so a blank CRLF line is skipped too.
        if (line.empty() || line[0] == '*') continue;
        std::vector<std::string> fields;
        for (const str& field : KDataParser::SplitLine(line.c_str()))
            fields.emplace_back(field.CStr());
        rows.push_back(fields);
    }
    return rows;
}

// Width and height from a PNG file's header; (0, 0) when it is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& path) {
    const std::string bytes = ReadText(path);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20. The letters PNG start at index 1, after a signature byte
    // that is not ASCII.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    // PNG numbers have their highest byte first: 00 00 04 00 gives 4 * 256 = 1024. The cast to
    // uint8_t matters where char is signed, since a byte of 0x80 or more would otherwise set all
    // the bits above it.
    auto be32 = [&bytes](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        return value;
    };
    return {be32(16), be32(20)};
}

// The outcome of DecodeOgg. Only a stream read to its end sets ok; after an error halfway the
// other fields hold what came before it, so ok has to be checked first.
struct Decoded {
    bool ok = false;
    int channels = 0;
    long rate = 0;
    std::vector<std::vector<float>> samples; // one vector per channel
    // The channels grow by the same number of samples in each read, so the first one speaks for
    // all.
    size_t Frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

Decoded DecodeOgg(const fs::path& path) {
    Decoded decoded;
    OggVorbis_File file;
    // A failed open leaves nothing to release; once it has succeeded, each way out must pass
    // ov_clear, which also closes the file.
    if (ov_fopen(path.c_str(), &file) != 0) return decoded;
    const vorbis_info* info = ov_info(&file, -1);
    decoded.channels = info->channels;
    decoded.rate = info->rate;
    decoded.samples.resize(size_t(info->channels));
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // Returns the samples per channel, at most 4096 and often fewer, 0 at the end and a
        // negative number on an error. The buffers belong to the library and last only until the
        // next read, so they are copied out at once.
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        // A gap in the data counts as an error here as well, though the library could read on
        // after it: a rendered sound has to be whole.
        if (got < 0) {
            ov_clear(&file);
            return decoded;
        }
        if (got == 0) break;
        for (int c = 0; c < decoded.channels; ++c)
            decoded.samples[size_t(c)].insert(decoded.samples[size_t(c)].end(), pcm[c], pcm[c] + got);
    }
    ov_clear(&file);
    decoded.ok = true;
    return decoded;
}

// The win tunes ("sound_..." in the music folder) play once; the rest of the music loops.
bool PlaysOnce(const fs::path& music) {
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the name begins with the prefix.
    return music.stem().string().rfind("sound_", 0) == 0;
}

// The extension is given with its dot and compared with its case. A folder that does not exist
// makes the iterator throw, which fails the calling test.
std::vector<fs::path> FilesBelow(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink))
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    // Directories are listed in no fixed order; sorting makes the failures come in the same order
    // on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// What an animation file needs: its sheet image beside it (or by its name alone), and frames that lie
// inside the sheet. Returns the frame count.
size_t CheckAnimation(const fs::path& file) {
    TiXmlDocument document;
    const std::string text = ReadText(file);
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    // A file that is missing or empty ends up here too, since its text is empty. The 0 returned
    // makes the callers' check of the frame count fail as well.
    if (root == nullptr) {
        ADD_FAILURE() << file << " does not parse";
        return 0;
    }
    const TiXmlElement* img = root->FirstChildElement("img");
    const TiXmlElement* list = root->FirstChildElement("framelist");
    if (img == nullptr || img->Attribute("name") == nullptr || list == nullptr) {
        ADD_FAILURE() << file << " lacks its img or framelist";
        return 0;
    }
    fs::path sheet = file.parent_path() / img->Attribute("name");
    if (!fs::exists(sheet)) sheet = kAssets / img->Attribute("name");
    const auto [width, height] = PngSize(sheet);
    // PngSize gives (0, 0) for a missing sheet as for one that is no PNG. The check does not end
    // the function, so each frame is then reported as outside the sheet too.
    EXPECT_GT(width, 0u) << file << ": its sheet " << img->Attribute("name") << " is missing";
    size_t frames = 0;
    for (const TiXmlElement* frame = list->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame")) {
        // An attribute that is absent leaves its 0, so a frame without w or h fails the test for a
        // positive size below.
        int x = 0, y = 0, w = 0, h = 0;
        frame->QueryIntAttribute("x", &x);
        frame->QueryIntAttribute("y", &y);
        frame->QueryIntAttribute("w", &w);
        frame->QueryIntAttribute("h", &h);
        // The signs are tested first, so the sums are not negative when they are turned into
        // unsigned numbers. A frame may end exactly on the sheet's edge: x 96 and w 32 fit a sheet
        // 128 wide.
        EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && uint32_t(x + w) <= width &&
                    uint32_t(y + h) <= height)
            << file << ": frame " << frames + 1 << " lies outside the sheet";
        ++frames;
    }
    return frames;
}

TEST(Content, EveryRowOfTheAssetListNamesARenderedFile) {
    const auto rows = ReadTable(kAssets / "assets.csv");
    // A missing list reads as no rows, and the loop below would then pass without checking a
    // thing.
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 2u) << "a row needs a name and a kind";
        const std::string& name = row[0];
        const std::string& kind = row[1];
        if (kind == "image") {
            EXPECT_TRUE(fs::exists(kAssets / (name + ".png")) || fs::exists(kAssets / (name + ".jpg")))
                << name;
        } else if (kind == "sound" || kind == "music") {
            EXPECT_TRUE(fs::exists(kAssets / (name + ".ogg"))) << name;
        } else if (kind == "animation") {
            // An animation's name in the list carries its own extension, unlike those of images
            // and sounds. The assertion ends the whole test at a missing file, before
            // CheckAnimation would report it as one that does not parse.
            ASSERT_TRUE(fs::exists(kAssets / name)) << name;
            EXPECT_GT(CheckAnimation(kAssets / name), 0u) << name;
        } else if (kind == "map") {
            // The ending may be written or left out: "x" and "x.map" both lead to "x.map.xml". The
            // size test keeps a name that is nothing but the ending from counting as one that has
            // it.
            const std::string stem = name.size() > 4 && name.ends_with(".map") ? name : name + ".map";
            EXPECT_TRUE(fs::exists(kAssets / (stem + ".xml"))) << name;
        } else if (kind == "folder") {
            EXPECT_TRUE(fs::is_directory(kAssets / name)) << name;
        } else {
            ADD_FAILURE() << name << ": the kind \"" << kind << "\" adds nothing";
        }
        // The third column may be left out or empty; "color" is the one word it may hold.
        if (row.size() > 2 && !row[2].empty()) {
            EXPECT_EQ(row[2], "color") << name;
        }
    }
}

TEST(Content, TheNamesTheGameLoadsDirectlyAreThere) {
    const char* files[] = {
        // The cursor kinds' images.
        "cursors/cursorcustom.png", "cursors/cursorover.png", "cursors/cursordrag.png",
        "cursors/cursoroverdrag.png", "cursors/cursoronrelease.png", "cursors/cursorforbidden.png",
        // The edit fields' typing sounds.
        "audio/sfx/sfx_typing_01.ogg", "audio/sfx/sfx_typing_02.ogg", "audio/sfx/sfx_typing_03.ogg",
        "audio/sfx/sfx_typing_04.ogg",
        // The main menu's glitter, the pop-ups' faces, the string table and the draw specification.
        "animations/fluidfx/mainscreen/mainlustrin.lua", "fonts/fontdesignosauritalic.mvec",
        "fonts/fontserif.mvec", "strings.xml", "drawspecification.xml", "transitions.csv", "settings.xml"};
    // Failures here do not stop the loop, so one run lists all the missing files.
    for (const char* file : files)
        EXPECT_TRUE(fs::is_regular_file(kAssets / file)) << file;

    // The pop-ups' shadow is drawn centred and relies on covering the 1024 by 768 screen.
    EXPECT_EQ(PngSize(kAssets / "backgrounds/dialogs/backgroundalpha.png"), std::make_pair(1024u, 768u));
    // The loading dialog shows frame index 30, then 32, of the shopkeeper's filmstrip.
    EXPECT_GT(CheckAnimation(kAssets / "animations/filmstrip/playermarla/marla.xml"), 32u);

    // The glitter's texture, as its script names it.
    const std::string script = ReadText(kAssets / "animations/fluidfx/mainscreen/mainlustrin.lua");
    const size_t call = script.find("SetTexture(");
    // When the call was not found, this search starts at npos and finds nothing either, so both
    // results can be checked afterwards.
    const size_t open = script.find('"', call);
    ASSERT_NE(call, std::string::npos);
    ASSERT_NE(open, std::string::npos);
    // The text between the two quotes: with the opening one at 11 and the closing one at 20, it
    // starts at 12 and is 20 - 11 - 1 = 8 characters long. The script names the texture without
    // its extension.
    const std::string texture = script.substr(open + 1, script.find('"', open + 1) - open - 1);
    EXPECT_TRUE(fs::exists(kAssets / (texture + ".png"))) << texture;

    // The labels the game's code reads from the string table.
    const std::string strings = ReadText(kAssets / "strings.xml");
    // The label has to fill the whole element: the search for ">ok</Data>" is not satisfied by a
    // longer label that merely contains "ok".
    for (const char* label :
         {"windowtitle", "welcome", "ok", "yes", "no", "players_unreadable", "players_damaged",
          "players_damaged_unsaved", "players_damaged_stuck", "prefs_unsaved"})
        EXPECT_NE(strings.find(std::string(">") + label + "</Data>"), std::string::npos) << label;
}

// Players type names of any printable ASCII characters, and every face shows them.
TEST(Content, EveryFaceDrawsPrintableAscii) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> faces;
    faces.emplace_back(
        "the built-in face",
        std::vector<uint8_t>(GetBuiltinFontImage(), GetBuiltinFontImage() + GetBuiltinFontSize()));
    for (const fs::path& file : FilesBelow(kAssets / "fonts", ".mvec")) {
        const std::string bytes = ReadText(file);
        faces.emplace_back(file.filename().string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // The built-in face is one of the five, so the fonts folder has to supply at least four.
    ASSERT_GE(faces.size(), 5u);
    for (auto& [name, image] : faces) {
        // The image is handed over to the font and must not be used after this line; that is why
        // the loop takes its elements by a reference that is not const.
        const TVecFont font(std::move(image));
        ASSERT_TRUE(font.IsValid()) << name << ": " << font.GetError();
        std::string missing;
        // 32 to 126 are the printable characters; 127 is a control character. The ones lacking are
        // gathered in a string, so a single failure names them all for this face.
        for (unsigned c = 32; c < 127; ++c) {
            const int glyph = font.FindGlyph(c);
            // Every character but the space has ink.
            if (glyph < 0 || (c != ' ' && font.GetRightExtent(glyph) <= font.GetLeftExtent(glyph)))
                missing += static_cast<char>(c);
        }
        EXPECT_EQ(missing, "") << name;
    }
}

// Only the ids in drawspecification.xml itself count here. An included file just has to exist, so
// moving one of these placements into an include would fail this test.
TEST(Content, TheDrawSpecificationHoldsThePopupPlacements) {
    TiXmlDocument document;
    const std::string text = ReadText(kAssets / "drawspecification.xml");
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    ASSERT_STREQ(root->Value(), "version");
    std::vector<std::string> ids;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) == "includes") {
            for (const TiXmlElement* i = e->FirstChildElement(); i; i = i->NextSiblingElement())
                EXPECT_TRUE(fs::exists(kAssets / (std::string(i->GetText() ? i->GetText() : "") + ".xml")))
                    << "include " << (i->GetText() ? i->GetText() : "");
            continue;
        }
        // Ends the test before the null pointer could be made into a string on the next line.
        ASSERT_NE(e->Attribute("id"), nullptr) << "a specification without an id";
        ids.push_back(e->Attribute("id"));
    }
    for (const char* id : {"ok_confirmation_alt_txt", "confirm_text", "center_btn", "left_btn_special",
                           "right_btn", "default_btn_txt"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

// Every level opens on its intro card: the card (centred where "intro_character<L>" puts it), the
// level's picture on it and the continue button under it ("center_btn_intro" from the card's middle)
// lie wholly on the 1024 by 768 screen. Level 49 draws its picture and button 30 pixels left.
TEST(Content, EveryLevelsIntroCardLiesWhollyOnTheScreen) {
    std::map<std::string, std::pair<int, int>> places;
    std::vector<fs::path> files = {kAssets / "drawspecification.xml"};
    // The list grows while it is walked, as each file adds its includes at the end, so the loop
    // goes by index: a push_back may move the elements and break an iterator. Files already read
    // are not remembered, so the includes must not lead back to one of them.
    for (size_t i = 0; i < files.size(); ++i) {
        TiXmlDocument document;
        const std::string text = ReadText(files[i]);
        document.Parse(text.c_str());
        const TiXmlElement* root = document.RootElement();
        ASSERT_NE(root, nullptr) << files[i];
        for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (std::string(e->Value()) == "includes") {
                for (const TiXmlElement* include = e->FirstChildElement(); include;
                     include = include->NextSiblingElement())
                    if (include->GetText())
                        files.push_back(kAssets / (std::string(include->GetText()) + ".xml"));
                continue;
            }
            // An entry without both positions is passed over in silence; if it is one the test
            // needs, it shows up below as a missing place. An id met again in a later file
            // replaces the earlier place.
            const TiXmlElement* x = e->FirstChildElement("position_x");
            const TiXmlElement* y = e->FirstChildElement("position_y");
            if (e->Attribute("id") && x && y && x->GetText() && y->GetText())
                places[e->Attribute("id")] = {std::atoi(x->GetText()), std::atoi(y->GetText())};
        }
    }
    const auto card = PngSize(kAssets / "backgrounds/popups/intros/popupintro.png");
    const auto button = PngSize(kAssets / "buttons/buttonup.png");
    ASSERT_GT(card.first, 0u);
    ASSERT_GT(button.first, 0u);
    // Comes before the lookup below, because operator[] on a map would add a missing id at (0, 0)
    // rather than fail.
    ASSERT_EQ(places.count("center_btn_intro"), 1u);
    const auto [buttonX, buttonY] = places["center_btn_intro"];

    // A picture of that size centred at (x, y) lies on the screen.
    const auto onScreen = [](int x, int y, std::pair<uint32_t, uint32_t> size) {
        // With an odd size the spare pixel goes to the right and the bottom: a width of 5 reaches
        // 2 to the left of x and 3 to the right. A card 1024 wide fits only at x = 512, where it
        // runs from 0 to 1024.
        const int w = static_cast<int>(size.first), h = static_cast<int>(size.second);
        return x - w / 2 >= 0 && y - h / 2 >= 0 && x + (w + 1) / 2 <= 1024 && y + (h + 1) / 2 <= 768;
    };
    for (int level = 1; level <= 60; ++level) {
        const std::string id = "intro_character" + std::to_string(level);
        const auto picture = PngSize(kAssets / ("elements/intros/introlvl" + std::to_string(level) + ".png"));
        // Needed besides the check of the place below, because a missing picture has the size (0,
        // 0), which fits at any point of the screen.
        EXPECT_GT(picture.first, 0u) << "level " << level << " has no intro picture";
        const auto place = places.find(id);
        // A level without a place is reported and left, so the levels after it are still checked.
        if (place == places.end()) {
            ADD_FAILURE() << "level " << level << ": no " << id << " places its card";
            continue;
        }
        const auto [x, y] = place->second;
        const int shift = level == 49 ? -30 : 0;
        EXPECT_TRUE(onScreen(x, y, card)) << "level " << level << ": the card at " << x << ", " << y;
        EXPECT_TRUE(onScreen(x + shift, y, picture)) << "level " << level << ": the picture";
        // The button's place is an offset from the card's: with a card at (512, 384), an offset of
        // (0, 200) would put the button's middle at (512, 584).
        EXPECT_TRUE(onScreen(x + buttonX + shift, y + buttonY, button))
            << "level " << level << ": the button";
    }
}

TEST(Content, TransitionsAreWholeRowsStartingAtTheMainMenu) {
    const auto rows = ReadTable(kAssets / "transitions.csv");
    ASSERT_FALSE(rows.empty());
    bool fromMainMenu = false;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 5u) << "transition " << row[0] << " lacks columns";
        // The first three columns must be filled: the first labels the row in the messages, the
        // second and third are the screens the transition joins.
        EXPECT_FALSE(row[0].empty() || row[1].empty() || row[2].empty()) << row[0];
        EXPECT_TRUE(row[3].empty() || row[3] == "yes") << row[0] << ": modal is \"yes\" or nothing";
        // Any row that leaves the main menu will do; it need not be the first.
        fromMainMenu = fromMainMenu || row[1] == "mainmenu";
    }
    EXPECT_TRUE(fromMainMenu);
}

TEST(Content, EveryScreenOfTheFlowHasItsScript) {
    if (!fs::exists(kAssets / "scripts/mainmenu.lua")) GTEST_SKIP() << "the screens' scripts are not in yet";
    // Reads the second and third columns without checking the row's length; the test before this
    // one is what requires at least five columns.
    for (const auto& row : ReadTable(kAssets / "transitions.csv"))
        for (const std::string& screen : {row[1], row[2]})
            EXPECT_TRUE(fs::exists(kAssets / "scripts" / (screen + ".lua"))) << screen;
}

TEST(Content, SoundsDecodeAtAGoodLevelWithoutClipping) {
    const auto files = FilesBelow(kAssets / "audio", ".ogg");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const Decoded sound = DecodeOgg(file);
        ASSERT_TRUE(sound.ok) << file;
        // The highest absolute value over all channels, where 1.0 is full scale. The decoder's
        // floats are not cut off there, so a sound that is too loud shows as a peak beyond it.
        float peak = 0;
        for (const auto& channel : sound.samples)
            for (float s : channel)
                peak = std::max(peak, std::abs(s));
        const double seconds = double(sound.Frames()) / double(sound.rate);
        EXPECT_LT(peak, 0.99f) << file << " clips";
        EXPECT_GT(peak, 0.05f) << file << " is all but silent";
        // The folder that directly holds the file and its name choose the allowed length: 2 to 12
        // seconds for a tune played once, more than 10 for music that loops, and under 3 for all
        // other sounds.
        if (file.parent_path().filename() == "music" && PlaysOnce(file)) {
            EXPECT_TRUE(seconds > 2.0 && seconds < 12.0) << file << " lasts " << seconds << " s";
        } else if (file.parent_path().filename() == "music") {
            EXPECT_GT(seconds, 10.0) << file;
        } else {
            EXPECT_TRUE(seconds > 0.01 && seconds < 3.0) << file << " lasts " << seconds << " s";
        }
    }
}

// Played in a loop, the music's last sample runs into its first. Across that seam the waveform
// must bend no more than it does anywhere else (a splice shows as a kink: a large second
// difference), and the level must not jump.
TEST(Content, MusicLoopsWithoutAClick) {
    const auto files = FilesBelow(kAssets / "audio/music", ".ogg");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        if (PlaysOnce(file)) continue;
        const Decoded music = DecodeOgg(file);
        ASSERT_TRUE(music.ok) << file;
        const size_t frames = music.Frames();
        const size_t window = size_t(music.rate / 20); // 50 ms
        // Keeps the first and last windows apart, and keeps the unsigned subtractions from the
        // frame count below from wrapping round.
        ASSERT_GT(frames, 4 * window) << file;
        for (const auto& x : music.samples) {
            double sumSquares = 0;
            for (size_t i = 1; i + 1 < frames; ++i) {
                // The second difference is 0 on a straight line and grows with a corner: 0.1, 0.2,
                // 0.3 gives 0, while 0.1, 0.2, 0.5 gives 0.2.
                const double bend = double(x[i + 1]) - 2.0 * x[i] + x[i - 1];
                sumSquares += bend * bend;
            }
            const double typicalBend = std::sqrt(sumSquares / double(frames - 2));
            // Two bends reach across the seam: one around the last sample, with the first as its
            // successor, and one around the first, with the last as its predecessor. The worse of
            // them counts.
            const double seamBend = std::max(std::abs(double(x[0]) - 2.0 * x[frames - 1] + x[frames - 2]),
                                             std::abs(double(x[1]) - 2.0 * x[0] + x[frames - 1]));
            EXPECT_LT(seamBend, 2 * typicalBend) << file << ": a click at the loop";

            auto rms = [&x](size_t from, size_t count) {
                double sum = 0;
                for (size_t i = from; i < from + count; ++i)
                    sum += double(x[i]) * double(x[i]);
                return std::sqrt(sum / double(count));
            };
            const double head = rms(0, window), tail = rms(frames - window, window);
            // The louder end may be up to 2.5 times the quieter: 0.10 against 0.20 passes, as 0.20
            // is below 0.251, and 0.10 against 0.30 fails. The small addend lets through ends that
            // are both close to silence, where the ratio means nothing.
            EXPECT_LT(std::max(head, tail), 2.5 * std::min(head, tail) + 1e-3)
                << file << ": the level jumps at the loop";
        }
    }
}

// A tune played once starts from silence and dies away before it ends, so neither end clicks.
TEST(Content, TunesPlayedOnceStartAndEndInSilence) {
    // Counts the tunes found, so that the test cannot pass because none was there.
    size_t tunes = 0;
    for (const fs::path& file : FilesBelow(kAssets / "audio/music", ".ogg")) {
        if (!PlaysOnce(file)) continue;
        ++tunes;
        const Decoded tune = DecodeOgg(file);
        ASSERT_TRUE(tune.ok) << file;
        const size_t window = size_t(tune.rate / 100); // 10 ms
        // Also makes sure that the start of the tail, the size less one window, does not fall
        // below zero.
        ASSERT_GT(tune.Frames(), 4 * window) << file;
        for (const auto& x : tune.samples) {
            // Only the very first sample is held to this limit, so a tune may rise quickly after
            // it; at the end the whole last window must be quiet.
            EXPECT_LT(std::abs(x[0]), 0.02f) << file << " starts with a click";
            float tail = 0;
            for (size_t i = x.size() - window; i < x.size(); ++i)
                tail = std::max(tail, std::abs(x[i]));
            EXPECT_LT(tail, 0.01f) << file << " is cut off at its end";
        }
    }
    EXPECT_GT(tunes, 0u);
}

} // namespace
} // namespace TS50::test
