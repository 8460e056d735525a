// The level checker: every file under content/levels is read as the game reads it (the level reader
// on the level screen of the stepping rig, and the game's XML loader for what the reader leaves
// out), and a level fails on data the game cannot play. Messages name the file, the element and what
// is wrong. The rules, each with the fixture that shows it failing:
//   file          the level file parses and has "playerdata"; its map file exists and parses; the
//                 shared score and price files parse; levels are numbered 1 to 60
//   objects       the map names only objects the game can build, and places a safe, an assistant,
//                 a cabinet and a table
//   walkingSpeed  "playerdata/walkingSpeed" and the level global "walkingSpeed" are above 0
//   spawnCabinet  every "spawnCabinet" is 1 to 4, and a group's names a cabinet of the map
//   customers     the level has customers; every customer names a type; no group is empty or
//                 larger than the largest table; every type in use has patience
//   disaster      a disaster has its six values, aims at a cabinet of the map and moves by a
//                 step above 0 that divides 60
//   delayupgcab   "delayupgcab_8", "_11" and "_12" are at least 1000 ms, and present when the
//                 level's shop sells that cabinet upgrade
//   times         the service's times read in milliseconds lie where a day can use them:
//                 "timeFastService" 1000 to 30000 and "check_out_time" 500 to 30000 (a time
//                 written in seconds, 6 for 6000, would make quick service impossible)
//   goals         goal, expert and superexpert are above 0 and in that order; within a venue no
//                 level's goal is below two thirds of the goal before it, and the venue's last
//                 goal is not below its first (the days grow harder along a venue); a level's goal
//                 per customer lies between half and one and a half times the median of that
//                 figure over its venue's levels (no day asks far more or less of each customer)
//   standPos      every object's "standPos" is 0 to 3
//   cabinet       every cabinet has 1 to 3 stands and a number from 1 to 4
//   names         every picture, filmstrip, sheet, effect, music and text the level, its map, its
//                 intro card and its lesson's notes make the game ask for is rendered into the
//                 program folder, listed in assets.csv (for a group the level's venue loads) or
//                 labelled in strings.xml
#include "core/system/TPrefsDB.h"
#include "core/system/XmlText.h"
#include "game/floor/KMap.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KTinyXmlAux.h"
#include "game/level/KGameData.h"
#include "game/level/KLoadGameData.h"
#include "game/level/KStage.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "tests/game/level/TBuiltAssets.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

namespace fs = std::filesystem;

// The levels come straight from the source tree, while the pictures, sounds and texts they ask for
// are looked up in what the build laid out, so the program folder must have been built before the
// campaign test can pass.
const fs::path kContentLevels = fs::path(TS_SOURCE_DIR) / "content" / "levels";
const fs::path kProgramAssets = fs::path(TS_BINARY_DIR) / "bin" / "assets";

// The only level whose lesson must also have the swap frame picture, see CheckLessonPictures.
constexpr int kSwapLessonLevel = 5;
// Asked for by each level that is set up, together with that level's own "introlvl" picture.
const char* const kIntroBackground = "backgrounds/popups/intros/popupintro";
// The game's button: the intro card's and the lessons' notes' Continue, Tutorial and Skip.
const char* const kButtonPictures[] = {"buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown"};
// A level's goal per customer against its venue's median of that figure: at least, at most.
constexpr double kGoalBand[] = {0.5, 1.5};

// The rules, as findings name them.
namespace rule {
// Each value serves as a key as well as a label: the fixtures compare a finding's rule with it,
// and the campaign test looks up known-unfinished levels by level and rule together.
constexpr const char* kFile = "file";
constexpr const char* kObjects = "objects";
constexpr const char* kWalkingSpeed = "walkingSpeed";
constexpr const char* kSpawnCabinet = "spawnCabinet";
constexpr const char* kCustomers = "customers";
constexpr const char* kDisaster = "disaster";
constexpr const char* kUpgradeDelay = "delayupgcab";
constexpr const char* kTimes = "times";
constexpr const char* kGoals = "goals";
constexpr const char* kStandPos = "standPos";
constexpr const char* kCabinet = "cabinet";
constexpr const char* kNames = "names";
} // namespace rule

// Add fills this by position, so the order of the fields matters: a swapped file and element would
// still compile, both being strings.
struct sFinding {
    int level; // 0 for the files all levels share
    std::string rule;
    std::string file;
    std::string element; // empty when the finding is about the whole file
    std::string problem;

    // Gives "level4.xml, goal: 250 is above expert 200", or "maplevel5.xml: has no level file
    // level5.xml" when there is no element. The rule fixtures search for pieces of this text, so a
    // change of wording or punctuation here breaks them.
    std::string Text() const { return file + (element.empty() ? "" : ", " + element) + ": " + problem; }
};

// Binary mode hands the XML parser the bytes exactly as stored. A file that cannot be opened gives
// an empty string and no error, so a caller who must tell a missing file from an empty one asks
// fs::exists first, as CheckSharedFiles does.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Numbers 1 and 3 give "1, 3"; an empty list gives "none", so that a message still reads as a
// sentence: "(it has none)".
std::string Joined(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text.empty() ? "none" : text;
}

using eKind = TBuiltAssets::eKind;

