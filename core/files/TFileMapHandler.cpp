/*
 * Turns pack files into index entries and mappings. Mount reads the magic, the entry count and the
 * table through TFile, stores a location for each member in TFileIndex, then maps the same file
 * for later reads. The handler list only grows, and a pack mounted again from the same path keeps
 * its place, so the slot number in a stored location goes on naming that path's pack. GetMapping
 * turns the number back into the mapping when TFlatFileMap opens a member.
 */
#include "core/files/TFileMapHandler.h"

#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/files/TDirectoryListing.h"
#include "core/files/TFile.h"
#include "core/files/TFileIndex.h"
#include "core/files/TFileMapData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace TS50 {

namespace {

struct TPackList {
    TMutex lock;
    std::vector<std::unique_ptr<TFileMapHandler>> handlers;
};

TPackList& Packs() {
    static TPackList packs;
    return packs;
}

struct TPackEntry {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// Words are stored low byte first, whatever the machine: the bytes 10 01 00 00 in hex give 0x110,
// or 272.
bool ReadWord(TFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4) return false;
    value =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// Reads the entry table; false when it is damaged: cut short, more entries than the file could
// hold, or a member reaching outside the file or past 2^31.
bool ReadTable(TFile& file, int32_t count, std::vector<TPackEntry>& entries) {
    uint32_t length = file.GetLength();
    if (count <= 0) return true;
    // One length byte, an empty name and two four-byte words. Magic and count already took 8
    // bytes, so the subtraction below cannot wrap. A 26-byte file has room for two entries at
    // most, and a larger count is refused before memory is reserved for it.
    constexpr uint32_t kSmallestEntry = 9;
    if (uint64_t(count) > (length - 8) / kSmallestEntry) return false;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t nameLength = 0;
        char name[256];
        TPackEntry entry;
        if (file.Read(&nameLength, 1) != 1 || file.Read(name, nameLength) != nameLength) return false;
        if (!ReadWord(file, entry.offset) || !ReadWord(file, entry.size)) return false;
        if (entry.offset > uint32_t(INT32_MAX) || entry.size > uint32_t(INT32_MAX) ||
            uint64_t(entry.offset) + entry.size > length)
            return false;
        // The name is not terminated in the file, and is cut at its first zero byte if it has one.
        entry.name = TFileIndex::ToKey(std::string(name, strnlen(name, nameLength)));
        entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace

TFileMapHandler::~TFileMapHandler() = default;

void TFileMapHandler::MountFolder(const str& diskFolder) {
    TDirectoryListing listing;
    if (!listing.Open(diskFolder)) return;
    std::vector<std::string> names;
    str name;
    while (listing.Next(name))
        if (std::strstr(name.CStr(), ".hvp")) names.emplace_back(name.CStr());
    // Store overwrites, so the order decides which pack wins: a name held by both a.hvp and b.hvp
    // ends up pointing into b.hvp.
    std::sort(names.begin(), names.end());
    for (const std::string& pack : names)
        Mount(str("::") + diskFolder + "/" + pack.c_str());
}

bool TFileMapHandler::Mount(const str& path) {
    // The index lock comes first, as in the start-up scan that mounts while it holds it.
    TFileIndex& index = TFileIndex::GetInstance();
    TMutexLock indexLock(index.IndexLock());
    TPackList& packs = Packs();
    TMutexLock packLock(packs.lock);

    TFile file;
    if (!file.Open(path, kFileRead)) return false;
    char magic[4] = {'X', 'X', 'X', 'X'};
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, "HVPK", 4) != 0) return false;
    uint32_t count = 0;
    std::vector<TPackEntry> entries;
    // The table is read in full before the index is touched, so a refused pack leaves no entries
    // behind.
    if (!ReadWord(file, count) || !ReadTable(file, int32_t(count), entries)) {
        TraceLog(str("Damaged pack refused: ") + path);
        return false;
    }

    int slot = int(packs.handlers.size());
    for (size_t i = 0; i < packs.handlers.size(); ++i)
        if (packs.handlers[i]->m_path == path) slot = int(i);

    for (const TPackEntry& entry : entries) {
        char location[48];
        // Slot 2, offset 64 and size 10 give "@2:64,10", the form TFlatFileMap::Open parses.
        std::snprintf(location, sizeof location, "@%d:%ld,%ld", slot, long(entry.offset), long(entry.size));
        index.Store(entry.name, location);
    }

    auto mapping = std::make_shared<TFileMapData>();
    // A failed mapping does not undo the mount. The slot keeps an object with a null Base, which
    // TFlatFileMap::Open refuses.
    if (!mapping->Open(path)) {
        TraceLog(str("Failed to open flat file ") + path);
        mapping->Close();
    }
    if (slot == int(packs.handlers.size())) packs.handlers.push_back(std::make_unique<TFileMapHandler>());
    packs.handlers[size_t(slot)]->m_mapping = std::move(mapping);
    packs.handlers[size_t(slot)]->m_path = path;
    return true;
}

std::shared_ptr<TFileMapData> TFileMapHandler::GetMapping(int slot) {
    TPackList& packs = Packs();
    TMutexLock lock(packs.lock);
    if (slot < 0 || size_t(slot) >= packs.handlers.size()) return nullptr;
    return packs.handlers[size_t(slot)]->m_mapping;
}

} // namespace TS50
