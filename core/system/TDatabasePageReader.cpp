#include "core/system/TDatabasePageReader.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {

constexpr char kMagic[] = "SQLite format 3";
constexpr std::size_t kFileHeaderSize = 100;
constexpr std::uint32_t kSmallestPage = 512, kLargestPage = 65536;

bool IsInterior(TDatabasePageReader::TPageKind kind) {
    return kind == TDatabasePageReader::TPageKind::kTableInterior ||
           kind == TDatabasePageReader::TPageKind::kIndexInterior;
}

bool IsIndex(TDatabasePageReader::TPageKind kind) {
    return kind == TDatabasePageReader::TPageKind::kIndexLeaf ||
           kind == TDatabasePageReader::TPageKind::kIndexInterior;
}

// A varint of one to nine bytes that must end before end; false when it does not.
bool ReadVarint(std::string_view bytes, std::size_t end, std::size_t& at, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return false;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        if (i == 8) {
            value = value << 8 | byte;
            return true;
        }
        value = value << 7 | (byte & 0x7f);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

// The size of a value of that serial type; false for the two reserved types.
bool ValueSize(std::uint64_t type, std::uint64_t& size) {
    static constexpr std::uint64_t kIntegerSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type == 10 || type == 11) return false;
    size = type < 10 ? kIntegerSizes[type] : (type - 12 - type % 2) / 2;
    return true;
}

// The record's values, when its header and values fill the payload exactly.
bool ParseRecord(std::string_view payload, TDatabasePageReader::TRecord& record) {
    using TValue = TDatabasePageReader::TValue;
    std::size_t at = 0;
    std::uint64_t headerSize = 0;
    if (!ReadVarint(payload, payload.size(), at, headerSize) || headerSize < at ||
        headerSize > payload.size())
        return false;
    std::uint64_t body = headerSize;
    record.clear();
    while (at < headerSize) {
        std::uint64_t type = 0, size = 0;
        if (!ReadVarint(payload, headerSize, at, type) || !ValueSize(type, size) ||
            size > payload.size() - body)
            return false;
        TValue value;
        const char* data = payload.data() + body;
        if (type == 0) {
            value.kind = TValue::kNull;
        } else if (type <= 6) {
            value.kind = TValue::kInteger;
            // Big-endian two's complement of 1 to 8 bytes.
            std::uint64_t bits = static_cast<signed char>(data[0]);
            for (std::uint64_t i = 1; i < size; ++i)
                bits = bits << 8 | static_cast<unsigned char>(data[i]);
            value.integer = static_cast<std::int64_t>(bits);
        } else if (type == 7) {
            value.kind = TValue::kReal;
        } else if (type == 8 || type == 9) {
            value.kind = TValue::kInteger;
            value.integer = type == 9;
        } else {
            value.kind = type % 2 ? TValue::kText : TValue::kBlob;
            value.bytes.assign(data, size);
        }
        body += size;
        record.push_back(std::move(value));
    }
    return at == headerSize && body == payload.size();
}

// Whether the start of a payload can be the start of a record of that many bytes: checked before
// an overflow chain is followed, so that a cell misread from a damaged page claims no pages.
bool CouldBeRecord(std::string_view local, std::uint64_t payloadSize) {
    std::size_t at = 0;
    std::uint64_t headerSize = 0;
    if (!ReadVarint(local, local.size(), at, headerSize) || headerSize < at || headerSize > payloadSize)
        return false;
    if (headerSize > local.size()) return true; // the header itself overflows: judged once read
    std::uint64_t body = headerSize;
    while (at < headerSize) {
        std::uint64_t type = 0, size = 0;
        if (!ReadVarint(local, headerSize, at, type) || !ValueSize(type, size) || size > payloadSize - body)
            return false;
        body += size;
    }
    return at == headerSize && body == payloadSize;
}

} // namespace

TDatabasePageReader::TDatabasePageReader(std::string_view file) : m_file(file) {
    m_hasHeader = m_file.size() >= kFileHeaderSize && std::memcmp(m_file.data(), kMagic, sizeof kMagic) == 0;
    std::uint32_t stated = 0;
    if (m_hasHeader) {
        stated = Get16(16) == 1 ? kLargestPage : Get16(16);
        if (stated < kSmallestPage || stated > kLargestPage || (stated & (stated - 1)) != 0) stated = 0;
    }
    const std::uint32_t pageSize = ReadablePageSize(stated);
    const std::uint32_t reserved = m_hasHeader ? static_cast<unsigned char>(m_file[20]) : 0;
    SetPageSize(pageSize, pageSize - reserved >= 480 ? pageSize - reserved : pageSize);
    if (m_hasHeader) ReadHeader();
}

std::uint32_t TDatabasePageReader::Get16(std::size_t at) const {
    return std::uint32_t(static_cast<unsigned char>(m_file[at])) << 8 |
           static_cast<unsigned char>(m_file[at + 1]);
}