// The text after the prefix when the name is the prefix followed by digits (none when allowed),
// else null.
std::optional<std::string> DigitsAfter(const std::string& name, const std::string& prefix, bool noneAllowed) {
    // A search from position 0 backwards can match only at the start, so this asks whether the
    // name begins with the prefix: "maplevel4" does not begin with "level" and gives null.
    if (name.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    // With no digits left the answer hangs on noneAllowed alone; otherwise each character must be
    // a digit. "tutorialmeta" after "tutorial" leaves "meta" and gives null, "chair2" after
    // "chair" gives "2", and "cabinet" after "cabinet" gives an empty string or null as the caller
    // chose. Callers must therefore test the optional itself, since an empty string is a match
    // too.
    if (digits.empty() ? !noneAllowed : !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    return digits;
}

// The first child element of that name and every element sibling after it, as the level reader
// walks groups and their customers; the n-th of them (from 0), or null.
const TiXmlElement* NthFromFirstNamed(const TiXmlElement* parent, const char* name, size_t n) {
    // A null parent gives null, so that calls can be nested (the customer within the group)
    // without a test in between.
    const TiXmlElement* at = parent ? parent->FirstChildElement(name) : nullptr;
    // Only the first element is found by name; the steps after it count siblings of whatever name.
    // Counting only the named ones would give another element than the reader's as soon as a
    // differently named one stands between them. The walk ends at null when there are fewer than n
    // siblings.
    for (; at && n > 0; --n)
        at = at->NextSiblingElement();
    return at;
}

// Checks the level files in the rig's "levels/" folder. Each level is set up on the rig's level
// screen from its files, so that what is checked is what the level reader handed the game.
class TLevelChecker {
public:
    // Both are kept as references, so the rig and the built assets must outlive the checker.
    TLevelChecker(TGameRig& rig, const TBuiltAssets& built) : m_rig(rig), m_built(built) {}

    // Runs once per checker. The files in "levels/" are first sorted into numbers, then the shared
    // files and the tutorials are checked, then each level, and last the two goal rules that
    // compare levels with one another, from the goals and customer counts the level checks have
    // left behind.
    std::vector<sFinding> CheckAll() {
        // Sets, because a directory is listed in no fixed order: the checks, and with them the
        // findings, then come in ascending order of level on each machine.
        std::set<int> levels, maps, tutorials;
        // Not recursive: files in subfolders of "levels/" are not taken for levels of their own.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_rig.Assets().Root() / "levels")) {
            const fs::path file = entry.path().filename();
            if (file.extension() != ".xml") continue;
            // Since the prefix must stand at the start, a file falls into at most one of the three
            // sets. The limit of five digits keeps std::stoi within int: 99999 is read, and a
            // longer number is passed over instead of throwing.
            for (auto [prefix, numbers] :
                 {std::pair{"level", &levels}, {"maplevel", &maps}, {"tutorial", &tutorials}})
                if (const auto digits = DigitsAfter(file.stem().string(), prefix, false);
                    digits && digits->size() < 6)
                    numbers->insert(std::stoi(*digits));
        }
        CheckSharedFiles();
        // This direction needs its own loop, because a map without a level would never be reached
        // by CheckLevel. A level without a map is reported there.
        for (int level : maps)
            if (!levels.count(level))
                Add(level, rule::kFile, MapFile(level), "", "has no level file " + LevelFile(level));
        for (int tutorial : tutorials)
            CheckTutorialFile("tutorial" + std::to_string(tutorial) + ".xml", tutorial);
        // The tutorial between levels belongs to no level, hence the 0, which CheckTutorialFile
        // takes as its sign for other labels and for leaving out the lesson pictures.
        if (fs::exists(m_rig.Assets().Root() / "levels" / "tutorialmeta.xml"))
            CheckTutorialFile("tutorialmeta.xml", 0);
        for (int level : levels) {
            // A level outside the campaign is only named and never set up, so "level61.xml" gives
            // this one finding however little it holds.
            if (level < 1 || level > kLastLevel)
                Add(level, rule::kFile, LevelFile(level), "",
                    "the campaign's levels are 1 to " + std::to_string(kLastLevel));
            else
                CheckLevel(level);
        }
        // These two must follow the loop above: they read m_goal and m_customerCount, which are
        // complete only when each level has been through CheckLevel.
        CheckGoalCurve();
        CheckGoalBand();
        // A member is not moved by a plain return, so the move is spelled out. It leaves the
        // checker's own list unspecified, one more reason to make a new checker for each run.
        return std::move(m_findings);
    }

private:
    // Something the game will ask for, with the file and element that make it do so. The checks of
    // one level only collect these; CheckNeeds looks them all up at the end.
    struct sNeed {
        eKind kind;
        std::string name;
        std::string file;
        std::string element;
    };

    // Bare names without the folder, as the messages quote them; code that opens the file puts
    // "levels" or the reader's folder before it.
    static std::string LevelFile(int level) { return "level" + std::to_string(level) + ".xml"; }
    static std::string MapFile(int level) { return "maplevel" + std::to_string(level) + ".xml"; }
    static std::string VenueFolder(int venue) { return "elements/venues/venue" + std::to_string(venue); }

    void Add(int level, const char* rule, const std::string& file, const std::string& element,
             const std::string& problem) {
        m_findings.push_back({level, rule, file, element, problem});
    }
    // Records without looking anything up, so the same name may be handed in many times, as the
    // shared stand pictures are; CheckNeeds drops the repeats.
    void Need(eKind kind, const std::string& name, const std::string& file, const std::string& element) {
        m_needs.push_back({kind, name, file, element});
    }

    // The score and price files are read directly, and skipped without a word when they do not
    // parse: every score would then be 0, and the shop and the town would sell nothing.
    void CheckSharedFiles() {
        for (const char* name : {"scores.xml", "starprices.xml", "itemupgradeprices.xml"}) {
            const fs::path path = m_rig.Assets().Root() / "levels" / name;
            // Existence is asked first because a missing file reads as empty text and would
            // otherwise be reported as one that does not parse.
            if (!fs::exists(path)) {
                Add(0, rule::kFile, name, "", "is missing");
                continue;
            }
            const std::string bytes = ReadBytes(path);
            TiXmlDocument document;
            if (!ParseXmlText(document, bytes.data(), bytes.size(), name)) {
                Add(0, rule::kFile, name, "", std::string("does not parse: ") + document.ErrorDesc());
                continue;
            }
            // The scores must sit directly below the root, as in <game><scores>. The two price
            // files are only required to parse.
            const TiXmlElement* root = document.FirstChildElement();
            if (std::string(name) == "scores.xml" && !(root && root->FirstChildElement("scores")))
                Add(0, rule::kFile, name, "", "has no \"scores\": every scored action would give 0 points");
        }
    }

    // A step tutorial's texts are the labels "tutorial<c>_<step>", c being the level with 2 and 5
    // exchanged, or 4 for the one between levels (level 0 here); level 1 never shows its last step.
    // The tutorial skips a file that does not parse without a word.
    void CheckTutorialFile(const std::string& file, int level) {
        // Includes are expanded before the check, so a fault in an included file can show up here
        // too. XmlGetLoadError answers true on a failed load and puts the reason in its second
        // argument.
        const auto document = XmlExpandIncludes(KLoadGameData::kFolder, file.c_str(), nullptr, true);
        str error;
        if (XmlGetLoadError(*document, error)) {
            Add(level, rule::kFile, file, "", std::string("does not parse: ") + error.CStr());
            return;
        }
        // For tutorial2.xml this gives 5, so a file of two steps needs the labels "tutorial5_1"
        // and "tutorial5_2"; tutorial5.xml needs those beginning "tutorial2_". The file between
        // levels and a file for level 4 would both use "tutorial4_".
        const int content = level == 0 ? 4 : level == 2 ? 5 : level == 5 ? 2 : level;
        if (level > 0) CheckLessonPictures(file, level);
        // The steps are counted before any label is looked up, because for level 1 the loop below
        // must know which step is the last. With four steps in that file it asks for labels 1 to
        // 3.
        int steps = 0;
        for (const TiXmlElement* step = document->root->FirstChildElement("step"); step;
             step = step->NextSiblingElement("step"))
            ++steps;
        // Signed numbers on purpose: a level 1 file with no steps gives the bound -1 and the loop
        // does not run, where an unsigned bound would wrap round to a huge one.
        for (int step = 1; step <= steps - (level == 1 ? 1 : 0); ++step) {
            const std::string label = "tutorial" + std::to_string(content) + "_" + std::to_string(step);
            // Lack answers with the reason a thing is not to be had, or an empty string when all
            // is well, so its text can go into the finding as it stands.
            if (const std::string lack = m_built.Lack(eKind::kString, label, 1); !lack.empty())
                Add(level, rule::kNames, file, "step " + std::to_string(step), lack);
        }
    }

    // A level's lesson shows its notes on two backgrounds with the game's buttons, points with the
    // arrow sheet's frames and, in the swap lesson, frames its picture of the swap.
    void CheckLessonPictures(const std::string& file, int level) {
        // Looked up at once and not through Need: the tutorials are checked before the first
        // level, and CheckLevel empties the list of needs when it starts, so anything queued here
        // would be lost.
        std::vector<std::pair<eKind, std::string>> pictures = {
            {eKind::kImage, "backgrounds/popups/tutorial/popuptutorial1"},
            {eKind::kImage, "backgrounds/popups/tutorial/popuptutorial2"},
            {eKind::kSheet, "elements/tutorial/arrow"}};
        for (const char* button : kButtonPictures)
            pictures.emplace_back(eKind::kImage, button);
        // Asked for in this lesson alone, so a build lacking the frame fails only where it would
        // be shown.
        if (level == kSwapLessonLevel) pictures.emplace_back(eKind::kImage, "elements/tutorial/swapframe");
        for (const auto& [kind, name] : pictures)
            if (const std::string lack = m_built.Lack(kind, name, VenueOfLevel(level)); !lack.empty())
                Add(level, rule::kNames, file, "note",
                    TBuiltAssets::Describe(kind) + " " + name + " " + lack);
    }

    // Reads the two files for faults first, then sets the level up on the rig and checks what
    // arrived there. A level that returns early has no entry in m_goal or m_customerCount, so the
    // rules that compare a venue's days pass over it instead of judging it by a goal of 0.
    void CheckLevel(int level) {
        const std::string file = LevelFile(level);
        const auto document = XmlExpandIncludes(KLoadGameData::kFolder, file.c_str(), nullptr, true);
        str error;
        if (XmlGetLoadError(*document, error)) {
            Add(level, rule::kFile, file, "", std::string("does not parse: ") + error.CStr());
            return;
        }
        // Tested before the level is loaded: the game refuses a level without this element, so
        // there would be nothing on the rig to check. The pointer goes into the document above,
        // which must live until the checks are done.
        const TiXmlElement* playerData = document->root->FirstChildElement("playerdata");
        if (!playerData) {
            Add(level, rule::kFile, file, "", "has no \"playerdata\": the game refuses the level");
            return;
        }
        const auto map = XmlExpandIncludes(KLoadGameData::kFolder, MapFile(level).c_str(), nullptr, true);
        // A missing or broken map does not end the check. It is reported once, and the flag then
        // turns off the map's own check and each comparison with its cabinets and tables;
        // otherwise every group and disaster would be reported for the same cause.
        const bool hasMap = !XmlGetLoadError(*map, error);
        if (!hasMap)
            Add(level, rule::kFile, MapFile(level), "",
                fs::exists(m_rig.Assets().Root() / "levels" / MapFile(level))
                    ? std::string("does not parse: ") + error.CStr() + "; the game would place nothing"
                    : "is missing: the game would place nothing");

        // These four belong to a single level. Left uncleared, the last map's cabinets and tables
        // would make a group or a disaster of this level look well placed. The goals, the customer
        // counts and the findings are kept over the whole run.
        m_needs.clear();
        m_cabinets.clear();
        m_cabinetOrder.clear();
        m_tables.clear();
        // Loading fills what the checks below read: the rig's customers, its recorded map objects
        // and the level globals. The globals are reached through a single shared instance, so they
        // must be read before another level is loaded.
        const std::shared_ptr<KStage> stage = m_rig.LoadLevel(level);
        // Set before the first check, since the checks take level, venue and economy from these
        // members instead of from arguments.
        m_level = level;
        m_hasMap = hasMap;
        m_venue = VenueOfLevel(level);
        m_economy = stage->GetGameData()->GetEconomyHandler();
        // From here to CheckNeeds the names only pile up. Each carries the place that asked for it
        // first, so the order of the calls decides which place a message names.
        Need(eKind::kMusic, "audio/music/venue" + std::to_string(m_venue), file, "");
        // The card the level opens on: its picture on the card's background, and the card's button.
        for (const std::string& picture :
             {"elements/intros/introlvl" + std::to_string(level), std::string(kIntroBackground)})
            Need(eKind::kImage, picture, file, "intro card");
        for (const char* picture : kButtonPictures)
            Need(eKind::kImage, picture, file, "intro card");

        // The map must come before the customers and the disasters, which compare their cabinet
        // numbers and group sizes with the cabinets and tables it has collected. The needs come
        // last, when all the others have added theirs.
        CheckWalkingSpeed(playerData);
        CheckGoals(stage->GetGameData()->GetGoals());
        if (hasMap) CheckMapObjects();
        CheckCustomers(document->root);
        CheckDisasters(document->root);
        CheckUpgradeDelays();
        CheckTimes();
        CheckNeeds();
        // Only after the last check, so that the level is still in place while it is read and is
        // gone from the root before the next one is set up.
        m_rig.Root()->RemoveChild(stage);
    }

    // The reader hands the player "playerdata/walkingSpeed"; the level screen then sets the speed
    // from the level global of that name, which the speed upgrades also read.
    void CheckWalkingSpeed(const TiXmlElement* playerData) {
        const std::string file = LevelFile(m_level);
        // Missing and not above 0 are told apart, because the fix in the level file differs. At
        // most one finding comes from this element and one from the global below; the two are
        // checked independently, so a level can fail on both.
        if (!playerData->FirstChildElement("walkingSpeed"))
            Add(m_level, rule::kWalkingSpeed, file, "playerdata/walkingSpeed", "is missing");
        else if (const str speed = XmlGetChildText(playerData, "walkingSpeed", str()); speed.ToFloat() <= 0)
            Add(m_level, rule::kWalkingSpeed, file, "playerdata/walkingSpeed",
                "is \"" + std::string(speed.CStr()) + "\": the player would not move");
        const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
        const char* global = "the level global walkingSpeed (globalVenues, globalVenue or globalGame)";
        // Tested for emptiness before the number is read, so that a global nobody wrote is not
        // reported as the value 0.
        if (globals->GetGlobal("walkingSpeed").IsEmpty())
            Add(m_level, rule::kWalkingSpeed, file, global, "is missing: the player would not move");
        else if (globals->GetGlobalFloat("walkingSpeed") <= 0)
            Add(m_level, rule::kWalkingSpeed, file, global,
                "is \"" + std::string(globals->GetGlobal("walkingSpeed").CStr()) +
                    "\": the player would not move");
    }

    // Within a venue each level's goal per customer lies between half and one and a half times the
    // venue's median of that figure.
    void CheckGoalBand() {
        // Only levels with both a goal above 0 and at least one customer are taken. This keeps the
        // divisions below from dividing by zero, and a level that already failed for its goal or
        // its customers does not shift the median of its neighbours.
        std::map<int, std::vector<int>> venues;
        for (const auto& [level, goal] : m_goal)
            if (m_customerCount.count(level) && m_customerCount.at(level) > 0)
                venues[VenueOfLevel(level)].push_back(level);
        for (const auto& [venue, levels] : venues) {
            std::vector<double> perCustomer;
            for (int level : levels)
                perCustomer.push_back(static_cast<double>(m_goal.at(level)) / m_customerCount.at(level));
            // The median needs sorted figures. With an odd count it is the middle one, with an
            // even count the mean of the two in the middle: goals of 100 and 400 for one customer
            // each give (100 + 400) / 2 = 250. A venue with a single level is its own median and
            // passes.
            std::sort(perCustomer.begin(), perCustomer.end());
            const size_t middle = perCustomer.size() / 2;
            const double median = perCustomer.size() % 2 == 1
                                      ? perCustomer[middle]
                                      : (perCustomer[middle - 1] + perCustomer[middle]) / 2;
            for (int level : levels) {
                const int goal = m_goal.at(level);
                const int customers = m_customerCount.at(level);
                // The same as the goal per customer divided by the median. With the median 250, a
                // goal of 100 for one customer gives 0.40 and fails, and one of 400 gives 1.60 and
                // fails too.
                const double share = goal / (median * customers);
                // Both edges are allowed, and the tiny margin keeps rounding from failing a level
                // that lies exactly on one: figures of 100 and 300 have the median 200 and the
                // shares 0.5 and 1.5, and both pass.
                if (share >= kGoalBand[0] - 1e-9 && share <= kGoalBand[1] + 1e-9) continue;
                char text[64];
                // Bounded by the buffer's size, so an overlong text is cut and not written past
                // the end. The share is printed with two decimals and the median below is rounded
                // to a whole number; the fixture expects these very forms.
                std::snprintf(text, sizeof text, "%.0f a customer is %.2f", goal / double(customers), share);
                Add(level, rule::kGoals, LevelFile(level), "goal",
                    std::to_string(goal) + " for " + std::to_string(customers) + " customers: " + text +
                        " times the venue's median " + std::to_string(static_cast<int>(median + 0.5)) +
                        (share < kGoalBand[0] ? ", below half of it" : ", above one and a half times it"));
            }
        }
    }

    // Along a venue the goals rise: none falls below two thirds of the one before, and the last is
    // not below the first.
    void CheckGoalCurve() {
        for (const auto& [level, goal] : m_goal) {
            // The comparison below stays in whole numbers: after a goal of 100, a goal of 66 fails
            // (198 < 200) and one of 67 passes (201). A venue's first level is left out, because
            // the day before it belongs to another venue, and so is a level whose predecessor has
            // no usable goal.
            const auto before = m_goal.find(level - 1);
            if (before != m_goal.end() && (level - 1) % kLevelsPerVenue != 0 && goal * 3 < before->second * 2)
                Add(level, rule::kGoals, LevelFile(level), "goal",
                    std::to_string(goal) + " is below two thirds of level " + std::to_string(level - 1) +
                        "'s goal " + std::to_string(before->second) +
                        ": the day is far easier than the one before");
            // Only a venue's last level goes on. The comparison with the first is needed beside
            // the one above, since goals that sink a little each day could stay within two thirds
            // every time and still end below where they began.
            if (level % kLevelsPerVenue != 0) continue;
            const auto first = m_goal.find(level - kLevelsPerVenue + 1);
            if (first != m_goal.end() && goal < first->second)
                Add(level, rule::kGoals, LevelFile(level), "goal",
                    std::to_string(goal) + " is below the venue's first goal " +
                        std::to_string(first->second) + " (level " + std::to_string(first->first) + ")");
        }
    }

    void CheckGoals(const std::vector<int>& goals) {
        // Kept as soon as the first goal is usable, even if expert or superexpert is missing, so
        // the comparisons within the venue still cover this level.
        if (!goals.empty() && goals[0] > 0) m_goal[m_level] = goals[0];
        const char* names[] = {"goal", "expert", "superexpert"};
        // Always three rounds, however many goals the reader gave, so that each absent one is
        // named.
        for (size_t i = 0; i < 3; ++i)
            if (goals.size() <= i || goals[i] <= 0)
                Add(m_level, rule::kGoals, LevelFile(m_level), names[i], "is missing or not above 0");
        // The order can be compared only when all three are there; without this the loop below
        // would read past the end.
        if (goals.size() < 3) return;
        // Compares goal with expert, then expert with superexpert. Equal neighbours pass. A first
        // goal of 0 is never above a positive expert, so a missing goal is reported once and not a
        // second time for its order.
        for (size_t i = 0; i < 2; ++i)
            if (goals[i] > goals[i + 1])
                Add(m_level, rule::kGoals, LevelFile(m_level), names[i],
                    std::to_string(goals[i]) + " is above " + names[i + 1] + " " +
                        std::to_string(goals[i + 1]));
    }

    // The objects as the reader handed them to the floor's factory, numbered as its builders number
    // them (in venue 5 cabinets take the order of the file).
    void CheckMapObjects() {
        const std::string file = MapFile(m_level);
        bool safe = false, assistant = false;
        // Counts each entry from 1, whatever it is, so the number in a message is the object's
        // place in the list. In the fixture's map the cabinet is 1, the safe 2, the assistant 3
        // and the chair 4.
        int object = 0;
        for (const TRecordingMapObjects::sEntry& entry : m_rig.MapObjects()->entries) {
            const std::string name = entry.name.CStr();
            const std::string element = "mapobjects/" + name + " (object " + std::to_string(++object) +
                                        " at " + std::to_string(int(entry.position.x)) + ", " +
                                        std::to_string(int(entry.position.y)) + ")";
            // Comes before the name is sorted out, so an object with an unknown name is checked
            // for its "standPos" as well.
            if (entry.standIndex < 0 || entry.standIndex > 3)
                Add(m_level, rule::kStandPos, file, element,
                    "standPos " + std::to_string(entry.standIndex) + " is outside 0-3");
            // The factory's names: "cabinet", "cabinet1" to "cabinet6", "chair", "chair2" to "chair4".
            const auto cabinet = DigitsAfter(name, "cabinet", true);
            // The digits are compared as text, which is right only because the length is held to
            // one: "10" <= "6" would be true. An empty string, the plain "cabinet", passes as
            // well. "cabinet0", "cabinet10" and "chair1" match no branch and end as unknown
            // objects, while "cabinet5" and "cabinet6" pass here and are judged by AddCabinet.
            const auto table = DigitsAfter(name, "chair", true);
            if (cabinet && cabinet->size() <= 1 && *cabinet != "0" && *cabinet <= "6") {
                AddCabinet(entry, *cabinet, element);
            } else if (table && (table->empty() || (table->size() == 1 && *table >= "2" && *table <= "4"))) {
                // The plain "chair" takes its number of seats from the entry, at least 1; the
                // others carry it in the name, so "chair2" seats two. The result is what
                // CheckCustomers compares the group sizes with.
                const int chairs = table->empty() ? std::max(entry.number, 1) : std::stoi(*table);
                m_tables.push_back(chairs);
                NeedTable(chairs, entry, element);
            } else if (name == "safe") {
                safe = true;
                // Both the picture and its "safehl" companion are needed, so a venue that has only
                // one of them fails.
                Need(eKind::kImage, VenueFolder(m_venue) + "/safe", file, element);
                Need(eKind::kImage, VenueFolder(m_venue) + "/safehl", file, element);
            } else if (name == "tobin") {
                assistant = true;
                Need(eKind::kFilmstrip,
                     std::string("animations/filmstrip/tobin/") + (m_venue == 5 ? "king/" : "") + "tobin.xml",
                     file, element);
            } else {
                Add(m_level, rule::kObjects, file, element,
                    "no object has that name: the game places nothing");
            }
        }
        // These four are judged after the whole list, as each is about something that never turned
        // up. They name "mapobjects" and not an object, having none to point at.
        if (!safe)
            Add(m_level, rule::kObjects, file, "mapobjects",
                "places no safe: emptied stands would stay empty");
        if (!assistant)
            Add(m_level, rule::kObjects, file, "mapobjects",
                "places no assistant (tobin): the customers' bags could not be handed in, so the day would "
                "not end");
        if (m_cabinets.empty()) Add(m_level, rule::kObjects, file, "mapobjects", "places no cabinet");
        if (m_tables.empty())
            Add(m_level, rule::kObjects, file, "mapobjects", "places no table (chair, chair2 to chair4)");
    }

    void AddCabinet(const TRecordingMapObjects::sEntry& entry, const std::string& digit,
                    const std::string& element) {
        const std::string file = MapFile(m_level);
        // The number comes from the name when that has a digit, otherwise from the entry itself.
        int number = digit.empty() ? entry.number : std::stoi(digit);
        // In venue 5 the place in the file overrides both: the first cabinet is 1 and the second
        // 2, whatever their names say. Each cabinet is then added to the order, even one refused
        // below, so that those after it keep their right numbers.
        if (m_venue == 5) number = static_cast<int>(m_cabinetOrder.size()) + 1;
        m_cabinetOrder.push_back(number);
        if (number == 0) number = 1;
        // "cabinet" takes its stands from "size"; the others from the text of their "loc".
        const int size = str(entry.text).ToInt();
        // Both tests are made before giving up, so a cabinet wrong in its stands and in its number
        // is reported for both. A text that is missing counts as 0 stands.
        bool good = true;
        if (size < 1 || size > 3) {
            Add(m_level, rule::kCabinet, file, element,
                "has " + std::to_string(size) + " stands, outside 1-3" +
                    (digit.empty() ? " (its \"size\")" : " (the text of its \"loc\")"));
            good = false;
        }
        if (number < 1 || number > 4) {
            Add(m_level, rule::kCabinet, file, element,
                "is cabinet " + std::to_string(number) +
                    ": cabinets are numbered 1 to 4, one per jewel kind");
            good = false;
        }
        // Must stay ahead of the tables below, which are read with the number and the stand as
        // index: they hold entries for numbers up to 4 and for three stands, and a larger value
        // would read past their end.
        if (!good) return;
        // emplace leaves an existing entry alone, so when two cabinets share a number the stands
        // of the first one count.
        m_cabinets.emplace(number, size);
        const std::string folder = VenueFolder(m_venue);
        Need(eKind::kImage, folder + "/jewels/" + std::to_string(number) + "/sign", file, element);
        // Entry 0 is only a filler, because cabinets are numbered from 1. Numbers 2 and 4 share
        // the same stand pictures. The first stand of cabinet 1 gives
        // "elements/stands/standnecklacewhite".
        static const char* const kStandKinds[] = {"", "necklace", "bracelet", "earrings", "bracelet"};
        static const char* const kColours[] = {"white", "red", "black"};
        // Goes through each size the cabinet can have in this level, not only the one it starts
        // with. A one-stand cabinet that can be upgraded therefore asks for the place and glass
        // pictures of 1, 2 and 3 stands. Lower stands come up again for each size, which
        // CheckNeeds sorts out.
        for (int stands : CabinetSizes(size)) {
            Need(eKind::kImage, folder + "/cabinets/" + std::to_string(stands) + "_place", file, element);
            Need(eKind::kImage, folder + "/cabinets/" + std::to_string(stands) + "_glass", file, element);
            for (int stand = 1; stand <= stands; ++stand) {
                Need(eKind::kImage,
                     folder + "/jewels/" + std::to_string(number) + "/" + std::to_string(stand), file,
                     element);
                Need(eKind::kImage,
                     std::string("elements/stands/stand") + kStandKinds[number] + kColours[stand - 1], file,
                     element);
            }
        }
    }

    void NeedTable(int chairs, const TRecordingMapObjects::sEntry& entry, const std::string& element) {
        const std::string file = MapFile(m_level);
        const std::string folder = VenueFolder(m_venue);
        // The table pictures end at 3, so a "chair4" table asks for "table3".
        Need(eKind::kImage, folder + "/table" + std::to_string(std::clamp(chairs, 1, 3)), file, element);
        // Grade 0, the plain chair, is always needed; the rest are added only if the shop or an
        // earlier visit can bring them. A set, since both ways can lead to the same grade.
        std::set<int> grades{0};
        // The cushion, the armchair and the throne bring grades 1, 2 and 3; the last chair may keep
        // a grade from an earlier visit, by the level global "chupg_<x>_<y>_<level>".
        for (int item : {kUpgradeCushion, kUpgradeArmchair, kUpgradeThrone})
            if (ShopSells(item)) grades.insert(item - kUpgradeCushion + 1);
        // For a table at 330, 470 in level 4 the global read is "chupg_330_470_4". An absent one
        // gives -1 and adds nothing, as does 0, and a value above 3 counts as 3. Level 2 is left
        // out of this.
        if (m_level != 2)
            if (const int kept = KGameGlobal::GetInstance()->GetGlobalInt(
                    str::Printf("chupg_%d_%d_%d", int(entry.position.x), int(entry.position.y), m_level), -1);
                kept > 0)
                grades.insert(std::min(kept, 3));
        for (int grade : grades) {
            // Grade 0 has no number in its name: "chairs/chair", then "chairs/chair1" to
            // "chairs/chair3". Each one also needs its "_hl" picture.
            const std::string chair = folder + "/chairs/chair" + (grade > 0 ? std::to_string(grade) : "");
            Need(eKind::kImage, chair, file, element);
            Need(eKind::kImage, chair + "_hl", file, element);
        }
    }

    // A cabinet's stands, and those the cabinet upgrades can add in this level.
    std::vector<int> CabinetSizes(int size) const {
        // One unlocked upgrade of the three is enough to count each size up to 3: from 1 stand
        // this gives 1, 2 and 3, from 2 it gives 2 and 3. With none for sale only the cabinet's
        // own size remains.
        const bool upgrades = ShopSells(8) || ShopSells(11) || ShopSells(12);
        std::vector<int> sizes;
        for (int stands = size; stands <= (upgrades ? 3 : size); ++stands)
            sizes.push_back(stands);
        return sizes;
    }

    // The shop opens on every level but a venue's first and level 2, and sells what is unlocked.
    bool ShopSells(int item) const {
        // Uses the level and the economy that CheckLevel has stored, so it must not be called
        // before those are set. An economy or an upgrade that is not there counts as not sold.
        if (OpensVenue(m_level) || m_level == 2 || !m_economy) return false;
        const std::shared_ptr<KItemUpgrade> upgrade = m_economy->GetItemUpgrade(item);
        return upgrade && upgrade->IsUnlocked();
    }

    // In ascending order and without repeats, being the keys of a map. Used only for the messages
    // that tell which cabinets there are.
    std::vector<int> CabinetNumbers() const {
        std::vector<int> numbers;
        for (const auto& [number, stands] : m_cabinets)
            numbers.push_back(number);
        return numbers;
    }

    void CheckCustomers(const TiXmlElement* root) {
        const std::string file = LevelFile(m_level);
        // The types and groups are those the level reader gave to the rig's customers; the XML
        // root is needed only to quote a wrong id further down.
        const auto& types = m_rig.Customers()->GetCustomerTypes();
        const std::vector<KLevelCustomers::sGroup>& groups = m_rig.Customers()->groups;
        // Covers each type, also those no group uses. A type that leaves "spawnCabinet" out
        // passes, as the fixture's "lady" does, whereas a group without one reads 0 and fails.
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i]->spawnCabinet < 1 || types[i]->spawnCabinet > 4)
                Add(m_level, rule::kSpawnCabinet, file, TypeElement(i, types[i]->id.CStr()),
                    "spawnCabinet " + std::to_string(types[i]->spawnCabinet) + " is outside 1-4");

        // Guarded, because the largest of an empty list must not be read. On a map without tables
        // it is 0, and then each group that has customers is too large as well.
        const int largestTable = m_tables.empty() ? 0 : *std::max_element(m_tables.begin(), m_tables.end());
        const TiXmlElement* customers = root->FirstChildElement("customers");
        // Gathered while walking the groups, so that patience and looks are asked only of types
        // that really come in, and once for each type.
        std::set<size_t> typesInUse;
        size_t total = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const KLevelCustomers::sGroup& group = groups[g];
            const std::string element = "customers/group " + std::to_string(g + 1);
            total += group.members.size();
            // Either the number is out of range or it is compared with the map, never both, so one
            // wrong cabinet gives one finding. The size of the group is judged separately.
            if (group.spawnCabinet < 1 || group.spawnCabinet > 4)
                Add(m_level, rule::kSpawnCabinet, file, element,
                    "spawnCabinet " + std::to_string(group.spawnCabinet) +
                        " is outside 1-4 (a missing one reads 0)");
            else if (m_hasMap && !m_cabinets.count(group.spawnCabinet))
                Add(m_level, rule::kSpawnCabinet, file, element,
                    "spawnCabinet " + std::to_string(group.spawnCabinet) + " is no cabinet of " +
                        MapFile(m_level) + " (it has " + Joined(CabinetNumbers()) +
                        "): the group would never come in, nor any later group at that cabinet");
            if (group.members.empty())
                Add(m_level, rule::kCustomers, file, element,
                    "has no customers: it would hold its cabinet's place for good");
            else if (m_hasMap && static_cast<int>(group.members.size()) > largestTable)
                Add(m_level, rule::kCustomers, file, element,
                    std::to_string(group.members.size()) + " customers, but the largest table seats " +
                        std::to_string(largestTable) + ": they could never sit down");
            for (size_t m = 0; m < group.members.size(); ++m) {
                // A member's type is its place in the list of types, and a negative one means that
                // the reader found no type with that id.
                if (group.members[m].type >= 0) {
                    typesInUse.insert(static_cast<size_t>(group.members[m].type));
                    continue;
                }
                // The reader keeps no trace of an id it could not match, so the element is looked
                // up again in the file by the group's and the customer's place, to be able to
                // quote it. Letter case counts: "Lady" is not "lady".
                const TiXmlElement* entry =
                    NthFromFirstNamed(NthFromFirstNamed(customers, "group", g), "customer", m);
                const str id = entry ? XmlGetAttributeStr(entry, "id", str()) : str();
                Add(m_level, rule::kCustomers, file, element + ", customer " + std::to_string(m + 1),
                    "id \"" + std::string(id.CStr()) + "\" names no type of customersData");
            }
        }
        if (total == 0) Add(m_level, rule::kCustomers, file, "customers", "the level has no customers");
        // Counts members of unknown type too. A count of 0 is stored as well, and CheckGoalBand
        // leaves such a level out.
        m_customerCount[m_level] = static_cast<int>(total);

        // A customer's looks are the filmstrips of its type's number.
        for (size_t type : typesInUse) {
            const std::string element = TypeElement(type, types[type]->id.CStr());
            if (types[type]->patience <= 0)
                Add(m_level, rule::kCustomers, file, element,
                    "has no patience (a missing one reads 0): its customers would leave at once");
            // The folder is the type's place in "customersData", not its id: the first type uses
            // "customers/0/", the second "customers/1/". Putting a new type before the others
            // therefore changes which filmstrips they all ask for.
            const std::string looks = "animations/filmstrip/customers/" + std::to_string(type) + "/";
            Need(eKind::kFilmstrip, looks + "customer.xml", file, element);
            Need(eKind::kFilmstrip, looks + "customercounter.xml", file, element);
        }
    }

    static std::string TypeElement(size_t index, const std::string& id) {
        return "customersData, type " + std::to_string(index) + " (\"" + id + "\")";
    }

    // The disasters as the disaster reader takes them: the "disaster" children of "disasters".
    void CheckDisasters(const TiXmlElement* root) {
        const std::string file = LevelFile(m_level);
        const TiXmlElement* disasters = root->FirstChildElement("disasters");
        int index = 0;
        // A level without "disasters" is in order and gives no round at all.
        for (const TiXmlElement* disaster = disasters ? disasters->FirstChildElement("disaster") : nullptr;
             disaster; disaster = disaster->NextSiblingElement("disaster")) {
            // Incomplete disasters are counted too, so the number in a message is the disaster's
            // place in the file.
            const std::string element = "disasters/disaster " + std::to_string(++index);
            std::string missing;
            // Collects all the missing values into one finding, such as "lacks delay, hat",
            // instead of stopping at the first.
            for (const char* value : {"id", "delay", "cabinet", "step", "attack", "hat"})
                if (!disaster->FirstChildElement(value))
                    missing += std::string(missing.empty() ? "" : ", ") + value;
            if (!missing.empty()) {
                Add(m_level, rule::kDisaster, file, element, "lacks " + missing + ": the game leaves it out");
                // The game never runs such a disaster, so neither its values nor its pictures are
                // checked.
                continue;
            }
            const int cabinet = XmlGetChildInt(disaster, "cabinet", 0, 0);
            const int step = XmlGetChildInt(disaster, "step", 0, 0);
            // Kept as an iterator because the stands of this cabinet are needed once more for the
            // laser below.
            const auto target = m_cabinets.find(cabinet);
            if (m_hasMap && target == m_cabinets.end())
                Add(m_level, rule::kDisaster, file, element,
                    "cabinet " + std::to_string(cabinet) + " is no cabinet of " + MapFile(m_level) +
                        " (it has " + Joined(CabinetNumbers()) + ")");
            // The test for 0 or less must come first: it also keeps the remainder in the next
            // branch from dividing by zero. Of the fixtures' steps, 5 passes (60 % 5 is 0) and 7
            // fails (60 % 7 is 4).
            if (step <= 0)
                Add(m_level, rule::kDisaster, file, element,
                    "step " + std::to_string(step) + ": the thief would never reach the cabinet");
            else if (60 % step != 0)
                Add(m_level, rule::kDisaster, file, element,
                    "step " + std::to_string(step) +
                        " does not divide 60: the thief would never be off the screen, and no later thief "
                        "would come");
            // Asked for even when the cabinet or the step is wrong, so that a level shows all its
            // faults in one run.
            Need(eKind::kFilmstrip, "animations/filmstrip/thief/thief.xml", file, element);
            Need(eKind::kImage, "elements/disaster/rope", file, element);
            // Hats are numbered from 1, and a value below that asks for the picture of hat 1.
            Need(eKind::kImage,
                 "elements/disaster/hat/" +
                     std::to_string(std::max(XmlGetChildInt(disaster, "hat", 0, 0), 1)),
                 file, element);
            Need(eKind::kEffect, "animations/fluidfx/disaster/disastercontainer.lua", file, element);
            // There is one laser filmstrip for each number of stands, so those for the sizes an
            // upgrade can bring are needed too. With an unknown cabinet there is no size to go by,
            // and the cabinet has been reported already.
            if (target != m_cabinets.end())
                for (int stands : CabinetSizes(target->second))
                    Need(eKind::kFilmstrip,
                         "animations/filmstrip/laser/laser" + std::to_string(stands) + ".xml", file, element);
        }
    }

    // An upgrade finishes "delayupgcab_<item>" ms after it starts; its effect comes after 1000 ms.
    void CheckUpgradeDelays() {
        const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
        for (int item : {kUpgradeBronzeStand, kUpgradeSilverStand, kUpgradeGoldStand}) {
            const std::string name = "delayupgcab_" + std::to_string(item);
            const std::string element = "the level global " + name;
            // A delay that is written down must be long enough whether or not the shop sells the
            // upgrade here, so the fixture's 999 ms fails in level 4 although its upgrade unlocks
            // at level 9. A missing one counts only where the upgrade is sold.
            if (!globals->GetGlobal(name.c_str()).IsEmpty()) {
                if (const int delay = globals->GetGlobalInt(name.c_str(), 0); delay < 1000)
                    Add(m_level, rule::kUpgradeDelay, LevelFile(m_level), element,
                        "is " + std::to_string(delay) + " ms, below 1000");
            } else if (ShopSells(item)) {
                Add(m_level, rule::kUpgradeDelay, LevelFile(m_level), element,
                    "is missing (it reads 0), yet the shop sells the cabinet upgrade " +
                        std::to_string(item) + " in this level");
            }
        }
    }

    // The service's times in milliseconds: a value written in seconds reads as a few ms.
    void CheckTimes() {
        const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
        const struct {
            // Both ends are included. A new time is checked by adding a row here, and the
            // fixture's globals then need a value for it, since a missing time is a finding.
            const char* name;
            int least, most;
        } times[] = {{"timeFastService", 1000, 30000}, {"check_out_time", 500, 30000}};
        for (const auto& time : times) {
            const std::string element = std::string("the level global ") + time.name;
            // An absent global would read as 0 and fail the range below with a misleading message,
            // so it is reported by itself.
            if (globals->GetGlobal(time.name).IsEmpty()) {
                Add(m_level, rule::kTimes, LevelFile(m_level), element, "is missing (it reads 0 ms)");
                continue;
            }
            const int value = globals->GetGlobalInt(time.name, 0);
            if (value < time.least || value > time.most)
                Add(m_level, rule::kTimes, LevelFile(m_level), element,
                    "is " + std::to_string(value) + " ms, outside " + std::to_string(time.least) + "-" +
                        std::to_string(time.most) + " (milliseconds, not seconds)");
        }
    }

    void CheckNeeds() {
        std::set<std::string> seen;
        for (const sNeed& need : m_needs) {
            // A name is looked up once per level, by name alone without its kind, and the finding
            // names the first place that asked. A picture needed by ten objects thus gives one
            // finding and not ten.
            if (!seen.insert(need.name).second) continue;
            // The venue matters because a row in assets.csv may belong to a group that only some
            // venues load: a picture can exist and still be out of reach for this level.
            if (const std::string lack = m_built.Lack(need.kind, need.name, m_venue); !lack.empty())
                Add(m_level, rule::kNames, need.file, need.element,
                    TBuiltAssets::Describe(need.kind) + " " + need.name + " " + lack);
        }
    }

    TGameRig& m_rig;
    const TBuiltAssets& m_built;
    // Grows over the whole run and is handed out by CheckAll.
    std::vector<sFinding> m_findings;
    int m_level = 0;
    // False when the level's map is missing or does not parse; m_cabinets and m_tables are then
    // empty and say nothing about the level.
    bool m_hasMap = false;
    int m_venue = 1;
    // Belongs to the level being checked and answers what its shop sells; it may be null, which
    // ShopSells allows for.
    std::shared_ptr<KEconomyHandler> m_economy;
    std::map<int, int> m_cabinets;      // number to stands
    // Holds only goals above 0, which the divisions in CheckGoalBand rely on.
    std::map<int, int> m_goal;          // level to goal
    std::map<int, int> m_customerCount; // level to its number of customers
    // Only its length is used: it gives the next cabinet's number in venue 5.
    std::vector<int> m_cabinetOrder;
    // The seats of each table on the map.
    std::vector<int> m_tables;
    std::vector<sNeed> m_needs;
};

