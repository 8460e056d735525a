#include "core/system/TPrefsSalvage.h"

#include "core/system/PrefsSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <tuple>

namespace TS50 {

namespace {

using TValue = TDatabasePageReader::TValue;
using TRecord = TDatabasePageReader::TRecord;
using TPageKind = TDatabasePageReader::TPageKind;
using TTable = TPrefsSalvage::TTable;
using TIndex = TPrefsSalvage::TIndex;

// The one kind of value the storage writes into a column of that kind; a row id alias is kept in
// the record as null.
TValue::Kind ValueKind(TPrefsSalvage::TColumnKind kind) {
    static constexpr TValue::Kind kKinds[] = {TValue::kNull, TValue::kInteger, TValue::kText, TValue::kBlob};
    return kKinds[kind];
}

// A column's kind from the type it is declared with.
TPrefsSalvage::TColumnKind DeclaredKind(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (type.find("INT") != std::string::npos) return TPrefsSalvage::kInteger;
    if (type.find("TEXT") != std::string::npos || type.find("CHAR") != std::string::npos)
        return TPrefsSalvage::kText;
    return TPrefsSalvage::kBlob;
}

bool Fits(const TTable& table, const TRecord& record) {
    if (record.size() != table.columns.size()) return false;
    for (std::size_t i = 0; i < record.size(); ++i)
        if (record[i].kind != ValueKind(table.columns[i].second)) return false;
    return true;
}

// An index entry: the indexed columns' values, then the row id.
bool FitsIndex(const TTable& table, const TIndex& index, const TRecord& entry) {
    if (entry.size() != index.columns.size() + 1 || entry.back().kind != TValue::kInteger) return false;
    for (std::size_t i = 0; i < index.columns.size(); ++i)
        if (entry[i].kind != ValueKind(table.columns[index.columns[i]].second)) return false;
    return true;
}

// One query's text column; empty for null.
std::string Text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The rows of a query with at most one text parameter, each handed over while it is current.
template <typename OnRow>
void Query(sqlite3* db, const char* sql, const std::string* parameter, OnRow onRow) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        if (parameter)
            sqlite3_bind_text(statement, 1, parameter->data(), int(parameter->size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            onRow(statement);
    }
    sqlite3_finalize(statement);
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

} // namespace

std::vector<TTable> TPrefsSalvage::MadeTables(std::uint32_t pageSize) {
    std::vector<TTable> tables;
    sqlite3* db = nullptr;
    const std::string size = "PRAGMA page_size=" + std::to_string(pageSize);
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, size.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kPrefsSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return tables;
    }
    Query(db, "SELECT name, rootpage FROM sqlite_schema WHERE type = 'table' ORDER BY rowid", nullptr,
          [&](sqlite3_stmt* row) {
              tables.push_back({Text(row, 0), std::uint32_t(sqlite3_column_int64(row, 1)), {}, {}});
          });
    for (TTable& table : tables) {
        int keyColumns = 0;
        Query(db, "SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid", &table.name,
              [&](sqlite3_stmt* column) {
                  const bool key = sqlite3_column_int(column, 2) > 0;
                  keyColumns += key;
                  const TColumnKind kind = DeclaredKind(Text(column, 1));
                  // A lone integer key is the row id itself; kept as null until the row is written.
                  table.columns.emplace_back(Text(column, 0), key && kind == kInteger ? kRowIdAlias : kind);
              });
        if (keyColumns != 1)
            for (auto& column : table.columns)
                if (column.second == kRowIdAlias) column.second = kInteger;
    }
    Query(db, "SELECT name, tbl_name, rootpage FROM sqlite_schema WHERE type = 'index' ORDER BY rowid",
          nullptr, [&](sqlite3_stmt* row) {
              const std::string owner = Text(row, 1);
              const auto table = std::find_if(tables.begin(), tables.end(),
                                              [&](const TTable& t) { return t.name == owner; });
              if (table == tables.end()) return;
              TIndex index{Text(row, 0), std::uint32_t(sqlite3_column_int64(row, 2)), {}, false};
              Query(db, "SELECT cid FROM pragma_index_info(?) ORDER BY seqno", &index.name,
                    [&](sqlite3_stmt* column) {
                        const int cid = sqlite3_column_int(column, 0);
                        if (cid >= 0 && std::size_t(cid) < table->columns.size())
                            index.columns.push_back(std::size_t(cid));
                    });
              std::size_t held = 0;
              for (std::size_t i = 0; i < table->columns.size(); ++i)
                  held += table->columns[i].second == kRowIdAlias ||
                          std::find(index.columns.begin(), index.columns.end(), i) != index.columns.end();
              index.wholeRows = held == table->columns.size();
              table->indexes.push_back(std::move(index));
          });
    sqlite3_close_v2(db);
    return tables;
}

void TPrefsSalvage::Read(std::string_view file) {
    TDatabasePageReader pages(file);
    m_tables = MadeTables(pages.PageSize());
    m_rows.assign(m_tables.size(), TRows());
    m_whole.clear();
    ReadTrees(pages);
    ReadAdriftPages(pages);
}

std::size_t TPrefsSalvage::TableNamed(const std::string& name) const {
    for (std::size_t i = 0; i < m_tables.size(); ++i)
        if (name == m_tables[i].name) return i;
    return m_tables.size();
}

bool TPrefsSalvage::LostPages(const std::string& tree) const {
    const auto whole = m_whole.find(tree);
    return whole == m_whole.end() || !whole->second;
}

bool TPrefsSalvage::Keep(std::size_t table, std::int64_t rowId, const TRecord& record, TSource source) {
    if (table >= m_tables.size() || !Fits(m_tables[table], record)) return false;
    auto [row, added] = m_rows[table].try_emplace(rowId, TRow{source, record});
    if (!added && source < row->second.source) row->second = TRow{source, record};
    return true;
}

bool TPrefsSalvage::KeepFromIndex(std::size_t table, const TIndex& index, const TRecord& entry,
                                  TSource source) {
    if (!index.wholeRows || !FitsIndex(m_tables[table], index, entry)) return false;
    TRecord row(m_tables[table].columns.size());
    for (std::size_t i = 0; i < index.columns.size(); ++i)
        row[index.columns[i]] = entry[i];
    return Keep(table, entry.back().integer, row, source);
}

void TPrefsSalvage::ReadTrees(TDatabasePageReader& pages) {
    // The schema's trees, each where the file's own list puts it when that list reads. A tree the
    // schema has not is not the storage's: its pages are read as pages adrift.
    std::map<std::string, std::uint32_t> roots;
    for (const TTree& listed : ListedTrees(pages))
        roots.emplace(listed.name, listed.root);
    auto rootOf = [&](const std::string& name, std::uint32_t made) {
        const auto listed = roots.find(name);
        return listed != roots.end() ? listed->second : made;
    };
    // Every tree is read, so that the pages of the indexes that hold no whole rows are not taken for
    // pages adrift.
    for (std::size_t table = 0; table < m_tables.size(); ++table) {
        const TTable& shape = m_tables[table];
        m_whole[shape.name] = pages.ReadTree(rootOf(shape.name, shape.root), false, [&](const auto& cell) {
            Keep(table, cell.rowId, cell.record, kInPlace);
        });
        for (const TIndex& index : shape.indexes)
            m_whole[index.name] = pages.ReadTree(rootOf(index.name, index.root), true, [&](const auto& cell) {
                KeepFromIndex(table, index, cell.record, kFromIndex);
            });
    }
}

// An index page no tree reached goes to the index whose tree lost pages and whose shape most of its
// entries have; it gives rows only when that index holds whole rows, and nothing on a tie.
void TPrefsSalvage::ReadAdriftIndexPage(const std::vector<TDatabasePageReader::TCell>& cells) {
    const TIndex* best = nullptr;
    std::size_t bestTable = 0, bestCount = 0;
    bool tie = false;
    for (std::size_t table = 0; table < m_tables.size(); ++table)
        for (const TIndex& index : m_tables[table].indexes) {
            if (!LostPages(index.name)) continue;
            const std::size_t count = std::count_if(cells.begin(), cells.end(), [&](const auto& cell) {
                return FitsIndex(m_tables[table], index, cell.record);
            });
            if (count > 0 && count == bestCount) tie = true;
            if (count > bestCount) {
                best = &index;
                bestTable = table;
                bestCount = count;
                tie = false;
            }
        }
    if (!best || tie) return;
    for (const auto& cell : cells)
        KeepFromIndex(bestTable, *best, cell.record, kAdrift);
}

// The b-tree pages no tree reached: each is given to a table whose tree lost pages and whose shape
// most of its rows have. Entries and globals have one shape; a page of that shape goes to the one of
// them that lost pages, or, when both did, to the one whose owners its rows name.
void TPrefsSalvage::ReadAdriftPages(TDatabasePageReader& pages) {
    std::vector<std::vector<TDatabasePageReader::TCell>> ambiguous;
    pages.ReadUnclaimedPages([&](TPageKind kind, std::vector<TDatabasePageReader::TCell>& cells) {
        if (kind == TPageKind::kIndexLeaf || kind == TPageKind::kIndexInterior) {
            ReadAdriftIndexPage(cells);
            return;
        }
        std::size_t best = m_tables.size(), bestCount = 0, sharing = 0;
        for (std::size_t table = 0; table < m_tables.size(); ++table) {
            if (!LostPages(m_tables[table].name)) continue;
            const std::size_t count = std::count_if(cells.begin(), cells.end(), [&](const auto& cell) {
                return Fits(m_tables[table], cell.record);
            });
            if (count > 0 && count == bestCount) ++sharing;
            if (count > bestCount) {
                best = table;
                bestCount = count;
                sharing = 1;
            }
        }
        if (sharing > 1)
            ambiguous.push_back(std::move(cells));
        else
            for (const auto& cell : cells)
                Keep(best, cell.rowId, cell.record, kAdrift);
    });
    // Told once every other page was: by the players and installations found.
    const std::size_t players = TableNamed("users"), installs = TableNamed("install");
    for (const auto& cells : ambiguous) {
        std::size_t ofPlayers = 0, ofInstalls = 0;
        for (const auto& cell : cells) {
            if (cell.record.empty() || cell.record[0].kind != TValue::kInteger) continue;
            const std::int64_t owner = cell.record[0].integer;
            const bool player = players < m_rows.size() && m_rows[players].count(owner),
                       install = installs < m_rows.size() && m_rows[installs].count(owner);
            ofPlayers += player && !install;
            ofInstalls += install && !player;
        }
        const std::size_t table = TableNamed(ofInstalls > ofPlayers ? "globals" : "user_entries");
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

    std::vector<sqlite3_stmt*> inserts(m_tables.size(), nullptr);
    for (std::size_t table = 0; table < m_tables.size(); ++table) {
        std::string columns = "rowid", values = "?";
        for (const auto& [name, kind] : m_tables[table].columns) {
            if (kind == kRowIdAlias) continue;
            columns += ", \"" + name + "\"";
            values += ", ?";
        }
        const std::string sql =
            "INSERT OR IGNORE INTO \"" + m_tables[table].name + "\"(" + columns + ") VALUES(" + values + ")";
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
            switch (m_tables[table].columns[i].second) {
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