std::uint32_t TDatabasePageReader::Get32(std::size_t at) const {
    return Get16(at) << 16 | Get16(at + 2);
}

// The header's fields past the page size, each checked against the pages it names.
void TDatabasePageReader::ReadHeader() {
    // The size the header gives counts only while the header was written by a writer that kept it.
    const std::uint32_t inHeader = Get32(28);
    if (inHeader != 0 && Get32(24) == Get32(92)) SetPageCount(std::min(m_pageCount, inHeader));
    SkipFreePages(Get32(32));
    SkipMapPages(Get32(52) != 0);
}

void TDatabasePageReader::SetPageSize(std::uint32_t pageSize, std::uint32_t usable) {
    m_pageSize = pageSize;
    m_usable = usable;
    SetPageCount(static_cast<std::uint32_t>(std::min<std::size_t>(m_file.size() / pageSize, UINT32_MAX)));
}

void TDatabasePageReader::SetPageCount(std::uint32_t count) {
    m_pageCount = count;
    m_state.assign(std::size_t(count) + 1, kUnread);
    m_state[0] = kNotBTree;
}

// The page size under which most pages read as b-tree pages whose cells lie within them. The size
// the header states (0 for none) is believed only when no other size reads more pages: a wrong
// size written into a sound header would otherwise read nothing. The stated size, or else the
// default one, wins a tie. Each size costs one pass over the page headers: the work is a fixed
// multiple of the file's size.
std::uint32_t TDatabasePageReader::ReadablePageSize(std::uint32_t stated) {
    const std::uint32_t preferred = stated ? stated : 4096;
    std::uint32_t best = preferred, bestScore = 0;
    for (std::uint32_t size = kSmallestPage; size <= kLargestPage; size *= 2) {
        SetPageSize(size, size);
        std::uint32_t score = 0;
        for (std::uint32_t page = 2; page <= m_pageCount; ++page) {
            TPageHeader header;
            score += ParsePage(page, header) && CellsFit(header);
        }
        if (score > bestScore || (score == bestScore && size == preferred)) {
            best = size;
            bestScore = score;
        }
    }
    return best;
}

// The free list: trunk pages, each naming the next trunk and a number of free leaf pages. A trunk
// that does not read as one ends it; nothing it names is skipped.
void TDatabasePageReader::SkipFreePages(std::uint32_t trunk) {
    const std::uint32_t maxLeaves = m_usable / 4 - 2;
    while (trunk >= 2 && trunk <= m_pageCount && m_state[trunk] == kUnread) {
        const std::size_t start = std::size_t(trunk - 1) * m_pageSize;
        const std::uint32_t next = Get32(start), leaves = Get32(start + 4);
        if (next > m_pageCount || leaves > maxLeaves) return;
        for (std::uint32_t i = 0; i < leaves; ++i) {
            const std::uint32_t leaf = Get32(start + 8 + 4 * std::size_t(i));
            if (leaf < 2 || leaf > m_pageCount) return;
        }
        m_state[trunk] = kNotBTree;
        for (std::uint32_t i = 0; i < leaves; ++i)
            m_state[Get32(start + 8 + 4 * std::size_t(i))] = kNotBTree;
        trunk = next;
    }
}

// The pages that are never b-tree pages: the pointer-map pages of a file that vacuums itself, and
// the page holding the byte at 1 GiB, which the database's locks use.
void TDatabasePageReader::SkipMapPages(bool autoVacuum) {
    const std::uint64_t lockPage = 0x40000000u / m_pageSize + 1;
    if (lockPage <= m_pageCount) m_state[lockPage] = kNotBTree;
    if (!autoVacuum) return;
    const std::uint64_t spacing = m_usable / 5 + 1;
    for (std::uint64_t page = 2; page <= m_pageCount; page += spacing)
        m_state[page] = kNotBTree;
}

bool TDatabasePageReader::ParsePage(std::uint32_t page, TPageHeader& out) const {
    if (page < 1 || page > m_pageCount) return false;
    out.start = std::size_t(page - 1) * m_pageSize;
    out.header = page == 1 ? kFileHeaderSize : 0;
    switch (m_file[out.start + out.header]) {
    case 2:
        out.kind = TPageKind::kIndexInterior;
        break;
    case 5:
        out.kind = TPageKind::kTableInterior;
        break;
    case 10:
        out.kind = TPageKind::kIndexLeaf;
        break;
    case 13:
        out.kind = TPageKind::kTableLeaf;
        break;
    default:
        return false;
    }
    const std::size_t headerSize = IsInterior(out.kind) ? 12 : 8;
    out.cells = Get16(out.start + out.header + 3);
    out.rightChild = IsInterior(out.kind) ? Get32(out.start + out.header + 8) : 0;
    out.pointers = out.header + headerSize;
    return out.pointers + 2 * std::size_t(out.cells) <= m_usable;
}