// Levels known to be unfinished, each with the one rule it still fails and why. An entry must still
// fail its rule: when the missing part lands the test says so, and the entry goes.
// The step tutorial's arrows: each arrow global of a teaching level names a step of its file and a
// frame of the arrow sheet (1 to 8) and has its placement, or the note shows no arrow; the shop
// lesson (level 3) and the swap lesson (level 5) point at what every step but "continue" asks for.
TEST(LevelCheck, TheTeachingLevelsArrowsPointAtTheirSteps) {
    // The ids of all specifications, gathered from each file in "assets" whose name begins with
    // "drawspecification", so an arrow's placement may stand in any of them.
    std::set<std::string> placements;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TS_SOURCE_DIR) / "assets")) {
        if (entry.path().filename().string().rfind("drawspecification", 0) != 0) continue;
        TiXmlDocument document;
        const std::string bytes = ReadBytes(entry.path());
        ASSERT_TRUE(ParseXmlText(document, bytes.data(), bytes.size(), "drawspecification"));
        for (const TiXmlElement* spec = document.RootElement()->FirstChildElement("specification"); spec;
             spec = spec->NextSiblingElement("specification"))
            if (const char* id = spec->Attribute("id")) placements.insert(id);
    }
    // The content number exchanges 2 and 5 just as CheckTutorialFile does for the labels, so the
    // arrows of level 2 carry a 5 in their names. The two must be changed together.
    const struct {
        int level;
        int content;
        bool everyActionStep;
    } teaching[] = {{1, 1, false}, {2, 5, false}, {3, 3, true}, {5, 2, true}};
    for (const auto& t : teaching) {
        SCOPED_TRACE("level " + std::to_string(t.level));
        TiXmlDocument steps, level;
        const std::string stepBytes =
            ReadBytes(kContentLevels / ("tutorial" + std::to_string(t.level) + ".xml"));
        const std::string levelBytes =
            ReadBytes(kContentLevels / ("level" + std::to_string(t.level) + ".xml"));
        ASSERT_TRUE(ParseXmlText(steps, stepBytes.data(), stepBytes.size(), "tutorial"));
        ASSERT_TRUE(ParseXmlText(level, levelBytes.data(), levelBytes.size(), "level"));
        // The first step is entry 0 here, while arrows count steps from 1. A step without an id is
        // kept as an empty one so that the places stay right; not being "continue", it then needs
        // an arrow where each action step does.
        std::vector<std::string> ids;
        for (const TiXmlElement* step = steps.RootElement()->FirstChildElement("step"); step;
             step = step->NextSiblingElement("step"))
            ids.push_back(step->FirstChildElement("id") ? step->FirstChildElement("id")->GetText() : "");
        std::set<int> pointed;
        // Only "globalGame" is searched, and a level without it simply has no arrows, which fails
        // further down for the lessons that need them.
        const TiXmlElement* globals = level.RootElement()->FirstChildElement("globalGame");
        for (const TiXmlElement* global = globals ? globals->FirstChildElement() : nullptr; global;
             global = global->NextSiblingElement()) {
            const std::string name = global->Value();
            int arrow = 0, content = 0, step = 0;
            // Picks the arrows out of all the other globals by their form: "arrow1_5_2" is arrow 1
            // of content 5 at step 2. Fewer than three numbers means that it is some other global.
            if (std::sscanf(name.c_str(), "arrow%d_%d_%d", &arrow, &content, &step) != 3) continue;
            EXPECT_EQ(content, t.content) << name;
            EXPECT_TRUE(step >= 1 && step <= static_cast<int>(ids.size())) << name << ": no such step";
            // An arrow without a text reads as frame 0 and fails, because the frames are counted
            // from 1.
            const int frame = global->GetText() ? std::atoi(global->GetText()) : 0;
            EXPECT_TRUE(frame >= 1 && frame <= 8) << name << ": frame " << frame;
            EXPECT_TRUE(placements.count(name)) << name << " has no draw specification";
            // Several arrows may point at one step; it is enough that each action step has one.
            pointed.insert(step);
        }
        if (!t.everyActionStep) continue;
        for (size_t step = 1; step <= ids.size(); ++step)
            if (ids[step - 1] != "continue")
                EXPECT_TRUE(pointed.count(static_cast<int>(step)))
                    << "step " << step << " (" << ids[step - 1] << ") has no arrow";
    }
}

