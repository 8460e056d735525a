/*
 * Turns the XML files of a level into calls on the stage's handlers, map and game data. LoadLevel
 * runs the readers in a fixed order, because the customer groups depend on both the globals and
 * the customer types. Readers that need the stage lock it for themselves and skip their part when
 * it is gone. A level file that cannot be loaded or has no player data ends the load with a shown
 * error, while a missing map, score or price file just leaves its part unfilled. LoadDisasters is
 * a separate pass over the same level file.
 */
#include "game/level/KLoadGameData.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/system/TPrefsDB.h"
#include "core/system/XmlText.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/KTinyXmlAux.h"
#include "game/level/KExeptionLevel.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KStage.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/ProgressPrefs.h"
#include "game/progress/Venue.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <tinyxml.h>
#include <utility>
#include <vector>

namespace TS50 {

namespace {

// Read in this order, so a global named in two blocks is set a second time by the later block.
const char* const kGlobalElements[] = {"globalVenues", "globalVenue", "globalGame"};
// The position of a mood is its index in jewelScores and checkoutScores, and the word completes
// the element name: index 2 is read from jewel_score_sad and chout_score_sad.
const char* const kMoods[] = {"happy", "normal", "sad"};

// One entry of the score file: the child of "scores", the kind and slot it fills, whether it
// chains and the pop-up's text.
struct sScoreEntry {
    // Matched against the file by name, so the order of the children in the score file does not
    // matter.
    const char* name;
    eScoreKind kind;
    int slot;
    bool chained;
    const char* text;
};
// No two rows share both kind and slot, so no row overwrites another. Kinds with several variants
// use slots 1 to 3, as the three chair rows do for kScoreSeating; the kinds with a single
// unnumbered score at the top use slot 0.
const sScoreEntry kScoreEntries[] = {
    {"trash", kScoreTrash, 0, false, ""},
    {"loseCustomer", kScoreLostCustomer, 0, false, ""},
    {"bagjewels", kScoreBagOfJewels, 0, true, ""},
    {"customerColorMatch", kScoreColorMatch, 0, false, "color"},
    {"checkout", kScoreCheckout, 1, true, ""},
    {"checkoutheart", kScoreCheckoutFullPatience, 1, true, ""},
    {"checkoutlast", kScoreCheckoutLast, 1, true, ""},
    {"request", kScoreRequest, 1, true, ""},
    {"sit_chair_1", kScoreSeating, 1, true, ""},
    {"sit_chair_2", kScoreSeating, 2, true, ""},
    {"sit_chair_3", kScoreSeating, 3, true, ""},
    {"start_request", kScoreStartOrder, 1, true, ""},
    {"upgrade_cabinet", kScoreCabinetUpgrade, 1, true, ""},
    {"upgrade_cabinet2", kScoreCabinetUpgrade, 2, true, ""},
    {"upgrade_cabinet3", kScoreCabinetUpgrade, 3, true, ""},
    {"refill_cabinet", kScoreCabinetRefill, 1, true, ""},
    {"refill_cabinet2", kScoreCabinetRefill, 2, true, ""},
    {"refill_cabinet3", kScoreCabinetRefill, 3, true, ""},
};

// Seconds from a file as milliseconds, held inside the range of int.
int Millis(int seconds) {
    // The product is formed in 64 bits because int would overflow: 3,000,000 seconds make
    // 3,000,000,000 ms, which is above INT_MAX and is held at 2,147,483,647.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(seconds) * 1000, INT_MIN, INT_MAX));
}

// The element's text, empty when it has none of its own.
str TextOf(const TiXmlElement* element) {
    // A null element is accepted because ReadMapObjects passes on the "loc" it looked up without
    // checking it. GetText itself gives null when the element does not begin with text.
    const char* text = element ? element->GetText() : nullptr;
    return str(text ? text : "");
}

// An integer attribute with a default when it is absent; present and empty reads 0.
int AttributeInt(const TiXmlElement* element, const char* name, int whenAbsent) {
    // The element is used unchecked, so pass one that exists; the callers here pass the element
    // they are visiting.
    const char* value = element->Attribute(name);
    return value ? str(value).ToInt() : whenAbsent;
}

// The first child element of that name and every element sibling after it, whatever its name.
template <class Visit> void FromFirstNamed(const TiXmlElement* parent, const char* name, Visit visit) {
    // The name only picks the starting point. With the children "note", "group", "extra", a walk
    // from "group" visits "group" and "extra". The next sibling is looked up after the visit, so a
    // visitor must not remove the element it is given.
    for (const TiXmlElement* at = parent ? parent->FirstChildElement(name) : nullptr; at;
         at = at->NextSiblingElement())
        visit(at);
}

// A null parent gives an empty walk, which lets callers pass the result of a FirstChildElement
// lookup straight in.
template <class Visit> void EachChild(const TiXmlElement* parent, Visit visit) {
    for (const TiXmlElement* at = parent ? parent->FirstChildElement() : nullptr; at;
         at = at->NextSiblingElement())
        visit(at);
}

// A data file read as it is, without includes; false when it cannot be read or parsed.
bool LoadPlainDocument(const str& path, TiXmlDocument& document) {
    TFile file;
    if (!file.Open(path, kFileRead)) return false;
    std::vector<char> bytes(file.GetLength());
    // Cut to the count that Read returned, so that after a short read the parser does not get the
    // unfilled zero bytes at the end.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return ParseXmlText(document, bytes.data(), bytes.size(), path);
}

str VenueElementName(int venue) {
    // Both price files group their entries under this name: venue 2 looks for "venue2".
    return str::Printf("venue%d", venue);
}

} // namespace

KLoadGameData::KLoadGameData(std::weak_ptr<KStage> stage) : m_stage(std::move(stage)) {}

KLoadGameData::~KLoadGameData() = default;

bool KLoadGameData::LoadLevel(int level) {
    const str name = str::Printf("level%d.xml", level);
    // What the set-up writes to the player's progress (a count for each table built) is saved once.
    const TPrefsDB::TBatch progressWrites(ProgressPrefs());
    // A failure does not undo the readers that ran before it: what they handed to the stage's
    // parts stays there, and the caller learns of the failure from the false result.
    try {
        const std::shared_ptr<KTinyXmlAux::sDocumentData> document =
            XmlExpandIncludes(kFolder, name, nullptr, true);
        str description;
        // Asked before the root is looked at, so a file that failed to load reports its own error
        // and the plainer message below is left for a document without any element.
        if (XmlGetLoadError(*document, description)) throw KExeptionLevel(description);
        const TiXmlElement* root = document->root;
        if (!root) throw KExeptionLevel(str("No element on ") + document->fileName);

        // Has to come before ReadCustomerGroups, which takes "timeRequestStart" from the globals
        // set here.
        ReadGlobals(root);
        const std::shared_ptr<KStage> stage = m_stage.lock();
        if (const std::shared_ptr<KMap> map = stage ? stage->GetMap() : nullptr) map->BlockWalkCells();
        // Types go in before groups, since a group's customers find their type by id. In the other
        // order the lookup would not find this level's types and the customers would get -1.
        ReadCustomerTypes(root);
        ReadCustomerGroups(root);
        ReadMapFiles(level);
        ReadGoals(root);
        ReadPlayerData(root);
        ReadScores();
        // The prices depend on the venue the level belongs to, while the score file read above is
        // the same for all levels.
        const int venue = VenueOfLevel(level);
        ReadStarPrices(venue);
        ReadItemPrices(venue);
        return true;
    } catch (const KExeptionLevel& error) {
        // A KExeptionLevel already carries its full message and is shown as it is. Other standard
        // exceptions, such as the one for missing player data, get " on " and the level file's
        // path added below.
        error.Show();
    } catch (const std::exception& error) {
        KExeptionLevel(str(error.what()) + " on " + kFolder + name).Show();
    }
    return false;
}

void KLoadGameData::ReadGlobals(const TiXmlElement* root) {
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    // Emptied first, so that a global named only by the previously loaded level does not carry
    // over into this one.
    globals->ClearGlobals();
    for (const char* block : kGlobalElements)
        EachChild(root->FirstChildElement(block),
                  [&](const TiXmlElement* global) { globals->SetGlobal(global->Value(), TextOf(global)); });
}

void KLoadGameData::ReadCustomerTypes(const TiXmlElement* root) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KLevelCustomers> customers = stage ? stage->GetCustomerHandler() : nullptr;
    if (!customers) return;
    // The type's place in the file, from 0, which doubles as its look when it lists no
    // individuals: the third type then gets the single look 2. It goes up for each child,
    // including those that have their own list.
    int number = 0;
    EachChild(root->FirstChildElement("customersData"), [&](const TiXmlElement* type) {
        auto data = std::make_shared<KLevelCustomers::sCustomerData>();
        data->id = XmlGetAttributeStr(type, "id", str());
        data->patience = Millis(XmlGetChildInt(type, "patience", 0, 0));
        data->spawnCabinet = XmlGetChildInt(type, "spawnCabinet", 1, 1);
        for (size_t mood = 0; mood < 3; ++mood) {
            data->jewelScores[mood] =
                XmlGetChildInt(type, str::Printf("jewel_score_%s", kMoods[mood]).CStr(), -1, -1);
            data->checkoutScores[mood] =
                XmlGetChildInt(type, str::Printf("chout_score_%s", kMoods[mood]).CStr(), -1, -1);
        }
        if (const TiXmlElement* individuals = type->FirstChildElement("individuals"))
            EachChild(individuals,
                      [&](const TiXmlElement* look) { data->looks.push_back(AttributeInt(look, "id", 0)); });
        else
            data->looks.push_back(number);
        customers->AddCustomerData(std::move(data));
        ++number;
    });
}