bool TDatabasePageReader::CellsFit(const TPageHeader& page) const {
    const std::size_t first = page.pointers + 2 * std::size_t(page.cells);
    for (std::uint32_t i = 0; i < page.cells; ++i) {
        const std::size_t cell = Get16(page.start + page.pointers + 2 * std::size_t(i));
        if (cell < first || cell >= m_usable) return false;
    }
    return true;
}

TDatabasePageReader::TPageKind TDatabasePageReader::KindOf(std::uint32_t page) const {
    TPageHeader header;
    return ParsePage(page, header) ? header.kind : TPageKind::kNone;
}

std::vector<TDatabasePageReader::TCell> TDatabasePageReader::ReadCells(const TPageHeader& page,
                                                                       std::vector<std::uint32_t>* children) {
    std::vector<TCell> cells;
    const std::size_t first = page.pointers + 2 * std::size_t(page.cells), end = page.start + m_usable;
    // The cells of a sound page never take more than the page: pointers that name one cell again
    // and again are read no further than that.
    std::size_t room = m_usable;
    for (std::uint32_t i = 0; i < page.cells; ++i) {
        const std::size_t offset = Get16(page.start + page.pointers + 2 * std::size_t(i));
        if (offset < first || offset >= m_usable) continue;
        std::size_t at = page.start + offset;
        if (IsInterior(page.kind)) {
            if (at + 4 > end) continue;
            if (children) children->push_back(Get32(at));
            at += 4;
        }
        TCell cell;
        std::uint64_t size = 0, rowId = 0;
        if (page.kind == TPageKind::kTableInterior || !ReadVarint(m_file, end, at, size)) continue;
        if (page.kind == TPageKind::kTableLeaf && !ReadVarint(m_file, end, at, rowId)) continue;
        cell.rowId = static_cast<std::int64_t>(rowId);
        std::string payload;
        if (size <= m_file.size() && ReadPayload(page, at, size, IsIndex(page.kind), room, payload) &&
            ParseRecord(payload, cell.record))
            cells.push_back(std::move(cell));
    }
    if (children && page.rightChild) children->push_back(page.rightChild);
    return cells;
}

// A payload of that size from the page at that byte of the file: the part on the page and, for a
// large one, the rest from its chain of overflow pages, each of which is claimed.
bool TDatabasePageReader::ReadPayload(const TPageHeader& page, std::size_t at, std::uint64_t size, bool index,
                                      std::size_t& room, std::string& out) {
    const std::uint64_t usable = m_usable, most = index ? (usable - 12) * 64 / 255 - 23 : usable - 35,
                        least = (usable - 12) * 32 / 255 - 23, spill = least + (size - least) % (usable - 4);
    const std::uint64_t local = size <= most ? size : spill <= most ? spill : least;
    const std::size_t end = page.start + m_usable;
    if (at + local > end || local > room) return false;
    room -= local;
    out.assign(m_file.data() + at, local);
    if (local == size) return true;
    if (at + local + 4 > end || !CouldBeRecord(out, size)) return false;
    std::uint32_t next = Get32(at + local);
    for (std::uint64_t left = size - local; left > 0;) {
        if (next < 2 || next > m_pageCount || m_state[next] != kUnread) return false;
        m_state[next] = kClaimed;
        const std::size_t start = std::size_t(next - 1) * m_pageSize;
        const std::uint64_t take = std::min<std::uint64_t>(left, usable - 4);
        out.append(m_file.data() + start + 4, take);
        left -= take;
        next = Get32(start);
    }
    return true;
}

bool TDatabasePageReader::ReadTree(std::uint32_t root, bool index, const TCellHandler& onCell) {
    bool whole = true;
    std::vector<std::uint32_t> pending = {root};
    while (!pending.empty()) {
        const std::uint32_t page = pending.back();
        pending.pop_back();
        TPageHeader header;
        if (page > m_pageCount || m_state[page] != kUnread || !ParsePage(page, header) ||
            IsIndex(header.kind) != index) {
            whole = false;
            continue;
        }
        m_state[page] = kClaimed;
        for (const TCell& cell : ReadCells(header, IsInterior(header.kind) ? &pending : nullptr))
            onCell(cell);
    }
    return whole;
}

void TDatabasePageReader::ReadUnclaimedPages(
    const std::function<void(TPageKind, std::vector<TCell>&)>& onPage) {
    for (std::uint32_t page = 1; page <= m_pageCount; ++page) {
        TPageHeader header;
        if (m_state[page] != kUnread || !ParsePage(page, header)) continue;
        m_state[page] = kClaimed;
        std::vector<TCell> cells = ReadCells(header, nullptr);
        onPage(header.kind, cells);
    }
}

} // namespace TS50