// Level and rule together form the key, so an entry excuses all findings of that one rule in that
// one level and nothing else.
struct sKnownUnfinished {
    int level;
    const char* rule;
    const char* why;
};
// None at present.
const std::vector<sKnownUnfinished> kKnownUnfinished;

// The campaign: every level under content/levels, against the program folder the build laid out.
TEST(LevelCheck, EveryLevelUnderContentIsPlayable) {
    // The rig has its own assets folder, so the campaign's files are copied there and the source
    // tree is only read.
    TGameRig rig("levelcheck");
    // Recursive, unlike the listing in CheckAll, since files in subfolders must be there as well
    // when the game reads the levels. The path below the root is kept, with forward slashes on
    // each platform.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kContentLevels))
        if (entry.is_regular_file())
            rig.WriteFile("levels/" + fs::relative(entry.path(), kContentLevels).generic_string(),
                          ReadBytes(entry.path()));
    // After all files are written, so that what is loaded sees the complete folder.
    rig.Load();
    const TBuiltAssets built(kProgramAssets);
    const std::vector<sFinding> findings = TLevelChecker(rig, built).CheckAll();
    // Makes sure that the folder read really holds the campaign, so that the test cannot pass for
    // want of levels.
    ASSERT_TRUE(fs::exists(kContentLevels / "level1.xml"));

    std::map<std::pair<int, std::string>, std::vector<std::string>> expected;
    // The bare index creates an empty list for each known entry; the loop below fills it, and an
    // entry still empty at the end has stopped failing.
    for (const sKnownUnfinished& known : kKnownUnfinished)
        expected[{known.level, known.rule}];
    for (const sFinding& finding : findings) {
        // find and not the index, which would create an entry for each finding and so excuse them
        // all.
        const auto known = expected.find({finding.level, finding.rule});
        if (known != expected.end())
            known->second.push_back(finding.Text());
        else
            ADD_FAILURE() << finding.Text() << " [rule " << finding.rule << "]";
    }
    for (const sKnownUnfinished& known : kKnownUnfinished) {
        const std::vector<std::string>& texts = expected[{known.level, known.rule}];
        EXPECT_FALSE(texts.empty()) << "level " << known.level << " now passes the rule " << known.rule
                                    << ": take it off the list of known-unfinished levels";
        std::cout << "level " << known.level << " is known unfinished for the rule " << known.rule << " ("
                  << known.why << "):\n";
        for (const std::string& text : texts)
            std::cout << "  " << text << "\n";
    }
}

