#include "core/system/TPrefsSalvage.h"

#include "core/system/PrefsSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>

namespace TS50 {

namespace {

using TValue = TDatabasePageReader::TValue;
using TRecord = TDatabasePageReader::TRecord;
using TPageKind = TDatabasePageReader::TPageKind;

enum TColumnKind { kRowIdAlias, kInteger, kText, kBlob };

struct TTable {
    const char* name;
    std::vector<std::pair<const char*, TColumnKind>> columns;
};

// The schema's tables, each column with the one kind of value the storage writes into it. A row id
// alias is kept in the record as null.
const std::vector<TTable>& Tables() {
    static const std::vector<TTable> tables = {
        {"metaglobals", {{"key", kText}, {"value", kBlob}}},
        {"install", {{"id", kRowIdAlias}, {"key", kText}}},
        {"globals", {{"install", kInteger}, {"key", kText}, {"value", kBlob}}},
        {"users", {{"id", kRowIdAlias}, {"install", kInteger}, {"position", kInteger}}},
        {"user_entries", {{"user", kInteger}, {"key", kText}, {"value", kBlob}}},
    };
    return tables;
}

// The players' order index: its entries hold a player's installation, position and row id.
const char* const kPlayerOrder = "users_order";
constexpr std::size_t kPlayers = 3, kGlobals = 2, kEntries = 4;

std::size_t TableNamed(const std::string& name) {
    const auto& tables = Tables();
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (name == tables[i].name) return i;
    return tables.size();
}

bool Fits(const TTable& table, const TRecord& record) {
    if (record.size() != table.columns.size()) return false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        static constexpr TValue::Kind kKinds[] = {TValue::kNull, TValue::kInteger, TValue::kText,
                                                  TValue::kBlob};
        if (record[i].kind != kKinds[table.columns[i].second]) return false;
    }
    return true;
}

bool FitsPlayerOrder(const TRecord& entry) {
    return entry.size() == 3 && std::all_of(entry.begin(), entry.end(),
                                            [](const TValue& v) { return v.kind == TValue::kInteger; });
}

struct TTree {
    bool index;
    std::string name;
    std::uint32_t root;
};

// The trees the file's own list of tables names, when its first page reads.
std::vector<TTree> ListedTrees(TDatabasePageReader& pages) {
    std::vector<TTree> trees;
    const TPageKind first = pages.KindOf(1);
    if (first != TPageKind::kTableLeaf && first != TPageKind::kTableInterior) return trees;
    pages.ReadTree(1, false, [&](const TDatabasePageReader::TCell& cell) {
        const TRecord& row = cell.record; // type, name, table, root page, definition
        if (row.size() == 5 && row[0].kind == TValue::kText && row[1].kind == TValue::kText &&
            row[3].kind == TValue::kInteger && row[3].integer > 1 && row[3].integer <= pages.PageCount())
            trees.push_back({row[0].bytes == "index", row[1].bytes, std::uint32_t(row[3].integer)});
    });
    return trees;
}

// The trees every file the storage makes has, with this page size: the schema made in memory.
std::vector<TTree> MadeTrees(std::uint32_t pageSize) {
    std::vector<TTree> trees;
    sqlite3* db = nullptr;
    sqlite3_stmt* list = nullptr;
    const std::string size = "PRAGMA page_size=" + std::to_string(pageSize);
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, size.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, kPrefsSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT type, name, rootpage FROM sqlite_schema", -1, &list, nullptr) ==
            SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW)
            trees.push_back(
                {std::string(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))) == "index",
                 reinterpret_cast<const char*>(sqlite3_column_text(list, 1)),
                 std::uint32_t(sqlite3_column_int(list, 2))});
    sqlite3_finalize(list);
    sqlite3_close_v2(db);
    return trees;
}

} // namespace

void TPrefsSalvage::Read(std::string_view file) {
    m_rows.assign(Tables().size(), TRows());
    m_whole.clear();
    TDatabasePageReader pages(file);
    ReadTrees(pages);
    ReadAdriftPages(pages);
}

bool TPrefsSalvage::Keep(std::size_t table, std::int64_t rowId, const TRecord& record, TSource source) {
    if (table >= Tables().size() || !Fits(Tables()[table], record)) return false;
    auto [row, added] = m_rows[table].try_emplace(rowId, TRow{source, record});
    if (!added && source < row->second.source) row->second = TRow{source, record};
    return true;
}

bool TPrefsSalvage::KeepPlayerFromOrder(const TRecord& entry, TSource source) {
    if (!FitsPlayerOrder(entry)) return false;
    TRecord player(3);
    player[1] = entry[0];
    player[2] = entry[1];
    return Keep(kPlayers, entry[2].integer, player, source);
}