void KLoadGameData::ReadCustomerGroups(const TiXmlElement* root) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KLevelCustomers> customers = stage ? stage->GetCustomerHandler() : nullptr;
    if (!customers) return;
    // Read once for the whole level and copied into each customer below; 0 when the level does not
    // set it.
    const int startOrderTime = Millis(KGameGlobal::GetInstance()->GetGlobalInt("timeRequestStart", 0));
    FromFirstNamed(root->FirstChildElement("customers"), "group", [&](const TiXmlElement* element) {
        KLevelCustomers::sGroup group;
        group.time = Millis(XmlGetChildInt(element, "time", 0, 0));
        group.spawnCabinet = XmlGetChildInt(element, "spawnCabinet", 0, 0);
        FromFirstNamed(element, "customer", [&](const TiXmlElement* entry) {
            KLevelCustomers::sCustomer customer;
            // A customer whose id matches no type stays in the group with type -1, so the group
            // keeps its size and the members after it keep their positions.
            customer.type = customers->FindCustomerDataIndex(XmlGetAttributeStr(entry, "id", str()));
            // Just the value 1 sets the trigger; any other number leaves it off.
            customer.tutorialTrigger = AttributeInt(entry, "trigger", 0) == 1;
            customer.tutorialStep = AttributeInt(entry, "step", 0);
            customer.startOrderTime = startOrderTime;
            // The jewel requests are the children of the customer's "request" element, kept in
            // file order; without that element the customer has none.
            EachChild(entry->FirstChildElement("request"), [&](const TiXmlElement* request) {
                KLevelCustomers::sJewelRequest jewel;
                // Taken from the group and not from the request, which is why the group's cabinet
                // is read before its members.
                jewel.jewel = group.spawnCabinet;
                const str time = XmlGetAttributeStr(request, "time", str());
                // Tested as text to keep a missing time apart from a time of zero: no attribute
                // gives -1, "0" gives 0 and "5" gives 5000.
                jewel.time = time.IsEmpty() ? -1 : Millis(time.ToInt());
                jewel.count = AttributeInt(request, "count", 1);
                jewel.pref = AttributeInt(request, "pref", 1);
                customer.jewels.push_back(jewel);
            });
            customer.groupTime = group.time;
            group.members.push_back(std::move(customer));
            // Set after the push so that the size already counts this member: the first gets 1,
            // the third gets 3. It goes through back() because the local customer has been moved
            // from.
            group.members.back().groupPosition = static_cast<int>(group.members.size());
        });
        // Called once the group is complete. The record is a local of this visit, so a handler
        // that needs it later has to keep a copy, not the reference.
        customers->ScheduleGroup(group);
    });
}