// A small playable level 4 (venue 1, where the shop opens) and the build it needs: each rule's
// fixture changes one thing of it.
struct sFixture {
    // What the fixture's build lays out: a file in the program folder and, unless unlisted or an
    // effect, its row in assets.csv.
    struct sProduct {
        // Written as the game asks for it: pictures, music and sheets without an extension,
        // filmstrips and effects with theirs.
        std::string name;
        // A sheet has the kind "map".
        std::string kind; // image, animation, music or effect
        std::string group = "";
        // False still makes the file and leaves out only its row, which is how a fixture tells a
        // missing row from a missing file.
        bool listed = true;
        std::string listedAs = ""; // the kind its row gives, when not its own
    };

    // Gives a reference into the list, so that a fixture can change the entry in place; adding or
    // dropping a product makes it invalid.
    sProduct& Product(const std::string& name) {
        const auto found = std::find_if(products.begin(), products.end(),
                                        [&](const sProduct& product) { return product.name == name; });
        if (found != products.end()) return *found;
        // A misspelt name fails the test here. The first product is returned only because a
        // reference must refer to something.
        ADD_FAILURE() << "the fixture makes no " << name;
        return products.front();
    }
    void Drop(const std::string& name) {
        // The entry's address less the start of the vector gives its place, which erase needs as
        // an iterator.
        products.erase(products.begin() + (&Product(name) - products.data()));
    }

