// Seeds for the preferences harness: files written by the preferences code itself, and copies of
// them damaged as a disk fault leaves a file (a page overwritten, the file cut short) or as a
// damaged tree reads (a parent page that names one child page again and again, a chain of pages
// that comes back on itself).
#include "core/system/PrefsSchema.h"
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzSeedFile.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace {

std::string PrefsFile() {
    return FuzzEnvironment::ScratchFolder() + "/user/prefsdb.dat";
}

void Keep(const std::string& folder, const char* name) {
    std::error_code error;
    std::filesystem::copy_file(PrefsFile(), folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t RootPage(const char* name) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::uint32_t page = 0;
    sqlite3_open_v2(PrefsFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) page = std::uint32_t(sqlite3_column_int(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return page;
}

std::size_t PageStart(const std::string& file, std::uint32_t page) {
    const std::size_t pageSize =
        std::size_t(static_cast<unsigned char>(file.at(16))) << 8 | static_cast<unsigned char>(file.at(17));
    return (page - 1) * pageSize;
}

std::uint32_t Read16(const std::string& file, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(file.at(at))) << 8 |
           static_cast<unsigned char>(file.at(at + 1));
}

std::uint32_t Read32(const std::string& file, std::size_t at) {
    return Read16(file, at) << 16 | Read16(file, at + 2);
}

void Write32(std::string& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file.at(at + i) = char(value >> (24 - 8 * i));
}

// The table's root page (a page other than the first) overwritten with a repeating pattern.
void KeepOverwritten(const std::string& folder, const char* name, const char* table) {
    std::string file = ReadBytes(PrefsFile());
    const std::size_t start = PageStart(file, RootPage(table)), end = PageStart(file, RootPage(table) + 1);
    for (std::size_t i = start; i < end && i < file.size(); ++i)
        file[i] = char(i * 151 % 251);
    WriteSeedFile(folder, name, file);
}

// The table's root, a parent page, made to name its first child for every child.
void KeepRevisiting(const std::string& folder, const char* name, const char* table) {
    std::string file = ReadBytes(PrefsFile());
    const std::size_t start = PageStart(file, RootPage(table));
    if (file.at(start) != 0x05) return; // not a parent page: nothing to do
    const std::uint32_t cells = Read16(file, start + 3);
    const std::size_t firstCell = start + Read16(file, start + 12);
    const std::uint32_t child = Read16(file, firstCell) << 16 | Read16(file, firstCell + 2);
    for (std::uint32_t i = 0; i < cells; ++i)
        Write32(file, start + Read16(file, start + 12 + 2 * i), child);
    Write32(file, start + 8, child);
    WriteSeedFile(folder, name, file);
}

// The first leaf of the tree rooted at that page: the leftmost child, down to a leaf.
std::uint32_t FirstLeaf(const std::string& file, std::uint32_t page) {
    for (int depth = 0; depth < 20 && file.at(PageStart(file, page)) == 0x05; ++depth) {
        const std::size_t start = PageStart(file, page);
        page = Read32(file, start + Read16(file, start + 12));
    }
    return page;
}

// The page overwritten with a repeating pattern.
void KeepPageOverwritten(const std::string& folder, const char* name, std::uint32_t page) {
    std::string file = ReadBytes(PrefsFile());
    for (std::size_t i = PageStart(file, page); i < PageStart(file, page + 1) && i < file.size(); ++i)
        file[i] = char(i * 151 % 251);
    WriteSeedFile(folder, name, file);
}

void KeepCut(const std::string& folder, const char* name) {
    const std::string file = ReadBytes(PrefsFile());
    WriteSeedFile(folder, name, file.substr(0, file.size() / 2));
}

// The last page of the first overflow chain found made to name the chain's first page again.
void KeepOverflowLooping(const std::string& folder, const char* name) {
    std::string file = ReadBytes(PrefsFile());
    const std::size_t pageSize = PageStart(file, 2),
                      usable = pageSize - static_cast<unsigned char>(file.at(20));
    for (std::size_t start = pageSize; start + pageSize <= file.size(); start += pageSize) {
        if (file[start] != 13) continue; // a table's leaf
        for (std::uint32_t i = 0; i < Read16(file, start + 3); ++i) {
            std::size_t at = start + Read16(file, start + 8 + 2 * i);
            std::uint64_t size = 0;
            for (int n = 0; n < 9; ++n) { // the payload's size, a varint
                const auto byte = static_cast<unsigned char>(file.at(at++));
                size = size << 7 | (byte & 0x7f);
                if (!(byte & 0x80)) break;
            }
            while (static_cast<unsigned char>(file.at(at++)) & 0x80) {
            } // the row id
            if (size <= usable - 35) continue;
            const std::uint64_t least = (usable - 12) * 32 / 255 - 23,
                                spill = least + (size - least) % (usable - 4);
            const std::uint32_t first = Read32(file, at + (spill <= usable - 35 ? spill : least));
            std::uint32_t last = first;
            while (Read32(file, PageStart(file, last)) != 0)
                last = Read32(file, PageStart(file, last));
            Write32(file, PageStart(file, last), first);
            WriteSeedFile(folder, name, file);
            return;
        }
    }
}

// The free list's first trunk page made to name itself as the next one.
void KeepFreeListLooping(const std::string& folder, const char* name) {
    std::string file = ReadBytes(PrefsFile());
    const std::uint32_t trunk = Read32(file, 32);
    if (trunk == 0) return;
    Write32(file, PageStart(file, trunk), trunk);
    WriteSeedFile(folder, name, file);
}

// A file of 64 kB pages whose one entry, a value of 32 kB, is named by every one of the 16,000 cell
// pointers its page has room for: read once per pointer, it would cost 512 MB.
void KeepCellsSharingOnePayload(const std::string& folder, const char* name) {
    const std::string path = FuzzEnvironment::ScratchFolder() + "/shared-cells.dat";
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA page_size=65536", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kPrefsSchema, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO user_entries VALUES(1, 'story', zeroblob(32000))", nullptr, nullptr,
                 nullptr);
    sqlite3_close_v2(db);
    std::string file = ReadBytes(path);
    std::filesystem::remove(path);
    const std::uint32_t root = 10; // the entries' table in a file made by the schema
    const std::size_t start = (root - 1) * std::size_t(65536);
    if (file.size() < start + 65536 || file.at(start) != 13) return;
    const std::uint32_t cell = Read16(file, start + 8), cells = 16000;
    file.at(start + 3) = char(cells >> 8);
    file.at(start + 4) = char(cells & 0xff);
    for (std::uint32_t i = 0; i < cells; ++i) {
        file.at(start + 8 + 2 * i) = char(cell >> 8);
        file.at(start + 9 + 2 * i) = char(cell & 0xff);
    }
    WriteSeedFile(folder, name, file);
}

// The current file with that many players more, none with a name, and its entries' root overwritten:
// a recovery names them all.
void KeepNamelessPlayers(const std::string& folder, const char* name, int players) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(PrefsFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(players) +
        ") INSERT INTO users(install, position) SELECT (SELECT install FROM users LIMIT 1), "
        "i + 100 FROM n";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    KeepOverwritten(folder, name, "user_entries");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    FuzzEnvironment::Prepare();
    SetSetting("encryptionkey", "c2VjcmV0a2V5");
    {
        TPrefsDB db(true);
        db.SetInt("fullscreen", 1, TPrefsDB::kGlobals, true);
    }
    Keep(folder, "globals-only.dat");
    {
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("name", "bob", 2, false);
        db.SetCurrentUser(2);
        db.SetInt("level", 7, TPrefsDB::kCurrentUser, true);
    }
    Keep(folder, "three-players.dat");
    {
        std::string file = ReadBytes(PrefsFile());
        file.at(47) = 6; // a schema format number the database does not know
        WriteSeedFile(folder, "unknown-schema-format.dat", file);
    }
    KeepOverwritten(folder, "entries-page-overwritten.dat", "user_entries");
    KeepOverwritten(folder, "players-page-overwritten.dat", "users");
    {
        TPrefsDB db(true);
        for (int i = 0; i < 300; ++i)
            db.SetInt(str::Printf("progress%03d", i), i, 0, false);
    }
    Keep(folder, "many-entries.dat");
    KeepRevisiting(folder, "entries-tree-revisits-a-page.dat", "user_entries");
    // Three players with 200 entries each: every entry on a page that reads is carried, whichever
    // page above it is lost.
    std::filesystem::remove(PrefsFile());
    {
        TPrefsDB db(true);
        for (int player = 0; player < 3; ++player)
            db.SetString("name", player == 0 ? "ann" : player == 1 ? "bob" : "cy", player, false);
        for (int player = 0; player < 3; ++player)
            for (int i = 0; i < 200; ++i)
                db.SetInt(str::Printf("stars_level%03d", i), i % 4, player, false);
        db.SetCurrentUser(1);
    }
    Keep(folder, "three-players-many-entries.dat");
    KeepOverwritten(folder, "entries-root-overwritten.dat", "user_entries");
    KeepPageOverwritten(folder, "first-page-overwritten.dat", 1);
    KeepCut(folder, "cut-in-half.dat");
    // Every player's name is on the entries' first leaf.
    KeepPageOverwritten(folder, "entries-first-leaf-overwritten.dat",
                        FirstLeaf(ReadBytes(PrefsFile()), RootPage("user_entries")));
    {
        std::string file = ReadBytes(PrefsFile());
        file.at(16) = 2; // a page size of 512 stated for pages of 4 kB
        file.at(17) = 0;
        WriteSeedFile(folder, "header-states-another-page-size.dat", file);
    }
    // A value longer than a page, read through its overflow pages; a player deleted leaves free pages.
    {
        TPrefsDB db(true);
        db.SetString("story", std::string(20000, 's').c_str(), 0, false);
        db.DeleteUser(2);
    }
    Keep(folder, "long-value-and-free-pages.dat");
    KeepOverflowLooping(folder, "overflow-chain-loops.dat");
    KeepFreeListLooping(folder, "free-list-loops.dat");
    KeepCellsSharingOnePayload(folder, "cells-share-one-payload.dat");
    KeepNamelessPlayers(folder, "many-players-without-names.dat", 20000);
    // Two installations sharing the file, the installations' page lost: both come back from their
    // key index.
    std::filesystem::remove(PrefsFile());
    for (const char* installation : {"/opt/shop", "/home/ada/shop"}) {
        SetSetting("installkey", installation);
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("name", "bob", 1, false);
        db.SetCurrentUser(1);
    }
    KeepOverwritten(folder, "installations-page-overwritten.dat", "install");
    return 0;
}