void KLoadGameData::ReadMapFiles(int level) {
    // A missing or broken map file places nothing.
    m_mapObjectsPlaced = 0;
    const std::shared_ptr<KTinyXmlAux::sDocumentData> map =
        XmlExpandIncludes(kFolder, str::Printf("maplevel%d.xml", level), nullptr, true);
    str description;
    // A load error only skips these objects: the description is not shown, the level load goes on,
    // and the stored map below is still tried.
    if (!XmlGetLoadError(*map, description)) ReadMapObjects(map->root, false);
    // Levels 1, kLevelsPerVenue + 1 and so on have nothing to carry over from the level before, so
    // they stop here. The subtraction is done in 64 bits so that the lowest int cannot overflow.
    if ((static_cast<int64_t>(level) - 1) % kLevelsPerVenue == 0) return;
    // The key names the previous level: level 7 looks for "maplevel6.xml". It is looked up among
    // the player's stored strings, not in the data folder, and an empty result means nothing was
    // stored.
    const str key = str::Printf("maplevel%lld.xml", static_cast<long long>(level) - 1);
    ReadStoredMap(KGameGlobal::GetInstance()->GetUserString(key, str()));
}

void KLoadGameData::ReadStoredMap(const str& text) {
    if (text.IsEmpty()) return;
    TiXmlDocument document;
    // A stored text that does not parse is passed over, and the level keeps the objects of its own
    // map file.
    if (!ParseXmlText(document, text.CStr(), static_cast<size_t>(text.ByteLength()), "stored previous map"))
        return;
    ReadMapObjects(document.FirstChildElement(), true);
}

