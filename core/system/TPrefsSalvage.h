#pragma once

#include "core/system/TDatabasePageReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace TS50 {

// What can still be read of a damaged preferences file, to be written into a new one.
//
// The file is read page by page, so that every row on a page that still reads is carried,
// whichever page above it is lost. The tables, their columns and their indexes are those of the
// schema the storage makes, read from a database made from it: the salvage knows no column of its
// own. A row is told to its table by the tree it hangs from: the trees the file's own list of
// tables names, or, where that list is lost, the trees every file the storage makes has. A page
// that no tree reaches is told by the shape of its rows (their column count and types) among the
// tables whose trees lost pages. An index that holds every column of its table but the row id
// (the players' order, the installations' key) holds whole rows, so rows whose own page is lost
// come back from it.
class TPrefsSalvage {
public:
    // The file's bytes: the image a connection holds of it, or the bytes on disk.
    void Read(std::string_view file);
    // Inserts what was read into db, which holds the tables. Rows read in their table's own tree go
    // first, so that where two rows claim one key the one the file held in place is kept; a row that
    // conflicts with one already there is left out. Answers the rows written.
    int Write(sqlite3* db) const;

    enum TColumnKind { kRowIdAlias, kInteger, kText, kBlob };
    struct TIndex {
        std::string name;
        std::uint32_t root = 0;
        // The table's columns it holds, in its order; the row id follows them in every entry.
        std::vector<std::size_t> columns;
        // It holds every column but the row id alias: each entry is a whole row.
        bool wholeRows = false;
    };
    struct TTable {
        std::string name;
        std::uint32_t root = 0;
        std::vector<std::pair<std::string, TColumnKind>> columns;
        std::vector<TIndex> indexes;
    };
    // The storage's tables as its schema makes them in a file of that page size, with the root pages
    // they take there.
    static std::vector<TTable> MadeTables(std::uint32_t pageSize);

private:
    // Where a row was read, the soundest first.
    enum TSource { kInPlace, kFromIndex, kAdrift };
    struct TRow {
        TSource source;
        TDatabasePageReader::TRecord record;
    };
    using TRows = std::map<std::int64_t, TRow>;

    void ReadTrees(TDatabasePageReader& pages);
    void ReadAdriftPages(TDatabasePageReader& pages);
    void ReadAdriftIndexPage(const std::vector<TDatabasePageReader::TCell>& cells);
    bool LostPages(const std::string& tree) const;
    // Keeps the row in that table when it has the table's shape; a row read from a sounder place
    // stays.
    bool Keep(std::size_t table, std::int64_t rowId, const TDatabasePageReader::TRecord& record,
              TSource source);
    // Keeps the row an entry of a whole-row index holds.
    bool KeepFromIndex(std::size_t table, const TIndex& index, const TDatabasePageReader::TRecord& entry,
                       TSource source);
    std::size_t TableNamed(const std::string& name) const;

    std::vector<TTable> m_tables;
    // Per table, in the order of m_tables.
    std::vector<TRows> m_rows;
    // The tables and indexes whose trees were read whole.
    std::map<std::string, bool> m_whole;
};

} // namespace TS50
