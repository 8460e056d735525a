#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <memory>
#include <set>

class TiXmlElement;

namespace TS50 {

class KStage;

// Reads one level's data files and hands every value to the part of the level screen that owns it:
// the level globals to the progress store, the customer types and groups to the customer handler,
// the placed objects to the floor's factory, the score thresholds and points to the game data, the
// walking speed to the player handler, the upgrade and star prices to the economy, the disasters to
// the level screen. It keeps nothing itself.
//
// Files, below "assets/levels/": "level<L>.xml" and "maplevel<L>.xml" (both with includes),
// "scores.xml", "starprices.xml" and "itemupgradeprices.xml" (plain). A level file that cannot be
// read is reported in the level-error dialog; the other files are skipped when they cannot be read.
// The map the player left behind in the venue's previous level (a preferences value) is read as
// plain XML, without includes: it came from outside the game's own files.
class KLoadGameData {
public:
    static constexpr const char* kFolder = "assets/levels/";
    // The most objects a level's floor places, its own map and the stored map it carries over
    // together (the game's maps hold a dozen); the rest are refused with a log line. Each object is
    // updated and drawn every frame: a floor at this bound costs about what the shipped floors cost.
    static constexpr size_t kMaxMapObjects = 32;

    explicit KLoadGameData(std::weak_ptr<KStage> stage);
    virtual ~KLoadGameData();

    // True when everything was read; false after the error was shown.
    bool LoadLevel(int level);
    // The level file's disasters, into the level screen.
    void LoadDisasters(int level);
    // The objects of a map document; with carriedOnly, only those carried over to the next level.
    // Every document read by one loader shares its bound of objects.
    void ReadMapObjects(const TiXmlElement* root, bool carriedOnly);
    // A stored map document (plain XML, no includes); nothing for text that does not parse.
    void ReadStoredMap(const str& text);

    // "3,0,5": every piece that is a level above 0; nothing for an empty text.
    static std::set<int> ParseSaleLevels(const str& text);

private:
    void ReadGlobals(const TiXmlElement* root);
    void ReadCustomerTypes(const TiXmlElement* root);
    void ReadCustomerGroups(const TiXmlElement* root);
    void ReadMapFiles(int level);
    void ReadGoals(const TiXmlElement* root);
    void ReadPlayerData(const TiXmlElement* root);
    void ReadScores();
    void ReadStarPrices(int venue);
    void ReadItemPrices(int venue);

    std::weak_ptr<KStage> m_stage;
    size_t m_mapObjectsPlaced = 0;
};

} // namespace TS50