void KLoadGameData::ReadMapObjects(const TiXmlElement* root, bool carriedOnly) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KMap> map = stage ? stage->GetMap() : nullptr;
    const std::shared_ptr<KLoaderMapObjects> factory = map ? map->GetLoaderMapObjects() : nullptr;
    if (!root || !factory) return;
    size_t objects = 0;
    size_t refused = 0;
    // The level's own map and the stored one share a single limit, because m_mapObjectsPlaced is
    // reset only in ReadMapFiles. If the first map leaves 10 places below kMaxMapObjects, the
    // stored map gets a room of 10. The min keeps the unsigned subtraction from wrapping round.
    const size_t room = kMaxMapObjects - std::min(m_mapObjectsPlaced, kMaxMapObjects);
    EachChild(root->FirstChildElement("mapobjects"), [&](const TiXmlElement* object) {
        // In the stored map, objects marked with "allLevels" 0 belong to their own level and stay
        // behind; one without the mark is carried. The test comes before the count, so objects
        // left behind use up no room.
        if (carriedOnly && XmlGetChildInt(object, "allLevels", 1, 1) == 0) return;
        // The walk goes on past the limit to get the full numbers for the log. With a room of 10
        // and 12 objects, the eleventh and twelfth are refused and objects ends at 12.
        if (++objects > room) {
            ++refused;
            return;
        }
        ++m_mapObjectsPlaced;
        const str name(object->Value());
        const TiXmlElement* loc = object->FirstChildElement("loc");
        // The factory's text argument depends on the kind of object: a cabinet passes its size, so
        // size 3 becomes "3", and other objects pass the text inside "loc", or an empty text
        // without one.
        const str text = std::strcmp(object->Value(), "cabinet") == 0
                             ? str::Printf("%d", XmlGetChildInt(object, "size", 1, 0))
                             : TextOf(loc);
        // "loc" gives the position directly and wins when both elements are present. "locGrid"
        // gives a cell, which the map converts to the same kind of position. With neither, the
        // object goes to 0, 0.
        TVec2 position(0, 0);
        if (loc) {
            position = TVec2(static_cast<float>(XmlGetChildInt(loc, "x", 0, 0)),
                             static_cast<float>(XmlGetChildInt(loc, "y", 0, 0)));
        } else if (const TiXmlElement* cell = object->FirstChildElement("locGrid")) {
            position = map->CellToScreen(static_cast<float>(XmlGetChildInt(cell, "x", 0, 0)),
                                         static_cast<float>(XmlGetChildInt(cell, "y", 0, 0)));
        }
        factory->CreateMapObject(name, text, XmlGetChildInt(object, "standPos", 0, 0),
                                 XmlGetChildInt(object, "subtype", 0, 0), position);
    });
    // One log line per map instead of one per object. If anything was refused, the room was used
    // up, which is why room can be printed as the number placed.
    if (refused > 0)
        TraceLog(str::Printf("KLoadGameData: %s names %zu map objects; the first %zu are placed, %zu refused",
                             carriedOnly ? "the stored map" : "the map", objects, room, refused));
}