    // The defaults must satisfy all the rules at once; otherwise each rule's fixture would show a
    // second finding beside its own.
    std::string globals = "<walkingSpeed>2</walkingSpeed><delayupgcab_8>3000</delayupgcab_8>"
                          "<timeFastService>6000</timeFastService><check_out_time>2000</check_out_time>";
    std::string goals = "<goal>100</goal><expert>200</expert><superexpert>300</superexpert>";
    std::string player = "<playerdata><walkingSpeed>2</walkingSpeed></playerdata>";
    std::string types = "<type id='lady'><patience>10</patience></type>";
    std::string groups = "<group><time>2</time><spawnCabinet>1</spawnCabinet>"
                         "<customer id='lady'><request><jewel/></request></customer></group>";
    std::string disasters = "<disaster><id>thief</id><delay>5</delay><cabinet>1</cabinet><step>5</step>"
                            "<attack>3000</attack><hat>1</hat></disaster>";
    // The order counts, because the expected messages quote the objects' numbers: a new default
    // object belongs at the end, and the fixtures that add objects would then need higher numbers.
    // The "1" in the cabinet's "loc" is its number of stands, and the table seats two.
    std::string objects = "<cabinet1><loc>1<x>180</x><y>268</y></loc></cabinet1><safe/><tobin/>"
                          "<chair2><loc><x>330</x><y>470</y></loc></chair2>";
    // The level from which the shop sells the cabinet upgrade 8.
    int cabinetUpgradeFrom = 9;
    std::string levelText; // replaces the level file when not empty
    std::string nextGoals; // when not empty, level 5 is level 4 with these goals
    bool map = true;
    // Written after the defaults, so an entry named "scores.xml" takes the place of the good one.
    std::map<std::string, std::string> otherFiles; // below "levels/"
    std::vector<std::string> labels;
    // Includes the cabinet pictures and lasers for 2 and 3 stands, which are needed only once a
    // fixture lets the shop sell the cabinet upgrade. Without them that fixture would fail for
    // missing names as well.
    std::vector<sProduct> products = {
        {"audio/music/venue1", "music"},
        {"elements/venues/venue1/jewels/1/sign", "image"},
        {"elements/venues/venue1/cabinets/1_place", "image"},
        {"elements/venues/venue1/cabinets/1_glass", "image"},
        {"elements/venues/venue1/cabinets/2_place", "image"},
        {"elements/venues/venue1/cabinets/2_glass", "image"},
        {"elements/venues/venue1/cabinets/3_place", "image"},
        {"elements/venues/venue1/cabinets/3_glass", "image"},
        {"elements/venues/venue1/jewels/1/1", "image"},
        {"elements/venues/venue1/jewels/1/2", "image"},
        {"elements/venues/venue1/jewels/1/3", "image"},
        {"elements/stands/standnecklacewhite", "image"},
        {"elements/stands/standnecklacered", "image"},
        {"elements/stands/standnecklaceblack", "image"},
        {"elements/venues/venue1/table2", "image", "venue1"},
        {"elements/venues/venue1/chairs/chair", "image"},
        {"elements/venues/venue1/chairs/chair_hl", "image"},
        {"elements/venues/venue1/safe", "image"},
        {"elements/venues/venue1/safehl", "image"},
        {"animations/filmstrip/tobin/tobin.xml", "animation"},
        {"animations/filmstrip/customers/0/customer.xml", "animation"},
        {"animations/filmstrip/customers/0/customercounter.xml", "animation"},
        {"animations/filmstrip/thief/thief.xml", "animation"},
        {"elements/disaster/rope", "image"},
        {"elements/disaster/hat/1", "image"},
        {"animations/fluidfx/disaster/disastercontainer.lua", "effect"},
        {"animations/filmstrip/laser/laser1.xml", "animation"},
        {"animations/filmstrip/laser/laser2.xml", "animation"},
        {"animations/filmstrip/laser/laser3.xml", "animation"},
        {"elements/intros/introlvl4", "image", "venue1"},
        {"elements/intros/introlvl5", "image", "venue1"},
        {"backgrounds/popups/intros/popupintro", "image"},
        {"buttons/buttonup", "image"},
        {"buttons/buttonrollover", "image"},
        {"buttons/buttondown", "image"},
        {"backgrounds/popups/tutorial/popuptutorial1", "image"},
        {"backgrounds/popups/tutorial/popuptutorial2", "image"},
        {"elements/tutorial/arrow", "map"},
    };