void TPrefsSalvage::ReadTrees(TDatabasePageReader& pages) {
    // The schema's trees, each where the file's own list puts it when that list reads. A tree the
    // schema has not is not the storage's: its pages are read as pages adrift.
    std::vector<TTree> trees = MadeTrees(pages.PageSize());
    std::map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < trees.size(); ++i)
        named.emplace(trees[i].name, i);
    for (const TTree& listed : ListedTrees(pages))
        if (auto same = named.find(listed.name); same != named.end()) trees[same->second] = listed;
    // Every tree is read, so that the pages of the indexes the salvage has no use for are not taken
    // for pages adrift.
    for (const TTree& tree : trees) {
        const std::size_t table = TableNamed(tree.name);
        m_whole[tree.name] =
            pages.ReadTree(tree.root, tree.index, [&](const TDatabasePageReader::TCell& cell) {
                if (!tree.index)
                    Keep(table, cell.rowId, cell.record, kInPlace);
                else if (tree.name == kPlayerOrder)
                    KeepPlayerFromOrder(cell.record, kFromIndex);
            });
    }
}

// The b-tree pages no tree reached: each is given to a table whose tree lost pages and whose shape
// most of its rows have. Entries and globals have one shape; a page of that shape goes to the one of
// them that lost pages, or, when both did, to the one whose owners its rows name.
void TPrefsSalvage::ReadAdriftPages(TDatabasePageReader& pages) {
    std::vector<std::vector<TDatabasePageReader::TCell>> ambiguous;
    auto lostPages = [&](const char* name) { return !m_whole.count(name) || !m_whole[name]; };
    pages.ReadUnclaimedPages([&](TPageKind kind, std::vector<TDatabasePageReader::TCell>& cells) {
        if (kind == TPageKind::kIndexLeaf || kind == TPageKind::kIndexInterior) {
            if (lostPages(kPlayerOrder))
                for (const auto& cell : cells)
                    KeepPlayerFromOrder(cell.record, kAdrift);
            return;
        }
        std::size_t best = Tables().size(), bestCount = 0, sharing = 0;
        for (std::size_t table = 0; table < Tables().size(); ++table) {
            if (!lostPages(Tables()[table].name)) continue;
            const std::size_t count = std::count_if(cells.begin(), cells.end(), [&](const auto& cell) {
                return Fits(Tables()[table], cell.record);
            });
            if (count > 0 && count == bestCount) ++sharing;
            if (count > bestCount) {
                best = table;
                bestCount = count;
                sharing = 1;
            }
        }
        const bool tie = sharing > 1;
        if (tie)
            ambiguous.push_back(std::move(cells));
        else
            for (const auto& cell : cells)
                Keep(best, cell.rowId, cell.record, kAdrift);
    });
    // Told once every other page was: by the players and installations found.
    for (const auto& cells : ambiguous) {
        std::size_t players = 0, installs = 0;
        for (const auto& cell : cells) {
            if (cell.record.empty() || cell.record[0].kind != TValue::kInteger) continue;
            const std::int64_t owner = cell.record[0].integer;
            const bool player = m_rows[kPlayers].count(owner),
                       install = m_rows[TableNamed("install")].count(owner);
            players += player && !install;
            installs += install && !player;
        }
        const std::size_t table = installs > players ? kGlobals : kEntries;
        for (const auto& cell : cells)
            Keep(table, cell.rowId, cell.record, kAdrift);
    }
}

int TPrefsSalvage::Write(sqlite3* db) const {
    // The soundest rows first, then by table and row id.
    std::vector<std::tuple<TSource, std::size_t, std::int64_t, const TRecord*>> order;
    for (std::size_t table = 0; table < m_rows.size(); ++table)
        for (const auto& [rowId, row] : m_rows[table])
            order.emplace_back(row.source, table, rowId, &row.record);
    std::sort(order.begin(), order.end());

    std::vector<sqlite3_stmt*> inserts(Tables().size(), nullptr);
    for (std::size_t table = 0; table < Tables().size(); ++table) {
        std::string columns = "rowid", values = "?";
        for (const auto& [name, kind] : Tables()[table].columns) {
            if (kind == kRowIdAlias) continue;
            columns += std::string(", ") + name;
            values += ", ?";
        }
        const std::string sql = "INSERT OR IGNORE INTO " + std::string(Tables()[table].name) + "(" + columns +
                                ") VALUES(" + values + ")";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &inserts[table], nullptr);
    }
    int written = 0;
    for (const auto& [source, table, rowId, record] : order) {
        sqlite3_stmt* insert = inserts[table];
        if (!insert) continue;
        sqlite3_reset(insert);
        int parameter = 1;
        sqlite3_bind_int64(insert, parameter++, rowId);
        for (std::size_t i = 0; i < record->size(); ++i) {
            const TValue& value = (*record)[i];
            const std::string& bytes = value.bytes;
            switch (Tables()[table].columns[i].second) {
            case kRowIdAlias:
                break;
            case kInteger:
                sqlite3_bind_int64(insert, parameter++, value.integer);
                break;
            case kText:
                sqlite3_bind_text(insert, parameter++, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            case kBlob:
                sqlite3_bind_blob(insert, parameter++, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (sqlite3_step(insert) == SQLITE_DONE) written += sqlite3_changes(db);
    }
    for (sqlite3_stmt* insert : inserts)
        sqlite3_finalize(insert);
    return written;
}

} // namespace TS50