void KLoadGameData::ReadGoals(const TiXmlElement* root) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KGameData> data = stage ? stage->GetGameData() : nullptr;
    if (!data) return;
    // The order is goal, expert, superexpert, and one that the file lacks goes in as 0.
    data->SetGoals({XmlGetChildInt(root, "goal", 0, 0), XmlGetChildInt(root, "expert", 0, 0),
                    XmlGetChildInt(root, "superexpert", 0, 0)});
}

void KLoadGameData::ReadPlayerData(const TiXmlElement* root) {
    const TiXmlElement* player = root->FirstChildElement("playerdata");
    // Thrown before the stage is looked at, so the level fails without this element even when
    // there is no handler to take the speed. LoadLevel catches it and shows the message.
    if (!player) throw std::runtime_error("The level has no \"playerdata\"");
    const std::shared_ptr<KStage> stage = m_stage.lock();
    // The file holds ten times the speed: a "walkingSpeed" of 2 becomes 0.2 pixels per
    // millisecond.
    if (const std::shared_ptr<KLevelPlayer> handler = stage ? stage->GetPlayerHandler() : nullptr)
        handler->SetWalkingSpeed(XmlGetChildText(player, "walkingSpeed", str()).ToFloat() / 10.0f);
}

void KLoadGameData::ReadScores() {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KGameData> data = stage ? stage->GetGameData() : nullptr;
    TiXmlDocument document;
    // The game data is checked first, so the file is not opened when there is nowhere to put the
    // scores. If the file cannot be read, the scores stay as they were.
    if (!data || !LoadPlainDocument(str(kFolder) + "scores.xml", document)) return;
    const TiXmlElement* root = document.FirstChildElement();
    const TiXmlElement* scores = root ? root->FirstChildElement("scores") : nullptr;
    if (!scores) return;
    // Driven by the table and not by the file: children that the table does not name are ignored,
    // and a score that the file leaves out is set to 0 instead of keeping an earlier value.
    for (const sScoreEntry& entry : kScoreEntries)
        data->SetScore(XmlGetChildInt(scores, entry.name, 0, 0), entry.slot, entry.chained, entry.text,
                       entry.kind);
}

void KLoadGameData::ReadStarPrices(int venue) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KGameData> data = stage ? stage->GetGameData() : nullptr;
    const std::shared_ptr<KEconomyHandler> economy = data ? data->GetEconomyHandler() : nullptr;
    TiXmlDocument document;
    if (!economy || !LoadPlainDocument(str(kFolder) + "starprices.xml", document)) return;
    const TiXmlElement* root = document.FirstChildElement();
    // Prices are numbered by their place under the venue, starting at 1, since the count goes up
    // before it is used. The names of the price elements play no part.
    int entry = 0;
    EachChild(root ? root->FirstChildElement(VenueElementName(venue).CStr()) : nullptr,
              [&](const TiXmlElement* price) { economy->StarPrices()[++entry] = TextOf(price).ToInt(); });
}