    // Lays out a rig and a build folder from the members and runs the same checker as the campaign
    // test. The fixture itself is not changed.
    std::vector<sFinding> Check() const {
        TGameRig rig("levelcheck-fixture");
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        // Shared by levels 4 and 5, so that the second differs in nothing but its goals and a
        // finding about it can only come from them.
        const auto level = [&](const std::string& goalText) {
            return "<level><globalGame>" + globals + "</globalGame>" + goalText + player + "<customersData>" +
                   types + "</customersData><customers>" + groups + "</customers><disasters>" + disasters +
                   "</disasters></level>";
        };
        rig.WriteFile("levels/level4.xml", !levelText.empty() ? levelText : level(goals));
        if (map) rig.WriteFile("levels/maplevel4.xml", "<map><mapobjects>" + objects + "</mapobjects></map>");
        // The day after, alike but for its goals.
        if (!nextGoals.empty()) {
            rig.WriteFile("levels/level5.xml", level(nextGoals));
            rig.WriteFile("levels/maplevel5.xml", "<map><mapobjects>" + objects + "</mapobjects></map>");
        }
        std::string items;
        // An item's number is its place in the list, so all eight must be written to reach the
        // cabinet upgrade. The others unlock at level 99, which the campaign never reaches. With
        // the default of 9 the upgrade is not for sale in level 4 either.
        for (int item = 1; item <= 8; ++item)
            items += "<i unlockLevel='" + std::to_string(item == 8 ? cabinetUpgradeFrom : 99) + "'>10</i>";
        rig.WriteFile("levels/itemupgradeprices.xml", "<prices><venue1>" + items + "</venue1></prices>");
        rig.WriteFile("levels/starprices.xml", "<prices><venue1><i>2</i></venue1></prices>");
        rig.WriteFile("levels/scores.xml", "<game><scores><checkout>30</checkout></scores></game>");
        for (const auto& [name, text] : otherFiles)
            rig.WriteFile("levels/" + name, text);
        // After the last file below "levels/", for the same reason as in the campaign test.
        rig.Load();

        const fs::path build = rig.Assets() / "build";
        std::string list;
        for (const sProduct& product : products) {
            // A sheet's file and row name it with ".map".
            const std::string stem = product.name + (product.kind == "map" ? ".map" : "");
            // "buttons/buttonup" becomes "buttonup.png", and the sheet "elements/tutorial/arrow"
            // becomes "arrow.map.xml" with the row "elements/tutorial/arrow.map,map". Filmstrips
            // and effects already carry their extension and get none.
            const fs::path file = build / (stem + (product.kind == "image"   ? ".png"
                                                   : product.kind == "music" ? ".ogg"
                                                   : product.kind == "map"   ? ".xml"
                                                                             : ""));
            fs::create_directories(file.parent_path());
            // Any content will do, as the default fixture passes with this text: the checker looks
            // for the file and its row, not into the picture.
            std::ofstream(file) << "made by the fixture";
            // A product with a group gives a row such as
            // "elements/venues/venue1/table2,image,,venue1": the group is the fourth column and
            // the third stays empty. An effect never gets a row, whatever "listed" says.
            if (product.listed && product.kind != "effect")
                list += stem + "," + (product.listedAs.empty() ? product.kind : product.listedAs) +
                        (product.group.empty() ? "" : ",," + product.group) + "\n";
        }
        // The unnamed stream is closed at the end of the statement, so the list is complete on
        // disk before TBuiltAssets is made below. The same holds for the strings.
        std::ofstream(build / "assets.csv") << list;
        std::string rows;
        // Each label doubles as its own text; the fixtures only care that it is there.
        for (const std::string& label : labels)
            rows += "<Row><Cell><Data ss:Type='String'>" + label +
                    "</Data></Cell><Cell><Data ss:Type='String'>" + label + "</Data></Cell></Row>";
        std::ofstream(build / "strings.xml")
            << "<Workbook xmlns='urn:schemas-microsoft-com:office:spreadsheet' "
               "xmlns:ss='urn:schemas-microsoft-com:office:spreadsheet'><Worksheet ss:Name='strings'><Table>"
            << rows << "</Table></Worksheet></Workbook>";
        // Must come after the products, the list and the strings have been written.
        const TBuiltAssets built(build);
        return TLevelChecker(rig, built).CheckAll();
    }
};

void Replace(std::string& text, const std::string& from, const std::string& to) {
    // Changes the first occurrence only. A text that is not found fails the test, so a fixture
    // cannot go on unchanged and unnoticed after the defaults were reworded.
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// One line for each finding, used for searching the expected texts and for showing what was found
// instead.
std::string Texts(const std::vector<sFinding>& findings) {
    std::string text;
    for (const sFinding& finding : findings)
        text += "  " + finding.Text() + " [rule " + finding.rule + "]\n";
    return text;
}

TEST(LevelCheck, TheFixtureLevelIsPlayable) {
    // The ground the rule fixtures stand on: if the unchanged level has findings, theirs prove
    // nothing.
    const std::vector<sFinding> findings = sFixture().Check();
    EXPECT_TRUE(findings.empty()) << Texts(findings);
}

// One rule's fixture: what it changes, and the findings it must give (each is found in the text of
// one finding, which names the file and the element). Nothing else may be found.
struct sRuleCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must differ from
    // the others.
    const char* name;
    const char* rule;
    std::function<void(sFixture&)> change;
    // One entry for each finding, since the number is compared too. An entry may be just a piece
    // of the message.
    std::vector<std::string> expected;
};

// Found by the test library through the type's namespace; it prints the case's name instead of the
// bytes of the struct.
void PrintTo(const sRuleCase& rule, std::ostream* out) {
    *out << rule.name;
}

class LevelCheckRules : public ::testing::TestWithParam<sRuleCase> {};

TEST_P(LevelCheckRules, FailTheirFixture) {
    const sRuleCase& rule = GetParam();
    sFixture fixture;
    // Changes a fresh fixture, so no case sees what another has altered.
    rule.change(fixture);
    const std::vector<sFinding> findings = fixture.Check();
    const std::string all = Texts(findings);
    for (const std::string& expected : rule.expected)
        EXPECT_NE(all.find(expected), std::string::npos) << "expected: " << expected << "\nfound:\n" << all;
    // A change that breaks a second rule fails here, even when the expected finding is there as
    // well.
    for (const sFinding& finding : findings)
        EXPECT_EQ(finding.rule, rule.rule) << finding.Text();
    // Catches further findings of the same rule, which the two loops above would let through.
    EXPECT_EQ(findings.size(), rule.expected.size()) << all;
}

