#pragma once

#include "core/base/str.h"

#include <map>
#include <vector>

namespace TS50 {

// One score row: a local entry from the cache, or a row of a server's scores reply.
struct TScoreEntry {
    int rank = 0;
    int score = 0;
    str name;
    str data;
    str version;
    bool anonymous = false;
    bool submitted = false;
    str guid;

    bool operator==(const TScoreEntry&) const = default;
};

// One game mode's table, best first as it was stored; never sorted here.
struct TScoreTable {
    str name;
    std::vector<TScoreEntry> entries;

    bool operator==(const TScoreTable&) const = default;
};

// One earned medal. A medal whose "per" is "game" was earned per game; any other value counts as
// per game mode.
struct TMedalRecord {
    str name;
    str per;
    str mode;
    str gameData;
    bool submitted = false;

    bool operator==(const TMedalRecord&) const = default;
};

// A remembered account of a local player.
struct TSavedLogin {
    str player;
    str account;
    str password;

    bool operator==(const TSavedLogin&) const = default;
};

// A high-score table a server offers.
struct TScoreCategory {
    str table;
    str name;
};

// The high-score client's local records: score tables by game mode, medal lists by player and
// remembered accounts by player, each map ordered by the engine string's ordering.
class THiscoreRecords {
public:
    using TTables = std::map<str, TScoreTable>;
    using TMedalLists = std::map<str, std::vector<TMedalRecord>>;
    using TLogins = std::map<str, TSavedLogin>;

    TTables tables;
    TMedalLists medals;
    TLogins logins;

    bool operator==(const THiscoreRecords&) const = default;

    void Clear();
    bool IsEmpty() const { return tables.empty() && medals.empty() && logins.empty(); }

    TScoreTable* FindTable(const str& mode);
    // The first entry of the mode's table with that name; with unsubmittedOnly, the first such
    // entry not yet submitted.
    TScoreEntry* FindEntry(const str& mode, const str& name, bool unsubmittedOnly);
    std::vector<TMedalRecord>* FindMedals(const str& player);
    const TSavedLogin* FindLogin(const str& player) const;
    int CountMedalsToSubmit(const str& player) const;

    // Removes the player's rows from every table (the others re-ranked; a table left empty stays)
    // and the player's medal list. The remembered account stays.
    void RemovePlayer(const str& player);
    // Competition ranks over the entries in their order: 100, 90, 90, 80 rank 1, 2, 2, 4.
    static void Rerank(std::vector<TScoreEntry>& entries);
};

} // namespace TS50