void KLoadGameData::ReadItemPrices(int venue) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KGameData> data = stage ? stage->GetGameData() : nullptr;
    const std::shared_ptr<KEconomyHandler> economy = data ? data->GetEconomyHandler() : nullptr;
    TiXmlDocument document;
    if (!economy || !LoadPlainDocument(str(kFolder) + "itemupgradeprices.xml", document)) return;
    const TiXmlElement* root = document.FirstChildElement();
    // An upgrade's number is its place under the venue, from 1, so inserting or moving an item in
    // the file renumbers those after it.
    int number = 0;
    EachChild(root ? root->FirstChildElement(VenueElementName(venue).CStr()) : nullptr,
              [&](const TiXmlElement* item) {
                  // The discount is an amount of money, as the shop subtracts it.
                  economy->AddItemUpgrade(++number, TextOf(item).ToInt(),
                                          AttributeInt(item, "saleDiscountPerc", 0),
                                          ParseSaleLevels(XmlGetAttributeStr(item, "whenLvlsOnSale", str())),
                                          AttributeInt(item, "unlockLevel", 0));
              });
}

std::set<int> KLoadGameData::ParseSaleLevels(const str& text) {
    // A set, so a level listed twice counts once and the order in the text does not matter.
    std::set<int> levels;
    if (text.IsEmpty()) return levels;
    const std::string pieces = text.CStr();
    // start marks the piece after the last comma found. For "3,0,12" the loop inserts 3, drops 0
    // and leaves start at 4, where the code after the loop reads 12. A text without a comma skips
    // the loop and is read whole as the last piece.
    size_t start = 0;
    for (size_t comma = pieces.find(','); comma != std::string::npos; comma = pieces.find(',', start)) {
        const int level = str(pieces.substr(start, comma - start).c_str()).ToInt();
        if (level > 0) levels.insert(level);
        // After a trailing comma start equals the text's length, which substr still accepts,
        // giving an empty last piece.
        start = comma + 1;
    }
    // The last piece too: a level is above 0 wherever it stands in the list.
    const int last = str(pieces.substr(start).c_str()).ToInt();
    if (last > 0) levels.insert(last);
    return levels;
}

void KLoadGameData::LoadDisasters(int level) {
    const std::shared_ptr<KStage> stage = m_stage.lock();
    if (!stage) return;
    // Loads the level file again, since LoadLevel does not keep its document. No error is shown
    // here: a document without a root, or a level without "disasters", adds nothing.
    const std::shared_ptr<KTinyXmlAux::sDocumentData> document =
        XmlExpandIncludes(kFolder, str::Printf("level%d.xml", level), nullptr, true);
    const TiXmlElement* disasters = document->root ? document->root->FirstChildElement("disasters") : nullptr;
    // Steps by name, unlike FromFirstNamed, so elements of other names between the disasters are
    // passed over.
    for (const TiXmlElement* disaster = disasters ? disasters->FirstChildElement("disaster") : nullptr;
         disaster; disaster = disaster->NextSiblingElement("disaster")) {
        // All six values are needed; a disaster that lacks one is left out.
        const char* names[] = {"id", "delay", "cabinet", "step", "attack", "hat"};
        // Tests that each child is present, not what it holds, so an empty "delay" passes and is
        // read with the default 0.
        if (!std::all_of(std::begin(names), std::end(names),
                         [&](const char* child) { return disaster->FirstChildElement(child) != nullptr; }))
            continue;
        stage->AddDisaster(XmlGetChildText(disaster, "id", str()), XmlGetChildInt(disaster, "delay", 0, 0),
                           XmlGetChildInt(disaster, "cabinet", 0, 0), XmlGetChildInt(disaster, "step", 0, 0),
                           XmlGetChildInt(disaster, "attack", 0, 0), XmlGetChildInt(disaster, "hat", 0, 0));
    }
}

} // namespace TS50