// Each case should break its rule and leave the others whole, which is why some changes come in
// pairs: the second takes away a finding the first would bring along.
const sRuleCase kRuleCases[] = {
    {"LevelFileThatDoesNotParse",
     rule::kFile,
     [](sFixture& f) { f.levelText = "<level><playerdata></level>"; },
     {"level4.xml: does not parse"}},
    {"LevelWithoutPlayerData",
     rule::kFile,
     [](sFixture& f) { f.player.clear(); },
     {"level4.xml: has no \"playerdata\": the game refuses the level"}},
    {"MissingMapFile",
     rule::kFile,
     [](sFixture& f) { f.map = false; },
     {"maplevel4.xml: is missing: the game would place nothing"}},
    {"MapOfNoLevel",
     rule::kFile,
     [](sFixture& f) { f.otherFiles["maplevel5.xml"] = "<map/>"; },
     {"maplevel5.xml: has no level file level5.xml"}},
    {"ScoresThatDoNotParse",
     rule::kFile,
     [](sFixture& f) { f.otherFiles["scores.xml"] = "<game><scores>"; },
     {"scores.xml: does not parse"}},
    {"LevelOutsideTheCampaign",
     rule::kFile,
     [](sFixture& f) { f.otherFiles["level61.xml"] = "<level/>"; },
     {"level61.xml: the campaign's levels are 1 to 60"}},

    {"UnknownObjectAndNoAssistant",
     rule::kObjects,
     [](sFixture& f) { Replace(f.objects, "<tobin/>", "<tobinn/>"); },
     {"maplevel4.xml, mapobjects/tobinn (object 3 at 0, 0): no object has that name",
      "maplevel4.xml, mapobjects: places no assistant (tobin)"}},

    {"PlayerSpeedMissing",
     rule::kWalkingSpeed,
     [](sFixture& f) { f.player = "<playerdata/>"; },
     {"level4.xml, playerdata/walkingSpeed: is missing"}},
    {"PlayerSpeedZero",
     rule::kWalkingSpeed,
     [](sFixture& f) { f.player = "<playerdata><walkingSpeed>0</walkingSpeed></playerdata>"; },
     {"level4.xml, playerdata/walkingSpeed: is \"0\": the player would not move"}},
    {"GlobalSpeedMissing",
     rule::kWalkingSpeed,
     [](sFixture& f) { Replace(f.globals, "<walkingSpeed>2</walkingSpeed>", ""); },
     {"level4.xml, the level global walkingSpeed (globalVenues, globalVenue or globalGame): is missing"}},

    {"GroupCabinetOutsideOneToFour",
     rule::kSpawnCabinet,
     [](sFixture& f) { Replace(f.groups, "<spawnCabinet>1", "<spawnCabinet>5"); },
     {"level4.xml, customers/group 1: spawnCabinet 5 is outside 1-4"}},
    {"GroupCabinetMissing",
     rule::kSpawnCabinet,
     [](sFixture& f) { Replace(f.groups, "<spawnCabinet>1</spawnCabinet>", ""); },
     {"level4.xml, customers/group 1: spawnCabinet 0 is outside 1-4 (a missing one reads 0)"}},
    {"GroupCabinetNotOnTheMap",
     rule::kSpawnCabinet,
     [](sFixture& f) { Replace(f.groups, "<spawnCabinet>1", "<spawnCabinet>2"); },
     {"level4.xml, customers/group 1: spawnCabinet 2 is no cabinet of maplevel4.xml (it has 1)"}},
    {"TypeCabinetOutsideOneToFour",
     rule::kSpawnCabinet,
     [](sFixture& f) {
         // The group keeps its own valid cabinet, so only the type is at fault.
         f.types = "<type id='lady'><patience>10</patience><spawnCabinet>7</spawnCabinet></type>";
     },
     {"level4.xml, customersData, type 0 (\"lady\"): spawnCabinet 7 is outside 1-4"}},

    {"NoCustomers",
     rule::kCustomers,
     [](sFixture& f) { f.groups.clear(); },
     {"level4.xml, customers: the level has no customers"}},
    {"CustomerOfNoType",
     rule::kCustomers,
     [](sFixture& f) { Replace(f.groups, "id='lady'", "id='Lady'"); },
     {"level4.xml, customers/group 1, customer 1: id \"Lady\" names no type of customersData"}},
    {"EmptyGroup",
     rule::kCustomers,
     [](sFixture& f) { f.groups += "<group><time>9</time><spawnCabinet>1</spawnCabinet></group>"; },
     {"level4.xml, customers/group 2: has no customers: it would hold its cabinet's place for good"}},
    {"GroupLargerThanEveryTable",
     rule::kCustomers,
     [](sFixture& f) {
         // Added beside the good group, which still gives the level its customers. Three of them
         // are one more than the fixture's only table seats.
         f.groups +=
             "<group><time>9</time><spawnCabinet>1</spawnCabinet><customer id='lady'/><customer id='lady'/>"
             "<customer id='lady'/></group>";
     },
     {"level4.xml, customers/group 2: 3 customers, but the largest table seats 2"}},
    {"TypeWithoutPatience",
     rule::kCustomers,
     [](sFixture& f) { f.types = "<type id='lady'/>"; },
     {"level4.xml, customersData, type 0 (\"lady\"): has no patience"}},

    {"DisasterAtACabinetNotOnTheMap",
     rule::kDisaster,
     [](sFixture& f) { Replace(f.disasters, "<cabinet>1", "<cabinet>3"); },
     {"level4.xml, disasters/disaster 1: cabinet 3 is no cabinet of maplevel4.xml (it has 1)"}},
    {"DisasterStepZero",
     rule::kDisaster,
     [](sFixture& f) { Replace(f.disasters, "<step>5", "<step>0"); },
     {"level4.xml, disasters/disaster 1: step 0: the thief would never reach the cabinet"}},
    {"DisasterStepNotDividingSixty",
     rule::kDisaster,
     [](sFixture& f) { Replace(f.disasters, "<step>5", "<step>7"); },
     {"level4.xml, disasters/disaster 1: step 7 does not divide 60"}},
    {"DisasterWithoutHat",
     rule::kDisaster,
     [](sFixture& f) { Replace(f.disasters, "<hat>1</hat>", ""); },
     {"level4.xml, disasters/disaster 1: lacks hat: the game leaves it out"}},

    {"UpgradeDelayBelowASecond",
     rule::kUpgradeDelay,
     [](sFixture& f) { Replace(f.globals, "3000", "999"); },
     {"level4.xml, the level global delayupgcab_8: is 999 ms, below 1000"}},
    {"UpgradeDelayMissingWhereTheShopSellsIt",
     rule::kUpgradeDelay,
     [](sFixture& f) {
         // Both changes are needed: with the upgrade still locked until level 9, the missing delay
         // would be no fault in level 4.
         Replace(f.globals, "<delayupgcab_8>3000</delayupgcab_8>", "");
         f.cabinetUpgradeFrom = 4;
     },
     {"level4.xml, the level global delayupgcab_8: is missing (it reads 0), yet the shop sells the cabinet "
      "upgrade 8"}},

    {"FastServiceInSeconds",
     rule::kTimes,
     [](sFixture& f) { Replace(f.globals, "6000</timeFastService>", "6</timeFastService>"); },
     {"level4.xml, the level global timeFastService: is 6 ms, outside 1000-30000 (milliseconds, not "
      "seconds)"}},
    {"CheckoutWaitMissing",
     rule::kTimes,
     [](sFixture& f) { Replace(f.globals, "<check_out_time>2000</check_out_time>", ""); },
     {"level4.xml, the level global check_out_time: is missing (it reads 0 ms)"}},

    {"GoalFarBelowTheDayBefore",
     rule::kGoals,
     [](sFixture& f) { f.nextGoals = "<goal>60</goal><expert>200</expert><superexpert>300</superexpert>"; },
     {"level5.xml, goal: 60 is below two thirds of level 4's goal 100"}},
    {"GoalPerCustomerOutsideTheVenuesBand",
     rule::kGoals,
     [](sFixture& f) { f.nextGoals = "<goal>400</goal><expert>500</expert><superexpert>600</superexpert>"; },
     {"level4.xml, goal: 100 for 1 customers: 100 a customer is 0.40 times the venue's median 250, below "
      "half",
      "level5.xml, goal: 400 for 1 customers: 400 a customer is 1.60 times the venue's median 250, above one "
      "and a half times"}},
    {"GoalAboveExpert",
     rule::kGoals,
     [](sFixture& f) { Replace(f.goals, "<goal>100", "<goal>250"); },
     {"level4.xml, goal: 250 is above expert 200"}},
    {"ExpertAboveSuperExpert",
     rule::kGoals,
     [](sFixture& f) { Replace(f.goals, "<expert>200", "<expert>350"); },
     {"level4.xml, expert: 350 is above superexpert 300"}},
    {"GoalMissing",
     rule::kGoals,
     [](sFixture& f) { Replace(f.goals, "<goal>100</goal>", ""); },
     {"level4.xml, goal: is missing or not above 0"}},

    {"StandPosOutsideZeroToThree",
     rule::kStandPos,
     [](sFixture& f) {
         // One value just above the range and one just below it, on two objects, so that both ends
         // are proven in one run.
         Replace(f.objects, "<safe/>", "<safe><standPos>4</standPos></safe>");
         Replace(f.objects, "<tobin/>", "<tobin><standPos>-1</standPos></tobin>");
     },
     {"maplevel4.xml, mapobjects/safe (object 2 at 0, 0): standPos 4 is outside 0-3",
      "maplevel4.xml, mapobjects/tobin (object 3 at 0, 0): standPos -1 is outside 0-3"}},

    {"CabinetSizes",
     rule::kCabinet,
     [](sFixture& f) {
         // Three ways to a wrong size: a "loc" text of 4, a "loc" without text, which reads 0, and
         // an empty "size". They follow the four default objects and so are numbers 5 to 7.
         f.objects += "<cabinet2><loc>4<x>860</x><y>268</y></loc></cabinet2>"
                      "<cabinet3><loc><x>500</x><y>268</y></loc></cabinet3>"
                      "<cabinet><size></size><subtype>4</subtype></cabinet>";
     },
     {"maplevel4.xml, mapobjects/cabinet2 (object 5 at 860, 268): has 4 stands, outside 1-3 (the text of its "
      "\"loc\")",
      "maplevel4.xml, mapobjects/cabinet3 (object 6 at 500, 268): has 0 stands, outside 1-3",
      "maplevel4.xml, mapobjects/cabinet (object 7 at 0, 0): has 0 stands, outside 1-3 (its \"size\")"}},
    {"CabinetNumberAboveFour",
     rule::kCabinet,
     [](sFixture& f) { f.objects += "<cabinet5><loc>1<x>860</x><y>268</y></loc></cabinet5>"; },
     {"maplevel4.xml, mapobjects/cabinet5 (object 5 at 860, 268): is cabinet 5: cabinets are numbered 1 to "
      "4"}},

    {"LookNotRendered",
     rule::kNames,
     [](sFixture& f) {
         f.types += "<type id='gent'><patience>10</patience></type>";
         // The new type must be used by a group, as looks are asked only of types that come in. It
         // is the second type, so the game would look in "customers/1/", where the fixture makes
         // nothing: two findings.
         f.groups += "<group><time>9</time><spawnCabinet>1</spawnCabinet><customer id='gent'/></group>";
     },
     {"level4.xml, customersData, type 1 (\"gent\"): the filmstrip "
      "animations/filmstrip/customers/1/customer.xml is "
      "not in the program folder",
      "customers/1/customercounter.xml is not in the program folder"}},
    {"HatWithoutRow",
     rule::kNames,
     [](sFixture& f) {
         // The picture is made but not listed. Without the product below, the finding would be
         // that the file is missing, a different fault.
         Replace(f.disasters, "<hat>1", "<hat>2");
         f.products.push_back({"elements/disaster/hat/2", "image", "", false});
     },
     {"level4.xml, disasters/disaster 1: the picture elements/disaster/hat/2 has no row in assets.csv"}},
    {"TableOfAnotherVenue",
     rule::kNames,
     [](sFixture& f) { f.Product("elements/venues/venue1/table2").group = "venue2"; },
     {"maplevel4.xml, mapobjects/chair2 (object 4 at 330, 470): the picture elements/venues/venue1/table2 is "
      "listed in assets.csv for the group venue2, which venue 1 does not load"}},
    {"FilmstripListedAsPicture",
     rule::kNames,
     [](sFixture& f) { f.Product("animations/filmstrip/tobin/tobin.xml").listedAs = "image"; },
     {"maplevel4.xml, mapobjects/tobin (object 3 at 0, 0): the filmstrip "
      "animations/filmstrip/tobin/tobin.xml is "
      "listed in assets.csv as image, not animation"}},
    {"EffectNotMade",
     rule::kNames,
     [](sFixture& f) { f.Drop("animations/fluidfx/disaster/disastercontainer.lua"); },
     {"level4.xml, disasters/disaster 1: the effect animations/fluidfx/disaster/disastercontainer.lua is not "
      "in "
      "the program folder"}},
    {"IntroCardWithoutRow",
     rule::kNames,
     [](sFixture& f) { f.Product("elements/intros/introlvl4").listed = false; },
     {"level4.xml, intro card: the picture elements/intros/introlvl4 has no row in assets.csv"}},
    {"LessonArrowsNotMade",
     rule::kNames,
     [](sFixture& f) {
         f.otherFiles["tutorial4.xml"] = "<t><step><id>continue</id></step></t>";
         // The one label this file needs, since level 4 keeps its own number; with it in place
         // only the dropped arrow sheet is left to report.
         f.labels = {"tutorial4_1"};
         f.Drop("elements/tutorial/arrow");
     },
     {"tutorial4.xml, note: the sheet elements/tutorial/arrow is not in the program folder"}},
    {"TutorialTextMissing",
     rule::kNames,
     [](sFixture& f) {
         // No level2.xml is needed, for a tutorial file is checked by itself. Its labels carry a
         // 5, so the one label given below covers step 1 and leaves step 2 without a text.
         f.otherFiles["tutorial2.xml"] =
             "<t><step><id>click_cabinet</id></step><step><id>continue</id></step></t>";
         f.labels = {"tutorial5_1"};
     },
     {"tutorial2.xml, step 2: strings.xml has no label \"tutorial5_2\""}},
};

INSTANTIATE_TEST_SUITE_P(EachRule, LevelCheckRules, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<sRuleCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
