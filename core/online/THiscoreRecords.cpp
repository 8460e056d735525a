/*
 * Looks up, counts and removes entries in the three maps of local records. The finders return a
 * pointer into a map, or null when nothing matches, so a caller must not keep one past a removal
 * or Clear. Removing a player also ranks the remaining rows anew.
 */
#include "core/online/THiscoreRecords.h"

#include <algorithm>

namespace TS50 {

void THiscoreRecords::Clear() {
    tables.clear();
    medals.clear();
    logins.clear();
}

// Uses find rather than operator[], so asking for an unknown mode adds no empty table.
TScoreTable* THiscoreRecords::FindTable(const str& mode) {
    auto it = tables.find(mode);
    return it == tables.end() ? nullptr : &it->second;
}

TScoreEntry* THiscoreRecords::FindEntry(const str& mode, const str& name, bool unsubmittedOnly) {
    TScoreTable* table = FindTable(mode);
    if (!table) return nullptr;
    for (TScoreEntry& entry : table->entries)
        if (entry.name == name && !(unsubmittedOnly && entry.submitted)) return &entry;
    return nullptr;
}

std::vector<TMedalRecord>* THiscoreRecords::FindMedals(const str& player) {
    auto it = medals.find(player);
    return it == medals.end() ? nullptr : &it->second;
}

const TSavedLogin* THiscoreRecords::FindLogin(const str& player) const {
    auto it = logins.find(player);
    return it == logins.end() ? nullptr : &it->second;
}

int THiscoreRecords::CountMedalsToSubmit(const str& player) const {
    auto it = medals.find(player);
    if (it == medals.end()) return 0;
    return static_cast<int>(std::count_if(it->second.begin(), it->second.end(),
                                          [](const TMedalRecord& medal) { return !medal.submitted; }));
}

void THiscoreRecords::RemovePlayer(const str& player) {
    for (auto& [mode, table] : tables) {
        auto& entries = table.entries;
        // The earlier size shows whether this table lost a row; one that did not keeps its stored
        // ranks.
        const size_t before = entries.size();
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const TScoreEntry& entry) { return entry.name == player; }),
                      entries.end());
        // A table the player filled alone is simply emptied; the others are ranked anew.
        if (!entries.empty() && entries.size() != before) Rerank(entries);
    }
    medals.erase(player);
}

// Equal scores must stand next to each other, as each is compared with the one before it. Scores
// 50, 50, 50, 40 leave ties at 2, so the last row ranks 1 + 2 + 1 = 4.
void THiscoreRecords::Rerank(std::vector<TScoreEntry>& entries) {
    int rank = 0;
    int ties = 0;
    int previous = -1;
    for (TScoreEntry& entry : entries) {
        if (entry.score != previous) {
            rank += ties + 1;
            ties = 0;
            previous = entry.score;
        } else {
            ++ties;
        }
        entry.rank = rank;
    }
}

} // namespace TS50
